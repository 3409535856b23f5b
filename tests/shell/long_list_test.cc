// The long-list test on pages loaded into the UI runtime with real table
// counts.
#include "shell/long_list.h"

#include <filesystem>
#include <map>

#include "platform/ui/application.h"
#include "platform/ui/resources.h"
#include "shell/pages.h"
#include "store/database.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace {

namespace ui = platform::ui;

constexpr std::uint16_t kListXaml = 4002;

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() + "/FlashDisk/Melkaris");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::StartUiRuntime(&app_));
    ResetPageTable();
  }
  void TearDown() override {
    ResetPageTable();
    pages_.clear();
    app_.reset();
    ui::XamlRuntimeUninitialize();
    CloseResultsDatabase();
  }

  ui::Ref<ui::UserControl> LoadPage(const std::string& body) {
    return testing_support::LoadPanelPage(*app_, kListXaml, "List", "Grid", body);
  }

  ui::Ref<ui::Application> app_;
  testing_support::TempRoot root_;
  std::map<int, ui::Ref<ui::UserControl>> pages_;
};

TEST_F(ListTest, LongListOnlyOnAListPageShowingMoreThanFourRows) {
  for (int page : {14, 15, 16}) pages_[page] = LoadPage("<Grid x:Name=\"AddNewCustomer\"/>");
  pages_[34] = LoadPage("<ListBox x:Name=\"NamesList\"/>");
  pages_[1] = LoadPage("<Grid x:Name=\"AddNewCustomer\"/>");
  // Customer: the built-in row and four more; Location five; Department four;
  // Operator: "Default" and four more.
  for (int i = 1; i <= 4; ++i) {
    ExecNarrowSql("INSERT INTO Customer (Customer_name) VALUES (?)", {"C" + std::to_string(i)});
    ExecNarrowSql("INSERT INTO Department (Department_name) VALUES (?)", {"D" + std::to_string(i)});
    ExecNarrowSql("INSERT INTO Operator (Operator_Name) VALUES (?)", {"O" + std::to_string(i)});
  }
  for (int i = 1; i <= 5; ++i)
    ExecNarrowSql("INSERT INTO Location (Location_name) VALUES (?)", {"L" + std::to_string(i)});

  struct Case { int page; const char16_t* element; bool visible; bool longList; };
  const Case cases[] = {
      {14, u"AddNewCustomer", false, true},   // the list shows, five customers
      {14, u"AddNewCustomer", true, false},   // the name entry shows instead
      {15, u"AddNewCustomer", false, true},
      {16, u"AddNewCustomer", false, false},  // four departments
      {34, u"NamesList", true, true},
      {34, u"NamesList", false, false},
      {1, u"AddNewCustomer", false, false},   // not a list page
      {17, u"AddNewCustomer", false, false},  // no page there
  };
  for (const Case& c : cases) {
    if (pages_.count(c.page)) {
      pages_[c.page]->FindElement(c.element)->SetVisibility(c.visible ? ui::Visibility::Visible
                                                                        : ui::Visibility::Collapsed);
    }
    for (const auto& [id, page] : pages_) SetPage(id, page);
    CurrentPageId = c.page;
    EXPECT_EQ(IsLongListShown(), c.longList) << c.page << " visible " << c.visible;
  }
}

}  // namespace

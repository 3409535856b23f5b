// The long-list test on the program's own list pages, loaded into the UI
// runtime, with real table counts.
#include "shell/long_list.h"

#include <map>

#include "app/registration.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "store/database.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace {

namespace ui = platform::ui;

class ListTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    // Starts from an empty page table, so that a slot no test has filled, such as 17 below, really
    // has no page.
    ResetPageTable();
  }
  void TearDown() override {
    // The pages are released before the program they were loaded into is stopped.
    pages_.clear();
    testing_support::StopPageProgram(&app_);
  }

  // Creates the control by its class name and enters it under the same slot number in the page
  // table, where the shell looks, and in pages_, where the test reaches its elements.
  void Load(int id, std::u16string_view className) {
    ui::Ref<ui::UserControl> page;
    ASSERT_EQ(CreateControl(className, &page), platform::S_OK) << ui::LastLoadError();
    pages_[id] = page;
    SetPage(PageAtSlot(id), page);
  }

  ui::Ref<ui::Application> app_;
  std::map<int, ui::Ref<ui::UserControl>> pages_;
};

TEST_F(ListTest, LongListOnlyOnAListPageShowingMoreThanFourRows) {
  ASSERT_NO_FATAL_FAILURE(Load(14, u"SelectCustomer"));
  ASSERT_NO_FATAL_FAILURE(Load(15, u"SelectLocation"));
  ASSERT_NO_FATAL_FAILURE(Load(16, u"SelectDepartment"));
  ASSERT_NO_FATAL_FAILURE(Load(34, u"SelectOperaterName"));
  ASSERT_NO_FATAL_FAILURE(Load(25, u"MemoryMenu"));
  // Customer: the built-in row and four more; Location five; Department four;
  // Operator: "Default" and four more.
  for (int i = 1; i <= 4; ++i) {
    ExecNarrowSql("INSERT INTO Customer (Customer_name) VALUES (?)", {"C" + std::to_string(i)});
    ExecNarrowSql("INSERT INTO Department (Department_name) VALUES (?)", {"D" + std::to_string(i)});
    ExecNarrowSql("INSERT INTO Operator (Operator_Name) VALUES (?)", {"O" + std::to_string(i)});
  }
  for (int i = 1; i <= 5; ++i)
    ExecNarrowSql("INSERT INTO Location (Location_name) VALUES (?)", {"L" + std::to_string(i)});

  // A null element means there is nothing to show or hide before asking.
  struct Case { int page; const char16_t* element; bool visible; bool longList; };
  // On pages 14 to 16 the list counts as shown while the name entry is collapsed, but on page 34
  // the list's own visibility decides. Five rows make a long list and four do not, which is why
  // the department page answers false with its list showing.
  const Case cases[] = {
      {14, u"AddNewCustomer", false, true},   // the list shows, five customers
      {14, u"AddNewCustomer", true, false},   // the name entry shows instead
      {15, u"AddNewCustomer", false, true},
      {16, u"AddNewCustomer", false, false},  // four departments
      {34, u"NamesList", true, true},
      {34, u"NamesList", false, false},
      {25, nullptr, false, false},            // not a list page
      {17, nullptr, false, false},            // no page there
  };
  for (const Case& c : cases) {
    if (c.element) {
      // Stops the test here if the page lacks the element, since the next statement dereferences
      // it.
      ASSERT_TRUE(pages_[c.page]->FindElement(c.element)) << c.page;
      pages_[c.page]->FindElement(c.element)->SetVisibility(c.visible ? ui::Visibility::Visible
                                                                        : ui::Visibility::Collapsed);
    }
    // Set directly, without navigating, because the answer depends on the current page id, the
    // element's visibility and the row count.
    CurrentPageId = PageAtSlot(c.page);
    EXPECT_EQ(IsLongListShown(), c.longList) << c.page << " visible " << c.visible;
  }
  // The current page is a global, so it is put back for the tests that follow.
  CurrentPageId = kBootScreenPage;
}

}  // namespace

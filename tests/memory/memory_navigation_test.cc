// The switches to the memory pages prepare each page through its own class:
// the select pages for their customer, the clearing page in its mode.
#include "memory/memory_navigation.h"

#include "memory/clear_confirmation.h"
#include "shell/pages.h"
#include "store/levels.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

std::string Shown(const UserControl& page, std::u16string_view name) {
  return Utf8(page.FindName<platform::ui::Button>(name)->Content());
}

TEST_F(MemoryTest, SelectPagesArePreparedForTheirCustomer) {
  ShowSelectCustomer(nullptr);
  EXPECT_EQ(CurrentPageId.load(), kSelectCustomerPage);
  EXPECT_TRUE(customers_->AddPanelOpen()) << "without a customer the add panel opens";

  // A department page with departments but no level-3 record for the
  // customer loads the last saved one; without departments the add panel
  // opens.
  const int id = AddCustomer(u"ACME");
  SetLastSaved(id);
  std::shared_ptr<Customer> acme = Customer::CustomerByName(u"ACME");  // loaded without level records
  AddDepartment(u"LAB");
  AddDepartment(u"SHOP");
  ExecNarrowSql("UPDATE Department SET last_save = (Department_name = 'LAB')");
  ShowSelectDepartment(acme);
  EXPECT_EQ(CurrentPageId.load(), kSelectDepartmentPage);
  EXPECT_FALSE(departments_->AddPanelOpen());
  EXPECT_EQ(Shown(*departments_, u"NameTextBox"), "LAB");

  ExecNarrowSql("UPDATE Customer SET Level_3_Text = '' WHERE Customer_name = 'ACME'");
  ExecNarrowSql("UPDATE Department SET last_save = (Department_name = 'SHOP')");
  ShowSelectDepartment(LoadLastSavedCustomer());
  EXPECT_EQ(Shown(*departments_, u"NameTextBox"), "SHOP") << "an empty level-3 text names no department";

  ExecNarrowSql("UPDATE Customer SET Level_3_Text = 'LAB' WHERE Customer_name = 'ACME'");
  ShowSelectDepartment(LoadLastSavedCustomer());
  EXPECT_EQ(Shown(*departments_, u"NameTextBox"), "LAB") << "its level-3 record stays";

  ExecNarrowSql("DELETE FROM Department");
  ShowSelectDepartment(acme);
  EXPECT_TRUE(departments_->AddPanelOpen());
}

TEST_F(MemoryTest, ClearConfirmationCollapsesTheQuestionFirst) {
  auto clear = std::dynamic_pointer_cast<ClearConformationDialog>(
      AddPage(kClearConfirmationPage, u"ClearConformationDialog"));
  ASSERT_TRUE(clear);
  clear->SetMode(31, nullptr);
  question_->SetVisibility(Visibility::Visible);
  RequestClearAllMemory();
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
  EXPECT_EQ(clear->Mode(), ClearConformationDialog::kClearAllMode);

  ShowClearRequest(31, nullptr, 0);
  EXPECT_TRUE(question_->IsVisible());
  EXPECT_EQ(question_->ConfirmCode(), 31);
}

}  // namespace
}  // namespace memory_test

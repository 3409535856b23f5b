// The two external-keyboard dispatchers on the pages that take typed text
// (the customer, location and department lists with their add panel open,
// and the comment page): a character key and Backspace edit the text and
// sound alike through both; only the Q57 dispatcher then moves the focus to
// the page's button, which the CEDDK one leaves where it was.
#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/page_switch.h"
#include "store/levels.h"
#include "tests/memory/memory_fixture.h"
#include "tests/support/typed_keys.h"

namespace memory_test {
namespace {

class KeyDispatchTest : public MemoryTest {
 protected:
  testing_support::DispatchOutcome TypeWith(void (*dispatch)(int, bool), UserControl& page) {
    return testing_support::TypeAaBackspace(dispatch, page, *host_, [&] { return Sounds(); });
  }
  void Compare(UserControl& page, const std::string& focusButton) {
    const auto q57 = TypeWith(&DispatchKeyboardKey, page);
    const auto ceddk = TypeWith(&DispatchHardKeyCeddk, page);
    EXPECT_EQ(q57.text, "A");
    EXPECT_EQ(ceddk.text, q57.text);
    EXPECT_EQ(ceddk.sounds, q57.sounds);
    EXPECT_EQ(q57.focus, focusButton) << "the Q57 dispatcher gives the button the focus";
    EXPECT_EQ(ceddk.focus, "TNameTextBox") << "the CEDDK dispatcher leaves the focus";
  }
};

TEST_F(KeyDispatchTest, TheLevelListsAddPanels) {
  AddCustomer(u"ACME");
  AddLocation(u"X");
  AddDepartment(u"X");
  // The department list opens for a customer with a location.
  LoadLastSavedCustomer()->SetLevel2Text(u"X");
  struct Case {
    const char* level;
    const char16_t* button;
    PageId page;
  };
  for (const Case& c : {Case{"customer", u"CustomerName", kSelectCustomerPage},
                        Case{"location", u"LocationName", kSelectLocationPage},
                        Case{"department", u"DepartmentName", kSelectDepartmentPage}}) {
    SCOPED_TRACE(c.level);
    ShowSavePage();
    ASSERT_TRUE(Click(save_->FindElement(c.button)));
    ASSERT_EQ(CurrentPageId.load(), c.page);
    Ref<UserControl> page = GetPage(c.page);
    ASSERT_TRUE(Click(page->FindElement(u"AddNewCustomerB"))) << "no add panel";
    Compare(*page, "AddCustomer");
    // The add panel closed, then the list: back on the save page.
    ExitKeyPressed();
    ExitKeyPressed();
    Pump();
    LoadLastSavedCustomer()->SetLevel2Text(u"X");
  }
}

TEST_F(KeyDispatchTest, TheCommentPage) {
  AddCustomer(u"ACME");
  ShowSavePage();
  ASSERT_TRUE(Click(save_->FindElement(u"SaveInsertComment")));
  ASSERT_EQ(CurrentPageId.load(), kSaveCommentPage);
  Compare(*comment_, "SpaceButton");
}

}  // namespace
}  // namespace memory_test

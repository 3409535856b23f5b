// The recall customer page (page 18): its list, the two-tap choice, the
// arrows, the search and EXIT.
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "tests/memory/recall_fixture.h"
#include "tests/support/list_touch.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/typed_keys.h"

namespace memory_test {
namespace {

using testing_support::WaitFor;

// Drives the recall customer page through the shell host and checks the outcome in the list, the
// current page id and the stored recall customer. SetUp stores three customers and marks ALPHA,
// Open goes through the menu as a user would, and TapRow touches one row and waits for its
// decision. The tests build on that order: the mark must exist before Open, and Open must succeed
// before any list access.
class RecallCustomerTest : public RecallTest {
 protected:
  void SetUp() override {
    RecallTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the inserts would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // Created in the order B, A, C; each holds one measurement.
    for (const char16_t* name : {u"BETA", u"ALPHA", u"GAMMA"}) {
      const int id = AddCustomer(name);
      InsertMeasurement({.customerId = id, .counter = 1, .type = 1, .lastSave = 1});
    }
    MarkRecallCustomer(IdOf(u"ALPHA"));
  }
  // The lookup result is dereferenced unchecked, so the name must belong to a customer already
  // added.
  static int IdOf(const std::u16string& name) { return Customer::CustomerByName(name)->GetId(); }
  // Reads the stored choice rather than the page's selection, which lets tests tell a selected row
  // from a chosen one.
  static std::string RecallCustomerName() {
    auto customer = LoadLastRecalledCustomer();
    return customer ? Utf8(customer->GetName()) : "<none>";
  }
  void Open() {
    ShowRecallPage();
    Pump();
    ASSERT_TRUE(Click(menu_->FindElement(u"CustomerName")));
    ASSERT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  }
  // A tap takes two rounds: the first Pump delivers the click, then the decision arrives later as
  // a pending task that the second Pump runs. Checking the page straight after the first round
  // could still see the old state.
  void TapRow(int i) {
    auto item = recallCustomers_->List()->ItemAt(static_cast<std::size_t>(i));
    ASSERT_TRUE(item) << "the list has no row " << i;
    ASSERT_TRUE(host_->PostClick(item));
    Pump();
    ASSERT_TRUE(WaitFor([&] { return host_->PendingTasks() > 0; }, 5000))
        << "the tap's decision was never handed to the UI thread";
    Pump();
  }
};

TEST_F(RecallCustomerTest, ListsTheCustomersInReverseRowOrderWithTheRecallCustomerSelected) {
  Open();
  // Creation order was BETA, ALPHA, GAMMA, so reversed it puts GAMMA at row 0, ALPHA at 1 and BETA
  // at 2.
  EXPECT_EQ(Rows(*recallCustomers_->List()), (std::vector<std::string>{"GAMMA", "ALPHA", "BETA"}));
  EXPECT_EQ(recallCustomers_->List()->SelectedIndex(), 1);
  EXPECT_EQ(Utf8(recallCustomers_->FindName<platform::ui::Button>(u"NameTextBox")->Content()), "ALPHA");
  EXPECT_EQ(Utf8(recallCustomers_->FindName<platform::ui::TextBlock>(u"header")->Text()),
            "LIST " + Utf8(LevelCaption(1)));
}

TEST_F(RecallCustomerTest, AFirstTapSelectsASecondChoosesAndReturnsToTheMenu) {
  Open();
  TapRow(0);
  EXPECT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  // The first tap moves only the selection; the stored recall customer stays ALPHA until the same
  // row is tapped again.
  EXPECT_EQ(RecallCustomerName(), "ALPHA");
  TapRow(0);
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_EQ(RecallCustomerName(), "GAMMA");
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"CustomerName")->Content()), "GAMMA");
}

// With 44 customers the page showed 4 rows and no scroll bar, and touching
// the edge row brought no other into view: most customers could never be
// touched.
TEST_F(RecallCustomerTest, WithFortyFourCustomersEveryOneIsReachedByTouch) {
  // These come on top of the three from SetUp, giving 44. They get no measurement, yet are still
  // expected in the list.
  for (int i = 1; i <= 41; ++i) AddCustomer(platform::Utf8ToWide(platform::Format("CUSTOMER %02d", i)));
  Open();
  auto list = recallCustomers_->List();
  ASSERT_EQ(list->ItemCount(), 44u);
  ASSERT_EQ(Utf8(list->SelectedItem()->ContentText()), "ALPHA");
  // Newest first, CUSTOMER 41 to CUSTOMER 01 fill rows 0 to 40, GAMMA is row 41, ALPHA row 42 and
  // BETA row 43.
  EXPECT_TRUE(testing_support::RowInView(*host_, *list, 42)) << "the recall customer is not scrolled into view";
  // Row by row from the top: each touch moves the selection to its row.
  for (std::size_t row = 0; row < list->ItemCount(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::string why;
    ASSERT_TRUE(testing_support::TouchRow(*host_, *list, row, &why)) << why;
    ASSERT_TRUE(WaitFor([&] { return host_->PendingTasks() > 0; }, 5000))
        << "the touch's decision was never handed to the UI thread";
    Pump();
    // Each row is touched once, so every touch counts as a first tap and the page stays open.
    ASSERT_EQ(list->SelectedIndex(), static_cast<int>(row));
    ASSERT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  }
  EXPECT_EQ(Utf8(list->SelectedItem()->ContentText()), "BETA");
}

TEST_F(RecallCustomerTest, TheArrowsStepByCustomerIdWithTheDisabledSoundAtTheEnd) {
  Open();
  // Discards the sounds made while opening, so the later check sees only the two arrow presses.
  Sounds();
  auto nav = recallCustomers_->FindName<UserControl>(u"NavBut");
  ASSERT_TRUE(nav);
  // Right goes to the next higher id, from ALPHA to GAMMA, which is one row up in the list. Unlike
  // a first tap, it stores the customer at once.
  ASSERT_TRUE(Click(nav->FindElement(u"RightNavigation")));
  EXPECT_EQ(RecallCustomerName(), "GAMMA");
  EXPECT_EQ(Utf8(recallCustomers_->PageCustomer()->GetName()), "GAMMA");
  // GAMMA has the highest id, so the step has no target: the customer stays and the disabled sound
  // plays.
  ASSERT_TRUE(Click(nav->FindElement(u"RightNavigation")));
  EXPECT_EQ(RecallCustomerName(), "GAMMA");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "disabled"}));
}

TEST_F(RecallCustomerTest, SearchFindsByPrefixAndEditTakesTheMatch) {
  Open();
  ASSERT_TRUE(Click(recallCustomers_->FindElement(u"Enter")));
  EXPECT_TRUE(recallCustomers_->SearchStarted());
  EXPECT_TRUE(recallCustomers_->FindElement(u"QWERTYKeyboard")->IsVisible());
  Type(*recallCustomers_, u"G");
  // The typed G matches GAMMA, and this block shows the rest of the name, AMMA.
  EXPECT_EQ(Utf8(recallCustomers_->FindName<platform::ui::TextBlock>(u"OstanekTexta")->Text()), "AMMA");
  ASSERT_TRUE(Click(recallCustomers_->FindElement(u"Confirm")));
  EXPECT_EQ(RecallCustomerName(), "GAMMA");
  EXPECT_FALSE(recallCustomers_->SearchStarted());
  EXPECT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage) << "EDIT in the search view ends the search";
  EXPECT_FALSE(recallCustomers_->FindElement(u"QWERTYKeyboard")->IsVisible());
  EXPECT_EQ(Rows(*recallCustomers_->List()).at(static_cast<std::size_t>(recallCustomers_->List()->SelectedIndex())),
            "GAMMA");
}

TEST_F(RecallCustomerTest, ExitInTheListViewMarksThePageCustomerAndShowsTheMenu) {
  Open();
  recallCustomers_->OnExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  // No row was tapped, so the page customer is still the one marked in SetUp.
  EXPECT_EQ(RecallCustomerName(), "ALPHA");
}

// Both external-keyboard dispatchers in the search: the same edits and
// sounds. The Q57 one would give Enter the focus, but the search view hides
// it, so the focus stays with the entry under both.
TEST_F(RecallCustomerTest, BothKeyboardDispatchersSearchAlike) {
  // A failed assertion inside Open returns only from Open; this wrapper stops the test as well.
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Click(recallCustomers_->FindElement(u"Enter")));
  // The same keys go through both dispatchers in one open search, so the second run starts from
  // whatever the first leaves behind.
  const auto q57 = testing_support::TypeAaBackspace(&DispatchKeyboardKey, *recallCustomers_, *host_,
                                                    [&] { return Sounds(); });
  const auto ceddk = testing_support::TypeAaBackspace(&DispatchHardKeyCeddk, *recallCustomers_, *host_,
                                                      [&] { return Sounds(); });
  EXPECT_EQ(ceddk.text, q57.text);
  EXPECT_EQ(ceddk.sounds, q57.sounds);
  EXPECT_FALSE(recallCustomers_->FindElement(u"Enter")->IsVisible());
  EXPECT_EQ(q57.focus, "TNameTextBox");
  EXPECT_EQ(ceddk.focus, "TNameTextBox");
}

}  // namespace
}  // namespace memory_test

// The multi-tap keypad, which no page of the program operates: embedded in a
// test page that binds a target box and sets a purpose, its keys clicked and
// its ENTER called directly. What it sends is read from the platform's input
// log; ENTER's effects from the database and the page it hands them to.
#include <sqlite3.h>

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/ui/host.h"
#include "store/database.h"
#include "store/settings.h"
#include "tests/controls/keys_fixture.h"

namespace keys_test {
namespace {

using platform::ui::InputLog;
using platform::ui::InputRecord;
using platform::ui::WM_CHAR;
using platform::ui::WM_KEYDOWN;
using platform::ui::WM_KEYUP;

// Every test starts with the keypad on the shown page, bound to that page's box, and with an empty
// input log, so what Sent() returns comes from the test's own taps.
class KeyboardTest : public KeysTest {
 protected:
  void SetUp() override {
    // Has to run first: AddPage needs the registered test classes and the host grid that the base
    // builds.
    KeysTest::SetUp();
    page_ = AddPage<KeysKeypadPage>(kPage, u"KeysKeypadPage");
    ASSERT_TRUE(page_);
    ShowPage(kPage);
    keypad_ = page_->keypad;
    keypad_->SetTarget(page_->box);
    // Emptied last, so that input logged while the page was being shown is not counted.
    platform::ui::ClearInputLog();
  }

  // A fatal ASSERT cannot be used in a function that returns a value, so a missing name is
  // recorded with EXPECT and the empty reference is returned.
  Ref<Button> Key(std::u16string_view name) {
    auto key = keypad_->FindName<Button>(name);
    EXPECT_TRUE(key) << "the keypad has no key " << Utf8(name);
    return key;
  }
  // Click pumps the messages, so one tap is handled completely before the next is posted.
  void Tap(std::u16string_view name, int times = 1) {
    for (int i = 0; i < times; ++i) Click(Key(name));
  }

  // The input log as text: a posted character as itself, a key as <vk>
  // (down and up together).
  static std::string Sent() {
    // Reading consumes: the log is cleared before returning, so each call covers only what was
    // sent since the last one. Two taps on Key1 leave A, backspace down, backspace up and B, which
    // reads "A<BS>B".
    std::string out;
    std::vector<InputRecord> log = InputLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
      const InputRecord& r = log[i];
      if (r.msg == WM_CHAR) {
        out += static_cast<char>(r.code);
      } else if (r.msg == WM_KEYDOWN) {
        // A key-up adds no text of its own; it is looked at only from the key-down directly before
        // it, and must carry the same code.
        const bool paired = i + 1 < log.size() && log[i + 1].msg == WM_KEYUP && log[i + 1].code == r.code;
        out += r.code == 0x08 ? "<BS>" : r.code == 0x25 ? "<LEFT>" : r.code == 0x27 ? "<RIGHT>" : "<?>";
        if (!paired) out += "(no key-up)";
      }
    }
    platform::ui::ClearInputLog();
    return out;
  }

  // A page id that takes no part in ENTER's dispatch.
  static constexpr PageId kPage = kRecallSelectNumberPage;
  Ref<KeysKeypadPage> page_;
  Ref<Keyboard> keypad_;
};

TEST_F(KeyboardTest, TapsCycleThroughTheLettersOfAKey) {
  struct Case {
    std::u16string key;
    // The number of KeyToggle taps before the case: 0 stays in capitals, 1 gives small letters, 2
    // gives digits.
    int mode;  // toggles from capitals
    int taps;
    std::string sent;
  };
  // Letters start at Key1, not at Key2 as on a telephone. Key1 holds three, so its fourth tap is
  // back at A; Key6 holds four and wraps at the fifth. Each replacement is a backspace followed by
  // the next letter.
  const Case cases[] = {
      {u"Key1", 0, 4, "A<BS>B<BS>C<BS>A"},
      {u"Key6", 0, 5, "P<BS>Q<BS>R<BS>S<BS>P"},
      {u"Key8", 1, 4, "w<BS>x<BS>y<BS>z"},
      {u"Key9", 0, 5, "*<BS>/<BS>.<BS>,<BS>*"},
      {u"Key9", 1, 4, "*<BS>/<BS>.<BS>,"},
      {u"Key7", 2, 3, "777"},  // digits go at once, nothing is replaced
      {u"Key0", 0, 2, ""},
      {u"Key0", 1, 1, ""},
      {u"Key0", 2, 2, "00"},
      {u"KeySpace", 1, 2, "  "},
  };
  for (const Case& c : cases) {
    // Counted from capitals, which holds for each case because the loop at the end of the body
    // toggles on until capitals are back.
    for (int i = 0; i < c.mode; ++i) Tap(u"KeyToggle");
    Tap(c.key == u"Key1" ? u"Key2" : u"Key1");  // another key ends the cycle of the case before
    // Discards what the separating key sent, so that the comparison sees the case's own taps only.
    Sent();
    Tap(c.key, c.taps);
    EXPECT_EQ(Sent(), c.sent) << Utf8(c.key) << " in mode " << c.mode;
    while (keypad_->GetMode() != kKeyboardCapitals) Tap(u"KeyToggle");
  }
}

TEST_F(KeyboardTest, AnotherKeyStartsANewCycleAndKeepsTheLetter) {
  // Traced: Key1 sends A; Key2 is another key, so D follows without a backspace; its second tap
  // replaces D by E; Key1 then begins again at A instead of going on to B.
  Tap(u"Key1");
  Tap(u"Key2");
  Tap(u"Key2");
  Tap(u"Key1");
  EXPECT_EQ(Sent(), "AD<BS>EA");
  // Three counts for four taps: Key1, the first Key2 and the return to Key1. The tap that turns D
  // into E adds none.
  EXPECT_EQ(keypad_->CaretIndex(), 3) << "each change of key moves the keypad's caret count";
}

TEST_F(KeyboardTest, ThePendingLetterOutlivesTheTapTimer) {
  platform::VirtualClock clock;
  // Window timers are looked up by window, so the test needs the handle the keypad itself uses.
  const auto hwnd = keypad_->HostWindowHandle();
  ASSERT_NE(hwnd, 0u) << "the keypad did not get the host window at load";
  Tap(u"Key3");
  auto timers = platform::ui::RunningTimers(hwnd);
  EXPECT_NE(std::find(timers.begin(), timers.end(), kKeyboardTapTimer), timers.end())
      << "a letter tap starts window timer 1045";

  // Five seconds of timer 1045 firing change nothing.
  for (int i = 0; i < 5; ++i) {
    // Pumping after each second gives the timer's handler a turn at every step instead of once at
    // the end.
    clock.Advance(1000);
    Pump();
  }
  // Pending letter and tap index are static, shared by all keypads; this is why the fixture resets
  // them before each test.
  EXPECT_TRUE(Keyboard::LetterPending());
  EXPECT_EQ(Keyboard::TapIndex(), 1);
  Tap(u"Key3");
  // The second tap still replaces G by H five seconds later: a pause does not end the cycle, only
  // another key does in these tests.
  EXPECT_EQ(Sent(), "G<BS>H");
  timers = platform::ui::RunningTimers(hwnd);
  // Exactly one, so the second tap has not left a further timer with the same id beside the first.
  EXPECT_EQ(std::count(timers.begin(), timers.end(), kKeyboardTapTimer), 1);
}

TEST_F(KeyboardTest, TheToggleWalksThroughTheModesAndRewritesTheCaptions) {
  struct Captions {
    std::string toggle, key1, key6, key9, key0;
  };
  // One row per toggle. The toggle's caption names the mode now in force, not the next one, and
  // the third row is the starting state again. Key9 and Key0 look the same in both letter modes.
  const Captions expected[] = {
      {"abc", "abc", "pqrs", "*/.,", "???"},
      {"123", "1", "6", "9", "0"},
      {"ABC", "ABC", "PQRS", "*/.,", "???"},
  };
  EXPECT_EQ(Utf8(Key(u"KeyToggle")->Content()), "ABC");
  EXPECT_EQ(Utf8(Key(u"Key1")->Content()), "ABC");
  for (const Captions& c : expected) {
    Tap(u"KeyToggle");
    EXPECT_EQ(Utf8(Key(u"KeyToggle")->Content()), c.toggle);
    EXPECT_EQ(Utf8(Key(u"Key1")->Content()), c.key1);
    EXPECT_EQ(Utf8(Key(u"Key6")->Content()), c.key6);
    EXPECT_EQ(Utf8(Key(u"Key9")->Content()), c.key9);
    EXPECT_EQ(Utf8(Key(u"Key0")->Content()), c.key0);
  }
  EXPECT_EQ(Sent(), "") << "the toggle sends nothing";
}

TEST_F(KeyboardTest, ArrowsAndBackspaceAreSentAsKeysAndCountedWhileSearching) {
  // The two characters set the upper end of the count: three right arrows take it 0, 1, 2, 2,
  // though all three are sent.
  page_->box->SetText(u"AB");
  keypad_->SetPurpose(kKeyboardSearch);
  keypad_->ResetCaretIndex();
  Tap(u"RightArrow", 3);
  EXPECT_EQ(keypad_->CaretIndex(), 2) << "the count stops at the length of the text";
  Tap(u"LeftArrow");
  // The left arrow took the count from 2 to 1, and the backspace takes it to 0.
  Tap(u"KeyBackspace");
  EXPECT_EQ(keypad_->CaretIndex(), 0);
  Tap(u"EmptyButton");
  // At 0 the count stays, but the key is still sent: it is the last <LEFT> in the expected text.
  // EmptyButton sends nothing.
  Tap(u"LeftArrow");
  EXPECT_EQ(keypad_->CaretIndex(), 0);
  EXPECT_EQ(Sent(), "<RIGHT><RIGHT><RIGHT><LEFT><BS><LEFT>");
  EXPECT_TRUE(page_->box->HasFocus()) << "the target box takes the focus before every key";

  keypad_->SetPurpose(kKeyboardAdd);
  Tap(u"RightArrow");
  EXPECT_EQ(keypad_->CaretIndex(), 0) << "outside a search the count stays";
}

TEST_F(KeyboardTest, WithoutATargetTheKeysDoNothing) {
  // Undoes the binding made in SetUp. One letter, the space and one key sent by its code are
  // tried.
  keypad_->SetTarget(nullptr);
  Tap(u"Key1");
  Tap(u"KeySpace");
  Tap(u"KeyBackspace");
  EXPECT_EQ(Sent(), "");
}

// --- ENTER ------------------------------------------------------------------------------

class KeyboardEnterTest : public KeyboardTest {
 protected:
  // Moves the keypad's page to the slot of the memory page it stands for,
  // with that page's ENTER behaviour.
  void ShowAs(PageId id, int purpose, std::u16string_view text) {
    // SetUp put the page into this slot; it is emptied before the page takes the slot of the page
    // it plays.
    SetPage(kPage, nullptr);
    SetPage(id, page_);
    ShowPage(id);
    switch (id) {
      case kSelectCustomerPage: case kSelectLocationPage: case kSelectDepartmentPage:
        // One class serves the three levels; the slot less 13 is the level it is built with.
        page_->behaviour = std::make_unique<LoggingLevelEnter>(PageSlot(id) - 13, page_->log);
        break;
      case kRecallSelectCustomerPage: case kClearLevel1Page:
        // With false the found customer is handed over without being marked in last_save; the
        // pages of the default branch pass true and do mark it.
        page_->behaviour = std::make_unique<LoggingSearchEnter>(false, page_->log);
        break;
      default:  // 19, 20, 32, 33
        page_->behaviour = std::make_unique<LoggingSearchEnter>(true, page_->log);
        break;
    }
    keypad_->SetPurpose(purpose);
    page_->box->SetText(text);
    // The behaviours write to this same vector by reference, so clearing it last leaves only what
    // ENTER causes.
    page_->log.clear();
  }
  static int Setting(int id) { return GetIntSetting(id)->GetValue(); }
  // A hidden message reads "(hidden)", so one string comparison covers both visibility and text.
  // The language database holds texts of the form "T261".
  std::string Warning() const { return warning_->IsVisible() ? Utf8(warning_->MessageText()->Text()) : "(hidden)"; }
};

TEST_F(KeyboardEnterTest, TheShownPageTakesThePurposeAndTheTrimmedText) {
  // ShowAs is not used here, so the page has no behaviour: it notes purpose and text, and nothing
  // reaches the database.
  page_->box->SetText(u"  ACME ");
  const int purposes[] = {kKeyboardAdd, kKeyboardSearch, 7};
  for (int purpose : purposes) {
    keypad_->SetPurpose(purpose);
    Click(Key(u"Enter"));
  }
  EXPECT_EQ(page_->enters, (std::vector<std::string>{"0 ACME", "2 ACME", "7 ACME"}));

  page_->enters.clear();
  keypad_->SetPurpose(kKeyboardPageHandles);
  Click(Key(u"Enter"));
  SetPage(kPage, nullptr);  // the page is no longer the shown one
  keypad_->SetPurpose(kKeyboardAdd);
  // Called directly, so that the only thing that changed is the page's slot, not whether the
  // button can be clicked.
  keypad_->OnEnter();
  EXPECT_TRUE(page_->enters.empty()) << "purpose 5 leaves ENTER to the page's handler; a page not shown gets none";
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE Customer_ID >= 0"), std::vector<std::string>{});
}

TEST_F(KeyboardEnterTest, AddingACustomerStoresTheTrimmedNameOrReportsWhy) {
  struct Case {
    std::u16string text;
    std::string warning;  // "(hidden)" when added
    std::vector<std::string> pageCalls;
  };
  // The order matters: the second row is refused because the first has stored ACME.
  const Case cases[] = {
      {u"  ACME  ", "(hidden)", {"ReloadSaved"}},
      {u"ACME", "T261", {}},  // exists
      {u"   ", "T260", {}},    // empty once trimmed
      {u"A/B", "T324", {}},    // forbidden character
  };
  for (const Case& c : cases) {
    // Hides the message of the case before, which would otherwise be read as this one's result.
    warning_->SetVisibility(Visibility::Collapsed);
    ShowAs(kSelectCustomerPage, kKeyboardAdd, c.text);
    Click(Key(u"Enter"));
    EXPECT_EQ(Warning(), c.warning) << Utf8(c.text);
    if (c.warning != "(hidden)") {
      EXPECT_TRUE(warning_->OkButton()->IsVisible()) << "an add result is shown with its OK button";
    }
    EXPECT_EQ(page_->log, c.pageCalls) << Utf8(c.text);
  }
  // One row after four attempts: the refused ones stored nothing, and the added customer carries
  // last_save 1.
  EXPECT_EQ(Rows("SELECT Customer_name, last_save FROM Customer WHERE Customer_ID >= 0"),
            std::vector<std::string>{"ACME|1"});
}

TEST_F(KeyboardEnterTest, AddingALocationOrDepartmentRaisesItsCounterWhateverTheResult) {
  AddCustomer(u"ACME");
  // AddCustomer writes last_save 0, so the flag is set by hand before a location is added.
  ASSERT_EQ(sqlite3_exec(ResultsDatabase(), "UPDATE Customer SET last_save = 1 WHERE Customer_name = 'ACME'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Compared as a difference, since the start value is not fixed here: one accepted and one
  // refused HALL give plus 2.
  const int level2 = Setting(84);
  ShowAs(kSelectLocationPage, kKeyboardAdd, u"HALL");
  keypad_->OnEnter();
  EXPECT_EQ(page_->log, std::vector<std::string>{"Reload"});
  ShowAs(kSelectLocationPage, kKeyboardAdd, u"HALL");
  keypad_->OnEnter();
  EXPECT_EQ(Warning(), "T261");
  EXPECT_EQ(Setting(84), level2 + 2) << "the counter rises on a refused add too";
  EXPECT_EQ(Rows("SELECT Location_name FROM Location"), std::vector<std::string>{"HALL"});

  // T261 is still showing from the refused location and would fail the check for "(hidden)" below.
  warning_->SetVisibility(Visibility::Collapsed);
  const int level3 = Setting(85);
  ShowAs(kSelectDepartmentPage, kKeyboardAdd, u"PRESS");
  keypad_->OnEnter();
  EXPECT_EQ(Warning(), "(hidden)");
  EXPECT_EQ(page_->log, std::vector<std::string>{"Reload"});
  EXPECT_EQ(Setting(85), level3 + 1);
  EXPECT_EQ(Rows("SELECT Department_name FROM Department"), std::vector<std::string>{"PRESS"});
}

TEST_F(KeyboardEnterTest, ASearchHandsTheNamedCustomerToTheRecallAndClearPages) {
  const int acme = AddCustomer(u"ACME");
  struct Case {
    PageId page;
    std::u16string text;
    std::string customer;
    bool activated;
  };
  // NOBODY expects "-1" and not "none": an unknown name still hands over a customer object, with
  // id -1, instead of a null pointer.
  const Case cases[] = {
      {kRecallSelectCustomerPage, u"ACME ", std::to_string(acme), false},
      {kClearLevel1Page, u"ACME", std::to_string(acme), false},
      {kRecallSelectLocationPage, u"ACME", std::to_string(acme), true},
      {kClearLevel3Page, u" ACME", std::to_string(acme), true},
      {kRecallSelectDepartmentPage, u"NOBODY", "-1", true},
  };
  for (const Case& c : cases) {
    // Clears the mark an earlier case may have set, so a 1 read afterwards comes from this ENTER.
    ASSERT_EQ(sqlite3_exec(ResultsDatabase(), "UPDATE Customer SET last_save = 0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ShowAs(c.page, kKeyboardSearch, c.text);
    keypad_->OnEnter();
    EXPECT_EQ(page_->log, (std::vector<std::string>{"EndSearch", "SetCustomer " + c.customer}))
        << "page " << c.page;
    if (c.customer != "-1") {
      EXPECT_EQ(Rows("SELECT last_save FROM Customer WHERE Customer_name = 'ACME'"),
                std::vector<std::string>{c.activated ? "1" : "0"})
          << "page " << c.page;
    }
  }
}

TEST_F(KeyboardEnterTest, RenameAndThePagesOwnEnter) {
  AddCustomer(u"OLD");
  // The record is the customer that purpose 7 renames; the box supplies only the new name.
  keypad_->SetRecord(std::shared_ptr<Customer>(Customer::CustomerByName(u"OLD")));
  ShowAs(kSelectCustomerPage, 7, u"NEW");
  keypad_->OnEnter();
  EXPECT_EQ(page_->log, std::vector<std::string>{"ReloadSaved"});
  // A single row shows that OLD was changed in place and no second customer was added.
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE Customer_ID >= 0"), std::vector<std::string>{"NEW"});

  int pageHandler = 0;
  // Setting a handler also switches the purpose to kKeyboardPageHandles, so purpose 7 from the
  // rename no longer applies and OTHER is not stored.
  keypad_->SetEnterHandler(platform::ui::Delegate::Make(&pageHandler, [&](platform::ui::Element*, const platform::ui::EventArgs&) {
    ++pageHandler;
    return platform::S_OK;
  }));
  EXPECT_EQ(keypad_->GetPurpose(), kKeyboardPageHandles);
  page_->box->SetText(u"OTHER");
  page_->log.clear();
  Click(Key(u"Enter"));
  EXPECT_EQ(pageHandler, 1);
  EXPECT_TRUE(page_->log.empty());
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE Customer_ID >= 0"), std::vector<std::string>{"NEW"});
}

}  // namespace
}  // namespace keys_test

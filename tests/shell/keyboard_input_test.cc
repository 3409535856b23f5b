// Keyboard and barcode input: key messages with set-2 make codes through the
// host window, typed into the shown page's on-screen keyboard, routed by
// page, and barcodes framed by 65 and 85.
#include <algorithm>
#include <map>

#include "shell/keyboard_input.h"
#include "app/registration.h"
#include "controls/set_date_time.h"
#include "platform/core/hardware.h"
#include "store/language.h"
#include "store/program_state.h"
#include "tests/shell/nav_fixture.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/insulation/hv_function.h"

namespace nav_test {
namespace {

using platform::ui::WM_KEYDOWN;
using platform::ui::WM_KEYUP;

// Each row is looked up on its own, so the table can pair one key across layouts and shift states.
// For example, 0x3D gives 7 plain, & with shift, and / with shift in the German layout.
TEST(KeyboardLayout, TranslatesBothLayoutsWithTheirShiftSubstitutions) {
  struct Case {
    int code;
    bool shift, german;
    std::optional<char16_t> c;
  };
  // 0x1A and 0x35 swap Z and Y between the layouts. 0x54 has a character only in the German one,
  // so elsewhere it must answer nullopt, as Enter's 0x5A does. Letters are capitals with or
  // without shift, as the two plain-layout rows for 0x1C show.
  const Case cases[] = {
      {0x1C, false, false, u'A'},      {0x1A, false, false, u'Z'},      {0x35, false, false, u'Y'},
      {0x1A, false, true, u'Y'},       {0x35, false, true, u'Z'},       {0x45, false, false, u'0'},
      {0x46, false, true, u'9'},       {0x29, false, false, u' '},      {0x4A, false, false, u'/'},
      {0x4A, true, false, u'?'},       {0x3D, false, false, u'7'},      {0x3D, true, false, u'&'},
      {0x3D, true, true, u'/'},        {0x36, true, true, u'&'},        {0x49, true, true, u':'},
      {0x4A, false, true, u'-'},       {0x4E, false, true, u'?'},       {0x4E, false, false, u'-'},
      {0x54, false, true, u'\u00DC'},  {0x4C, false, true, u'\u00D6'},  {0x52, false, true, u'\u00C4'},
      {0x4C, false, false, u':'},      {0x54, false, false, std::nullopt}, {0x5A, false, false, std::nullopt},
      {0x1C, true, false, u'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateKey(c.code, c.shift, c.german), c.c)
        << std::hex << c.code << (c.shift ? " shift" : "") << (c.german ? " german" : "");
  }
}

TEST(KeyboardLayout, ScanCodeIsBits16To23) {
  EXPECT_EQ(ScanCodeOf(0x1C << 16), 0x1C);
  // The bits around the scan code are filled on purpose: 0x7F above it and 0xFFFF below. A missing
  // mask or a wrong shift would let them through, while the right answer keeps just 0x5A. The top
  // bit stays clear so that the shifted value still fits a positive int.
  EXPECT_EQ(ScanCodeOf((0x7F5A << 16) | 0xFFFF), 0x5A);
}

// Holds a set of recorded pages, each with its own on-screen keyboard. What a page is asked to do
// lands in log_ as its slot number, a colon and the call, such as "14:enterKey".
class KeyboardInputTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    // The base set-up has to run first, and each page must exist before its rules are recorded. A
    // page that a test needs beyond this list has to be added by that test.
    for (PageId id : {kRpe2WirePage, kHvPage, kSaveCustomerMenuPage, kSelectCustomerPage, kSelectLocationPage, kSaveCommentPage, kMainMenuPage, kAutoSelectStepPage, kAutoMenuPage}) {
      pages_[id] = AddPage(id);
      RecordRules(id);
    }
  }
  // Reads the keyboard of the given page whether or not that page is shown, so a test can also
  // prove that nothing was typed there.
  std::string Typed(PageId id) { return Utf8(pages_[id]->keyboard->GetText()); }
  std::map<PageId, Ref<NavPage>> pages_;
};

TEST_F(KeyboardInputTest, KeysAreTypedIntoTheShownPagesKeyboard) {
  ShowPage(kSelectCustomerPage);
  // Called for its side effect: it discards the sounds made so far, so the next call reports just
  // those of the keys that follow.
  Sounds();
  // Faster than the 5 ms delay, as a scanner types.
  Scan({0x1C, 0x32, 0x29, 0x16});
  EXPECT_EQ(Typed(kSelectCustomerPage), "AB 1") << "typed characters must land in the order of their keys";
  const auto sounds = Sounds();
  // Counts refusals instead of expecting silence, because an accepted key may make sounds of its
  // own.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "disabled"), 0) << "a typed key was refused";

  Scan({kScanBackspace});
  EXPECT_EQ(Typed(kSelectCustomerPage), "AB ");
  EXPECT_EQ(platform::ui::FocusedElement(), pages_[kSelectCustomerPage]->FindElement(u"AddCustomer"))
      << "the page's add button takes the focus after a key";

  // Shift held gives the shifted character; its release the plain one.
  Key(WM_KEYDOWN, kScanLeftShift);
  // The same key is scanned under shift and again after the release, giving ? and then /. A shift
  // state that stuck would give ? twice.
  Scan({0x4A});
  Key(WM_KEYUP, kScanLeftShift);
  Scan({0x4A});
  EXPECT_EQ(Typed(kSelectCustomerPage), "AB ?/");

  // The comment page types into its own keyboard.
  ShowPage(kSaveCommentPage);
  Scan({0x2C});
  Scan({kScanBackspace});
  // T is typed, erased and typed again, so a Backspace that did nothing here would leave "TT".
  Scan({0x2C});
  EXPECT_EQ(Typed(kSaveCommentPage), "T");
  EXPECT_EQ(pages_[kSaveCommentPage]->box->Text(), u"T") << "the keyboard's text box shows what was typed";
}

TEST_F(KeyboardInputTest, TheGermanLayoutFollowsTheLanguage) {
  // Index 2 selects the German layout. This is a global that outlives the test, which is why it is
  // put back to 0 at the end.
  LanguageIndex = 2;
  ShowPage(kSelectCustomerPage);
  Key(WM_KEYDOWN, kScanRightShift);
  Scan({0x3D});
  Key(WM_KEYUP, kScanRightShift);
  // These two codes would type YZ in the other layout, so the expected "/ZY" proves the switch for
  // plain keys as well as for the shifted 0x3D.
  Scan({0x35, 0x1A});
  EXPECT_EQ(Typed(kSelectCustomerPage), "/ZY");
  LanguageIndex = 0;
}

TEST_F(KeyboardInputTest, APageWithoutKeyboardRefusesLetters) {
  ShowPage(kSaveCustomerMenuPage);
  Sounds();
  Scan({0x1C});
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
  EXPECT_EQ(Typed(kSaveCustomerMenuPage), "") << "a page outside the keyboard table took a key";
}

struct EnterCase {
  PageId page;
  bool autoEdit;
  // The exact log expected after Enter, in order. Empty means that no page was asked for anything.
  std::vector<std::string> calls;
  // True when the first sound after Enter must be the refusal.
  bool refused;
};

TEST_F(KeyboardInputTest, EnterGoesToThePagesOwnOperation) {
  // The wire resistance page gets the same call with AutoEditMode off and on. The HV page hears
  // the raw key first, 0x5A logged as 90, and its enter operation after that. The customer menu
  // has no operation for Enter and refuses it.
  const EnterCase cases[] = {
      {kSelectCustomerPage, false, {"14:enterKey"}, false},
      {kAutoSelectStepPage, false, {"45:enterKey"}, false},
      {kRpe2WirePage, false, {"1:enterKey"}, false},
      {kRpe2WirePage, true, {"1:enterKey"}, false},
      {kHvPage, true, {"4:typed 90", "4:enterKey"}, false},
      {kSaveCustomerMenuPage, false, {}, true},
  };
  // Replaces the rules from SetUp so that this page also logs the typed keys it hears. Without
  // this the "4:typed 90" entry would not be expected.
  RecordRules(kHvPage, [](NavPage& p) { p.notesMoments = true; });
  for (const EnterCase& c : cases) {
    ShowPage(c.page);
    AutoEditMode = c.autoEdit;
    // Log and sounds are emptied after the page is shown, so that the comparison covers the Enter
    // key alone.
    log_->Clear();
    Sounds();
    Scan({kScanEnter});
    EXPECT_EQ(log_->calls, c.calls) << "page " << c.page;
    const auto sounds = Sounds();
    // The emptiness check must come first, since front() on an empty vector is undefined.
    EXPECT_EQ(!sounds.empty() && sounds.front() == "disabled", c.refused) << "page " << c.page;
  }
  AutoEditMode = false;
}

// The HV page reads its password from the typed keys, which then go on to
// the shell's own handling.
TEST_F(KeyboardInputTest, TypedKeysReachTheShownPageThenAreRefused) {
  RecordRules(kHvPage, [](NavPage& p) { p.notesMoments = true; });
  ShowPage(kHvPage);
  Sounds();
  Scan({0x16, kScanBackspace});
  // The log shows the code in decimal and then the character, if there is one: 0x16 is 22 and
  // types 1, while Backspace is 102 and has none. Both keys are refused afterwards even though the
  // page has heard them.
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"4:typed 22 1", "4:typed 102"}));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled", "disabled"}));
}

TEST_F(KeyboardInputTest, UpAndDownMoveTheAutoMenuSelection) {
  ShowPage(kAutoMenuPage);
  Scan({kScanUp, kScanDown});
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"49:selectPrevious", "49:selectNext"}));
  ShowPage(kRpe2WirePage);
  log_->Clear();
  Sounds();
  Scan({kScanUp, kScanDown});
  // On other pages the arrows are ignored without a sound, unlike a letter, which gets the refusal
  // sound.
  EXPECT_TRUE(log_->calls.empty());
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(KeyboardInputTest, DateTimePageTakesDigitsAndRefusesLetters) {
  Ref<UserControl> c;
  ASSERT_EQ(CreateControl(u"SetDateTime", &c), platform::S_OK) << platform::ui::LastLoadError();
  auto page = std::dynamic_pointer_cast<SetDateTime>(c);
  ASSERT_TRUE(page);
  // The control is put into the host grid and the page table before it is filled and shown,
  // because keys are routed to the page the shell finds under the current id.
  hostGrid_->AddChild(page);
  SetPage(kSetDateTimePage, page);
  page->ShowCurrentDateTime();
  ShowPage(kSetDateTimePage);
  auto date = page->FindName<platform::ui::TextBox>(u"OstanekTexta");
  ASSERT_TRUE(date);
  // Taken after ShowCurrentDateTime has filled the box, so that the comparison below has a real
  // date to protect.
  const std::u16string before = date->Text();
  Sounds();
  Scan({kScanBackspace});
  // Backspace is not refused here, yet the date must stay as it was; the letter that follows is
  // refused.
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(date->Text(), before) << "Backspace typed on the date page";
  Scan({0x1C});
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
}

TEST_F(KeyboardInputTest, BarcodeOnTheCustomerPageAddsACustomer) {
  ShowPage(kSelectCustomerPage);
  Sounds();
  // The start code opens collecting, the keys up to the end code build the name, and the end code
  // hands "AB" to the page's add operation, marked as a barcode.
  Scan({kScanBarcodeStart, 0x1C, 0x32, kScanBarcodeEnd});
  EXPECT_TRUE(log_->Has("14:addClick AB barcode")) << "the scanned name was not added as a barcode";
  // Both flags must be down after the end code; one left set would make the next ordinary key part
  // of a scan.
  EXPECT_FALSE(BarcodeEntry);
  EXPECT_FALSE(BarcodeCollecting);
  EXPECT_NE(DebugLog().find("START BARCODE\n"), std::string::npos);
  EXPECT_NE(DebugLog().find("barcode dobil podatke ..  AB\n"), std::string::npos);
  EXPECT_EQ(Sounds().front(), "click");
}

// Control bytes a barcode carries split the debug log's line and went into
// it raw; the name itself is stored as scanned.
TEST_F(KeyboardInputTest, ABarcodesControlBytesAreStoredButLoggedEscaped) {
  ShowPage(kSelectCustomerPage);
  // 0x0D, 0x0A and 0x07 are codes the layout lacks: they stay their bytes.
  Scan({kScanBarcodeStart, 0x1C, 0x0D, 0x0A, 0x07, 0x32, kScanBarcodeEnd});
  EXPECT_TRUE(log_->Has("14:addClick A\r\n\aB barcode")) << "the name was not added as scanned";
  const std::string log = DebugLog();
  // The same three bytes that the page received raw appear here as \x0d, \x0a and \x07, which
  // keeps the entry on one log line.
  EXPECT_NE(log.find("barcode dobil podatke ..  A\\x0d\\x0a\\x07B\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\a'), std::string::npos) << "a control byte reached the log";
}

TEST_F(KeyboardInputTest, LongBarcodesAreCutByPage) {
  // 30 characters: A..Z then 1234.
  std::vector<int> letters = {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A, 0x31, 0x44,
                              0x4D, 0x15, 0x2D, 0x1B, 0x2C, 0x3C, 0x2A, 0x1D, 0x22, 0x35, 0x1A, 0x16, 0x1E, 0x26, 0x25};
  for (PageId id : {kSelectCustomerPage, kSelectLocationPage}) {
    ShowPage(id);
    log_->Clear();
    // Sent as key-down messages without releases, so collecting must not depend on a key-up.
    Key(WM_KEYDOWN, kScanBarcodeStart);
    for (int c : letters) Key(WM_KEYDOWN, c);
    Key(WM_KEYDOWN, kScanBarcodeEnd);
    // The customer name keeps the first 24 of the 30 characters, A to X, and the location name the
    // first 12, A to L. The rest is cut and the shortened name is still added.
    const std::string expected = id == kSelectCustomerPage ? "ABCDEFGHIJKLMNOPQRSTUVWX" : "ABCDEFGHIJKL";
    EXPECT_TRUE(log_->Has(std::to_string(PageSlot(id)) + ":addClick " + expected + " barcode")) << "page " << id;
  }
}

TEST_F(KeyboardInputTest, BarcodeWithTheAddPanelClosedIsDropped) {
  ShowPage(kSelectCustomerPage);
  // With the name entry collapsed the list is showing, so there is no place for a new name and the
  // scan leaves no call behind.
  pages_[kSelectCustomerPage]->FindElement(u"AddNewCustomer")->SetVisibility(Visibility::Collapsed);
  Scan({kScanBarcodeStart, 0x1C, 0x32, kScanBarcodeEnd});
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(KeyboardInputTest, BarcodeElsewhereIsSwallowedUntilItsEnd) {
  ShowPage(kMainMenuPage);
  Sounds();
  Scan({kScanBarcodeStart, 0x1C, 0x32, kScanBarcodeEnd});
  EXPECT_TRUE(Sounds().empty()) << "a swallowed scan made a sound";
  EXPECT_TRUE(log_->calls.empty());

  // Afterwards keys are routed again: the main menu refuses a letter.
  Scan({0x1C});
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});

  // A scan that never ends swallows keys on other pages too.
  Scan({kScanBarcodeStart});
  ShowPage(kSelectCustomerPage);
  Sounds();
  Scan({0x1C});
  // The buffer holds just this one key, although the scan was opened on the main menu: the open
  // state carries over from page to page.
  EXPECT_EQ(BarcodeBufferText(), "A") << "the select page collects what follows an open scan";
  ShowPage(kMainMenuPage);
  // Back on the main menu the letter is swallowed without a sound, and the end code closes the
  // scan there too.
  Scan({0x1C, kScanBarcodeEnd});
  EXPECT_TRUE(Sounds().empty());
  EXPECT_FALSE(BarcodeCollecting);
}

// The two builds' dispatchers on the text-entry pages: the same edits and
// sounds for Backspace and a typed key; only the Q57 one gives the page's
// button the focus.
TEST_F(KeyboardInputTest, OnlyTheQ57DispatcherMovesTheFocus) {
  struct Case {
    PageId page;
    const char16_t* button;  // takes the focus on the Q57 build
  };
  const Case cases[] = {{kSelectCustomerPage, u"AddCustomer"}, {kSelectLocationPage, u"AddCustomer"}, {kSelectDepartmentPage, u"AddCustomer"}, {kSaveCommentPage, u"SpaceButton"},
                        {kSelectOperatorPage, u"AddOperator"}, {kRecallSelectCustomerPage, u"Enter"},       {kChangeLevelnamePage, u"Enter"},       {kAutoCreateNamePage, u"Enter"}};
  for (const Case& c : cases) {
    // Pages that the fixture lacks are created here. Their rules get an activeKeyboard that
    // returns the page's own keyboard, so that typed keys have a target.
    if (!pages_.count(c.page)) {
      pages_[c.page] = AddPage(c.page);
      Ref<NavPage> page = pages_[c.page];
      RecordRules(c.page, [page](NavPage& p) {
        p.activeKeyboard = [page] { return std::shared_ptr<TypedKeyTarget>(page->keyboard); };
      });
    }
  }
  // What one key did to the page, gathered so that the two dispatchers can be compared after both
  // have run.
  struct Outcome {
    std::string before, after;
    std::vector<std::string> sounds;
    bool buttonFocused = false;
  };
  // Runs one key through the dispatcher chosen by the hardware flag and puts the flag back before
  // returning, so that no run inherits the other's choice.
  auto run = [this](const Case& c, bool ceddk, int scan) {
    platform::SetCeddkHardware(ceddk);
    ShowPage(c.page);
    // Typed first so that Backspace has something to remove, whatever text the page already held.
    Scan({0x1C, 0x32});
    // A button the dispatcher never focuses holds the focus before the key.
    const std::u16string other = c.button == std::u16string(u"Enter") ? u"SpaceButton" : u"Enter";
    EXPECT_TRUE(platform::ui::Focus(pages_[c.page]->FindElement(other)));
    Outcome o;
    o.before = Typed(c.page);
    Sounds();
    Scan({scan});
    o.after = Typed(c.page);
    o.sounds = Sounds();
    o.buttonFocused = platform::ui::FocusedElement() == pages_[c.page]->FindElement(c.button);
    platform::SetCeddkHardware(false);
    return o;
  };
  for (const Case& c : cases) {
    for (int scan : {kScanBackspace, 0x1C}) {
      SCOPED_TRACE("page " + std::to_string(PageSlot(c.page)) + " scan " + std::to_string(scan));
      const Outcome q57 = run(c, false, scan);
      const Outcome ceddk = run(c, true, scan);
      for (const Outcome* o : {&q57, &ceddk}) {
        // Guards the substr below, where size() - 1 would wrap around on an empty string.
        ASSERT_GE(o->before.size(), 2u);
        // Compared with the run's own starting text, since a page may carry text over between
        // runs. From "AB", Backspace must leave "A" and the key 0x1C must give "ABA".
        EXPECT_EQ(o->after, scan == kScanBackspace ? o->before.substr(0, o->before.size() - 1) : o->before + "A");
      }
      EXPECT_EQ(ceddk.sounds, q57.sounds);
      // The typed character lands in the keyboard after its 5 ms and takes
      // the focus there; Backspace leaves it where the dispatcher put it.
      if (scan == kScanBackspace) {
        EXPECT_TRUE(q57.buttonFocused) << "the Q57 dispatcher left the focus";
      }
      EXPECT_FALSE(ceddk.buttonFocused) << "the CEDDK dispatcher moved the focus";
    }
  }
}

}  // namespace
}  // namespace nav_test

// The key actions as a user meets them: a key on a page, with the page's
// state and the program's flags, gives its sounds, its warning, the page's
// own step and the page switch. Every page 0-50 has a recording row.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gpio/gpio.h"
#include "shell/lead_compensation.h"
#include "tests/shell/hard_keys_fixture.h"
#include "measure/loop/zline_function.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/power/power_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"

namespace hard_keys_test {
namespace {

// What the recording rows answer.
struct PageState {
  // These defaults describe a page at rest with a result to save. A case without a setup therefore
  // runs against them, and a setup changes only what its case is about.
  bool hasResult = true;
  int mode = 1;
  // Makes the page say that START ends its sequence. The RCD case sets it to get the forced stop
  // without the page's startKeyStop step.
  bool endsSequence = false;
  // What the page's exit handler returns. On a function page false lets the shell go on to the
  // BootScreen, and true keeps the page: compare FunctionPageLeaves with FunctionPageStays.
  bool exitResult = false;
  bool pendingCompensation = false;
  // Only the answers for kHvPage read this, through refusesSaveKey. Setting it for another page
  // has no effect.
  bool refusesSave = false;
  // The page's own state: its open choice holds the keys, the board refused
  // its start, its message waits for START.
  bool holdsKeys = false;
  bool startRefused = false;
  // Lets START through to a stop although a message is shown, a state in which START is otherwise
  // refused.
  bool waitsForStart = false;
};

using SoundList = std::vector<std::string>;
using CallList = std::vector<std::string>;

// The tables fill this by position, so the order of the fields is part of every row. New fields
// belong at the end with a default, or the existing rows shift.
struct KeyCase {
  const char* name;
  std::function<void()> key;
  PageId page;
  // Runs after the pages exist; may change the state and the flags.
  std::function<void(PageState&)> setup;
  SoundList sounds;
  // Compared as a whole list: the order counts, and an extra call fails the case just as a missing
  // one does. An entry is the step's name and the page's slot, as in "exit 1".
  CallList calls;
  std::string warning = "";  // the overlay's text when shown
  PageId pageAfter = kNoPage;  // kNoPage: the page stays
};

// GoogleTest prints a parameter through this operator. Without it, a failing case would be shown
// as raw bytes and not by its name.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyActionTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    // Must exist before the loop, because RecordingAnswers copies this pointer into the answers of
    // each page.
    state_ = std::make_shared<PageState>();
    // All pages share one state, so a setup need not know which page will be asked. The bound is
    // inclusive: slots 0 to 50 make 51 pages.
    for (int slot = 0; slot <= 50; ++slot) {
      const PageId id = PageAtSlot(slot);
      AddPage(id, RecordingAnswers(id));
      RecordRun(id);
    }
  }

  void TearDown() override {
    // This moves the virtual clock, so it costs no real waiting, and it has to come before the
    // base class takes down what the auto-hides work on.
    clock_.Advance(3000);  // lets auto-hides started by the keys end here
    KeyTest::TearDown();
  }

  // Builds a page's answers from two kinds of lambdas. Steps such as startKey write their name to
  // the call list, while questions such as hasResult only read the shared state and leave no
  // trace, so a table row need not list how often the shell asked. Both pointers are captured by
  // value, which keeps list and state alive as long as the answers.
  KeyAnswers RecordingAnswers(PageId id) {
    auto calls = calls_;
    auto state = state_;
    const std::string n = " " + std::to_string(PageSlot(id));
    // Keeps only the pointer to the text, so it must be given string literals and not the c_str()
    // of a temporary string.
    auto rec = [calls, n](const char* what) { return [calls, what, n](UserControl&) { calls->Add(what + n); }; };
    KeyAnswers r;
    // Does both: it records the call and then answers from the state, as the shell's next step can
    // depend on the answer.
    r.exitKey = [calls, state, n](UserControl&) {
      calls->Add("exit" + n);
      return state->exitResult;
    };
    r.hasResult = [state](UserControl&) { return state->hasResult; };
    r.mode = [state](UserControl&) { return state->mode; };
    r.startEndsSequence = [state](UserControl&) { return state->endsSequence; };
    r.holdsKeys = [state](UserControl&) { return state->holdsKeys; };
    r.refusesStartNow = [state](UserControl&) { return state->startRefused; };
    r.answersStartByStopping = [state](UserControl&) { return state->waitsForStart; };
    r.startKey = rec("startKey");
    // Only the loop page prepares its display after a refused START.
    if (id == kLoopPage) r.prepareDisplay = rec("prepareDisplay");
    r.pendingCompensation = [state](UserControl&) { return state->pendingCompensation; };
    r.acceptCompensation = rec("acceptCompensation");
    r.recallKey = rec("recallKey");
    r.functionKey = rec("functionKey");
    r.leaveByKey = rec("leaveByKey");
    r.selectMeasurementTab = rec("selectMeasurementTab");
    r.startKeyStop = rec("startKeyStop");
    if (id == kHvPage) {
      // The stand-in in the HV page's slot owns START, its release and EXIT
      // and is quiet while its run is on (its slot's traits), as the HV page.
      r.ownStart = [calls, n](UserControl&) {
        calls->Add("ownStart" + n);
        return 1;
      };
      r.ownRelease = rec("ownRelease");
      r.ownExit = rec("ownExit");
      // Also records what the shell passed in: "refusesSaveKey 4 result" with a result and
      // "refusesSaveKey 4" without. Returning true ends the key; false lets the shell's own checks
      // follow.
      r.refusesSaveKey = [calls, state, n](UserControl&, bool hasResult) {
        calls->Add("refusesSaveKey" + n + (hasResult ? " result" : ""));
        return state->refusesSave;
      };
    }
    return r;
  }

  // The setup runs after the page is shown, so the flags it sets meet a page that is already open.
  // Sounds, calls, warning and page are all compared in each case, so an empty list in a row is a
  // claim that nothing happened.
  void RunCase(const KeyCase& c) {
    Show(c.page);
    if (c.setup) c.setup(*state_);
    c.key();
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(calls_->list, c.calls);
    EXPECT_EQ(WarningShown(), c.warning);
    // A row that names no target page expects the page it started on, so an unwanted switch fails
    // there too.
    EXPECT_EQ(CurrentPageId.load(), c.pageAfter == kNoPage ? c.page : c.pageAfter);
  }

  static void Pin(std::uint32_t pin, int level) { platform::SetPinLevel(pin, level); }

  std::shared_ptr<PageState> state_;
  platform::VirtualClock clock_;
};

// Kept apart from KeyActionTest because a parameterized fixture cannot serve plain TEST_F tests,
// and the tests at the end of the file need the same setup without a parameter.
class KeyTable : public KeyActionTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, GivesItsSoundsWarningAndSwitch) { RunCase(GetParam()); }

// The name becomes part of the test's name, so it may hold only letters and digits and must be
// unique within its suite. The same name in two suites, such as ProbeChoicePending, is fine.
std::string CaseName(const testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

// These wrappers give the keys short names for the tables and a plain call without arguments, as
// KeyCase::key needs.
auto Save = [] { SaveKeyPressed(); };
auto Start = [] { StartKeyPressed(); };
auto Exit = [] { ExitKeyPressed(); };
auto Recall = [] { RecallKeyPressed(); };
auto Function = [] { FunctionKeyPressed(); };
auto Menu = [] { MenuKeyPressed(); };

// Sets the running flag and also allows the stop, so a START during the run can go through to
// "stop 2 forced".
void Running(PageState&) {
  instrument::Run().MeasurementRunning = true;
  instrument::SetStopAllowed(true);
}
void Message(PageState&) { MessageShown = true; }
// An open choice on the page takes the keys: the rows that use this expect no sound, no call and
// no switch, unlike a shown message, which gives "refused".
void ProbePending(PageState& s) { s.holdsKeys = true; }

// The limit is checked from both sides: with 998 stored one more still fits, with 999 or 1000 it
// does not. A run makes the key sound "refused" on an ordinary page but leaves it silent on
// kHvPage. Without a result the shell gives T277, also after the HV page has let the key through.
INSTANTIATE_TEST_SUITE_P(
    SaveKey, KeyTable,
    testing::Values(
        KeyCase{"OpensTheSavePage", Save, kRpe2WirePage, nullptr, {"click"}, {}, "", kSaveCustomerMenuPage},
        KeyCase{"NoResult", Save, kRpe2WirePage, [](PageState& s) { s.hasResult = false; }, {"error"}, {}, "T277"},
        KeyCase{"AlreadySaved", Save, kRpe2WirePage, [](PageState&) { ResultSaved = true; }, {"error"}, {}, "T278"},
        KeyCase{"OpensAt998Stored", Save, kRpe4WirePage, [](PageState&) { KeyTest::StoreMeasurements(998); }, {"click"},
                {}, "", kSaveCustomerMenuPage},
        KeyCase{"FullAt999Stored", Save, kRpe4WirePage, [](PageState&) { KeyTest::StoreMeasurements(999); },
                {"error", "bad"}, {}, "T279"},
        // Regression: only the exact count 999 used to refuse, so a memory
        // that held more than that took more.
        KeyCase{"FullAbove999Stored", Save, kRpe4WirePage, [](PageState&) { KeyTest::StoreMeasurements(1000); },
                {"error", "bad"}, {}, "T279"},
        // The page's own refusal comes before the shell's checks; without
        // one, they follow.
        KeyCase{"PageRefuses", Save, kHvPage, [](PageState& s) { s.refusesSave = true; }, {}, {"refusesSaveKey 4 result"}},
        KeyCase{"PageLetsTheShellCheck", Save, kHvPage, [](PageState& s) { s.hasResult = false; }, {"error"},
                {"refusesSaveKey 4"}, "T277"},
        KeyCase{"PageLetsItSave", Save, kHvPage, nullptr, {"click"}, {"refusesSaveKey 4 result"}, "", kSaveCustomerMenuPage},
        KeyCase{"AutoMenuInstance", Save, kAutoMenuPage, [](PageState&) { AutoRunMode = true; }, {"click"}, {}, "", kSaveCustomerMenuPage},
        KeyCase{"VisualInspection", Save, kVisualInspectionPage, nullptr, {"click"}, {}, "", kSaveCustomerMenuPage},
        // The save page stores for the last saved customer: none here.
        KeyCase{"SavePageStores", Save, kSaveCustomerMenuPage, nullptr, {"click", "error"}, {}, "T311"},
        KeyCase{"OtherPage", Save, kMainMenuPage, nullptr, {"refused"}, {}},
        KeyCase{"CompensationMessageUp", Save, kRisoPage, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"AutoRunOnAMeasurementPage", Save, kRpe2WirePage, [](PageState&) { AutoRunMode = true; }, {"refused"}, {}},
        KeyCase{"ProbeChoicePending", Save, kRpe2WirePage, ProbePending, {}, {}},
        KeyCase{"MessageShown", Save, kRpe2WirePage, Message, {"refused"}, {}},
        KeyCase{"Running", Save, kRpe2WirePage, Running, {"refused"}, {}},
        KeyCase{"RunningOnTheHvPage", Save, kHvPage, Running, {}, {}}),
    CaseName);

// A START that is accepted makes no sound of its own in most rows; the recorded call is the
// evidence. During a run the key turns into a stop, with the page's startKeyStop first. Pages that
// need the supply refuse with T225 before it is there, or T315 after a supply fault, and of these
// only the loop page also prepares its display.
INSTANTIATE_TEST_SUITE_P(
    StartKey, KeyTable,
    testing::Values(
        KeyCase{"StartsTheShownFunction", Start, kRpe2WirePage, nullptr, {}, {"start 1"}},
        KeyCase{"StopsARun", Start, kRpe4WirePage, Running, {}, {"startKeyStop 2", "stop 2 forced"}},
        KeyCase{"AutoEditMode", Start, kRpe2WirePage, [](PageState&) { AutoEditMode = true; }, {"refused"}, {}},
        KeyCase{"VisualInspectionOwnStart", Start, kVisualInspectionPage, nullptr, {}, {"startKey 50"}},
        KeyCase{"AutoMenuRunsItsStep", Start, kAutoMenuPage, [](PageState&) { AutoRunMode = true; }, {}, {"startKey 49"}},
        KeyCase{"AutoMenuOutsideARun", Start, kAutoMenuPage, nullptr, {"refused"}, {}},
        KeyCase{"InsulationErrorShown", Start, kRisoPage, [](PageState& s) { s.startRefused = true; }, {"refused"}, {}},
        KeyCase{"ResidualVoltageAlways", Start, kUresPage, nullptr, {"refused"}, {}},
        KeyCase{"RcdMessageAnsweredByStop", Start, kRcdPage,
                [](PageState& s) {
                  // The run and the message are both on. The message alone would give "refused",
                  // so the forced stop shows that waitsForStart is looked at first.
                  Running(s);
                  s.waitsForStart = true;
                  MessageShown = true;
                },
                {}, {"stop 8 forced"}},
        KeyCase{"RcdAutoSequenceStops", Start, kRcdPage,
                [](PageState& s) {
                  // Compared with StopsARun, the page's startKeyStop is missing from the calls:
                  // the sequence goes straight to the forced stop.
                  Running(s);
                  s.endsSequence = true;
                },
                {}, {"stop 8 forced"}},
        KeyCase{"LoopBeforeSupply", Start, kLoopPage, nullptr, {"refused", "error"}, {"prepareDisplay 9"}, "T225"},
        KeyCase{"LoopAfterSupplyFault", Start, kLoopPage, [](PageState&) { SupplyFault = true; }, {"refused", "error"},
                {"prepareDisplay 9"}, "T315"},
        KeyCase{"EarthResistanceBeforeSupply", Start, kRaPage, nullptr, {"refused", "error"}, {}, "T225"},
        KeyCase{"PhaseWithSupply", Start, kPhasePage, [](PageState&) { SupplyOk = true; }, {}, {"start 12"}},
        KeyCase{"CompensationResultAccepted", Start, kRpe2WirePage, [](PageState&) { Compensation().AwaitResult(); },
                {"click"}, {"acceptCompensation 1"}},
        KeyCase{"ProbeChoicePending", Start, kRpe2WirePage, ProbePending, {}, {}},
        KeyCase{"MessageShown", Start, kRpe2WirePage, Message, {"refused"}, {}},
        KeyCase{"PageOwnsStart", Start, kHvPage, nullptr, {}, {"ownStart 4"}},
        KeyCase{"PageOwningStartWithAMessage", Start, kHvPage, Message, {"refused"}, {}},
        KeyCase{"OtherPage", Start, kMainMenuPage, nullptr, {"refused"}, {}}),
    CaseName);

// Where EXIT leads depends on the page. A function page is asked first and then left for the
// BootScreen, the save page returns to the remembered function, and a safety page goes to the
// setup menu. A run blocks EXIT on a measurement page, but not on the visual inspection or the
// recall customer page.
INSTANTIATE_TEST_SUITE_P(
    ExitKey, KeyTable,
    testing::Values(
        KeyCase{"BootScreenDoesNothing", Exit, kBootScreenPage, nullptr, {"refused"}, {}},
        KeyCase{"MainMenuToBootScreen", Exit, kMainMenuPage, nullptr, {"refused"}, {}, "", kBootScreenPage},
        KeyCase{"FunctionPageLeaves", Exit, kRpe2WirePage, nullptr, {"click"}, {"exit 1"}, "", kBootScreenPage},
        KeyCase{"FunctionPageStays", Exit, kRpe2WirePage, [](PageState& s) { s.exitResult = true; }, {"click"}, {"exit 1"}},
        KeyCase{"PhaseWithAMessage", Exit, kPhasePage, Message, {"click"}, {"exit 12"}, "", kBootScreenPage},
        KeyCase{"MessageShown", Exit, kRisoPage, Message, {"refused"}, {}},
        KeyCase{"Running", Exit, kRpe2WirePage, Running, {"refused"}, {}},
        KeyCase{"RunningOnTheHvPage", Exit, kHvPage, Running, {}, {}},
        KeyCase{"RunningVisualInspection", Exit, kVisualInspectionPage, Running, {"click"}, {"exit 50"}, "", kBootScreenPage},
        KeyCase{"RecallCustomerEvenWhileRunning", Exit, kRecallSelectCustomerPage, Running, {"click"}, {"exit 18"}},
        KeyCase{"PageOwnHandler", Exit, kViewerPage, nullptr, {"click"}, {"exit 47"}},
        KeyCase{"AutoMenu", Exit, kAutoMenuPage, nullptr, {"click"}, {"exit 49"}},
        KeyCase{"SavePageReturns", Exit, kSaveCustomerMenuPage, [](PageState&) { RememberedFunction = kPowerPage; }, {"click"}, {}, "", kPowerPage},
        KeyCase{"SafetyPageToSetupMenu", Exit, kSelectProbeModePage, nullptr, {"click"}, {}, "", kSetupMenuPage},
        KeyCase{"OtherPageToBootScreen", Exit, kRecallSelectNumberPage, nullptr, {"click"}, {}, "", kBootScreenPage},
        KeyCase{"PageOwnsExit", Exit, kHvPage, nullptr, {"click"}, {"ownExit 4"}},
        KeyCase{"ProbeChoicePending", Exit, kHvPage, ProbePending, {}, {}}),
    CaseName);

// Three keys share this suite, so each name starts with its key to stay unique.
// RecallLeavesNameEntry expects leaveByKey although recall is then refused with T277: the page
// gets its leaving step before the shell finds nothing stored, and the page stays.
INSTANTIATE_TEST_SUITE_P(
    NavigationKeys, KeyTable,
    testing::Values(
        // The recall page with nothing stored refuses with its text.
        KeyCase{"RecallOpensTheRecallPage", Recall, kRpe2WirePage, nullptr, {"error"}, {}, "T277"},
        KeyCase{"RecallOnTheViewer", Recall, kViewerPage, nullptr, {"click"}, {"recallKey 47"}},
        KeyCase{"RecallOnTheRecallMenu", Recall, kRecallMenuPage, nullptr, {"click"}, {"recallKey 17"}},
        KeyCase{"RecallLeavesNameEntry", Recall, kAutoCreateNamePage, nullptr, {"error"}, {"leaveByKey 42"}, "T277"},
        KeyCase{"RecallOnASavePage", Recall, kSelectCustomerPage, nullptr, {"refused"}, {}},
        KeyCase{"RecallOnTheCommentPage", Recall, kSaveCommentPage, nullptr, {"refused"}, {}},
        KeyCase{"RecallOnRecallCustomer", Recall, kRecallSelectCustomerPage, nullptr, {"refused"}, {}},
        KeyCase{"RecallCompensationMessage", Recall, kRpe2WirePage, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"RecallRunning", Recall, kRpe2WirePage, Running, {"refused"}, {}},
        KeyCase{"RecallRunningHv", Recall, kHvPage, Running, {}, {}},
        KeyCase{"RecallMessageShown", Recall, kRpe2WirePage, Message, {"refused"}, {}},
        KeyCase{"RecallProbeChoicePending", Recall, kHvPage, ProbePending, {}, {}},
        KeyCase{"FunctionOnTheBootScreen", Function, kBootScreenPage, nullptr, {}, {"functionKey 0"}},
        KeyCase{"FunctionToTheBootScreen", Function, kPowerPage, nullptr, {"click"}, {}, "", kBootScreenPage},
        KeyCase{"FunctionOnASavePage", Function, kSelectLocationPage, nullptr, {"refused"}, {}},
        KeyCase{"FunctionLeavesNameEntry", Function, kAutoCreateNamePage, nullptr, {"click"}, {"leaveByKey 42"}, "", kBootScreenPage},
        KeyCase{"FunctionMessageShown", Function, kRpe2WirePage, Message, {"refused"}, {}},
        KeyCase{"FunctionRunning", Function, kRpe2WirePage, Running, {"refused"}, {}},
        KeyCase{"FunctionProbeChoicePending", Function, kHvPage, ProbePending, {}, {}},
        KeyCase{"MenuToTheMainMenu", Menu, kRisoPage, nullptr, {"click"}, {}, "", kMainMenuPage},
        KeyCase{"MenuOnASavePage", Menu, kSaveCustomerMenuPage, nullptr, {"refused"}, {}},
        KeyCase{"MenuCompensationMessage", Menu, kRpe4WirePage, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"MenuLeavesNameEntry", Menu, kAutoCreateNamePage, nullptr, {"click"}, {"leaveByKey 42"}, "", kMainMenuPage},
        KeyCase{"MenuRunning", Menu, kRpe2WirePage, Running, {"refused"}, {}},
        KeyCase{"MenuMessageShown", Menu, kRpe2WirePage, Message, {"refused"}, {}},
        KeyCase{"MenuProbeChoicePending", Menu, kHvPage, ProbePending, {}, {}}),
    CaseName);

TEST_F(KeyActionTest, RecallSetsThePrinterAsThePortUserEvenWhenSilent) {
  Show(kHvPage);
  // This state ends the key without sound or switch. The port user must still become 2, so the
  // assignment has to come before the key's silent return.
  state_->holdsKeys = true;
  RecallKeyPressed();
  EXPECT_EQ(SharedPortUse.load(), 2);
}

TEST_F(KeyActionTest, ExitOnTheLoopPageFreesTheSharedPortFirst) {
  Show(kLoopPage);
  SharedPortUse = 1;
  // Starts at a value the test never sets for the port, so the check for 0 also fails if the
  // handler does not run at all.
  int seen = -1;
  // Replaces the recording handler for this test. The port's use is read inside it because a look
  // after the key could not tell whether the port was freed before or after the handler.
  RulesOf(kLoopPage).exitKey = [&seen](UserControl&) {
    seen = SharedPortUse.load();
    return true;
  };
  ExitKeyPressed();
  EXPECT_EQ(seen, 0) << "the loop page's exit handler ran with the port still in use";
}

TEST_F(KeyActionTest, StartReleaseGoesToThePageThatOwnsStart) {
  Show(kHvPage);
  // The run must be on for both halves, since a release without a run asks for no stop anyway and
  // the first check would then prove nothing.
  instrument::Run().MeasurementRunning = true;
  StartKeyReleased();
  EXPECT_EQ(calls_->list, CallList{"ownRelease 4"});
  EXPECT_FALSE(instrument::Run().StopRequested.load()) << "the shell asked the run to stop as well";

  // The run is still on and only the page has changed, so the stop request now comes from the page
  // not owning START.
  Show(kRpe2WirePage);
  StartKeyReleased();
  EXPECT_TRUE(instrument::Run().StopRequested.load());
}

TEST_F(KeyActionTest, SecondStartSwitchesTheSoundOnAndActsAsStart) {
  // The sound page's record is off; the stored row says on, so only a read
  // through the page sees the sound off.
  auto sound = HoldSetting(kSoundMenuPage, 83, 0);
  // Record and row differ on purpose: 0 in the page's record, 1 in the store. If the key read the
  // row, it would take the sound for already on and the checks below would fail.
  UpdateIntSettingAlways(Setting(83, 1));
  // Starts the speaker pin low, so that finding it at 1 afterwards means the key raised it.
  Pin(q57_pin::kSpeaker, 0);
  Show(kHvPage);
  RulesOf(kHvPage).ownStart = [this](UserControl&) {
    // The flag is read while the page's START runs, which is when the page has to be able to tell
    // the second key from the first.
    calls_->Add(SecondStartFlag.load() ? "ownStart second" : "ownStart first");
    return 0;
  };

  SecondStartKeyPressed();

  EXPECT_EQ(sound->load(), 1) << "the sound page's record takes the change";
  EXPECT_EQ(GetIntSetting(83)->GetValue(), 1);
  EXPECT_EQ(platform::GetPinLevel(q57_pin::kSpeaker), 1);
  // Remembers the sound as it was before the key, not as it is now, so it is false although the
  // setting has just become 1.
  EXPECT_FALSE(SoundWasOn.load());
  EXPECT_EQ(calls_->list, CallList{"ownStart second"});
}

TEST_F(KeyActionTest, KeysHeldByAPageEndEveryKeySilently) {
  Show(kHvPage);
  state_->holdsKeys = true;
  // The keys are pressed one after another with no reset between them. The lists are checked once
  // at the end, so a sound or call from any one of the six fails the test.
  for (const std::function<void()>& key : std::vector<std::function<void()>>{Save, Start, Exit, Recall, Function, Menu}) key();
  EXPECT_EQ(Sounds(), SoundList{});
  EXPECT_EQ(calls_->list, CallList{});
  EXPECT_EQ(CurrentPageId.load(), kHvPage);
}

TEST_F(KeyActionTest, SecondStartWithTheSoundOnKeepsTheSetting) {
  auto sound = HoldSetting(kSoundMenuPage, 83, 1);
  // Here the record and the stored row agree on 1. The key has nothing to switch and acts as a
  // plain START, which gives "start 1" because this page does not own the key.
  UpdateIntSettingAlways(Setting(83, 1));
  Show(kRpe2WirePage);
  SecondStartKeyPressed();
  EXPECT_TRUE(SoundWasOn.load());
  EXPECT_EQ(sound->load(), 1);
  EXPECT_EQ(GetIntSetting(83)->GetValue(), 1);
  EXPECT_EQ(calls_->list, CallList{"start 1"});
}

TEST_F(KeyActionTest, StartStoppingACompensationRunTellsThePage) {
  Show(kRpe2WirePage);
  bool byKey = false;
  instrument::RunRoutines r;
  r.stop = [&byKey] {
    // Read inside the stop routine, as the flag holds only during the stop: after the key it is
    // false again.
    byKey = Compensation().StoppedByKey();
    return false;
  };
  // Takes the place of the recording routines for slot 1, the slot of the page shown, so the stop
  // that START causes runs the lambda above.
  instrument::RegisterRunRoutines(1, r);
  instrument::Run().MeasurementRunning = true;
  // The request marks the run as a compensation run. Without it, the stop would be an ordinary one
  // and StoppedByKey would have nothing to report. Stopping also has to clear the request, which
  // the last check covers.
  Compensation().Request();
  StartKeyPressed();
  EXPECT_TRUE(byKey) << "the stop routine did not learn that START stopped the compensation run";
  EXPECT_FALSE(Compensation().StoppedByKey());
  EXPECT_FALSE(Compensation().Requested());
}

TEST_F(KeyActionTest, StartReleaseOnOtherPagesAsksForTheDeferredStop) {
  Show(kRisoPage);
  // No run is on yet, so this release must leave no request behind that could stop a later run.
  // The second release, with a run on, sets it.
  StartKeyReleased();
  EXPECT_FALSE(instrument::Run().StopRequested.load()) << "a release without a run asked for a stop";
  instrument::Run().MeasurementRunning = true;
  StartKeyReleased();
  EXPECT_TRUE(instrument::Run().StopRequested.load());
}

}  // namespace
}  // namespace hard_keys_test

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

namespace hard_keys_test {
namespace {

// What the recording rows answer.
struct PageState {
  bool hasResult = true;
  int mode = 1;
  bool endsSequence = false;
  bool exitResult = false;
  bool pendingCompensation = false;
  bool refusesSave = false;
  // The page's own state: its open choice holds the keys, the board refused
  // its start, its message waits for START.
  bool holdsKeys = false;
  bool startRefused = false;
  bool waitsForStart = false;
};

using SoundList = std::vector<std::string>;
using CallList = std::vector<std::string>;

struct KeyCase {
  const char* name;
  std::function<void()> key;
  int page;
  // Runs after the pages exist; may change the state and the flags.
  std::function<void(PageState&)> setup;
  SoundList sounds;
  CallList calls;
  std::string warning = "";  // the overlay's text when shown
  int pageAfter = -1;        // -1: the page stays
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyActionTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    state_ = std::make_shared<PageState>();
    for (int id = 0; id <= 50; ++id) {
      AddPage(id, RecordingAnswers(id));
      RecordRun(id);
    }
  }

  void TearDown() override {
    clock_.Advance(3000);  // lets auto-hides started by the keys end here
    KeyTest::TearDown();
  }

  KeyAnswers RecordingAnswers(int id) {
    auto calls = calls_;
    auto state = state_;
    const std::string n = " " + std::to_string(id);
    auto rec = [calls, n](const char* what) { return [calls, what, n](UserControl&) { calls->Add(what + n); }; };
    KeyAnswers r;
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
    if (id == 4) {
      // The stand-in in the HV page's slot owns START, its release and EXIT
      // and is quiet while its run is on (its slot's traits), as the HV page.
      r.ownStart = [calls, n](UserControl&) {
        calls->Add("ownStart" + n);
        return 1;
      };
      r.ownRelease = rec("ownRelease");
      r.ownExit = rec("ownExit");
      r.refusesSaveKey = [calls, state, n](UserControl&, bool hasResult) {
        calls->Add("refusesSaveKey" + n + (hasResult ? " result" : ""));
        return state->refusesSave;
      };
    }
    return r;
  }

  void RunCase(const KeyCase& c) {
    Show(c.page);
    if (c.setup) c.setup(*state_);
    c.key();
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(calls_->list, c.calls);
    EXPECT_EQ(WarningShown(), c.warning);
    EXPECT_EQ(CurrentPageId.load(), c.pageAfter < 0 ? c.page : c.pageAfter);
  }

  static void Pin(std::uint32_t pin, int level) { platform::SetPinLevel(pin, level); }

  std::shared_ptr<PageState> state_;
  platform::VirtualClock clock_;
};

class KeyTable : public KeyActionTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, GivesItsSoundsWarningAndSwitch) { RunCase(GetParam()); }

std::string CaseName(const testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

auto Save = [] { SaveKeyPressed(); };
auto Start = [] { StartKeyPressed(); };
auto Exit = [] { ExitKeyPressed(); };
auto Recall = [] { RecallKeyPressed(); };
auto Function = [] { FunctionKeyPressed(); };
auto Menu = [] { MenuKeyPressed(); };

void Running(PageState&) {
  instrument::Run().MeasurementRunning = true;
  instrument::SetStopAllowed(true);
}
void Message(PageState&) { MessageShown = true; }
void ProbePending(PageState& s) { s.holdsKeys = true; }

INSTANTIATE_TEST_SUITE_P(
    SaveKey, KeyTable,
    testing::Values(
        KeyCase{"OpensTheSavePage", Save, 1, nullptr, {"click"}, {}, "", 13},
        KeyCase{"NoResult", Save, 1, [](PageState& s) { s.hasResult = false; }, {"error"}, {}, "T277"},
        KeyCase{"AlreadySaved", Save, 1, [](PageState&) { ResultSaved = true; }, {"error"}, {}, "T278"},
        KeyCase{"OpensAt998Stored", Save, 2, [](PageState&) { KeyTest::StoreMeasurements(998); }, {"click"},
                {}, "", 13},
        KeyCase{"FullAt999Stored", Save, 2, [](PageState&) { KeyTest::StoreMeasurements(999); },
                {"error", "bad"}, {}, "T279"},
        // Regression: only the exact count 999 used to refuse, so a memory
        // that held more than that took more.
        KeyCase{"FullAbove999Stored", Save, 2, [](PageState&) { KeyTest::StoreMeasurements(1000); },
                {"error", "bad"}, {}, "T279"},
        // The page's own refusal comes before the shell's checks; without
        // one, they follow.
        KeyCase{"PageRefuses", Save, 4, [](PageState& s) { s.refusesSave = true; }, {}, {"refusesSaveKey 4 result"}},
        KeyCase{"PageLetsTheShellCheck", Save, 4, [](PageState& s) { s.hasResult = false; }, {"error"},
                {"refusesSaveKey 4"}, "T277"},
        KeyCase{"PageLetsItSave", Save, 4, nullptr, {"click"}, {"refusesSaveKey 4 result"}, "", 13},
        KeyCase{"AutoMenuInstance", Save, 49, [](PageState&) { AutoRunMode = true; }, {"click"}, {}, "", 13},
        KeyCase{"VisualInspection", Save, 50, nullptr, {"click"}, {}, "", 13},
        // The save page stores for the last saved customer: none here.
        KeyCase{"SavePageStores", Save, 13, nullptr, {"click", "error"}, {}, "T311"},
        KeyCase{"OtherPage", Save, 24, nullptr, {"refused"}, {}},
        KeyCase{"CompensationMessageUp", Save, 3, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"AutoRunOnAMeasurementPage", Save, 1, [](PageState&) { AutoRunMode = true; }, {"refused"}, {}},
        KeyCase{"ProbeChoicePending", Save, 1, ProbePending, {}, {}},
        KeyCase{"MessageShown", Save, 1, Message, {"refused"}, {}},
        KeyCase{"Running", Save, 1, Running, {"refused"}, {}},
        KeyCase{"RunningOnTheHvPage", Save, 4, Running, {}, {}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    StartKey, KeyTable,
    testing::Values(
        KeyCase{"StartsTheShownFunction", Start, 1, nullptr, {}, {"start 1"}},
        KeyCase{"StopsARun", Start, 2, Running, {}, {"startKeyStop 2", "stop 2 forced"}},
        KeyCase{"AutoEditMode", Start, 1, [](PageState&) { AutoEditMode = true; }, {"refused"}, {}},
        KeyCase{"VisualInspectionOwnStart", Start, 50, nullptr, {}, {"startKey 50"}},
        KeyCase{"AutoMenuRunsItsStep", Start, 49, [](PageState&) { AutoRunMode = true; }, {}, {"startKey 49"}},
        KeyCase{"AutoMenuOutsideARun", Start, 49, nullptr, {"refused"}, {}},
        KeyCase{"InsulationErrorShown", Start, 3, [](PageState& s) { s.startRefused = true; }, {"refused"}, {}},
        KeyCase{"ResidualVoltageAlways", Start, 7, nullptr, {"refused"}, {}},
        KeyCase{"RcdMessageAnsweredByStop", Start, 8,
                [](PageState& s) {
                  Running(s);
                  s.waitsForStart = true;
                  MessageShown = true;
                },
                {}, {"stop 8 forced"}},
        KeyCase{"RcdAutoSequenceStops", Start, 8,
                [](PageState& s) {
                  Running(s);
                  s.endsSequence = true;
                },
                {}, {"stop 8 forced"}},
        KeyCase{"LoopBeforeSupply", Start, 9, nullptr, {"refused", "error"}, {"prepareDisplay 9"}, "T225"},
        KeyCase{"LoopAfterSupplyFault", Start, 9, [](PageState&) { SupplyFault = true; }, {"refused", "error"},
                {"prepareDisplay 9"}, "T315"},
        KeyCase{"EarthResistanceBeforeSupply", Start, 10, nullptr, {"refused", "error"}, {}, "T225"},
        KeyCase{"PhaseWithSupply", Start, 12, [](PageState&) { SupplyOk = true; }, {}, {"start 12"}},
        KeyCase{"CompensationResultAccepted", Start, 1, [](PageState&) { Compensation().AwaitResult(); },
                {"click"}, {"acceptCompensation 1"}},
        KeyCase{"ProbeChoicePending", Start, 1, ProbePending, {}, {}},
        KeyCase{"MessageShown", Start, 1, Message, {"refused"}, {}},
        KeyCase{"PageOwnsStart", Start, 4, nullptr, {}, {"ownStart 4"}},
        KeyCase{"PageOwningStartWithAMessage", Start, 4, Message, {"refused"}, {}},
        KeyCase{"OtherPage", Start, 24, nullptr, {"refused"}, {}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    ExitKey, KeyTable,
    testing::Values(
        KeyCase{"BootScreenDoesNothing", Exit, 0, nullptr, {"refused"}, {}},
        KeyCase{"MainMenuToBootScreen", Exit, 24, nullptr, {"refused"}, {}, "", 0},
        KeyCase{"FunctionPageLeaves", Exit, 1, nullptr, {"click"}, {"exit 1"}, "", 0},
        KeyCase{"FunctionPageStays", Exit, 1, [](PageState& s) { s.exitResult = true; }, {"click"}, {"exit 1"}},
        KeyCase{"PhaseWithAMessage", Exit, 12, Message, {"click"}, {"exit 12"}, "", 0},
        KeyCase{"MessageShown", Exit, 3, Message, {"refused"}, {}},
        KeyCase{"Running", Exit, 1, Running, {"refused"}, {}},
        KeyCase{"RunningOnTheHvPage", Exit, 4, Running, {}, {}},
        KeyCase{"RunningVisualInspection", Exit, 50, Running, {"click"}, {"exit 50"}, "", 0},
        KeyCase{"RecallCustomerEvenWhileRunning", Exit, 18, Running, {"click"}, {"exit 18"}},
        KeyCase{"PageOwnHandler", Exit, 47, nullptr, {"click"}, {"exit 47"}},
        KeyCase{"AutoMenu", Exit, 49, nullptr, {"click"}, {"exit 49"}},
        KeyCase{"SavePageReturns", Exit, 13, [](PageState&) { RememberedFunction = 5; }, {"click"}, {}, "", 5},
        KeyCase{"SafetyPageToSetupMenu", Exit, 39, nullptr, {"click"}, {}, "", 26},
        KeyCase{"OtherPageToBootScreen", Exit, 21, nullptr, {"click"}, {}, "", 0},
        KeyCase{"PageOwnsExit", Exit, 4, nullptr, {"click"}, {"ownExit 4"}},
        KeyCase{"ProbeChoicePending", Exit, 4, ProbePending, {}, {}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    NavigationKeys, KeyTable,
    testing::Values(
        // The recall page with nothing stored refuses with its text.
        KeyCase{"RecallOpensTheRecallPage", Recall, 1, nullptr, {"error"}, {}, "T277"},
        KeyCase{"RecallOnTheViewer", Recall, 47, nullptr, {"click"}, {"recallKey 47"}},
        KeyCase{"RecallOnTheRecallMenu", Recall, 17, nullptr, {"click"}, {"recallKey 17"}},
        KeyCase{"RecallLeavesNameEntry", Recall, 42, nullptr, {"error"}, {"leaveByKey 42"}, "T277"},
        KeyCase{"RecallOnASavePage", Recall, 14, nullptr, {"refused"}, {}},
        KeyCase{"RecallOnTheCommentPage", Recall, 22, nullptr, {"refused"}, {}},
        KeyCase{"RecallOnRecallCustomer", Recall, 18, nullptr, {"refused"}, {}},
        KeyCase{"RecallCompensationMessage", Recall, 1, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"RecallRunning", Recall, 1, Running, {"refused"}, {}},
        KeyCase{"RecallRunningHv", Recall, 4, Running, {}, {}},
        KeyCase{"RecallMessageShown", Recall, 1, Message, {"refused"}, {}},
        KeyCase{"RecallProbeChoicePending", Recall, 4, ProbePending, {}, {}},
        KeyCase{"FunctionOnTheBootScreen", Function, 0, nullptr, {}, {"functionKey 0"}},
        KeyCase{"FunctionToTheBootScreen", Function, 5, nullptr, {"click"}, {}, "", 0},
        KeyCase{"FunctionOnASavePage", Function, 15, nullptr, {"refused"}, {}},
        KeyCase{"FunctionLeavesNameEntry", Function, 42, nullptr, {"click"}, {"leaveByKey 42"}, "", 0},
        KeyCase{"FunctionMessageShown", Function, 1, Message, {"refused"}, {}},
        KeyCase{"FunctionRunning", Function, 1, Running, {"refused"}, {}},
        KeyCase{"FunctionProbeChoicePending", Function, 4, ProbePending, {}, {}},
        KeyCase{"MenuToTheMainMenu", Menu, 3, nullptr, {"click"}, {}, "", 24},
        KeyCase{"MenuOnASavePage", Menu, 13, nullptr, {"refused"}, {}},
        KeyCase{"MenuCompensationMessage", Menu, 2, [](PageState& s) { s.pendingCompensation = true; },
                {"refused"}, {}},
        KeyCase{"MenuLeavesNameEntry", Menu, 42, nullptr, {"click"}, {"leaveByKey 42"}, "", 24},
        KeyCase{"MenuRunning", Menu, 1, Running, {"refused"}, {}},
        KeyCase{"MenuMessageShown", Menu, 1, Message, {"refused"}, {}},
        KeyCase{"MenuProbeChoicePending", Menu, 4, ProbePending, {}, {}}),
    CaseName);

TEST_F(KeyActionTest, RecallSetsThePrinterAsThePortUserEvenWhenSilent) {
  Show(4);
  state_->holdsKeys = true;
  RecallKeyPressed();
  EXPECT_EQ(SharedPortUse.load(), 2);
}

TEST_F(KeyActionTest, ExitOnTheLoopPageFreesTheSharedPortFirst) {
  Show(9);
  SharedPortUse = 1;
  int seen = -1;
  RulesOf(9).exitKey = [&seen](UserControl&) {
    seen = SharedPortUse.load();
    return true;
  };
  ExitKeyPressed();
  EXPECT_EQ(seen, 0) << "the loop page's exit handler ran with the port still in use";
}

TEST_F(KeyActionTest, StartReleaseGoesToThePageThatOwnsStart) {
  Show(4);
  instrument::Run().MeasurementRunning = true;
  StartKeyReleased();
  EXPECT_EQ(calls_->list, CallList{"ownRelease 4"});
  EXPECT_FALSE(instrument::Run().StopRequested.load()) << "the shell asked the run to stop as well";

  Show(1);
  StartKeyReleased();
  EXPECT_TRUE(instrument::Run().StopRequested.load());
}

TEST_F(KeyActionTest, SecondStartSwitchesTheSoundOnAndActsAsStart) {
  // The sound page's record is off; the stored row says on, so only a read
  // through the page sees the sound off.
  auto sound = HoldSetting(kSoundMenuPage, 83, 0);
  UpdateIntSettingAlways(Setting(83, 1));
  Pin(q57_pin::kSpeaker, 0);
  Show(4);
  RulesOf(4).ownStart = [this](UserControl&) {
    calls_->Add(SecondStartFlag.load() ? "ownStart second" : "ownStart first");
    return 0;
  };

  SecondStartKeyPressed();

  EXPECT_EQ(sound->load(), 1) << "the sound page's record takes the change";
  EXPECT_EQ(GetIntSetting(83)->GetValue(), 1);
  EXPECT_EQ(platform::GetPinLevel(q57_pin::kSpeaker), 1);
  EXPECT_FALSE(SoundWasOn.load());
  EXPECT_EQ(calls_->list, CallList{"ownStart second"});
}

TEST_F(KeyActionTest, KeysHeldByAPageEndEveryKeySilently) {
  Show(4);
  state_->holdsKeys = true;
  for (const std::function<void()>& key : std::vector<std::function<void()>>{Save, Start, Exit, Recall, Function, Menu}) key();
  EXPECT_EQ(Sounds(), SoundList{});
  EXPECT_EQ(calls_->list, CallList{});
  EXPECT_EQ(CurrentPageId.load(), 4);
}

TEST_F(KeyActionTest, SecondStartWithTheSoundOnKeepsTheSetting) {
  auto sound = HoldSetting(kSoundMenuPage, 83, 1);
  UpdateIntSettingAlways(Setting(83, 1));
  Show(1);
  SecondStartKeyPressed();
  EXPECT_TRUE(SoundWasOn.load());
  EXPECT_EQ(sound->load(), 1);
  EXPECT_EQ(GetIntSetting(83)->GetValue(), 1);
  EXPECT_EQ(calls_->list, CallList{"start 1"});
}

TEST_F(KeyActionTest, StartStoppingACompensationRunTellsThePage) {
  Show(1);
  bool byKey = false;
  instrument::RunRoutines r;
  r.stop = [&byKey] {
    byKey = Compensation().StoppedByKey();
    return false;
  };
  instrument::RegisterRunRoutines(1, r);
  instrument::Run().MeasurementRunning = true;
  Compensation().Request();
  StartKeyPressed();
  EXPECT_TRUE(byKey) << "the stop routine did not learn that START stopped the compensation run";
  EXPECT_FALSE(Compensation().StoppedByKey());
  EXPECT_FALSE(Compensation().Requested());
}

TEST_F(KeyActionTest, StartReleaseOnOtherPagesAsksForTheDeferredStop) {
  Show(3);
  StartKeyReleased();
  EXPECT_FALSE(instrument::Run().StopRequested.load()) << "a release without a run asked for a stop";
  instrument::Run().MeasurementRunning = true;
  StartKeyReleased();
  EXPECT_TRUE(instrument::Run().StopRequested.load());
}

}  // namespace
}  // namespace hard_keys_test

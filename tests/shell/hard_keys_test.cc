// HardKeys over the real GPIO file on the virtual clock: the set-up, the
// blink, the 15 ms key poll with its edge detectors, the HV safety stop, the
// Bluetooth report, the outputs and the indicators.
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "tests/shell/hard_keys_fixture.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"

namespace hard_keys_test {
namespace {

class HardKeysTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    // The device's idle inputs: keys up, safety input closed, no Bluetooth link.
    platform::SetPinLevel(q57_pin::kSafetyInput, 0);
    platform::SetPinLevel(q57_pin::kBluetoothLink, 0);
  }
  void TearDown() override {
    keys_.reset();
    clock_.Advance(3000);  // lets auto-hides started by the keys end here
    KeyTest::TearDown();
  }

  void Construct(bool keysIgnored = false) {
    KeysIgnored = keysIgnored;
    keys_ = std::make_unique<HardKeys>();
  }
  void Polls(int n) { clock_.Advance(static_cast<std::uint64_t>(n) * HardKeys::kPollPeriodMs); }
  static void Pin(std::uint32_t pin, int level) { platform::SetPinLevel(pin, level); }
  static int Level(std::uint32_t pin) { return platform::GetPinLevel(pin); }

  // dev/gpio.log without its time stamps ("19 EXIT dir in", "127 BOARD-SELECT 0").
  std::vector<std::string> GpioLog() const {
    return testing_support::LinesWithoutTimes(temp_.Read("dev/gpio.log"));
  }

  // A page that owns START, as the HV page does, recording its START.
  KeyAnswers RecordOwnStart() {
    auto calls = calls_;
    KeyAnswers r;
    r.traits.ownsStartAndExit = true;
    r.ownStart = [calls](UserControl&) {
      calls->Add("ownStart");
      return 0;
    };
    return r;
  }

  // START on the AUTO menu, whose key shows the step's page and keeps the
  // poll busy for `busyMs` more, then a START tapped at once: the step
  // starts, once.
  void ExpectTheStepStartedByATapRightAfterItsPageShows(std::uint32_t busyMs) {
    KeyAnswers autoMenu;
    autoMenu.startKey = [busyMs](UserControl&) {
      Show(kRpe4WirePage);
      if (busyMs > 0) platform::Sleep(busyMs);
    };
    AddPage(kAutoMenuPage, autoMenu);
    AddPage(kRpe4WirePage);
    RecordRun(kRpe4WirePage);
    Show(kAutoMenuPage);
    AutoRunMode = true;
    Construct();
    Polls(2);
    ASSERT_TRUE(platform::TapKeyPin(q57_pin::kStart));
    ASSERT_EQ(CurrentPageId.load(), kRpe4WirePage) << "START on the AUTO menu never showed the step's page";
    ASSERT_TRUE(platform::TapKeyPin(q57_pin::kStart));
    Polls(40);  // the pause before an RPE start in an AUTO run
    EXPECT_EQ(calls_->list, std::vector<std::string>{"start 2"});
  }

  platform::VirtualClock clock_;
  std::unique_ptr<HardKeys> keys_;
};

TEST_F(HardKeysTest, ConstructorSetsUpThePinsAndPulsesTheBoardReset) {
  const std::size_t before = GpioLog().size();
  const std::uint64_t start = clock_.Now();
  Construct();
  std::vector<std::string> log = GpioLog();
  log.erase(log.begin(), log.begin() + static_cast<long>(before));
  // Each pin with a role carries its name.
  const std::vector<std::string> expected = {
      "19 EXIT dir in",          "21 MENU dir in",         "23 RECALL dir in",       "25 FUNCTION dir in",
      "27 SAVE dir in",          "29 START dir in",        "31 dir in",              "37 dir in",
      "49 HV-SAFETY dir in",     "51 START2 dir in",       "53 SAVE2 dir in",        "65 BT-LINK dir in",
      "85 dir in",               "89 dir in",              "45 SPEAKER dir out",     "67 STATUS-LED dir out",
      "63 BT-RESET dir out",     "47 BOARD-RESET dir out", "127 BOARD-SELECT dir out", "55 HV-RUNNING dir out",
      "69 HV-IDLE dir out",      "133 INDICATOR2 dir out", "127 BOARD-SELECT 0",     "47 BOARD-RESET 1",
      "47 BOARD-RESET 0"};
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_GE(clock_.Now() - start, 2 * HardKeys::kResetPulseMs) << "the reset pulse lacks its 100 ms waits";
  const std::string debug = DebugLog();
  EXPECT_LT(debug.find("INIT HARDKEYS\n"), debug.find("INIT HARDKEYS END\n"));
  EXPECT_EQ(TheHardKeys(), keys_.get());
}

TEST_F(HardKeysTest, StatusLedBlinksEvery500Ms) {
  Construct();
  std::vector<int> levels;
  for (int i = 0; i < 4; ++i) {
    clock_.Advance(HardKeys::kBlinkPeriodMs);
    levels.push_back(Level(q57_pin::kStatusLed));
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(HardKeysTest, AHeldKeyGivesOnePress) {
  Construct();
  Show(kBootScreenPage);
  Polls(2);
  Pin(q57_pin::kExit, 0);
  Polls(10);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 1u);
  Pin(q57_pin::kExit, 1);
  Polls(3);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 1u) << "a release of EXIT acted";
  Pin(q57_pin::kExit, 0);
  Polls(3);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 2u);
}

// A START tapped at once after the START that showed an AUTO step's page was
// not taken: the tap let the key go and the next one pressed it again before
// any poll saw it up, so the poll read one held key. A tap now leaves the key
// up for longer than a poll, and the second tap starts the step.
TEST_F(HardKeysTest, AStartTappedRightAfterTheOneThatShowedTheStepsPageStartsIt) {
  ExpectTheStepStartedByATapRightAfterItsPageShows(0);
}

// A tap while the poll was still busy with the key before (the step's page
// loading, long on a loaded machine) was never seen: it went down and up
// between two looks. A tap now holds the key until the poll has read it.
TEST_F(HardKeysTest, ATapWhileThePollIsBusyWithTheKeyBeforeIsTaken) {
  ExpectTheStepStartedByATapRightAfterItsPageShows(20 * platform::kKeyTapMs);
}

TEST_F(HardKeysTest, EachPinReachesItsKey) {
  struct Case {
    std::uint32_t pin;
    const char* line;
  };
  const Case cases[] = {{q57_pin::kExit, "EXIT KEY PRESSED\n"}, {q57_pin::kMenu, "MENU KEY PRESSED\n"}};
  Construct();
  Show(kRisoPage);
  Polls(2);
  for (const Case& c : cases) {
    Show(kRisoPage);
    Pin(c.pin, 0);
    Polls(2);
    Pin(c.pin, 1);
    Polls(2);
    EXPECT_EQ(Count(DebugLog(), c.line), 1u) << "pin " << c.pin;
  }
  // SAVE and the second SAVE input both act as SAVE: on a page without a
  // result each shows text 277.
  for (std::uint32_t pin : {q57_pin::kSave, q57_pin::kSave2}) {
    Show(kRisoPage);
    MessageShown = false;
    warning_->SetVisibility(Visibility::Collapsed);
    Pin(pin, 0);
    Polls(2);
    Pin(pin, 1);
    Polls(2);
    EXPECT_EQ(WarningShown(), "T277") << "pin " << pin;
  }
}

TEST_F(HardKeysTest, KeysIgnoredTakesNothing) {
  Construct(true);
  Show(kBootScreenPage);
  Pin(q57_pin::kExit, 0);
  Pin(q57_pin::kBluetoothLink, 1);
  Polls(10);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 0u);
  EXPECT_EQ(Count(DebugLog(), "BLUE TOOTH"), 0u);
  KeysIgnored = false;
  Polls(2);
  EXPECT_EQ(Count(DebugLog(), "BLUE TOOTH CONNECTED\n"), 1u);
  // A key held while the keys were ignored gives no press: its first level
  // seen is already low.
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 0u);
  Pin(q57_pin::kExit, 1);
  Polls(2);
  Pin(q57_pin::kExit, 0);
  Polls(2);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 1u);
}

TEST_F(HardKeysTest, FirstPollAfterKeysIgnoredReleasesBothStartKeys) {
  KeyAnswers owner;
  owner.traits.ownsStartAndExit = true;
  auto calls = calls_;
  owner.ownRelease = [calls](UserControl&) { calls->Add("release"); };
  AddPage(kHvPage, owner);
  Show(kHvPage);
  Construct(true);
  Polls(2);
  KeysIgnored = false;
  Polls(1);
  EXPECT_EQ(calls_->list, (std::vector<std::string>{"release", "release"})) << "both START keys are released once";
}

TEST_F(HardKeysTest, StartDuringAnHvRunIsTakenWhenTheRunEnds) {
  KeyAnswers owner = RecordOwnStart();
  owner.traits.safetyInputGuardsRun = true;
  AddPage(kHvPage, owner);
  Show(kHvPage);
  Construct();
  Polls(2);
  instrument::Run().MeasurementRunning = true;
  Pin(q57_pin::kStart, 0);
  Polls(10);
  EXPECT_EQ(calls_->list, std::vector<std::string>{}) << "START acted during the HV run";
  instrument::Run().MeasurementRunning = false;
  Polls(2);
  EXPECT_EQ(calls_->list, std::vector<std::string>{"ownStart"});
}

TEST_F(HardKeysTest, OpenSafetyInputStopsOnlyAnHvTestAtOrAbove1000VWithSafetyOn) {
  struct Case {
    PageId page;
    int safety;
    bool atLeast1000V;
    int input49;
    bool stops;
  };
  const Case cases[] = {{kHvPage, 1, true, 1, true},   {kHvPage, 1, true, 0, false}, {kHvPage, 1, false, 1, false},
                        {kHvPage, 0, true, 1, false},  {kRisoPage, 1, true, 1, false}};
  auto atLeast1000V = std::make_shared<bool>(false);
  KeyAnswers hv;
  hv.traits.safetyInputGuardsRun = true;
  hv.testVoltageAtLeast1000V = [atLeast1000V](UserControl&) { return *atLeast1000V; };
  AddPage(kHvPage, hv);
  AddPage(kRisoPage);
  auto safety = HoldSetting(kSelectProbeModePage, 48, 0);
  RecordRun(kRisoPage);
  RecordRun(kHvPage);
  Construct();
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(PageSlot(c.page)) + " safety " + std::to_string(c.safety) + " >=1000V " +
                 std::to_string(c.atLeast1000V) + " input " + std::to_string(c.input49));
    Pin(q57_pin::kSafetyInput, 0);
    Polls(1);
    calls_->list.clear();
    // The SAFETY page's record decides; the stored row says the opposite.
    safety->store(c.safety);
    UpdateIntSettingAlways(Setting(48, 1 - c.safety));
    *atLeast1000V = c.atLeast1000V;
    Show(c.page);
    SetRunning();
    Pin(q57_pin::kSafetyInput, c.input49);
    Polls(1);
    EXPECT_EQ(calls_->Has("stop " + std::to_string(PageSlot(c.page))), c.stops);
    instrument::Run().MeasurementRunning = false;
  }
}

TEST_F(HardKeysTest, BluetoothLinkChangesAreReportedOnce) {
  Construct();
  Polls(2);
  Pin(q57_pin::kBluetoothLink, 1);
  Polls(5);
  Pin(q57_pin::kBluetoothLink, 0);
  Polls(5);
  const std::string debug = DebugLog();
  EXPECT_EQ(Count(debug, "BLUE TOOTH CONNECTED\n"), 1u);
  EXPECT_EQ(Count(debug, "BLUE TOOTH DISCONNECTED\n"), 1u);
  EXPECT_LT(debug.find("BLUE TOOTH CONNECTED\n"), debug.find("BLUE TOOTH DISCONNECTED\n"));
  EXPECT_EQ(BluetoothPinLevel.load(), 0);
}

TEST_F(HardKeysTest, IndicatorsKeepTheirStateAndOnlyTypeTwoDrivesAPin) {
  InitIndicatorOutputs();
  EXPECT_TRUE(IndicatorState(0));
  EXPECT_TRUE(IndicatorState(1));
  EXPECT_FALSE(IndicatorState(2));
  EXPECT_EQ(Level(q57_pin::kIndicator2), 0);

  const std::size_t logBefore = GpioLog().size();
  EXPECT_TRUE(SetIndicatorOff(1));
  EXPECT_FALSE(IndicatorState(1));
  EXPECT_EQ(GpioLog().size(), logBefore) << "indicator 1 drove a pin on the Q57 hardware";

  EXPECT_TRUE(SetIndicatorOn(2));
  EXPECT_EQ(Level(q57_pin::kIndicator2), 1);
  EXPECT_FALSE(SetIndicatorOn(3));
  EXPECT_FALSE(SetIndicatorOff(-1));
  EXPECT_EQ(Level(q57_pin::kIndicator2), 1);
  SetIndicatorOn(1);
}

TEST_F(HardKeysTest, OutputsDriveTheirPins) {
  HardKeys::SetOutput69(true);
  HardKeys::SetOutput55(false);
  HardKeys::EnableSpeaker();
  EXPECT_EQ(Level(q57_pin::kHvIdle), 1);
  EXPECT_EQ(Level(q57_pin::kHvRunning), 0);
  EXPECT_EQ(Level(q57_pin::kSpeaker), 1);
  HardKeys::SetOutput69(false);
  HardKeys::SetOutput55(true);
  HardKeys::DisableSpeaker();
  EXPECT_EQ(Level(q57_pin::kHvIdle), 0);
  EXPECT_EQ(Level(q57_pin::kHvRunning), 1);
  EXPECT_EQ(Level(q57_pin::kSpeaker), 0);

  Pin(q57_pin::kSafetyInput, 0);
  EXPECT_TRUE(HardKeys::IsSafetyInputClosed());
  Pin(q57_pin::kSafetyInput, 1);
  EXPECT_FALSE(HardKeys::IsSafetyInputClosed());
}

// The pre-test check passes whatever the contact reads on either hardware:
// the open contact is the key poll's business, and a check that followed the
// pin would refuse every RCD start and stop HV tests on the 200 ms timer.
TEST_F(HardKeysTest, PreTestSafetyCheckPassesWhateverTheContactReads) {
  platform::GpioHandle h = platform::GpioOpen();
  for (bool ceddk : {false, true}) {
    platform::SetCeddkHardware(ceddk);
    HardKeys::SetCeddkHandles(ceddk ? h : platform::kInvalidGpio, ceddk ? h : platform::kInvalidGpio);
    const std::uint32_t pin = ceddk ? ceddk_pin::kSafetyInput : q57_pin::kSafetyInput;
    for (int level : {0, 1}) {
      SCOPED_TRACE(std::string(ceddk ? "CEDDK" : "Q57") + " contact " + (level ? "open" : "closed"));
      Pin(pin, level);
      ASSERT_EQ(HardKeys::IsSafetyInputClosed(), level == 0) << "the contact did not read as set";
      EXPECT_TRUE(HardKeys::CheckSafetyInput(0, 0, 0));
    }
  }
  platform::SetCeddkHardware(false);
  HardKeys::SetCeddkHandles(platform::kInvalidGpio, platform::kInvalidGpio);
  platform::GpioClose(h);
}

TEST_F(HardKeysTest, TheNavigatorsOutputsGoThroughTheKeyObject) {
  Construct();
  platform::SetCeddkHardware(true);
  Pin(ceddk_pin::kSpeaker, 0);
  platform::GpioHandle h = platform::GpioOpen();
  HardKeys::SetCeddkHandles(h, h);
  SetSpeaker(true);  // the navigator's speaker call, as start-up makes it
  EXPECT_EQ(Level(ceddk_pin::kSpeaker), 1);
  HardKeys::SetCeddkHandles(platform::kInvalidGpio, platform::kInvalidGpio);
  platform::GpioClose(h);
}

TEST_F(HardKeysTest, OnTheCeddkHardwareTheHvOutputsDoNothing) {
  platform::SetCeddkHardware(true);
  platform::GpioHandle h = platform::GpioOpen();
  HardKeys::SetCeddkHandles(h, h);
  const std::size_t logBefore = GpioLog().size();
  HardKeys::SetOutput69(false);
  HardKeys::SetOutput69(true);
  HardKeys::SetOutput55(true);
  EXPECT_EQ(GpioLog().size(), logBefore);

  Pin(ceddk_pin::kSafetyInput, 1);
  EXPECT_FALSE(HardKeys::IsSafetyInputClosed());
  Pin(ceddk_pin::kSafetyInput, 0);
  EXPECT_TRUE(HardKeys::IsSafetyInputClosed());

  EXPECT_TRUE(SetIndicatorOn(0));
  EXPECT_TRUE(SetIndicatorOff(2));
  EXPECT_EQ(Level(ceddk_pin::kIndicator0), 1);
  EXPECT_EQ(Level(ceddk_pin::kIndicator2), 0);
  HardKeys::SetCeddkHandles(platform::kInvalidGpio, platform::kInvalidGpio);
  platform::GpioClose(h);
}

}  // namespace
}  // namespace hard_keys_test

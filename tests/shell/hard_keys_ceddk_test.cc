// The CEDDK front panel over the real GPIO file on the virtual clock: the
// set-up through the driver, its key poll with the shared edge detectors, the
// Bluetooth report before the HV safety check, the outputs, the toggle and
// spare-input helpers and the volume.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "platform/sound/sound.h"
#include "tests/support/scoped_state.h"
#include "tests/shell/hard_keys_fixture.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"

namespace hard_keys_test {
namespace {

// The two hardware variants; tests that must hold on both take one as their parameter.
enum class Build { Q57, Ceddk };

// The pins of one hardware configuration the tests drive.
struct BuildPins {
  std::uint32_t exit, menu, recall, function, save, start, start2, save2, safety, bluetooth;
};
constexpr BuildPins kQ57Pins{q57_pin::kExit,    q57_pin::kMenu,   q57_pin::kRecall, q57_pin::kFunction,
                             q57_pin::kSave,    q57_pin::kStart,  q57_pin::kStart2, q57_pin::kSave2,
                             q57_pin::kSafetyInput, q57_pin::kBluetoothLink};
constexpr BuildPins kCeddkPins{ceddk_pin::kExit,    ceddk_pin::kMenu,   ceddk_pin::kRecall, ceddk_pin::kFunction,
                               ceddk_pin::kSave,    ceddk_pin::kStart,  ceddk_pin::kStart2, ceddk_pin::kSave2,
                               ceddk_pin::kSafetyInput, ceddk_pin::kBluetoothLink};

// Runs the real key object against a simulated GPIO file. A test sets pin levels, advances the
// virtual clock by whole poll periods and then reads the debug log, the recorded calls or the GPIO
// log.
class CeddkKeysTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    for (const BuildPins& p : {kQ57Pins, kCeddkPins}) {
      for (std::uint32_t key : {p.exit, p.menu, p.recall, p.function, p.save, p.start, p.start2, p.save2}) {
        // Keys are active low: 1 is released and 0 is pressed. Both variants are set to released,
        // so no key seems held when polling starts.
        platform::SetPinLevel(key, 1);
      }
    }
    // For these two inputs 0 is the resting level: the safety input is closed and no Bluetooth
    // device is connected.
    platform::SetPinLevel(q57_pin::kSafetyInput, 0);
    platform::SetPinLevel(q57_pin::kBluetoothLink, 0);
    platform::SetPinLevel(ceddk_pin::kSafetyInput, 0);
    platform::SetPinLevel(ceddk_pin::kBluetoothLink, 0);
  }
  void TearDown() override {
    // The key object goes first, so no poll can use the driver handle that is closed below.
    keys_.reset();
    clock_.Advance(3000);  // lets auto-hides started by the keys end here
    platform::GpioClose(GpioDriverHandle.load());
    // Both handles are program-wide. Clearing them keeps the next test from using a closed driver.
    GpioDriverHandle = platform::kInvalidGpio;
    IndicatorDriverHandle = platform::kInvalidGpio;
    KeyTest::TearDown();
  }

  // The key object of a build, set up as start-up sets it up.
  void Construct(Build build, bool keysIgnored = false) {
    KeysIgnored = keysIgnored;
    if (build == Build::Ceddk) {
      platform::SetCeddkHardware(true);
      keys_ = std::make_unique<HardKeys>(HardKeys::Unset{});
      keys_->InitCeddk();
    } else {
      keys_ = std::make_unique<HardKeys>();
    }
  }
  // Advances by whole poll periods, so the number of passes does not depend on the length of a
  // period.
  void Polls(int n) { clock_.Advance(static_cast<std::uint64_t>(n) * HardKeys::kPollPeriodMs); }
  static void Pin(std::uint32_t pin, int level) { platform::SetPinLevel(pin, level); }
  static int Level(std::uint32_t pin) { return platform::GetPinLevel(pin); }
  // A full press and release. Each level is held for two polls, so the detectors see both edges
  // and the next press starts from a released key.
  void Press(std::uint32_t pin) {
    Pin(pin, 0);
    Polls(2);
    Pin(pin, 1);
    Polls(2);
  }

  // Times are stripped from the lines, so whole lists can be compared.
  std::vector<std::string> GpioLog() const { return testing_support::LinesWithoutTimes(temp_.Read("dev/gpio.log")); }
  // The log lines written since `before` lines.
  std::vector<std::string> GpioLogSince(std::size_t before) const {
    std::vector<std::string> log = GpioLog();
    log.erase(log.begin(), log.begin() + static_cast<long>(std::min(before, log.size())));
    return log;
  }

  platform::VirtualClock clock_;
  std::unique_ptr<HardKeys> keys_;
};

// Fixes the exact write sequence of the set-up. The speaker is silenced first, then all directions
// are set, and last the board is selected and gets one reset pulse, high and then low.
TEST_F(CeddkKeysTest, InitCeddkDrivesThePinsInItsOrderWithItsWaits) {
  const std::size_t before = GpioLog().size();
  const std::uint64_t start = clock_.Now();
  Construct(Build::Ceddk);
  const std::vector<std::string> expected = {
      "29 SPEAKER 0",           "24 EXIT dir in",          "170 START dir in",      "119 FUNCTION dir in",
      "28 RECALL dir in",       "116 SAVE dir in",         "26 MENU dir in",        "152 HV-SAFETY dir in",
      "52 SAVE2 dir in",        "117 START2 dir in",       "118 dir in",            "137 dir in",
      "97 dir out",             "102 INDICATOR2 dir out",  "176 BOARD-RESET dir out", "127 BOARD-SELECT dir out",
      "74 dir out",             "94 BT-LINK dir in",       "65 BT-RESET dir out",   "127 BOARD-SELECT 0",
      "74 0",                   "176 BOARD-RESET 1",       "176 BOARD-RESET 0"};
  EXPECT_EQ(GpioLogSince(before), expected);
  // Only a lower limit is checked: at least two waits of 10 ms and two of the reset pulse length
  // must have passed on the virtual clock.
  EXPECT_GE(clock_.Now() - start, 2 * 10 + 2 * HardKeys::kResetPulseMs) << "a wait of the set-up is missing";
  EXPECT_NE(GpioDriverHandle.load(), platform::kInvalidGpio);
  EXPECT_EQ(TheHardKeys(), keys_.get());
  const std::string debug = DebugLog();
  EXPECT_EQ(Count(debug, "INIT HARDKEYS END\n"), 1u);
  EXPECT_EQ(Count(debug, "INIT HARDKEYS\n"), 0u) << "the Q57 set-up ran";

  // No status-LED blink on this hardware: a second of polls writes nothing.
  const std::size_t afterInit = GpioLog().size();
  Polls(70);
  EXPECT_EQ(GpioLogSince(afterInit), std::vector<std::string>{});
}

// Opening the driver is made to fail. The object still exists and is registered, but nothing polls
// and no output reaches a pin.
TEST_F(CeddkKeysTest, WithoutTheDriverNothingIsSetUpAndTheOutputsChangeNothing) {
  testing_support::ScopedEnv fail("KALVOR_GPIO_DRIVER", "fail");
  // Set before the log is measured, so the test's own write does not count against the program.
  Pin(ceddk_pin::kSpeaker, 0);
  const std::size_t before = GpioLog().size();
  Construct(Build::Ceddk);
  EXPECT_EQ(GpioDriverHandle.load(), platform::kInvalidGpio);
  // Success is reported even though no driver is open, so the answer says nothing about whether
  // the pins were driven.
  EXPECT_TRUE(SetupOutputsCeddk());
  HardKeys::EnableSpeaker();
  HardKeys::ToggleOutputsCeddk();
  HardKeys::ToggleOutputsCeddk();
  SetIndicatorOn(2);
  Show(kBootScreenPage);
  Pin(ceddk_pin::kExit, 0);
  Pin(ceddk_pin::kBluetoothLink, 1);
  Polls(10);
  Pin(ceddk_pin::kExit, 1);
  Pin(ceddk_pin::kBluetoothLink, 0);
  const std::string debug = DebugLog();
  EXPECT_EQ(Count(debug, "Failed to open the GPIO driver\n"), 1u);
  EXPECT_EQ(Count(debug, "INIT HARDKEYS END\n"), 0u);
  EXPECT_EQ(Count(debug, "EXIT KEY PRESSED\n"), 0u) << "a key acted without a driver";
  EXPECT_EQ(Count(debug, "BLUE TOOTH"), 0u) << "a poll ran without a driver";
  for (const std::string& line : GpioLogSince(before)) {
    const std::string pin = line.substr(0, line.find(' '));
    // Pins 24 and 94, the EXIT key and the Bluetooth link, are the ones this test moves itself. A
    // line for another pin would come from the program.
    EXPECT_TRUE(pin == "24" || pin == "94") << "the program wrote \"" << line << "\" without a driver";
  }
  EXPECT_EQ(Level(ceddk_pin::kSpeaker), 0);
  // Without a driver the input counts as closed, so a missing driver alone does not look like an
  // open safety circuit.
  EXPECT_TRUE(HardKeys::IsSafetyInputClosed()) << "the safety input reads open without a driver";
  EXPECT_EQ(TheHardKeys(), keys_.get());
}

// The indicators use their own copy of the driver handle, taken when the outputs are set up.
// Indicators 0 and 1 start on and indicator 2 off.
TEST_F(CeddkKeysTest, SetupOutputsDrivesTheIndicatorsThroughItsCopyOfTheHandle) {
  Construct(Build::Ceddk);
  const std::size_t before = GpioLog().size();
  EXPECT_TRUE(SetupOutputsCeddk());
  EXPECT_EQ(IndicatorDriverHandle.load(), GpioDriverHandle.load());
  EXPECT_EQ(GpioLogSince(before), (std::vector<std::string>{"153 INDICATOR0 dir out", "55 INDICATOR1 dir out",
                                                            "102 INDICATOR2 dir out", "55 INDICATOR1 1",
                                                            "153 INDICATOR0 1", "102 INDICATOR2 0"}));
  EXPECT_TRUE(IndicatorState(0));
  EXPECT_TRUE(IndicatorState(1));
  EXPECT_FALSE(IndicatorState(2));

  // The copy is not refreshed: with the program's handle gone the indicators
  // still reach their pins, and the speaker no longer does.
  const platform::GpioHandle program = GpioDriverHandle.exchange(platform::kInvalidGpio);
  Pin(ceddk_pin::kSpeaker, 0);
  HardKeys::EnableSpeaker();
  EXPECT_EQ(Level(ceddk_pin::kSpeaker), 0);
  SetIndicatorOn(2);
  SetIndicatorOff(0);
  EXPECT_EQ(Level(ceddk_pin::kIndicator2), 1);
  EXPECT_EQ(Level(ceddk_pin::kIndicator0), 0);
  // The handle is put back so that the speaker works again and the tear-down closes the real
  // driver.
  GpioDriverHandle = program;
  HardKeys::EnableSpeaker();
  EXPECT_EQ(Level(ceddk_pin::kSpeaker), 1);
  HardKeys::DisableSpeaker();
  EXPECT_EQ(Level(ceddk_pin::kSpeaker), 0);
}

// On this hardware both functions must write nothing at either level, so the log has to stay as it
// was.
TEST_F(CeddkKeysTest, TheHvOutputsDoNothing) {
  Construct(Build::Ceddk);
  SetupOutputsCeddk();
  const std::size_t before = GpioLog().size();
  for (bool level : {false, true}) {
    HardKeys::SetOutput69(level);
    HardKeys::SetOutput55(level);
  }
  EXPECT_EQ(GpioLogSince(before), std::vector<std::string>{});
}

// The two calls mirror each other: the first raises 97 and then 102, the second lowers 102 and
// then 97.
TEST_F(CeddkKeysTest, ToggleDrivesBothPinsInItsOrderAndTwoCallsLeaveThemLow) {
  Construct(Build::Ceddk);
  std::size_t before = GpioLog().size();
  HardKeys::ToggleOutputsCeddk();
  EXPECT_EQ(GpioLogSince(before), (std::vector<std::string>{"97 1", "102 INDICATOR2 1"}));
  before = GpioLog().size();
  HardKeys::ToggleOutputsCeddk();
  EXPECT_EQ(GpioLogSince(before), (std::vector<std::string>{"102 INDICATOR2 0", "97 0"}));
  EXPECT_EQ(Level(97), 0);
  EXPECT_EQ(Level(102), 0);
}

// Pins 118 and 137 return their level. Other pins read 0 even when they are high, as the last
// three cases show, so the function cannot be used to read a key.
TEST_F(CeddkKeysTest, ReadKeyPinReadsOnlyTheTwoSpareInputs) {
  struct Case {
    std::uint32_t pin;
    int level;
    int read;
  };
  const Case cases[] = {{118, 1, 1}, {118, 0, 0}, {137, 1, 1}, {137, 0, 0}, {24, 1, 0}, {170, 1, 0}, {94, 1, 0}};
  Construct(Build::Ceddk);
  for (const Case& c : cases) {
    Pin(c.pin, c.level);
    EXPECT_EQ(keys_->ReadKeyPinCeddk(c.pin), c.read) << "pin " << c.pin << " at " << c.level;
  }
  EXPECT_EQ(keys_->CeddkPins()[7], 118u);
  EXPECT_EQ(keys_->CeddkPins()[8], 137u);
}

// The volume needs no key object, so the plain temporary folder fixture is enough.
class SetVolumePercentTest : public testing_support::TempRootTest {};

TEST_F(SetVolumePercentTest, WritesBothChannelsOrLeavesTheVolume) {
  struct Case {
    int percent;
    std::uint32_t volume;
  };
  // A recognisable value with unequal halves. If it is still there afterwards, the call wrote
  // nothing.
  constexpr std::uint32_t kBefore = 0x12345678;
  // Each channel takes 16 bits and gets the percentage of 65535, cut to a whole number: 97 gives
  // 63568.95, so 63568 or 0xF850, in both halves. Values outside 0 to 100 leave the volume alone.
  const Case cases[] = {{0, 0x00000000}, {50, 0x7FFF7FFF}, {97, 0xF850F850}, {100, 0xFFFFFFFF},
                        {101, kBefore},  {-1, kBefore}};
  for (const Case& c : cases) {
    platform::SetWaveVolume(kBefore);
    SetVolumePercent(c.percent);
    EXPECT_EQ(platform::GetWaveVolume(), c.volume) << c.percent << " %";
  }
}

// Each CEDDK key pin reaches its key action through the shared detectors.
TEST_F(CeddkKeysTest, EachPinReachesItsKey) {
  // The callbacks keep their own reference to the call list instead of the fixture's address.
  auto calls = calls_;
  KeyAnswers boot;
  boot.functionKey = [calls](UserControl&) { calls->Add("functionKey"); };
  AddPage(kBootScreenPage, boot);
  AddPage(kRisoPage);
  KeyAnswers hv;
  // This page handles START itself, so a press arrives as one recorded call and no measurement is
  // needed.
  hv.traits.ownsStartAndExit = true;
  hv.ownStart = [calls](UserControl&) {
    calls->Add("ownStart");
    return 0;
  };
  AddPage(kHvPage, hv);
  Construct(Build::Ceddk);
  // Gets the first passes over with before a key is pressed, since the first one releases both
  // START keys.
  Polls(2);
  struct Case {
    std::uint32_t pin;
    PageId page;
    const char* debugLine;  // or
    const char* call;       // or
    const char* warning;
  };
  // Each key is pressed on a page where it leaves one clear trace: a debug line, a call or a
  // warning. SAVE and SAVE2 must do the same, and so must START and START2.
  const Case cases[] = {
      {ceddk_pin::kExit, kRisoPage, "EXIT KEY PRESSED\n", nullptr, nullptr},
      {ceddk_pin::kMenu, kRisoPage, "MENU KEY PRESSED\n", nullptr, nullptr},
      {ceddk_pin::kRecall, kRisoPage, "RECALL KEY PRESSED\n", nullptr, nullptr},
      {ceddk_pin::kFunction, kBootScreenPage, nullptr, "functionKey", nullptr},
      {ceddk_pin::kSave, kRisoPage, nullptr, nullptr, "T277"},
      {ceddk_pin::kSave2, kRisoPage, nullptr, nullptr, "T277"},
      {ceddk_pin::kStart, kHvPage, nullptr, "ownStart", nullptr},
      {ceddk_pin::kStart2, kHvPage, nullptr, "ownStart", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pin " + std::to_string(c.pin));
    Show(c.page);
    // A message or warning left from the previous key could change what this one does or be taken
    // for its result.
    MessageShown = false;
    warning_->SetVisibility(Visibility::Collapsed);
    calls_->list.clear();
    const std::size_t lines = c.debugLine ? Count(DebugLog(), c.debugLine) : 0;
    Press(c.pin);
    if (c.debugLine) {
      EXPECT_EQ(Count(DebugLog(), c.debugLine), lines + 1);
    }
    if (c.call) {
      EXPECT_EQ(calls_->list, std::vector<std::string>{c.call});
    }
    if (c.warning) {
      EXPECT_EQ(WarningShown(), c.warning);
    }
  }
}

// Runs a test once for each hardware variant and picks the matching pins, so shared poll behaviour
// is proved on both.
class KeyPollOnBothBuilds : public CeddkKeysTest, public testing::WithParamInterface<Build> {
 protected:
  const BuildPins& Pins() const { return GetParam() == Build::Ceddk ? kCeddkPins : kQ57Pins; }
};

// A key acts on the change from released to pressed, not on its level. If it is already down when
// keys are heard again, it needs a release and a new press.
TEST_P(KeyPollOnBothBuilds, AKeyHeldWhileIgnoredActsOnlyWhenPressedAgain) {
  Construct(GetParam(), true);
  Show(kRisoPage);
  Pin(Pins().exit, 0);
  Polls(5);
  KeysIgnored = false;
  Polls(5);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 0u) << "the held key acted";
  Pin(Pins().exit, 1);
  Polls(2);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 0u) << "the release acted";
  Pin(Pins().exit, 0);
  Polls(2);
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 1u);
}

TEST_P(KeyPollOnBothBuilds, TheFirstPassReleasesBothStartKeys) {
  // The page must own START for the release to reach it, so it is set up and shown before polling
  // begins.
  KeyAnswers owner;
  owner.traits.ownsStartAndExit = true;
  auto calls = calls_;
  owner.ownRelease = [calls](UserControl&) { calls->Add("release"); };
  AddPage(kHvPage, owner);
  Show(kHvPage);
  Construct(GetParam(), true);
  Polls(2);
  KeysIgnored = false;
  Polls(1);
  // The list was not cleared, so exactly two releases came from all three polls together, one for
  // each START key, although no key was touched.
  EXPECT_EQ(calls_->list, (std::vector<std::string>{"release", "release"})) << "both START keys are released once";
}

// The poll compares the link with its last known level. Five polls at the new level give one line,
// and the low level at start-up is not reported as a disconnection.
TEST_P(KeyPollOnBothBuilds, TheBluetoothLinkIsReportedOncePerChange) {
  Construct(GetParam());
  Polls(2);
  Pin(Pins().bluetooth, 1);
  Polls(5);
  EXPECT_EQ(Count(DebugLog(), "BLUE TOOTH CONNECTED\n"), 1u);
  EXPECT_EQ(BluetoothPinLevel.load(), 1);
  Pin(Pins().bluetooth, 0);
  Polls(5);
  const std::string debug = DebugLog();
  EXPECT_EQ(Count(debug, "BLUE TOOTH CONNECTED\n"), 1u);
  EXPECT_EQ(Count(debug, "BLUE TOOTH DISCONNECTED\n"), 1u);
  EXPECT_LT(debug.find("BLUE TOOTH CONNECTED\n"), debug.find("BLUE TOOTH DISCONNECTED\n"));
  EXPECT_EQ(BluetoothPinLevel.load(), 0);
}

// The stop of an HV test by the safety input, and where the Bluetooth report
// of the same pass falls: before the stop on CEDDK, after it on Q57.
TEST_P(KeyPollOnBothBuilds, TheSafetyStopAndTheBluetoothReportKeepTheirBuildsOrder) {
  KeyAnswers hv;
  hv.traits.safetyInputGuardsRun = true;
  hv.testVoltageAtLeast1000V = [](UserControl&) { return true; };
  AddPage(kHvPage, hv);
  // Holds the safety setting on, one of the conditions for the stop.
  HoldSetting(kSelectProbeModePage, 48, 1);
  auto calls = calls_;
  instrument::RunRoutines r;
  // The order is read from inside the stop: if the connected line is already in the debug log at
  // that moment, the report came first.
  r.stop = [this, calls] {
    calls->Add(Count(DebugLog(), "BLUE TOOTH CONNECTED\n") ? "stop after the report" : "stop before the report");
    return false;
  };
  instrument::RegisterRunRoutines(4, r);
  Construct(GetParam());
  Show(kHvPage);
  Polls(2);
  SetRunning();
  // The poll waits on the test's clock, so its next pass sees both changes.
  Pin(Pins().bluetooth, 1);
  Pin(Pins().safety, 1);
  Polls(2);
  EXPECT_EQ(calls_->list, std::vector<std::string>{GetParam() == Build::Ceddk ? "stop after the report"
                                                                              : "stop before the report"});
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
}

INSTANTIATE_TEST_SUITE_P(Builds, KeyPollOnBothBuilds, testing::Values(Build::Q57, Build::Ceddk),
                         [](const testing::TestParamInfo<Build>& info) {
                           // Gives each variant a readable name in the test results instead of a
                           // number.
                           return info.param == Build::Ceddk ? std::string("Ceddk") : std::string("Q57");
                         });

// The HV safety stop on the CEDDK pins: every condition is needed.
TEST_F(CeddkKeysTest, OpenSafetyInputStopsOnlyAnHvTestAtOrAbove1000VWithSafetyOn) {
  struct Case {
    PageId page;
    int safety;
    bool atLeast1000V;
    int input152;
    bool stops;
  };
  // The first case meets all the conditions and stops. Each of the others changes just one of
  // them: closed input, lower voltage, safety off, another page.
  const Case cases[] = {{kHvPage, 1, true, 1, true}, {kHvPage, 1, true, 0, false}, {kHvPage, 1, false, 1, false},
                        {kHvPage, 0, true, 1, false}, {kRisoPage, 1, true, 1, false}};
  // The page keeps its answers once it is added, so the voltage answer reads a shared value that
  // each case can change.
  auto atLeast1000V = std::make_shared<bool>(false);
  KeyAnswers hv;
  hv.traits.safetyInputGuardsRun = true;
  hv.testVoltageAtLeast1000V = [atLeast1000V](UserControl&) { return *atLeast1000V; };
  AddPage(kHvPage, hv);
  AddPage(kRisoPage);
  auto safety = HoldSetting(kSelectProbeModePage, 48, 0);
  RecordRun(kRisoPage);
  RecordRun(kHvPage);
  Construct(Build::Ceddk);
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(PageSlot(c.page)) + " safety " + std::to_string(c.safety) + " >=1000V " +
                 std::to_string(c.atLeast1000V) + " input " + std::to_string(c.input152));
    // Closes the input and lets one poll see it, so an open input from the previous case cannot
    // stop this run before its own conditions are set.
    Pin(ceddk_pin::kSafetyInput, 0);
    Polls(1);
    calls_->list.clear();
    safety->store(c.safety);
    *atLeast1000V = c.atLeast1000V;
    Show(c.page);
    SetRunning();
    Pin(ceddk_pin::kSafetyInput, c.input152);
    Polls(2);
    // The stop is recorded with the page's slot, so a stop sent to another page would not count.
    EXPECT_EQ(calls_->Has("stop " + std::to_string(PageSlot(c.page))), c.stops);
    // In the cases without a stop the run is still on and would carry over into the next one.
    instrument::Run().MeasurementRunning = false;
  }
}

}  // namespace
}  // namespace hard_keys_test

// The insulation resistance and HV flash pages of the real Kalvor program
// against the board's fault scenarios (sim/board/scenarios), driven through
// the panel: each board code's text and what it ends or blocks, the HV
// alarm state reached three ways, the HV password lock and the safety
// contact, which are the page's own and reach nothing on the board line.
#include <string>
#include <vector>

#include "platform/draw/canvas.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr const char* kRisoEntry = ">01S499::012";
constexpr const char* kRisoStart = ">01S420::252";  // 500 V, manual
constexpr const char* kRisoEnd = ">01E400::236";
constexpr const char* kHvRead = ">01R700::252";
constexpr const char* kHvStop = ">01E799::001";
constexpr const char* kRefusal = "BeepDisabled_\n";
constexpr const char* kHvWarningSound = "HV warning.wav";
constexpr int kSafetyContactPin = 49;
constexpr int kSpeakerPin = 45;

// The SAFETY setting on.
std::string SafetyOn() { return "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 48"; }

class KalvorInsulationCodesTest : public BoardPageTest {
 protected:
  // Page 3 shown on a board playing `scenario`, and a 500 V manual run started.
  void StartRisoRun(const std::string& scenario) {
    ASSERT_NO_FATAL_FAILURE(StartOnPage(3, ScenarioRules(scenario)));
    ASSERT_TRUE(board_->WaitForLine(kRisoEntry, 10000)) << "showing page 3 never entered the function";
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(kRisoStart) > 0; }))
        << "START never sent the 500 V manual start";
  }

  // Page 4 on a board playing `rules`, with `statements` applied first.
  void StartHvPage(const std::string& rules, const std::vector<std::string>& statements = {}) {
    ASSERT_NO_FATAL_FAILURE(StartOnPage(4, rules, statements));
  }
  // The test voltage chosen on the U TEST tab: the second preset (1000 V),
  // moved by `steps` volts with the step keys (up for a positive number).
  void ChooseTestVoltageFrom1000(int steps = 0) {
    ASSERT_EQ(Panel("click UTest").back(), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("StandardLimit2").empty(); }, 5000))
        << "the U TEST tab never opened";
    ASSERT_EQ(Panel("click StandardLimit2").back(), "ok");
    for (int i = 0; i < steps; ++i) ASSERT_EQ(Panel("click LimitIncrement").back(), "ok");
    for (int i = 0; i > steps; --i) ASSERT_EQ(Panel("click LimitDecrement").back(), "ok");
    ASSERT_EQ(Panel("click Measurement").back(), "ok");
    const std::string volts = std::to_string(1000 + steps);
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 23") == volts; }, 5000))
        << "leaving the tab never stored " << volts << " V";
  }
  // The access code typed on the keypad that START opened.
  void Unlock() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("OstanekTexta", "\"****\""); }))
        << "START never opened the keypad";
    ASSERT_NO_FATAL_FAILURE(TypeOnPad("1234"));
    ASSERT_EQ(Panel("click EnterButton").back(), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("correctProbes").empty(); }, 5000))
        << "the access code never opened the probe question";
  }
  // The first START asks for the probe, YES makes the page READY.
  void MakeReady() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
        << "the first START never asked for the probe";
    ASSERT_EQ(Panel("click MessageYes").back(), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "READY"); }, 5000))
        << "YES never showed READY";
  }
  // START held for `ms` in READY runs the test; the start frame went out.
  // START held (for `ms`, or with 0 until ReleaseHolds) until the start frame went out.
  void HoldToRun(int ms = 0) {
    ASSERT_NO_FATAL_FAILURE(HoldPin(kStartPin, 0, ms));
    ASSERT_TRUE(board_->WaitForLine(">01S70*", 10000)) << "holding START never sent the start frame";
  }
  // The read requests the board has received.
  int Reads() { return CountReceived(kHvRead); }
  // Waits until `more` further read requests came, as a sign that the test
  // went on that long.
  void WaitForMoreReads(int more) {
    const int target = Reads() + more;
    EXPECT_TRUE(testing_support::WaitFor([&] { return Reads() >= target; }, 10000))
        << "the read requests stopped at " << Reads();
  }
  // Nothing reached the board for the HV test: no limit, preparation or start frame.
  void ExpectNothingSentForHv() {
    for (const std::string& l : board_->Received()) {
      EXPECT_TRUE(l.rfind(">01P70", 0) != 0 && l.rfind(">01S70", 0) != 0) << "the board received " << l;
    }
  }
  // The last HV warning sound entry of dev/sound.log is its looped play:
  // no stop came after it.
  bool HvWarningLoops() {
    std::string last;
    for (const std::string& l : testing_support::LinesWithoutTimes(temp_.Read("dev/sound.log"))) {
      if (l == "stop" || l.find(kHvWarningSound) != std::string::npos) last = l;
    }
    return last.find(kHvWarningSound) != std::string::npos;
  }
  // The pixels of a picture taken by Snap that are clearly red.
  int RedPixels(const std::string& picture, const platform::draw::Box& box) {
    auto canvas = platform::draw::Canvas::ReadPng(root_ + "/" + picture + ".png");
    if (!canvas) return 0;
    int n = 0;
    for (int y = int(box.y); y < int(box.y + box.height); ++y) {
      for (int x = int(box.x); x < int(box.x + box.width); ++x) {
        const std::uint32_t p = canvas->Pixel(x, y);
        n += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
      }
    }
    return n;
  }
  // The keypad's entry as shown.
  std::string Entry() { return Line("OstanekTexta"); }
  // How often `text` stands in a log, for the message on failure.
  std::string Logs() {
    return "sound log:\n" + temp_.Read("dev/sound.log") + "debug log:\n" + kalvor_.DebugLog();
  }
  void TypeOnPad(const std::string& digits) {
    for (char d : digits) ASSERT_EQ(Panel(std::string("click Key") + d).back(), "ok");
  }
};

// ---- Insulation resistance -----------------------------------------------------------

struct RisoCodeCase {
  const char* scenario;
  const char* text;
};

class KalvorRisoCodeTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<RisoCodeCase> {};

// A board error shows its text and ends the run at once: the end frame goes
// out without START, and no verdict is given.
TEST_P(KalvorRisoCodeTest, TheErrorShowsItsTextAndEndsTheRun) {
  const RisoCodeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartRisoRun(c.scenario));
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(c.text); }, 10000))
      << "the warning \"" << c.text << "\" never showed";
  EXPECT_TRUE(board_->WaitForLine(kRisoEnd, 10000)) << "the error never ended the run";
  EXPECT_EQ(CountReceived(kRisoEnd), 1);
  EXPECT_TRUE(Line("resulticon.OK").empty() && Line("resulticon.NOTOK").empty()) << "an error gives no verdict";
}

INSTANTIATE_TEST_SUITE_P(Codes, KalvorRisoCodeTest,
                         testing::Values(RisoCodeCase{"riso-400", "Test voltage could not be reached."},
                                         RisoCodeCase{"riso-401", "Test voltage could not be reached."},
                                         RisoCodeCase{"riso-402", "Test voltage could not be reached."},
                                         RisoCodeCase{"riso-407", "Test voltage could not be reached."},
                                         RisoCodeCase{"riso-499", "HV error. Test stopped."}),
                         [](const testing::TestParamInfo<RisoCodeCase>& i) {
                           return "K" + std::string(i.param.scenario).substr(5);
                         });

// K405 shows RAMPING in red and blocks START (refusal sound, the run goes
// on) until K403, after which START ends the run and starts the next.
TEST_F(KalvorInsulationCodesTest, StartIsBlockedFrom405Until403) {
  ASSERT_NO_FATAL_FAILURE(StartRisoRun("riso-405-then-403"));
  WaitShows("RampingText", "\"RAMPING\"", 5000);
  // RAMPING in red at the place the XAML gives it: 300,96, 170 x 24.
  ASSERT_NO_FATAL_FAILURE(Snap("riso-405"));
  EXPECT_GT(RedPixels("riso-405", {300, 96, 170, 24}), 20) << "RAMPING is not drawn in red";
  const std::size_t refusals = CountDebug(kRefusal);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountDebug(kRefusal) > refusals; }))
      << "START after 405 never gave the refusal sound";
  EXPECT_EQ(CountReceived(kRisoEnd), 0) << "a blocked START does not end the run";

  // K403 comes on the first read request, three seconds late.
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Shows("RampingText", "RAMPING"); }, 10000))
      << "403 never took the red text away";
  WaitShows("rezultat.textBlock", "\"85.3\"");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(kRisoEnd) > 0; }, 8000))
      << "after 403 START never ended the run";
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(kRisoStart) == 2; }, 8000))
      << "after 403 START never started the next run";
}

// ---- HV flash: board codes ----------------------------------------------------------

// K700 trips the test: a new thread stops it while START is still held, the
// verdict is NOT OK, and SAVE stores ">" with the trip limit.
TEST_F(KalvorInsulationCodesTest, HvTripFailsStopsAndIsSavedAsOverTheLimit) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage(ScenarioRules("hv-700-trip")));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  const std::size_t bad = CountDebug(kBadSoundAsked);
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  EXPECT_TRUE(board_->WaitForLine(kHvStop, 5000)) << "the trip never stopped the test";
  WaitShows("statusicon.NOTOK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kBadSoundAsked) > bad; }, 3000))
      << "no bad-result sound";
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 5000))
      << "the outputs never went back to idle";
  ASSERT_NO_FATAL_FAILURE(Snap("hv-trip"));

  ReleaseHolds();
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000, 5))
      << "SAVE never opened the save page";
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT count(*) FROM HVFlashResults") == "1"; }, 8000))
      << "SAVE on the save page stored no HV row";
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || Result_ID || '|' || Customer_ID FROM HVFlashResults JOIN "
                  "Measurement USING (Measurement_ID)"),
            ">1 mA|1.0|7")
      << "the trip limit is the first preset, 1 mA";
  EXPECT_EQ(CountReceived(">01P700:1:043"), 2);
}

// K710 passes the test: stopped while START is still held, verdict OK.
TEST_F(KalvorInsulationCodesTest, HvPassStopsWithTheGoodVerdict) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage(ScenarioRules("hv-710-pass")));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  const std::size_t good = CountDebug(kGoodSoundAsked);
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  EXPECT_TRUE(board_->WaitForLine(kHvStop, 5000)) << "the pass never stopped the test";
  WaitShows("statusicon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kGoodSoundAsked) > good; }, 5000))
      << "no good-result sound";
}

// K703: text 207 hides itself after two seconds; the test is stopped.
TEST_F(KalvorInsulationCodesTest, HvWarning703StopsAndHidesItself) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage(ScenarioRules("hv-703")));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("Probe released. Test stopped."); }, 5000))
      << "text 207 never showed";
  EXPECT_TRUE(board_->WaitForLine(kHvStop, 5000)) << "703 never stopped the test";
  EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows("Probe released. Test stopped."); }, 6000))
      << "text 207 never hid itself";
}

// PULSE (mode 18): the board's own K780 about a second after the start
// ends the test while START is still held; the page then stops it. (The
// verdict needs a current reading, which the pulse may end before.)
TEST_F(KalvorInsulationCodesTest, HvPulseIsEndedByTheBoardsStopReport) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage("", {"UPDATE Settings SET SettingValue = '18' WHERE SettingID = 22"}));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  EXPECT_TRUE(board_->WaitForLine(">01S707:*", 1000)) << "not the PULSE start of the apparent current";
  EXPECT_TRUE(board_->WaitForLine(kHvStop, 5000)) << "the board's 780 never ended the pulse";
  EXPECT_TRUE(testing_support::WaitFor(
      [&] { return CountDebug("HVFlashUI::OnMeasurementEnded()\n") == 1 && LastLevel(69) == 1 && LastLevel(55) == 0; },
      5000))
      << "the page never ended the test while START was held";
}

struct OverLimitCase {
  const char* scenario;
  int characteristic;  // 0 APP, 1 REAL
  const char* shown;   // in the result box after the code
};

class KalvorHvOverLimitTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<OverLimitCase> {};

// 705 (APP) and 706 (REAL) put ">" and the limit (the first preset, 1 mA)
// into the result box, each
// only with its own characteristic; the other leaves the reading shown.
TEST_P(KalvorHvOverLimitTest, OnlyItsOwnCharacteristicShowsOverTheLimit) {
  const OverLimitCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartHvPage(
      ScenarioRules(c.scenario),
      {"UPDATE Settings SET SettingValue = '" + std::to_string(c.characteristic) + "' WHERE SettingID = 37"}));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  // The code comes with the first read answer; two more answered requests
  // show it was handled.
  ASSERT_TRUE(testing_support::WaitFor([&] { return Reads() >= 1; }, 5000));
  WaitForMoreReads(2);
  WaitShows("rezultat.textBlock", std::string("\"") + c.shown + "\"", 3000);
  EXPECT_EQ(CountReceived(kHvStop), 0) << "an over-limit code stops nothing while START is held";
}

INSTANTIATE_TEST_SUITE_P(Codes, KalvorHvOverLimitTest,
                         testing::Values(OverLimitCase{"hv-705", 0, ">1"}, OverLimitCase{"hv-705", 1, "1"},
                                         OverLimitCase{"hv-706", 1, ">1"}, OverLimitCase{"hv-706", 0, "1"}),
                         [](const testing::TestParamInfo<OverLimitCase>& i) {
                           return std::string(i.param.scenario).substr(3) + (i.param.characteristic ? "Real" : "App");
                         });

struct SafetyCodeCase {
  const char* scenario;
  const char* text;
};

class KalvorHvSafetyCodeTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<SafetyCodeCase> {};

// 798 and 799 show their texts with the warning header that stays and hide
// READY; the page asks for no stop.
TEST_P(KalvorHvSafetyCodeTest, ShowsItsTextAndRequestsNoStop) {
  const SafetyCodeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartHvPage(ScenarioRules(c.scenario)));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(c.text); }, 5000))
      << "\"" << c.text << "\" never showed";
  WaitForMoreReads(3);
  EXPECT_EQ(CountReceived(kHvStop), 0) << "the page requested a stop";
  EXPECT_TRUE(MessageShows(c.text)) << "the warning does not hide itself";
  EXPECT_FALSE(Shows("ReadyText", "READY"));
}

INSTANTIATE_TEST_SUITE_P(Codes, KalvorHvSafetyCodeTest,
                         testing::Values(SafetyCodeCase{"hv-798", "Dangerous voltage on the terminals!"},
                                         SafetyCodeCase{"hv-799", "Voltage on the test terminals. Test stopped."}),
                         [](const testing::TestParamInfo<SafetyCodeCase>& i) {
                           return "K" + std::string(i.param.scenario).substr(3);
                         });

// ---- HV flash: the alarm state --------------------------------------------------------

struct AlarmCase {
  const char* name;
  const char* scenario;
  int holdMs;  // how long START is held; 0 until the test lets go
};

class KalvorHvAlarmTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<AlarmCase> {};

// The board's 701, a stop the board never confirms and a board that stops
// answering all end in the same alarm: text 204, the looped HV warning
// sound, the speaker on and the hardware keys ignored.
TEST_P(KalvorHvAlarmTest, EndsInTheAlarmState) {
  const AlarmCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartHvPage(ScenarioRules(c.scenario)));
  ASSERT_NO_FATAL_FAILURE(MakeReady());
  ASSERT_NO_FATAL_FAILURE(HoldToRun(c.holdMs));
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("DANGER: high voltage fault. Test stopped."); },
                                       20000))
      << "text 204 never showed";
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(kSpeakerPin) == 1; }, 5000)) << "the speaker is off";
  EXPECT_TRUE(HvWarningLoops()) << "the HV warning sound is not looping; " << Logs();
  ReleaseHolds();
  EXPECT_FALSE(kalvor_.PressKeyUntil("FUNCTION", [&] { return kalvor_.ShownPage() != 4; }, 1500, 2))
      << "a hardware key was taken in the alarm state";
  EXPECT_TRUE(MessageShows("DANGER: high voltage fault. Test stopped."));
  EXPECT_TRUE(HvWarningLoops()) << "a key stopped the HV warning sound";
}

INSTANTIATE_TEST_SUITE_P(Ways, KalvorHvAlarmTest,
                         testing::Values(AlarmCase{"BoardFault701", "hv-701", 0},
                                         AlarmCase{"StopNeverConfirmed", "hv-no-stop-ack", 1500},
                                         AlarmCase{"BoardFallsSilent", "hv-silent", 0}),
                         [](const testing::TestParamInfo<AlarmCase>& i) { return i.param.name; });

// ---- HV flash: the password lock ------------------------------------------------------

// With SAFETY on the first START opens the keypad; digits show masked, a
// fifth digit and Backspace on an empty entry are refused, a wrong code
// hides the pad with the refusal sound, and the access code (1234, written
// by scripts/device) opens the probe question. Nothing reaches the board.
TEST_F(KalvorInsulationCodesTest, HvPasswordLockThroughThePanel) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage("", {SafetyOn()}));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("OstanekTexta", "\"****\""); }))
      << "START never opened the keypad";
  EXPECT_TRUE(Line("correctProbes").empty());

  std::size_t refusals = CountDebug(kRefusal);
  ASSERT_EQ(Panel("click KeyAMD").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kRefusal) > refusals; }, 3000))
      << "Backspace on an empty entry was not refused";

  // Typed by touch and on the keyboard (PS/2 make codes of 9, 9), masked.
  ASSERT_NO_FATAL_FAILURE(TypeOnPad("99"));
  ASSERT_EQ(Panel("scan 0x46 0x46").back(), "ok");
  WaitShows("OstanekTexta", "\"\u2022\u2022\u2022\u2022\"", 3000);
  refusals = CountDebug(kRefusal);
  ASSERT_NO_FATAL_FAILURE(TypeOnPad("9"));
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kRefusal) > refusals; }, 3000))
      << "a fifth digit was not refused";
  refusals = CountDebug(kRefusal);
  ASSERT_EQ(Panel("click EnterButton").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Entry().empty(); }, 3000)) << "a wrong code left the pad up";
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kRefusal) > refusals; }, 3000))
      << "a wrong code gave no refusal sound";
  EXPECT_TRUE(Line("correctProbes").empty()) << "a wrong code opened the probe question";

  // EXIT closes the open pad and does nothing else.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("OstanekTexta", "\"****\""); }))
      << "START never opened the keypad again";
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Entry().empty(); })) << "EXIT never closed the pad";
  EXPECT_EQ(kalvor_.ShownPage(), 4);

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("OstanekTexta", "\"****\""); }));
  ASSERT_NO_FATAL_FAILURE(TypeOnPad("12"));
  ASSERT_EQ(Panel("scan 0x26 0x25").back(), "ok");
  WaitShows("OstanekTexta", "\"\u2022\u2022\u2022\u2022\"", 3000);
  ASSERT_EQ(Panel("scan 0x5a").back(), "ok");  // the keyboard's Enter
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Line("correctProbes").empty(); }, 5000))
      << "the right code never opened the probe question";
  EXPECT_TRUE(Entry().empty());
  ExpectNothingSentForHv();
}

// With SAFETY off from start-up START never opens the keypad.
TEST_F(KalvorInsulationCodesTest, HvWithoutSafetyStartGoesStraightToTheProbe) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage(""));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
      << "START never asked for the probe";
  EXPECT_TRUE(Entry().empty()) << "the keypad opened";
}

// ---- HV flash: the safety contact -------------------------------------------------------

// SAFETY on, 1001 V, the contact open at START in READY: text 316 hidden
// again after 2 s, the error sound, outputs idle, nothing sent.
TEST_F(KalvorInsulationCodesTest, HvSafetyContactOpenRefusesTheStart) {
  ASSERT_NO_FATAL_FAILURE(StartHvPage("", {SafetyOn()}));
  ASSERT_NO_FATAL_FAILURE(ChooseTestVoltageFrom1000(1));
  ASSERT_NO_FATAL_FAILURE(Unlock());
  EXPECT_FALSE(Line("probe2").empty()) << "1001 V takes the second probe";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY", 5000);
  ASSERT_NO_FATAL_FAILURE(SetPin(kSafetyContactPin, 1));
  // The error sound is asked for (the key sound just before may keep it
  // from playing within 200 ms).
  const std::size_t errors = CountDebug("PlayError_\n");
  const char* text = "HV probe open. Close the probe to test above 1000 V.";
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return MessageShows(text); })) << "text 316 never showed";
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug("PlayError_\n") > errors; }, 3000))
      << "no error sound";
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 3000))
      << "the outputs did not go back to idle";
  EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows(text); }, 6000)) << "text 316 never hid itself";
  ExpectNothingSentForHv();
}

struct ContactCase {
  const char* name;
  bool safety;
  int voltsFrom1000;
  bool stops;
};

class KalvorHvContactTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<ContactCase> {};

// The safety contact opened while the test runs stops it within one poll
// above 1000 V with SAFETY on, and not at 1000 V or below or SAFETY off.
TEST_P(KalvorHvContactTest, OpeningTheContactDuringTheTest) {
  const ContactCase& c = GetParam();
  std::vector<std::string> statements;
  if (c.safety) statements.push_back(SafetyOn());
  ASSERT_NO_FATAL_FAILURE(StartHvPage("", statements));
  ASSERT_NO_FATAL_FAILURE(ChooseTestVoltageFrom1000(c.voltsFrom1000));
  if (c.safety) {
    ASSERT_NO_FATAL_FAILURE(Unlock());
    ASSERT_EQ(Panel("click MessageYes").back(), "ok");
    WaitShows("ReadyText", "READY", 5000);
  } else {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
  }
  ASSERT_NO_FATAL_FAILURE(HoldToRun());
  ASSERT_TRUE(testing_support::WaitFor([&] { return Reads() >= 2; }, 5000)) << "the test never polled";
  ASSERT_NO_FATAL_FAILURE(SetPin(kSafetyContactPin, 1));
  if (c.stops) {
    EXPECT_TRUE(board_->WaitForLine(kHvStop, 10000)) << "the open contact never stopped the test";
  } else {
    WaitForMoreReads(3);
    EXPECT_EQ(CountReceived(kHvStop), 0) << "the open contact stopped the test";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KalvorHvContactTest,
                         testing::Values(ContactCase{"SafetyOnAt1001V", true, 1, true},
                                         ContactCase{"SafetyOnAt1000V", true, 0, false},
                                         ContactCase{"SafetyOnAt999V", true, -1, false},
                                         ContactCase{"SafetyOffAt1001V", false, 1, false}),
                         [](const testing::TestParamInfo<ContactCase>& i) { return i.param.name; });

// The CEDDK hardware reads its safety input on pin 152 in its own key poll:
// opened during a test above 1000 V with SAFETY on it stops the test; at
// 1000 V or below it does not.
class KalvorHvCeddkSafetyTest : public KalvorInsulationCodesTest, public testing::WithParamInterface<ContactCase> {
 protected:
  KalvorHvCeddkSafetyTest() {
    deviceConfig_ = "ceddk";
    program_ = "Kalvor-ceddk";
  }
  static constexpr int kCeddkStartPin = 170, kCeddkSafetyPin = 152;
};

TEST_P(KalvorHvCeddkSafetyTest, OpeningTheSafetyInputDuringTheTest) {
  const ContactCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartHvPage("", {SafetyOn()}));
  ASSERT_NO_FATAL_FAILURE(ChooseTestVoltageFrom1000(c.voltsFrom1000));
  ASSERT_NO_FATAL_FAILURE(Unlock());
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY", 5000);
  ASSERT_NO_FATAL_FAILURE(HoldPin(kCeddkStartPin, 0, 0));
  ASSERT_TRUE(board_->WaitForLine(">01S70*", 10000)) << "holding START never sent the start frame";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Reads() >= 2; }, 5000)) << "the test never polled";
  ASSERT_NO_FATAL_FAILURE(SetPin(kCeddkSafetyPin, 1));
  if (c.stops) {
    EXPECT_TRUE(board_->WaitForLine(kHvStop, 10000)) << "the open safety input never stopped the test";
  } else {
    WaitForMoreReads(3);
    EXPECT_EQ(CountReceived(kHvStop), 0) << "the open safety input stopped the test";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KalvorHvCeddkSafetyTest,
                         testing::Values(ContactCase{"At1001V", true, 1, true},
                                         ContactCase{"At1000V", true, 0, false},
                                         ContactCase{"At999V", true, -1, false}),
                         [](const testing::TestParamInfo<ContactCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

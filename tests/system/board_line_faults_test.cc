// The board's line at its worst, through the real Kalvor program driven by
// the panel with the board simulator on COM1: a reading cut by noise and
// followed by the next one, and a board that stops answering after a good
// reading, on a stand-alone page and in an auto-test run.
#include <string>
#include <vector>

#include "tests/system/auto_menu_test.h"

namespace system_test {
namespace {

class KalvorBoardLineTest : public AutoMenuTest {
 protected:
  bool TabsEnabled() { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }
  // START until the run has ended (the tabs are enabled again).
  void StopRun() {
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return TabsEnabled(); }, 8000)) << "the run never ended";
  }
  std::vector<std::string> VerdictIcons() {
    std::vector<std::string> shown;
    for (const char* icon : {"OK", "OKS", "NOTOK"}) {
      if (!Line(std::string("statusicon.") + icon).empty()) shown.push_back(icon);
    }
    return shown;
  }
};

// ---- A line cut by noise ---------------------------------------------------------------

struct NoisyLineCase {
  const char* name;
  const char* reading;  // the bytes of R000 as the board sends them, with the scenario's escapes
  const char* shown;    // the result box's text, as `show` quotes it
  const char* icon;     // the verdict icon
};

class KalvorNoisyLineTest : public KalvorBoardLineTest, public testing::WithParamInterface<NoisyLineCase> {};

// The standard 2-wire limit of a new device passes 0.10 ohm and fails 5 ohm;
// the current is the nominal 200 mA, so a pass is the plain OK.
TEST_P(KalvorNoisyLineTest, TwoWireShowsAndJudgesTheLastWholeLine) {
  // A line cut by noise and followed by the next reading was read as one
  // line: the cut ">10R000:0." and a 5 ohm reading after it showed 0.00 with
  // PASS and the good-result sound.
  const NoisyLineCase& c = GetParam();
  const std::string reading = std::string("send ") + c.reading + "\\r\\n\n";
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({}, "on >01S000::246\n  delay 50\n  reply >10K007::\n  delay 300\n  " +
                                                    reading + "  delay 20\n  reply >10R001:0.200:\n"
                                                    "on >01R000::245\n  " + reading));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  PressStart(">01S000::246");
  WaitShows("RPE2WireIm", "\"200\"");
  StopRun();
  const std::string icon = c.icon;
  const char* sound = icon == "NOTOK" ? kBadSoundAsked : kGoodSoundAsked;
  const char* other = icon == "NOTOK" ? kGoodSoundAsked : kBadSoundAsked;
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(">01E000::232", sound) > 0; }, 5000))
      << sound << " was never asked for after the end";
  EXPECT_EQ(CountDebugAfterSent(">01E000::232", other), 0u) << other << " was asked for";
  EXPECT_TRUE(Shows("rezultat.textBlock", c.shown)) << Line("rezultat.textBlock");
  EXPECT_EQ(VerdictIcons(), std::vector<std::string>{icon});
}

INSTANTIATE_TEST_SUITE_P(
    Readings, KalvorNoisyLineTest,
    testing::Values(NoisyLineCase{"WholeLine", ">10R000:5.000:232", "\"5.00\"", "NOTOK"},
                    NoisyLineCase{"NoiseByteThenLine", "\\xFF>10R000:5.000:232", "\"5.00\"", "NOTOK"},
                    NoisyLineCase{"CutLineNoiseByteAndLine", ">10R000:0.\\xFF>10R000:5.000:232", "\"5.00\"",
                                  "NOTOK"},
                    NoisyLineCase{"CutLineAndLine", ">10R000:0.>10R000:5.000:232", "\"5.00\"", "NOTOK"},
                    NoisyLineCase{"CutFailingLineAndPassingLine", ">10R000:5.\\xFF>10R000:0.100:000", "\"0.10\"",
                                  "OK"}),
    [](const testing::TestParamInfo<NoisyLineCase>& i) { return i.param.name; });

// ---- A board that stops answering --------------------------------------------------------

TEST_F(KalvorBoardLineTest, TwoWireRunWhoseBoardFallsSilentGivesNoVerdictAndStoresNothing) {
  // A run whose board stopped answering after a good reading ended with that
  // reading: the page said the board does not answer, then passed 0.13 ohm
  // and SAVE stored it as a pass.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({}, ScenarioRules("rpe2-silent-after-reading")));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  PressStart(">01S000::246");
  WaitShows("rezultat.textBlock", "\"0.13\"");
  const std::size_t key = CountDebug(kKeySoundAsked), good = CountDebug(kGoodSoundAsked);
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("The measurement board does not answer."); },
                                       20000))
      << "the silent board was never reported";
  // The end of the run enables the tabs and asks for a sound: a pass's, or
  // the key sound when there is nothing to judge. (The message itself asks
  // for the bad-result sound as its alarm.)
  EXPECT_TRUE(testing_support::WaitFor(
      [&] {
        return TabsEnabled() && (CountDebug(kKeySoundAsked) > key || CountDebug(kGoodSoundAsked) > good);
      },
      10000))
      << "the run never ended";
  EXPECT_EQ(CountDebug(kGoodSoundAsked), good) << "the reading from before the silence passed";
  EXPECT_TRUE(Shows("rezultat.textBlock", "\"\"")) << Line("rezultat.textBlock");
  EXPECT_EQ(VerdictIcons(), std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(Snap("rpe2-board-silent"));
  EXPECT_FALSE(board_->ReceivedBytes().find(">01E000::232") != std::string::npos)
      << "a run the board gave up on sends no end frame";
  SaveRefused(1, "No stored measurements.");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

// A manual RPE 4-wire step (MODE 0) of test `test` against a standard limit
// of 1.000 ohm (LimitMode 2).
std::string ManualRpe4Step(int id, int test) {
  return "INSERT INTO AUTOStep (ID, TYPE, I_PARAM1_NAME, I_PARAM1_VALUE, I_PARAM2_NAME, I_PARAM2_VALUE, "
         "I_PARAM3_NAME, I_PARAM3_VALUE, I_PARAM4_NAME, I_PARAM4_VALUE, F_PARAM1_NAME, F_PARAM1_VALUE, "
         "I_PARAM5_NAME, I_PARAM5_VALUE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (" +
         std::to_string(id) +
         ", 2, 'MODE', 0, 'TIMER VALUE', 3, 'TIMER Butt', 0, 'LimitMode', 2, 'LIMIT', 1.000000, "
         "'LIMIT BUTTON', 0, " +
         std::to_string(test) + ", 0, -999)";
}

TEST_F(KalvorBoardLineTest, AutoStepWhoseBoardFallsSilentStoresNoPass) {
  // A step whose board stopped answering was stored as a PASS: the page said
  // the board does not answer, then saved the step with the reading from
  // before the silence (0.13 ohm against 1.00 ohm, MEAS_PASSED 1) and counted
  // it in the run's passes.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {ManualRpe4Step(11, 1), ManualRpe4Step(12, 1), AutoTestRow(1, "ALPHA", {11, 12})},
      ScenarioRules("rpe4-step-silent-after-reading")));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  ASSERT_NO_FATAL_FAILURE(OpenRunMode());
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: ALPHA\""); }, 5000))
      << "ENTER never opened the run's steps; the header shows " << Line("Header");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000))
      << "START on the AUTO menu never showed the step's page";
  PressStart(">01S110::248");
  WaitShows("rezultat.textBlock", "\"0.130\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("No answer from the measurement board."); }, 20000))
      << "the silent board was never reported";
  EXPECT_FALSE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 3000))
      << "the step went back to the AUTO menu as if it had been stored";
  EXPECT_TRUE(Shows("rezultat.textBlock", "\"\"")) << Line("rezultat.textBlock");
  EXPECT_EQ(VerdictIcons(), std::vector<std::string>{});
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 2"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE MEAS_PASSED != 0 AND Measurement_Type != 49"), "0");
  EXPECT_EQ(Counts(), "0|0|0") << "the run's counts moved";
  EXPECT_EQ(testing_support::Count(kalvor_.DebugLog(), "SaveMeasurement::SaveThread"), 0u);
}

// A clamp step (the low range) whose board falls silent after its first
// reading: a function without a no-answer code of its own.
TEST_F(KalvorBoardLineTest, ClampStepWhoseBoardFallsSilentStoresNoPass) {
  const auto clampStep = [](int id) {
    return "INSERT INTO AUTOStep (ID, TYPE, I_PARAM1_NAME, I_PARAM1_VALUE, F_PARAM1_NAME, F_PARAM1_VALUE, "
           "I_PARAM4_NAME, I_PARAM4_VALUE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (" +
           std::to_string(id) + ", 6, 'RANGE', 0, 'LIMITA', 3.5, 'SEL LIM BUTT', 0, 1, 0, -999)";
  };
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {clampStep(11), clampStep(12), AutoTestRow(1, "ALPHA", {11, 12})},
      "on >01S900::255\n  delay 100\n  reply >10R900:0.002:\non >01R900::254\n"));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  ASSERT_NO_FATAL_FAILURE(OpenRunMode());
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: ALPHA\""); }, 5000))
      << "ENTER never opened the run's steps; the header shows " << Line("Header");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 6; }, 4000))
      << "START on the AUTO menu never showed the step's page";
  PressStart(">01S900::255");
  WaitShows("rezultat.textBlock", "\"2.0\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("The measurement board does not answer."); }, 20000))
      << "the silent board was never reported";
  EXPECT_FALSE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 3000))
      << "the step went back to the AUTO menu as if it had been stored";
  EXPECT_TRUE(Shows("rezultat.textBlock", "\"\"")) << Line("rezultat.textBlock");
  EXPECT_EQ(VerdictIcons(), std::vector<std::string>{});
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 6"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE MEAS_PASSED != 0 AND Measurement_Type != 49"), "0");
  EXPECT_EQ(Counts(), "0|0|0") << "the run's counts moved";
  EXPECT_EQ(testing_support::Count(kalvor_.DebugLog(), "SaveMeasurement::SaveThread"), 0u);
}

}  // namespace
}  // namespace system_test

// The insulation resistance and HV flash tests of the real Kalvor program,
// driven through the panel with the board simulator on COM1: the frames on
// the line, the values and verdicts on the screen, the HV probe question,
// READY and the hold-to-run test, the stored result and a picture of each
// page with its result.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorInsulationTest : public BoardPageTest {
 protected:
  // A device that starts on `page` with the customer to save under and the
  // given integer settings.
  void Start(int page, const std::vector<std::pair<int, int>>& settings = {}) {
    std::vector<std::string> statements;
    for (const auto& [id, value] : settings) {
      statements.push_back("UPDATE Settings SET SettingValue = '" + std::to_string(value) +
                           "' WHERE SettingID = " + std::to_string(id));
    }
    ASSERT_NO_FATAL_FAILURE(StartOnPage(page, "", statements));
  }

  // How many lines the board received that start with `prefix`.
  int CountStarting(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : board_->Received()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  bool Received(const std::string& prefix) { return CountStarting(prefix) > 0; }
  // START held down on its pin, as a user's finger holds it for a
  // hold-to-run test, until the test has run: `started` holds and the board
  // has had the running test's read request twice, so its first readings
  // were taken. Then START is let go. A hold of a fixed time ended, on a busy
  // machine, before the first readings (the run then ends without a result:
  // no verdict, nothing SAVE could refuse) or even before the start frame.
  void HoldStartUntilRun(const std::function<bool()>& started, const std::string& what) {
    ASSERT_NO_FATAL_FAILURE(HoldPin(kStartPin, 0, 0));
    EXPECT_TRUE(testing_support::WaitFor([&] { return started() && CountStarting(">01R700::252") >= 2; }, 15000))
        << what;
    ReleaseHolds();
  }
};

TEST_F(KalvorInsulationTest, ManualRunShowsItsValuesAVerdictAndIsStored) {
  ASSERT_NO_FATAL_FAILURE(Start(3));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Received(">01S499::012"); }, 10000))
      << "showing page 3 never entered the function on the board";
  const std::size_t goodBefore = CountDebug(kGoodSoundAsked);

  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Received(">01S420::252"); }))
      << "START never sent the 500 V manual start";
  WaitShows("RISOVoltage", "\"1025\"");
  WaitShows("rezultat.textBlock", "\"85.3\"");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Received(">01E400::236"); }, 8000))
      << "START never ended the run";
  WaitShows("resulticon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kGoodSoundAsked) > goodBefore; }, 5000))
      << "the good-result sound never played";
  EXPECT_EQ(CountStarting(">01S499::012"), 1) << "a run does not enter the function again";
  Snap("riso-result");

  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "no save page";
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT count(*) FROM RISOResults") == "1"; }, 8000))
      << "SAVE on the save page stored no insulation row";
  EXPECT_EQ(Query("SELECT Voltage || '|' || MODE || '|' || Result_ID_TEXT || '|' || Voltage_TEXT || '|' || "
                  "ifnull(TIMER_VALUE_TEXT, 'NULL') || '|' || ifnull(V0nom_TEXT, 'NULL') FROM RISOResults"),
            "2|0|85.3 M_|500 V|NULL|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE || '|' || length(MEASUREMENT_HEX) FROM Measurement"), "20|161");

  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 3; }, 10000)) << "no return to page 3";
  EXPECT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return Received(">01E499::254"); }))
      << "leaving for the function menu never left the function on the board";
}

TEST_F(KalvorInsulationTest, HvProbeQuestionReadyAndAHoldToRunTest) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  EXPECT_EQ(LastLevel(69), 1) << "page 4 shown: outputs idle";
  EXPECT_EQ(LastLevel(55), 0);

  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
      << "the first START never asked for the probe";
  EXPECT_FALSE(Line("probe1").empty()) << "250 V takes the first probe";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY");
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 0 && LastLevel(55) == 1; }, 5000))
      << "READY never drove 69 low and 55 high";
  EXPECT_FALSE(Received(">01P700")) << "nothing reaches the board before the test starts";
  EXPECT_FALSE(Received(">01S70"));

  HoldStartUntilRun([&] { return Received(">01S700:") && Shows("PFResult", "\"510\""); },
                    "held START never ran the test and showed its voltage");
  EXPECT_EQ(CountStarting(">01P700:"), 2) << "the limit frame goes twice before the start";
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01E799::001"); }, 15000))
      << "releasing START never stopped the test";
  WaitShows("statusicon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 5000))
      << "the end never put the outputs back to idle";
  Snap("hv-result");
}

// BURN (mode 9): no limit and no characteristic to choose, the test runs
// while START is held and ends without a verdict; its result is not saved.
TEST_F(KalvorInsulationTest, BurnModeRunsWithoutVerdictAndIsNotSaved) {
  ASSERT_NO_FATAL_FAILURE(Start(4, {{22, 9}}));
  EXPECT_FALSE(Line("Mode").empty());
  EXPECT_TRUE(Line("Limit").empty()) << Line("Limit");
  EXPECT_TRUE(Line("ITChar").empty()) << Line("ITChar");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
      << "the first START never asked for the probe";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY");
  HoldStartUntilRun([&] { return Received(">01S703:"); }, "held START never ran the BURN test");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01E799::001"); }, 15000))
      << "releasing START never stopped the test";
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 5000))
      << "the end never put the outputs back to idle";
  for (const char* icon : {"statusicon.OK", "statusicon.OKS", "statusicon.NOTOK", "statusicon.NOTOKS"}) {
    EXPECT_TRUE(Line(icon).empty()) << "BURN gives no verdict: " << Line(icon);
  }
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox", "BURN mode results are not saved"); }))
      << "SAVE never refused the BURN result";
  EXPECT_NE(kalvor_.ShownPage(), 13) << "no save page for a BURN result";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

}  // namespace
}  // namespace system_test

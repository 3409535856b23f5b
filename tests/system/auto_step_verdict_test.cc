// The verdict of an auto-test step, through the panel of the real Kalvor
// program with the board simulator: a reading with a starred pass (a test
// current below its threshold, an insulation voltage that fell short of the
// nominal one) keeps in a run the outcome the stand-alone page gives it, in
// the stored MEAS_PASSED, in the step list's image and in the run's counts.
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/auto_menu_test.h"

namespace system_test {
namespace {

struct StarredStepCase {
  const char* name;
  std::string step;     // the AUTOStep row of test 5
  int page;             // the step's measurement page
  const char* start;    // the start frame START sends
  const char* end;      // the end frame the manual run is stopped with
  const char* shown;    // what the result box shows once the reading came
  const char* rules;    // the board's answers before its default scenario
  const char* stored;   // the step row's MEAS_PASSED
  const char* image;    // the step list's verdict image of the row
};

void PrintTo(const StarredStepCase& c, std::ostream* os) { *os << c.name; }

class KalvorAutoStepVerdictTest : public AutoMenuTest, public testing::WithParamInterface<StarredStepCase> {};

// A starred RPE pass lost its star in a run: the step was stored with
// MEAS_PASSED 1 and shown with the plain thumb, while the stand-alone page
// stores 3 and the printout of the same row says "OK*".
TEST_P(KalvorAutoStepVerdictTest, StarredPassKeepsItsOutcomeInARun) {
  const StarredStepCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({c.step, AutoTestRow(5, "STAR", {51})}, c.rules));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  OpenRunMode();
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: STAR\""); }, 5000)) << Line("Header");

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == c.page; }, 4000))
      << "START on the AUTO menu never showed page " << c.page;
  PressStart(c.start);
  WaitShows("rezultat.textBlock", c.shown);
  const int ends = CountReceived(c.end);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(c.end) > ends; }, 8000))
      << "START never stopped the manual run";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
      << "the AUTO menu never came back after the step";
  const auto passFail = [&] { return Query("SELECT PASS_STEP_NUM || '|' || FAIL_STEP_NUM FROM AUTOTESTResults"); };
  ASSERT_TRUE(testing_support::WaitFor([&] { return passFail() == "1|0"; }, 10000))
      << "the run never counted the step as passed; counts (pass|fail) " << passFail();

  EXPECT_EQ(Query("SELECT MEAS_PASSED FROM Measurement WHERE Measurement_Type != 49"), c.stored);
  WaitShows(std::string("ItemImageSTEP_") + c.image + "_1", "Image");
  for (const char* other : {"Ok", "MehOk", "notOk", "MehNotOk"}) {
    if (std::string(other) == c.image) continue;
    EXPECT_EQ(Line(std::string("ItemImageSTEP_") + other + "_1"), "") << "a second verdict image shows";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starred, KalvorAutoStepVerdictTest,
    testing::Values(
        // 200 mA, manual, standard limit 0.300 ohm: the board's 150 mA lie
        // below the range's 200 mA.
        StarredStepCase{"Rpe2WireBelowTwoHundredMilliamps",
                        StepRow(51, 1, 5, {{"I_PARAM10", "0"}, {"I_PARAM1", "0"}, {"I_PARAM9", "2"},
                                           {"F_PARAM1", "0.300000"}, {"I_PARAM5", "0"}}),
                        1, ">01S000::246", ">01E000::232", "\"0.09\"", "", "3", "MehOk"},
        // Manual, standard limit 0.300 ohm: 9.5 A lie below its 10 A.
        StarredStepCase{"Rpe4WireBelowTenAmps",
                        StepRow(51, 2, 5, {{"I_PARAM1", "0"}, {"I_PARAM4", "2"}, {"F_PARAM1", "0.300000"},
                                           {"I_PARAM5", "0"}}),
                        2, ">01S110::248", ">01E100::233", "\"0.123\"",
                        "on >01S110::248\n  delay 50\n  reply >10K107::\n  delay 300\n  reply >10R100:0.123:\n"
                        "  delay 20\n  reply >10R101:9.5:\non >01R100::246\n  reply >10R100:0.123:\n"
                        "  reply >10R101:9.5:\n",
                        "3", "MehOk"},
        // Manual at 500 V against 1 megohm: 480 V never reach the nominal
        // voltage. The page marks it with the second OK symbol but records
        // a plain pass; the step list shows what is recorded.
        StarredStepCase{"InsulationVoltageNotReached",
                        StepRow(51, 3, 5, {{"I_PARAM1", "0"}, {"I_PARAM4", "2"}, {"F_PARAM1", "1.000000"},
                                           {"I_PARAM5", "0"}}),
                        3, ">01S420::252", ">01E400::236", "\"85.3\"",
                        "on >01S420::252\n  delay 50\n  reply >10R400:480:\non >01R400::249\n"
                        "  reply >10R400:480:\n  reply >10R402:85.3:\n  reply >10R403:480:\n",
                        "1", "Ok"}),
    [](const testing::TestParamInfo<StarredStepCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

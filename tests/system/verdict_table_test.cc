// One verdict per measurement, at the edges of every range: for each reading
// the page's status image, the stored MEAS_PASSED, the viewer's status image,
// the printout's verdict row (labelled RESULT) and the verdict bits of the record the PC link
// sends (the MEASUREMENT_HEX blob, which the link sends unchanged) agree, and
// are what the instrument must say. A PASS beside a value beyond its own
// limit, or a viewer that turns a stored verdict round, was found at these
// edges. Driven through the panel of the real Kalvor program with the board
// simulator on COM1 and the printer simulator on LPT1; one program start per
// function, running all its rows.
#include <string>
#include <vector>

#include "tests/system/verdict_table.h"

namespace system_test {
namespace {

// ---- RPE 2-wire (page 1), 200 mA range, limit 0.30 ohm -------------------------------
// Value fields: the resistance (ohm) and the test current (A).

TEST_F(VerdictTableTest, Rpe2Wire) {
  const std::vector<Row> rows = {
      {"WellInside", {"0.120", "0.210"}, "\"0.12\"", kPass},
      {"JustUnder", {"0.290", "0.210"}, "\"0.29\"", kPass},
      {"AtTheLimit", {"0.300", "0.210"}, "\"0.30\"", kPass},
      {"JustOver", {"0.310", "0.210"}, "\"0.31\"", kFail},
      {"OverRange", {"2500", "0.210"}, "\">", kFail},
      {"Negative", {"-0.050", "0.210"}, "\"<", kPass},
      {"LowCurrentStarred", {"0.120", "0.150"}, "\"0.12\"", kStarred},
      {"LowCurrentFailIsPlainFail", {"0.500", "0.150"}, "\"0.50\"", kFail},
      {"NoValue", {"", "0.210"}, "\"\"", kNoVerdict},
  };
  // The last start is the auto step's: 200 mA nominal, 150 mA measured.
  std::vector<Row> withStep = rows;
  withStep.push_back({"AutoStepStarred", {"0.120", "0.150"}, "\"0.12\"", kStarred});
  const std::string rules = RowRules(withStep, ">01S000::246",
                                     "  delay 50\n  reply >10K007::\n  delay 300\n  reply >10R000:$0:\n"
                                     "  delay 20\n  reply >10R001:$1:\n",
                                     ">01R000::245", "  reply >10R000:$0:\n");
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      1, rules,
      {StepRow(31, 1, 3,
               {{"I_PARAM10", "0"}, {"I_PARAM1", "0"}, {"I_PARAM9", "2"}, {"F_PARAM1", "0.300000"}, {"I_PARAM5", "0"}}),
       AutoTestRow(3, "STAR", {31})}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int starts = CountReceived(">01S000::246");
    ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) {
      return testing_support::WaitFor([&] { return CountReceived(">01S000::246") > starts; }, ms);
    })) << "START never started the run";
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
        << "START never ended the run";
    ASSERT_NO_FATAL_FAILURE(Judge(1, "statusicon", row.verdict, 49));
  }

  // The same reading as the step of an auto test.
  SCOPED_TRACE("AutoStepStarred");
  ASSERT_NO_FATAL_FAILURE(RunAutoStep("STAR", 1, ">01S000::246", ">01E000::232", "\"0.12\"", 31, kStarred, 49));
}

// ---- RPE 4-wire (page 2), 25 A, standard limit 0.300 ohm ------------------------------
// Value fields: the resistance (ohm) and the test current (A). The starred
// pass: a test current below 10 A.

TEST_F(VerdictTableTest, Rpe4Wire) {
  const std::vector<Row> rows = {
      {"WellInside", {"0.123", "24.8"}, "\"0.123\"", kPass},
      {"JustUnder", {"0.290", "24.8"}, "\"0.290\"", kPass},
      {"AtTheLimit", {"0.300", "24.8"}, "\"0.300\"", kPass},
      {"JustOver", {"0.310", "24.8"}, "\"0.310\"", kFail},
      {"OverRange", {"2500", "24.8"}, "\">", kFail},
      {"Negative", {"-0.050", "24.8"}, "\"<", kPass},
      {"LowCurrentStarred", {"0.123", "9.5"}, "\"0.123\"", kStarred},
  };
  std::vector<Row> withStep = rows;
  withStep.push_back({"AutoStepStarred", {"0.123", "9.5"}, "\"0.123\"", kStarred});
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      2,
      RowRules(withStep, ">01S110::248",
               "  delay 50\n  reply >10K107::\n  delay 300\n  reply >10R100:$0:\n  delay 20\n  reply >10R101:$1:\n",
               ">01R100::246", "  reply >10R100:$0:\n"),
      {StepRow(33, 2, 3, {{"I_PARAM1", "0"}, {"I_PARAM4", "2"}, {"F_PARAM1", "0.300000"}, {"I_PARAM5", "0"}}),
       AutoTestRow(3, "STAR4", {33})}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int starts = CountReceived(">01S110::248");
    ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) {
      return testing_support::WaitFor([&] { return CountReceived(">01S110::248") > starts; }, ms);
    })) << "START never started the run";
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
        << "START never ended the run";
    ASSERT_NO_FATAL_FAILURE(Judge(2, "statusicon", row.verdict, 45));
  }
  SCOPED_TRACE("AutoStepStarred");
  ASSERT_NO_FATAL_FAILURE(RunAutoStep("STAR4", 2, ">01S110::248", ">01E100::233", "\"0.123\"", 33, kStarred, 45));
}

// ---- HV flash (page 4), MANUAL, APP, trip limit 1 mA ---------------------------------
// Value fields: the apparent current (mA) of every read answer, and the code
// that follows it ("" for none). The verdict judges the current against the
// trip limit as a maximum, from the unrounded value, whatever codes came.

// The rows run in two groups, each on a program start of its own: every HV
// row holds START through its test, which makes them the slowest.
class HvVerdictTableTest : public VerdictTableTest {
 protected:
  void RunRows(const std::vector<Row>& rows) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        4, RowRules(rows, ">01S70*", "  delay 50\n  reply >10R702:510:\n", ">01R700::252",
                    "  reply >10R700:$0:\n  reply >10R701:0.5:\n  reply >10R702:510:\n$1")));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int reads = CountReceived(">01R700::252");
      const int ends = CountReceived(">01E799::001");
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }, 4000))
          << "START never asked for the probe";
      Do("click MessageYes");
      WaitShows("ReadyText", "READY");
      ASSERT_NO_FATAL_FAILURE(HoldPin(kStartPin, 0, 0));
      EXPECT_TRUE(testing_support::WaitFor(
          [&] { return CountReceived(">01R700::252") >= reads + 2 || CountReceived(">01E799::001") > ends; }, 15000))
          << "held START never ran the test";
      ReleaseHolds();
      ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E799::001") > ends; }, 15000))
          << "the test never ended";
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_NO_FATAL_FAILURE(Judge(4, "statusicon", row.verdict, 35));
    }
  }
};

TEST_F(HvVerdictTableTest, HvFlashWithinTheLimit) {
  ASSERT_NO_FATAL_FAILURE(RunRows({
      {"WellInside", {"0.30", ""}, "\"0\"", kPass},
      {"JustUnder", {"0.90", ""}, "\"1\"", kPass},
      {"AtTheLimit", {"1.00", ""}, "\"1\"", kPass},
      {"Negative", {"-0.50", ""}, "\"<0\"", kPass},
  }));
}

TEST_F(HvVerdictTableTest, HvFlashBeyondTheLimit) {
  ASSERT_NO_FATAL_FAILURE(RunRows({
      {"JustOverShownAsTheLimit", {"1.40", ""}, "\"1\"", kFail},
      {"WellOverWithoutATrip", {"12.5", ""}, "\"13\"", kFail},
      {"OverRangeWithoutATrip", {"120.0", ""}, "\">110\"", kFail},
      {"TripCode", {"5.30", "  delay 50\n  reply >10K700::\n"}, "\"", kFail},
  }));
}

// ---- Insulation resistance (page 3), MANUAL 500 V, limit 1.00 MOhm --------------------
// Value fields: the measured voltage (V) and the resistance (MOhm). A
// minimum: a reading under the range or below zero never passes.

TEST_F(VerdictTableTest, Insulation) {
  const std::vector<Row> rows = {
      {"WellInside", {"520", "85.3"}, "\"85.3\"", kPass},
      {"JustOver", {"520", "1.01"}, "\"1.01\"", kPass},
      {"AtTheLimit", {"520", "1.00"}, "\"1.00\"", kPass},
      {"JustUnder", {"520", "0.99"}, "\"0.99\"", kFail},
      {"OverRange", {"520", "2500"}, "\">", kPass},
      {"Zero", {"520", "0"}, "\"0.00\"", kFail},
      {"Negative", {"520", "-1.5"}, "\"<", kFail},
      {"VoltageNotReachedStarred", {"480", "85.3"}, "\"85.3\"", kStarredInsulation},
  };
  std::vector<Row> withStep = rows;
  withStep.push_back({"AutoStepVoltageNotReached", {"480", "85.3"}, "\"85.3\"", kStarredInsulation});
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      3, RowRules(withStep, ">01S420::252", "  delay 50\n  reply >10R400:$0:\n", ">01R400::249",
                  "  reply >10R400:$0:\n  reply >10R402:$1:\n  reply >10R403:1020:\n"),
      {"UPDATE StandardLimits SET LimitValue = 1.0 WHERE MenuID = 3",
       StepRow(41, 3, 4, {{"I_PARAM1", "0"}, {"I_PARAM4", "2"}, {"F_PARAM1", "1.000000"}, {"I_PARAM5", "0"}}),
       AutoTestRow(4, "ISO", {41})}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int starts = CountReceived(">01S420::252");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S420::252") > starts; }))
        << "START never sent the 500 V start";
    WaitShows("rezultat.textBlock", row.shown);
    const int ends = CountReceived(">01E400::236");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E400::236") > ends; }, 8000))
        << "START never ended the run";
    ASSERT_NO_FATAL_FAILURE(Judge(3, "resulticon", row.verdict, 41));
  }
  SCOPED_TRACE("AutoStepVoltageNotReached");
  ASSERT_NO_FATAL_FAILURE(
      RunAutoStep("ISO", 3, ">01S420::252", ">01E400::236", "\"85.3\"", 41, kStarredInsulation, 41));
}

// ---- Power (page 5), limit 6 VA ------------------------------------------------------
// Value fields: the apparent power (VA) and the real power (W) of every set.
// The verdict is the run's largest apparent power against the limit.

TEST_F(VerdictTableTest, Power) {
  const std::vector<Row> rows = {
      {"WellInside", {"3.0", "2.8"}, "\"3", kPass},
      {"JustUnder", {"5.5", "5.1"}, "\"5", kPass},
      {"AtTheLimit", {"6.0", "5.6"}, "\"6", kPass},
      {"JustOver", {"6.5", "6.0"}, "\"6", kFail},
      {"OverRange", {"6000.0", "5900.0"}, "\">5.06\"", kFail},
      {"Negative", {"-2.0", "-1.9"}, "\"", kPass},
  };
  ASSERT_NO_FATAL_FAILURE(RunPowerRows(rows, "6.0"));
}

// ---- RCD (page 8), single test at 1 x 30 mA, type AC, general: 300 ms -----------------
// Value field: the trip time (ms). The trip-time range ends at 1000 ms.

TEST_F(VerdictTableTest, Rcd) {
  const std::vector<Row> rows = {
      {"WellInside", {"25.0"}, "\"25\"", kPass},
      {"JustUnder", {"299.0"}, "\"299\"", kPass},
      {"AtTheLimit", {"300.0"}, "\"300\"", kPass},
      {"JustOver", {"301.0"}, "\"301\"", kFail},
      {"OverRange", {"99999"}, "\">1000\"", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      8, RowRules(rows, ">01S210:30:092",
                  "  delay 50\n  reply >10R203:$0:\n  delay 300\n  reply >10K201::\n  delay 300\n  reply >10K200::\n",
                  "", "")));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
        << "READY never showed; screen line: " << Line("ReadyText");
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S210:30:092"));
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_NO_FATAL_FAILURE(Judge(8, "statusicon", row.verdict, 27));
    if (std::string(row.values[0]) == "99999") {
      EXPECT_EQ(Query("SELECT Result_ID_TEXT FROM RCDResults ORDER BY Measurement_ID DESC LIMIT 1"), ">1000 ms");
    }
  }
}

// ---- Clamp current (page 6), range 0 (1000 mA), limit 3.5 mA -------------------------
// Value field: the current (A).

TEST_F(VerdictTableTest, ClampCurrent) {
  const std::vector<Row> rows = {
      {"WellInside", {"0.0025"}, "\"2.5\"", kPass},
      {"JustUnder", {"0.0034"}, "\"3.4\"", kPass},
      {"AtTheLimit", {"0.0035"}, "\"3.5\"", kPass},
      {"JustOver", {"0.0036"}, "\"3.6\"", kFail},
      {"OverRange", {"1.5"}, "\">", kFail},
      {"Negative", {"-0.0010"}, "\"<", kPass},
  };
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      6, RowRules(rows, ">01S900::255", "  delay 100\n  reply >10R900:$0:\n", ">01R900::254", "  reply >10R900:$0:\n")));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S900::255"));
    WaitShows("rezultat.textBlock", row.shown);
    WaitReceived(">01R900::254");
    const int ends = CountReceived(">01E999::003");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E999::003") > ends; }, 4000))
        << "STOP never ended the clamp run";
    ASSERT_NO_FATAL_FAILURE(Judge(6, "statusicon", row.verdict, 34));
  }
}

// ---- Leakage current in socket mode (page 11), limit 3.50 mA --------------------------
// Value field: the current (A) of every set.

TEST_F(VerdictTableTest, LeakageSocket) {
  const std::vector<Row> rows = {
      {"WellInside", {"0.0021"}, "\"2.10\"", kPass},
      {"JustUnder", {"0.0034"}, "\"3.40\"", kPass},
      {"JustOver", {"0.0036"}, "\"3.60\"", kFail},
      {"OverRange", {"25.0"}, "\">", kFail},
      {"Negative", {"-0.0010"}, "\"<", kPass},
  };
  const std::string set = "  reply >10R803:229:\n  reply >10R805:$0:\n";
  ASSERT_NO_FATAL_FAILURE(StartFunction(11, RowRules(rows, ">01S803::001", "  delay 50\n" + set, ">01R800::253", set),
                                        {"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int starts = CountReceived(">01S803::001");
    const int reads = CountReceived(">01R800::253");
    const int ends = CountReceived(">01E800::240");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
        << "START never asked the socket question";
    Do("click MessageYes");
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S803::001") > starts; }, 5000))
        << "YES never started the run";
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R800::253") > reads; }, 5000))
        << "the run's readings never started the read requests";
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= ends + 3; }, 5000))
        << "STOP never ended the run";
    ASSERT_NO_FATAL_FAILURE(Judge(11, "statusicon", row.verdict, 36));
  }
}

// ---- Residual voltage (page 7) --------------------------------------------------------
// The board judges: its measurement ends with R602 (pass) or R603 (fail).
// Value fields: the residual voltage (V) and the verdict's code. The board
// here only reports ready to every arming; each row's measurement is sent
// once the page has armed it.

TEST_F(VerdictTableTest, ResidualVoltage) {
  const std::vector<Row> rows = {
      {"BoardPass", {"31", "602"}, "\"31\"", kPass},
      {"BoardFail", {"75", "603"}, "\"75\"", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(StartFunction(7, "on >01S60*\n  delay 50\n  reply >10K600::\n"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(">01S600::252", ">10K600::") > 0; }, 15000))
        << "the page was never armed";
    // The measuring status first, read on its own as the board sends it.
    const std::size_t measuring = CountDebug(">10K603::000\n");
    ASSERT_TRUE(board_->Send(">10K603::000\r\n"));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebug(">10K603::000\n") > measuring; }, 5000))
        << "the program never read the measuring status";
    ASSERT_TRUE(board_->Send(">10R600:231:000\r\n>10R601:215:000\r\n>10R604:" + std::string(row.values[0]) +
                             ":000\r\n>10R605::000\r\n>10R" + row.values[1] + "::000\r\n"));
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_NO_FATAL_FAILURE(Judge(7, "statusicon", row.verdict, 21));
  }
}

// ---- Earth resistance (page 10), 30 mA, UL 50 V ---------------------------------------
// Value fields: RA (ohm) and Uc (V), which ends the run.

TEST_F(VerdictTableTest, EarthResistance) {
  const std::vector<Row> rows = {
      {"WellInside", {"12.3", "0.4"}, "\"12.3\"", kPass},
      {"JustUnder", {"1600", "48.0"}, "\"1600\"", kPass},
      {"AtTheLimit", {"1667", "50.0"}, "\"1667\"", kPass},
      {"JustOver", {"1700", "51.0"}, "\"1700\"", kFail},
      {"RaAndUcOverRange", {"2500", "150.0"}, "\">", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(StartFunction(
      10, RowRules(rows, ">01S502:30:096",
                   "  delay 100\n  reply >10R500:230.0:\n  reply >10R502:$0:\n  reply >10R506:50.0:\n"
                   "  delay 300\n  reply >10R503:$1:\n",
                   "", "")));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WaitShows("ReadyText", "\"READY\"");
    const int ends = CountReceived(">01E500::237");
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E500::237") > ends; }, 15000))
        << "Uc never ended the run";
    WaitShows("rezultat.textBlock", row.shown);
    ASSERT_NO_FATAL_FAILURE(Judge(10, "statusicon", row.verdict, 43, [&] {
      // Uc over range keeps its mark on the viewer's first screen.
      if (std::string(row.values[1]) == "150.0") WaitShows("RecallResult2Value", "\">100.0\"");
    }));
  }
}

}  // namespace
}  // namespace system_test

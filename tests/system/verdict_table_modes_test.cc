// One verdict per measurement in the modes the first verdict table leaves
// out: the leakage page's clamp ranges, also at limits chosen on its Limit
// tab, insulation at its other test voltages and in its timed and automatic
// modes, RPE 2-wire's 25 A range with the standard and the set limits and
// the star of each range's test current, and power in kVA and around the
// step from VA to kVA. As there, each reading's page status image, stored
// MEAS_PASSED, viewer status image, printed verdict row and the verdict bits
// of the record for the PC must agree and be right, at the edges of every
// range.
#include <functional>
#include <string>
#include <vector>

#include "tests/system/verdict_table.h"

namespace system_test {
namespace {

// ---- Leakage current in clamp mode (page 11) ------------------------------------------
// Value field: the current (A). Each range keeps a limit of its own; the
// board reports amperes, the 1000 mA range shows milliamperes.

class VerdictModesLeakClampTest : public VerdictTableTest {
 protected:
  // `preset` 0 keeps the range's limit; 1-4 choose that preset of the
  // range's limit control on the Limit tab first, as a user does.
  void RunRange(int range, const std::string& start, const std::vector<Row>& rows, int preset = 0,
                const std::string& limitShown = "") {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        11, RowRules(rows, start, "  delay 100\n  reply >10R900:$0:\n", ">01R900::254", "  reply >10R900:$0:\n"),
        {"UPDATE Settings SET SettingValue = '15' WHERE SettingID = 77",
         "UPDATE Settings SET SettingValue = '" + std::to_string(range) + "' WHERE SettingID = 78"}));
    if (preset != 0) {
      static const char* const kControls[] = {"IClampLimitLow", "IClampLimitMiddle", "IClampLimitHigh"};
      Do("click Limit");
      Do(std::string("click ") + kControls[range] + ".StandardLimit" + std::to_string(preset));
      Do("click Measurement");
      WaitShows("Limit", limitShown);
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_NO_FATAL_FAILURE(PressStart(start));
      WaitShows("rezultat.textBlock", row.shown);
      WaitReceived(">01R900::254");
      const int ends = CountReceived(">01E999::003");
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E999::003") > ends; }, 4000))
          << "STOP never ended the clamp run";
      ASSERT_NO_FATAL_FAILURE(Judge(11, "statusicon", row.verdict, 36));
    }
  }
};

// The 1000 mA range, limit 3.5 mA.
TEST_F(VerdictModesLeakClampTest, LeakClampMilliampereRange) {
  ASSERT_NO_FATAL_FAILURE(RunRange(0, ">01S900::255",
                                   {
                                       {"WellInside", {"0.0025"}, "\"2.5\"", kPass},
                                       {"JustUnder", {"0.0034"}, "\"3.4\"", kPass},
                                       {"AtTheLimit", {"0.0035"}, "\"3.5\"", kPass},
                                       {"JustOver", {"0.0036"}, "\"3.6\"", kFail},
                                       {"OverRange", {"1.5"}, "\">", kFail},
                                       {"Negative", {"-0.0010"}, "\"<", kPass},
                                   }));
}

// The 100.0 A range, limit 6.0 A.
TEST_F(VerdictModesLeakClampTest, LeakClampHundredAmpereRange) {
  ASSERT_NO_FATAL_FAILURE(RunRange(1, ">01S901::000",
                                   {
                                       {"WellInside", {"2.50"}, "\"2.50\"", kPass},
                                       {"JustUnder", {"5.99"}, "\"5.99\"", kPass},
                                       {"AtTheLimit", {"6.00"}, "\"6.00\"", kPass},
                                       {"JustOver", {"6.01"}, "\"6.01\"", kFail},
                                       {"TopOfRange", {"99.5"}, "\"99.5\"", kFail},
                                       {"OverRange", {"1500"}, "\">", kFail},
                                       {"Negative", {"-1.0"}, "\"<", kPass},
                                   }));
}

// The 1000 A range, limit 6.0 A.
TEST_F(VerdictModesLeakClampTest, LeakClampThousandAmpereRange) {
  ASSERT_NO_FATAL_FAILURE(RunRange(2, ">01S902::001",
                                   {
                                       {"WellInside", {"3.0"}, "\"3.0\"", kPass},
                                       {"JustUnder", {"5.9"}, "\"5.9\"", kPass},
                                       {"AtTheLimit", {"6.0"}, "\"6.0\"", kPass},
                                       {"JustOver", {"6.1"}, "\"6.1\"", kFail},
                                       {"TopOfRange", {"950"}, "\"950\"", kFail},
                                       {"OverRange", {"1500"}, "\">", kFail},
                                       {"Negative", {"-1.0"}, "\"<", kPass},
                                   }));
}

// Limits other than each range's own, chosen on the Limit tab: the 1000 mA
// range at 100 mA, where the result box changes from one decimal to none
// (a reading between 100 and 101 mA is shown without decimals).
TEST_F(VerdictModesLeakClampTest, LeakClampMilliampereRangeAtAChosenLimit) {
  ASSERT_NO_FATAL_FAILURE(RunRange(0, ">01S900::255",
                                   {
                                       {"WellInside", {"0.0500"}, "\"50.0\"", kPass},
                                       {"JustUnder", {"0.0999"}, "\"99.9\"", kPass},
                                       {"AtTheLimit", {"0.1000"}, "\"100", kPass},
                                       {"JustOverShowingTheLimitsDigits", {"0.1004"}, "\"100\"", kPass},
                                       {"JustOver", {"0.1006"}, "\"101\"", kFail},
                                       {"WellOver", {"0.5000"}, "\"500\"", kFail},
                                       {"OverRange", {"1.5"}, "\">", kFail},
                                       {"Negative", {"-0.0010"}, "\"<", kPass},
                                   },
                                   3, "100 mA"));
}

// The 100.0 A range at 16 A.
TEST_F(VerdictModesLeakClampTest, LeakClampHundredAmpereRangeAtAChosenLimit) {
  ASSERT_NO_FATAL_FAILURE(RunRange(1, ">01S901::000",
                                   {
                                       {"WellInside", {"9.99"}, "\"9.99\"", kPass},
                                       {"JustUnder", {"15.9"}, "\"15.9\"", kPass},
                                       {"AtTheLimit", {"16.0"}, "\"16.0\"", kPass},
                                       {"JustOverShowingTheLimitsDigits", {"16.04"}, "\"16.0\"", kPass},
                                       {"JustOver", {"16.1"}, "\"16.1\"", kFail},
                                       {"OverRange", {"1500"}, "\">", kFail},
                                       {"Negative", {"-1.0"}, "\"<", kPass},
                                   },
                                   2, "16"));
}

// The 1000 A range at 160 A, in its range without decimals.
TEST_F(VerdictModesLeakClampTest, LeakClampThousandAmpereRangeAtAChosenLimit) {
  ASSERT_NO_FATAL_FAILURE(RunRange(2, ">01S902::001",
                                   {
                                       {"WellInside", {"99.5"}, "\"99.5\"", kPass},
                                       {"JustUnder", {"159"}, "\"159\"", kPass},
                                       {"AtTheLimit", {"160"}, "\"160\"", kPass},
                                       {"JustOverShowingTheLimitsDigits", {"160.4"}, "\"160\"", kPass},
                                       {"JustOver", {"160.6"}, "\"161\"", kFail},
                                       {"OverRange", {"1500"}, "\">", kFail},
                                       {"Negative", {"-1.0"}, "\"<", kPass},
                                   },
                                   2, "160"));
}

// ---- Insulation resistance (page 3), MANUAL, limit 1.00 MOhm, other test voltages ----
// Value fields: the measured voltage (V) and the resistance (MOhm). A
// minimum: a reading under the range or below zero never passes; one over
// the range, which ends at the test voltage, passes.

class VerdictModesInsulationTest : public VerdictTableTest {
 protected:
  void RunVoltage(int voltageIndex, const std::string& start, const std::vector<Row>& rows) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        3, RowRules(rows, start, "  delay 50\n  reply >10R400:$0:\n", ">01R400::249",
                    "  reply >10R400:$0:\n  reply >10R402:$1:\n  reply >10R403:1020:\n"),
        {"UPDATE StandardLimits SET LimitValue = 1.0 WHERE MenuID = 3",
         "UPDATE Settings SET SettingValue = '0' WHERE SettingID = 12",
         "UPDATE Settings SET SettingValue = '" + std::to_string(voltageIndex) + "' WHERE SettingID = 14"}));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int starts = CountReceived(start);
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(start) > starts; }))
          << "START never sent " << start;
      WaitShows("rezultat.textBlock", row.shown);
      const int ends = CountReceived(">01E400::236");
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E400::236") > ends; }, 8000))
          << "START never ended the run";
      ASSERT_NO_FATAL_FAILURE(Judge(3, "resulticon", row.verdict, 41));
    }
  }
};

TEST_F(VerdictModesInsulationTest, InsulationAt100V) {
  ASSERT_NO_FATAL_FAILURE(RunVoltage(0, ">01S400::250",
                                     {
                                         {"WellInside", {"105", "45.3"}, "\"45.3\"", kPass},
                                         {"JustOver", {"105", "1.01"}, "\"1.01\"", kPass},
                                         {"AtTheLimit", {"105", "1.00"}, "\"1.00\"", kPass},
                                         {"JustUnder", {"105", "0.99"}, "\"0.99\"", kFail},
                                         {"TopOfRange", {"105", "99.5"}, "\"99.5\"", kPass},
                                         {"OverRange", {"105", "150"}, "\">", kPass},
                                         {"Zero", {"105", "0"}, "\"0.00\"", kFail},
                                         {"Negative", {"105", "-1.5"}, "\"<", kFail},
                                         {"VoltageNotReachedStarred", {"95", "45.3"}, "\"45.3\"", kStarredInsulation},
                                         {"VoltageNotReachedFailIsPlainFail", {"95", "0.50"}, "\"0.50\"", kFail},
                                     }));
}

TEST_F(VerdictModesInsulationTest, InsulationAt250V) {
  ASSERT_NO_FATAL_FAILURE(RunVoltage(1, ">01S410::251",
                                     {
                                         {"WellInside", {"262", "85.3"}, "\"85.3\"", kPass},
                                         {"JustOver", {"262", "1.01"}, "\"1.01\"", kPass},
                                         {"AtTheLimit", {"262", "1.00"}, "\"1.00\"", kPass},
                                         {"JustUnder", {"262", "0.99"}, "\"0.99\"", kFail},
                                         {"TopOfRange", {"262", "240"}, "\"240\"", kPass},
                                         {"OverRange", {"262", "600"}, "\">", kPass},
                                         {"Negative", {"262", "-1.5"}, "\"<", kFail},
                                         {"VoltageNotReachedStarred", {"245", "85.3"}, "\"85.3\"", kStarredInsulation},
                                     }));
}

TEST_F(VerdictModesInsulationTest, InsulationAt1000V) {
  ASSERT_NO_FATAL_FAILURE(RunVoltage(3, ">01S430::253",
                                     {
                                         {"WellInside", {"1030", "85.3"}, "\"85.3\"", kPass},
                                         {"JustOver", {"1030", "1.01"}, "\"1.01\"", kPass},
                                         {"AtTheLimit", {"1030", "1.00"}, "\"1.00\"", kPass},
                                         {"JustUnder", {"1030", "0.99"}, "\"0.99\"", kFail},
                                         {"TopOfRange", {"1030", "950"}, "\"950\"", kPass},
                                         {"OverRange", {"1030", "2500"}, "\">", kPass},
                                         {"Negative", {"1030", "-1.5"}, "\"<", kFail},
                                         {"VoltageNotReachedStarred", {"990", "85.3"}, "\"85.3\"", kStarredInsulation},
                                     }));
}

// ---- Insulation resistance (page 3), the timed and automatic modes, limit 1.00 MOhm ----
// Value fields as above. A timed run ends when its time is up (5 s, counted
// from the board's code 406), an auto-fast run with its second resistance, a
// ramp run at STOP; each judges its last resistance as a manual run does.

class VerdictModesInsulationRunTest : public VerdictTableTest {
 protected:
  void RunMode(int mode, int voltageIndex, const std::string& start, const std::vector<Row>& rows) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        3, RowRules(rows, start, "  delay 50\n  reply >10R400:$0:\n  reply >10K406::\n", ">01R400::249",
                    "  reply >10R400:$0:\n  reply >10R402:$1:\n  reply >10R403:1020:\n"),
        {"UPDATE StandardLimits SET LimitValue = 1.0 WHERE MenuID = 3",
         "UPDATE StandardTimers SET TimerValue = 5 WHERE MenuID = 3",
         "UPDATE Settings SET SettingValue = '5' WHERE SettingID = 13",
         "UPDATE Settings SET SettingValue = '" + std::to_string(mode) + "' WHERE SettingID = 12",
         "UPDATE Settings SET SettingValue = '" + std::to_string(voltageIndex) + "' WHERE SettingID = 14"}));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int starts = CountReceived(start);
      const int ends = CountReceived(">01E400::236");
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(start) > starts; }))
          << "START never sent " << start;
      WaitShows("rezultat.textBlock", row.shown);
      if (mode == 3) {
        ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E400::236") > ends; }, 8000))
            << "START never ended the ramp run";
      } else {
        ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E400::236") > ends; }, 20000))
            << "the run never ended by itself";
      }
      ASSERT_NO_FATAL_FAILURE(Judge(3, "resulticon", row.verdict, 41));
    }
  }
};

TEST_F(VerdictModesInsulationRunTest, InsulationTimedAt500V) {
  ASSERT_NO_FATAL_FAILURE(RunMode(1, 2, ">01S423::255",
                                  {
                                      {"WellInside", {"520", "85.3"}, "\"85.3\"", kPass},
                                      {"JustOver", {"520", "1.01"}, "\"1.01\"", kPass},
                                      {"AtTheLimit", {"520", "1.00"}, "\"1.00\"", kPass},
                                      {"JustUnder", {"520", "0.99"}, "\"0.99\"", kFail},
                                      {"OverRange", {"520", "600"}, "\">", kPass},
                                      {"Zero", {"520", "0"}, "\"0.00\"", kFail},
                                      {"Negative", {"520", "-1.5"}, "\"<", kFail},
                                      {"VoltageNotReachedStarred", {"480", "85.3"}, "\"85.3\"", kStarredInsulation},
                                      {"VoltageNotReachedFailIsPlainFail", {"480", "0.50"}, "\"0.50\"", kFail},
                                      {"NoValue", {"520", ""}, "\"\"", kNoVerdict},
                                  }));
}

TEST_F(VerdictModesInsulationRunTest, InsulationAutoFastAt500V) {
  ASSERT_NO_FATAL_FAILURE(RunMode(2, 2, ">01S421::253",
                                  {
                                      {"WellInside", {"520", "85.3"}, "\"85.3\"", kPass},
                                      {"JustOver", {"520", "1.01"}, "\"1.01\"", kPass},
                                      {"AtTheLimit", {"520", "1.00"}, "\"1.00\"", kPass},
                                      {"JustUnder", {"520", "0.99"}, "\"0.99\"", kFail},
                                      {"TopOfRange", {"520", "480"}, "\"480\"", kPass},
                                      {"OverRange", {"520", "600"}, "\">", kPass},
                                      {"Zero", {"520", "0"}, "\"0.00\"", kFail},
                                      {"Negative", {"520", "-1.5"}, "\"<", kFail},
                                      {"VoltageNotReachedStarred", {"480", "85.3"}, "\"85.3\"", kStarredInsulation},
                                      {"VoltageNotReachedFailIsPlainFail", {"480", "0.50"}, "\"0.50\"", kFail},
                                  }));
}

TEST_F(VerdictModesInsulationRunTest, InsulationAutoRampAt1000V) {
  ASSERT_NO_FATAL_FAILURE(RunMode(3, 3, ">01S432::255",
                                  {
                                      {"AtTheLimit", {"1030", "1.00"}, "\"1.00\"", kPass},
                                      {"JustUnder", {"1030", "0.99"}, "\"0.99\"", kFail},
                                      {"OverRange", {"1030", "2500"}, "\">", kPass},
                                      {"Negative", {"1030", "-1.5"}, "\"<", kFail},
                                      {"VoltageNotReachedStarred", {"990", "85.3"}, "\"85.3\"", kStarredInsulation},
                                  }));
}

// ---- RPE 2-wire (page 1): the star of each range's test current ------------------------
// Value fields: the resistance (ohm) and the test current (A). The 200 mA
// range stars a pass below 200 mA, the 25 A range (standard limit) one below
// 10 A.

class VerdictModesRpe2WireTest : public VerdictTableTest {
 protected:
  // `chooseLimit`, when given, sets the limit up through the page before
  // the first row.
  void RunRange(int range, const std::string& start, int pcOffset, const std::vector<Row>& rows,
                const std::function<void()>& chooseLimit = {}) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        1,
        RowRules(rows, start,
                 "  delay 50\n  reply >10K007::\n  delay 300\n  reply >10R000:$0:\n  delay 20\n  reply >10R001:$1:\n",
                 ">01R000::245", "  reply >10R000:$0:\n"),
        {"UPDATE Settings SET SettingValue = '0' WHERE SettingID = 0",
         "UPDATE Settings SET SettingValue = '" + std::to_string(range) + "' WHERE SettingID = 3"}));
    if (chooseLimit) {
      ASSERT_NO_FATAL_FAILURE(chooseLimit());
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int starts = CountReceived(start);
      ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) {
        return testing_support::WaitFor([&] { return CountReceived(start) > starts; }, ms);
      })) << "START never started the run";
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_TRUE(kalvor_.PressKeyUntil(
          "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
          << "START never ended the run";
      ASSERT_NO_FATAL_FAILURE(Judge(1, "statusicon", row.verdict, pcOffset));
    }
  }
};

TEST_F(VerdictModesRpe2WireTest, Rpe2WireLowCurrentStar) {
  ASSERT_NO_FATAL_FAILURE(RunRange(0, ">01S000::246", 49,
                                   {
                                       {"AtTheThreshold", {"0.120", "0.200"}, "\"0.12\"", kPass},
                                       {"JustUnderTheThreshold", {"0.120", "0.199"}, "\"0.12\"", kStarred},
                                       {"AtTheLimitUnderTheThreshold", {"0.300", "0.199"}, "\"0.30\"", kStarred},
                                       {"JustOverUnderTheThreshold", {"0.310", "0.199"}, "\"0.31\"", kFail},
                                       {"OverRangeUnderTheThreshold", {"2500", "0.150"}, "\">", kFail},
                                   }));
}

TEST_F(VerdictModesRpe2WireTest, Rpe2Wire25A) {
  ASSERT_NO_FATAL_FAILURE(RunRange(1, ">01S010::247", 45,
                                   {
                                       {"WellInside", {"0.123", "24.8"}, "\"0.123\"", kPass},
                                       {"JustUnder", {"0.290", "24.8"}, "\"0.290\"", kPass},
                                       {"AtTheLimit", {"0.300", "24.8"}, "\"0.300\"", kPass},
                                       {"JustOver", {"0.310", "24.8"}, "\"0.310\"", kFail},
                                       {"OverRange", {"2500", "24.8"}, "\">", kFail},
                                       {"Negative", {"-0.050", "24.8"}, "\"<", kPass},
                                       {"AtTheThreshold", {"0.123", "10.0"}, "\"0.123\"", kPass},
                                       {"JustUnderTheThreshold", {"0.123", "9.9"}, "\"0.123\"", kStarred},
                                       {"LowCurrentFailIsPlainFail", {"0.500", "9.5"}, "\"0.500\"", kFail},
                                       {"NoValue", {"", "24.8"}, "\"\"", kNoVerdict},
                                   }));
}

// The 25 A range with a set limit, chosen through the limit sub-pages: the
// limit is the one computed from the installation, and the star marks a
// test current below 0.2 A (not 10 A, as with the standard limit).

// SET L: 10 m of 1.0 mm2 copper, 0.171 ohm.
TEST_F(VerdictModesRpe2WireTest, Rpe2WireSetL) {
  ASSERT_NO_FATAL_FAILURE(RunRange(
      1, ">01S010::247", 45,
      {
          {"WellInside", {"0.100", "24.8"}, "\"0.100\"", kPass},
          {"JustUnder", {"0.170", "24.8"}, "\"0.170\"", kPass},
          {"AtTheLimit", {"0.171", "24.8"}, "\"0.171\"", kPass},
          {"JustOver", {"0.172", "24.8"}, "\"0.172\"", kFail},
          {"OverRange", {"2500", "24.8"}, "\">", kFail},
          {"Negative", {"-0.050", "24.8"}, "\"<", kPass},
          {"UnderTheStandardThresholdIsPlain", {"0.100", "9.5"}, "\"0.100\"", kPass},
          {"AtTheThreshold", {"0.100", "0.200"}, "\"0.100\"", kPass},
          {"JustUnderTheThreshold", {"0.100", "0.199"}, "\"0.100\"", kStarred},
          {"JustOverUnderTheThreshold", {"0.172", "0.199"}, "\"0.172\"", kFail},
      },
      [&] {
        Do("click RPELimit");
        Do("click EN60204SETL");
        Do("click Rpe2WireLenghtLimit.StandardLimit3");
        Do("click LengthNext");
        Do("click Rpe2WireAreaLimit.StandardLimit1");
        Do("click AreaNext");
        Do("click Rpe2WireCuConductor");
        WaitShows("RPEMeasurement", " checked ");
        WaitShows("RpeParams", "LIMIT = 10");
      }));
}

// SET Z: a 6 A type B breaker on a 0.100 ohm line at 230 V, 3.09 ohm.
TEST_F(VerdictModesRpe2WireTest, Rpe2WireSetZ) {
  ASSERT_NO_FATAL_FAILURE(RunRange(
      1, ">01S010::247", 45,
      {
          {"WellInside", {"1.500", "24.8"}, "\"1.500\"", kPass},
          {"JustUnder", {"3.08", "24.8"}, "\"3.08\"", kPass},
          {"AtTheLimit", {"3.09", "24.8"}, "\"3.09\"", kPass},
          {"JustOver", {"3.10", "24.8"}, "\"3.10\"", kFail},
          {"OverRange", {"2500", "24.8"}, "\">", kFail},
          {"Negative", {"-0.050", "24.8"}, "\"<", kPass},
          {"UnderTheStandardThresholdIsPlain", {"1.500", "9.5"}, "\"1.500\"", kPass},
          {"JustUnderTheThreshold", {"1.500", "0.199"}, "\"1.500\"", kStarred},
          {"JustOverUnderTheThreshold", {"3.10", "0.199"}, "\"3.10\"", kFail},
      },
      [&] {
        Do("click RPELimit");
        Do("click EN60204SETZ");
        Do("click Rpe2WireZLineLimit.StandardLimit1");
        Do("click ZLineNext");
        Do("click Rpe2WireTypeB");
        Do("click Rpe2WireNominalCurrentB.StandardLimit1");
        Do("click NominalCurrentNext");
        Do("click Rpe2WireAreaLimit.StandardLimit1");
        Do("click AreaNext");
        WaitShows("RPEMeasurement", " checked ");
        WaitShows("RpeParams", "LIMIT = 0.1");
      }));
}

// ---- Power (page 5), limit 2.00 kVA ---------------------------------------------------
// Value fields: the apparent power (VA) and the real power (W) of every set.
// The run's largest apparent power, shown in kVA, judged by the digits shown:
// a maximum that shows the limit's digits passes, as at every limit the
// result box judges. The record for the PC once failed it while the page,
// the store, the viewer and the printout passed it.

class VerdictModesPowerTest : public VerdictTableTest {
 protected:
  // The stored result texts of the rows, each with its unit, in turn.
  std::string VmPowerStoredTexts() {
    return Query("SELECT group_concat(Result_ID_TEXT, '|') FROM (SELECT Result_ID_TEXT FROM POWERResults "
                 "ORDER BY Measurement_ID)");
  }
};

TEST_F(VerdictModesPowerTest, PowerInKiloVoltAmpere) {
  const std::vector<Row> rows = {
      {"WellInside", {"1500.0", "1400.0"}, "\"1.50", kPass},
      {"JustUnder", {"1990.0", "1850.0"}, "\"1.99", kPass},
      {"AtTheLimit", {"2000.0", "1860.0"}, "\"2.00", kPass},
      {"JustOverShowingTheLimitsDigits", {"2004.0", "1860.0"}, "\"2.00", kPass},
      {"JustOver", {"2010.0", "1870.0"}, "\"2.01", kFail},
      {"TopOfRange", {"5050.0", "4700.0"}, "\"5.05", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(RunPowerRows(rows, "2000.0"));
}

// Around 1000 VA, where the result box changes from VA to kVA: readings
// from 1000 VA up to its kVA range at 1010 VA are shown in kVA. Against a
// limit of 1000 VA and one of 1005 VA.
TEST_F(VerdictModesPowerTest, PowerAroundTheKiloVoltAmpereStepAtTheLimit) {
  const std::vector<Row> rows = {
      {"JustUnder", {"999.0", "930.0"}, "\"999\"", kPass},
      {"ShownAsTheLimit", {"999.6", "930.0"}, "\"1000\"", kPass},
      {"AtTheLimit", {"1000.0", "930.0"}, "\"1.00\"", kPass},
      {"JustOverShowingTheLimitsDigits", {"1004.0", "930.0"}, "\"1.00\"", kPass},
      {"JustOver", {"1006.0", "930.0"}, "\"1.01\"", kFail},
      {"AtTheKiloVoltAmpereRange", {"1010.0", "930.0"}, "\"1.01\"", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(RunPowerRows(rows, "1000.0"));
  EXPECT_EQ(VmPowerStoredTexts(), "999 VA|1000 VA|1.00 kVA|1.00 kVA|1.01 kVA|1.01 kVA");
}

// The page, the store, the viewer and the printout once passed 1.01 kVA
// against a limit of 1005 VA, which its control shows as 1.00 kVA, while the
// record for the PC failed it: the result box rounded the limit up to the
// shown digits.
TEST_F(VerdictModesPowerTest, PowerAroundTheKiloVoltAmpereStepBetweenTheDigits) {
  const std::vector<Row> rows = {
      {"UnderTheStep", {"999.0", "930.0"}, "\"999\"", kPass},
      {"AtTheStep", {"1000.0", "930.0"}, "\"1.00\"", kPass},
      {"JustUnder", {"1004.0", "930.0"}, "\"1.00\"", kPass},
      {"JustOver", {"1006.0", "930.0"}, "\"1.01\"", kFail},
      {"InTheKiloVoltAmpereRange", {"1010.0", "930.0"}, "\"1.01\"", kFail},
      {"WellOver", {"1020.0", "930.0"}, "\"1.02\"", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(RunPowerRows(rows, "1005.0"));
  EXPECT_EQ(VmPowerStoredTexts(), "999 VA|1.00 kVA|1.00 kVA|1.01 kVA|1.01 kVA|1.02 kVA");
}

// A limit under the step, in VA: a reading shown in kVA is beyond it. The
// page once passed 1.00 kVA against 995 VA, rounding the limit up to 1000 VA.
TEST_F(VerdictModesPowerTest, PowerAroundTheKiloVoltAmpereStepUnderIt) {
  const std::vector<Row> rows = {
      {"AtTheLimit", {"995.0", "930.0"}, "\"995\"", kPass},
      {"JustOver", {"996.0", "930.0"}, "\"996\"", kFail},
      {"ShownAsAThousand", {"999.6", "930.0"}, "\"1000\"", kFail},
      {"ShownInKiloVoltAmpere", {"1004.0", "930.0"}, "\"1.00\"", kFail},
  };
  ASSERT_NO_FATAL_FAILURE(RunPowerRows(rows, "995.0"));
  EXPECT_EQ(VmPowerStoredTexts(), "995 VA|996 VA|1000 VA|1.00 kVA");
}

}  // namespace
}  // namespace system_test

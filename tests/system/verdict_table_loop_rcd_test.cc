// One verdict per measurement in the RCD page's other modes and on the loop
// page: the page's status image, the stored MEAS_PASSED, the viewer's status
// image, the printout's verdict row and the verdict bits of the record for the
// PC agree, and are what the instrument must say, at the edges of every
// window. Driven through the panel of the real Kalvor program with the board
// simulator on COM1 and the printer simulator on LPT1; one program start per
// mode, running all its rows.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/loop/loop_adapter_sim.h"
#include "tests/system/verdict_table.h"

namespace system_test {
namespace {

// The RCD page's settings: 9 the type, 10 the mode, 11 the IΔn index (1 is
// 30 mA).
std::string LoopRcdSetting(int id, int value) {
  return "UPDATE Settings SET SettingValue = '" + std::to_string(value) + "' WHERE SettingID = " + std::to_string(id);
}

// The board's answer to a start of a trip-time mode: one result (value fields:
// its code, 203 a trip with its time or 204 no trip, and its value), then not
// ready and ready again.
constexpr const char* kLoopRcdAnswer =
    "  delay 50\n  reply >10R$0:$1:\n  delay 300\n  reply >10K201::\n  delay 300\n  reply >10K200::\n";

class LoopRcdVerdictTest : public VerdictTableTest {
 protected:
  // Each row started by START with the start frame `frame` and judged on the
  // RCD page (page 8); `afterRow` checks more of a row once judged.
  void RunRcdRows(const std::vector<std::string>& settings, const std::string& frame, const std::vector<Row>& rows,
                  const std::string& answer = kLoopRcdAnswer,
                  const std::function<void(const Row&)>& afterRow = {}) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(8, RowRules(rows, frame, answer, "", ""), settings));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
          << "READY never showed; screen line: " << Line("ReadyText");
      ASSERT_NO_FATAL_FAILURE(PressStart(frame));
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_NO_FATAL_FAILURE(Judge(8, "statusicon", row.verdict, 27));
      if (afterRow) afterRow(row);
    }
  }
  std::string NewestRcd(const std::string& column) {
    return Query("SELECT " + column + " FROM RCDResults ORDER BY Measurement_ID DESC LIMIT 1");
  }
};

// ---- RCD at 2 x IΔn (mode 0), 30 mA, type AC, general: 0 to 150 ms ---------------------

TEST_F(LoopRcdVerdictTest, RcdTwiceIdn) {
  ASSERT_NO_FATAL_FAILURE(RunRcdRows({LoopRcdSetting(9, 0), LoopRcdSetting(10, 0), LoopRcdSetting(11, 1)},
                                     ">01S220:30:093",
                                     {
                                         {"WellInside", {"203", "21.0"}, "\"21\"", kPass},
                                         {"AtTheLimit", {"203", "150.0"}, "\"150\"", kPass},
                                         {"JustOver", {"203", "151.0"}, "\"151\"", kFail},
                                         {"OverRange", {"203", "99999"}, "\">1000\"", kFail},
                                         {"NoTrip", {"204", "150.0"}, "\">150\"", kFail},
                                     }));
}

// ---- RCD at 5 x IΔn (mode 3), 30 mA, type AC, general: 0 to 40 ms ----------------------
// The time is judged as it is shown, rounded to whole milliseconds.

TEST_F(LoopRcdVerdictTest, RcdFiveTimesIdn) {
  ASSERT_NO_FATAL_FAILURE(RunRcdRows({LoopRcdSetting(9, 0), LoopRcdSetting(10, 3), LoopRcdSetting(11, 1)},
                                     ">01S230:30:094",
                                     {
                                         {"WellInside", {"203", "18.0"}, "\"18\"", kPass},
                                         {"JustUnderRoundedDown", {"203", "40.4"}, "\"40\"", kPass},
                                         {"JustOverRoundedUp", {"203", "40.5"}, "\"41\"", kFail},
                                         {"OverRange", {"203", "99999"}, "\">1000\"", kFail},
                                         {"NoTrip", {"204", "40.0"}, "\">40\"", kFail},
                                     }));
}

// ---- RCD at ½ x IΔn (mode 2), 30 mA, type AC: no trip expected --------------------------

TEST_F(LoopRcdVerdictTest, RcdHalfIdn) {
  ASSERT_NO_FATAL_FAILURE(RunRcdRows({LoopRcdSetting(9, 0), LoopRcdSetting(10, 2), LoopRcdSetting(11, 1)},
                                     ">01S200:30:091",
                                     {
                                         {"NoTripPasses", {"204", "1000.0"}, "\">1000\"", kPass},
                                         {"LateTripFails", {"203", "999.0"}, "\"999\"", kFail},
                                         {"EarlyTripFails", {"203", "12.0"}, "\"12\"", kFail},
                                     }));
}

// ---- RCD at 1 x IΔn (mode 1), 30 mA, type AC delayed, delay 100 ms: 100 to 400 ms -------

TEST_F(LoopRcdVerdictTest, RcdDelayed) {
  ASSERT_NO_FATAL_FAILURE(RunRcdRows({LoopRcdSetting(9, 8), LoopRcdSetting(10, 1), LoopRcdSetting(11, 1)},
                                     ">01S210:30:092",
                                     {
                                         {"JustUnderTheDelay", {"203", "99.0"}, "\"99\"", kFail},
                                         {"AtTheDelay", {"203", "100.0"}, "\"100\"", kPass},
                                         {"WellInside", {"203", "250.0"}, "\"250\"", kPass},
                                         {"AtTheLimit", {"203", "400.0"}, "\"400\"", kPass},
                                         {"JustOver", {"203", "401.0"}, "\"401\"", kFail},
                                         {"NoTrip", {"204", "1000.0"}, "\">1000\"", kFail},
                                     }));
}

// ---- RCD ramp (mode 4), 30 mA ---------------------------------------------------------
// Value fields: the trip time (ms; "" for no trip report) and the trip current
// (mA) that ends the run. The current is judged against IΔn x f / e ... IΔn;
// the trip time is only shown and stored.

std::string LoopRcdRampAnswer(const std::vector<Row>& rows, const std::string& frame) {
  std::string rules;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const Row& row = rows[n];
    rules += "once " + frame + "\n  state ROW" + std::to_string(n) + "\n  delay 50\n";
    if (*row.values[0]) rules += "  reply >10R203:" + std::string(row.values[0]) + ":\n  delay 100\n";
    rules += "  reply >10R204:" + std::string(row.values[1]) +
             ":\n  delay 300\n  reply >10K201::\n  delay 300\n  reply >10K200::\n";
  }
  return rules;
}

class LoopRcdRampVerdictTest : public LoopRcdVerdictTest {
 protected:
  void RunRampRows(int type, const std::string& frame, const std::vector<Row>& rows) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        8, LoopRcdRampAnswer(rows, frame),
        {LoopRcdSetting(9, type), LoopRcdSetting(10, 4), LoopRcdSetting(11, 1)}));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
          << "READY never showed; screen line: " << Line("ReadyText");
      ASSERT_NO_FATAL_FAILURE(PressStart(frame));
      WaitShows("rezultat.textBlock", row.shown);
      // The trip time stays beside the current, at its bound above 1000 ms.
      const std::string trip = row.values[0];
      if (trip == "18.0") WaitShows("RcdRampResult", "\"18\"");
      if (trip == "1500") WaitShows("RcdRampResult", "\">1000\"");
      // The record's verdict bits are the trip current's, after the trip time.
      ASSERT_NO_FATAL_FAILURE(Judge(8, "statusicon", row.verdict, 34));
    }
  }
};

// Type AC, general: 15.0 to 30.0 mA.
TEST_F(LoopRcdRampVerdictTest, RcdRampTypeAc) {
  ASSERT_NO_FATAL_FAILURE(RunRampRows(0, ">01S240:30:095",
                                      {
                                          {"WellInside", {"18.0", "22.5"}, "\"22.5\"", kPass},
                                          {"JustUnderTheLowerLimit", {"18.0", "14.9"}, "\"14.9\"", kFail},
                                          {"AtTheLowerLimit", {"18.0", "15.0"}, "\"15.0\"", kPass},
                                          {"AtTheLimit", {"18.0", "30.0"}, "\"30.0\"", kPass},
                                          {"JustOver", {"18.0", "30.1"}, "\"30.1\"", kFail},
                                          {"OverRange", {"18.0", "99999"}, "\"", kFail},
                                          {"Negative", {"18.0", "-1.0"}, "\"", kFail},
                                          {"TripTimeOverRange", {"1500", "22.5"}, "\"22.5\"", kPass},
                                          // A current without a trip time before it is judged as the current.
                                          {"CurrentWithoutATripTime", {"", "22.5"}, "\"22.5\"", kPass},
                                      }));
}

// Type A, general, 30 mA: 7.5 to 30.0 mA.
TEST_F(LoopRcdRampVerdictTest, RcdRampTypeA) {
  ASSERT_NO_FATAL_FAILURE(RunRampRows(1, ">01S241:30:096",
                                      {
                                          {"JustUnderTheLowerLimit", {"18.0", "7.4"}, "\"7.4\"", kFail},
                                          {"AtTheLowerLimit", {"18.0", "7.5"}, "\"7.5\"", kPass},
                                          {"JustOver", {"18.0", "30.1"}, "\"30.1\"", kFail},
                                      }));
}


// ---- RCD AUTO sequence (mode 5), 30 mA, type AC, general --------------------------------
// Six steps: ½ x IΔn twice (no trip expected), 1 x twice (0 to 300 ms), 5 x
// twice (0 to 40 ms), each polarity in turn. The sequence's one verdict is
// PASS only when every step is inside its window; it stops at the first step
// outside. The record carries each step's verdict; `pcStep` is the step whose
// verdict bits must match the sequence's.

struct LoopRcdAutoRow {
  Row row;
  std::vector<const char*> steps;  // the board's answer to each step sent: a trip time, or "" for no trip
  int pcStep;
};

std::string LoopRcdAutoRules(const std::vector<LoopRcdAutoRow>& rows) {
  static const char* const kFrames[] = {">01S200:30:091", ">01S200:30:091", ">01S210:30:092",
                                        ">01S210:30:092", ">01S230:30:094", ">01S230:30:094"};
  std::string rules;
  for (const LoopRcdAutoRow& r : rows) {
    for (std::size_t step = 0; step < r.steps.size(); ++step) {
      rules += std::string("once ") + kFrames[step] + "\n  delay 200\n";
      rules += *r.steps[step] ? "  reply >10R203:" + std::string(r.steps[step]) +
                                    ":\n  delay 300\n  reply >10K201::\n  delay 300\n  reply >10K200::\n"
                              : std::string("  reply >10R205:1000:\n");
    }
  }
  return rules;
}

TEST_F(LoopRcdVerdictTest, RcdAutoSequence) {
  const std::vector<LoopRcdAutoRow> rows = {
      {{"AllInside", {}, "\"PASS\"", kPass}, {"", "", "24.5", "24.5", "18.0", "18.0"}, 5},
      {{"AllAtTheLimit", {}, "\"PASS\"", kPass}, {"", "", "300.0", "300.0", "40.0", "40.0"}, 5},
      {{"HalfIdnTrips", {}, "\"FAIL\"", kFail}, {"", "25.0"}, 1},
      {{"OneTimesJustOver", {}, "\"FAIL\"", kFail}, {"", "", "24.5", "301.0"}, 3},
      {{"OneTimesNoTrip", {}, "\"FAIL\"", kFail}, {"", "", ""}, 2},
      {{"FiveTimesJustOverFirst", {}, "\"FAIL\"", kFail}, {"", "", "24.5", "24.5", "41.0"}, 4},
      {{"FiveTimesJustOverLast", {}, "\"FAIL\"", kFail}, {"", "", "24.5", "24.5", "18.0", "41.0"}, 5},
      {{"FiveTimesOverRange", {}, "\"FAIL\"", kFail}, {"", "", "24.5", "24.5", "18.0", "99999"}, 5},
  };
  static constexpr int kStepVerdictByte[] = {29, 36, 43, 50, 57, 64};
  ASSERT_NO_FATAL_FAILURE(StartFunction(8, LoopRcdAutoRules(rows),
                                        {LoopRcdSetting(9, 0), LoopRcdSetting(10, 5), LoopRcdSetting(11, 1)}));
  for (const LoopRcdAutoRow& r : rows) {
    SCOPED_TRACE(r.row.name);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
        << "READY never showed; screen line: " << Line("ReadyText");
    const int firsts = CountReceived(">01S200:30:091");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S200:30:091") > firsts; }, 8000))
        << "START never began the AUTO sequence";
    WaitShows("rezultat.textBlock", r.row.shown, 30000);
    ASSERT_NO_FATAL_FAILURE(Judge(8, "statusicon", r.row.verdict, kStepVerdictByte[r.pcStep]));
  }
}

// ---- Loop impedance (page 9), board L-N, Un 230 V, MCB B ------------------------------
// Value fields: the loop impedance Z, its R and its X (ohm); the X ends the
// values the verdict reads. A run that ends on a board fault has no value.

// The board's answer to each row's start `start`: the row's values, or for a
// row without values the fault that ends the run.
std::string LoopRcdLoopRules(const std::vector<Row>& rows, const std::string& start) {
  std::string rules;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const Row& row = rows[n];
    rules += "once " + start + "\n  state ROW" + std::to_string(n) + "\n  delay 300\n";
    rules += row.values.empty() ? std::string("  reply >10K503::\n")
                                : Fill("  reply >10R501:$0:\n  reply >10R504:$1:\n  reply >10R505:$2:\n"
                                       "  reply >10R506:50.0:\n",
                                       row);
  }
  return rules;
}

std::string LoopRcdLoopSetting(int id, const std::string& value) {
  return "UPDATE Settings SET SettingValue = '" + value + "' WHERE SettingID = " + std::to_string(id);
}

// Mode `mode` (SettingID 16), MCB B 16 A, breaking capacity 6 kA, maximum
// disconnection time 0.4 s, limit type `limitType` (SettingID 65).
std::vector<std::string> LoopRcdLoopSelection(const std::string& mode, const std::string& limitType) {
  return {LoopRcdLoopSetting(16, mode), LoopRcdLoopSetting(54, "0"), LoopRcdLoopSetting(62, "0"),
          LoopRcdLoopSetting(64, "2"), LoopRcdLoopSetting(65, limitType),
          "UPDATE StandardLimits SET LimitValue = 16 WHERE MenuID = 111040",
          "UPDATE StandardLimits SET LimitValue = 6 WHERE MenuID = 111044"};
}

class LoopRcdLoopVerdictTest : public VerdictTableTest {
 protected:
  // The viewer shows the stored step `step`: its value and status image;
  // its printout's verdict row; EXIT back to the step list.
  void ViewAndPrintStep(const Row& step) {
    SCOPED_TRACE(step.name);
    WaitShows("rezultat.textBlock", step.shown);
    ExpectIcon("statusicon", step.verdict.icon, "the step's viewer");
    std::string printout;
    ASSERT_NO_FATAL_FAILURE(PrintFromTheViewer(&printout));
    EXPECT_EQ(PrintedValue(printout, "RESULT"), step.verdict.printed) << "the printout:\n" << sim::printer::Decode(printout);
    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }))
        << "EXIT never went back to the step list";
  }

  // The rows on the loop page with limit type `limitType` in the board mode
  // `mode`, started with `start`; `more` changes the database further.
  void RunLoopRows(const std::string& limitType, const std::vector<Row>& rows, const std::string& mode = "5",
                   const std::string& start = ">01S500::251", const std::vector<std::string>& more = {}) {
    std::vector<std::string> statements = LoopRcdLoopSelection(mode, limitType);
    statements.insert(statements.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(StartFunction(9, LoopRcdLoopRules(rows, start), statements));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      WaitShows("ReadyText", "\"READY\"");
      const int ends = CountReceived(">01E500::237");
      const std::size_t last = CountDebug(">10R506:50.0:");
      ASSERT_NO_FATAL_FAILURE(PressStart(start));
      ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E500::237") > ends; }, 15000))
          << "the run never ended";
      if (!row.values.empty()) {
        ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebug(">10R506:50.0:") > last; }, 8000))
            << "the loop's last value line never arrived";
      }
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_NO_FATAL_FAILURE(Judge(9, "statusicon", row.verdict, 72));
    }
  }
};

// Limit type TRIP CURR.: the least short-circuit current, 0.95 x 230 V over
// the hot loop sqrt((1.5 R)^2 + X^2), must trip the breaker within 0.4 s: at
// 80 A (5 x In) and above it trips at once, below it only thermally.
TEST_F(LoopRcdLoopVerdictTest, LoopTripCurrent) {
  ASSERT_NO_FATAL_FAILURE(RunLoopRows("3", {
                                               {"WellInside", {"0.52", "0.50", "0.14"}, "\"0.52\"", kPass},
                                               {"JustInside", {"1.80", "1.80", "0.00"}, "\"1.80\"", kPass},
                                               {"JustBeyond", {"1.84", "1.84", "0.00"}, "\"1.84\"", kFail},
                                               {"WellBeyond", {"20.6", "20.0", "5.0"}, "\"20.6\"", kFail},
                                               {"OverRange", {"2500", "2500", "5.0"}, "\">", kFail},
                                               {"Zero", {"0.00", "0.00", "0.00"}, "\"0.00\"", kPass},
                                               {"Negative", {"-0.05", "-0.05", "0.00"}, "\"<", kPass},
                                               {"NoValue", {}, "\"\"", kNoVerdict},
                                           }));
}

// Limit type kA: the greatest short-circuit current, 1.05 x 230 V / Z, must
// stay below the breaking capacity, 6000 A (Z above 0.04025 ohm). A loop of
// no impedance, or less than none, has no bound on its current.
TEST_F(LoopRcdLoopVerdictTest, LoopBreakingCapacity) {
  ASSERT_NO_FATAL_FAILURE(RunLoopRows("1", {
                                               {"WellInside", {"0.52", "0.50", "0.14"}, "\"0.52\"", kPass},
                                               {"JustInside", {"0.05", "0.05", "0.00"}, "\"0.05\"", kPass},
                                               {"JustBeyond", {"0.04", "0.04", "0.00"}, "\"0.04\"", kFail},
                                               // 5993 A, but the 0.04 ohm shown give 6038 A.
                                               {"ShownAsJustBeyond", {"0.0403", "0.0403", "0.00"}, "\"0.04\"", kFail},
                                               {"OverRange", {"2500", "2500", "5.0"}, "\">", kPass},
                                               {"Zero", {"0.00", "0.00", "0.00"}, "\"0.00\"", kFail},
                                               {"Negative", {"-0.05", "-0.05", "0.00"}, "\"<", kFail},
                                           }));
}

// Limit type I2t: the energy the greatest short-circuit current lets through
// the cable until the breaker trips, Ipsc_max^2 x t, must stay below
// (k x S x n)^2, here Cu/PVC (k 115), 1.5 mm2, one conductor: 29756.25 A2s.
// From 80 A (Z up to 3.019 ohm) the breaker trips at once (0.1 s), so the
// current must stay below 545.5 A (Z above 0.4427 ohm); below 80 A it trips
// only thermally and lets too much through, until the current is so small
// (Z above some 25 ohm) that it heats the cable no more. A loop of no
// impedance, or less than none, has no bound on its current.
TEST_F(LoopRcdLoopVerdictTest, LoopCableEnergy) {
  const std::vector<std::string> cable = {
      LoopRcdLoopSetting(60, "0"), LoopRcdLoopSetting(61, "0"),
      "DELETE FROM StandardLimits WHERE MenuID IN (112047, 112048)",
      "INSERT INTO StandardLimits (LimitValue, MenuID, ButtonID, Last_Selected, Protected) VALUES "
      "(1.5, 112047, 0, 1, 0), (1.5, 112047, 1, 0, 0), (1.5, 112047, 2, 0, 0), (1.5, 112047, 3, 0, 0), "
      "(1, 112048, 0, 1, 0), (1, 112048, 1, 0, 0), (1, 112048, 2, 0, 0), (1, 112048, 3, 0, 0)"};
  ASSERT_NO_FATAL_FAILURE(
      RunLoopRows("2",
                  {
                      {"WellInside", {"1.00", "0.98", "0.20"}, "\"1.00\"", kPass},
                      {"JustBeyondTheLowEdge", {"0.44", "0.44", "0.00"}, "\"0.44\"", kFail},
                      {"JustInsideTheLowEdge", {"0.45", "0.45", "0.00"}, "\"0.45\"", kPass},
                      {"JustInsideTheHighEdge", {"3.01", "3.01", "0.00"}, "\"3.01\"", kPass},
                      {"JustBeyondTheHighEdge", {"3.02", "3.02", "0.00"}, "\"3.02\"", kFail},
                      // Inside each edge, but shown as the digits beyond it.
                      {"ShownAsJustBeyondTheLowEdge", {"0.4449", "0.4449", "0.00"}, "\"0.44\"", kFail},
                      {"ShownAsJustBeyondTheHighEdge", {"3.0185", "3.0185", "0.00"}, "\"3.02\"", kFail},
                      {"WellBeyond", {"12.0", "12.0", "0.5"}, "\"12.0\"", kFail},
                      {"OverRange", {"2500", "2500", "5.0"}, "\">", kPass},
                      {"Zero", {"0.00", "0.00", "0.00"}, "\"0.00\"", kFail},
                      {"Negative", {"-0.05", "-0.05", "0.00"}, "\"<", kFail},
                      {"NoValue", {}, "\"\"", kNoVerdict},
                  },
                  "5", ">01S500::251", cable));
}

// Limit type Ut, offered in the L-PE modes: the TRIP CURR. check on an L-PE
// loop (board mode 14). 0.95 x 230 V over 1.5 R must reach 80 A: R up to
// 1.8203 ohm.
TEST_F(LoopRcdLoopVerdictTest, LoopTouchVoltage) {
  ASSERT_NO_FATAL_FAILURE(RunLoopRows("4",
                                      {
                                          {"WellInside", {"0.52", "0.50", "0.14"}, "\"0.52\"", kPass},
                                          {"JustInside", {"1.82", "1.82", "0.00"}, "\"1.82\"", kPass},
                                          {"JustBeyond", {"1.83", "1.83", "0.00"}, "\"1.83\"", kFail},
                                          {"WellBeyond", {"20.6", "20.0", "5.0"}, "\"20.6\"", kFail},
                                          {"OverRange", {"2500", "2500", "5.0"}, "\">", kFail},
                                          {"Zero", {"0.00", "0.00", "0.00"}, "\"0.00\"", kPass},
                                          {"Negative", {"-0.05", "-0.05", "0.00"}, "\"<", kPass},
                                          {"NoValue", {}, "\"\"", kNoVerdict},
                                      },
                                      "14", ">01S501::252"));
}

// ---- Loop steps in an AUTO run -------------------------------------------------------
// Test LOOP of two TRIP CURR. steps (board L-N, MCB B 16 A, 0.4 s), run from
// the AUTO menu while the page itself stands at limit type OFF: the first
// measures a loop inside the limit, the second one just beyond it. Each step
// keeps the stand-alone page's verdict in its stored row, its record for the
// PC, its image in the step list, its viewer and its printout, and the run
// counts one of each.
TEST_F(LoopRcdLoopVerdictTest, LoopStepsInAnAutoRun) {
  const std::vector<Row> steps = {
      {"StepInside", {"1.80", "1.80", "0.00"}, "\"1.80\"", kPass},
      {"StepJustBeyond", {"1.84", "1.84", "0.00"}, "\"1.84\"", kFail},
  };
  const std::vector<std::pair<std::string, std::string>> slots = {
      {"I_PARAM1", "5"},         {"I_PARAM2", "3"}, {"I_PARAM3", "0"},
      {"F_PARAM2", "16.000000"}, {"I_PARAM6", "0"}, {"F_PARAM4", "2.000000"}};
  std::vector<std::string> statements = LoopRcdLoopSelection("5", "0");
  statements.push_back(StepRow(61, 9, 6, slots));
  statements.push_back(StepRow(62, 9, 6, slots));
  statements.push_back(AutoTestRow(6, "LOOP", {61, 62}));
  ASSERT_NO_FATAL_FAILURE(StartFunction(9, LoopRcdLoopRules(steps, ">01S500::251"), statements));
  ASSERT_NO_FATAL_FAILURE(OpenRunMode());
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: LOOP\""); }, 5000))
      << Line("Header");
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Row& step = steps[n];
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 9; }, 4000))
        << "START on the AUTO menu never showed the loop page";
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S500::251"));
    WaitShows("rezultat.textBlock", step.shown);
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
        << "the AUTO menu never came back after the step";
    const std::string ofStep = " FROM Measurement WHERE AUTO_STEP_ID = " + std::to_string(61 + n);
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          const std::string length = Query("SELECT length(MEASUREMENT_HEX)" + ofStep);
          return length != "<no row>" && !length.empty();
        },
        20000))
        << "the step and its record for the PC were never stored";
    EXPECT_EQ(Query("SELECT MEAS_PASSED" + ofStep), step.verdict.stored) << "the step's stored verdict";
    EXPECT_EQ(KindBits(Query("SELECT " + HexByte(72) + ofStep)), step.verdict.pcKind)
        << "the verdict bits of the step's record for the PC";
    const std::string index = std::to_string(n + 1);
    const std::string image = std::string(step.verdict.stored) == "1" ? "Ok" : "notOk";
    WaitShows("ItemImageSTEP_" + image + "_" + index, "Image");
    for (const char* other : {"Ok", "notOk", "MehOk", "MehNotOk"}) {
      if (other != image) {
        EXPECT_EQ(Line(std::string("ItemImageSTEP_") + other + "_" + index), "") << "the step's row shows " << other;
      }
    }
  }
  const auto passFail = [&] { return Query("SELECT PASS_STEP_NUM || '|' || FAIL_STEP_NUM FROM AUTOTESTResults"); };
  EXPECT_TRUE(testing_support::WaitFor([&] { return passFail() == "1|1"; }, 10000))
      << "the run never counted one step passed and one failed; counts (pass|fail) " << passFail();

  // Filed, the run views as failed; its step list opens on the newest step,
  // and each step views and prints as it was judged.
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavePage; }, 4000))
      << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE", [&] { return Query("SELECT AUTO_TEST_SAVED FROM Measurement WHERE Measurement_Type = 49") == "1"; },
      8000))
      << "the run was never filed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 15000))
      << "the AUTO menu never came back after the run was filed";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
      << "RECALL never showed the recall menu";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
      << "RECALL on the recall menu never opened the viewer";
  WaitShows("rezultat.textBlock", "\"FAIL\"");
  ExpectIcon("statusicon", "NOTOK", "the run's viewer");
  Do("click AUTOTESTTab");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 17; }, 5000))
      << "the steps tab never opened the run's step list";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
      << "RECALL on the step list never opened the viewer";
  ASSERT_NO_FATAL_FAILURE(ViewAndPrintStep(steps[1]));
  // The first step, the list's second row: a tap selects it, the next opens it.
  for (int tap = 0; tap < 3 && kalvor_.ShownPage() != 47; ++tap) {
    Do("click LevelNamesList#1");
    testing_support::WaitFor([&] { return kalvor_.ShownPage() == 47; }, 3000);
  }
  ASSERT_EQ(kalvor_.ShownPage(), 47) << "tapping the first step's row never opened it";
  ASSERT_NO_FATAL_FAILURE(ViewAndPrintStep(steps[0]));
}

// ---- Loop impedance through the loop adapter (COM6) ----------------------------------
// Value fields: Z, R and X as the adapter sends them (whole milliohm, never
// below zero: its values carry no sign); a row without values ends on the
// adapter's status 1, a measurement error. The adapter's values are judged
// as they come, with no lead compensation, and shown to the milliohm below
// 0.2 ohm; above 2 ohm they are over range.

class LoopRcdAdapterVerdictTest : public LoopRcdLoopVerdictTest {
 protected:
  void StopOtherPeers() override {
    printer_.Stop();
    if (adapter_) adapter_->Stop();
  }

  void RunAdapterRows(const std::string& mode, const std::string& limitType, const std::vector<Row>& rows) {
    ASSERT_NO_FATAL_FAILURE(StartFunction(9, "", LoopRcdLoopSelection(mode, limitType)));
    sim::loop::Knobs knobs;
    knobs.measuringMs = 300;
    adapter_ = std::make_unique<sim::loop::LoopAdapterSim>(knobs);
    std::string error;
    ASSERT_TRUE(adapter_->Start("COM6", &error)) << error;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      if (row.values.empty()) {
        adapter_->SetStatus(1);
      } else {
        adapter_->SetStatus(0);
        adapter_->SetResult(std::stof(row.values[0]), std::stof(row.values[1]), std::stof(row.values[2]));
      }
      WaitShows("ReadyText", "\"READY\"");
      const std::size_t starts = adapter_->CountRequests(sim::loop::kStartCommand);
      ASSERT_TRUE(kalvor_.PressKeyUntil(
          "START", [&] { return adapter_->CountRequests(sim::loop::kStartCommand) > starts; }, 8000))
          << "START never reached the adapter";
      if (row.values.empty()) WaitShows("MessageBox", "\"Loop adapter: measurement error");
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_NO_FATAL_FAILURE(Judge(9, "statusicon", row.verdict, 72));
    }
  }

  std::unique_ptr<sim::loop::LoopAdapterSim> adapter_;
};

// L-N through the adapter, limit type TRIP CURR.: as on the board, the
// adapter's R and X give the least current.
TEST_F(LoopRcdAdapterVerdictTest, AdapterTripCurrent) {
  ASSERT_NO_FATAL_FAILURE(RunAdapterRows("12", "3",
                                         {
                                             {"WellInside", {"0.52", "0.50", "0.14"}, "\"0.52\"", kPass},
                                             {"JustInside", {"1.82", "1.82", "0.00"}, "\"1.82\"", kPass},
                                             {"JustBeyond", {"1.83", "1.83", "0.00"}, "\"1.83\"", kFail},
                                             {"WellBeyond", {"1.95", "1.90", "0.50"}, "\"1.95\"", kFail},
                                             {"OverRange", {"2500", "2500", "5.0"}, "\">", kFail},
                                             {"Zero", {"0.00", "0.00", "0.00"}, "\"0.000\"", kPass},
                                             {"NoValue", {}, "\"\"", kNoVerdict},
                                         }));
}

// L-L through the adapter, limit type kA: the line-to-line current is twice
// the phase's, 1.05 x 230 V x 2 / Z below 6000 A: Z above 0.0805 ohm.
TEST_F(LoopRcdAdapterVerdictTest, AdapterBreakingCapacity) {
  ASSERT_NO_FATAL_FAILURE(RunAdapterRows("11", "1",
                                         {
                                             {"WellInside", {"0.52", "0.50", "0.14"}, "\"0.52\"", kPass},
                                             {"JustInside", {"0.081", "0.081", "0.00"}, "\"0.081\"", kPass},
                                             {"JustBeyond", {"0.080", "0.080", "0.00"}, "\"0.080\"", kFail},
                                             {"OverRange", {"2500", "2500", "5.0"}, "\">", kPass},
                                             {"Zero", {"0.00", "0.00", "0.00"}, "\"0.000\"", kFail},
                                         }));
}

// L-PE through the adapter, limit type Ut.
TEST_F(LoopRcdAdapterVerdictTest, AdapterTouchVoltage) {
  ASSERT_NO_FATAL_FAILURE(RunAdapterRows("13", "4",
                                         {
                                             {"JustInside", {"1.82", "1.82", "0.00"}, "\"1.82\"", kPass},
                                             {"JustBeyond", {"1.83", "1.83", "0.00"}, "\"1.83\"", kFail},
                                             {"OverRange", {"2500", "2500", "5.0"}, "\">", kFail},
                                             {"Zero", {"0.00", "0.00", "0.00"}, "\"0.000\"", kPass},
                                         }));
}

}  // namespace
}  // namespace system_test

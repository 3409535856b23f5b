// The viewer's renderers of the insulation, HV flash, power, clamp, residual
// voltage, RCD, loop, earth resistance, leakage and phase results, each on
// the real viewer XAML with its result row written straight into the
// database: data rows (runs and sizes), verdict row and icon, main result,
// result lines with their places, tabs and the function's own elements.
#include <map>
#include <optional>

#include "measure/earth/ra_results.h"
#include "platform/ui/internal.h"
#include "platform/ui/render.h"
#include "measure/insulation/hv_results.h"
#include "measure/insulation/riso_results.h"
#include "measure/loop/zline_results.h"
#include "measure/power/power_results.h"
#include "measure/rcd/rcd_results.h"
#include "measure/supply/clamp_results.h"
#include "measure/supply/leak_results.h"
#include "measure/supply/phase_results.h"
#include "measure/supply/ures_results.h"
#include "memory/recall_printing.h"
#include "shell/program_flags.h"
#include "store/recalled_records.h"
#include "tests/memory/recall_viewer_fixture.h"
#include "tests/support/screen_check.h"

namespace memory_test {
namespace {

// A column list with some columns replaced or added.
Columns With(Columns base, const Columns& changes) {
  // Replacing keeps a column's position and a new name goes to the end. Only the named column
  // changes: setting UISON to 500.0 leaves UISON_TEXT at "480 V", so a case that needs both to
  // agree must give both. The base is taken by value, so the shared constants stay as they are.
  for (const auto& [name, value] : changes) {
    bool found = false;
    for (auto& [n, v] : base) {
      if (n == name) {
        v = value;
        found = true;
      }
    }
    if (!found) base.emplace_back(name, value);
  }
  return base;
}

std::vector<DataRow> Rows3(const std::string& function, std::vector<DataRow> rows) {
  // Wraps the body rows of a case in what the records share: the FUNCTION row in front and the
  // footer rows behind. Index 0 of the finished list is therefore FUNCTION, and the verdict, where
  // there is one, is at index 1, which the tests below rely on.
  rows.insert(rows.begin(), DataRow{{"FUNCTION"}, function});
  return Join(rows, Footer());
}

// A stored result a case shows: what it is, its measurement type, its result
// table and its columns.
struct StoredCase {
  // Names the case in the trace of a failing run; the other three members are passed on to
  // ShowStored as its type, table and columns.
  const char* what;
  int type;
  const char* table;
  Columns columns;
};

class RendererTest : public RecallViewerTest {
 protected:
  // Stores one result and opens the viewer on it. Tests call it repeatedly, each time adding a
  // measurement, and count on the one just stored being shown. The measured time goes in by a
  // separate update, which has to come before Open because the viewer reads the record there; 0
  // leaves the stored column alone.
  void ShowStored(int type, const std::string& table, const Columns& columns, int timeMeasured = 0) {
    const int id = StoreResult(type, table, columns);
    if (timeMeasured > 0) {
      ExecNarrowSql("UPDATE Measurement SET TIME_MEASURED = ? WHERE Measurement_ID = ?", {timeMeasured, id});
    }
    Open();
  }
  std::string Margin(std::u16string_view name) const {
    auto e = viewer_->FindElement(name);
    // A missing element gives a text that no margin can equal, so the comparison fails with a
    // readable message instead of a null access. The %g format drops trailing zeros, which is why
    // expected margins read "153,22,0,210".
    if (!e) return "<missing>";
    const platform::ui::Thickness m = e->Margin();
    return platform::Format("%g,%g,%g,%g", static_cast<double>(m.left), static_cast<double>(m.top),
                            static_cast<double>(m.right), static_cast<double>(m.bottom));
  }
  // The visible function headers' texts.
  std::string Headers() const {
    // Joins the texts of the headers that are visible with "+", in the fixed order of the list.
    // Comparing the whole string therefore proves two things at once: the right header is shown
    // and no other one is. A new function header has to be added to the list, or it would go
    // unnoticed when left on the screen.
    std::string out;
    for (const char16_t* h : {u"Rpe2WireHeader", u"Rpe4WireHeader", u"RisoHeader", u"HVFlashHeader", u"RCDHeader",
                              u"LOOPHeader", u"RaHeader", u"UresHeader", u"POWERHeader", u"PhaseRotHeader",
                              u"ClampHeader", u"LeakHeader", u"MaxInidicator"}) {
      if (Shown(h)) out += (out.empty() ? "" : "+") + Text(h);
    }
    return out;
  }
};

// ---- Insulation resistance -------------------------------------------------------------

const Columns kRiso = {{"Result_ID_TEXT", "520 M\u03A9"}, {"Limit_ID_TEXT", "1.00 M\u03A9"},
                       {"Voltage", 2},                     {"Voltage_TEXT", "500 V"},
                       {"MODE", 0},                        {"MODE_TEXT", "MANUAL"},
                       {"TIMER_VALUE", 75},                {"UISON", 480.0},
                       {"UISON_TEXT", "480 V"},            {"VPN_TEXT", "0.3 V"}};

TEST_F(RendererTest, InsulationShowsItsScreenAndRowsWithTheStarOnlyOnTheIcon) {
  // The 5 is the measured time in seconds and comes back as "00:05". The record is a pass at 480 V
  // where 500 V was nominal: the icon carries the star, while the verdict row stays a plain "OK".
  ShowStored(3, "RISOResults", kRiso, 5);
  EXPECT_EQ(Headers(), "RISO");
  EXPECT_EQ(Rows(), Rows3("M\u03A9", {{{"VERDICT"}, "OK"},
                                      {{"RESULT"}, "520 M\u03A9"},
                                      {{"LIMIT"}, "1.00 M\u03A9"},
                                      {{"Um ", "NOM"}, "500 V"},
                                      {{"MODE"}, "MANUAL"},
                                      {{"MEAS TIME"}, "00:05"},
                                      {{"U"}, "480 V"},
                                      {{"U", "VPN"}, "0.3 V"}}));
  EXPECT_EQ(Icons(), "OKS") << "480 V is below the nominal 500 V";
  EXPECT_EQ(MainResult(), "520 pass");
  EXPECT_EQ(Text(u"MainResultUnit"), " M\u03A9");
  // Reads as label, value and unit. The brackets hold one run of text, here "U:" without a size of
  // its own; the value and the unit are split at the space of the stored "480 V".
  EXPECT_EQ(Line(1), "[U::] 480| V");
  EXPECT_EQ(Place(1), "10,137,0,109 21x24; 33,137,377,109 66.5x25; 105,142,343,104 38x25");
  EXPECT_EQ(Line(2), "<hidden>");
  EXPECT_EQ(Tab(u"RecallParam1"), "MODE|MANUAL");
  EXPECT_EQ(Tab(u"VoltageRISO"), "Um NOM|500 V");
  EXPECT_EQ(Tab(u"RecallParam2"), "<hidden>");
  EXPECT_EQ(Tab(u"RecallParam3"), "LIMIT|1.00 M\u03A9");
  EXPECT_EQ(RecallScreenCount.load(), 3);
}

TEST_F(RendererTest, InsulationVerdictsAndTimedRows) {
  // Each case changes a few columns of kRiso. The star needs a known nominal voltage and a lower
  // measured one, so 500 V against 500 V has none, and neither has voltage index 7, although 10 V
  // is very low. A failing result outranks the star: 0.50 against a minimum of 1.00 is a plain
  // NOTOK, even with the 480 V kept from kRiso.
  const struct {
    const char* label;
    Columns changes;
    std::string verdict, icons, main;
    bool timerRow;
  } cases[] = {
      {"AtTheNominalVoltageNotStarred", {{"UISON", 500.0}}, "OK", "OK", "520 pass", false},
      {"UnknownVoltageIndexNotStarred", {{"Voltage", 7}, {"UISON", 10.0}}, "OK", "OK", "520 pass", false},
      {"BelowTheMinimumFails", {{"Result_ID_TEXT", "0.50 M\u03A9"}}, "NOT OK", "NOTOK", "0.50 fail", false},
      {"TimedModeShowsTheTimer", {{"MODE", 1}, {"UISON", 510.0}}, "OK", "OK", "520 pass", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ShowStored(3, "RISOResults", With(kRiso, c.changes), 61);
    const std::vector<DataRow> rows = Rows();
    // Rows 6 and 7 are read by index below, so a shorter list has to end the test here.
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows[1], (DataRow{{"VERDICT"}, c.verdict}));
    EXPECT_EQ(Icons(), c.icons);
    EXPECT_EQ(MainResult(), c.main);
    // The timed mode puts a TIMER row in at index 6 and moves the measured time down to index 7.
    // The stored 75 s become "01:15" and the measured 61 s become "01:01"; in the other modes the
    // measured time stands at index 6 itself.
    if (c.timerRow) {
      EXPECT_EQ(rows[6], (DataRow{{"TIMER"}, "01:15"}));
      EXPECT_EQ(rows[7], (DataRow{{"MEAS TIME"}, "01:01"}));
    } else {
      EXPECT_EQ(rows[6], (DataRow{{"MEAS TIME"}, "01:01"}));
    }
  }
}

// ---- HV flash ------------------------------------------------------------------------------

const Columns kHv = {{"Result_ID_TEXT", "1.20 mA"}, {"Limit_ID_TEXT", "5.00 mA"}, {"MODE", 0},
                     {"MODE_TEXT", "MANUAL"},      {"UTEST_LIMIT", 1000.0},     {"UTEST_LIMIT_TEXT", "1000 V"},
                     {"UTEST_TEXT", "998 V"},      {"ILEAK_TEXT", "0.40 mA"},  {"ITChar", 0},
                     {"ResultOutCome", 1},         {"VHoldTime", 12.7},         {"TIMER_VALUE", 65}};

TEST_F(RendererTest, HvFlashShowsItsScreenAndRows) {
  ShowStored(4, "HVFlashResults", kHv);
  EXPECT_EQ(Headers(), "HV FLASH");
  // The hold time is stored as 12.7 and shown as "12 s": the fraction is cut, not rounded. ITChar
  // 0 gives the characteristic "IAPP" in the row and only "APP" on the tab.
  EXPECT_EQ(Rows(), Rows3("DIELECT", {{{"VERDICT"}, "OK"},
                                      {{"RESULT"}, "1.20 mA"},
                                      {{"LIMIT"}, "5.00 mA"},
                                      {{"MODE"}, "MANUAL"},
                                      {{"U", "TEST NOM"}, "1000 V"},
                                      {{"CHAR"}, "IAPP"},
                                      {{"MEAS TIME"}, "12 s"},
                                      {{"U", "TEST"}, "998 V"}}));
  EXPECT_EQ(Icons(), "OK");
  EXPECT_EQ(MainResult(), "1.20 pass");
  EXPECT_TRUE(Shown(u"MainResultUnit"));
  EXPECT_EQ(Text(u"MainResultUnit"), " mA");
  // Three runs of text make the label: "U" at size 21, "TEST" at 14 and the colon at 21 again. In
  // such strings the number after the last colon of a run is its size, so "[::21]" is a lone
  // colon.
  EXPECT_EQ(Line(1), "[U:21][TEST:14][::21] 998| V");
  EXPECT_EQ(Place(1), "10,136,0,111 56x26; 58,136,352,111 70x25; 130,141,335,106 21x25");
  EXPECT_EQ(Tab(u"RecallParam1"), "MODE|MANUAL");
  EXPECT_EQ(Tab(u"HVFLashUTest"), "U TEST|1000 V");
  EXPECT_EQ(Tab(u"RecallParam3"), "LIMIT|5.00 mA");
  EXPECT_TRUE(Shown(u"ITChar"));
  EXPECT_EQ(Text(u"CharTabContent"), "APP");
}

TEST_F(RendererTest, HvFlashModesAndCharacteristics) {
  // The mode decides which rows follow the characteristic. With a test voltage of 1000 V, mode 10
  // starts at 750 V and mode 17 at 500 V; the stored timer of 65 s becomes "01:05 " with a space
  // at its end. Mode 18 shows "< 1 s" whatever hold time is stored. The last current row names the
  // kind that the characteristic is not: REAL beside IAPP, and APP beside IREAL.
  const struct {
    const char* label;
    Columns changes;
    std::vector<DataRow> fromCharacteristic;  // rows from the characteristic row to the end of the body
    std::string verdict, charTab;
  } cases[] = {
      {"Mode10StartsAtThreeQuarters",
       {{"MODE", 10}},
       {{{"CHAR"}, "IAPP"},
        {{"V", "0"}, "750 V"},
        {{"T", "0"}, "5 s"},
        {{"V", "HOLD", "t"}, "01:05 "},
        {{"MEAS TIME"}, "12 s"}},
       "OK",
       "APP"},
      {"Mode17StartsAtHalf",
       {{"MODE", 17}},
       {{{"CHAR"}, "IAPP"},
        {{"V", "0"}, "500 V"},
        {{"T", "0"}, "6 s"},
        {{"V", "HOLD", "t"}, "01:05 "},
        {{"MEAS TIME"}, "12 s"}},
       "OK",
       "APP"},
      {"Mode18LastsUnderASecond",
       {{"MODE", 18}},
       {{{"CHAR"}, "IAPP"}, {{"LAST I", "REAL"}, "0.40 mA"}, {{"MEAS TIME"}, "< 1 s"}},
       "OK",
       "APP"},
      {"RealCharacteristic",
       {{"MODE", 18}, {"ITChar", 1}},
       {{{"CHAR"}, "IREAL"}, {{"LAST I", "APP"}, "0.40 mA"}, {{"MEAS TIME"}, "< 1 s"}},
       "OK",
       "REAL"},
      {"TheStoredOutcomeDecides",
       {{"ResultOutCome", 0}},
       {{{"CHAR"}, "IAPP"}, {{"MEAS TIME"}, "12 s"}},
       "NOT OK",
       "APP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ShowStored(4, "HVFlashResults", With(kHv, c.changes));
    const std::vector<DataRow> rows = Rows();
    // Six rows come before the characteristic: FUNCTION, VERDICT, RESULT, LIMIT, MODE and the
    // nominal test voltage. The check keeps the iterators below inside the list when the viewer
    // wrote fewer rows than the case expects.
    ASSERT_GE(rows.size(), 6 + c.fromCharacteristic.size());
    EXPECT_EQ(rows[1], (DataRow{{"VERDICT"}, c.verdict}));
    EXPECT_EQ(std::vector<DataRow>(rows.begin() + 6, rows.begin() + 6 + static_cast<long>(c.fromCharacteristic.size())),
              c.fromCharacteristic);
    // In the last case 1.20 mA is well below the limit of 5.00 mA, yet the icon is NOTOK, because
    // ResultOutCome is 0 and the numbers are not compared.
    EXPECT_EQ(Icons(), c.verdict == "OK" ? "OK" : "NOTOK");
    EXPECT_EQ(Text(u"CharTabContent"), c.charTab);
  }
}

// ---- Power ---------------------------------------------------------------------------------

const Columns kPower = {{"Result_ID_TEXT", "1.20 kW"}, {"Limit_W", 1200.0},     {"Limit_W_TEXT", "1200 W"},
                        {"TIMER_VALUE", 90},           {"POLARITY_TEXT", "L-N"}, {"ULN_TEXT", "230 V"},
                        {"IL_TEXT", "5.2 A"},          {"P_TEXT", "1.20 kW"},    {"PF_TEXT", "0.98 "},
                        {"IPE_TEXT", "0.10 mA"},       {"MODE_TEXT", "CONT"}};

TEST_F(RendererTest, PowerShowsItsScreenAndRows) {
  ShowStored(5, "POWERResults", kPower);
  // The maximum marker showed language text 412, the AUTO label's "AUTO".
  EXPECT_EQ(Headers(), "POWER+-MAX-");
  EXPECT_EQ(Rows(), Rows3("POWER MAX", {{{"VERDICT"}, "OK"},
                                        {{"RESULT"}, "1.20 kW"},
                                        {{"LIMIT"}, "1200 W"},
                                        {{"TIMER"}, "01:30"},
                                        {{"POLARITY"}, "L-N"},
                                        {{"U", "L/N"}, "230 V"},
                                        {{"I", "L"}, "5.2 A"},
                                        {{"P"}, "1.20 kW"},
                                        {{"PF"}, "0.98 "},
                                        {{"I", "PE"}, "0.10 mA"}}));
  EXPECT_EQ(RecallScreenCount.load(), 3);
  EXPECT_EQ(Icons(), "OK");
  EXPECT_EQ(MainResult(), "1.20 pass");
  EXPECT_EQ(Text(u"MainResultUnit"), " kW");
  // The tab captioned TIMER shows the mode's text "CONT", while the TIMER row shows the stored 90
  // s as "01:30".
  EXPECT_EQ(Tab(u"RecallParam1"), "TIMER|CONT");
  EXPECT_EQ(Tab(u"RecallParam2"), "LIMIT|1200 W");
  EXPECT_EQ(Tab(u"RecallParam3"), "POLARITY|L-N");
  // The power factor is stored as "0.98 " with nothing after the space, so its line has a value
  // and an empty unit. The lines stand in the order of the rows they repeat.
  const std::string lines[] = {"[U:21][L/N:14][::21] 230| V", "[I:21][L:14][::21] 5.2| A", "[P::] 1.20| kW",
                               "[PF::] 0.98| ", "[I:21][PE:14][::21] 0.10| mA"};
  // Each place gives label, value and unit as left, top, right and bottom margin followed by the
  // size. For the first value that is 54 + 67 + 359 = 480 across and 136 + 25 + 111 = 272 down,
  // the size of the screen. A changed width therefore needs a changed margin too.
  const std::string places[] = {
      "6,136,0,111 52x25; 54,136,359,111 67x25; 126,141,341,106 19x25",
      "198,136,0,111 20x25; 216,136,194,111 67x25; 288,141,160,106 38x25",
      "352,136,109,111 19x25; 372,136,40,111 70x25; 442,141,-2,106 46x25",
      "6,168,443,79 31x25; 52,168,357,79 71x25; 126,173,325,74 34x25",
      "188,168,0,80 29x25; 217,168,196,80 67x25; 288,173,160,75 38x25",
  };
  for (int line = 1; line <= 5; ++line) {
    // The line numbers count from 1 and the arrays from 0, hence the minus 1.
    EXPECT_EQ(Line(line), lines[line - 1]) << "line " << line;
    EXPECT_EQ(Place(line), places[line - 1]) << "line " << line;
  }
  EXPECT_EQ(Line(6), "<hidden>");
}

TEST_F(RendererTest, PowerWithoutAStoredOutcomeReadsItsNumberAndPrefix) {
  // The limit is a number in watts, while the result is text whose prefix has to be applied first.
  // "1.20 kW" is 1200 and passes at a limit of 1200 but fails at 1199; "1.21 kW" is 1210 and fails
  // at 1200. Leading spaces are skipped, and "W" without digits counts as 0, which passes against
  // a limit of 0.
  const struct {
    const char* result;
    double limit;
    bool passed;
  } cases[] = {
      {"1.20 kW", 1200, true}, {"1.20 kW", 1199, false}, {"1200 W", 1200, true},
      {"1.21 kW", 1200, false}, {"  950 W", 1000, true},  {"W", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.result) + " against " + std::to_string(c.limit));
    // Only the result text and the numeric limit change. Limit_W_TEXT keeps its "1200 W", so the
    // outcomes show that the verdict follows Limit_W and not the text on the screen.
    ShowStored(5, "POWERResults", With(kPower, {{"Result_ID_TEXT", c.result}, {"Limit_W", c.limit}}));
    ASSERT_GE(Rows().size(), 2u);
    EXPECT_EQ(Rows()[1].value, c.passed ? "OK" : "NOT OK");
    EXPECT_EQ(Icons(), c.passed ? "OK" : "NOTOK");
  }
}

// ---- Clamp current and earth resistance --------------------------------------------------------

TEST_F(RendererTest, ClampShowsItsTabsAndRowsWithoutResultLines) {
  const Columns clamp = {{"Result_ID_TEXT", "8.5 A"}, {"Limit_ID_TEXT", "10.0 A"}, {"Range_TEXT", "100.0 A"}};
  ShowStored(6, "CLAMPResults", clamp);
  EXPECT_EQ(Headers(), "CLAMP");
  EXPECT_EQ(Rows(), Rows3("ICLAMP", {{{"VERDICT"}, "OK"},
                                     {{"RESULT"}, "8.5 A"},
                                     {{"LIMIT"}, "10.0 A"},
                                     {{"RANGE"}, "100.0 A"}}));
  EXPECT_EQ(RecallScreenCount.load(), 3);
  EXPECT_EQ(Tab(u"RecallParam1"), "RANGE|100.0 A");
  EXPECT_EQ(Tab(u"RecallParam2"), "LIMIT|10.0 A");
  EXPECT_EQ(MainResult(), "8.5 pass");
  EXPECT_EQ(Icons(), "OK");
  // The clamp stores a result, a limit and a range, which the rows and the two tabs already show,
  // so not even the first result line may appear.
  EXPECT_EQ(Line(1), "<hidden>");
}

TEST_F(RendererTest, ClampAndEarthResistanceJudgeAgainstTheirLimitAsAMaximum) {
  // A reading equal to the limit passes for both functions: 10.0 A against 10.0 A is a pass and
  // 10.1 A a fail. A reading with the over range marker, such as ">1000 A" against 900 A, must be
  // read as a number despite the sign in front of it.
  const struct {
    int type;
    const char* table;
    const char* result;
    const char* limit;
    bool passed;
  } cases[] = {
      {6, "CLAMPResults", ">1000 A", "900 A", false}, {6, "CLAMPResults", "10.0 A", "10.0 A", true},
      {6, "CLAMPResults", "10.1 A", "10.0 A", false}, {10, "RAResults", ">2000 \u03A9", "50.0 \u03A9", false},
      {10, "RAResults", "50.0 \u03A9", "50.0 \u03A9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.result + " against " + c.limit);
    ShowStored(c.type, c.table, {{"Result_ID_TEXT", c.result}, {"Limit_ID_TEXT", c.limit}});
    ASSERT_GE(Rows().size(), 2u);
    EXPECT_EQ(Rows()[1].value, c.passed ? "OK" : "NOT OK");
    EXPECT_EQ(Icons(), c.passed ? "OK" : "NOTOK");
    // The main result ends in "pass" or "fail" after its last space, so this takes just that word
    // and leaves the number to other tests. The row, the icon and the main result are checked one
    // after the other so that none of them can judge differently from the rest.
    EXPECT_EQ(MainResult().substr(MainResult().rfind(' ') + 1), c.passed ? "pass" : "fail");
  }
}

TEST_F(RendererTest, EarthResistanceShowsItsScreenAndRows) {
  ShowStored(10, "RAResults",
             {{"Result_ID_TEXT", "45.0 \u03A9"},
              {"Limit_ID_TEXT", "50.0 \u03A9"},
              {"NominalCurrent_TEXT", "30 mA"},
              {"ULPE_TEXT", "230 V"},
              {"ULN_TEXT", "1.4 V"}});
  EXPECT_EQ(Headers(), "RA");
  // There is no LIMIT row although the limit is stored and decides the verdict. The column
  // ULN_TEXT is shown under the caption "U C", both in the rows and on the second result line,
  // while ULPE_TEXT keeps the matching caption "U L/PE".
  EXPECT_EQ(Rows(), Rows3("RA", {{{"VERDICT"}, "OK"},
                                 {{"RESULT"}, "45.0 \u03A9"},
                                 {{"I", "\u0394N"}, "30 mA"},
                                 {{"U", "L/PE"}, "230 V"},
                                 {{"U", "C"}, "1.4 V"}}));
  EXPECT_TRUE(Shown(u"RaImage"));
  EXPECT_EQ(Tab(u"RaNominalCurrentTab"), "I NOM|30 mA");
  EXPECT_EQ(MainResult(), "45.0 pass");
  EXPECT_EQ(Icons(), "OK");
  EXPECT_EQ(Line(1), "[U:21][L/PE:14][::21] 230| V");
  EXPECT_EQ(Place(1), "6,136,0,111 76x25; 58,136,351,111 71x25; 134,141,333,106 19x25");
  EXPECT_EQ(Line(2), "[U:21][C::14] 1.4| V");
  EXPECT_EQ(Place(2), "166,136,0,111 40x25; 206,136,196,111 74x25; 285,141,158,106 38x25");
}

// ---- Residual voltage ------------------------------------------------------------------------

const Columns kUres = {{"Result_ID_TEXT", "12.0 V"}, {"Connection", 0},          {"Connection_TEXT", "PLUG"},
                       {"Mode_TEXT", "LINEAR"},      {"Limit_t_TEXT", "5 s"},     {"UINPUT_TEXT", "230 V"},
                       {"UTRIGGER_TEXT", "225 V"},   {"URES_UNIT", "VAC"},        {"ResState", 1}};

TEST_F(RendererTest, ResidualVoltageByConnection) {
  // The connection decides how much is shown. A plug has neither a time limit nor a trigger
  // voltage, so its third tab and its second result line stay hidden even though kUres stores both
  // texts. The internal connection shows them as two more rows, as the tab and as the line.
  const struct {
    const char* label;
    Columns changes;
    std::vector<DataRow> rows;
    std::string tab3, line2;
  } cases[] = {
      {"Plug",
       {},
       {{{"VERDICT"}, "OK"},
        {{"RESULT"}, "12.0 V"},
        {{"CONNECTION"}, "PLUG"},
        {{"MODE"}, "LINEAR"},
        {{"U", "IN"}, "230 V"}},
       "<hidden>",
       "<hidden>"},
      {"Internal",
       {{"Connection", 1}, {"Connection_TEXT", "INTERNAL"}},
       {{{"VERDICT"}, "OK"},
        {{"RESULT"}, "12.0 V"},
        {{"CONNECTION"}, "INTERNAL"},
        {{"MODE"}, "LINEAR"},
        {{"LIMIT T"}, "5 s"},
        {{"U", "IN"}, "230 V"},
        {{"U", "TRIG"}, "225 V"}},
       "LIMIT T|5 s",
       "[U:21][TRIG:14][::21] 225| V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ShowStored(7, "URESResults", With(kUres, c.changes));
    EXPECT_EQ(Headers(), "URES");
    EXPECT_EQ(Rows(), Rows3("URES", c.rows));
    // This function moves the icon 9 pixels left, to 153 from the 162 checked at the end of the
    // test.
    EXPECT_EQ(Margin(u"statusicon"), "153,22,0,210");
    EXPECT_EQ(MainResult(), "12.0 pass");
    EXPECT_EQ(Text(u"MainResultUnit"), "VAC") << "the stored unit, not the result text's";
    EXPECT_EQ(Icons(), "OK");
    // The rows of a case start at the verdict, since Rows3 adds FUNCTION later. Index 2 is
    // therefore the connection row, whose value the first tab has to repeat.
    EXPECT_EQ(Tab(u"RecallParam1"), "CONNECTION|" + c.rows[2].value);
    EXPECT_EQ(Tab(u"RecallParam2"), "MODE|LINEAR");
    EXPECT_EQ(Tab(u"RecallParam3"), c.tab3);
    EXPECT_EQ(Line(1), "[U:21][IN::14] 230| V");
    EXPECT_EQ(Place(1), "10,136,0,110 39x25; 49,136,361,110 70x25; 121,141,344,105 21x25");
    EXPECT_EQ(Line(2), c.line2);
    if (c.line2 != "<hidden>") {
      EXPECT_EQ(Place(2), "188,136,0,111 68x25; 255,136,175,111 50x25; 307,141,158,106 38x25");
    }
  }
  ShowStored(7, "URESResults", With(kUres, {{"ResState", 0}}));
  EXPECT_EQ(Rows()[1].value, "NOT OK");
  EXPECT_EQ(Icons(), "NOTOK");
  // A later opening puts the icon back in its place.
  ShowStored(10, "RAResults", {{"Result_ID_TEXT", "1.0 \u03A9"}, {"Limit_ID_TEXT", "2.0 \u03A9"}});
  EXPECT_EQ(Margin(u"statusicon"), "162,22,0,210");
}

// ---- RCD -----------------------------------------------------------------------------------

const Columns kRcd = {{"RCD_RESULT_STATE", 1},      {"MODE", 0},
                      {"MODE_TEXT", "x1"},           {"Type", 0},
                      {"Type_TEXT", "AC"},           {"IDELN", 1},
                      {"Result_ID_TEXT", "23.0 ms"}, {"Polarity_TEXT", "+"},
                      {"Result_RE_TEXT", "229 V"},   {"Result_tUC_TEXT", "231 V"},
                      {"Result_UC_TEXT", "20 ms"},   {"Result_IDEL_TEXT", "21 ms"},
                      {"Result_tKIDELN_TEXT", "18.0 mA"}, {"Result_IDELN_TEXT", "22 ms"},
                      {"Result_T05IDELN_TEXT", "23 ms"},  {"IDELN_TEXT", "24 ms"}};

// The viewer and the printout captioned U L-N (Result_RE_TEXT) as U L-PE
// and U L-PE (Result_tUC_TEXT) as U L-N.
TEST_F(RendererTest, RcdSingleTripTimeShowsItsScreenAndRows) {
  ShowStored(8, "RCDResults", kRcd);
  EXPECT_EQ(Headers(), "RCD T 1X");
  // The rated current row shows "30 mA", which comes from the index IDELN = 1. The text column
  // IDELN_TEXT holds "24 ms" in the same record and belongs to the automatic sequence. The
  // voltages were given different values, 231 V and 229 V, so that swapped captions can't go
  // unnoticed.
  EXPECT_EQ(Rows(), Rows3("RCD", {{{"VERDICT"}, "OK"},
                                  {{"RESULT"}, "23.0 ms"},
                                  {{"RCD TYPE"}, "AC"},
                                  {{"I", "\u0394N"}, "30 mA"},
                                  {{"RCD MODE"}, "x1"},
                                  {{"POLARITY"}, "+"},
                                  {{"U", "L/PE"}, "231 V"},
                                  {{"U", "L/N"}, "229 V"}}));
  EXPECT_EQ(MainResult(), "23.0 pass");
  EXPECT_EQ(Text(u"MainResultUnit"), "ms");
  EXPECT_TRUE(Shown(u"MainResultUnit"));
  EXPECT_EQ(Icons(), "OK");
  EXPECT_EQ(Line(1), "[U:21][L/PE:14][::21] 231| V");
  EXPECT_EQ(Place(1), "10,136,0,111 59x25; 61,136,338,111 81x25; 142,141,321,106 21x25");
  EXPECT_EQ(Line(2), "[U:21][L/N:14][::21] 229| V");
  EXPECT_EQ(Place(2), "173,136,0,111 47x25; 218,136,190,111 70x25; 291,141,174,106 21x25");
  // The printer prints the rows the viewer wrote.
  const printing::PrintedMeasurement printed = ReadPrintedMeasurement(*viewer_->MeasurementData(), 8, 1);
  std::vector<std::pair<std::string, std::string>> voltages;
  for (const printing::PrintRow& r : printed.rows) {
    // With position 0 as its second argument, rfind can match only at the very start, which makes
    // this a test for a leading "U". The row labels "RCD TYPE" and "RESULT" are passed over.
    if (r.label.rfind("U", 0) == 0) voltages.emplace_back(r.label, r.value);
  }
  EXPECT_EQ(voltages, (std::vector<std::pair<std::string, std::string>>{{"UL/PE", "231 V"}, {"UL/N", "229 V"}}));
  EXPECT_EQ(Line(3), "<hidden>");
  EXPECT_EQ(Tab(u"RecallParam3"), "RCD MODE|x1");
  EXPECT_EQ(Tab(u"RecallParam4"), "POL|+");
  EXPECT_EQ(Tab(u"TabIDELNRecall"), "I\u0394N|30 mA");
  EXPECT_TRUE(Shown(u"RCDType"));
  EXPECT_EQ(Text(u"TypeTabContent"), "AC");
  EXPECT_FALSE(Shown(u"TypeTabContentS"));
  EXPECT_FALSE(Shown(u"SelectiveBOX"));
  EXPECT_FALSE(viewer_->RampImageFlag());
  EXPECT_FALSE(Shown(u"AutoResults"));
}

TEST_F(RendererTest, RcdTypesRatedCurrentsAndHeaders) {
  // Type, rated current index and mode are looked up separately. Index 1 gives 30 mA, 5 gives 1000
  // mA and 6 gives 650 mA. The header depends on mode and type together: mode 3 reads "5X" for
  // type 3 but "2X" for types 5 and 2. Types 3, 4 and 5 are the selective ones, and their type row
  // ends in an "S", after two spaces for 3 and 4 and after one for 5.
  const struct {
    int type, ideln, mode;
    std::string typeRow, rated, header;
    int selectiveLeft;  // 0: no selective box
  } cases[] = {
      {3, 1, 3, "AC  S", "30 mA", "RCD T 5X", 170},  {4, 1, 0, "AC  S", "30 mA", "RCD T 1X", 196},
      {5, 1, 3, "AC S", "30 mA", "RCD T 2X", 207},   {8, 1, 1, "AC", "30 mA", "RCD UC", 0},
      {2, 5, 3, "AC", "1000 mA", "RCD T 2X", 0},     {0, 6, 2, "AC", "650 mA", "RCD T 1/2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " IDELN " + std::to_string(c.ideln));
    // Type_TEXT stays "AC" in all the cases, so any "S" in the type row was added by the viewer
    // from the number.
    ShowStored(8, "RCDResults", With(kRcd, {{"Type", c.type}, {"IDELN", c.ideln}, {"MODE", c.mode}}));
    const std::vector<DataRow> rows = Rows();
    ASSERT_GE(rows.size(), 5u);
    // The type row was captioned "FUSE" (the fuse rows' text): it carries
    // the caption of the RCD page's type tab.
    EXPECT_EQ(rows[3], (DataRow{{"RCD TYPE"}, c.typeRow}));
    EXPECT_EQ(rows[4], (DataRow{{"I", "\u0394N"}, c.rated}));
    EXPECT_EQ(Tab(u"TabIDELNRecall"), "I\u0394N|" + c.rated);
    EXPECT_EQ(Headers(), c.header);
    EXPECT_EQ(Shown(u"TypeTabContentS"), c.selectiveLeft != 0);
    EXPECT_EQ(Shown(u"SelectiveBOX"), c.selectiveLeft != 0);
    // The flag and the two visible elements have to agree with each other, since either could be
    // left over from the case before in the same viewer.
    EXPECT_EQ(viewer_->SelectiveBoxFlag(), c.selectiveLeft != 0);
    // The box moves with the type so that it frames the "S": its left margin is 170, 196 or 207
    // here, and its top stays at 58.
    if (c.selectiveLeft != 0) { EXPECT_EQ(Margin(u"SelectiveBOX"), std::to_string(c.selectiveLeft) + ",58,0,0"); }
  }
}

TEST_F(RendererTest, RcdRampShowsMilliampsAndTheRampImage) {
  ShowStored(8, "RCDResults", With(kRcd, {{"MODE", 4}, {"Result_ID_TEXT", "18.0 mA"}}));
  EXPECT_EQ(Headers(), "RCD RAMP");
  const std::vector<DataRow> rows = Rows();
  ASSERT_GE(rows.size(), 10u);
  // The trip time row of the ramp follows the nine rows a single trip time has as well, from
  // FUNCTION to the second voltage, so its index is 9. Six footer rows after it make the 16
  // checked next.
  EXPECT_EQ(rows[9], (DataRow{{"t"}, "18.0 mA"}));
  EXPECT_EQ(rows.size(), 16u);
  EXPECT_EQ(Text(u"MainResultUnit"), "mA");
  EXPECT_EQ(Line(3), "[t::21] 18.0| mA");
  EXPECT_EQ(Place(3), "320,136,91,111 69x25; 387,136,31,111 62x25; 449,141,3,106 34x25");
  // The flag and the two elements are checked apart, as the flag alone would not prove that the
  // picture can be seen. The single trip time test expects the same flag to be false.
  EXPECT_TRUE(viewer_->RampImageFlag());
  EXPECT_TRUE(Shown(u"RCDTabGrou1p"));
  EXPECT_TRUE(Shown(u"RampImageTab1"));
}

TEST_F(RendererTest, RcdAutomaticSequenceFillsRow18AndShowsItsPanel) {
  // Types 2, 5 and 7 show the captions for four times the rated current and types 0 and 8 those
  // for five times. Only the panel makes this difference: the rows keep the caption "t/5I" in
  // both.
  const struct {
    int type;
    bool fourTimes;
    int state;
  } cases[] = {{2, true, 1}, {5, true, 0}, {7, true, 1}, {0, false, 1}, {8, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    ShowStored(8, "RCDResults", With(kRcd, {{"MODE", 5}, {"Type", c.type}, {"RCD_RESULT_STATE", c.state}}));
    const std::string verdict = c.state ? "OK" : "NOT OK";
    const std::string typeRow = c.type == 5 ? "AC S" : "AC";
    // The column names don't tell which time they hold. In row order the six come from
    // Result_UC_TEXT, Result_IDEL_TEXT, Result_tKIDELN_TEXT, Result_IDELN_TEXT,
    // Result_T05IDELN_TEXT and IDELN_TEXT. Their values are all different, so a mixed-up pair
    // shows. With FUNCTION, five more common rows, these six and the six footer rows the list has
    // exactly 18 entries, the most the screen holds.
    EXPECT_EQ(Rows(), Rows3("RCD", {{{"VERDICT"}, verdict},
                                    {{"RESULT"}, "23.0 ms"},
                                    {{"RCD TYPE"}, typeRow},
                                    {{"I", "\u0394N"}, "30 mA"},
                                    {{"RCD MODE"}, "x1"},
                                    {{"t/\u00BDI", "\u0394N+"}, "20 ms"},
                                    {{"t/I", "\u0394N+"}, "21 ms"},
                                    {{"t/5I", "\u0394N+"}, "18.0 mA"},
                                    {{"t/\u00BDI", "\u0394N-"}, "22 ms"},
                                    {{"t/I", "\u0394N-"}, "23 ms"},
                                    {{"t/5I", "\u0394N-"}, "24 ms"}}));
    // The sequence has no single number to show, so a word takes the place of the value and the
    // unit is hidden.
    EXPECT_EQ(MainResult(), c.state ? "PASSED pass" : "FAILED fail");
    EXPECT_FALSE(Shown(u"MainResultUnit"));
    EXPECT_EQ(Icons(), c.state ? "OK" : "NOTOK");
    EXPECT_TRUE(Shown(u"AutoResults"));
    EXPECT_EQ(Text(u"RCDAutoHalfNeg"), "22 ms") << "the same value as the half-current negative row";
    EXPECT_EQ(Text(u"RCDAutoHalfPos"), "20 ms");
    EXPECT_EQ(Text(u"RCDNominalPos"), "21 ms");
    EXPECT_EQ(Text(u"RCDNominalNeg"), "23 ms");
    EXPECT_EQ(Text(u"RCDAuto5Pos"), "18.0 mA");
    EXPECT_EQ(Text(u"RCDAuto5Neg"), "24 ms");
    // Both captions are checked in each case. The viewer is reused from one type to the next, so
    // the pair that doesn't apply has to be hidden again.
    EXPECT_EQ(Shown(u"RCD4XP"), c.fourTimes);
    EXPECT_EQ(Shown(u"RCD4XN"), c.fourTimes);
    EXPECT_EQ(Shown(u"RCD5XP"), !c.fourTimes);
    EXPECT_EQ(Shown(u"RCD5XN"), !c.fourTimes);
    EXPECT_EQ(Tab(u"RecallParam4"), "<hidden>");
    EXPECT_EQ(Line(1), "<hidden>");
    EXPECT_EQ(Headers(), "RCD AUTO");
  }
}

TEST_F(RendererTest, RcdValuesOutsideTheirRangesShowOnlyTheRowsThatDoNotDependOnThem) {
  // All three numbers lie beyond what the viewer knows. The rows taken from stored texts still
  // appear, such as the type "AC" and the mode "x1", but the rated current has no text of its own
  // and its row is left out, so the list is one row shorter than for a normal single trip time.
  ShowStored(8, "RCDResults", With(kRcd, {{"Type", 12}, {"IDELN", 9}, {"MODE", 9}}));
  EXPECT_EQ(Rows(), Rows3("RCD", {{{"VERDICT"}, "OK"},
                                  {{"RESULT"}, "23.0 ms"},
                                  {{"RCD TYPE"}, "AC"},
                                  {{"RCD MODE"}, "x1"},
                                  {{"POLARITY"}, "+"},
                                  {{"U", "L/PE"}, "231 V"},
                                  {{"U", "L/N"}, "229 V"}}));
  EXPECT_FALSE(Shown(u"RCDType")) << "a type above 8 leaves the type tab";
  EXPECT_EQ(Tab(u"TabIDELNRecall"), "I\u0394N|") << "no rated current: the tab keeps its content";
  EXPECT_TRUE(Shown(u"RCDHeader"));
}

// ---- Loop and line impedance ---------------------------------------------------------------------

const Columns kLoop = {{"Limit_Type", 1},           {"Result_State", 1},           {"Mode", 5},
                       {"Result_ID_TEXT", "0.52 \u03A9"}, {"Limit_Type_TEXT", "Ib"}, {"Mode_TEXT", "L/N"},
                       {"ULN_TEXT", "230 V"},       {"IPSC_TEXT", "442 A"},       {"Limit_IB_Text", "16 A"},
                       {"Limit_IN_Text", "20 A"},   {"PROT_Type_TEXT", "B"},      {"Material_TEXT", "Cu"},
                       {"Material_TYPE_TEXT", "PVC"}, {"Section_TEXT", "1.5"},    {"CONDUCTORS_TEXT", "1"},
                       {"T_SET_Text", "0.4 s"}};

TEST_F(RendererTest, LoopByLimitTypeAndVoltageMode) {
  // These three rows follow the verdict whatever the limit type. The stored mode text is "L/N" in
  // all the cases, so the voltage caption expected further on can come only from the mode number.
  const std::vector<DataRow> common = {{{"RESULT"}, "0.52 \u03A9"}, {{"LIMIT"}, "Ib"}, {{"RCD MODE"}, "L/N"}};
  const struct {
    const char* label;
    // Limit type and mode work independently. The limit type picks the limit rows, the caption of
    // the current, the parameter text and the last two tabs. The mode picks the voltage row and
    // the header: 4, 5 and 14 are loops, 11, 12 and 13 are lines, and 7 has no voltage row and a
    // bare "LOOP".
    int limitType, mode;
    std::vector<DataRow> limitRows;  // after the three common rows
    std::vector<DataRow> voltageRow;
    // An icon text left empty means that no icon is shown, as in the case without a limit.
    // "<hidden>" is what the helpers return for a tab or an element that can't be seen.
    std::string header, voltageText, currentText, params, tab3, tab4, icons;
  } cases[] = {
      {"NoLimitNoVerdict", 0, 4, {{{"I", "STD"}, "442 A"}}, {{{"U", "L/L"}, "230 V"}},
       "LOOP L/L", "ULL", "IPSC", "<hidden>", "<hidden>", "<hidden>", ""},
      {"IbLimit", 1, 5, {{{"I", "b"}, "16 A"}, {{"I", "SC MAX"}, "442 A"}}, {{{"U", "L/N"}, "230 V"}},
       "LOOP L/N", "ULN", "IK MAX", "<hidden>", "Ib|16 A", "<hidden>", "OK"},
      {"ProtectionAndWire", 2, 11,
       {{{"PROT"}, "B"}, {{"In"}, "20 A"}, {{"MATERIAL"}, "Cu"}, {{"TYPE"}, "PVC"}, {{"CROSS"}, "1.5"},
        {{"N"}, "1"}, {{"I", "SC MAX"}, "442 A"}},
       {{{"U", "L/L"}, "230 V"}},
       "LINE L/L", "ULL", "IK MAX", "PROT. = B, 20 A, PVC, Cu, 1.5, 1", "PROT.|B", "WIRE|Cu", "OK"},
      {"TripTime3", 3, 12,
       {{{"PROT"}, "B"}, {{"In"}, "20 A"}, {{"T", "SET"}, "0.4 s"}, {{"I", "SC MIN"}, "442 A"}},
       {{{"U", "L/N"}, "230 V"}},
       "LINE L/N", "ULN", "IK MIN", "PROT. = B, 20 A", "PROT|B", "Tset|0.4 s", "OK"},
      {"TripTime4", 4, 13,
       {{{"PROT"}, "B"}, {{"In"}, "20 A"}, {{"T", "SET"}, "0.4 s"}, {{"I", "SC MIN"}, "442 A"}},
       {{{"U", "L/PE"}, "230 V"}},
       "LINE L/PE", "ULPE", "IK MIN", "PROT. = B, 20 A", "PROT|B", "Tset|0.4 s", "OK"},
      {"Mode14", 3, 14,
       {{{"PROT"}, "B"}, {{"In"}, "20 A"}, {{"T", "SET"}, "0.4 s"}, {{"I", "SC MIN"}, "442 A"}},
       {{{"U", "L/PE"}, "230 V"}},
       "LOOP L/PE", "ULPE", "IK MIN", "PROT. = B, 20 A", "PROT|B", "Tset|0.4 s", "OK"},
      {"ModeWithoutVoltageRow", 1, 7, {{{"I", "b"}, "16 A"}, {{"I", "SC MAX"}, "442 A"}}, {},
       "LOOP", "U", "IK MAX", "<hidden>", "Ib|16 A", "<hidden>", "OK"},
      {"LimitTypeOutside", 9, 5, {}, {{{"U", "L/N"}, "230 V"}},
       "LOOP L/N", "ULN", "I", "<hidden>", "<hidden>", "<hidden>", "OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh viewer: the voltage and current captions keep their layout
    // texts only until a mode writes them.
    viewer_ = nullptr;
    Ref<UserControl> fresh;
    ASSERT_EQ(CreateControl(u"STDRecallMeasurement", &fresh), platform::S_OK);
    fresh->SetVisibility(platform::ui::Visibility::Collapsed);
    hostGrid_->AddChild(fresh);
    SetPage(kViewerPage, fresh);
    viewer_ = std::dynamic_pointer_cast<STDRecallMeasurement>(fresh);
    // A run made with LIMIT OFF is stored under the limit name "STD", which
    // its LIMIT row and tab showed as if a standard limit had judged it.
    const bool off = c.limitType == 0;
    // The limit name is set together with the limit type, as a measurement with the limit off
    // stores "STD". The viewer has to show "OFF" all the same, in the row as well as on the tab.
    ShowStored(9, "ZLINEResults",
               With(kLoop, {{"Limit_Type", c.limitType}, {"Mode", c.mode}, {"Limit_Type_TEXT", off ? "STD" : "Ib"}}));
    std::vector<DataRow> body;
    if (c.limitType != 0) body.push_back({{"VERDICT"}, "OK"});
    body.insert(body.end(), common.begin(), common.end());
    // Index 1 is the LIMIT row only because a record without a limit has no verdict row in front;
    // with one it would be RESULT.
    if (off) body[1] = {{"LIMIT"}, "OFF"};
    body.insert(body.end(), c.limitRows.begin(), c.limitRows.end());
    body.insert(body.end(), c.voltageRow.begin(), c.voltageRow.end());
    std::vector<DataRow> expected = Rows3("LOOP", body);
    // Limit type 2 with a voltage row comes to 19: FUNCTION, VERDICT, three common rows, seven
    // limit rows, one voltage row and six footer rows. The date is the last of them and falls off
    // the screen.
    if (expected.size() > 18) expected.resize(18);  // rows above 18 are not shown
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Headers(), c.header);
    EXPECT_TRUE(Shown(u"ZResult"));
    EXPECT_EQ(Text(u"VoltageText"), c.voltageText);
    EXPECT_EQ(Text(u"VoltageResult"), "230 V");
    EXPECT_EQ(Text(u"CurrentText"), c.currentText);
    // A limit type outside the known ones leaves the caption at its layout text "I" and writes no
    // current, though the record holds "442 A".
    EXPECT_EQ(Text(u"CurrentResult"), c.currentText == "I" ? "" : "442 A");
    EXPECT_EQ(Shown(u"RpeParams") ? Text(u"RpeParams") : "<hidden>", c.params);
    EXPECT_EQ(Tab(u"RecallParam1"), "RCD MODE|L/N");
    EXPECT_EQ(Tab(u"RecallParam2"), off ? "LIMIT|OFF" : "LIMIT|Ib");
    EXPECT_EQ(Tab(u"RecallParam3"), c.tab3);
    EXPECT_EQ(Tab(u"RecallParam4"), c.tab4);
    EXPECT_EQ(Icons(), c.icons);
    EXPECT_EQ(MainResult(), c.limitType == 0 ? "0.52 fail" : "0.52 pass")
        << "no limit: the neutral look whatever the state";
    EXPECT_EQ(Line(1), "<hidden>");
  }
}

TEST_F(RendererTest, LoopWithProtectionAndAVoltageRowLosesItsDateRow) {
  ShowStored(9, "ZLINEResults", With(kLoop, {{"Limit_Type", 2}, {"Mode", 5}}));
  // Again one row more than the 18 places, so the operator is the last one visible. The second
  // record has limit type 1 and fewer rows; there only Result_State changes, and the three
  // verdicts follow it.
  const std::vector<DataRow> rows = Rows();
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows.back(), (DataRow{{"OPERATOR"}, "ANNA"}));
  ShowStored(9, "ZLINEResults", With(kLoop, {{"Result_State", 0}}));
  EXPECT_EQ(Rows()[1].value, "NOT OK");
  EXPECT_EQ(Icons(), "NOTOK");
  EXPECT_EQ(MainResult(), "0.52 fail");
}

// ---- Leakage and phase sequence ------------------------------------------------------------

const Columns kLeak = {{"MODE", 15},           {"TEXT_MODE", "CLAMP"},         {"Result_ID_TEXT", "0.80 mA"},
                       {"Limit_ID_TEXT", "1.00 mA"}, {"Range_TEXT", "10 mA"},  {"POLARITY_TEXT", "L-N"},
                       {"voltage_TEXT", "230 V"}};

TEST_F(RendererTest, LeakageByMode) {
  // Mode 15 is the clamp and shows its range, in a row and on the third tab, without any result
  // line. The polarity and the voltage are stored as well but belong to mode 16, so neither may
  // appear.
  ShowStored(11, "LEAKResults", kLeak);
  EXPECT_EQ(Headers(), "LEAK");
  EXPECT_EQ(Rows(), Rows3("ILEAK", {{{"VERDICT"}, "OK"},
                                    {{"RESULT"}, "0.80 mA"},
                                    {{"LIMIT"}, "1.00 mA"},
                                    {{"MODE"}, "CLAMP"},
                                    {{"RANGE"}, "10 mA"}}));
  EXPECT_EQ(Tab(u"RecallParam1"), "MODE|CLAMP");
  EXPECT_EQ(Tab(u"RecallParam2"), "LIMIT|1.00 mA");
  EXPECT_EQ(Tab(u"RecallParam3"), "RANGE|10 mA");
  EXPECT_EQ(Line(1), "<hidden>");
  EXPECT_EQ(Icons(), "OK");
  EXPECT_EQ(MainResult(), "0.80 pass");

  ShowStored(11, "LEAKResults", With(kLeak, {{"MODE", 16}, {"TEXT_MODE", "SOCKET"}}));
  // Mode 16 swaps the range for polarity and voltage, and the voltage also gets the first result
  // line. The third tab is used by both modes, so its caption and its content have to be written
  // anew.
  EXPECT_EQ(Rows(), Rows3("ILEAK", {{{"VERDICT"}, "OK"},
                                    {{"RESULT"}, "0.80 mA"},
                                    {{"LIMIT"}, "1.00 mA"},
                                    {{"MODE"}, "SOCKET"},
                                    {{"POLARITY"}, "L-N"},
                                    {{"U", "L/N"}, "230 V"}}));
  EXPECT_EQ(Tab(u"RecallParam3"), "POLARITY|L-N");
  EXPECT_EQ(Line(1), "[U:21][L/N:14][::21] 230| V");
  EXPECT_EQ(Place(1), "10,136,0,111 53x25; 70,136,343,111 67x25; 139,141,328,106 19x25");
}

TEST_F(RendererTest, LeakageComparesAfterScalingBothPrefixes) {
  // Result and limit may carry different prefixes, so the bare numbers mislead: 900 mA against
  // 1.00 A passes as 0.9 against 1, and 1.20 A against 1000 mA fails as 1200 against 1000. 0.0005
  // kA is 0.5 A and passes. Equal values pass, and 3.6 mA against 3.5 mA fails.
  const struct {
    const char* result;
    const char* limit;
    bool passed;
  } cases[] = {
      {"900 mA", "1.00 A", true}, {"1.20 A", "1000 mA", false}, {"0.0005 kA", "1.00 A", true},
      {"3.5 mA", "3.5 mA", true}, {"3.6 mA", "3.5 mA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.result) + " against " + c.limit);
    ShowStored(11, "LEAKResults", With(kLeak, {{"Result_ID_TEXT", c.result}, {"Limit_ID_TEXT", c.limit}}));
    ASSERT_GE(Rows().size(), 2u);
    EXPECT_EQ(Rows()[1].value, c.passed ? "OK" : "NOT OK");
    EXPECT_EQ(Icons(), c.passed ? "OK" : "NOTOK");
  }
}

TEST_F(RendererTest, PhaseSequenceHasNoVerdictRowOrIcon) {
  const Columns phase = {{"Result_ID", 1.0},
                         {"Result_ID_TEXT", "1.2.3"},
                         {"Result_UL12_TEXT", "400 V"},
                         {"Result_UL23_TEXT", "401 V"},
                         {"Result_UL31_TEXT", "399 V"}};
  // Result_ID is the number that decides the look of the main result and Result_ID_TEXT is the
  // sequence shown. 1.0 gives the pass look and 0.0, at the end of the test, the fail look;
  // neither brings a verdict row or an icon.
  ShowStored(12, "PHASEROTResults", phase);
  EXPECT_EQ(Headers(), "PHASE");
  EXPECT_EQ(Rows(), Rows3("PHASESEQ", {{{"RESULT"}, "1.2.3"},
                                       {{"U", "L1/2"}, "400 V"},
                                       {{"U", "L2/3"}, "401 V"},
                                       {{"U", "L3/1"}, "399 V"}}));
  EXPECT_EQ(Icons(), "");
  EXPECT_EQ(MainResult(), "1.2.3 pass");
  const std::string lines[] = {"[U:21][L1/2:14][::21] 400| V", "[U:21][L2/3:14][::21] 401| V",
                               "[U:21][L3/1:14][::21] 399| V"};
  const std::string places[] = {
      "10,136,0,111 53x25; 70,136,343,111 67x25; 139,141,328,106 19x25",
      "168,136,0,111 59x25; 229,136,184,111 67x25; 298,141,167,106 21x25",
      "326,136,98,111 56x25; 386,136,27,111 67x25; 455,141,10,106 21x25",
  };
  for (int line = 1; line <= 3; ++line) {
    EXPECT_EQ(Line(line), lines[line - 1]);
    EXPECT_EQ(Place(line), places[line - 1]);
  }
  // No tab applies to a phase sequence, so all four have to be hidden.
  for (const char16_t* tab : {u"RecallParam1", u"RecallParam2", u"RecallParam3", u"RecallParam4"}) {
    EXPECT_EQ(Tab(tab), "<hidden>");
  }
  ShowStored(12, "PHASEROTResults", With(phase, {{"Result_ID", 0.0}, {"Result_ID_TEXT", "2.1.3"}}));
  EXPECT_EQ(MainResult(), "2.1.3 fail");
  EXPECT_EQ(Icons(), "");
}

// The line placed right of two others kept a zero left and top, so the
// phase, power and RCD ramp screens drew it over the header and date.
TEST_F(RendererTest, EveryResultLineSitsBelowTheHeaderWithoutCoveringAnother) {
  const Columns phase = {{"Result_ID", 1.0},
                         {"Result_ID_TEXT", "1.2.3"},
                         {"Result_UL12_TEXT", "400 V"},
                         {"Result_UL23_TEXT", "401 V"},
                         {"Result_UL31_TEXT", "399 V"}};
  // The ramp, the phase sequence and the power record are the ones that fill a third place to the
  // right of two lines. The plain RCD record is there for its tabs.
  const StoredCase cases[] = {
      {"phase", 12, "PHASEROTResults", phase},
      {"power", 5, "POWERResults", kPower},
      {"RCD ramp", 8, "RCDResults", With(kRcd, {{"MODE", 4}, {"Result_ID_TEXT", "18.0 mA"}})},
      {"RCD", 8, "RCDResults", kRcd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowStored(c.type, c.table, c.columns);
    {
      // The lock is held just for the layout pass, and the inner block ends it before the elements
      // are queried. Bounds are meaningful only after such a pass, so it has to follow ShowStored
      // and come before the boxes are collected.
      platform::ui::UiGuard g(platform::ui::UiLock());
      // The test shows the viewer on no host: its own tree is laid out on the screen.
      platform::ui::LayoutTree(*viewer_->FindElement(u"LayoutRoot"), {0, 0, 480, 272});
    }
    std::vector<std::pair<int, platform::ui::Rect>> boxes;
    // Collects the boxes of label, value and unit for each line that is shown. Hidden lines are
    // skipped because their boxes take no part in the picture. The line number is kept with each
    // box so that the comparison below knows which ones belong together.
    for (int line = 1; line <= 6; ++line) {
      const std::u16string n = platform::FormatW(u"%d", line);
      if (!Shown(u"RecallResult" + n + u"Text")) continue;
      for (const char16_t* part : {u"Text", u"Value", u"Unit"}) {
        const platform::ui::Rect b = viewer_->FindElement(u"RecallResult" + n + part)->Bounds();
        // The header, date and main result take the screen above y 127.
        EXPECT_GE(b.y, 127) << "line " << line << " " << Utf8(part);
        boxes.emplace_back(line, b);
      }
    }
    ASSERT_FALSE(boxes.empty());
    for (const auto& [la, a] : boxes) {
      for (const auto& [lb, b] : boxes) {
        // Skips the parts of one line, which may overlap each other, and sees each pair of lines
        // once only. Three lines of three parts give 27 comparisons.
        if (la >= lb) continue;
        // Two boxes are apart when one ends before the other begins, across or down. Edges that
        // merely touch count as apart: a box from x 10 with width 20 and another that starts at x
        // 30 are fine.
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                           b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << "line " << la << " covers line " << lb;
      }
    }
    // Nor does one shown tab cover another (the RCD's rated-current tab hid its MODE tab).
    std::vector<std::pair<std::string, platform::ui::Rect>> tabs;
    for (const char16_t* tab : {u"RecallParam1", u"RecallParam2", u"RecallParam3", u"RecallParam4", u"RCDType",
                                u"TabIDELNRecall"}) {
      if (Shown(tab)) tabs.emplace_back(Utf8(tab), viewer_->FindElement(tab)->Bounds());
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      for (std::size_t j = i + 1; j < tabs.size(); ++j) {
        const platform::ui::Rect& a = tabs[i].second;
        const platform::ui::Rect& b = tabs[j].second;
        // Only the horizontal extent is compared, so two shown tabs that share a stretch of x fail
        // even if they stand at different heights.
        EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x) << tabs[i].first << " covers " << tabs[j].first;
      }
    }
  }
}

// The RCD screen's result lines drew label, value and unit at three heights
// (tops 136, 134-135 and 137 with one face for label and value).
TEST_F(RendererTest, RcdResultLinesStandOnOneBaseline) {
  // The number of lines is given per case because each of them must be drawn: two for a trip time
  // and three for the ramp, which adds its time.
  const struct {
    const char* what;
    Columns columns;
    int lines;
  } cases[] = {
      {"trip time", kRcd, 2},
      {"ramp", With(kRcd, {{"MODE", 4}, {"Result_tKIDELN_TEXT", "28.0 ms"}}), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowStored(8, "RCDResults", c.columns);
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    // Draws the whole page onto a canvas of the screen's size and records every item. The
    // positions of the elements alone would not do here, since text can sit at different heights
    // within equal boxes; the ink is the part really painted.
    platform::ui::DrawTree(viewer_->FindElement(u"LayoutRoot"), canvas, &drawn);
    // Finds the drawn text by the name of its element. A missing one is reported and gives an
    // empty box, so the remaining lines are still checked.
    auto ink = [&](const std::u16string& name) {
      for (const auto& d : drawn) {
        if (d.element && d.element->Name() == name && !d.text.empty()) return d.fit.ink;
      }
      ADD_FAILURE() << Utf8(name) << " is not drawn";
      return platform::draw::Box{};
    };
    for (int line = 1; line <= c.lines; ++line) {
      SCOPED_TRACE(line);
      const std::u16string n = platform::FormatW(u"RecallResult%d", line);
      const platform::draw::Box label = ink(n + u"Text"), value = ink(n + u"Value"), unit = ink(n + u"Unit");
      // Capitals and digits of one face reach one height above a shared
      // baseline; the unit's letters and the value's digits end on it.
      EXPECT_NEAR(label.y, value.y, 1) << "label and value tops";
      EXPECT_NEAR(value.y + value.height, unit.y + unit.height, 1) << "value and unit bottoms";
    }
  }
}

// The other functions' result lines drew the value 3 to 5 px above its
// label and the unit 1 px below it, as the RCD's once did.
TEST_F(RendererTest, EveryResultLineStandsOnOneBaseline) {
  const Columns phase = {{"Result_ID", 1.0},
                         {"Result_ID_TEXT", "1.2.3"},
                         {"Result_UL12_TEXT", "400 V"},
                         {"Result_UL23_TEXT", "401 V"},
                         {"Result_UL31_TEXT", "399 V"}};
  const Columns rpe = {{"Result_TEXT", "0.09 \u03A9"}, {"Limit_ID", 0.3}, {"CurrentIM", 150.0},
                       {"CurrentIM_TEXT", "150 mA"}};
  // The residual voltage uses the internal connection and the leakage the socket mode, because
  // those variants show more result lines than the plain ones. The clamp is left out since it has
  // no result line at all.
  const struct {
    const char* what;
    int type;
    const char* table;
    Columns columns;
  } cases[] = {
      {"RPE 2-wire", 1, "RPE2WIREResults", rpe},
      {"RPE 4-wire", 2, "RPE4WIREResults", rpe},
      {"insulation", 3, "RISOResults", kRiso},
      {"HV", 4, "HVFlashResults", kHv},
      {"power", 5, "POWERResults", kPower},
      {"residual voltage, internal", 7, "URESResults", With(kUres, {{"Connection", 1}})},
      {"earth resistance", 10, "RAResults",
       {{"Result_ID_TEXT", "45.0 \u03A9"}, {"Limit_ID_TEXT", "50.0 \u03A9"}, {"ULPE_TEXT", "230 V"},
        {"ULN_TEXT", "1.4 V"}}},
      {"leakage by socket", 11, "LEAKResults", With(kLeak, {{"MODE", 16}, {"TEXT_MODE", "SOCKET"}})},
      {"phase", 12, "PHASEROTResults", phase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowStored(c.type, c.table, c.columns);
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(viewer_->FindElement(u"LayoutRoot"), canvas, &drawn);
    // The ink of the element's text; none for an element not drawn or blank.
    auto ink = [&](const std::u16string& name) -> std::optional<platform::draw::Box> {
      for (const auto& d : drawn) {
        if (d.element && d.element->Name() == name && d.fit.ink.height > 0) return d.fit.ink;
      }
      return std::nullopt;
    };
    int lines = 0;
    for (int line = 1; line <= 6; ++line) {
      SCOPED_TRACE(line);
      const std::u16string n = platform::FormatW(u"RecallResult%d", line);
      const auto label = ink(n + u"Text"), value = ink(n + u"Value"), unit = ink(n + u"Unit");
      // Without a label or a value there is nothing to compare, so the line is passed over. The
      // count after the loop keeps a record whose lines are all missing from passing unchecked.
      if (!label || !value) continue;
      ++lines;
      // Capitals and digits of one face reach one height above a shared
      // baseline; the unit's letters and the value's digits end on it.
      EXPECT_NEAR(label->y, value->y, 1) << "label and value tops";
      if (unit) {
        EXPECT_NEAR(value->y + value->height, unit->y + unit->height, 1) << "value and unit bottoms";
      }
    }
    EXPECT_GT(lines, 0) << "no result line drawn";
  }
}

// The verdict icon stood one pixel under the record's date and time.
TEST_F(RendererTest, TheVerdictIconKeepsClearOfTheDateAndTime) {
  // The residual voltage is among the cases because it puts its icon in another place than the
  // other functions.
  const StoredCase cases[] = {
      {"RCD", 8, "RCDResults", kRcd},
      {"HV", 4, "HVFlashResults", kHv},
      {"residual voltage (icon moved left)", 7, "URESResults", kUres},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowStored(c.type, c.table, c.columns);
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(viewer_->FindElement(u"LayoutRoot"), canvas, &drawn);
    const platform::ui::DrawnItem* clock = nullptr;
    const platform::ui::DrawnItem* icon = nullptr;
    // The pointers refer to entries of drawn, which must not change while they are in use.
    // Pictures with ids from 299 to 302 are taken for the verdict icon; an icon with an id outside
    // that range would not be found and would fail the check below.
    for (const auto& d : drawn) {
      if (d.element && d.element->Name() == u"RecallDateTime" && !d.text.empty()) clock = &d;
      if (d.what == platform::ui::DrawnItem::What::Picture && (d.imageId >= 299 && d.imageId <= 302)) icon = &d;
    }
    ASSERT_TRUE(clock) << "no date and time drawn";
    ASSERT_TRUE(icon) << "no verdict icon drawn";
    const double clockBottom = clock->fit.ink.y + clock->fit.ink.height;
    // Measured from the lowest painted pixel of the date text and not from its box, which may be
    // taller. With ink that ends at y 18, the icon may start at y 22 or lower.
    EXPECT_GE(icon->shown.y - clockBottom, 4) << "the icon's top at " << icon->shown.y
                                              << ", the date's ink ends at " << clockBottom;
  }
}

// A function header of two lines (the insulation's name over its symbol)
// was cut at its one-line box, which ended where the main result begins.
TEST_F(RendererTest, ARecordShownAfterAnotherLeavesNoneOfTheFirstFunctionsOwnElements) {
  // The viewer knows the functions' own elements only through their
  // rows: each must be hidden again when a record of another function
  // follows, headers and what stands with them included.
  const Columns ra = {{"Result_ID_TEXT", "45.0 \u03A9"}, {"Limit_ID_TEXT", "50.0 \u03A9"},
                      {"NominalCurrent_TEXT", "30 mA"}};
  const Columns clamp = {{"Result_ID_TEXT", "8.5 A"}, {"Limit_ID_TEXT", "10.0 A"}, {"Range_TEXT", "100.0 A"}};
  // The second record of each pair uses none of the elements listed for the first, so each of them
  // has to disappear. The expected header is that of the second record.
  const struct {
    StoredCase first;
    std::vector<const char16_t*> ownElements;
    StoredCase second;
    const char* header;
  } cases[] = {
      {{"power", 5, "POWERResults", kPower}, {u"POWERHeader", u"MaxInidicator"},
       {"clamp", 6, "CLAMPResults", clamp}, "CLAMP"},
      {{"earth resistance", 10, "RAResults", ra}, {u"RaHeader", u"RaImage", u"RaNominalCurrentTab"},
       {"HV flash", 4, "HVFlashResults", kHv}, "HV FLASH"},
      {{"RCD ramp", 8, "RCDResults", With(kRcd, {{"MODE", 4}})},
       {u"RCDHeader", u"RCDType", u"TabIDELNRecall", u"RCDTabGrou1p"}, {"insulation", 3, "RISOResults", kRiso},
       "RISO"},
      {{"HV flash", 4, "HVFlashResults", kHv}, {u"HVFlashHeader", u"ITChar", u"HVFLashUTest"},
       {"RCD ramp", 8, "RCDResults", With(kRcd, {{"MODE", 4}})}, "RCD RAMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first.what) + " then " + c.second.what);
    ShowStored(c.first.type, c.first.table, c.first.columns);
    // Seeing the elements with their own record comes first. If they never appeared, the check for
    // hidden ones below would pass without proving anything.
    for (const char16_t* name : c.ownElements) {
      EXPECT_TRUE(Shown(name)) << platform::WideToUtf8(name) << " with its own record";
    }
    ShowStored(c.second.type, c.second.table, c.second.columns);
    for (const char16_t* name : c.ownElements) {
      EXPECT_FALSE(Shown(name)) << platform::WideToUtf8(name) << " after the other record";
    }
    // Headers() joins whatever is visible, so a header left over from the first record would show
    // up in this text as well.
    EXPECT_EQ(Headers(), c.header);
  }
}

TEST_F(RendererTest, ATwoLineFunctionHeaderIsDrawnWholeAboveTheMainResult) {
  std::vector<TextRow> texts = kRecallTexts;
  // Gives the texts 3, 4, 7 and 8 a second column, which the header shows as a second line. The
  // changes are made in a copy, and the new texts have to be in use before a record is shown.
  for (TextRow& row : texts) {
    if (row.id == 3) row.columns = {"INSULATION", "RISO"};
    if (row.id == 4) row.columns = {"HV FLASH", "DIELECTRIC TEST"};
    if (row.id == 7) row.columns = {"EARTH RESISTANCE", "RA"};
    if (row.id == 8) row.columns = {"RESIDUAL VOLTAGE", "URES"};
  }
  ASSERT_NO_FATAL_FAILURE(UseRecallTexts(root_, texts));
  const struct {
    const char* header;
    std::string lines;
    StoredCase stored;
  } cases[] = {
      {"RisoHeader", "INSULATION\nRISO", {"insulation", 3, "RISOResults", kRiso}},
      {"HVFlashHeader", "HV FLASH\nDIELECTRIC TEST", {"HV", 4, "HVFlashResults", kHv}},
      {"UresHeader", "RESIDUAL VOLTAGE\nURES", {"residual voltage", 7, "URESResults", kUres}},
      {"RaHeader", "EARTH RESISTANCE\nRA",
       {"earth resistance", 10, "RAResults",
        {{"Result_ID_TEXT", "45.0 \u03A9"}, {"Limit_ID_TEXT", "50.0 \u03A9"}, {"ULPE_TEXT", "230 V"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.what);
    ShowStored(c.stored.type, c.stored.table, c.stored.columns);
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(viewer_->FindElement(u"LayoutRoot"), canvas, &drawn);
    const platform::ui::DrawnItem* header = nullptr;
    const platform::ui::DrawnItem* resultFrame = nullptr;
    // The header is found by its name. The frame is found as a picture anywhere inside the element
    // "rezultat", because the picture itself need not carry that name.
    for (const auto& d : drawn) {
      if (d.element && Utf8(d.element->Name()) == c.header && !d.text.empty()) header = &d;
      if (d.what == platform::ui::DrawnItem::What::Picture &&
          testing_support::Within(d.element, viewer_->FindElement(u"rezultat").get())) {
        resultFrame = &d;
      }
    }
    ASSERT_TRUE(header) << c.header << " is not drawn";
    ASSERT_TRUE(resultFrame) << "the main result's frame is not drawn";
    EXPECT_EQ(header->text, c.lines);
    // Neither cut by its box nor drawn over the main result, by the screen
    // checker's own measure.
    for (const std::string& defect : testing_support::ScreenDefects(drawn)) {
      EXPECT_EQ(defect.find(c.header), std::string::npos) << defect;
    }
    EXPECT_LE(header->fit.ink.y + header->fit.ink.height, resultFrame->shown.y)
        << "the header's second line reaches into the main result";
  }
}

// ---- Every type: a step keeps its links, and converting equals a fresh load ---------------------

TEST_F(RendererTest, AStepRecordKeepsItsAutoTestLinksThroughTheConversion) {
  // Covers the types 3 to 12, one row each. The text column stands for the result row: without it,
  // a record that carries only its measurement's data would pass.
  const struct {
    int type;
    const char* table;
    const char* column;  // a text column the loaded record must carry
  } types[] = {
      {3, "RISOResults", "Result_ID_TEXT"},     {4, "HVFlashResults", "Result_ID_TEXT"},
      {5, "POWERResults", "Result_ID_TEXT"},    {6, "CLAMPResults", "Result_ID_TEXT"},
      {7, "URESResults", "Result_ID_TEXT"},     {8, "RCDResults", "Result_ID_TEXT"},
      {9, "ZLINEResults", "Result_ID_TEXT"},    {10, "RAResults", "Result_ID_TEXT"},
      {11, "LEAKResults", "Result_ID_TEXT"},    {12, "PHASEROTResults", "Result_ID_TEXT"},
  };
  for (const auto& t : types) {
    SCOPED_TRACE(t.table);
    StoredMeasurement m;
    // The three links have different values, 77, 5 and 3, so that one copied into another's place
    // is noticed. The instance goes in with the measurement, while step and test are set by the
    // update that follows.
    m.instance = 77;
    const int id = StoreResult(t.type, t.table, {{t.column, "4.56 X"}}, m);
    ExecNarrowSql("UPDATE Measurement SET AUTO_STEP_ID = 5, AUTO_TEST_ID = 3 WHERE Measurement_ID = ?", {id});
    SaveMeasurement stored;
    ASSERT_TRUE(stored.LoadById(id));
    // Remembered before the conversion, since the loader is given this very record and must not
    // change its type or id while it makes the typed one.
    const int typeBefore = stored.GetType();
    std::unique_ptr<RecalledRecord> loaded = LoadRecalledRecord(stored);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Record().GetId(), id);
    EXPECT_EQ(loaded->Record().GetType(), t.type);
    EXPECT_EQ(loaded->Record().GetAutoTestInstanceId(), 77);
    EXPECT_EQ(loaded->Record().GetAutoStepId(), 5);
    EXPECT_EQ(loaded->Record().GetAutoTestId(), 3);
    EXPECT_EQ(loaded->Record().GetCounter(), stored.GetCounter());
    EXPECT_EQ(loaded->Record().GetComment(), stored.GetComment());
    EXPECT_EQ(loaded->Text(t.column), u"4.56 X");
    // The stored record is left as it was.
    EXPECT_EQ(stored.GetType(), typeBefore);
    EXPECT_EQ(stored.GetId(), id);
  }
}


// Converting the stored record and loading it gives what a record of the
// class loaded fresh by the same Measurement_ID holds.
template <class Record>
std::unique_ptr<Record> FreshLoad(int id) {
  // LoadById has to come first, because Load takes no id and needs the one the record holds by
  // then. Their results are not checked here; a failed load shows up as a difference in the
  // comparisons.
  auto record = std::make_unique<Record>();
  record->LoadById(id);
  record->Load();
  return record;
}

TEST_F(RendererTest, ConvertingThenLoadingEqualsAFreshLoad) {
  // An EXPECT is used because an ASSERT returns without a value, which a function that returns a
  // record can't do.
  const auto loadStored = [](int id) {
    SaveMeasurement stored;
    EXPECT_TRUE(stored.LoadById(id));
    return LoadRecalledRecord(stored);
  };
  {
    const int id = StoreResult(3, "RISOResults", kRiso);
    // The class offers typed members and getters while the recalled record is asked by column
    // name, so each comparison ties a name to its member. Every block has its own scope and
    // measurement, and checks at least a text together with a number.
    const auto fresh = FreshLoad<insulation::RISOResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("Result_ID_TEXT"), fresh->Values().resultText);
    EXPECT_EQ(r->Text("VPN_TEXT"), fresh->Values().vpnText);
    EXPECT_EQ(r->Int("Voltage"), fresh->GetVoltage());
    EXPECT_EQ(r->Float("UISON"), fresh->GetUison());
  }
  {
    const int id = StoreResult(4, "HVFlashResults", kHv);
    const auto fresh = FreshLoad<insulation::HVFlashResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("ILEAK_TEXT"), fresh->Values().ileakText);
    EXPECT_EQ(r->Int("ResultOutCome"), fresh->Values().outcome);
    EXPECT_EQ(r->Float("VHoldTime"), fresh->Values().vholdTime);
  }
  {
    const int id = StoreResult(5, "POWERResults", kPower);
    const auto fresh = FreshLoad<power::POWERResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("PF_TEXT"), fresh->Values().pfText);
    EXPECT_EQ(r->Float("Limit_W"), fresh->GetLimitW());
    EXPECT_EQ(r->Int("TIMER_VALUE"), fresh->GetTimerValue());
  }
  {
    // Connection is set to 1 because a value that was never loaded could also be 0 and would then
    // look the same on both sides to a reader of the result.
    const int id = StoreResult(7, "URESResults", With(kUres, {{"Connection", 1}}));
    const auto fresh = FreshLoad<supply::URESResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("URES_UNIT"), fresh->Values().unitText);
    EXPECT_EQ(r->Int("Connection"), fresh->GetConnection());
    EXPECT_EQ(r->Int("ResState"), fresh->Values().verdict);
  }
  {
    const int id = StoreResult(8, "RCDResults", With(kRcd, {{"Type", 4}, {"MODE", 5}}));
    const auto fresh = FreshLoad<rcd::RCDResults>(id);
    const auto r = loadStored(id);
    // The six times of an RCD record have column names that are easily confused, and a wrong one
    // would still be a valid text. In kRcd this one holds "23 ms", which no other column has.
    EXPECT_EQ(r->Text("Result_T05IDELN_TEXT"), fresh->Values().resultT05IdelnText);
    EXPECT_EQ(r->Int("Type"), fresh->GetType());
    EXPECT_EQ(r->Int("MODE"), fresh->GetMode());
    EXPECT_EQ(r->Int("RCD_RESULT_STATE"), fresh->Values().resultState);
  }
  {
    const int id = StoreResult(9, "ZLINEResults", With(kLoop, {{"Limit_Type", 2}}));
    const auto fresh = FreshLoad<loop::ZLINEResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("CONDUCTORS_TEXT"), fresh->Values().conductorsText);
    EXPECT_EQ(r->Int("Limit_Type"), fresh->Values().limitType);
    EXPECT_EQ(r->Int("Mode"), fresh->GetMode());
  }
  {
    const Columns ra = {{"Result_ID_TEXT", "45.0 \u03A9"}, {"NominalCurrent_TEXT", "30 mA"}, {"ULN", 1.5}};
    const int id = StoreResult(10, "RAResults", ra);
    const auto fresh = FreshLoad<earth::RAResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("NominalCurrent_TEXT"), fresh->Values().nominalCurrentText);
    // The class keeps the column ULN as uc, in line with the caption "U C" that the viewer gives
    // it.
    EXPECT_EQ(r->Float("ULN"), fresh->Values().uc);
  }
  {
    const int id = StoreResult(11, "LEAKResults", With(kLeak, {{"MODE", 16}}));
    const auto fresh = FreshLoad<supply::LEAKResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("TEXT_MODE"), fresh->Values().modeText);
    EXPECT_EQ(r->Int("MODE"), fresh->GetMode());
  }
  {
    const int id = StoreResult(12, "PHASEROTResults", {{"Result_ID", 1.0}, {"Result_UL23_TEXT", "401 V"}});
    const auto fresh = FreshLoad<supply::PHASEROTResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("Result_UL23_TEXT"), fresh->Values().ul23Text);
    EXPECT_EQ(r->Float("Result_ID"), fresh->GetResult());
  }
  {
    // The range is stored both as an index and as text, and the two are read apart: 2 by its
    // number column and "1000 A" by its text column.
    const int id = StoreResult(6, "CLAMPResults", {{"Range_TEXT", "1000 A"}, {"Range", 2}});
    const auto fresh = FreshLoad<supply::CLAMPResults>(id);
    const auto r = loadStored(id);
    EXPECT_EQ(r->Text("Range_TEXT"), fresh->Values().rangeText);
    EXPECT_EQ(r->Int("Range"), fresh->Values().range);
  }
}

// ---- One verdict: the stored outcome ---------------------------------------------------------

// The viewer judged stored texts again and flipped the page's verdict at the
// range's edges: ">5.06 kVA" against 6 VA, stored as failed, was shown
// green with the tick. The stored outcome is the verdict of the icon, the
// main result and the verdict row the printout prints, for every function;
// only a row without one (-1) is read again, markers and prefixes honoured.
TEST_F(RendererTest, TheStoredOutcomeIsTheVerdictShownAndPrinted) {
  const struct {
    const char* what;
    int type;
    const char* table;
    Columns columns;
    int stored;
    std::string icon, verdict;
  } cases[] = {
      {"power over range stored failed", 5, "POWERResults",
       With(kPower, {{"Result_ID_TEXT", ">5.06 kVA"}, {"Limit_W", 6.0}, {"Limit_W_TEXT", "6 VA"}}), 0, "NOTOK",
       "NOT OK"},
      {"power over range without an outcome", 5, "POWERResults",
       With(kPower, {{"Result_ID_TEXT", ">5.06 kVA"}, {"Limit_W", 6.0}, {"Limit_W_TEXT", "6 VA"}}), -1, "NOTOK",
       "NOT OK"},
      {"power in kVA within watts without an outcome", 5, "POWERResults",
       With(kPower, {{"Result_ID_TEXT", "5.06 kVA"}, {"Limit_W", 6000.0}}), -1, "OK", "OK"},
      {"insulation under range stored failed", 3, "RISOResults",
       With(kRiso, {{"Result_ID_TEXT", "<0 M\u03A9"}, {"UISON", 500.0}}), 0, "NOTOK", "NOT OK"},
      {"insulation under range as an earlier page stored it", 3, "RISOResults",
       With(kRiso, {{"Result_ID_TEXT", "<0 M\u03A9"}, {"UISON", 500.0}}), 1, "OK", "OK"},
      {"insulation under range without an outcome", 3, "RISOResults",
       With(kRiso, {{"Result_ID_TEXT", "<0 M\u03A9"}, {"Limit_ID_TEXT", "0 M\u03A9"}}), -1, "NOTOK", "NOT OK"},
      {"insulation negative without an outcome", 3, "RISOResults",
       With(kRiso, {{"Result_ID_TEXT", "-0.0 M\u03A9"}, {"Limit_ID_TEXT", "0.0 M\u03A9"}}), -1, "NOTOK", "NOT OK"},
      {"insulation in kilohms below megohms without an outcome", 3, "RISOResults",
       With(kRiso, {{"Result_ID_TEXT", "500 k\u03A9"}, {"Limit_ID_TEXT", "1.00 M\u03A9"}}), -1, "NOTOK", "NOT OK"},
      {"insulation below the test voltage stored starred", 3, "RISOResults", kRiso, 3, "OKS", "OK"},
      // The page stores this pass as 1 and shows it starred.
      {"insulation below the test voltage stored plain", 3, "RISOResults", kRiso, 1, "OKS", "OK"},
      {"insulation at the test voltage stored plain", 3, "RISOResults", With(kRiso, {{"UISON", 500.0}}), 1, "OK",
       "OK"},
      {"dielectric current over the limit stored failed", 4, "HVFlashResults",
       With(kHv, {{"Result_ID_TEXT", ">110 mA"}, {"Limit_ID_TEXT", "1.00 mA"}}), 0, "NOTOK", "NOT OK"},
      {"clamp over range stored failed", 6, "CLAMPResults",
       {{"Result_ID_TEXT", ">1000 mA"}, {"Limit_ID_TEXT", "900 mA"}}, 0, "NOTOK", "NOT OK"},
      {"clamp at its limit stored passed", 6, "CLAMPResults",
       {{"Result_ID_TEXT", "10.0 A"}, {"Limit_ID_TEXT", "10.0 A"}}, 1, "OK", "OK"},
      {"residual voltage stored failed", 7, "URESResults", kUres, 0, "NOTOK", "NOT OK"},
      {"rcd stored failed", 8, "RCDResults", kRcd, 0, "NOTOK", "NOT OK"},
      {"loop stored failed", 9, "ZLINEResults", kLoop, 0, "NOTOK", "NOT OK"},
      {"earth resistance of no value stored failed", 10, "RAResults",
       {{"Result_ID_TEXT", "0.00 \u03A9"}, {"Limit_ID_TEXT", "50.0 \u03A9"}}, 0, "NOTOK", "NOT OK"},
      {"earth resistance over range stored failed", 10, "RAResults",
       {{"Result_ID_TEXT", ">2000 \u03A9"}, {"Limit_ID_TEXT", "50.0 \u03A9"}}, 0, "NOTOK", "NOT OK"},
      {"leakage just over stored failed", 11, "LEAKResults",
       With(kLeak, {{"Result_ID_TEXT", "1.01 mA"}, {"Limit_ID_TEXT", "1.00 mA"}}), 0, "NOTOK", "NOT OK"},
      {"leakage in milliamps within amps stored passed", 11, "LEAKResults",
       With(kLeak, {{"Result_ID_TEXT", "900 mA"}, {"Limit_ID_TEXT", "1.00 A"}}), 1, "OK", "OK"},
      // Over range, its number at the limit or within the limit's half
      // step: the marker alone says the value lies beyond.
      {"leakage over range at its limit without an outcome", 11, "LEAKResults",
       With(kLeak, {{"Result_ID_TEXT", ">10.0 mA"}, {"Limit_ID_TEXT", "10.0 mA"}}), -1, "NOTOK", "NOT OK"},
      {"clamp over range within the half step of its limit without an outcome", 6, "CLAMPResults",
       {{"Result_ID_TEXT", ">1000 mA"}, {"Limit_ID_TEXT", "999.6 mA"}}, -1, "NOTOK", "NOT OK"},
      {"power over range at its limit without an outcome", 5, "POWERResults",
       With(kPower, {{"Result_ID_TEXT", ">6.00 kVA"}, {"Limit_W", 6000.0}, {"Limit_W_TEXT", "6.00 kVA"}}), -1,
       "NOTOK", "NOT OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = StoreResult(c.type, c.table, c.columns);
    // Replaces whatever outcome was stored along with the result, and has to come before Open,
    // which reads it.
    ExecNarrowSql("UPDATE Measurement SET MEAS_PASSED = ? WHERE Measurement_ID = ?", {c.stored, id});
    Open();
    // The stored pass of kRiso is starred with 1 as well as with 3, since 480 V lies below the
    // nominal 500 V. With UISON at 500 V the same stored 1 gives the plain icon. The star stays on
    // the icon alone, as the printed verdict is "OK" in all three cases.
    EXPECT_EQ(Icons(), c.icon);
    const std::string main = MainResult();
    EXPECT_EQ(main.substr(main.rfind(' ') + 1), c.verdict == "NOT OK" ? "fail" : "pass");
    const printing::PrintedMeasurement printed = ReadPrintedMeasurement(*viewer_->MeasurementData(), c.type, 1);
    // Row() counts from 1, so the verdict after FUNCTION is number 2, whereas the lists returned
    // by Rows() have it at index 1. It returns a pointer, which is checked before use.
    ASSERT_NE(printed.Row(2), nullptr);
    EXPECT_EQ(printed.Row(2)->label, "VERDICT");
    EXPECT_EQ(printed.Row(2)->value, c.verdict);
  }
}

// An RPE reading stored as the page judged it: a pass under a low test
// current is starred only when the page stored it so.
TEST_F(RecallViewerTest, RpeShowsTheStoredOutcomeAndItsStar) {
  // The second and third cases hold the same reading and differ only in the stored outcome, 3 or
  // 1, so the star can come from nowhere else. Here it marks the verdict row too, as "OK*", which
  // the insulation rows never do. In the last case 19.99 is only 0.003 above the limit of 19.987,
  // and the marker in front decides that it fails.
  const struct {
    const char* what;
    int type;
    RpeRow row;
    int stored;
    std::string icon, verdict;
  } cases[] = {
      {"2-wire within the limit stored failed", 1, {.result = "0.13", .limit = 1.00}, 0, "NOTOK", "NOT OK"},
      {"2-wire low current stored starred", 1, {.current = 0, .currentIm = 150}, 3, "OKS", "OK*"},
      {"2-wire low current stored plain", 1, {.current = 0, .currentIm = 150}, 1, "OK", "OK"},
      {"4-wire over range stored failed", 2, {.result = ">19.99 \u03A9"}, 0, "NOTOK", "NOT OK"},
      {"4-wire over range without an outcome", 2, {.result = ">19.99 \u03A9"}, -1, "NOTOK", "NOT OK"},
      {"4-wire over range within the half step of its limit without an outcome", 2,
       {.result = ">19.99 \u03A9", .limit = 19.987, .limitText = "19.99 \u03A9"}, -1, "NOTOK", "NOT OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = StoreRpe(c.type, c.row);
    // Written after the reading is stored and before the viewer opens, as the outcome is read
    // together with the record. The first case shows its weight: 0.13 is far below a limit of 1.00
    // and still fails, because 0 was stored.
    ExecNarrowSql("UPDATE Measurement SET MEAS_PASSED = ? WHERE Measurement_ID = ?", {c.stored, id});
    Open();
    EXPECT_EQ(Icons(), c.icon);
    const std::vector<DataRow> rows = Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1], (DataRow{{"VERDICT"}, c.verdict}));
  }
}

}  // namespace
}  // namespace memory_test

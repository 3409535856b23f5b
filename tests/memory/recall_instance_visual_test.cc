// The viewer's renderers of an auto-test run (type 49) and of a visual
// inspection (type 50), on the real viewer XAML with their rows written
// straight into the database: main result and icon, the verdict row, the
// data rows, the steps tab and what a damaged row leaves.
#include <algorithm>

#include "measure/autotest/autotest_recall.h"
#include "measure/visual/visual_results.h"
#include "memory/printer_port.h"
#include "memory/printout.h"
#include "memory/recall_select_customer.h"
#include "platform/ui/panel.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "sim/printer/printer_sim.h"
#include "tests/memory/recall_viewer_fixture.h"

namespace memory_test {
namespace {

std::vector<DataRow> WithFooter(std::vector<DataRow> rows) { return Join(rows, Footer()); }

class InstanceVisualRendererTest : public RecallViewerTest {
 protected:
  void SetUp() override {
    RecallViewerTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<TextRow> texts = kRecallTexts;
    texts.insert(texts.end(), {{282, {"PASS"}}, {283, {"FAIL"}}, {346, {"VISUAL INSPECTION"}}, {364, {"AUTO TEST"}},
                               {365, {"STEPS"}}, {366, {"PASSED STEPS"}}, {367, {"FAILED STEPS"}}, {406, {"JUDGED"}},
                               {354, {"STEPS"}},           {56, {"ALL"}},     {326, {"THIS"}},
                               {327, {"PRINT ALL CUSTOMERS"}}});
    ASSERT_NO_FATAL_FAILURE(UseRecallTexts(root_, texts));
    visual::RegisterVisualRecalledRecord();
    RegisterAutoTestRecalledRecord();
  }
  void ShowVisual(int result1, int measPassed, const std::string& name = "LID") {
    const int id = StoreResult(50, "VISUAL_INSPResults", {{"RESULT_1", result1}, {"NAME", name}});
    ExecNarrowSql("UPDATE Measurement SET MEAS_PASSED = ? WHERE Measurement_ID = ?", {measPassed, id});
    Open();
  }
  // A run's own Measurement row and its AUTOTESTResults row.
  void ShowRun(const Columns& counts) {
    Columns columns = {{"NAME", "RUN 1"}, {"NAME_AUTO_TEST", "003 PUMPS"}, {"CURR_STEP_NUM", 3}};
    columns.insert(columns.end(), counts.begin(), counts.end());
    StoreResult(49, "AUTOTESTResults", columns);
    Open();
  }
  std::string Header() const {
    std::string out;
    for (const char16_t* h : {u"VisualInspHeader", u"AutoTestHeader", u"PhaseRotHeader", u"Rpe2WireHeader"}) {
      if (Shown(h)) out += (out.empty() ? "" : "+") + Text(h);
    }
    return out;
  }
};

TEST_F(InstanceVisualRendererTest, VisualInspectionPassAndFail) {
  struct Case {
    int result1;
    std::string main, icons, verdict, word;
  };
  const Case cases[] = {{1, "PASS pass", "OK", "OK", "PASSED"}, {0, "FAIL fail", "NOTOK", "NOT OK", "FAILED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result1);
    ShowVisual(c.result1, c.result1);
    EXPECT_EQ(Header(), "VISUAL INSPECTION");
    EXPECT_EQ(MainResult(), c.main);
    EXPECT_EQ(Icons(), c.icons);
    EXPECT_EQ(Rows(), WithFooter({{{"FUNCTION"}, "VISUAL"}, {{"VERDICT"}, c.verdict}, {{"RESULT"}, c.word}}));
    EXPECT_EQ(Line(1), "[:21] |") << "result line 1 written empty";
    EXPECT_EQ(Tab(u"AUTOTESTTab"), "<hidden>");
  }
}

// A row stored without an outcome is read from RESULT_1: a value outside 0
// and 1 keeps the icon hidden and the main result as the measurement shown
// before left it, and the verdict row follows the loaded outcome, which is
// RESULT_1. Where the page stored its outcome, that outcome is shown.
TEST_F(InstanceVisualRendererTest, VisualInspectionWithAnotherStoredVerdict) {
  ShowVisual(0, 0);
  ASSERT_EQ(MainResult(), "FAIL fail");
  ShowVisual(7, -1);
  EXPECT_EQ(Icons(), "");
  EXPECT_EQ(MainResult(), "FAIL fail");
  EXPECT_EQ(Rows(), WithFooter({{{"FUNCTION"}, "VISUAL"}, {{"VERDICT"}, "OK"}, {{"RESULT"}, "PASSED"}}));
  ShowVisual(7, 0);
  EXPECT_EQ(Icons(), "NOTOK");
  EXPECT_EQ(MainResult(), "FAIL fail");
  EXPECT_EQ(Rows(), WithFooter({{{"FUNCTION"}, "VISUAL"}, {{"VERDICT"}, "NOT OK"}, {{"RESULT"}, "FAILED"}}));
}

TEST_F(InstanceVisualRendererTest, RunVerdictFromItsCountsWithTheStepsTab) {
  struct Case {
    Columns counts;
    std::string main, icons, word, tab;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {{{"ALL_STEPS_NUM", 3}, {"PASS_STEP_NUM", 3}, {"FAIL_STEP_NUM", 0}}, "PASS pass", "OK", "PASSED", "JUDGED|3",
       {"3", "3", "0"}},
      {{{"ALL_STEPS_NUM", 3}, {"PASS_STEP_NUM", 1}, {"FAIL_STEP_NUM", 1}}, "FAIL fail", "NOTOK", "FAILED", "JUDGED|2",
       {"3", "1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    ShowRun(c.counts);
    EXPECT_EQ(Header(), "AUTO TEST");
    EXPECT_EQ(MainResult(), c.main);
    EXPECT_EQ(Icons(), c.icons);
    EXPECT_EQ(Tab(u"AUTOTESTTab"), c.tab);
    EXPECT_FALSE(viewer_->FindName<platform::ui::RadioButton>(u"AUTOTESTTab")->IsChecked());
    EXPECT_EQ(Rows(), WithFooter({{{"FUNCTION"}, "AUTO TEST"},
                                  {{"AUTO TEST"}, "003 PUMPS"},
                                  {{"RESULT"}, c.word},
                                  {{"STEPS"}, c.numbers[0]},
                                  {{"PASSED STEPS"}, c.numbers[1]},
                                  {{"FAILED STEPS"}, c.numbers[2]}}))
        << "no verdict row";
  }
}

// A run without its AUTOTESTResults row, or with NULL counts, shows the
// values the record is built with (0): all steps "passed".
TEST_F(InstanceVisualRendererTest, RunWithoutItsRowOrCountsStillShows) {
  ShowRun({});  // the three counts left NULL
  EXPECT_EQ(Tab(u"AUTOTESTTab"), "JUDGED|0");
  EXPECT_EQ(Rows()[3], (DataRow{{"STEPS"}, "0"}));

  ExecNarrowSql("DELETE FROM AUTOTESTResults");
  Open();
  EXPECT_EQ(MainResult(), "PASS pass");
  EXPECT_EQ(Rows(), WithFooter({{{"FUNCTION"}, "AUTO TEST"},
                                {{"AUTO TEST"}, ""},
                                {{"RESULT"}, "PASSED"},
                                {{"STEPS"}, "0"},
                                {{"PASSED STEPS"}, "0"},
                                {{"FAILED STEPS"}, "0"}}));
}

TEST_F(InstanceVisualRendererTest, SelectingTheStepsTabOpensTheRunsStepList) {
  ShowRun({{"ALL_STEPS_NUM", 2}, {"PASS_STEP_NUM", 2}, {"FAIL_STEP_NUM", 0}});
  viewer_->SetAutoTestInstance(5);
  viewer_->FindName<platform::ui::RadioButton>(u"AUTOTESTTab")->SetIsChecked(true);
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
}


// ---- Printing with these renderers ---------------------------------------------------------

std::string Str(const sim::printer::Bytes& b) { return std::string(b.begin(), b.end()); }

class InstanceVisualPrintTest : public InstanceVisualRendererTest {
 protected:
  void SetUp() override {
    InstanceVisualRendererTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
    printer_.Clear();
    PrintFeedPending = false;  // as at the start of a printout
    PrintWideSymbolPending = false;
  }
  void TearDown() override {
    RemovePrinterLink();
    printer_.Stop();
    InstanceVisualRendererTest::TearDown();
  }
  // The footer rows as the printer reads them.
  static std::vector<printing::PrintRow> PrintedFooter() {
    return {{Utf8(LevelCaption(1)), "ACME"}, {Utf8(LevelCaption(2)), "HALL"}, {Utf8(LevelCaption(3)), "PUMP"},
            {"COMMENT", "NOTE"},             {"OPERATOR", "ANNA"},           {"DATE", "07.03.2024 / 09:05:02"}};
  }
  static printing::PrintedMeasurement Printed(int type, int number, std::vector<printing::PrintRow> rows) {
    printing::PrintedMeasurement m;
    m.type = type;
    m.number = number;
    const auto footer = PrintedFooter();
    rows.insert(rows.end(), footer.begin(), footer.end());
    m.rows = std::move(rows);
    return m;
  }
  // The printer got exactly `want` (a whole printout with its end).
  void ExpectPrinted(const std::string& want) {
    ASSERT_TRUE(printer_.WaitForCount(want.size()))
        << "the printer never got the printout; it holds:\n" << sim::printer::Decode(Str(printer_.Received()));
    EXPECT_EQ(Str(printer_.Received()), want) << "got:\n"
                                               << sim::printer::Decode(Str(printer_.Received())) << "\nwanted:\n"
                                               << sim::printer::Decode(want);
  }
  // A visual result and a run with a visual step and an RPE step, all of the
  // customer; the run is the recalled measurement.
  void StoreVisualAndRun() {
    const int visual = InsertMeasurement({.customerId = customer_, .counter = 7, .type = 50});
    InsertRow("VISUAL_INSPResults", {{"Measurement_ID", visual}, {"RESULT_1", 0}, {"NAME", "LID"}});
    ExecNarrowSql("UPDATE Measurement SET MEAS_PASSED = 0 WHERE Measurement_ID = ?", {visual});
    const int stepA = InsertMeasurement({.customerId = customer_, .counter = 8, .type = 50, .comment = "FIRST",
                                         .instance = 4});
    InsertRow("VISUAL_INSPResults", {{"Measurement_ID", stepA}, {"RESULT_1", 1}, {"NAME", "DOOR"}});
    ExecNarrowSql("UPDATE Measurement SET MEAS_PASSED = 1 WHERE Measurement_ID = ?", {stepA});
    const int stepB = InsertMeasurement({.customerId = customer_, .counter = 9, .type = 1, .comment = "SECOND",
                                         .instance = 4});
    InsertRow("RPE2WIREResults", {{"Measurement_ID", stepB}, {"Result_TEXT", "0.09"}, {"Limit_ID", 0.3},
                                  {"Limit_TEXT", "0.30"}, {"Limit_Type", 2}, {"Current_TEXT", "25 A"},
                                  {"CurrentIM", 24.9}, {"CurrentIM_TEXT", "24.9 A"}, {"Current", 1}});
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    const int run = InsertMeasurement({.customerId = customer_, .counter = 10, .type = 49, .lastRecall = 1,
                                       .instance = 4});
    InsertRow("AUTOTESTResults", {{"ID", 4}, {"Measurement_ID", run}, {"NAME", "RUN 1"},
                                  {"NAME_AUTO_TEST", "003 PUMPS"}, {"ALL_STEPS_NUM", 2}, {"PASS_STEP_NUM", 2},
                                  {"FAIL_STEP_NUM", 0}});
  }
  static printing::PrintedMeasurement VisualPrinted() {
    return Printed(50, 7, {{"FUNCTION", "VISUAL"}, {"VERDICT", "NOT OK"}, {"RESULT", "FAILED"}});
  }
  static printing::PrintedMeasurement RunPrinted() {
    return Printed(49, 10, {{"FUNCTION", "AUTO TEST"}, {"AUTO TEST", "003 PUMPS"}, {"RESULT", "PASSED"},
                            {"STEPS", "2"}, {"PASSED STEPS", "2"}, {"FAILED STEPS", "0"}});
  }
  // The run's steps in the order of the steps query, each with its own
  // comment row.
  static std::vector<printing::PrintedMeasurement> StepsPrinted() {
    auto a = Printed(50, 8, {{"FUNCTION", "VISUAL"}, {"VERDICT", "OK"}, {"RESULT", "PASSED"}});
    a.rows[6].value = "FIRST";
    auto b = Printed(1, 9, {{"FUNCTION", "RPE-2WIRE"}, {"VERDICT", "OK"}, {"RESULT", "0.09"}, {"LIMIT", "0.30"},
                            {"Im NOM", "25 A"}, {"MODE", "MANUAL"}, {"CAL", ""}, {"Im", "24.9 A"}});
    b.rows[11].value = "SECOND";
    return {a, b};
  }
  static std::string Layout(const std::vector<std::pair<printing::PrintedMeasurement,
                                                        std::vector<printing::PrintedMeasurement>>>& printed) {
    PrintFeedPending = false;
    PrintWideSymbolPending = false;
    printing::StringOutput out;
    printing::Printout want(out);
    for (const auto& [m, steps] : printed) want.Measurement(m, m.type == 49 ? u"STEPS" : u"", steps);
    want.End();
    return out.Bytes();
  }

  sim::printer::PrinterSim printer_;
};

TEST_F(InstanceVisualPrintTest, PrintOfAShownVisualResult) {
  ShowVisual(0, 0);
  ExecNarrowSql("UPDATE Measurement SET Measurement_Counter = 7");
  Open();
  viewer_->PrintShownMeasurement();
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(Layout({{VisualPrinted(), {}}})));
}

TEST_F(InstanceVisualPrintTest, PrintOfAShownRunPrintsItsRowsThenEachStep) {
  StoreVisualAndRun();
  Open();
  ASSERT_EQ(Rows().size(), 12u) << "the run is shown";
  viewer_->PrintShownMeasurement();
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(Layout({{RunPrinted(), StepsPrinted()}})));
}

// Printing a run rendered its steps on the viewer's own elements, and the
// run's results screen then showed the last step's result line and tabs.
TEST_F(InstanceVisualPrintTest, TheRunsScreenIsTheSameBeforeAndAfterItsPrintout) {
  StoreVisualAndRun();
  Open();
  // The viewer as the shown page, listed as the panel's `show` lists it.
  viewer_->SetVisibility(platform::ui::Visibility::Visible);
  const platform::ui::PanelScreen screen{"47", {viewer_}};
  const std::string before = platform::ui::DescribeScreen(screen);
  ASSERT_NE(before.find("AutoTestHeader"), std::string::npos) << before;
  viewer_->PrintShownMeasurement();
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(Layout({{RunPrinted(), StepsPrinted()}})));
  ASSERT_FALSE(Shown(u"FirstPage")) << "the printout ends on the data rows";
  // RECALL steps through the data rows back to the results screen.
  for (int press = 0; press < 3 && !Shown(u"FirstPage"); ++press) viewer_->OnRecallKey();
  ASSERT_TRUE(Shown(u"FirstPage")) << "RECALL never led back to the results screen";
  EXPECT_EQ(platform::ui::DescribeScreen(screen), before);
}

// Page 18's NO (this customer): the visual result and the run among the
// customer's measurements, each once, the steps only within the run.
TEST_F(InstanceVisualPrintTest, CustomerPrintoutHoldsBoth) {
  StoreVisualAndRun();
  recallCustomers_->SetCustomer(std::shared_ptr<Customer>(LoadLastRecalledCustomer()));
  recallCustomers_->InitView();
  CurrentPageId = kRecallSelectCustomerPage;
  recallCustomers_->OnPrintClick(nullptr, {});
  auto box = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  ASSERT_TRUE(box && box->IsVisible());
  ASSERT_TRUE(Click(box->NoButton()));
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(Layout({{VisualPrinted(), {}}, {RunPrinted(), StepsPrinted()}})));
}

}  // namespace
}  // namespace memory_test

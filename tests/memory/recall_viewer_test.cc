// The stored-measurement viewer (page 47) on its real XAML: the header and
// footer rows, the RPE renderers against rows written straight into the
// database, the screens RECALL steps through, and stored data that is
// missing or out of its range.
#include <algorithm>

#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/save_measurement.h"
#include "store/program_state.h"
#include "tests/memory/recall_fixture.h"
#include "tests/memory/recall_viewer_fixture.h"
#include "tests/support/store_support.h"

namespace memory_test {
namespace {

// RpeRow's defaults make a plain pass: 0.09 is within the limit of 0.30, and 24.9 is not below the
// 10 under which this range gets its star.
TEST_F(RecallViewerTest, Rpe2WireShowsItsResultsScreenAndDataRows) {
  StoreRpe(1, RpeRow{});
  Open();
  EXPECT_EQ(Text(u"RecallDateTime"), "07.03.2024    09:05:02");
  EXPECT_TRUE(Shown(u"Rpe2WireHeader"));
  EXPECT_EQ(Text(u"Rpe2WireHeader"), "RPE 2-WIRE");
  EXPECT_FALSE(Shown(u"Rpe4WireHeader"));
  EXPECT_EQ(MainResult(), "0.09 pass");
  EXPECT_EQ(Text(u"MainResultUnit"), "");
  EXPECT_EQ(Text(u"RecallResult1Text"), "Im:");
  // The stored text "24.9 A" is split over two elements: the number here, and the unit with its
  // leading blank in the next.
  EXPECT_EQ(Text(u"RecallResult1Value"), "24.9");
  EXPECT_EQ(Text(u"RecallResult1Unit"), " A");
  auto label = viewer_->FindElement(u"RecallResult1Text");
  EXPECT_EQ(label->Margin(), (platform::ui::Thickness{10, 136, 0, 112}));
  EXPECT_EQ(label->Width(), 30);
  auto unit = viewer_->FindElement(u"RecallResult1Unit");
  EXPECT_EQ(unit->Margin(), (platform::ui::Thickness{122, 141, 308, 107}));
  // The width the renderer gives, and the blank the unit keeps in front.
  EXPECT_EQ(unit->Width(), 50 + 6);
  // "<hidden>" means that the tab was found but is not visible; a wrong name would read
  // "<missing>" instead.
  EXPECT_EQ(Tab(u"RecallParam1"), "<hidden>");
  EXPECT_EQ(Tab(u"RecallParam2"), "LIMIT|0.30 \u03A9");
  EXPECT_EQ(Tab(u"RecallParam3"), "MODE|MANUAL");
  EXPECT_EQ(Tab(u"RecallParam4"), "CAL|0.02 \u03A9");
  EXPECT_EQ(Tab(u"RPECurrent2Wire"), "Im NOM|25 A");
  EXPECT_FALSE(Shown(u"RpeParams"));
  EXPECT_TRUE(IconShown(u"OK"));
  EXPECT_FALSE(IconShown(u"OKS"));
  // Eight data rows and the six of the footer. Rows() stops at the first hidden row, so equality
  // also proves that no further row follows directly.
  EXPECT_EQ(Rows(), Join({{{"FUNCTION"}, "RPE-2WIRE"},
                          {{"VERDICT"}, "OK"},
                          {{"RESULT"}, "0.09"},
                          {{"LIMIT"}, "0.30 \u03A9"},
                          {{"Im ", "NOM"}, "25 A"},
                          {{"MODE"}, "MANUAL"},
                          {{"CAL"}, "0.02 \u03A9"},
                          {{"Im"}, "24.9 A"}},
                         Footer()));
  // One results screen and two pages of data rows.
  EXPECT_EQ(RecallScreenCount.load(), 3);
  // Label 4 is "Im NOM", the only label here made of two runs: "Im " in size 22 and "NOM" in size
  // 15.
  EXPECT_EQ(Sizes(*viewer_->MeasurementData()->Label(4)), (std::vector<double>{22, 15}));
  EXPECT_EQ(Text(u"RCDPageBox"), "SCREEN 1/3");
}

// One stored row and the verdict expected for it. The label becomes part of the test's name, so it
// may hold only letters, digits and underscores. The icon names the one image that must show.
struct VerdictCase {
  const char* label;
  int type;
  RpeRow row;
  std::string verdict;
  const char16_t* icon;
};
// GoogleTest finds this by the argument's type and prints the label in place of the raw bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.label; }

class RpeVerdictTest : public RecallViewerTest, public testing::WithParamInterface<VerdictCase> {};

// Checks one verdict in three places: the data row, the icon and the main result. The starred pass
// still counts as a pass in the main result, so only "NOT OK" expects " fail".
TEST_P(RpeVerdictTest, TheStarredPassComesOnlyFromALowTestCurrent) {
  const VerdictCase& c = GetParam();
  StoreRpe(c.type, c.row);
  Open();
  // Row 1 follows the FUNCTION row. at() throws if the viewer shows fewer rows, which fails the
  // test instead of reading past the end.
  EXPECT_EQ(Rows().at(1), (DataRow{{"VERDICT"}, c.verdict}));
  // Exactly one of the three images may show. The string_view compares characters; comparing the
  // pointers would depend on whether equal literals share their storage.
  for (const char16_t* image : {u"OK", u"OKS", u"NOTOK"}) {
    EXPECT_EQ(IconShown(image), std::u16string_view(image) == c.icon) << Utf8(image);
  }
  EXPECT_EQ(MainResult(), c.row.result + (c.verdict == "NOT OK" ? " fail" : " pass"));
}

// Sets only the columns that the verdict cases vary. The limit stays 0.30, and currentImText stays
// "24.9 A" whatever currentIm is, so verdicts that differ between 150.0 and 200.0 come from the
// number and not from the text.
RpeRow Two(int current, double currentIm, std::string result = "0.09", int limitType = 2) {
  RpeRow r;
  r.current = current;
  r.currentIm = currentIm;
  r.result = result;
  r.limitType = limitType;
  return r;
}

// With limit type 2 a 2-wire pass is starred below 200 when Current is 0 and below 10 when it is
// 1. With Current 1 and limit type 0 or 1 the bound is 0.2 instead, and 0.2 itself is already
// plain. A 4-wire pass is starred below 10 whatever the range; StoreRpe does not even write
// Current for type 2. A failed result gets no star.
INSTANTIATE_TEST_SUITE_P(
    Cases, RpeVerdictTest,
    testing::Values(
        VerdictCase{"LowRangeBelow200mAIsStarred", 1, Two(0, 150.0), "OK*", u"OKS"},
        VerdictCase{"LowRangeAt200mAIsPlain", 1, Two(0, 200.0), "OK", u"OK"},
        VerdictCase{"FailedIsNeverStarred", 1, Two(0, 150.0, "0.50"), "NOT OK", u"NOTOK"},
        VerdictCase{"HighRangeBelow10AIsStarred", 1, Two(1, 9.5), "OK*", u"OKS"},
        VerdictCase{"HighRangeStandardLimitBelow02", 1, Two(1, 0.1, "0.09", 0), "OK*", u"OKS"},
        VerdictCase{"HighRangeStandardLimitAt02", 1, Two(1, 0.2, "0.09", 1), "OK", u"OK"},
        VerdictCase{"LimitTypeOutsideIsNotStarred", 1, Two(1, 0.1, "0.09", 5), "OK", u"OK"},
        // Single precision: 0.31 against 0.30 is beyond the half step.
        VerdictCase{"JustAboveTheLimitFails", 1, Two(1, 24.0, "0.31"), "NOT OK", u"NOTOK"},
        VerdictCase{"FourWireBelow10AIsStarred", 2, Two(0, 9.0), "OK*", u"OKS"},
        VerdictCase{"FourWireIgnoresTheRange", 2, Two(0, 150.0), "OK", u"OK"},
        VerdictCase{"FourWireFailed", 2, Two(0, 9.0, "0.40"), "NOT OK", u"NOTOK"}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.label); });

// Limit type 0 adds four rows about the line and its fuse, type 1 adds three about the conductor,
// and 2 and 7 add none. The parameter line repeats the values of those rows. For these two types
// the 2-wire limit tab reads STANDARD, while the 4-wire tab keeps the limit's value.
TEST_F(RecallViewerTest, LimitTypesWriteTheirRowsAndTheParameterLine) {
  const struct {
    int type, limitType;
    std::vector<DataRow> limitRows;
    std::string params, limitTab;
  } cases[] = {
      {1, 0,
       {{{"Z", "LINE", "", ""}, "0.50 \u03A9"}, {{"FUSE"}, "gG"}, {{"I", "N"}, "16 A"}, {{"SECTION"}, "1.5 mm2"}},
       "LIMIT = 0.50 \u03A9, gG, 16 A, 1.5 mm2", "LIMIT|STANDARD"},
      {1, 1, {{{"LENGTH"}, "20 m"}, {{"SECTION"}, "1.5 mm2"}, {{"MATERIAL"}, "Cu"}}, "LIMIT = 20 m, 1.5 mm2, Cu",
       "LIMIT|STANDARD"},
      {1, 2, {}, "<hidden>", "LIMIT|0.30 \u03A9"},
      {1, 7, {}, "<hidden>", "LIMIT|0.30 \u03A9"},
      {2, 1, {{{"LENGTH"}, "20 m"}, {{"SECTION"}, "1.5 mm2"}, {{"MAT4"}, "Cu"}}, "LIMIT = 20 m, 1.5 mm2, Cu",
       "LIMIT|0.30 \u03A9"},
  };
  for (const auto& c : cases) {
    RpeRow r;
    r.limitType = c.limitType;
    // StoreRpe clears last_recall on the earlier measurements, so each pass opens the row it has
    // just stored.
    StoreRpe(c.type, r);
    Open();
    const std::vector<DataRow> rows = Rows();
    // The 2-wire rows before this point are FUNCTION, VERDICT, RESULT, LIMIT, Im NOM and MODE. The
    // 4-wire result has no Im NOM row, so its limit rows start one earlier.
    const std::size_t first = c.type == 1 ? 6 : 5;  // after the mode row
    // The iterators below would run past the end of a shorter list, so this has to be an ASSERT.
    ASSERT_GE(rows.size(), first + c.limitRows.size()) << "type " << c.type << " limit type " << c.limitType;
    EXPECT_EQ(std::vector<DataRow>(rows.begin() + static_cast<long>(first),
                                   rows.begin() + static_cast<long>(first + c.limitRows.size())),
              c.limitRows)
        << "type " << c.type << " limit type " << c.limitType;
    EXPECT_EQ(Shown(u"RpeParams") ? Text(u"RpeParams") : "<hidden>", c.params);
    EXPECT_EQ(Tab(u"RecallParam2"), c.limitTab);
  }
}

// Both times are stored as seconds and shown as minutes and seconds: 75 gives 01:15 and 61 gives
// 01:01.
TEST_F(RecallViewerTest, ATimedResultShowsItsTimerAndMeasuringTime) {
  RpeRow r;
  r.mode = 1;
  r.timer = 75;
  r.limitType = 0;
  const int id = StoreRpe(1, r);
  // The insert helper does not write TIME_MEASURED, so it is set afterwards.
  ExecNarrowSql("UPDATE Measurement SET TIME_MEASURED = 61 WHERE Measurement_ID = ?", {id});
  Open();
  const std::vector<DataRow> rows = Rows();
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[5], (DataRow{{"MODE"}, "TIMER"}));
  EXPECT_EQ(rows[6], (DataRow{{"TIMER"}, "01:15"}));
  EXPECT_EQ(rows[7], (DataRow{{"MEAS TIME"}, "01:01"}));
  // Limit type 0 with the timer rows writes its footer beyond row 18: the
  // operator and the date and time rows are lost, as on the device.
  EXPECT_EQ(rows.size(), 18u);
  // Eight rows up to MEAS TIME, four for the limit, then CAL and Im make 14. The footer's six
  // would bring that to 20, so row 18 is the fourth of them, the comment.
  EXPECT_EQ(rows.back(), (DataRow{{"COMMENT"}, "NOTE"}));
  EXPECT_EQ(Tab(u"RecallParam3"), "MODE|TIMER");
}

// Unlike the 2-wire result, this one has its mode in the first tab and neither a calibration nor a
// nominal current. Its result row adds the ohm sign to the stored "0.09", which the 2-wire row
// leaves off.
TEST_F(RecallViewerTest, Rpe4WireShowsItsOwnTabsAndRows) {
  RpeRow r;
  r.currentImText = "10.0 A";
  StoreRpe(2, r);
  Open();
  EXPECT_TRUE(Shown(u"Rpe4WireHeader"));
  EXPECT_EQ(Tab(u"RecallParam1"), "MODE|MANUAL");
  EXPECT_EQ(Tab(u"RecallParam2"), "LIMIT|0.30 \u03A9");
  EXPECT_EQ(Tab(u"RecallParam3"), "<hidden>");
  EXPECT_EQ(Tab(u"RecallParam4"), "<hidden>");
  EXPECT_EQ(Tab(u"RPECurrent2Wire"), "<hidden>");
  EXPECT_EQ(viewer_->FindElement(u"RecallResult1Unit")->Width(), 31.5 + 6);
  EXPECT_EQ(Rows(), Join({{{"FUNCTION"}, "RPE-4WIRE 25A"},
                          {{"VERDICT"}, "OK"},
                          {{"RESULT"}, "0.09 \u03A9"},
                          {{"LIMIT"}, "0.30 \u03A9"},
                          {{"MODE"}, "MANUAL"},
                          {{"Im"}, "10.0 A"}},
                         Footer()));
  EXPECT_EQ(RecallScreenCount.load(), 3);
}

// The 4-wire page stores its result box's text, unit included: the row
// shows it once.
TEST_F(RecallViewerTest, Rpe4WireResultWithItsUnitKeepsOneOhmSign) {
  RpeRow r;
  r.result = "0.123 \u03A9";
  StoreRpe(2, r);
  Open();
  EXPECT_EQ(Rows().at(2), (DataRow{{"RESULT"}, "0.123 \u03A9"}));
}

// Each press of RECALL goes one screen on, and after the last comes the first again. The three
// screens share two views: the results, and the data rows with either Page1 or Page2 visible.
TEST_F(RecallViewerTest, RecallStepsThroughTheScreens) {
  StoreRpe(2, RpeRow{});
  Open();
  const auto first = viewer_->FindElement(u"FirstPage");
  const auto second = viewer_->FindElement(u"SecoundPage");
  const auto print = viewer_->FindElement(u"PrintPage");
  const auto page1 = viewer_->MeasurementData()->FindElement(u"Page1");
  const auto page2 = viewer_->MeasurementData()->FindElement(u"Page2");
  ASSERT_EQ(RecallScreenCount.load(), 3);
  // The last step repeats the first after a full round, which shows that the data view starts
  // again at Page1 and does not stay on Page2. The page flags of the "SCREEN 1/3" step are not
  // checked, because the data view is hidden there.
  const struct {
    bool first, second, page1, page2;
    std::string indicator;
  } steps[] = {
      {false, true, true, false, "SCREEN 2/3"},
      {false, true, false, true, "SCREEN 3/3"},
      {true, false, false, true, "SCREEN 1/3"},
      {false, true, true, false, "SCREEN 2/3"},
  };
  for (const auto& s : steps) {
    viewer_->OnRecallKey();
    EXPECT_EQ(first->IsVisible(), s.first) << s.indicator;
    EXPECT_EQ(second->IsVisible(), s.second) << s.indicator;
    EXPECT_FALSE(print->IsVisible()) << "no printer, no print screen";
    if (s.second) {
      EXPECT_EQ(page1->IsVisible(), s.page1) << s.indicator;
      EXPECT_EQ(page2->IsVisible(), s.page2) << s.indicator;
    }
    EXPECT_EQ(Text(u"RCDBoxPage2"), s.indicator);
  }
  // The last step left the data view showing, so the reset has something to undo.
  viewer_->ResetView();
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible());
}

// The measurement is inserted directly because StoreRpe would also write its row in
// RPE2WIREResults. The function name still shows, as it needs only the measurement's type.
TEST_F(RecallViewerTest, AMissingResultRowShowsEmptyTextsAndZeros) {
  StoredMeasurement m;
  m.customerId = customer_;
  m.type = 1;
  m.lastRecall = 1;
  InsertMeasurement(m);
  Open();
  const std::vector<DataRow> rows = Rows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], (DataRow{{"FUNCTION"}, "RPE-2WIRE"}));
  EXPECT_EQ(rows[2], (DataRow{{"RESULT"}, ""}));
  EXPECT_EQ(MainResult(), " pass") << "an empty value is 0, within a limit of 0";
}

// A 2-wire result is opened first so that there is a header for the later measurements to clear.
TEST_F(RecallViewerTest, ATypeWithoutARendererShowsTheHeaderRowsOnly) {
  StoreRpe(1, RpeRow{});
  Open();
  ASSERT_TRUE(Shown(u"Rpe2WireHeader"));
  for (int type : {13, 33}) {
    StoredMeasurement m;
    m.customerId = customer_;
    m.type = type;
    m.lastRecall = 1;
    // InsertMeasurement leaves the marks of other rows alone, so the earlier measurement has to
    // lose its own here.
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    InsertMeasurement(m);
    Open();
    EXPECT_EQ(Rows(), (std::vector<DataRow>{{{"FUNCTION"}, ""}, {{"COMMENT"}, "NOTE"}}))
        << "type " << type;
    EXPECT_FALSE(Shown(u"Rpe2WireHeader")) << "no header of an earlier measurement stays";
    // The two rows fit on a single data page, which leaves one screen fewer than for an RPE
    // result.
    EXPECT_EQ(RecallScreenCount.load(), 2);
  }
}

// Leaves out the operator, the comment, the level texts and all result texts, and stores a date
// that cannot be read. Such a date shows as zeros, and its row is still written.
TEST_F(RecallViewerTest, NullTextsAndABadDateAreHarmless) {
  const int id = InsertRow("Measurement", {{"Measurement_Counter", 3}, {"Measurement_Type", 2},
                                           {"Customer_ID", customer_}, {"last_recall", 1},
                                           {"DateTime", "yesterday"}, {"AUTO_TEST_ID_INSTANCE", -1}});
  InsertRow("RPE4WIREResults", {{"Measurement_ID", id}, {"Limit_Type", 1}});
  Open();
  EXPECT_EQ(Text(u"RecallDateTime"), "00.00.0000    00:00:00");
  const std::vector<DataRow> rows = Rows();
  // Five rows up to MODE, three for limit type 1, the Im row and the footer's six. Missing texts
  // therefore empty a row but do not remove it.
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[5], (DataRow{{"LENGTH"}, ""}));
  EXPECT_EQ(rows.back(), (DataRow{{"DATE"}, "00.00.0000 / 00:00:00"}));
}

// The menu and the viewer each hold on to the customer. Emptying the menu's reference must leave
// the viewer's record alive and able to be drawn again.
TEST_F(RecallViewerTest, TheViewerKeepsItsCustomerWhenTheMenuRefillsWithoutOne) {
  StoreRpe(1, RpeRow{});
  ShowRecallPage();
  Pump();
  menu_->OnRecallKey();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  // The customer goes away: the menu's refill releases its record.
  ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID = ?", {customer_});
  menu_->FillMeasurementList();
  EXPECT_FALSE(menu_->RecallCustomer());
  ASSERT_TRUE(viewer_->ShownCustomer());
  EXPECT_EQ(Utf8(viewer_->ShownCustomer()->GetName()), "ACME");
  ASSERT_TRUE(viewer_->ShownRecord());
  // Draws from the record the viewer has kept. It is dereferenced here, hence the ASSERT on it
  // just before.
  viewer_->ShowMeasurement(*viewer_->MeasurementData(), *viewer_->ShownRecord());
  // The result row went with the customer: the values are empty, the
  // customer's footer row still names it.
  const std::vector<DataRow> rows = Rows();
  const DataRow customerRow{{Utf8(LevelCaption(1))}, "ACME"};
  EXPECT_NE(std::find(rows.begin(), rows.end(), customerRow), rows.end());
}

}  // namespace
}  // namespace memory_test

// The data container of the recall viewer: rows, runs and their sizes, the
// screen count its labels set, and the row pages; the one-page viewer's two
// row controls load.
#include "shell/program_flags.h"
#include "tests/memory/recall_fixture.h"

namespace memory_test {
namespace {

using platform::ui::TextBlock;

// Gives each test a newly created container. Rows are numbered from 1 here, as in the container's
// setters, while Row, Label and Value count from 0; the helpers convert, so they take 1 to 18
// only, and 0 would wrap to a huge index.
class RecallContainerTest : public RecallTest {
 protected:
  void SetUp() override {
    RecallTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the container would be built on a half-made fixture.
    if (HasFatalFailure()) return;
    container_ = NewContainer();
    ASSERT_TRUE(container_);
  }
  bool RowShown(int row) const { return container_->Row(static_cast<std::size_t>(row - 1))->IsVisible(); }
  const TextBlock& Label(int row) const { return *container_->Label(static_cast<std::size_t>(row - 1)); }
  const TextBlock& Value(int row) const { return *container_->Value(static_cast<std::size_t>(row - 1)); }

  Ref<RecallDataContainer> container_;
};

// The placeholders come with the control as loaded. A viewer that did not call Clear first would
// show them in the rows it leaves unwritten.
TEST_F(RecallContainerTest, AFreshContainerShowsEighteenPlaceholderRows) {
  for (int row = 1; row <= 18; ++row) {
    EXPECT_TRUE(RowShown(row)) << "row " << row;
    EXPECT_EQ(Joined(Label(row)), "PARAM1") << "row " << row;
    EXPECT_EQ(Joined(Value(row)), "21") << "row " << row;
  }
  EXPECT_TRUE(container_->FindElement(u"Page2")->IsVisible());
}

// The first page stays visible though its rows are collapsed, so writing a row from 1 to 9 is
// enough to show it.
TEST_F(RecallContainerTest, ClearCollapsesEveryRowAndTheSecondPage) {
  container_->Clear();
  for (int row = 1; row <= 18; ++row) EXPECT_FALSE(RowShown(row)) << "row " << row;
  EXPECT_FALSE(container_->FindElement(u"Page2")->IsVisible());
  EXPECT_TRUE(container_->FindElement(u"Page1")->IsVisible());
}

TEST_F(RecallContainerTest, LabelsSetTheScreenCountByTheirRowAndValuesLeaveIt) {
  // countBefore differs from countAfter where a label must set the count: row 9 has to bring 3
  // down to 2 and row 10 has to raise 2 to 3. Where the two are equal, the write must leave the
  // count alone.
  const struct {
    int row;
    bool label;
    int countBefore, countAfter;
    bool shown;
  } cases[] = {
      {9, true, 3, 2, true},      // the last row of the first page
      {10, true, 2, 3, true},     // the first row of the second page
      {18, true, 2, 3, true},
      {12, false, 2, 2, true},    // a value alone leaves the count
      {19, true, 2, 2, false},    // beyond the rows: nothing at all
      {0, true, 3, 3, false},
      {-1, false, 3, 3, false},
  };
  for (const auto& c : cases) {
    // Hides the row of the case before; the inner loop expects the written row to be the single
    // one shown, or none for a row outside 1 to 18.
    container_->Clear();
    RecallScreenCount = c.countBefore;
    if (c.label) {
      container_->SetDataName(u"NAME", c.row);
    } else {
      container_->SetDataValue(u"VALUE", c.row);
    }
    EXPECT_EQ(RecallScreenCount.load(), c.countAfter) << "row " << c.row;
    for (int row = 1; row <= 18; ++row) {
      EXPECT_EQ(RowShown(row), c.shown && row == c.row) << "writing row " << c.row << ", row " << row;
    }
  }
  container_->SetDataName(u"LABEL", 4);
  container_->SetDataValue(u"5 V", 4);
  EXPECT_EQ(Joined(Label(4)), "LABEL");
  EXPECT_EQ(Joined(Value(4)), "5 V");
}

// The size follows a run's position and not its order on screen: positions 1 and 3 are 22,
// positions 2 and 4 are 15.
TEST_F(RecallContainerTest, RunsAlternateLargeAndSmallAndAbsentOnesAreLeftOut) {
  const struct {
    RunTexts runs;
    std::vector<std::string> texts;
    std::vector<double> sizes;
  } cases[] = {
      {RunTexts{u"U"}, {"U"}, {22}},
      {RunTexts{u"U", u"L/N"}, {"U", "L/N"}, {22, 15}},
      {RunTexts{u"I", u"PE", u":", u"x"}, {"I", "PE", ":", "x"}, {22, 15, 22, 15}},
      // An absent second run does not move the third to the small size.
      {RunTexts{u"A", std::nullopt, u"C"}, {"A", "C"}, {22, 22}},
      {RunTexts{std::nullopt, u"b"}, {"b"}, {15}},
  };
  // The same row is written again without a Clear, so each write must replace the old runs: the
  // four of the third case may not show behind the two of the fourth.
  for (const auto& c : cases) {
    container_->SetDataName(c.runs, 3);
    container_->SetDataValue(c.runs, 3);
    EXPECT_EQ(Runs(Label(3)), c.texts);
    EXPECT_EQ(Sizes(Label(3)), c.sizes);
    EXPECT_EQ(Runs(Value(3)), c.texts);
    EXPECT_EQ(Sizes(Value(3)), c.sizes);
  }
}

// The first text has six columns, of which the last two must be dropped. The cut to 19 applies to
// each column by itself: 26 letters end at 'S', and the "s" beside them stays whole.
TEST_F(RecallContainerTest, ALabelFromATextIdTakesColumnsOneToFourCutTo19) {
  UseRecallTexts(root_, {{173, {"Z", "LIMIT", " OF", "LINE", "FIVE", "SIX"}},
                         {174, {"FUSE TYPE"}},
                         {175, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "s"}}});
  container_->SetDataNameFromText(2, 173);
  EXPECT_EQ(Runs(Label(2)), (std::vector<std::string>{"Z", "LIMIT", " OF", "LINE"}));
  EXPECT_EQ(Sizes(Label(2)), (std::vector<double>{22, 15, 22, 15}));
  container_->SetDataNameFromText(2, 174);
  EXPECT_EQ(Joined(Label(2)), "FUSE TYPE");
  container_->SetDataNameFromText(2, 175);
  EXPECT_EQ(Runs(Label(2)).at(0), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(Runs(Label(2)).at(1), "s");
  container_->Clear();
  // A label set by text id must move the screen count just as one set by text does: row 11 is on
  // the second page, so 2 becomes 3.
  RecallScreenCount = 2;
  container_->SetDataNameFromText(11, 174);
  EXPECT_TRUE(RowShown(11));
  EXPECT_EQ(RecallScreenCount.load(), 3);
}

TEST_F(RecallContainerTest, TheRowPagesSwitch) {
  // Page 2 is asked for first because a fresh container already shows page 1; the call has to hide
  // that one as well as show its own.
  container_->ShowRowsPage2();
  EXPECT_FALSE(container_->FindElement(u"Page1")->IsVisible());
  EXPECT_TRUE(container_->FindElement(u"Page2")->IsVisible());
  container_->ShowRowsPage1();
  EXPECT_TRUE(container_->FindElement(u"Page1")->IsVisible());
  EXPECT_FALSE(container_->FindElement(u"Page2")->IsVisible());
}

TEST_F(RecallContainerTest, TheOnePageViewersRowControlsLoad) {
  for (const char16_t* name : {u"ParametersContainer", u"ResultsContainer"}) {
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(name, &control), platform::S_OK) << platform::ui::LastLoadError();
    // Stops before the control is used if it did not load; the EXPECT above has by then reported
    // the loader's own error text.
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->FindElement(u"LayoutRoot"));
  }
  Ref<UserControl> parameters;
  ASSERT_EQ(CreateControl(u"ParametersContainer", &parameters), platform::S_OK);
  for (const char16_t* row : {u"Param1", u"Param2", u"Param3", u"Param4"}) {
    EXPECT_TRUE(parameters->FindElement(row)->IsVisible());
  }
}

}  // namespace
}  // namespace memory_test

// The auto-test store on a real database: test numbers, loading a record,
// adding, removing, deleting and copying tests and steps, and the counts over
// tests and their stored results.
#include "store/auto_tests.h"

#include <string>
#include <vector>

#include "measure/supply/phase_step_params.h"
#include "measure/supply/ures_step_params.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "tests/store/store_fixture.h"

namespace {

// Checks the auto-test store against a real database from both sides: static helpers plant rows
// with raw SQL, the store's functions and AutoTest records work on them, and raw SELECTs then read
// the tables back. A step is planted first, because its returned id has to go into a slot of the
// test row planted after it. The fixture keeps no members of its own, so the database is the state
// that helpers, records and checks share. Expected rows are written as column values joined by a
// bar, with -1 for an empty slot.
class AutoTestStoreTest : public StoreTest {
 protected:
  // The base set-up runs first and the database is started second; the static helpers run SQL
  // straight away and rely on both having happened.
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }

  // An AUTOTest row as another program version or the editor left it.
  static void StoreTestRow(int id, const char* name, const std::vector<int>& steps, int lastEdit = 0,
                           int test9 = -1, int test10 = -1) {
    // Slots without a given step hold -1, the mark for empty. Callers pass at most eight steps,
    // because the copy loop writes by index into a vector of exactly eight.
    std::vector<int> slots(8, -1);
    for (std::size_t i = 0; i < steps.size(); ++i) slots[i] = steps[i];
    // The INSERT names no columns, so its values must follow the table's column order. The fixed 1
    // and 0 near the end are LAST_USED and STD_TEST, and id 3 gets the code TC3. The name goes
    // between quotes as it is, so it must not contain an apostrophe; a null pointer becomes SQL
    // NULL. The temporary string behind c_str() lives until the whole statement ends, which covers
    // the Format call.
    std::string sql = platform::Format(
        "INSERT INTO AUTOTest VALUES(%d,%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,1,0,'TC%d')", id,
        name ? (std::string("'") + name + "'").c_str() : "NULL", slots[0], slots[1], slots[2], slots[3],
        slots[4], slots[5], slots[6], slots[7], test9, test10, lastEdit, id);
    ExecNarrowSql(sql);
  }

  // A step row of a test with a few parameters set, as a writer leaves it.
  static int StoreStepRow(int testId, int type, double f1, int i1) {
    // The result is used by the tests as the new step's id. AUTO_TEST_ID names the owning test but
    // fills none of its slots, so the id must also be passed to StoreTestRow to link the step.
    return ExecNarrowSql(platform::Format(
        "INSERT INTO AUTOStep (TYPE, F_PARAM1_NAME, F_PARAM1_VALUE, I_PARAM1_NAME, I_PARAM1_VALUE, "
        "AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES(%d,'LIMIT',%f,'MODE',%d,%d,0,-999)",
        type, f1, i1, testId));
  }

  // A Measurement row tied to a test and an instance.
  static void StoreMeasurement(int type, int testId, int instanceId, int saved) {
    // Type 49 is the row of the instance itself; the other types used here stand for measured
    // steps of that instance. A saved value of 0 makes the row part of an open instance.
    ExecNarrowSql(platform::Format(
        "INSERT INTO Measurement (Measurement_Type, Customer_ID, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, "
        "AUTO_TEST_SAVED) VALUES(%d,-1,%d,%d,%d)",
        type, testId, instanceId, saved));
  }

  // Reads all ten step columns, although a record has eight slots, so that what a rewrite does to
  // the last two shows as well.
  static std::string Slots(int testId) {
    return One(platform::Format(
        "SELECT TEST1_ID,TEST2_ID,TEST3_ID,TEST4_ID,TEST5_ID,TEST6_ID,TEST7_ID,TEST8_ID,TEST9_ID,TEST10_ID "
        "FROM AUTOTest WHERE ID = %d",
        testId));
  }
};

TEST_F(AutoTestStoreTest, NextFreeIdIsTheLowestFreeNumber) {
  struct Case {
    std::vector<int> stored;
    int expected;
  };
  // Gaps are filled before the end is extended: 1, 2, 4 gives 3, and 2, 3 gives 1. With no gap, as
  // in 1, 2, 3, the answer is 4, and an empty table gives 1.
  const Case cases[] = {
      {{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}, {{1}, 2}, {{1, 5, 6}, 2},
  };
  for (const Case& c : cases) {
    // The cases share one database, so rows of the previous case would otherwise occupy numbers in
    // the next one.
    ExecNarrowSql("DELETE FROM AUTOTest");
    for (int id : c.stored) StoreTestRow(id, "T", {});
    SCOPED_TRACE(::testing::PrintToString(c.stored));
    EXPECT_EQ(NextFreeAutoTestId(), c.expected);
  }
}

TEST_F(AutoTestStoreTest, NeighbourNumbersAndLoads) {
  // The numbers have gaps, so a neighbour cannot be found by adding or subtracting one. The
  // starting number need not exist either: from 3 the next is 5. At either end the id functions
  // give -1 and the loaders give an empty result.
  for (int id : {2, 5, 9}) StoreTestRow(id, "T", {});
  EXPECT_EQ(PrevAutoTestId(5), 2);
  EXPECT_EQ(NextAutoTestId(5), 9);
  EXPECT_EQ(PrevAutoTestId(2), -1);
  EXPECT_EQ(NextAutoTestId(9), -1);
  EXPECT_EQ(NextAutoTestId(3), 5);

  auto next = LoadNextAutoTest(2);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetId(), 5);
  auto prev = LoadPrevAutoTest(9);
  ASSERT_TRUE(prev);
  EXPECT_EQ(prev->GetId(), 5);
  EXPECT_FALSE(LoadNextAutoTest(9));
  EXPECT_FALSE(LoadPrevAutoTest(2));
  EXPECT_FALSE(LoadAutoTestById(4));
}

TEST_F(AutoTestStoreTest, LoadReadsTheRowAndTheStepTypes) {
  const int a = StoreStepRow(3, 1, 0.5, 1);
  const int b = StoreStepRow(3, 9, 2.0, 0);
  StoreTestRow(3, "Daily", {a, b});
  // StoreTestRow writes STD_TEST as 0, so the flag has to be raised separately for the load to
  // have something to show.
  ExecNarrowSql("UPDATE AUTOTest SET STD_TEST = 1 WHERE ID = 3");

  auto test = LoadAutoTestById(3);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetId(), 3);
  EXPECT_EQ(test->GetName(), u"Daily");
  EXPECT_EQ(test->GetTestCode(), u"TC3");
  EXPECT_TRUE(test->IsStdTest());
  EXPECT_EQ(test->GetLastUsed(), 1);
  // After a load the used count equals the number of filled slots, here two. Later changes can let
  // the two drift apart, as the removal test shows.
  EXPECT_EQ(test->GetUsedCount(), 2);
  EXPECT_EQ(test->CountSteps(), 2);
  EXPECT_EQ(test->GetSlot(0).stepId, a);
  EXPECT_EQ(test->GetSlot(0).type, 1);
  EXPECT_EQ(test->GetSlot(0).priority, -999);
  EXPECT_EQ(test->GetSlot(1).type, 9);
  EXPECT_EQ(test->GetSlot(2).stepId, -1);
  EXPECT_EQ(test->GetSlot(2).type, -1);
  // An empty slot reports 999 and a linked one -999, so ascending order by priority puts the empty
  // slots last.
  EXPECT_EQ(test->GetSlot(2).priority, 999);
  EXPECT_EQ(test->GetStepId(8), -1) << "outside the eight slots";
}

TEST_F(AutoTestStoreTest, NullNameReadsPlaceholderAndIsWrittenBackByAStepChange) {
  // A test whose name was never given keeps the placeholder once it is
  // rewritten: the record has no other name to write.
  const int a = StoreStepRow(4, 1, 0.5, 1);
  const int b = StoreStepRow(4, 1, 0.5, 1);
  StoreTestRow(4, nullptr, {a, b});
  auto test = LoadAutoTestById(4);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetName(), u"<->");
  // RemoveStep rewrites the name along with the slots, which is how the placeholder replaces the
  // NULL in the table. The second step is there to be removed while the test keeps one.
  test->RemoveStep(b);
  EXPECT_EQ(One("SELECT NAME FROM AUTOTest WHERE ID = 4"), "<->");
}

TEST_F(AutoTestStoreTest, SlotsNineAndTenAreIgnoredAndRewrittenMinusOne) {
  const int a = StoreStepRow(6, 2, 1.0, 0);
  // 77 and 78 land in the ninth and tenth columns. The load counts one step, so they are not taken
  // for links, and Update then overwrites both with -1.
  StoreTestRow(6, "Old", {a}, 0, 77, 78);
  auto test = LoadAutoTestById(6);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->CountSteps(), 1);
  test->Update();
  EXPECT_EQ(Slots(6), std::to_string(a) + "|-1|-1|-1|-1|-1|-1|-1|-1|-1");
}

TEST_F(AutoTestStoreTest, OfTwoMarkedRowsTheHigherIdLoads) {
  StoreTestRow(2, "Two", {}, 1);
  StoreTestRow(7, "Seven", {}, 1);
  StoreTestRow(5, "Five", {}, 0);
  auto test = LoadLastEditedAutoTest();
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetId(), 7);
  // With no marked row left the loader gives nothing rather than falling back on some other test.
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 0");
  EXPECT_FALSE(LoadLastEditedAutoTest());
}

TEST_F(AutoTestStoreTest, LinkedStepWithoutRowStaysLinkedWithoutType) {
  const int a = StoreStepRow(8, 3, 1.0, 0);
  // No AUTOStep row has id 999, and step a is linked twice. The used count is 3 because it counts
  // links, not the distinct rows behind them.
  StoreTestRow(8, "Gap", {a, 999, a});
  auto test = LoadAutoTestById(8);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetUsedCount(), 3);
  EXPECT_EQ(test->GetSlot(1).stepId, 999);
  EXPECT_EQ(test->GetSlot(1).type, -1);
  // The type is -1 just as for an empty slot, so type alone cannot tell a missing step from a free
  // place; the step id and the priority can.
  EXPECT_EQ(test->GetSlot(1).priority, -999);
  test->SortSteps();
  EXPECT_EQ(Slots(8), std::to_string(a) + "|999|" + std::to_string(a) + "|-1|-1|-1|-1|-1|-1|-1")
      << "sorting keeps the missing step among the linked ones";
}

TEST_F(AutoTestStoreTest, CreateEmptyInsertsAnUnnamedMarkedTest) {
  StoreTestRow(1, "Kept", {}, 1);
  // Number 1 is taken by the row above, so the lowest free number, 2, becomes the new test's id.
  auto test = AutoTest::CreateEmpty(NextFreeAutoTestId());
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetId(), 2);
  EXPECT_EQ(test->GetUsedCount(), 0);
  EXPECT_EQ(test->GetName(), u"");
  // The new row holds a NULL name while the record in memory has an empty one. Loading such a row
  // would give the placeholder instead, so the two states are not interchangeable.
  EXPECT_EQ(One("SELECT NAME, LAST_EDIT, LAST_USED, STD_TEST FROM AUTOTest WHERE ID = 2"), "NULL|1|1|0");
  EXPECT_EQ(Slots(2), "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1");
  EXPECT_EQ(One("SELECT LAST_EDIT FROM AUTOTest WHERE ID = 1"), "1") << "the old mark stays until naming";

  // Rename stores the name and also moves the last-edit mark: test 1 loses it and test 2 is left
  // as the sole marked row.
  test->Rename(u"Fresh");
  EXPECT_EQ(Rows("SELECT ID, NAME FROM AUTOTest WHERE LAST_EDIT = 1"), std::vector<std::string>{"2|Fresh"});
}

TEST_F(AutoTestStoreTest, AddThreeRemoveTheMiddleOne) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(12, PhaseRotStepParams{1}));
  ASSERT_TRUE(test->AddStep(7, UresStepParams{1, 0, 1}));
  // A step may be added without parameters; its parameter columns then stay NULL, as the check on
  // step c shows.
  ASSERT_TRUE(test->AddStep(9, std::nullopt));
  // The ids are taken before the removal, because RemoveStep closes the gap and slot 1 then names
  // a different step.
  const int a = test->GetStepId(0), b = test->GetStepId(1), c = test->GetStepId(2);
  EXPECT_EQ(test->GetUsedCount(), 3);
  EXPECT_EQ(Slots(1), platform::Format("%d|%d|%d|-1|-1|-1|-1|-1|-1|-1", a, b, c));
  EXPECT_EQ(One(platform::Format("SELECT TYPE, AUTO_TEST_ID, PRIORITY, I_PARAM1_NAME, I_PARAM3_VALUE FROM "
                                 "AUTOStep WHERE ID = %d",
                                 b)),
            "7|1|-999|MODE|1.0")
      << "the step holds its page's parameters";
  EXPECT_EQ(One(platform::Format("SELECT TYPE, I_PARAM1_VALUE FROM AUTOStep WHERE ID = %d", c)), "9|NULL");

  // Every step is marked first so that clearing becomes visible. After b is removed, the step
  // before it, a, carries the mark and c has lost it.
  ExecNarrowSql("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE AUTO_TEST_ID = 1");
  test->RemoveStep(b);
  EXPECT_EQ(Slots(1), platform::Format("%d|%d|-1|-1|-1|-1|-1|-1|-1|-1", a, c));
  EXPECT_EQ(One(platform::Format("SELECT COUNT(*) FROM AUTOStep WHERE ID = %d", b)), "0");
  EXPECT_EQ(Rows("SELECT ID, LAST_EDIT FROM AUTOStep WHERE AUTO_TEST_ID = 1 ORDER BY ID"),
            (std::vector<std::string>{platform::Format("%d|1", a), platform::Format("%d|0", c)}));
  // The type moves down together with the id, so slot 1 now describes c and not the removed step.
  EXPECT_EQ(test->GetSlot(1).type, 9);
  EXPECT_EQ(test->GetUsedCount(), 3) << "the caller resets the used count";
}

TEST_F(AutoTestStoreTest, RemovingTheFirstStepMarksNone) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(1, std::nullopt));
  ASSERT_TRUE(test->AddStep(2, std::nullopt));
  const int first = test->GetStepId(0);
  const int second = test->GetStepId(1);
  // All marks are set beforehand here too. The first step has no predecessor to take the mark, so
  // the count must drop to zero rather than pass to the second step.
  ExecNarrowSql("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE AUTO_TEST_ID = 1");
  test->RemoveStep(first);
  EXPECT_EQ(Slots(1), platform::Format("%d|-1|-1|-1|-1|-1|-1|-1|-1|-1", second));
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1 AND LAST_EDIT = 1"), "0");
}

TEST_F(AutoTestStoreTest, ANinthStepCreatesNothing) {
  auto test = AutoTest::CreateEmpty(1);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(test->AddStep(12, PhaseRotStepParams{0}));
  // The count would reveal an extra row and the highest id a row put in place of another, so both
  // are compared after each refused call.
  const std::string before = One("SELECT COUNT(*), MAX(ID) FROM AUTOStep");
  EXPECT_FALSE(test->AddStep(12, PhaseRotStepParams{1}));
  EXPECT_EQ(One("SELECT COUNT(*), MAX(ID) FROM AUTOStep"), before);
  // The eight stored steps carry 0 and the refused one carried 1, so finding a 1 would mean its
  // parameters had been written over an existing step.
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE I_PARAM1_VALUE = 1"), "0");
  EXPECT_EQ(test->GetUsedCount(), 8);

  // A stale used count below eight does not let a ninth step in either.
  test->SetUsedCount(3);
  EXPECT_FALSE(test->AddStep(2, std::nullopt));
  EXPECT_EQ(One("SELECT COUNT(*), MAX(ID) FROM AUTOStep"), before);
}

TEST_F(AutoTestStoreTest, AStepRowThatWasNotCreatedGetsNoParametersAndNoSlot) {
  // The connection's last row id still names an older step: writing the new
  // step's parameters there would overwrite another test's step.
  const int other = StoreStepRow(5, 1, 0.5, 1);
  auto test = AutoTest::CreateEmpty(1);
  // RAISE(IGNORE) skips the insert without reporting an error. AddStep therefore has to notice
  // that no row came into being, since the statement itself does not fail.
  ExecNarrowSql("CREATE TRIGGER refuse_steps BEFORE INSERT ON AUTOStep BEGIN SELECT RAISE(IGNORE); END");
  EXPECT_FALSE(test->AddStep(12, PhaseRotStepParams{0}));
  EXPECT_EQ(test->GetUsedCount(), 0);
  EXPECT_EQ(Slots(1), "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1");
  EXPECT_EQ(One(platform::Format("SELECT AUTO_TEST_ID, I_PARAM1_NAME, I_PARAM1_VALUE, LAST_EDIT FROM AUTOStep "
                                 "WHERE ID = %d",
                                 other)),
            "5|MODE|1.0|0");
}

TEST_F(AutoTestStoreTest, DeleteRemovesStepsAndRowButKeepsMeasurements) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(1, std::nullopt));
  ASSERT_TRUE(test->AddStep(2, std::nullopt));
  // A step and a test under number 2 act as the control: deleting test 1 must select by owner and
  // leave these alone.
  const int kept = StoreStepRow(2, 3, 1.0, 0);
  StoreTestRow(2, "Other", {kept});
  // Both rows belong to a saved instance, so nothing open stands in the way of the delete. They
  // keep AUTO_TEST_ID 1 even after that test's row is gone.
  StoreMeasurement(1, 1, 10, 1);
  StoreMeasurement(49, 1, 10, 1);

  EXPECT_TRUE(test->Delete());
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOTest WHERE ID = 1"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 2"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = 1"), "2");
}

// A deleted test's open instance that was never measured stayed, and the next
// new test, given the same number, resumed it as its own.
TEST_F(AutoTestStoreTest, DeleteTakesTheTestsUnmeasuredOpenInstancesOnly) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(1, std::nullopt));
  StoreTestRow(2, "Other", {});
  // Instance 10 of test 1: open, never measured. 11: saved, one step
  // measured. 12: saved without a step. 13: another test's open, unmeasured
  // instance.
  StoreMeasurement(49, 1, 10, 0);
  StoreMeasurement(49, 1, 11, 1);
  StoreMeasurement(1, 1, 11, 1);
  StoreMeasurement(49, 1, 12, 1);
  StoreMeasurement(49, 2, 13, 0);
  for (int instance : {10, 11, 12, 13}) {
    // The results row shares its id with the instance number, so removing an instance has to take
    // it from this table as well as from Measurement.
    ExecNarrowSql(platform::Format("INSERT INTO AUTOTESTResults (ID, NAME) VALUES(%d, 'RUN')", instance));
  }

  EXPECT_TRUE(test->Delete());
  // The inner SELECT orders the rows before group_concat joins them as instance:type. Instance 10
  // is missing from the result; 11 remains with its step and its own row, 12 and 13 with their own
  // row.
  EXPECT_EQ(One("SELECT group_concat(AUTO_TEST_ID_INSTANCE || ':' || Measurement_Type, ',') FROM "
                "(SELECT * FROM Measurement ORDER BY AUTO_TEST_ID_INSTANCE, Measurement_Type)"),
            "11:1,11:49,12:49,13:49");
  EXPECT_EQ(One("SELECT group_concat(ID, ',') FROM (SELECT ID FROM AUTOTESTResults ORDER BY ID)"), "11,12,13");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOTest WHERE ID = 1"), "0");
}

// A test deleted while one of its open instances held a measurement left
// that instance to the next new test given its number, which resumed it.
TEST_F(AutoTestStoreTest, DeleteIsRefusedWhileAnOpenInstanceHoldsAMeasurement) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(1, std::nullopt));
  // Instance 10: open, never measured (a delete would take it). 11: open,
  // one step measured.
  StoreMeasurement(49, 1, 10, 0);
  StoreMeasurement(49, 1, 11, 0);
  StoreMeasurement(1, 1, 11, 0);
  for (int instance : {10, 11}) {
    ExecNarrowSql(platform::Format("INSERT INTO AUTOTESTResults (ID, NAME) VALUES(%d, 'RUN')", instance));
  }

  // The refusal covers the whole delete. Instance 10 alone would have been removed, yet it
  // survives with the test, its step and all three Measurement rows, because instance 11 is open
  // and holds a measured step.
  EXPECT_FALSE(test->Delete());
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOTest WHERE ID = 1"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "3");
  EXPECT_EQ(One("SELECT group_concat(ID, ',') FROM (SELECT ID FROM AUTOTESTResults ORDER BY ID)"), "10,11");
}

TEST_F(AutoTestStoreTest, ClearStepsEmptiesTheTest) {
  auto test = AutoTest::CreateEmpty(1);
  ASSERT_TRUE(test->AddStep(1, std::nullopt));
  ASSERT_TRUE(test->AddStep(2, std::nullopt));
  // Clearing deletes the step rows and writes the emptied slots back to the test row, while the
  // test itself stays in the table.
  test->ClearSteps();
  EXPECT_EQ(test->CountSteps(), 0);
  EXPECT_EQ(Slots(1), "-1|-1|-1|-1|-1|-1|-1|-1|-1|-1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "0");
}

TEST_F(AutoTestStoreTest, MarksMoveToOneTest) {
  StoreTestRow(1, "A", {}, 1);
  StoreTestRow(2, "B", {}, 0);
  ExecNarrowSql("UPDATE AUTOTest SET LAST_USED = 1");
  auto b = LoadAutoTestById(2);
  ASSERT_TRUE(b);
  // Each call clears its mark on the other test as well as setting it on this one, so test 1 ends
  // at 0 and 0.
  b->MarkLastEdited();
  b->MarkLastUsed();
  EXPECT_EQ(Rows("SELECT ID, LAST_EDIT, LAST_USED FROM AUTOTest ORDER BY ID"),
            (std::vector<std::string>{"1|0|0", "2|1|1"}));
  // Setting the flag changes the loaded record and writes nothing by itself; the column still
  // reads 0 afterwards.
  b->SetStdTest(true);
  EXPECT_TRUE(b->IsStdTest());
  EXPECT_EQ(One("SELECT STD_TEST FROM AUTOTest WHERE ID = 2"), "0") << "the flag is the record's";
}

TEST_F(AutoTestStoreTest, CopyDuplicatesTheTestAndItsSteps) {
  // The copy's name is text 384, a space and the source's name, cut to nine characters: "Copy
  // Daily run" becomes "Copy Dail".
  UseLanguageTexts({{384, "Copy"}});
  const int s1 = StoreStepRow(1, 1, 0.5, 1);
  const int s2 = StoreStepRow(1, 3, 2.0, 2);
  const int s3 = StoreStepRow(1, 9, 6.5, 0);
  // One step gets a parameter name other than the helper's LIMIT, so a copy that filled in a fixed
  // name instead of the stored one would fail the comparison.
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET F_PARAM1_NAME = 'Pump' WHERE ID = %d", s2));
  StoreTestRow(1, "Daily run", {s1, s2, s3}, 1);
  // Number 2 is occupied, so the copy has to land on 3, the lowest free one.
  StoreTestRow(2, "Busy", {});
  auto source = LoadAutoTestById(1);
  ASSERT_TRUE(source);

  // Copy is not handed this clock and still moves it by 200, so the object must exist before the
  // call for the wait to be measured on it.
  platform::VirtualClock clock;
  const std::uint64_t before = clock.Now();
  ASSERT_TRUE(source->Copy());
  EXPECT_EQ(clock.Now() - before, 200u);

  auto copy = LoadAutoTestById(3);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetName(), u"Copy Dail");
  EXPECT_EQ(copy->CountSteps(), 3);
  EXPECT_EQ(Rows("SELECT ID FROM AUTOTest WHERE LAST_EDIT = 1"), std::vector<std::string>{"3"});
  EXPECT_EQ(One("SELECT TEST4_ID, TEST9_ID, TEST10_ID, LAST_USED, STD_TEST FROM AUTOTest WHERE ID = 3"),
            "-1|-1|-1|1|0");
  const std::vector<int> sources = {s1, s2, s3};
  for (int i = 0; i < 3; ++i) {
    const int id = copy->GetStepId(i);
    // The copied steps must be rows of their own; with shared ids, deleting a step of one test
    // would break the other.
    EXPECT_NE(id, sources[static_cast<std::size_t>(i)]);
    const char* columns = "TYPE, F_PARAM1_NAME, F_PARAM1_VALUE, I_PARAM1_VALUE, PRIORITY";
    // The second SELECT puts a literal 3 where the first reads AUTO_TEST_ID, since the owner is
    // the one compared column that must differ from the source.
    EXPECT_EQ(One(platform::Format("SELECT %s, AUTO_TEST_ID FROM AUTOStep WHERE ID = %d", columns, id)),
              One(platform::Format("SELECT %s, 3 FROM AUTOStep WHERE ID = %d", columns,
                                   sources[static_cast<std::size_t>(i)])));
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "3") << "the source keeps its steps";
}

TEST_F(AutoTestStoreTest, CopyWhoseRowIsRefusedLeavesNoStepRows) {
  const int s1 = StoreStepRow(1, 1, 0.5, 1);
  const int s2 = StoreStepRow(1, 2, 1.5, 0);
  StoreTestRow(1, "Daily", {s1, s2}, 1);
  auto source = LoadAutoTestById(1);
  ASSERT_TRUE(source);
  // The test row is dropped silently while step inserts still work, so Copy must detect the
  // missing row and leave none of the steps it may have stored.
  ExecNarrowSql("CREATE TRIGGER refuse_tests BEFORE INSERT ON AUTOTest BEGIN SELECT RAISE(IGNORE); END");
  const std::string steps = One("SELECT COUNT(*), MAX(ID) FROM AUTOStep");

  platform::VirtualClock clock;
  EXPECT_FALSE(source->Copy());
  EXPECT_EQ(One("SELECT COUNT(*), MAX(ID) FROM AUTOStep"), steps);
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 2"), "0");
  // The failed copy must not take the last-edit mark either; it stays on the source.
  EXPECT_EQ(Rows("SELECT ID FROM AUTOTest WHERE LAST_EDIT = 1"), std::vector<std::string>{"1"});
}

TEST_F(AutoTestStoreTest, Counts) {
  StoreTestRow(1, "A", {});
  StoreTestRow(2, "B", {});
  ExecNarrowSql("UPDATE AUTOTest SET STD_TEST = 1 WHERE ID = 2");
  // Test 1: an unsaved instance 10 with two steps, a bare unsaved instance
  // 11, a saved instance 12 with one step. Test 2: a stand-alone-like row.
  StoreMeasurement(49, 1, 10, 0);
  StoreMeasurement(1, 1, 10, 0);
  StoreMeasurement(3, 1, 10, 0);
  StoreMeasurement(49, 1, 11, 0);
  StoreMeasurement(49, 1, 12, 1);
  StoreMeasurement(2, 1, 12, 1);
  StoreMeasurement(2, -1, -1, 0);

  EXPECT_EQ(CountAutoTests(), 2);
  EXPECT_FALSE(IsStdAutoTest(1));
  EXPECT_TRUE(IsStdAutoTest(2));
  // A number without a row reads as not standard instead of as an error.
  EXPECT_FALSE(IsStdAutoTest(3));
  // Instances 10 and 11 are open, giving 2. The measurement count below is also 2 but comes from
  // the types 1 and 3 of instance 10, as 11 holds no step.
  EXPECT_EQ(CountUnsavedAutoTestInstances(1), 2);
  EXPECT_EQ(CountUnsavedAutoTestMeasurements(1), 2) << "instance rows are never counted";
  EXPECT_EQ(CountSavedAutoTestMeasurements(1), 1);
  EXPECT_EQ(CountUnsavedAutoTestMeasurements(2), 0);
  EXPECT_EQ(CountInstanceStepMeasurements(10), 2);
  EXPECT_EQ(CountInstanceStepMeasurements(11), 0);
  // The count per instance ignores the saved state: the saved instance 12 still reports its one
  // step.
  EXPECT_EQ(CountInstanceStepMeasurements(12), 1);

  ExecNarrowSql("DELETE FROM AUTOTest");
  EXPECT_EQ(CountAutoTests(), 0);
}

TEST_F(AutoTestStoreTest, NamesAreBound) {
  auto test = AutoTest::CreateEmpty(1);
  // Each name would break a statement built from text in its own way: an apostrophe ends the
  // literal, percent signs act as format directives, and the last one ends the literal and
  // comments out the rest.
  const std::u16string names[] = {u"O'Brien", u"50%d %s", u"a\"b';--"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(platform::WideToUtf8(name));
    test->Rename(name);
    auto loaded = LoadAutoTestById(1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), name);
    EXPECT_TRUE(AutoTestNameExists(name));
  }
  EXPECT_FALSE(AutoTestNameExists(u"%")) << "an equality, not a pattern";
  // There is a single row and it has been renamed twice since, so the first name must no longer be
  // found.
  EXPECT_FALSE(AutoTestNameExists(u"O'Brien"));
  // Update writes the name through a different call than Rename, so the quoting is checked on that
  // path too.
  test->Update();
  EXPECT_EQ(One("SELECT NAME FROM AUTOTest WHERE ID = 1"), "a\"b';--");

  // The copy's provisional name is bound as well.
  auto source = LoadAutoTestById(1);
  platform::VirtualClock clock;
  ASSERT_TRUE(source->Copy());
  // With an empty prefix the joining space remains in front, and the eight characters fit within
  // the nine allowed, so nothing is cut.
  EXPECT_EQ(One("SELECT NAME FROM AUTOTest WHERE ID = 2"), " a\"b';--") << "text 384 is empty here";
}

}  // namespace

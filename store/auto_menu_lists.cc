/*
 * Runs the queries that list auto tests, their steps and their open runs, count a run's steps by
 * verdict and delete a run's step rows. Both test lists go through ReadTests, which binds the
 * arguments and converts each row with TestRow; the other functions format integers into their
 * SQL. Rows from SELECT * are read by column position, so a change to a table's column order must
 * be followed here. A list whose statement does not prepare comes back empty.
 */
#include "store/auto_menu_lists.h"

#include "platform/core/text.h"
#include "store/database.h"

namespace {

// The instance rows of a run carry this Measurement_Type.
constexpr int kRunRowType = 49;

// AUTOTest in its column order: ID, NAME, TEST1_ID .. TEST10_ID, LAST_EDIT ...
constexpr int kFirstSlotColumn = 2;
constexpr int kLastEditColumn = 12;

AutoTestListRow TestRow(const Statement& st) {
  AutoTestListRow row;
  row.id = st.ColumnInt(0);
  // Kept apart from the name, so a NULL name can be told from an empty one.
  row.nameIsNull = st.IsNull(1);
  row.name = st.ColumnWide(1);
  // Reads slots 1 to 8, columns 2 to 9. The table's last two slots, columns 10 and 11, are not
  // carried into the row.
  for (int i = 0; i < 8; ++i) row.slotStepIds[i] = st.ColumnInt(kFirstSlotColumn + i);
  row.lastEdit = st.ColumnInt(kLastEditColumn);
  return row;
}

std::vector<AutoTestListRow> ReadTests(std::string_view sql, SqlArgs args) {
  std::vector<AutoTestListRow> rows;
  Statement st(ResultsDatabase(), sql);
  if (!st.Prepared() || !st.Bind(args)) return rows;
  while (st.Step()) rows.push_back(TestRow(st));
  return rows;
}

}  // namespace

// Run mode leaves out the tests whose first slot holds -1; otherwise every test is listed.
std::vector<AutoTestListRow> ReadAutoTestList(bool runMode) {
  return ReadTests(runMode ? "SELECT * FROM AUTOTest  WHERE TEST1_ID != -1 ORDER BY ID ASC"
                           : "SELECT * FROM AUTOTest ORDER BY ID ASC",
                   {});
}

// The prefix is bound once and ?1 uses it in both places: for "AB", the first two characters of
// NAME are compared with "AB".
std::vector<AutoTestListRow> ReadAutoTestListWithPrefix(bool runMode, std::u16string_view prefix) {
  // A prefix compare rather than LIKE: the typed text may hold "%" or "_",
  // which must match themselves.
  return ReadTests(runMode ? "SELECT * FROM AUTOTest WHERE substr(NAME, 1, length(?1)) = ?1 AND TEST1_ID != -1 "
                             "ORDER BY ID ASC"
                           : "SELECT * FROM AUTOTest WHERE substr(NAME, 1, length(?1)) = ?1 ORDER BY ID ASC",
                   {prefix});
}

std::optional<RunProgress> ReadLastOpenRunProgress(int testId) {
  const std::string sql = platform::Format(
      "SELECT PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults ar WHERE ar.Measurement_ID IN (SELECT "
      "Measurement_ID FROM Measurement m WHERE m.AUTO_TEST_ID = %d AND m.AUTO_TEST_SAVED = 0) ORDER BY NAME ASC;",
      testId);
  Statement st(ResultsDatabase(), std::string_view(sql));
  // Each row overwrites the one before, so the result is the open run whose NAME sorts last, which
  // need not be the newest. It stays nullopt when the test has no open run.
  std::optional<RunProgress> last;
  while (st.Prepared() && st.Step()) last = RunProgress{st.ColumnInt(0), st.ColumnInt(1)};
  return last;
}

// A run counts as open while the Measurement row its result points to has AUTO_TEST_SAVED = 0. The
// order by NAME is the one ReadLastOpenRunProgress uses.
std::vector<AutoRunListRow> ReadOpenRunList(int testId) {
  const std::string sql = platform::Format(
      "SELECT * FROM AUTOTESTResults ar WHERE ar.Measurement_ID IN (SELECT Measurement_ID FROM Measurement m "
      "WHERE m.AUTO_TEST_ID = %d AND m.AUTO_TEST_SAVED = 0) ORDER BY NAME ASC;",
      testId);
  std::vector<AutoRunListRow> rows;
  Statement st(ResultsDatabase(), std::string_view(sql));
  while (st.Prepared() && st.Step()) {
    AutoRunListRow row;
    row.id = st.ColumnInt(0);
    row.name = st.ColumnWide(1);
    row.allSteps = st.ColumnInt(2);
    row.currentStep = st.ColumnInt(3);
    row.pass = st.ColumnInt(4);
    row.fail = st.ColumnInt(5);
    row.measurementId = st.ColumnInt(6);
    row.lastEdit = st.ColumnInt(7);
    rows.push_back(std::move(row));
  }
  return rows;
}

int CountRunStepsWithVerdict(int runId, int verdict) {
  // A pass with a test current below its range's threshold (3, the starred
  // pass) is a pass: a run whose steps all passed, one of them starred, was
  // never finished and was filed as failed.
  const std::string verdicts = verdict == 1 ? "1, 3" : std::to_string(verdict);
  // Verdict 1 becomes IN (1, 3), so a run with three steps at 1 and one at 3 counts 4, while
  // verdict 3 counts just the one. The run's own row shares the instance ID and is kept out by its
  // type.
  const std::string sql = platform::Format(
      "SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND MEAS_PASSED IN (%s) AND "
      "Measurement_Type != %d;",
      runId, verdicts.c_str(), kRunRowType);
  const int n = SelectInt(sql);
  // A negative result from SelectInt is reported as no steps.
  return n < 0 ? 0 : n;
}

void DeleteRunStepMeasurements(int runId) {
  // Stand-alone measurements carry -1 as their instance ID, so without this check a run ID of -1
  // would delete them all.
  if (runId < 1) return;
  // Unlike DeleteInstanceRows, this spares the run's own row (type 49) and its AUTOTESTResults
  // row.
  ExecSql(platform::FormatW(u"DELETE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type != %d;", runId,
                           kRunRowType));
}

// The steps come in rising PRIORITY and the vector keeps that order.
std::vector<AutoStepListRow> ReadAutoStepList(int testId) {
  const std::string sql = platform::Format("SELECT * FROM AUTOStep WHERE AUTO_TEST_ID = %d ORDER BY PRIORITY ASC", testId);
  std::vector<AutoStepListRow> rows;
  Statement st(ResultsDatabase(), std::string_view(sql));
  // AUTOStep: column 42 AUTO_TEST_ID, 43 LAST_EDIT.
  while (st.Prepared() && st.Step()) rows.push_back({st.ColumnInt(0), st.ColumnInt(1), st.ColumnInt(42), st.ColumnInt(43)});
  return rows;
}

/*
 * Reads and deletes the Measurement rows that belong to auto-test instances, with SQL formatted
 * from integers only. DeleteUnmeasuredOpenInstances first collects instance IDs, then hands each
 * to DeleteInstanceRows within a transaction of its own.
 */
#include "store/auto_instance_rows.h"

#include "platform/core/text.h"
#include "store/database.h"

namespace {

// The instance's own row carries this Measurement_Type.
constexpr int kInstanceRowType = 49;

// Measurement in its column order: 0 Measurement_ID, 2 Measurement_Type,
// 17 AUTO_STEP_ID.
constexpr int kTypeColumn = 2;
constexpr int kStepIdColumn = 17;

}  // namespace

std::vector<InstanceStepRow> ReadInstanceStepRows(int instanceId) {
  std::vector<InstanceStepRow> rows;
  if (instanceId < 1) return rows;
  const std::string sql = platform::Format(
      "SELECT * FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type != %d", instanceId,
      kInstanceRowType);
  Statement st(ResultsDatabase(), std::string_view(sql));
  // A statement that does not prepare gives an empty list, which the caller cannot tell from an
  // instance without steps.
  while (st.Prepared() && st.Step()) {
    rows.push_back({st.ColumnInt(0), st.ColumnInt(kTypeColumn), st.ColumnInt(kStepIdColumn)});
  }
  return rows;
}

int LastStepMeasurementId(int instanceId, int stepId) {
  if (instanceId < 1) return -1;
  return SelectInt(platform::Format(
      "SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND AUTO_STEP_ID  = %d", instanceId,
      stepId));
}

void DeleteInstanceRows(int instanceId) {
  if (instanceId < 1) return;
  store::JoinedTransaction transaction;
  ExecNarrowSql(platform::Format("DELETE FROM AUTOTESTResults WHERE ID = %d", instanceId));
  ExecNarrowSql(platform::Format("DELETE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d", instanceId));
  transaction.Commit();
}

void DeleteUnmeasuredOpenInstances(int testId) {
  // The outer row m is the instance's own (type 49) and unsaved; the subquery looks for a row of
  // another type under the same instance ID, and one such row is enough to keep the instance.
  const std::string sql = platform::Format(
      "SELECT AUTO_TEST_ID_INSTANCE FROM Measurement AS m WHERE AUTO_TEST_ID = %d AND Measurement_Type = %d AND "
      "AUTO_TEST_SAVED = 0 AND NOT EXISTS (SELECT 1 FROM Measurement AS s WHERE s.AUTO_TEST_ID_INSTANCE = "
      "m.AUTO_TEST_ID_INSTANCE AND s.Measurement_Type != %d)",
      testId, kInstanceRowType, kInstanceRowType);
  // The IDs are gathered and the statement is destroyed at the end of the block before any delete,
  // so no SELECT is still walking Measurement while its rows go.
  std::vector<int> instances;
  {
    Statement st(ResultsDatabase(), std::string_view(sql));
    while (st.Prepared() && st.Step()) instances.push_back(st.ColumnInt(0));
  }
  // Spans the whole loop; the transaction inside DeleteInstanceRows joins this one.
  store::JoinedTransaction transaction;
  for (const int instance : instances) DeleteInstanceRows(instance);
  transaction.Commit();
}

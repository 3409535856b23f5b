/*
 * Finds the newest result and an auto-test instance's counters, moves the last_save and
 * last_recall marks, and deletes instances or whole auto tests. Everything is a direct statement
 * on the database, with no state kept between calls.
 */
#include "store/clearing.h"

#include "store/database.h"

namespace {

// Tells an instance's own row from its step measurements, which carry the same
// AUTO_TEST_ID_INSTANCE.
constexpr int kInstanceType = 49;

}  // namespace

int NewestMeasurementCustomerId() {
  return SelectInt(
      "SELECT Customer_ID FROM Measurement WHERE Measurement_Counter = (SELECT max(Measurement_Counter) FROM "
      "Measurement)");
}

int NewestMeasurementInstanceId() {
  return SelectInt(
      "SELECT AUTO_TEST_ID_INSTANCE FROM Measurement WHERE Measurement_Counter = (SELECT max(Measurement_Counter) "
      "FROM Measurement)");
}

int AutoTestInstanceCounter(int instanceId) {
  return SelectInt("SELECT Measurement_Counter FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = ? AND "
                   "Measurement_Type = ?",
                   {instanceId, kInstanceType});
}

int AutoTestInstanceLastCounter(int instanceId) {
  return SelectInt("SELECT max(Measurement_Counter) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = ?", {instanceId});
}

void MarkCustomerLastSaved(int customerId) {
  // Clearing comes first; in the other order it would wipe the mark just set.
  ExecNarrowSql("UPDATE Customer SET last_save = 0 WHERE last_save = 1");
  ExecNarrowSql("UPDATE Customer SET last_save = 1 WHERE Customer_ID = ?", {customerId});
}

// Step rows are passed over: with a single measurement at counter 10, an instance row at 11 and
// its step at 12, counter 13 finds 11.
bool MarkMeasurementBeforeRecalled(int customerId, int counter) {
  const int id = SelectInt(
      "SELECT Measurement_ID FROM Measurement WHERE Customer_ID = ? AND Measurement_Counter < ? AND "
      "(AUTO_TEST_ID_INSTANCE = -1 OR Measurement_Type = ?) ORDER BY Measurement_Counter DESC LIMIT 1",
      {customerId, counter, kInstanceType});
  // Leaving before the updates keeps the customer's present mark when nothing earlier exists.
  if (id < 0) return false;
  ExecNarrowSql("UPDATE Measurement SET last_recall = 0 WHERE Customer_ID = ?", {customerId});
  ExecNarrowSql("UPDATE Measurement SET last_recall = 1 WHERE Measurement_ID = ?", {id});
  return true;
}

// Needs a real instance ID, since -1 is what single measurements carry and would match them all.
int DeleteAutoTestInstanceRows(int instanceId) {
  // Counted before the delete, while the rows still exist.
  const int count = SelectInt("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = ?", {instanceId});
  ExecNarrowSql("DELETE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = ?", {instanceId});
  return count < 0 ? 0 : count;
}

std::vector<int> StoredAutoTestIds() {
  std::vector<int> ids;
  Statement st(ResultsDatabase(), std::string_view("SELECT ID FROM AUTOTest WHERE ID != -1 ORDER BY ID ASC"));
  while (st.Prepared() && st.Step()) ids.push_back(st.ColumnInt(0));
  return ids;
}

// Unlike AutoTest::Delete, this also removes the test's saved measurements. Step rows must go too:
// the number can be given to a new test, which would then find them under its own ID.
void DeleteAutoTestWithSteps(int testId) {
  ExecNarrowSql("DELETE FROM Measurement WHERE AUTO_TEST_ID = ?", {testId});
  ExecNarrowSql("DELETE FROM AUTOStep WHERE AUTO_TEST_ID = ?", {testId});
  ExecNarrowSql("DELETE FROM AUTOTest WHERE ID = ?", {testId});
}

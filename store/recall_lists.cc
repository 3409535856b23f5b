/*
 * Reads the Measurement, AUTOTESTResults and Customer tables for the recall lists and moves the
 * customers' recall mark. The measurement queries rest on one distinction: a row with
 * AUTO_TEST_ID_INSTANCE -1 stands alone, a row of type 49 is an auto-test instance itself, and the
 * other rows of that instance are its steps. A list is loaded first, and the ids in its rows can
 * then feed the look-ups for name, instance, type and steps. Nothing is cached, so a call reflects
 * the tables at that moment.
 */
#include "store/recall_lists.h"

#include <algorithm>

#include "platform/core/text.h"
#include "store/database.h"

namespace {

constexpr int kAutoTestInstanceType = 49;

}  // namespace

std::vector<RecallListRow> LoadRecallListRows(int customerId, int listMode, int instanceId) {
  std::vector<RecallListRow> rows;
  sqlite3* db = ResultsDatabase();
  if (!db) return rows;
  const bool steps = listMode == 2;
  Statement st(db, steps ? std::string_view(
                               "SELECT Measurement_ID, Measurement_Counter, Measurement_Type, last_recall, "
                               "Marker_2_Text, AUTO_TEST_ID_INSTANCE FROM Measurement WHERE CUSTOMER_ID = ? "
                               "AND Measurement_Counter != -1 AND AUTO_TEST_ID_INSTANCE = ? AND "
                               "Measurement_Type != ? ORDER BY Measurement_Counter ASC")
                         : std::string_view(
                               "SELECT Measurement_ID, Measurement_Counter, Measurement_Type, last_recall, "
                               "Marker_2_Text, AUTO_TEST_ID_INSTANCE FROM Measurement WHERE CUSTOMER_ID = ? "
                               "AND Measurement_Counter != -1 AND (AUTO_TEST_ID_INSTANCE = -1 OR "
                               "(AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = ?)) "
                               "ORDER BY Measurement_Counter ASC"));
  if (steps) {
    // The binds follow the order of the question marks: the step query has the instance id between
    // customer and type, while the other query has no place for it and ignores instanceId.
    st.Bind({customerId, instanceId, kAutoTestInstanceType});
  } else {
    st.Bind({customerId, kAutoTestInstanceType});
  }
  while (st.Step()) {
    RecallListRow row;
    row.measurementId = st.ColumnInt(0);
    row.counter = st.ColumnInt(1);
    row.type = st.ColumnInt(2);
    row.lastRecall = st.ColumnInt(3);
    row.marker2Text = st.ColumnWide(4);
    row.autoTestInstanceId = st.IsNull(5) ? -1 : st.ColumnInt(5);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::u16string AutoTestNameOfMeasurement(int measurementId) {
  std::u16string name;
  sqlite3* db = ResultsDatabase();
  if (!db) return name;
  // NAME is selected but not used; the value returned is column 1, NAME_AUTO_TEST.
  Statement st(db, std::string_view("SELECT ar.NAME, ar.NAME_AUTO_TEST FROM AUTOTESTResults ar WHERE Measurement_ID = ?"));
  st.Bind({measurementId});
  while (st.Step()) name = st.ColumnWide(1);
  return name;
}

int MeasurementInstanceOf(int measurementId) {
  return SelectInt("SELECT AUTO_TEST_ID_INSTANCE FROM Measurement WHERE Measurement_ID = ?", {measurementId});
}

int MeasurementTypeOf(int measurementId) {
  return SelectInt("SELECT Measurement_Type FROM Measurement WHERE Measurement_ID = ?", {measurementId});
}

// Chooses the same rows as the list of modes 0 and 1, except that rows with counter -1 are counted
// here too. Three single rows and one instance with five steps count as 4.
int CountPrintableMeasurements(int customerId) {
  return SelectInt(platform::Format("SELECT count(*) FROM Measurement where CUSTOMER_ID = %d AND "
                                    "(AUTO_TEST_ID_INSTANCE == -1 OR   (AUTO_TEST_ID_INSTANCE != -1 AND "
                                    "Measurement_Type = %d))",
                                    customerId, kAutoTestInstanceType));
}

std::vector<int> InstanceStepMeasurementIds(int instanceId) {
  std::vector<int> ids;
  Statement st(ResultsDatabase(),
               std::string_view(platform::Format("SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = "
                                                 "%d AND Measurement_Type != %d",
                                                 instanceId, kAutoTestInstanceType)));
  while (st.Step()) ids.push_back(st.ColumnInt(0));
  return ids;
}

std::vector<std::u16string> CustomerNamesInOrdinalOrder() {
  // Ordered here: SQLite would compare the stored UTF-16 texts as bytes.
  std::vector<std::u16string> names = CustomerNamesInRowOrder();
  // The sort compares UTF-16 units, so "Z" (90) comes before "a" (97).
  std::stable_sort(names.begin(), names.end());
  return names;
}

std::optional<int> CustomerHoldingRecallMark() {
  std::optional<int> id;
  Statement st(ResultsDatabase(), std::string_view("SELECT Customer_ID FROM Customer WHERE last_recall = 1"));
  // One row is read and no more, so with several marked rows the database's order decides.
  if (st.Step()) id = st.ColumnInt(0);
  return id;
}

void GiveRecallMarkTo(std::optional<int> customerId) {
  // The old mark is cleared first, whoever holds it; in the other order this statement would wipe
  // the new mark as well.
  ExecNarrowSql("UPDATE Customer SET last_recall = 0 WHERE last_recall = 1");
  if (customerId) ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_ID = ?", {*customerId});
}

std::vector<std::u16string> CustomerNamesInRowOrder() {
  std::vector<std::u16string> names;
  sqlite3* db = ResultsDatabase();
  if (!db) return names;
  Statement st(db, std::string_view("SELECT Customer_name FROM Customer WHERE Customer_ID != -1"));
  while (st.Step()) names.push_back(st.ColumnWide(0));
  return names;
}

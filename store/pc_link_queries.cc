/*
 * Answers reads about settings, customers and stored measurements, with one prepared statement per
 * call on the results database. The calls share no state beyond that connection and can come in
 * any order. A call fetches the database, binds its id or counter if the query has one, steps
 * through the rows and returns what it gathered. List reads append row by row, while single-value
 * reads overwrite, so the last row wins.
 */
#include "store/pc_link_queries.h"

#include "store/database.h"

namespace store {
namespace {

// The query must have exactly one parameter, for the counter, and the blob in its first column. No
// database, a refused bind and no matching row give the same nullopt, so the caller cannot tell
// them apart.
std::optional<std::string> LastBlob(const char* sql, int counter) {
  sqlite3* db = ResultsDatabase();
  if (!db) return std::nullopt;
  Statement st(db, std::string_view(sql));
  if (!st.Bind({counter})) return std::nullopt;
  std::optional<std::string> blob;
  while (st.Step()) blob = st.ColumnBlob(0);
  return blob;
}

}  // namespace

std::optional<std::string> PcSettingText(int settingId) {
  sqlite3* db = ResultsDatabase();
  if (!db) return std::nullopt;
  Statement st(db, std::string_view("SELECT * FROM Settings WHERE SettingID = ?"));
  if (!st.Bind({settingId})) return std::nullopt;
  // Column 1 is the second column of SELECT *, so this read depends on the column order of the
  // Settings table.
  std::optional<std::string> text;
  while (st.Step()) text = st.ColumnNarrow(1);
  return text;
}

std::vector<int> PcCustomerIds() {
  std::vector<int> ids;
  sqlite3* db = ResultsDatabase();
  if (!db) return ids;
  Statement st(db, std::string_view("SELECT Customer_ID FROM Customer;"));
  while (st.Step()) ids.push_back(st.ColumnInt(0));
  return ids;
}

std::u16string PcCustomerName(int customerId) {
  sqlite3* db = ResultsDatabase();
  if (!db) return {};
  Statement st(db, std::string_view("SELECT Customer_name FROM Customer WHERE Customer_ID = ?"));
  if (!st.Bind({customerId})) return {};
  std::u16string name;
  while (st.Step()) name = st.ColumnWide(0);
  return name;
}

int PcMeasurementCount(int customerId) {
  sqlite3* db = ResultsDatabase();
  if (!db) return 0;
  Statement st(db, std::string_view("SELECT COUNT(Measurement.Measurement_ID) FROM Measurement WHERE "
                                    "Measurement.Customer_ID = ?"));
  if (!st.Bind({customerId})) return 0;
  int count = 0;
  while (st.Step()) count = st.ColumnInt(0);
  return count;
}

std::vector<int> PcMeasurementCounters(int customerId) {
  std::vector<int> counters;
  sqlite3* db = ResultsDatabase();
  if (!db) return counters;
  Statement st(db, std::string_view("SELECT Measurement_Counter FROM Measurement WHERE "
                                    "Measurement.Customer_ID = ?"));
  if (!st.Bind({customerId})) return counters;
  while (st.Step()) counters.push_back(st.ColumnInt(0));
  // A step that failed half-way gives the empty result, not a partial list.
  if (st.LastResult() != 101 /* SQLITE_DONE */) counters.clear();
  return counters;
}

std::optional<std::string> PcSafetyHeader(int counter) {
  return LastBlob("SELECT SAFETY_HEADER FROM Measurement WHERE Measurement_Counter = ?", counter);
}

std::optional<std::string> PcMeasurementHex(int counter) {
  return LastBlob("SELECT MEASUREMENT_HEX FROM Measurement WHERE Measurement_Counter = ?", counter);
}

}  // namespace store

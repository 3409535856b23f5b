/*
 * Runs the library's SQL through a small connection wrapper and a statement class that finalizes
 * itself. Each query function prepares its text, steps through the rows and copies the values out
 * before the statement goes away, so results do not depend on SQLite's memory. A failed open or
 * prepare leaves a null handle, which Step treats as no rows; that is how errors turn into empty
 * answers without a check in each query. Locks are waited out in BusyHandler, whose start time
 * lives in the Connection.
 */
#include "remote/remote_sql.h"

#include <sqlite3.h>

#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace lunetra::sql {

namespace {

// Waits for a lock through the platform clock (so tests on the virtual clock
// do not wait in real time), up to kBusyTimeoutMs from the first refusal.
int BusyHandler(void* arg, int attempt) {
  // SQLite counts the attempts for one lock from 0, so the first refusal restarts the clock. If
  // that happens at 10000 ms, retries go on until the clock reads 12000 or more. Returning 0 makes
  // SQLite give up with a busy error, while 1 makes it try again.
  auto* since = static_cast<std::uint64_t*>(arg);
  const std::uint64_t now = platform::MonotonicMs();
  if (attempt == 0) *since = now;
  if (now - *since >= kBusyTimeoutMs) return 0;
  platform::Sleep(5);
  return 1;
}

// Owns one prepared statement. After a failed prepare stmt_ stays null, which Step, ColumnNamed
// and sqlite3_finalize accept; the column readers need a Step that returned true.
class Statement {
 public:
  Statement(Connection& db, const std::string& text) {
    if (db.IsOpen()) sqlite3_prepare_v2(db.handle(), text.c_str(), -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True only for a row. The normal end, a lock timeout and an error all give false, so loops over
  // Step cannot tell a complete result from one cut short.
  bool Step() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }
  sqlite3_stmt* get() const { return stmt_; }

  // The text call must come before the size call, because it converts the value to UTF-16 and the
  // size then counts those bytes: 10 bytes are 5 characters. SQL NULL becomes an empty string.
  std::u16string Wide(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    if (text == nullptr) return {};
    return std::u16string(text, static_cast<std::size_t>(sqlite3_column_bytes16(stmt_, column)) / 2);
  }
  // Compares without regard to ASCII case and returns the first match, or -1 when no column has
  // the name.
  int ColumnNamed(const char* name) const {
    for (int i = 0; stmt_ != nullptr && i < sqlite3_column_count(stmt_); ++i) {
      if (sqlite3_stricmp(sqlite3_column_name(stmt_, i), name) == 0) return i;
    }
    return -1;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::vector<long long> IntColumn(Connection& db, const std::string& text) {
  std::vector<long long> values;
  Statement st(db, text);
  while (st.Step()) values.push_back(sqlite3_column_int64(st.get(), 0));
  return values;
}

}  // namespace

bool Connection::Open(const std::string& hostPath) {
  // Drops any handle still held from an earlier call, so reopening does not leak it.
  Close();
  if (sqlite3_open_v2(hostPath.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
    Close();
    return false;
  }
  // SQLite keeps the address of busySince_, so the Connection must stay in place while open; its
  // deleted copy operations help to ensure that.
  sqlite3_busy_handler(db_, BusyHandler, &busySince_);
  return true;
}

void Connection::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::optional<std::u16string> SettingText(Connection& db, int settingId) {
  Statement st(db, platform::Format("SELECT * FROM Settings WHERE SettingID = %d", settingId));
  if (!st.Step()) return std::nullopt;
  // The column is found by name, so the table's column order does not matter. A row without that
  // column gives an empty string, whereas a missing row gives nullopt.
  const int column = st.ColumnNamed("SettingValue");
  return column < 0 ? std::u16string() : st.Wide(column);
}

std::vector<long long> CustomerIds(Connection& db) {
  return IntColumn(db, "SELECT Customer_ID FROM Customer  WHERE Customer_ID != -1;");
}

std::optional<std::u16string> CustomerName(Connection& db, int customerId) {
  Statement st(db, platform::Format("SELECT Customer_name FROM Customer WHERE Customer_ID = %d", customerId));
  if (!st.Step()) return std::nullopt;
  return st.Wide(0);
}

// Uses the same filter as CountMeasurements; changing only one of them would make the count
// disagree with this list.
std::vector<long long> MeasurementCounters(Connection& db, int customerId) {
  return IntColumn(db, platform::Format("SELECT Measurement_Counter FROM Measurement WHERE "
                                        "Measurement.Customer_ID = %d AND   Measurement.Measurement_Counter "
                                        "!= -1 AND Measurement.Measurement_Type != 49 ORDER BY "
                                        "Measurement.Measurement_Counter ASC",
                                        customerId));
}

std::optional<std::string> MeasurementBlob(Connection& db, Blob which, int counter) {
  const char* format = which == Blob::SafetyHeader
                           ? "SELECT SAFETY_HEADER FROM Measurement WHERE Measurement_Counter = %d"
                           : "SELECT MEASUREMENT_HEX FROM Measurement WHERE Measurement_Counter = %d";
  Statement st(db, platform::Format(format, counter));
  std::optional<std::string> blob;
  // Each row overwrites the one before, so the last one returned wins. An empty or NULL blob gives
  // an empty string, which stays distinct from the nullopt of no row.
  while (st.Step()) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st.get(), 0));
    const int size = sqlite3_column_bytes(st.get(), 0);
    blob = bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
  }
  return blob;
}

long long CountMeasurements(Connection& db, int customerId) {
  auto rows = IntColumn(db, platform::Format("SELECT COUNT(Measurement.Measurement_Counter) FROM Measurement "
                                             "WHERE Measurement.Customer_ID = %d AND  "
                                             "Measurement.Measurement_Counter != -1  AND "
                                             "Measurement.Measurement_Type != 49",
                                             customerId));
  // COUNT yields one row even when nothing matches, so an empty list here means that the statement
  // failed.
  return rows.empty() ? 0 : rows.front();
}

std::vector<std::u16string> LevelNames(Connection& db, int level) {
  const char* text = level == 1   ? "SELECT Customer_Name FROM Customer  WHERE Customer_ID != -1;"
                     : level == 2 ? "SELECT Location_Name FROM Location;"
                     : level == 3 ? "SELECT Department_Name FROM Department;"
                                  : nullptr;
  std::vector<std::u16string> names;
  if (text == nullptr) return names;
  Statement st(db, text);
  while (st.Step()) names.push_back(st.Wide(0));
  return names;
}

void InsertCustomer(Connection& db, std::u16string_view name) {
  Statement st(db,
               "INSERT INTO Customer (Customer_name, last_save, last_recall, Level_2_Text, Level_3_Text, "
               "Comment_Text, last_counter, bar, autoTest_counter) VALUES (?, 1, 0, '', '', '', 1, 0, 1)");
  if (st.get() == nullptr) return;
  // The length is in bytes, two per character, so the view needs no terminating zero.
  // SQLITE_TRANSIENT makes SQLite take its own copy of the name.
  sqlite3_bind_text16(st.get(), 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
  if (sqlite3_step(st.get()) != SQLITE_DONE || sqlite3_last_insert_rowid(db.handle()) != 0) return;
  // After the built-in row -1 alone SQLite hands out id 0, which the id list
  // answers as "no customers": customers start at 1, as the main program
  // numbers them.
  Statement renumber(db, "UPDATE Customer SET Customer_ID = 1 WHERE Customer_ID = 0;");
  if (renumber.get() != nullptr) sqlite3_step(renumber.get());
}

}  // namespace lunetra::sql

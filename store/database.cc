#include "store/database.h"

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "store/save_measurement.h"
#include "store/settings.h"

namespace {

std::atomic<sqlite3*> g_db{nullptr};
// Guards opening and closing; statements themselves rely on the connection's
// own mutex (serialized mode).
std::mutex g_openMutex;
std::atomic<std::uint64_t> g_flushCount{0};
// Device path of the open results database; guarded by g_openMutex.
std::u16string g_dbPath;

std::mutex g_observerMutex;
// Shared so that an observer removed while another thread reports stays
// alive until that report ends.
std::shared_ptr<const SqlErrorObserver> g_observer;  // guarded by g_observerMutex

// Holds a connection's mutex (recursive in serialized mode) for a scope.
class DbLock {
 public:
  explicit DbLock(sqlite3* db) : mutex_(db ? sqlite3_db_mutex(db) : nullptr) {
    if (mutex_) sqlite3_mutex_enter(mutex_);
  }
  ~DbLock() {
    if (mutex_) sqlite3_mutex_leave(mutex_);
  }
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

std::string NarrowToUtf8(std::string_view ansi) {
  bool ascii = true;
  for (unsigned char c : ansi) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(ansi);
  return platform::WideToUtf8(platform::AnsiToWide(ansi));
}

std::string Utf8Of(std::u16string_view wide) { return platform::WideToUtf8(wide); }

// The statements a connection keeps, idle, by their text: a narrow text's
// UTF-8 after 'n', a wide text's UTF-16 bytes after 'w'. A text in use by one
// Statement is out of the table, so a second Statement of it prepares its
// own; the table is bounded, since many texts carry a formatted number.
constexpr std::size_t kKeptStatementsMax = 256;
using KeptStatements = std::unordered_map<std::string, sqlite3_stmt*>;
struct KeptTables {
  std::mutex mutex;
  std::unordered_map<sqlite3*, KeptStatements> byConnection;  // guarded by mutex
};
// Never destroyed: a thread may end a statement while the program exits.
KeptTables& Kept() {
  static KeptTables* const tables = new KeptTables;
  return *tables;
}

std::string NarrowKey(const std::string& utf8) { return 'n' + utf8; }
std::string WideKey(std::u16string_view wide) {
  return 'w' + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// A kept statement of the text, taken out of the table; null when there is none.
sqlite3_stmt* TakeKept(sqlite3* db, const std::string& key) {
  KeptTables& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  auto table = kept.byConnection.find(db);
  if (table == kept.byConnection.end()) return nullptr;
  auto it = table->second.find(key);
  if (it == table->second.end()) return nullptr;
  sqlite3_stmt* stmt = it->second;
  table->second.erase(it);
  return stmt;
}

// Keeps a statement the connection keeps statements for; finalises it otherwise.
void ReturnKept(sqlite3* db, std::string key, sqlite3_stmt* stmt) {
  if (!stmt) return;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  {
    KeptTables& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto table = kept.byConnection.find(db);
    if (table != kept.byConnection.end() && table->second.size() < kKeptStatementsMax &&
        table->second.emplace(std::move(key), stmt).second) {
      return;
    }
  }
  sqlite3_finalize(stmt);
}

int LastRowId(sqlite3* db) {
  return db ? static_cast<int>(sqlite3_last_insert_rowid(db)) : 0;
}

}  // namespace

// --- Errors ---------------------------------------------------------------------

void SetSqlErrorObserver(SqlErrorObserver observer) {
  std::lock_guard<std::mutex> lock(g_observerMutex);
  if (observer) {
    g_observer = std::make_shared<const SqlErrorObserver>(std::move(observer));
  } else {
    g_observer.reset();
  }
}

namespace {
thread_local unsigned long t_sqlFailures = 0;
}  // namespace

namespace store {
unsigned long SqlFailuresOnThisThread() { return t_sqlFailures; }
}  // namespace store

void ReportSqlError(sqlite3* db, int code, std::string_view sql) {
  ++t_sqlFailures;
  SqlError error;
  error.code = code;
  error.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  error.sql = std::string(sql);
  platform::DebugOutA(platform::Format("SQL error %d: %s in: %s\n", code, error.message.c_str(),
                                       error.sql.c_str()));
  std::shared_ptr<const SqlErrorObserver> observer;
  {
    std::lock_guard<std::mutex> lock(g_observerMutex);
    observer = g_observer;
  }
  if (observer) (*observer)(error);
}

// --- Statement ------------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view narrowSql) : db_(db) {
  if (!db_) return;
  sqlite3_mutex_enter(sqlite3_db_mutex(db_));
  std::string utf8 = NarrowToUtf8(narrowSql);
  key_ = NarrowKey(utf8);
  stmt_ = TakeKept(db_, key_);
  if (stmt_) return;
  int rc = sqlite3_prepare_v2(db_, utf8.c_str(), static_cast<int>(utf8.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    ReportSqlError(db_, rc, utf8);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::Statement(sqlite3* db, std::u16string_view wideSql) : db_(db) {
  if (!db_) return;
  sqlite3_mutex_enter(sqlite3_db_mutex(db_));
  key_ = WideKey(wideSql);
  stmt_ = TakeKept(db_, key_);
  if (stmt_) return;
  int rc = sqlite3_prepare16_v2(db_, wideSql.data(), static_cast<int>(wideSql.size() * 2), &stmt_,
                                nullptr);
  if (rc != SQLITE_OK) {
    ReportSqlError(db_, rc, Utf8Of(wideSql));
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

void Statement::Report(int code) const {
  const char* sql = stmt_ ? sqlite3_sql(stmt_) : nullptr;
  ReportSqlError(db_, code, sql ? sql : "");
}

Statement::~Statement() {
  if (!db_) return;
  ReturnKept(db_, std::move(key_), stmt_);
  sqlite3_mutex_leave(sqlite3_db_mutex(db_));
}

bool Statement::BindOne(int index, const SqlArg& arg) {
  if (!stmt_) return false;
  int rc = SQLITE_OK;
  switch (arg.kind()) {
    case SqlArg::Kind::Null:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case SqlArg::Kind::Int:
      rc = sqlite3_bind_int64(stmt_, index, arg.intValue());
      break;
    case SqlArg::Kind::Double:
      rc = sqlite3_bind_double(stmt_, index, arg.doubleValue());
      break;
    case SqlArg::Kind::Narrow: {
      std::string utf8 = NarrowToUtf8(arg.narrow());
      rc = sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT);
      break;
    }
    case SqlArg::Kind::Wide:
      rc = sqlite3_bind_text16(stmt_, index, arg.wide().data(),
                               static_cast<int>(arg.wide().size() * 2), SQLITE_TRANSIENT);
      break;
    case SqlArg::Kind::Blob:
      rc = sqlite3_bind_blob(stmt_, index, arg.blob() ? arg.blob() : "",
                             static_cast<int>(arg.blobSize()), SQLITE_TRANSIENT);
      break;
  }
  if (rc != SQLITE_OK) Report(rc);
  return rc == SQLITE_OK;
}

bool Statement::Bind(SqlArgs args) {
  bool ok = true;
  int index = 1;
  for (const SqlArg& a : args) ok = BindOne(index++, a) && ok;
  return ok;
}

bool Statement::Step() {
  if (!stmt_) {
    lastResult_ = SQLITE_MISUSE;
    return false;
  }
  lastResult_ = sqlite3_step(stmt_);
  if (lastResult_ != SQLITE_ROW && lastResult_ != SQLITE_DONE) Report(lastResult_);
  return lastResult_ == SQLITE_ROW;
}

bool Statement::NextRowWithText() {
  return Step() && sqlite3_column_type(stmt_, 0) != SQLITE_NULL;
}

int Statement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool Statement::IsNull(int column) const {
  return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::u16string Statement::ColumnWide(int column) const {
  if (IsNull(column)) return {};
  auto* p = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
  if (!p) return {};
  int bytes = sqlite3_column_bytes16(stmt_, column);
  return std::u16string(p, static_cast<std::size_t>(bytes) / 2);
}

std::string Statement::ColumnUtf8(int column) const {
  if (IsNull(column)) return {};
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::ColumnNarrow(int column) const {
  std::string utf8 = ColumnUtf8(column);
  for (unsigned char c : utf8) {
    if (c >= 0x80) return platform::WideToAnsi(platform::Utf8ToWide(utf8));
  }
  return utf8;
}

int Statement::ColumnInt(int column) const {
  return static_cast<int>(platform::TextToInt(std::string_view(ColumnUtf8(column))));
}

double Statement::ColumnDouble(int column) const {
  // SQLite writes an infinite REAL as "Inf", which the text reading takes
  // for no number (0): the stored infinity is taken as it stands.
  if (stmt_ && sqlite3_column_type(stmt_, column) == SQLITE_FLOAT) {
    const double value = sqlite3_column_double(stmt_, column);
    if (std::isinf(value)) return value;
  }
  return platform::TextToDouble(std::string_view(ColumnUtf8(column)));
}

std::string Statement::ColumnBlob(int column) const {
  if (IsNull(column)) return {};
  auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// --- The connection ------------------------------------------------------------

std::u16string StorageRoot() {
  return platform::IsCeddkHardware() ? u"\\Mounted_Volume\\" : u"\\FlashDisk\\Melkaris\\";
}

std::u16string ResultsDatabasePath() { return StorageRoot() + u"melkaris.db"; }

sqlite3* ResultsDatabase() { return g_db.load(); }

void KeepStatements(sqlite3* db) {
  if (!db) return;
  KeptTables& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  kept.byConnection.try_emplace(db);
}

void ForgetStatements(sqlite3* db) {
  if (!db) return;
  KeptStatements statements;
  {
    KeptTables& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto table = kept.byConnection.find(db);
    if (table == kept.byConnection.end()) return;
    statements = std::move(table->second);
    kept.byConnection.erase(table);
  }
  for (auto& [key, stmt] : statements) sqlite3_finalize(stmt);
}

void CloseResultsDatabase() {
  // A last function handed to the settings writer, and a recall mark handed
  // to its writer, land in the file they were handed over for.
  FinishSettingWrites();
  FinishRecallMarks();
  std::lock_guard<std::mutex> lock(g_openMutex);
  sqlite3* db = g_db.exchange(nullptr);
  ForgetStatements(db);
  if (db) sqlite3_close_v2(db);
}

bool OpenResultsDatabase(std::u16string_view devicePath) {
  FinishSettingWrites();
  FinishRecallMarks();
  std::lock_guard<std::mutex> lock(g_openMutex);
  sqlite3* old = g_db.exchange(nullptr);
  ForgetStatements(old);
  if (old) sqlite3_close_v2(old);
  auto host = platform::MapPath(devicePath);
  if (!host) return false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(host->c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  // Saves and the remote library's connection may hold the file briefly.
  sqlite3_busy_timeout(db, 5000);
  CreateResultsIndexes(db);
  KeepStatements(db);
  g_dbPath = std::u16string(devicePath);
  g_db = db;
  return true;
}

namespace {
// True when the query yields a row; a query that cannot be prepared yields none.
bool HasRow(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  bool row = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return row;
}

void CreateIndexes(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ReportSqlError(db, rc, sql);
}
}  // namespace

void CreateResultsIndexes(sqlite3* db) {
  if (!db) return;
  // A new file has no Measurement table yet (the schema code creates it and
  // calls this again); a file that cannot be read is left alone, the
  // integrity test that follows the open decides about it.
  if (!HasRow(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Measurement'")) return;
  // Every save and every list looks measurements up by their customer (and
  // number); without the index each of those reads the whole table.
  CreateIndexes(db, kMeasurementCustomerIndexSql);
  // Filing a finished auto-test run finds its rows by the run and each step's
  // copy by its time; without these every one of those reads the whole table.
  // A file of the old layout has no auto-test columns yet: its upgrade adds
  // them and calls this again.
  if (!HasRow(db, "SELECT 1 FROM pragma_table_info('Measurement') WHERE name = 'AUTO_TEST_ID_INSTANCE'")) return;
  CreateIndexes(db, kMeasurementAutoTestIndexSql);
}

bool OpenResultsDatabase() { return OpenResultsDatabase(ResultsDatabasePath()); }

// --- Statement helpers -------------------------------------------------------------

namespace {
// Runs a whole statement text (several statements separated by ';') and
// reports a failure. The connection's mutex is held across the run and the
// report, so the message read is this statement's.
int ExecWhole(sqlite3* db, const std::string& utf8) {
  DbLock lock(db);
  int rc = sqlite3_exec(db, utf8.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ReportSqlError(db, rc, utf8);
  return rc;
}
}  // namespace

int BeginTransaction() {
  sqlite3* db = ResultsDatabase();
  return db ? ExecWhole(db, "BEGIN TRANSACTION") : SQLITE_MISUSE;
}

int EndTransaction() {
  sqlite3* db = ResultsDatabase();
  return db ? ExecWhole(db, "END TRANSACTION") : SQLITE_MISUSE;
}

namespace store {

namespace {
// The turn of the thread whose transaction is open: without it a second
// thread's BEGIN would be refused and its statements would land in the first
// one's transaction.
std::mutex g_transactionTurn;
std::atomic<std::thread::id> g_transactionOwner{};
}  // namespace

bool TransactionOpenOnThisThread() {
  sqlite3* db = ResultsDatabase();
  return db && g_transactionOwner.load() == std::this_thread::get_id() && !sqlite3_get_autocommit(db);
}

Transaction::Transaction() {
  failuresAtBegin_ = t_sqlFailures;
  if (TransactionOpenOnThisThread()) {
    joined_ = true;
    return;
  }
  if (g_transactionOwner.load() != std::this_thread::get_id()) {
    g_transactionTurn.lock();
    g_transactionOwner = std::this_thread::get_id();
    owner_ = true;
  }
  open_ = BeginTransaction() == SQLITE_OK;
  if (!open_) Release();
}

Transaction::~Transaction() {
  if (open_) {
    // SQLite may have rolled it back already, on a write the disk refused.
    if (sqlite3* db = ResultsDatabase(); db && !sqlite3_get_autocommit(db)) ExecWhole(db, "ROLLBACK TRANSACTION");
  }
  Release();
}

bool Transaction::Intact() const {
  if (joined_) return TransactionOpenOnThisThread();
  sqlite3* db = ResultsDatabase();
  return open_ && db && !sqlite3_get_autocommit(db);
}

bool Transaction::Commit() {
  if (!open_) return false;
  open_ = false;
  const bool committed = EndTransaction() == SQLITE_OK;
  // A commit SQLite refused (the file stayed busy past the connection's
  // timeout, a write failed) leaves the transaction open: every later
  // statement of any thread would join it, and none would reach the disk.
  // It is rolled back, as if Commit had not been reached.
  if (!committed) {
    if (sqlite3* db = ResultsDatabase(); db && !sqlite3_get_autocommit(db)) {
      ExecWhole(db, "ROLLBACK TRANSACTION");
    }
  }
  Release();
  return committed;
}

bool Transaction::CommitWhole() {
  const bool clean = t_sqlFailures == failuresAtBegin_;
  if (joined_) return clean;
  if (!open_) return false;
  if (clean && Intact()) return Commit();
  open_ = false;
  if (sqlite3* db = ResultsDatabase(); db && !sqlite3_get_autocommit(db)) {
    ExecWhole(db, "ROLLBACK TRANSACTION");
  }
  Release();
  return false;
}

void Transaction::Release() {
  if (!owner_) return;
  owner_ = false;
  g_transactionOwner = std::thread::id();
  g_transactionTurn.unlock();
}

}  // namespace store

int ExecNarrowSql(std::string_view sql, SqlArgs args) {
  sqlite3* db = ResultsDatabase();
  if (!db) return 0;
  DbLock lock(db);
  if (args.size() == 0) {
    ExecWhole(db, NarrowToUtf8(sql));
  } else {
    Statement st(db, sql);
    if (st.Prepared() && st.Bind(args)) {
      while (st.Step()) {
      }
    }
  }
  return LastRowId(db);
}

int ExecNarrowSql2(std::string_view sql, SqlArgs args) { return ExecNarrowSql(sql, args); }

int InsertSql(std::u16string_view sql, SqlArgs args) {
  sqlite3* db = ResultsDatabase();
  if (!db) return 0;
  DbLock lock(db);
  {
    Statement st(db, sql);
    if (st.Prepared() && st.Bind(args)) st.Step();
  }
  return LastRowId(db);
}

int ExecSql(std::u16string_view sql, SqlArgs args) {
  Statement st(ResultsDatabase(), sql);
  if (!st.Prepared()) return -1;
  if (st.Bind(args)) st.Step();
  return 0;
}

namespace {
template <typename Text>
int SelectIntOf(Text sql, SqlArgs args) {
  Statement st(ResultsDatabase(), sql);
  int result = -1;
  if (!st.Prepared() || !st.Bind(args)) return result;
  while (st.NextRowWithText()) result = st.ColumnInt(0);
  return result;
}
}  // namespace

int SelectInt(std::string_view sql, SqlArgs args) { return SelectIntOf(sql, args); }
int SelectIntWide(std::u16string_view sql, SqlArgs args) { return SelectIntOf(sql, args); }

namespace {
template <typename Text>
int ExecChangesOf(Text sql, SqlArgs args) {
  sqlite3* db = ResultsDatabase();
  Statement st(db, sql);
  if (!st.Prepared() || !st.Bind(args)) return -1;
  while (st.Step()) {
  }
  if (st.LastResult() != SQLITE_DONE) return -1;
  return sqlite3_changes(db);
}
}  // namespace

int ExecChanges(std::string_view sql, SqlArgs args) { return ExecChangesOf(sql, args); }
int ExecChanges(std::u16string_view sql, SqlArgs args) { return ExecChangesOf(sql, args); }

int GetCustomerBar(int customerId) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "SELECT bar FROM Customer WHERE Customer_ID = %d",
                          customerId);
  return SelectInt(sql);
}

std::string FormatStatement(const char* fmt, ...) {
  char buf[200];
  va_list args;
  va_start(args, fmt);
  std::string s = platform::FormatV(fmt, args);
  va_end(args);
  platform::FormatBounded(buf, sizeof buf, "%s", s.c_str());
  return buf;
}

// --- Per-column templates ---------------------------------------------------------

int InsertFloatRow(const char* table, float value) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "INSERT INTO %s VALUES(NULL,%f);", table,
                          static_cast<double>(value));
  return ExecNarrowSql2(sql);
}

namespace {
void FormatTwoColumnSelect(char* sql, std::size_t size, const char* table, const char* column1,
                           const char* column2, const char* key, int id) {
  platform::FormatBounded(sql, size, "SELECT %s, %s FROM %s WHERE %s = %d", column1, column2,
                          table, key, id);
}
}  // namespace

bool SelectIntFloatWhere(const char* table, int& outInt, float& outFloat, const char* column1,
                         const char* column2, const char* key, int id) {
  char sql[200];
  FormatTwoColumnSelect(sql, sizeof sql, table, column1, column2, key, id);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  while (st.NextRowWithText()) {
    outInt = st.ColumnInt(0);
    if (!st.IsNull(1)) outFloat = static_cast<float>(st.ColumnDouble(1));
    found = true;
  }
  return found;
}

bool SelectIntTextWhere(const char* table, int& outInt, std::u16string& outText,
                        const char* column1, const char* column2, const char* key, int id) {
  char sql[300];
  FormatTwoColumnSelect(sql, sizeof sql, table, column1, column2, key, id);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  outText.clear();
  while (st.NextRowWithText()) {
    outInt = st.ColumnInt(0);
    outText = st.ColumnWide(1);
    found = true;
  }
  return found;
}

bool SelectIntIntWhere(const char* table, int& outInt1, int& outInt2, const char* column1,
                       const char* column2, const char* key, int id) {
  if (!table) return false;
  char sql[200];
  FormatTwoColumnSelect(sql, sizeof sql, table, column1, column2, key, id);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  while (st.NextRowWithText()) {
    outInt1 = st.ColumnInt(0);
    if (!st.IsNull(1)) outInt2 = st.ColumnInt(1);
    found = true;
  }
  return found;
}

namespace {
void FormatOneColumnSelect(char* sql, std::size_t size, const char* column, const char* table,
                           const char* key, int id) {
  platform::FormatBounded(sql, size, "SELECT %s FROM %s WHERE %s = %d", column, table, key, id);
}
}  // namespace

bool SelectFloatWhere(const char* table, float& outFloat, const char* column, const char* key,
                      int id) {
  char sql[200];
  FormatOneColumnSelect(sql, sizeof sql, column, table, key, id);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  while (st.NextRowWithText()) {
    outFloat = static_cast<float>(st.ColumnDouble(0));
    found = true;
  }
  return found;
}

int SelectIntWhere(const char* column, const char* table, const char* key, int id) {
  char sql[200];
  FormatOneColumnSelect(sql, sizeof sql, column, table, key, id);
  return SelectInt(sql);
}

bool SelectTextWhere(const char* column, const char* table, const char* key, int id,
                     std::u16string& outText) {
  char sql[200];
  FormatOneColumnSelect(sql, sizeof sql, column, table, key, id);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  while (st.NextRowWithText()) {
    outText = st.ColumnWide(0);
    found = true;
  }
  return found;
}

void DeleteWhere(const char* table, const char* key, int id) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "DELETE FROM %s WHERE %s = %d", table, key, id);
  ExecNarrowSql(sql);
}

void UpdateIntWhere(const char* table, const char* column, const char* key, int id, int value) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "UPDATE %s SET %s = %d WHERE %s = %d", table, column,
                          value, key, id);
  ExecNarrowSql(sql);
}

void UpdateFloatWhere(const char* table, const char* column, const char* key, int id,
                      float value) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "UPDATE %s SET %s = %f WHERE %s = %d", table, column,
                          static_cast<double>(value), key, id);
  ExecNarrowSql(sql);
}

void UpdateTextWhere(const char* table, const char* column, const char* key, int id,
                     std::u16string_view value) {
  char16_t sql[200];
  platform::FormatBoundedW(sql, 200, u"UPDATE %S SET %S = ? WHERE %S = %d", table, column, key,
                           id);
  ExecSql(sql, {value});
}

// --- Flash flush ----------------------------------------------------------------------

void FlushFlashDisk() {
  if (platform::IsCeddkHardware()) return;
  ++g_flushCount;
  std::u16string path;
  {
    std::lock_guard<std::mutex> lock(g_openMutex);
    sqlite3* db = g_db.load();
    // Inside this thread's own transaction nothing is committed yet: its
    // commit syncs the file, and the flush that follows it makes that
    // durable. Another thread's open transaction does not stop the flush.
    if (!db || (store::g_transactionOwner.load() == std::this_thread::get_id() && !sqlite3_get_autocommit(db)))
      return;
    path = g_dbPath;
  }
  // The store writes nothing but the results database. SQLite has synced the
  // file at each commit; the folder holds the journal's deletion, without
  // which a power cut could bring the journal back and roll the commit back.
  platform::FlushFile(path, true);
}

std::uint64_t FlushFlashDiskCount() { return g_flushCount; }

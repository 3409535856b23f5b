// The results database: one program-wide SQLite connection and the small
// statement helpers every part of the program reads and writes it with.
//
// The connection runs in SQLite's serialized mode and is shared by the UI,
// save, export, listener and timer threads; every function here is safe from
// any thread. Each helper holds the connection's own mutex from preparing its
// statement to reading the last row id, so the id it returns belongs to its
// own statement even while other threads insert.
//
// SQLite errors are not returned: each helper maps a failure to a fixed value
// (a last row id, -1, false, or an output left unchanged) that callers test.
// Every failure is still written to the debug output with its statement and
// SQLite's message (see SqlError), so that a misspelt table or column shows.
//
// Statement texts come in two kinds: narrow (8-bit, the device's code page)
// and wide (UTF-16). Identifiers and numbers are formatted into the text;
// values from users, stored rows or peers are only ever passed as SqlArg
// parameters and bound to '?' places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One value bound to a statement parameter. Narrow text is the device's 8-bit
// code page and is stored as UTF-8; blobs are bound with their length. A view
// argument must outlive the call it is passed to.
class SqlArg {
 public:
  enum class Kind { Null, Int, Double, Narrow, Wide, Blob };

  SqlArg(int v) : kind_(Kind::Int), int_(v) {}
  SqlArg(long long v) : kind_(Kind::Int), int_(v) {}
  SqlArg(double v) : kind_(Kind::Double), double_(v) {}
  SqlArg(const char* s) : kind_(Kind::Narrow), narrow_(s ? s : "") {}
  SqlArg(std::string_view s) : kind_(Kind::Narrow), narrow_(s) {}
  SqlArg(const std::string& s) : kind_(Kind::Narrow), narrow_(s) {}
  SqlArg(const char16_t* s) : kind_(Kind::Wide), wide_(s ? s : u"") {}
  SqlArg(std::u16string_view s) : kind_(Kind::Wide), wide_(s) {}
  SqlArg(const std::u16string& s) : kind_(Kind::Wide), wide_(s) {}
  static SqlArg Null() { return SqlArg(); }
  static SqlArg Blob(const void* data, std::size_t size) {
    SqlArg a;
    a.kind_ = Kind::Blob;
    a.blob_ = data;
    a.blobSize_ = size;
    return a;
  }

  Kind kind() const { return kind_; }
  long long intValue() const { return int_; }
  double doubleValue() const { return double_; }
  std::string_view narrow() const { return narrow_; }
  std::u16string_view wide() const { return wide_; }
  const void* blob() const { return blob_; }
  std::size_t blobSize() const { return blobSize_; }

 private:
  SqlArg() = default;
  Kind kind_ = Kind::Null;
  long long int_ = 0;
  double double_ = 0.0;
  std::string_view narrow_;
  std::u16string_view wide_;
  const void* blob_ = nullptr;
  std::size_t blobSize_ = 0;
};

using SqlArgs = std::initializer_list<SqlArg>;

// --- Errors -------------------------------------------------------------------

// A statement SQLite refused: the prepare, bind or step of a Statement, or a
// statement text run whole (ExecNarrowSql without arguments, the transaction
// statements). `sql` is the statement's text in UTF-8.
struct SqlError {
  int code = 0;          // SQLite's result code
  std::string message;   // SQLite's message for it
  std::string sql;
};

// Each error is written to the debug output as
// "SQL error <code>: <message> in: <sql>" (one line) and handed to the observer.
// The observer is called on the thread whose statement failed, with the
// connection's mutex held: it must not run statements. Safe from any thread;
// an empty observer removes it. Tests install one to fail on an error they
// did not expect.
using SqlErrorObserver = std::function<void(const SqlError& error)>;
void SetSqlErrorObserver(SqlErrorObserver observer);

// Reports a failure of a statement the caller ran on the connection itself.
void ReportSqlError(sqlite3* db, int code, std::string_view sql);

// A prepared statement on a connection, finalised when it goes out of scope
// (on a connection that keeps its statements, reset and kept for the next
// Statement of the same text instead; see KeepStatements).
// Holds the connection's mutex for its whole life, so its steps, column reads
// and the connection's last row id are not interleaved with other threads.
// Failures of prepare, bind and step are reported (see SqlError).
class Statement {
 public:
  Statement(sqlite3* db, std::string_view narrowSql);
  Statement(sqlite3* db, std::u16string_view wideSql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // False when the text could not be prepared (then every step fails).
  bool Prepared() const { return stmt_ != nullptr; }
  // Binds args to parameters 1, 2, ... in order; false when one bind failed.
  bool Bind(SqlArgs args);
  bool BindOne(int index, const SqlArg& arg);
  // One step: true when a row is available.
  bool Step();
  // The SQLite result code of the last step (SQLITE_ROW, SQLITE_DONE, ...).
  int LastResult() const { return lastResult_; }
  // The reading loop of the device's helpers: one step, true when a row came
  // and its column 0 holds a non-NULL value.
  bool NextRowWithText();

  int ColumnCount() const;
  bool IsNull(int column) const;
  // NULL reads as empty; numbers read as their text.
  std::u16string ColumnWide(int column) const;
  std::string ColumnNarrow(int column) const;   // device code page
  std::string ColumnUtf8(int column) const;
  int ColumnInt(int column) const;              // decimal text to integer
  double ColumnDouble(int column) const;        // decimal text to double
  std::string ColumnBlob(int column) const;     // bytes, with their length

 private:
  void Report(int code) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string key_;  // the text, as the connection keeps it
  int lastResult_ = 0;
};

// --- The connection ---------------------------------------------------------

// Device path of the results database of the running hardware configuration
// (platform::IsCeddkHardware):
// "\FlashDisk\Melkaris\melkaris.db" or "\Mounted_Volume\melkaris.db".
std::u16string ResultsDatabasePath();
// The storage root that holds the database, backups and language folder:
// "\FlashDisk\Melkaris\" or "\Mounted_Volume\".
std::u16string StorageRoot();

// Opens (creating when missing) the database at a device path, in serialized
// mode, replacing any connection that is open. False when the path is refused
// or SQLite cannot open it; the previous connection is closed in any case.
bool OpenResultsDatabase(std::u16string_view devicePath);
bool OpenResultsDatabase();
// The indexes the program's queries need, created when missing: at every
// open (files written before they existed gain them) and by the schema code
// once it has created the tables. They add no column and change no row.
void CreateResultsIndexes(sqlite3* db);
inline constexpr const char* kMeasurementCustomerIndexSql =
    "CREATE INDEX IF NOT EXISTS Measurement_Customer ON Measurement(Customer_ID, Measurement_Counter)";  // at ResultsDatabasePath()
// The auto tests' look-ups: a run's rows by their run, a step's copy by its
// time, a test's open runs by the test.
inline constexpr const char* kMeasurementAutoTestIndexSql =
    "CREATE INDEX IF NOT EXISTS Measurement_AutoTestInstance ON Measurement(AUTO_TEST_ID_INSTANCE);"
    "CREATE INDEX IF NOT EXISTS Measurement_DateTime ON Measurement(DateTime);"
    "CREATE INDEX IF NOT EXISTS Measurement_AutoTest ON Measurement(AUTO_TEST_ID, AUTO_TEST_SAVED)";
void CloseResultsDatabase();
// The store's own connections (the results and the language database) keep
// their prepared statements: a page's controls run the same few texts
// hundreds of times at start-up, and preparing is most of what such a short
// query costs. A kept statement is reset and its bindings cleared, so it
// holds no lock and no value between uses. ForgetStatements finalises them;
// a connection must forget them before it is closed (a close would
// otherwise leave the file open until they are finalised).
void KeepStatements(sqlite3* db);
void ForgetStatements(sqlite3* db);
// The program-wide connection, or null before it is opened.
sqlite3* ResultsDatabase();

// --- Statement helpers --------------------------------------------------------

// "BEGIN TRANSACTION" and "END TRANSACTION"; SQLite's result code. Callers
// use store::Transaction, which pairs them.
int BeginTransaction();
int EndTransaction();

namespace store {

// A transaction on the results database: begun by the constructor, committed
// by Commit, rolled back by the destructor when Commit was not reached (an
// early return). The connection holds one transaction at a time, so the
// transactions of different threads run one after the other: a constructor
// waits while another thread's transaction is open. One nested in another on
// the same thread begins nothing: its statements belong to the open one, and
// it neither commits nor rolls back, leaving that to the owner. Used on one
// thread; its body runs statements only, never a wait on another thread.
// Whether this thread has a transaction open (its statements then commit
// with that transaction). A step that must commit as one uses
// JoinedTransaction, which opens its own only when this is false.
bool TransactionOpenOnThisThread();

class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Ends the transaction with "END TRANSACTION"; true when it committed.
  // A commit SQLite refuses is rolled back (false). Later calls do nothing
  // and give false.
  bool Commit();
  // Commits only when no statement of this thread failed since the
  // transaction began; otherwise rolls it back. True when everything written
  // in it is stored: a write the disk refused (SQLITE_FULL) may have rolled
  // the transaction back already, and the statements after it would
  // otherwise commit alone. A part nested in another transaction commits
  // nothing and gives whether its own statements all succeeded.
  bool CommitWhole();
  // Whether this object began a transaction that is still open.
  bool Open() const { return open_; }
  // Whether it (or, for a nested part, the one it belongs to) is still open
  // in SQLite: a write the disk refused may roll the whole transaction back,
  // after which further statements would each commit alone.
  bool Intact() const;

 private:
  void Release();

  bool open_ = false;
  bool owner_ = false;   // holds the program-wide transaction turn
  bool joined_ = false;  // nested in this thread's open transaction
  unsigned long failuresAtBegin_ = 0;
};

// Statements of this thread that SQLite refused so far (every failure that
// ReportSqlError reports).
unsigned long SqlFailuresOnThisThread();

// A transaction of its own, or a part of the one this thread has open, whose
// writes then commit with it. `begin` false: no transaction at all.
class JoinedTransaction {
 public:
  explicit JoinedTransaction(bool begin = true) {
    if (begin && !TransactionOpenOnThisThread()) own_.emplace();
  }
  // Commits what this object began; a joined part commits with its owner.
  void Commit() {
    if (own_) own_->Commit();
  }

 private:
  std::optional<Transaction> own_;
};

}  // namespace store

// Runs a narrow statement (several, separated by ';', when no args are given)
// and returns the connection's last row id, whether or not it succeeded.
int ExecNarrowSql(std::string_view sql, SqlArgs args = {});
int ExecNarrowSql2(std::string_view sql, SqlArgs args = {});
// Prepares a wide statement, runs one step, returns the last row id.
int InsertSql(std::u16string_view sql, SqlArgs args = {});
// Prepares a wide statement and runs one step: 0 when it was prepared
// (whatever the step did), -1 when preparing failed.
int ExecSql(std::u16string_view sql, SqlArgs args = {});
// Column 0 of the last row read, as an integer; reading stops at a NULL.
// -1 when no row gave a value.
int SelectInt(std::string_view sql, SqlArgs args = {});
int SelectIntWide(std::u16string_view sql, SqlArgs args = {});

// Runs one statement to its end and returns the number of rows it changed,
// -1 when it could not be prepared or failed.
int ExecChanges(std::string_view sql, SqlArgs args = {});
int ExecChanges(std::u16string_view sql, SqlArgs args = {});

// The customer's bar flag (1: created from a scanned barcode); -1 when none.
int GetCustomerBar(int customerId);

// Formats a narrow statement into the 200 bytes the stored statements were
// sized for; a longer text is cut there (and then fails to prepare). Only
// identifiers and numbers go through the format.
std::string FormatStatement(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// --- Per-column templates -----------------------------------------------------
// table, column and key are the program's own identifier constants; the
// statements are formatted into 200 bytes (300 for SelectIntTextWhere) and a
// longer one is cut there, and then fails to prepare.

int InsertFloatRow(const char* table, float value);
bool SelectIntFloatWhere(const char* table, int& outInt, float& outFloat, const char* column1,
                         const char* column2, const char* key, int id);
bool SelectIntTextWhere(const char* table, int& outInt, std::u16string& outText,
                        const char* column1, const char* column2, const char* key, int id);
bool SelectIntIntWhere(const char* table, int& outInt1, int& outInt2, const char* column1,
                       const char* column2, const char* key, int id);
bool SelectFloatWhere(const char* table, float& outFloat, const char* column, const char* key,
                      int id);
int SelectIntWhere(const char* column, const char* table, const char* key, int id);
bool SelectTextWhere(const char* column, const char* table, const char* key, int id,
                     std::u16string& outText);
void DeleteWhere(const char* table, const char* key, int id);
void UpdateIntWhere(const char* table, const char* column, const char* key, int id, int value);
void UpdateFloatWhere(const char* table, const char* column, const char* key, int id, float value);
void UpdateTextWhere(const char* table, const char* column, const char* key, int id,
                     std::u16string_view value);

// --- Flash flush ----------------------------------------------------------------

// Makes the writes so far durable on the flash disk; every failure is ignored.
// Does nothing on the CEDDK hardware.
void FlushFlashDisk();
// Number of flushes requested since start (CEDDK: always 0); tests count with it.
std::uint64_t FlushFlashDiskCount();

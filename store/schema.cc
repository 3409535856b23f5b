#include "store/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/function_tables.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/settings.h"

namespace {

const char kCreateSettings[] =
    "CREATE TABLE Settings (SettingID INTEGER NOT NULL PRIMARY KEY, SettingValue VARCHAR(40))";

const char kCreateCustomer[] =
    "CREATE TABLE IF NOT EXISTS Customer (Customer_ID INTEGER PRIMARY KEY, Customer_name TEXT, "
    "last_save INTEGER, last_recall INTEGER, Level_2_Text TEXT, Level_3_Text TEXT, "
    "Comment_Text TEXT, last_counter INTEGER, bar INTEGER, autoTest_counter INTEGER)";

const char kCreateLocation[] =
    "CREATE TABLE IF NOT EXISTS Location (Location_ID INTEGER PRIMARY KEY, Location_name TEXT, "
    "last_save INTEGER, last_recall INTEGER)";

const char kCreateDepartment[] =
    "CREATE TABLE IF NOT EXISTS Department (Department_ID INTEGER PRIMARY KEY, "
    "Department_name TEXT, last_save INTEGER, last_recall INTEGER, last_counter INTEGER)";

const char kCreateMeasurement[] =
    "CREATE TABLE IF NOT EXISTS Measurement (Measurement_ID INTEGER PRIMARY KEY, "
    "Measurement_Counter INTEGER, Measurement_Type INTEGER, Operator_name TEXT, DateTime TEXT, "
    "Customer_ID INTEGER, last_save INTEGER, last_recall INTEGER, Comment TEXT, "
    "Marker_2_Text TEXT, Marker_3_Text TEXT, SAFETY_HEADER BLOB, MEASUREMENT_HEX BLOB, "
    "TIME_MEASURED INTEGER, FOLDER_NAME TEXT, AUTO_TEST_ID INTEGER DEFAULT -1, "
    "AUTO_TEST_ID_INSTANCE INTEGER DEFAULT -1, AUTO_STEP_ID INTEGER DEFAULT -1, "
    "AUTO_TEST_FINISHED INTEGER DEFAULT 0, AUTO_TEST_SAVED INTEGER DEFAULT 0, "
    "MEAS_PASSED INTEGER DEFAULT -1, VISTORN_CODE INTEGER DEFAULT -1, "
    "MARKER_2_ID INTEGER DEFAULT 0, "
    "FOREIGN KEY(Customer_ID) REFERENCES Customer(Customer_ID) ON DELETE CASCADE ON UPDATE "
    "CASCADE)";

const char kCreateAutoTestResults[] =
    "CREATE TABLE IF NOT EXISTS AUTOTESTResults (ID INTEGER PRIMARY KEY, NAME TEXT, "
    "ALL_STEPS_NUM INTEGER, CURR_STEP_NUM INTEGER, PASS_STEP_NUM INTEGER, "
    "FAIL_STEP_NUM INTEGER, Measurement_ID INTEGER, LAST_EDIT INTEGER, "
    "NAME_AUTO_TEST TEXT" STORE_MEASUREMENT_FOREIGN_KEY ")";

const char kCreateOperator[] =
    "CREATE TABLE IF NOT EXISTS Operator (Operator_ID INTEGER PRIMARY KEY, "
    "Operator_Name TEXT collate nocase, last_used INTEGER)";

const char kCreateStandardLimits[] =
    "CREATE TABLE IF NOT EXISTS StandardLimits (ID INTEGER PRIMARY KEY, LimitValue REAL, "
    "MenuID INTEGER, ButtonID INTEGER, Last_Selected INTEGER, Protected INTEGER)";

const char kCreateStandardTimers[] =
    "CREATE TABLE IF NOT EXISTS StandardTimers (ID INTEGER PRIMARY KEY, TimerValue INTEGER, "
    "MenuID INTEGER, ButtonID INTEGER, Last_Selected INTEGER, Protected INTEGER)";

const char kCreateTranslations[] =
    "CREATE TABLE IF NOT EXISTS Translations (ID INTEGER PRIMARY KEY, LANG1 TEXT, LANG2 TEXT, "
    "LANG3 TEXT, LANG4 TEXT, LANG5 TEXT, LANG6 TEXT, LANG7 TEXT, DESCRIPTION TEXT)";

const char kCreateAutoStep[] =
    "CREATE TABLE IF NOT EXISTS AUTOStep (ID INTEGER PRIMARY KEY, TYPE INTEGER, "
    "F_PARAM1_NAME TEXT, F_PARAM1_VALUE REAL, F_PARAM2_NAME TEXT, F_PARAM2_VALUE REAL, "
    "F_PARAM3_NAME TEXT, F_PARAM3_VALUE REAL, F_PARAM4_NAME TEXT, F_PARAM4_VALUE REAL, "
    "F_PARAM5_NAME TEXT, F_PARAM5_VALUE REAL, F_PARAM6_NAME TEXT, F_PARAM6_VALUE REAL, "
    "F_PARAM7_NAME TEXT, F_PARAM7_VALUE REAL, F_PARAM8_NAME TEXT, F_PARAM8_VALUE REAL, "
    "F_PARAM9_NAME TEXT, F_PARAM9_VALUE REAL, F_PARAM10_NAME TEXT, F_PARAM10_VALUE REAL, "
    "I_PARAM1_NAME TEXT, I_PARAM1_VALUE REAL, I_PARAM2_NAME TEXT, I_PARAM2_VALUE REAL, "
    "I_PARAM3_NAME TEXT, I_PARAM3_VALUE REAL, I_PARAM4_NAME TEXT, I_PARAM4_VALUE REAL, "
    "I_PARAM5_NAME TEXT, I_PARAM5_VALUE REAL, I_PARAM6_NAME TEXT, I_PARAM6_VALUE REAL, "
    "I_PARAM7_NAME TEXT, I_PARAM7_VALUE REAL, I_PARAM8_NAME TEXT, I_PARAM8_VALUE REAL, "
    "I_PARAM9_NAME TEXT, I_PARAM9_VALUE REAL, I_PARAM10_NAME TEXT, I_PARAM10_VALUE REAL, "
    "AUTO_TEST_ID INTEGER, LAST_EDIT INTEGER, PRIORITY INTEGER)";

const char kCreateAutoTest[] =
    "CREATE TABLE IF NOT EXISTS AUTOTest (ID INTEGER PRIMARY KEY, NAME TEXT, TEST1_ID INTEGER, "
    "TEST2_ID INTEGER, TEST3_ID INTEGER, TEST4_ID INTEGER, TEST5_ID INTEGER, TEST6_ID INTEGER, "
    "TEST7_ID INTEGER, TEST8_ID INTEGER, TEST9_ID INTEGER, TEST10_ID INTEGER, "
    "LAST_EDIT INTEGER, LAST_USED INTEGER, STD_TEST INTEGER, TEST_CODE TEXT)";

const char kInsertAutoStepRow[] = "INSERT INTO AUTOStep(ID) VALUES(-1);";
const char kInsertAutoCustomer[] =
    "INSERT INTO Customer VALUES(-1,'auto',0,0,'','','',0,0,1);";

// Prints each column of a result row to the debug output as "name = value".
int PrintExecRow(void*, int columns, char** values, char** names) {
  for (int i = 0; i < columns; ++i) {
    platform::DebugOutA(
        platform::Format("%s = %s\n", names[i] ? names[i] : "", values[i] ? values[i] : "NULL"));
  }
  return 0;
}

// One schema statement; its failure is expected on the upgrade path.
bool Run(const char* sql) {
  sqlite3* db = ResultsDatabase();
  if (!db) return false;
  return sqlite3_exec(db, sql, PrintExecRow, nullptr, nullptr) == SQLITE_OK;
}

// The store's own tables at their places among the registered ones
// (store/function_tables.h); Settings (1) is created first, as the test of a
// new database, and AUTOTest (25) after AUTOStep's built-in row.
struct OwnTable {
  const char* create;
  int place;
};
constexpr OwnTable kOwnTables[] = {
    {kCreateCustomer, 2},        {kCreateLocation, 3},        {kCreateDepartment, 4},
    {kCreateMeasurement, 5},     {kCreateAutoTestResults, 17}, {kCreateOperator, 19},
    {kCreateStandardLimits, 20}, {kCreateStandardTimers, 21}, {kCreateTranslations, 22},
    {kCreateAutoStep, 24},
};

// The own tables and the registered function tables the `take` admits, in
// their places; an own table goes first at an equal place.
template <class Take>
std::vector<const char*> TablesInPlace(Take take) {
  std::vector<OwnTable> tables;
  for (const OwnTable& t : kOwnTables) {
    if (take(t.create, nullptr)) tables.push_back(t);
  }
  for (const store::RegisteredTable& t : store::RegisteredResultTables()) {
    if (take(t.schema.create, &t.schema)) tables.push_back({t.schema.create, t.schema.place});
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [](const OwnTable& a, const OwnTable& b) { return a.place < b.place; });
  std::vector<const char*> statements;
  for (const OwnTable& t : tables) statements.push_back(t.create);
  return statements;
}

void CreateNewDatabase() {
  for (const char* sql : TablesInPlace([](const char*, const store::ResultTableSchema*) { return true; })) {
    Run(sql);
  }
  CreateResultsIndexes(ResultsDatabase());
  Run(kInsertAutoStepRow);
  Run(kCreateAutoTest);

  WriteNewDatabaseDefaults();

  Run(kInsertAutoCustomer);
}

std::string SelectText(const char* sql) {
  Statement st(ResultsDatabase(), std::string_view(sql));
  return st.Step() ? st.ColumnUtf8(0) : std::string();
}

// Rebuilds a result table whose Measurement_ID is declared REAL with the
// column declared INTEGER, keeping its other columns exactly as the file has
// them and copying every row. All or nothing: one transaction, with foreign
// keys off for its duration (the way SQLite's documentation rebuilds a table),
// so rows are copied as they are; a failure leaves the old table in place.
void RebuildRealMeasurementColumn(const std::string& table) {
  std::string type = SelectText(
      ("SELECT upper(type) FROM pragma_table_info('" + table + "') WHERE name = 'Measurement_ID'").c_str());
  if (type != "REAL") return;
  std::string create =
      SelectText(("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'").c_str());
  const std::string realColumn = "Measurement_ID REAL";
  std::size_t at = create.find(realColumn);
  if (at == std::string::npos) return;
  create.replace(at, realColumn.size(), "Measurement_ID INTEGER");

  const std::string aside = table + "_real";
  Run("PRAGMA foreign_keys = OFF");
  bool ok = Run("BEGIN TRANSACTION") && Run(("ALTER TABLE " + table + " RENAME TO " + aside).c_str()) &&
            Run(create.c_str()) && Run(("INSERT INTO " + table + " SELECT * FROM " + aside).c_str()) &&
            Run(("DROP TABLE " + aside).c_str());
  if (ok) ok = Run("COMMIT");
  if (!ok) Run("ROLLBACK");
  Run("PRAGMA foreign_keys = ON");
}

// The text SQLite keeps in sqlite_master for a table made by `create`, a
// "CREATE TABLE IF NOT EXISTS name (...)" statement: the same text without
// "IF NOT EXISTS ".
std::string StoredCreateText(const char* create) {
  const std::string_view full(create);
  const std::string_view ifNotExists = "IF NOT EXISTS ";
  const std::size_t at = full.find(ifNotExists);
  if (at == std::string_view::npos) return std::string(full);
  return std::string(full.substr(0, at)) + std::string(full.substr(at + ifNotExists.size()));
}

// AUTOTest as the current layout creates it, with no index or trigger of its
// own: dropping and creating it again would give the same table.
bool AutoTestHasCurrentLayout() {
  const std::string sql =
      SelectText("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'AUTOTest'");
  if (sql != StoredCreateText(kCreateAutoTest)) return false;
  return SelectInt("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'AUTOTest' AND type != 'table'") == 0;
}

void UpgradeOldDatabase() {
  Run("ALTER TABLE AUTOStep ADD COLUMN AUTO_TEST_ID INTEGER");
  Run("ALTER TABLE AUTOStep ADD COLUMN LAST_EDIT INTEGER");
  Run("ALTER TABLE AUTOStep ADD COLUMN PRIORITY INTEGER");
  Run(kInsertAutoStepRow);

  // An AUTOTest without rows is rebuilt with the current layout; a missing
  // table counts -1 and is left to the create below. One that has the
  // current layout already, and nothing built on it, would be rebuilt into
  // exactly what it is: that costs two commits at every start and is skipped.
  if (SelectInt("SELECT COUNT(*) FROM AUTOTest;") == 0 && !AutoTestHasCurrentLayout()) {
    Run("DROP TABLE AUTOTest");
  }
  Run(kCreateAutoTest);
  Run("ALTER TABLE AUTOTest ADD COLUMN STD_TEST INTEGER");
  Run("ALTER TABLE AUTOTest ADD COLUMN TEST_CODE TEXT");

  Run("ALTER TABLE Measurement ADD COLUMN AUTO_TEST_ID INTEGER DEFAULT -1");
  Run("ALTER TABLE Measurement ADD COLUMN AUTO_TEST_ID_INSTANCE INTEGER DEFAULT -1");
  Run("ALTER TABLE Measurement ADD COLUMN AUTO_STEP_ID INTEGER DEFAULT -1");
  Run("ALTER TABLE Measurement ADD COLUMN AUTO_TEST_FINISHED INTEGER DEFAULT 0");
  Run("ALTER TABLE Measurement ADD COLUMN AUTO_TEST_SAVED INTEGER DEFAULT 0");
  Run("ALTER TABLE Measurement ADD COLUMN MEAS_PASSED INTEGER DEFAULT -1");
  Run("ALTER TABLE Measurement ADD COLUMN VISTORN_CODE INTEGER DEFAULT -1");
  Run("ALTER TABLE Measurement ADD COLUMN MARKER_2_ID INTEGER DEFAULT 0");

  // AUTOTESTResults and the function tables an older layout may lack.
  for (const char* sql : TablesInPlace([](const char* create, const store::ResultTableSchema* schema) {
         return schema ? schema->createdOnUpgrade : create == kCreateAutoTestResults;
       })) {
    Run(sql);
  }

  Run("ALTER TABLE Customer ADD COLUMN bar INTEGER");
  Run("ALTER TABLE Customer ADD COLUMN autoTest_counter INTEGER DEFAULT 1");
  Run(kInsertAutoCustomer);

  for (const store::RegisteredTable& t : store::RegisteredResultTables()) {
    if (t.schema.measurementIdOnceReal) RebuildRealMeasurementColumn(t.table);
  }
  CreateResultsIndexes(ResultsDatabase());
}

}  // namespace

// A new database is created whole or not at all: a start cut short half-way
// would otherwise leave the tables without their factory settings, and the
// next start, finding Settings, would never write them. One commit also
// syncs the file once instead of once for every table and setting. The
// foreign-key switch goes first: inside a transaction it does nothing.
//
// The function tables and their pages' settings are registered by the
// functions' folders: a program that reaches this step before registering
// them would make a database without them, which a later start, finding
// Settings, would never complete. Such a database is refused, untouched.
bool CreateOrUpgradeDatabase(std::optional<store::Transaction>& writes) {
  if (store::RegisteredResultTables().empty()) {
    platform::DebugOutA(
        "CreateOrUpgradeDatabase: no measurement function is registered; the database is left "
        "as it is.\n");
    writes.emplace();
    return false;
  }
  Run("PRAGMA foreign_keys = ON");
  writes.emplace();
  if (Run(kCreateSettings)) {
    NewDatabase = true;
    CreateNewDatabase();
    return true;
  }
  writes.reset();
  UpgradeOldDatabase();
  writes.emplace();
  return false;
}

bool CreateOrUpgradeDatabase() {
  std::optional<store::Transaction> writes;
  const bool created = CreateOrUpgradeDatabase(writes);
  // After an upgrade nothing is left to commit, and nothing to flush.
  if (writes->Commit() && created) FlushFlashDisk();
  return created;
}

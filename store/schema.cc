#include "store/schema.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/settings.h"

namespace {

#define FK_MEASUREMENT \
  ", FOREIGN KEY(Measurement_ID) REFERENCES Measurement(Measurement_ID) ON DELETE CASCADE ON UPDATE CASCADE"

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

const char kCreateRpe2Wire[] =
    "CREATE TABLE IF NOT EXISTS RPE2WIREResults (ID INTEGER PRIMARY KEY, Compensation INTEGER, "
    "CompensationValue REAL, Current INTEGER, Result_ID REAL, Limit_ID REAL, CurrentIM REAL, "
    "MODE INTEGER, TIMER_VALUE INTEGER, Result_TEXT TEXT, CompensationValue_TEXT TEXT, "
    "Current_TEXT TEXT, Limit_TEXT TEXT, CurrentIM_TEXT TEXT, Measurement_ID INTEGER, "
    "Limit_Type_TEXT TEXT, Limit_Z_Text TEXT, Fuse_Type_TEXT TEXT, Fuse_IN_Text TEXT, "
    "Length_Text TEXT, Section_TEXT TEXT, Material_TEXT TEXT, Limit_Type INTEGER, Limit_Z REAL, "
    "Fuse_Type INTEGER, Fuse_IN REAL, Lenght REAL, Section REAL, Material INTEGER" FK_MEASUREMENT
    ")";

const char kCreateRpe4Wire[] =
    "CREATE TABLE IF NOT EXISTS RPE4WIREResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Limit_ID REAL, CurrentIM REAL, MODE INTEGER, TIMER_VALUE INTEGER, Result_TEXT TEXT, "
    "Current_TEXT TEXT, Limit_TEXT TEXT, CurrentIM_TEXT TEXT, Measurement_ID INTEGER, "
    "Limit_Type_TEXT TEXT, Limit_Z_Text TEXT, Fuse_Type_TEXT TEXT, Fuse_IN_Text TEXT, "
    "Length_Text TEXT, Section_TEXT TEXT, Material_TEXT TEXT, Limit_Type INTEGER, Limit_Z REAL, "
    "Fuse_Type INTEGER, Fuse_IN REAL, Lenght REAL, Section REAL, Material INTEGER" FK_MEASUREMENT
    ")";

const char kCreateRcd[] =
    "CREATE TABLE IF NOT EXISTS RCDResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Result_RE REAL, Result_UC REAL, Result_IDELN REAL, Result_IDEL REAL, "
    "Result_T05IDELN REAL, Result_tKIDELN REAL, Result_tUC REAL, Type INTEGER, IDELN INTEGER, "
    "MODE INTEGER, Polarity INTEGER, Result_ID_TEXT TEXT, Result_RE_TEXT TEXT, "
    "Result_UC_TEXT TEXT, Result_IDELN_TEXT TEXT, Result_IDEL_TEXT TEXT, "
    "Result_T05IDELN_TEXT TEXT, Result_tKIDELN_TEXT TEXT, Result_tUC_TEXT TEXT, Type_TEXT TEXT, "
    "IDELN_TEXT TEXT, MODE_TEXT TEXT, Polarity_TEXT TEXT, Measurement_ID INTEGER, "
    "RCD_RESULT_STATE INTEGER, FREQ REAL, Delay_TEXT TEXT, Delay REAL, "
    "TripOutValue REAL" FK_MEASUREMENT ")";

const char kCreatePhaseRot[] =
    "CREATE TABLE IF NOT EXISTS PHASEROTResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Result_UL12 REAL, Result_UL23 REAL, Result_UL31 REAL, Limit1 INTEGER, "
    "Result_ID_TEXT TEXT, Result_UL12_TEXT TEXT, Result_UL23_TEXT TEXT, Result_UL31_TEXT TEXT, "
    "Limit_TEXT TEXT, Measurement_ID INTEGER" FK_MEASUREMENT ")";

const char kCreateRiso[] =
    "CREATE TABLE IF NOT EXISTS RISOResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Voltage INTEGER, Limit_ID REAL, MODE INTEGER, TIMER_VALUE INTEGER, UISON REAL, IISON REAL, "
    "Result_ID_TEXT TEXT, Voltage_TEXT TEXT, Limit_ID_TEXT TEXT, MODE_TEXT TEXT, "
    "TIMER_VALUE_TEXT TEXT, UISON_TEXT TEXT, IISON_TEXT TEXT, VPN REAL, V0nom REAL, "
    "VPN_TEXT TEXT, V0nom_TEXT TEXT, Measurement_ID INTEGER" FK_MEASUREMENT ")";

const char kCreateZline[] =
    "CREATE TABLE IF NOT EXISTS ZLINEResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Mode INTEGER, ULN REAL, ULPE REAL, IPSC REAL, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "Mode_TEXT TEXT, ULN_TEXT TEXT, ULPE_TEXT TEXT, IPSC_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Measurement_ID INTEGER, Limit_Type_TEXT TEXT, Limit_IN_Text TEXT, Limit_IB_Text TEXT, "
    "Material_TEXT TEXT, Material_TYPE_TEXT TEXT, Length_Text TEXT, Section_TEXT TEXT, "
    "Limit_Type INTEGER, Limit_IN REAL, Limit_IB REAL, Material INTEGER, Material_TYPE INTEGER, "
    "Length REAL, T_TES_IN REAL, T_SET_Text TEXT, Section REAL, PROT_Type_TEXT TEXT, "
    "PROT_Type INTEGER, FREQ REAL, LOOPR REAL, LOOPX REAL, Result_State INTEGER, "
    "CONDUCTORS INTEGER, CONDUCTORS_TEXT TEXT" FK_MEASUREMENT ")";

const char kCreateUres[] =
    "CREATE TABLE IF NOT EXISTS URESResults (ID INTEGER PRIMARY KEY, Result_ID REAL, Mode REAL, "
    "URES REAL, TRES REAL, Measurement_ID INTEGER, Limit_U REAL, Limit_t REAL, "
    "Connection INTEGER, Result_ID_TEXT TEXT, Mode_TEXT TEXT, URES_TEXT TEXT, TRES_TEXT TEXT, "
    "Limit_U_TEXT TEXT, Limit_t_TEXT TEXT, Connection_TEXT TEXT, UInput REAL, Utrigger REAL, "
    "UTRIGGER_TEXT TEXT, UINPUT_TEXT TEXT, ResState INTEGER, URES_UNIT TEXT" FK_MEASUREMENT ")";

// Measurement_ID is INTEGER, like every other child key: SQLite refuses a REAL
// child key against the INTEGER PRIMARY KEY of Measurement ("FOREIGN KEY
// constraint failed") while foreign keys are on, so a REAL column could never
// hold a result. Databases that still have REAL are rebuilt at start-up.
const char kCreateHvFlash[] =
    "CREATE TABLE IF NOT EXISTS HVFlashResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "UTEST_LIMIT REAL, UTEST REAL, ILEAK REAL, MODE INTEGER, TIMER_VALUE INTEGER, "
    "ITChar INTEGER, Measurement_ID INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "UTEST_LIMIT_TEXT TEXT, UTEST_TEXT TEXT, ILEAK_TEXT TEXT, MODE_TEXT TEXT, "
    "TIMER_VALUE_TEXT TEXT, ITChar_TEXT TEXT, Measurement_ID_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Vlast REAL, TimeMeasured INTEGER, V0 REAL, RisingTime INTEGER, VHoldTime REAL, "
    "ResultOutCome INTEGER" FK_MEASUREMENT ")";

const char kCreatePower[] =
    "CREATE TABLE IF NOT EXISTS POWERResults (ID INTEGER PRIMARY KEY, Result_ID REAL, PF REAL, "
    "IPE REAL, P REAL, ULN REAL, IL REAL, MODE INTEGER, TIMER_VALUE INTEGER, "
    "Measurement_ID INTEGER, Limit_W REAL, Limit_PE REAL, POLARITY INTEGER, "
    "Result_ID_TEXT TEXT, PF_TEXT TEXT, IPE_TEXT TEXT, P_TEXT TEXT, ULN_TEXT TEXT, "
    "IL_TEXT TEXT, MODE_TEXT TEXT, TIMER_VALUE_TEXT TEXT, Limit_W_TEXT TEXT, "
    "Limit_PE_TEXT TEXT, POLARITY_TEXT TEXT, VA_MIN FLOAT, VA_AVG FLOAT, VA_MAX FLOAT, "
    "VA_MIN_T TEXT, VA_AVG_T TEXT, VA_MAX_T TEXT, ULN_MIN FLOAT, ULN_AVG FLOAT, ULN_MAX FLOAT, "
    "ULN_MIN_T TEXT, ULN_AVG_T TEXT, ULN_MAX_T TEXT, IL_MIN FLOAT, IL_AVG FLOAT, IL_MAX FLOAT, "
    "IL_MIN_T TEXT, IL_AVG_T TEXT, IL_MAX_T TEXT, W_MIN FLOAT, W_AVG FLOAT, W_MAX FLOAT, "
    "W_MIN_T TEXT, W_AVG_T TEXT, W_MAX_T TEXT, PF_MIN FLOAT, PF_AVG FLOAT, PF_MAX FLOAT, "
    "PF_MIN_T TEXT, PF_AVG_T TEXT, PF_MAX_T TEXT, IPE_MIN FLOAT, IPE_AVG FLOAT, IPE_MAX FLOAT, "
    "IPE_MIN_T TEXT, IPE_AVG_T TEXT, IPE_MAX_T TEXT" FK_MEASUREMENT ")";

const char kCreateClamp[] =
    "CREATE TABLE IF NOT EXISTS CLAMPResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Range INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, Range_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Measurement_ID INTEGER" FK_MEASUREMENT ")";

const char kCreateRa[] =
    "CREATE TABLE IF NOT EXISTS RAResults (ID INTEGER PRIMARY KEY, Result_ID REAL, Mode INTEGER, "
    "ULN REAL, ULPE REAL, IPSC REAL, Limit_ID REAL, Result_ID_TEXT TEXT, Mode_TEXT TEXT, "
    "ULN_TEXT TEXT, ULPE_TEXT TEXT, IPSC_TEXT TEXT, Limit_ID_TEXT TEXT, Measurement_ID INTEGER, "
    "nominalCurrent INTEGER, nominalCurrent_TEXT TEXT, FREQ REAL" FK_MEASUREMENT ")";

const char kCreateAutoTestResults[] =
    "CREATE TABLE IF NOT EXISTS AUTOTESTResults (ID INTEGER PRIMARY KEY, NAME TEXT, "
    "ALL_STEPS_NUM INTEGER, CURR_STEP_NUM INTEGER, PASS_STEP_NUM INTEGER, "
    "FAIL_STEP_NUM INTEGER, Measurement_ID INTEGER, LAST_EDIT INTEGER, "
    "NAME_AUTO_TEST TEXT" FK_MEASUREMENT ")";

const char kCreateVisualInsp[] =
    "CREATE TABLE IF NOT EXISTS VISUAL_INSPResults (ID INTEGER PRIMARY KEY, NAME TEXT, "
    "RESULT_1 INTEGER, RESULT_2 INTEGER, RESULT_3 INTEGER, RESULT_F_1 INTEGER, "
    "Measurement_ID INTEGER" FK_MEASUREMENT ")";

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

const char kCreateLeak[] =
    "CREATE TABLE IF NOT EXISTS LEAKResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "MODE INTEGER, TEXT_MODE TEXT, Range INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "Range_TEXT TEXT, Limit_ID_TEXT TEXT, POLARITY INTEGER, POLARITY_TEXT TEXT, "
    "Measurement_ID INTEGER, voltage REAL, voltage_TEXT TEXT" FK_MEASUREMENT ")";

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

void CreateNewDatabase() {
  const char* const tables[] = {
      kCreateCustomer,       kCreateLocation,      kCreateDepartment,  kCreateMeasurement,
      kCreateRpe2Wire,       kCreateRpe4Wire,      kCreateRcd,         kCreatePhaseRot,
      kCreateRiso,           kCreateZline,         kCreateUres,        kCreateHvFlash,
      kCreatePower,          kCreateClamp,         kCreateRa,          kCreateAutoTestResults,
      kCreateVisualInsp,     kCreateOperator,      kCreateStandardLimits,
      kCreateStandardTimers, kCreateTranslations,  kCreateLeak,        kCreateAutoStep,
  };
  for (const char* sql : tables) Run(sql);
  CreateResultsIndexes(ResultsDatabase());
  Run(kInsertAutoStepRow);
  Run(kCreateAutoTest);

  WriteDefaultMeasurementPageSettings();
  WriteDefaultStartPageAndLevelNames();
  InsertDefaultOperator();
  WriteDefaultLanguage();
  WriteDefaultSafetySetting();
  WriteDefaultVoltageSettings();
  WriteDefaultTesterIdentity();
  WriteDefaultLeakSettings();
  WriteDefaultMeasurementCounter();
  WriteDefaultLanguage();
  WriteDefaultSoundSetting();

  Run(kInsertAutoCustomer);
}

std::string SelectText(const char* sql) {
  Statement st(ResultsDatabase(), std::string_view(sql));
  return st.Step() ? st.ColumnUtf8(0) : std::string();
}

// Rebuilds an HVFlashResults whose Measurement_ID is declared REAL with the
// column declared INTEGER, keeping its other columns exactly as the file has
// them and copying every row. All or nothing: one transaction, with foreign
// keys off for its duration (the way SQLite's documentation rebuilds a table),
// so rows are copied as they are; a failure leaves the old table in place.
void RebuildHvFlashMeasurementColumn() {
  std::string type = SelectText(
      "SELECT upper(type) FROM pragma_table_info('HVFlashResults') WHERE name = "
      "'Measurement_ID'");
  if (type != "REAL") return;
  std::string create =
      SelectText("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'HVFlashResults'");
  const std::string realColumn = "Measurement_ID REAL";
  std::size_t at = create.find(realColumn);
  if (at == std::string::npos) return;
  create.replace(at, realColumn.size(), "Measurement_ID INTEGER");

  Run("PRAGMA foreign_keys = OFF");
  bool ok = Run("BEGIN TRANSACTION") &&
            Run("ALTER TABLE HVFlashResults RENAME TO HVFlashResults_real") &&
            Run(create.c_str()) &&
            Run("INSERT INTO HVFlashResults SELECT * FROM HVFlashResults_real") &&
            Run("DROP TABLE HVFlashResults_real");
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

  Run(kCreateAutoTestResults);
  Run(kCreateVisualInsp);

  Run("ALTER TABLE Customer ADD COLUMN bar INTEGER");
  Run("ALTER TABLE Customer ADD COLUMN autoTest_counter INTEGER DEFAULT 1");
  Run(kInsertAutoCustomer);

  RebuildHvFlashMeasurementColumn();
  CreateResultsIndexes(ResultsDatabase());
}

}  // namespace

// A new database is created whole or not at all: a start cut short half-way
// would otherwise leave the tables without their factory settings, and the
// next start, finding Settings, would never write them. One commit also
// syncs the file once instead of once for every table and setting. The
// foreign-key switch goes first: inside a transaction it does nothing.
bool CreateOrUpgradeDatabase(std::optional<store::Transaction>& writes) {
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

// The results database is read by stored files, the remote library and the PC
// application: its layout, stored setting texts and special rows are checked
// here against known answers.
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "app/registration.h"
#include "store/operators.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/device_db.h"

namespace {

// The layout of a new database: table, foreign key ("column>table.column" or
// empty) and the columns as "name TYPE [NOT NULL] [PRIMARY KEY] [DEFAULT v]".
struct GoldenTable {
  const char* name;
  // For example "Customer_ID>Customer.Customer_ID": the part before ">" is this table's own
  // column, the rest is the parent table and its column. One entry can describe at most one key.
  const char* foreignKey;
  // Entries are separated by "|" and their words by single spaces. A DEFAULT clause must come last
  // in its entry, because ExpectedInfo takes the whole rest of the text as the default value.
  const char* columns;
};

// The order of the entries is part of the check: the table names are compared in creation order
// and the columns in declaration order. A new table or column therefore goes in at the place where
// the schema step creates it, and a new table also changes the count of 25 further down.
const GoldenTable kGolden[] = {
    {"Settings", "",
     "SettingID INTEGER NOT NULL PRIMARY KEY|SettingValue VARCHAR(40)"},
    {"Customer", "",
     "Customer_ID INTEGER PRIMARY KEY|Customer_name TEXT|last_save INTEGER|last_recall INTEGER|Level_2_Text TEXT|Level_3_Text TEXT|Comment_Text TEXT|last_counter INTEGER|bar INTEGER|autoTest_counter INTEGER"},
    {"Location", "",
     "Location_ID INTEGER PRIMARY KEY|Location_name TEXT|last_save INTEGER|last_recall INTEGER"},
    {"Department", "",
     "Department_ID INTEGER PRIMARY KEY|Department_name TEXT|last_save INTEGER|last_recall INTEGER|last_counter INTEGER"},
    {"Measurement", "Customer_ID>Customer.Customer_ID",
     "Measurement_ID INTEGER PRIMARY KEY|Measurement_Counter INTEGER|Measurement_Type INTEGER|Operator_name TEXT|DateTime TEXT|Customer_ID INTEGER|last_save INTEGER|last_recall INTEGER|Comment TEXT|Marker_2_Text TEXT|Marker_3_Text TEXT|SAFETY_HEADER BLOB|MEASUREMENT_HEX BLOB|TIME_MEASURED INTEGER|FOLDER_NAME TEXT|AUTO_TEST_ID INTEGER DEFAULT -1|AUTO_TEST_ID_INSTANCE INTEGER DEFAULT -1|AUTO_STEP_ID INTEGER DEFAULT -1|AUTO_TEST_FINISHED INTEGER DEFAULT 0|AUTO_TEST_SAVED INTEGER DEFAULT 0|MEAS_PASSED INTEGER DEFAULT -1|VISTORN_CODE INTEGER DEFAULT -1|MARKER_2_ID INTEGER DEFAULT 0"},
    {"RPE2WIREResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Compensation INTEGER|CompensationValue REAL|Current INTEGER|Result_ID REAL|Limit_ID REAL|CurrentIM REAL|MODE INTEGER|TIMER_VALUE INTEGER|Result_TEXT TEXT|CompensationValue_TEXT TEXT|Current_TEXT TEXT|Limit_TEXT TEXT|CurrentIM_TEXT TEXT|Measurement_ID INTEGER|Limit_Type_TEXT TEXT|Limit_Z_Text TEXT|Fuse_Type_TEXT TEXT|Fuse_IN_Text TEXT|Length_Text TEXT|Section_TEXT TEXT|Material_TEXT TEXT|Limit_Type INTEGER|Limit_Z REAL|Fuse_Type INTEGER|Fuse_IN REAL|Lenght REAL|Section REAL|Material INTEGER"},
    {"RPE4WIREResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Limit_ID REAL|CurrentIM REAL|MODE INTEGER|TIMER_VALUE INTEGER|Result_TEXT TEXT|Current_TEXT TEXT|Limit_TEXT TEXT|CurrentIM_TEXT TEXT|Measurement_ID INTEGER|Limit_Type_TEXT TEXT|Limit_Z_Text TEXT|Fuse_Type_TEXT TEXT|Fuse_IN_Text TEXT|Length_Text TEXT|Section_TEXT TEXT|Material_TEXT TEXT|Limit_Type INTEGER|Limit_Z REAL|Fuse_Type INTEGER|Fuse_IN REAL|Lenght REAL|Section REAL|Material INTEGER"},
    {"RCDResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Result_RE REAL|Result_UC REAL|Result_IDELN REAL|Result_IDEL REAL|Result_T05IDELN REAL|Result_tKIDELN REAL|Result_tUC REAL|Type INTEGER|IDELN INTEGER|MODE INTEGER|Polarity INTEGER|Result_ID_TEXT TEXT|Result_RE_TEXT TEXT|Result_UC_TEXT TEXT|Result_IDELN_TEXT TEXT|Result_IDEL_TEXT TEXT|Result_T05IDELN_TEXT TEXT|Result_tKIDELN_TEXT TEXT|Result_tUC_TEXT TEXT|Type_TEXT TEXT|IDELN_TEXT TEXT|MODE_TEXT TEXT|Polarity_TEXT TEXT|Measurement_ID INTEGER|RCD_RESULT_STATE INTEGER|FREQ REAL|Delay_TEXT TEXT|Delay REAL|TripOutValue REAL"},
    {"PHASEROTResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Result_UL12 REAL|Result_UL23 REAL|Result_UL31 REAL|Limit1 INTEGER|Result_ID_TEXT TEXT|Result_UL12_TEXT TEXT|Result_UL23_TEXT TEXT|Result_UL31_TEXT TEXT|Limit_TEXT TEXT|Measurement_ID INTEGER"},
    {"RISOResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Voltage INTEGER|Limit_ID REAL|MODE INTEGER|TIMER_VALUE INTEGER|UISON REAL|IISON REAL|Result_ID_TEXT TEXT|Voltage_TEXT TEXT|Limit_ID_TEXT TEXT|MODE_TEXT TEXT|TIMER_VALUE_TEXT TEXT|UISON_TEXT TEXT|IISON_TEXT TEXT|VPN REAL|V0nom REAL|VPN_TEXT TEXT|V0nom_TEXT TEXT|Measurement_ID INTEGER"},
    {"ZLINEResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Mode INTEGER|ULN REAL|ULPE REAL|IPSC REAL|Limit_ID REAL|Result_ID_TEXT TEXT|Mode_TEXT TEXT|ULN_TEXT TEXT|ULPE_TEXT TEXT|IPSC_TEXT TEXT|Limit_ID_TEXT TEXT|Measurement_ID INTEGER|Limit_Type_TEXT TEXT|Limit_IN_Text TEXT|Limit_IB_Text TEXT|Material_TEXT TEXT|Material_TYPE_TEXT TEXT|Length_Text TEXT|Section_TEXT TEXT|Limit_Type INTEGER|Limit_IN REAL|Limit_IB REAL|Material INTEGER|Material_TYPE INTEGER|Length REAL|T_TES_IN REAL|T_SET_Text TEXT|Section REAL|PROT_Type_TEXT TEXT|PROT_Type INTEGER|FREQ REAL|LOOPR REAL|LOOPX REAL|Result_State INTEGER|CONDUCTORS INTEGER|CONDUCTORS_TEXT TEXT"},
    {"URESResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Mode REAL|URES REAL|TRES REAL|Measurement_ID INTEGER|Limit_U REAL|Limit_t REAL|Connection INTEGER|Result_ID_TEXT TEXT|Mode_TEXT TEXT|URES_TEXT TEXT|TRES_TEXT TEXT|Limit_U_TEXT TEXT|Limit_t_TEXT TEXT|Connection_TEXT TEXT|UInput REAL|Utrigger REAL|UTRIGGER_TEXT TEXT|UINPUT_TEXT TEXT|ResState INTEGER|URES_UNIT TEXT"},
    {"HVFlashResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|UTEST_LIMIT REAL|UTEST REAL|ILEAK REAL|MODE INTEGER|TIMER_VALUE INTEGER|ITChar INTEGER|Measurement_ID INTEGER|Limit_ID REAL|Result_ID_TEXT TEXT|UTEST_LIMIT_TEXT TEXT|UTEST_TEXT TEXT|ILEAK_TEXT TEXT|MODE_TEXT TEXT|TIMER_VALUE_TEXT TEXT|ITChar_TEXT TEXT|Measurement_ID_TEXT TEXT|Limit_ID_TEXT TEXT|Vlast REAL|TimeMeasured INTEGER|V0 REAL|RisingTime INTEGER|VHoldTime REAL|ResultOutCome INTEGER"},
    {"POWERResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|PF REAL|IPE REAL|P REAL|ULN REAL|IL REAL|MODE INTEGER|TIMER_VALUE INTEGER|Measurement_ID INTEGER|Limit_W REAL|Limit_PE REAL|POLARITY INTEGER|Result_ID_TEXT TEXT|PF_TEXT TEXT|IPE_TEXT TEXT|P_TEXT TEXT|ULN_TEXT TEXT|IL_TEXT TEXT|MODE_TEXT TEXT|TIMER_VALUE_TEXT TEXT|Limit_W_TEXT TEXT|Limit_PE_TEXT TEXT|POLARITY_TEXT TEXT|VA_MIN FLOAT|VA_AVG FLOAT|VA_MAX FLOAT|VA_MIN_T TEXT|VA_AVG_T TEXT|VA_MAX_T TEXT|ULN_MIN FLOAT|ULN_AVG FLOAT|ULN_MAX FLOAT|ULN_MIN_T TEXT|ULN_AVG_T TEXT|ULN_MAX_T TEXT|IL_MIN FLOAT|IL_AVG FLOAT|IL_MAX FLOAT|IL_MIN_T TEXT|IL_AVG_T TEXT|IL_MAX_T TEXT|W_MIN FLOAT|W_AVG FLOAT|W_MAX FLOAT|W_MIN_T TEXT|W_AVG_T TEXT|W_MAX_T TEXT|PF_MIN FLOAT|PF_AVG FLOAT|PF_MAX FLOAT|PF_MIN_T TEXT|PF_AVG_T TEXT|PF_MAX_T TEXT|IPE_MIN FLOAT|IPE_AVG FLOAT|IPE_MAX FLOAT|IPE_MIN_T TEXT|IPE_AVG_T TEXT|IPE_MAX_T TEXT"},
    {"CLAMPResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Range INTEGER|Limit_ID REAL|Result_ID_TEXT TEXT|Range_TEXT TEXT|Limit_ID_TEXT TEXT|Measurement_ID INTEGER"},
    {"RAResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|Mode INTEGER|ULN REAL|ULPE REAL|IPSC REAL|Limit_ID REAL|Result_ID_TEXT TEXT|Mode_TEXT TEXT|ULN_TEXT TEXT|ULPE_TEXT TEXT|IPSC_TEXT TEXT|Limit_ID_TEXT TEXT|Measurement_ID INTEGER|nominalCurrent INTEGER|nominalCurrent_TEXT TEXT|FREQ REAL"},
    {"AUTOTESTResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|NAME TEXT|ALL_STEPS_NUM INTEGER|CURR_STEP_NUM INTEGER|PASS_STEP_NUM INTEGER|FAIL_STEP_NUM INTEGER|Measurement_ID INTEGER|LAST_EDIT INTEGER|NAME_AUTO_TEST TEXT"},
    {"VISUAL_INSPResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|NAME TEXT|RESULT_1 INTEGER|RESULT_2 INTEGER|RESULT_3 INTEGER|RESULT_F_1 INTEGER|Measurement_ID INTEGER"},
    {"Operator", "",
     "Operator_ID INTEGER PRIMARY KEY|Operator_Name TEXT collate nocase|last_used INTEGER"},
    {"StandardLimits", "",
     "ID INTEGER PRIMARY KEY|LimitValue REAL|MenuID INTEGER|ButtonID INTEGER|Last_Selected INTEGER|Protected INTEGER"},
    {"StandardTimers", "",
     "ID INTEGER PRIMARY KEY|TimerValue INTEGER|MenuID INTEGER|ButtonID INTEGER|Last_Selected INTEGER|Protected INTEGER"},
    {"Translations", "",
     "ID INTEGER PRIMARY KEY|LANG1 TEXT|LANG2 TEXT|LANG3 TEXT|LANG4 TEXT|LANG5 TEXT|LANG6 TEXT|LANG7 TEXT|DESCRIPTION TEXT"},
    {"LEAKResults", "Measurement_ID>Measurement.Measurement_ID",
     "ID INTEGER PRIMARY KEY|Result_ID REAL|MODE INTEGER|TEXT_MODE TEXT|Range INTEGER|Limit_ID REAL|Result_ID_TEXT TEXT|Range_TEXT TEXT|Limit_ID_TEXT TEXT|POLARITY INTEGER|POLARITY_TEXT TEXT|Measurement_ID INTEGER|voltage REAL|voltage_TEXT TEXT"},
    {"AUTOStep", "",
     "ID INTEGER PRIMARY KEY|TYPE INTEGER|F_PARAM1_NAME TEXT|F_PARAM1_VALUE REAL|F_PARAM2_NAME TEXT|F_PARAM2_VALUE REAL|F_PARAM3_NAME TEXT|F_PARAM3_VALUE REAL|F_PARAM4_NAME TEXT|F_PARAM4_VALUE REAL|F_PARAM5_NAME TEXT|F_PARAM5_VALUE REAL|F_PARAM6_NAME TEXT|F_PARAM6_VALUE REAL|F_PARAM7_NAME TEXT|F_PARAM7_VALUE REAL|F_PARAM8_NAME TEXT|F_PARAM8_VALUE REAL|F_PARAM9_NAME TEXT|F_PARAM9_VALUE REAL|F_PARAM10_NAME TEXT|F_PARAM10_VALUE REAL|I_PARAM1_NAME TEXT|I_PARAM1_VALUE REAL|I_PARAM2_NAME TEXT|I_PARAM2_VALUE REAL|I_PARAM3_NAME TEXT|I_PARAM3_VALUE REAL|I_PARAM4_NAME TEXT|I_PARAM4_VALUE REAL|I_PARAM5_NAME TEXT|I_PARAM5_VALUE REAL|I_PARAM6_NAME TEXT|I_PARAM6_VALUE REAL|I_PARAM7_NAME TEXT|I_PARAM7_VALUE REAL|I_PARAM8_NAME TEXT|I_PARAM8_VALUE REAL|I_PARAM9_NAME TEXT|I_PARAM9_VALUE REAL|I_PARAM10_NAME TEXT|I_PARAM10_VALUE REAL|AUTO_TEST_ID INTEGER|LAST_EDIT INTEGER|PRIORITY INTEGER"},
    {"AUTOTest", "",
     "ID INTEGER PRIMARY KEY|NAME TEXT|TEST1_ID INTEGER|TEST2_ID INTEGER|TEST3_ID INTEGER|TEST4_ID INTEGER|TEST5_ID INTEGER|TEST6_ID INTEGER|TEST7_ID INTEGER|TEST8_ID INTEGER|TEST9_ID INTEGER|TEST10_ID INTEGER|LAST_EDIT INTEGER|LAST_USED INTEGER|STD_TEST INTEGER|TEST_CODE TEXT"},
};

// Empty parts between two separators are kept, so field positions stay right: "a||b" gives "a",
// "", "b". An empty string gives no parts, and a separator at the very end adds no empty last
// part.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// "name TYPE ..." as PRAGMA table_info reports it: name|type|notnull|dflt|pk.
std::string ExpectedInfo(const std::string& column) {
  // "SettingID INTEGER NOT NULL PRIMARY KEY" becomes "SettingID|INTEGER|1|NULL|1", and
  // "AUTO_TEST_ID INTEGER DEFAULT -1" becomes "AUTO_TEST_ID|INTEGER|0|-1|0".
  auto words = Split(column, ' ');
  // Just the second word is the type. For "TEXT collate nocase" the collation is dropped, since
  // table_info does not report it; the test checks it with a query on Operator instead.
  std::string type = words.size() > 1 ? words[1] : "";
  // Stored as int so that to_string gives the "0" or "1" that SQLite reports. A plain INTEGER
  // PRIMARY KEY is reported with notnull 0, so the flag follows the written NOT NULL and is not
  // derived from the key.
  int notNull = column.find(" NOT NULL") != std::string::npos;
  int pk = column.find(" PRIMARY KEY") != std::string::npos;
  // A column without a default has a null dflt field, which Rows prints as the word NULL.
  std::string dflt = "NULL";
  auto d = column.find(" DEFAULT ");
  // The 9 is the length of " DEFAULT " with both its spaces, so the text starts at the value
  // itself, such as "-1".
  if (d != std::string::npos) dflt = column.substr(d + 9);
  return words[0] + "|" + type + "|" + std::to_string(notNull) + "|" + dflt + "|" +
         std::to_string(pk);
}

std::vector<std::string> TableInfo(const std::string& table) {
  std::vector<std::string> out;
  for (const std::string& row : StoreTest::Rows("PRAGMA table_info(" + table + ")")) {
    auto f = Split(row, '|');  // cid|name|type|notnull|dflt|pk
    // The cid in f[0] is left out because the position in the vector already shows it. SQLite
    // reports pk as the column's place within the key, counted from 1, so each value other than 0
    // is folded to 1.
    out.push_back(f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4] + "|" + (f[5] == "0" ? "0" : "1"));
  }
  return out;
}

using SchemaTest = StoreTest;

TEST_F(SchemaTest, NewDatabaseHasExactlyTheTablesColumnsAndTypes) {
  StartDatabase();
  EXPECT_TRUE(NewDatabase);

  std::vector<std::string> expectedNames;
  for (const GoldenTable& t : kGolden) expectedNames.push_back(t.name);
  // Ordering sqlite_master by rowid gives the tables as they were created. The comparison is
  // exact, so an extra table fails too, including the sqlite_sequence table that SQLite adds once
  // a column uses AUTOINCREMENT.
  EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
            expectedNames);

  for (const GoldenTable& t : kGolden) {
    std::vector<std::string> expected;
    for (const std::string& c : Split(t.columns, '|')) expected.push_back(ExpectedInfo(c));
    // Compares whole vectors, so a moved column fails just like a missing one. Order matters to
    // statements that rely on position, such as the Customer inserts in the cascade test.
    EXPECT_EQ(TableInfo(t.name), expected) << "table " << t.name;

    std::vector<std::string> fk;
    if (*t.foreignKey) {
      auto a = Split(t.foreignKey, '>');
      auto b = Split(a[1], '.');
      fk.push_back(b[0] + "|" + a[0] + "|" + b[1] + "|CASCADE|CASCADE");
    }
    std::vector<std::string> actual;
    for (const std::string& row : Rows(std::string("PRAGMA foreign_key_list(") + t.name + ")")) {
      auto f = Split(row, '|');  // id|seq|table|from|to|on_update|on_delete|match
      // The id, seq and match fields are left out of the comparison. A second key on the table
      // would add another row here and fail.
      actual.push_back(f[2] + "|" + f[3] + "|" + f[4] + "|" + f[5] + "|" + f[6]);
    }
    EXPECT_EQ(actual, fk) << "foreign key of " << t.name;
  }
  // Operator names compare without regard to case.
  EXPECT_EQ(One("SELECT COUNT(*) FROM Operator WHERE Operator_Name = 'DEFAULT'"), "1");
}

TEST_F(SchemaTest, NewDatabaseHoldsTheBuiltInRowsAndDefaultOperator) {
  StartDatabase();
  std::string autoStep = "-1";
  // AUTOStep has 45 columns: ID, TYPE, 20 name and value pairs, and three closing ones. The
  // built-in row sets just the ID to -1, which leaves 44 nulls. A new column in that table changes
  // this number.
  for (int i = 0; i < 44; ++i) autoStep += "|NULL";
  EXPECT_EQ(Rows("SELECT * FROM AUTOStep"), std::vector<std::string>{autoStep});
  // The three level and comment texts are empty strings, not nulls, which would print as NULL. The
  // closing 1 is autoTest_counter.
  EXPECT_EQ(Rows("SELECT * FROM Customer"),
            std::vector<std::string>{"-1|auto|0|0||||0|0|1"});
  EXPECT_EQ(Rows("SELECT * FROM Operator"), std::vector<std::string>{"1|Default|1"});
  for (const char* empty : {"Location", "Department", "Measurement", "StandardTimers",
                            "Translations", "AUTOTest"}) {
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + empty), "0") << empty;
  }
}

// Every factory setting of a new database, as the stored text and its type.
TEST_F(SchemaTest, NewDatabaseStoresEveryFactorySettingAsExactText) {
  StartDatabase();
  // Written as "id|value", one per row, for 0 to 85 without 29. The six decimals are part of the
  // stored text: a number 5.0 put into this VARCHAR column would be turned into "5.0", so
  // "5.000000" has to be formatted before it is stored. Settings 70 and 72 are empty strings, not
  // nulls.
  const char* const expected[] = {
      "0|0",       "1|30",       "2|0",         "3|0",         "4|5.000000",  "5|0.000000",
      "6|0",       "7|30",       "8|5.000000",  "9|0",         "10|1",        "11|1",
      "12|0",      "13|30",      "14|2",        "15|5.000000", "16|5",        "17|10.000000",
      "18|0.000000", "19|7",     "20|0",        "21|1",        "22|0",        "23|500",
      "24|5.000000", "25|1",     "26|5.000000", "27|5.000000", "28|0",        "30|30",
      "31|30",     "32|10.000000", "33|55",     "34|CUSTOMER", "35|LOCATION", "36|MACHINE",
      "37|0",      "38|0",       "39|0",        "40|0",        "41|0",        "42|5.000000",
      "43|0",      "44|\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db", "45|5.000000", "46|5.000000",
      "47|5.000000", "48|0",     "49|0",        "50|0",        "51|0.000000", "52|0",
      "53|1",      "54|0",       "55|0",        "56|2",        "57|0",        "58|0",
      "59|2",      "60|0",       "61|0",        "62|0",        "63|0",        "64|1",
      "65|0",      "66|0",       "67|0.000000", "68|0.000000", "69|0",        "70|",
      "71|B03.M01.V01", "72|",   "73|MELKRIS3", "74|22",       "75|4",        "76|2013",
      "77|15",     "78|0",       "79|0",        "80|1",        "81|1",        "82|2",
      "83|1",      "84|1",       "85|1",
  };
  EXPECT_EQ(Rows("SELECT SettingID, SettingValue FROM Settings ORDER BY SettingID"),
            std::vector<std::string>(std::begin(expected), std::end(expected)));
  // One distinct type over the whole table means that no value is a null or a blob, either of
  // which the column's text affinity would leave as it is.
  EXPECT_EQ(Rows("SELECT DISTINCT typeof(SettingValue) FROM Settings"),
            std::vector<std::string>{"text"});
  // The writers built the counter record of the running program.
  EXPECT_EQ(StoredCountSetting()->GetValue(), 1);
  // These read through the program's setting records instead of SQL, and must agree with the rows
  // "53|1" and "35|LOCATION" above.
  EXPECT_EQ(GetIntSetting(53)->GetValue(), 1);
  EXPECT_EQ(std::u16string(GetStringSetting(35)->GetText()), u"LOCATION");
  // There is no row 29 in a new database; its record still exists and reads as 0.
  EXPECT_EQ(GetIntSetting(29)->GetValue(), 0);
}

// The factory settings of a new database are written in the order every
// device's file was built in: the writers each function registers with its
// folder take their places among the store's own.
TEST_F(SchemaTest, NewDatabaseWritesItsFactorySettingsInTheirOrder) {
  // Registration must come before the schema step, because the functions bring their own setting
  // writers. The start is done by hand here so that the trace covers the schema step alone.
  RegisterMeasurementFunctions();
  ASSERT_TRUE(OpenResultsDatabase());
  std::vector<std::string> statements;
  {
    // The order has to be caught while the statements run. SettingID is the table's rowid, so the
    // finished table keeps its rows by ID and no longer shows which was inserted first. The texts
    // are copied out before the trace ends with this block.
    testing_support::StatementTrace trace;
    ASSERT_TRUE(CreateOrUpgradeDatabase());
    statements = trace.Texts();
  }
  // Holds 86 entries: the 85 settings of the test above plus the insert into Operator, which
  // appears under its table name. The first eleven lines stand for one function each. IDs are not
  // sorted within a line, for example 5 before 3 and 18 before 17, so they must not be tidied into
  // numeric order.
  const std::vector<std::string> expected = {
      // the function pages: 2-wire and 4-wire continuity, RCD, insulation,
      // loop, residual voltage, HV, power, clamp, phase, earth resistance
      "0", "1", "2", "5", "3", "4", "50", "51", "57", "58", "59", "69",
      "6", "7", "8", "52", "55", "56",
      "9", "10", "11", "38", "49",
      "12", "13", "14", "15",
      "16", "18", "17", "32", "39", "60", "61", "62", "63", "64", "65", "68", "67", "66",
      "19", "20", "21", "40",
      "22", "23", "24", "30", "37",
      "25", "26", "27", "31", "43",
      "84", "85", "28", "45", "46", "47",
      "41",
      "42", "80",
      // start page and level captions, the operator, language, SAFETY,
      // voltages, tester identity, leakage page, counter, sound
      "33", "34", "35", "36", "Operator", "44", "82", "48", "53", "54",
      "70", "71", "72", "73", "74", "75", "76", "77", "78", "79", "81", "83"};
  EXPECT_EQ(InsertedSettings(statements), expected);
}

// A program that reaches the schema step without registering the
// measurement functions (a tool, a test, a bench) would make a database
// without their tables and page settings, which no later start completes:
// the store refuses it and leaves the file empty.
TEST_F(SchemaTest, AProgramWithoutTheFunctionsIsRefusedAndLeavesTheFileEmpty) {
  // A separate program is needed because registrations made in this process would be copied by a
  // plain fork; exec starts with a fresh memory image. The environment is kept, and with it
  // KALVOR_ROOT, under which the child opens its database.
  const std::string program = testing_support::BinDir() + "/store_schema_child";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The path is given twice, as the file to run and as argv[0]. The list must end with a null of
    // pointer type, hence the cast. The call returns only if it fails.
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Leaves at once without running the exit handlers or flushing the buffers copied from the
    // parent, and keeps the child from going on with the tests. The code 127 differs from the
    // child program's own 0, 1 and 100.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only after a normal exit; a child ended by a signal stops the test
  // here with its raw status.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // The codes 1, 100 and 127 all fail here, and the printed number tells a reported new database
  // from one that did not open and from a program that did not start.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the schema step reported a new database";
  // Counts without a type filter, so a leftover index, view or trigger would be noticed as well as
  // a table.
  EXPECT_EQ(testing_support::QueryDevice(root_, "SELECT COUNT(*) FROM sqlite_master"), "0");

  // The next start of the program, which registers them, builds it whole.
  StartDatabase();
  // The file left behind by the child must still count as new, otherwise the tables and factory
  // rows would not be built.
  EXPECT_TRUE(NewDatabase);
  // The 25 is the number of entries in kGolden.
  EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "25");
}

// Two customers with one measurement each run side by side: 7 owns 100 and is deleted, 8 owns 101
// and must stay untouched. SQLite by default enforces foreign keys only on a connection that has
// switched them on, so this also tests the connection that StartDatabase opens.
TEST_F(SchemaTest, DeletingACustomerCascadesToMeasurementsAndResultRows) {
  StartDatabase();
  // Values are given by position, one for each of the ten Customer columns, so a new column there
  // means changing these lines. Customers come before measurements because a child row needs its
  // parent to exist.
  ExecNarrowSql("INSERT INTO Customer VALUES(7,'ACME',0,0,'','','',1,0,1)");
  ExecNarrowSql("INSERT INTO Customer VALUES(8,'Other',0,0,'','','',1,0,1)");
  ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(100, 7)");
  ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(101, 8)");
  // These are the 14 tables whose foreign key in kGolden points to Measurement. The list is kept
  // by hand, so a new result table has to be added here too.
  const char* const resultTables[] = {
      "RPE2WIREResults", "RPE4WIREResults", "RCDResults",    "PHASEROTResults",
      "RISOResults",     "ZLINEResults",    "URESResults",   "HVFlashResults",
      "POWERResults",    "CLAMPResults",    "RAResults",     "AUTOTESTResults",
      "VISUAL_INSPResults", "LEAKResults"};
  for (const char* t : resultTables) {
    for (int m : {100, 101}) {
      // The insert must be seen to change one row. If the row for 100 were never stored, the check
      // after the delete would pass without any cascade having taken place. The ID is left out, as
      // SQLite assigns an INTEGER PRIMARY KEY itself.
      EXPECT_EQ(ExecChanges(std::string("INSERT INTO ") + t + "(Measurement_ID) VALUES(" +
                            std::to_string(m) + ")"),
                1)
          << t;
    }
  }
  // This single statement has to work through two levels, from Customer to Measurement and from
  // there to the result tables.
  ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID = 7");
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement"), std::vector<std::string>{"101"});
  for (const char* t : resultTables) {
    // Exactly one row with 101 proves both sides: the row of 100 is gone and the other customer's
    // result was kept.
    EXPECT_EQ(Rows(std::string("SELECT Measurement_ID FROM ") + t),
              std::vector<std::string>{"101"})
        << t;
  }
}

}  // namespace

// An older database, laid out as the upgrade statements expect it, is brought
// up to the current layout in place without losing rows; a second start then
// changes nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/registration.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"
#include "tests/support/device_db.h"

namespace {

// The layout of the version before auto tests and barcode customers.
const char kOldLayout[] = R"(
CREATE TABLE Settings (SettingID INTEGER NOT NULL PRIMARY KEY, SettingValue VARCHAR(40));
INSERT INTO Settings VALUES(3,'1');
INSERT INTO Settings VALUES(4,'7.500000');
INSERT INTO Settings VALUES(81,'12');
CREATE TABLE Customer (Customer_ID INTEGER PRIMARY KEY, Customer_name TEXT, last_save INTEGER,
  last_recall INTEGER, Level_2_Text TEXT, Level_3_Text TEXT, Comment_Text TEXT, last_counter INTEGER);
INSERT INTO Customer VALUES(1,'ACME',1,0,'Hall','Press','old comment',12);
CREATE TABLE Location (Location_ID INTEGER PRIMARY KEY, Location_name TEXT, last_save INTEGER,
  last_recall INTEGER);
CREATE TABLE Measurement (Measurement_ID INTEGER PRIMARY KEY, Measurement_Counter INTEGER,
  Measurement_Type INTEGER, Operator_name TEXT, DateTime TEXT, Customer_ID INTEGER,
  last_save INTEGER, last_recall INTEGER, Comment TEXT, Marker_2_Text TEXT, Marker_3_Text TEXT,
  SAFETY_HEADER BLOB, MEASUREMENT_HEX BLOB, TIME_MEASURED INTEGER, FOLDER_NAME TEXT,
  FOREIGN KEY(Customer_ID) REFERENCES Customer(Customer_ID) ON DELETE CASCADE ON UPDATE CASCADE);
INSERT INTO Measurement(Measurement_ID, Measurement_Counter, Measurement_Type, Customer_ID)
  VALUES(5, 11, 3, 1);
CREATE TABLE Operator (Operator_ID INTEGER PRIMARY KEY, Operator_Name TEXT collate nocase,
  last_used INTEGER);
INSERT INTO Operator VALUES(1,'Ann',1);
CREATE TABLE AUTOStep (ID INTEGER PRIMARY KEY, TYPE INTEGER,
  F_PARAM1_NAME TEXT, F_PARAM1_VALUE REAL, F_PARAM2_NAME TEXT, F_PARAM2_VALUE REAL,
  F_PARAM3_NAME TEXT, F_PARAM3_VALUE REAL, F_PARAM4_NAME TEXT, F_PARAM4_VALUE REAL,
  F_PARAM5_NAME TEXT, F_PARAM5_VALUE REAL, F_PARAM6_NAME TEXT, F_PARAM6_VALUE REAL,
  F_PARAM7_NAME TEXT, F_PARAM7_VALUE REAL, F_PARAM8_NAME TEXT, F_PARAM8_VALUE REAL,
  F_PARAM9_NAME TEXT, F_PARAM9_VALUE REAL, F_PARAM10_NAME TEXT, F_PARAM10_VALUE REAL,
  I_PARAM1_NAME TEXT, I_PARAM1_VALUE REAL, I_PARAM2_NAME TEXT, I_PARAM2_VALUE REAL,
  I_PARAM3_NAME TEXT, I_PARAM3_VALUE REAL, I_PARAM4_NAME TEXT, I_PARAM4_VALUE REAL,
  I_PARAM5_NAME TEXT, I_PARAM5_VALUE REAL, I_PARAM6_NAME TEXT, I_PARAM6_VALUE REAL,
  I_PARAM7_NAME TEXT, I_PARAM7_VALUE REAL, I_PARAM8_NAME TEXT, I_PARAM8_VALUE REAL,
  I_PARAM9_NAME TEXT, I_PARAM9_VALUE REAL, I_PARAM10_NAME TEXT, I_PARAM10_VALUE REAL);
INSERT INTO AUTOStep(ID, TYPE) VALUES(3, 1);
CREATE TABLE HVFlashResults (ID INTEGER PRIMARY KEY, Result_ID REAL, UTEST_LIMIT REAL,
  UTEST REAL, ILEAK REAL, MODE INTEGER, TIMER_VALUE INTEGER, ITChar INTEGER,
  Measurement_ID REAL, Limit_ID REAL, Result_ID_TEXT TEXT, UTEST_LIMIT_TEXT TEXT,
  UTEST_TEXT TEXT, ILEAK_TEXT TEXT, MODE_TEXT TEXT, TIMER_VALUE_TEXT TEXT, ITChar_TEXT TEXT,
  Measurement_ID_TEXT TEXT, Limit_ID_TEXT TEXT, Vlast REAL, TimeMeasured INTEGER, V0 REAL,
  RisingTime INTEGER, VHoldTime REAL, ResultOutCome INTEGER,
  FOREIGN KEY(Measurement_ID) REFERENCES Measurement(Measurement_ID) ON DELETE CASCADE
  ON UPDATE CASCADE);
INSERT INTO HVFlashResults(ID, UTEST, Measurement_ID, UTEST_TEXT) VALUES(8, 1500.0, 5, '1500 V');
CREATE TABLE AUTOTest (ID INTEGER PRIMARY KEY, NAME TEXT, TEST1_ID INTEGER, TEST2_ID INTEGER,
  TEST3_ID INTEGER, TEST4_ID INTEGER, TEST5_ID INTEGER, TEST6_ID INTEGER, TEST7_ID INTEGER,
  TEST8_ID INTEGER, TEST9_ID INTEGER, TEST10_ID INTEGER, LAST_EDIT INTEGER, LAST_USED INTEGER);
)";

// Gives a test two starting points. After SetUp has made the folders, WriteOldDatabase may fill
// the missing file with the old layout, or the file is left absent so that the start makes a new
// one. Dump and Columns read through the program's connection, so they need the database open.
class UpgradeTest : public StoreTest {
 protected:
  // Writes the old layout with a host connection of its own, as an older
  // program version left it.
  void WriteOldDatabase(bool autoTestRows) {
    // Runs between SetUp and the program's start: the CREATE TABLE statements need a file without
    // these tables, and the connection is closed again before the program opens its own.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
    std::string sql = kOldLayout;
    // A row here decides how the upgrade treats AUTOTest: with one the table is kept and extended,
    // without one it is rebuilt. TEST1_ID 3 is the AUTOStep row that the layout inserts.
    if (autoTestRows) sql += "INSERT INTO AUTOTest(ID, NAME, TEST1_ID) VALUES(2, 'Daily', 3);";
    char* err = nullptr;
    // sqlite3_exec stops at the first statement that fails and puts its message in err, which the
    // assertion then prints.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;
    sqlite3_close(db);
  }

  // The whole database as text: every schema entry and every row.
  std::vector<std::string> Dump() {
    // Sorting by name makes the dump independent of the order in which tables were created. The
    // sql column is included so that a table rebuilt with the same columns but other text still
    // shows up as a difference.
    std::vector<std::string> out = Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    for (const std::string& table :
         Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      // The rowid order keeps two dumps comparable line by line. A row comes out as "Operator:
      // 1|Ann|1", so equal rows in different tables stay distinct.
      for (const std::string& row : Rows("SELECT * FROM " + table + " ORDER BY rowid")) {
        out.push_back(table + ": " + row);
      }
    }
    return out;
  }

  // Gives the names in table order, so back() is the column added last. A table that does not
  // exist yields an empty list rather than an SQL error.
  std::vector<std::string> Columns(const std::string& table) {
    std::vector<std::string> names;
    for (const std::string& row : Rows("SELECT name FROM pragma_table_info('" + table + "')")) {
      names.push_back(row);
    }
    return names;
  }
};

TEST_F(UpgradeTest, OldLayoutGainsTheNewColumnsTablesAndRowsAndKeepsItsData) {
  WriteOldDatabase(false);
  // Taken before the start so that the comparison at the end covers the whole upgrade.
  std::uint64_t flushes = FlushFlashDiskCount();
  StartDatabase();
  EXPECT_FALSE(NewDatabase);

  // Customer grows from 8 to 10 columns. The old row keeps its 8 values and reads NULL and 1 in
  // the new ones; the row with ID -1 is added by the upgrade.
  EXPECT_EQ(Rows("SELECT * FROM Customer ORDER BY Customer_ID"),
            (std::vector<std::string>{"-1|auto|0|0||||0|0|1",
                                      "1|ACME|1|0|Hall|Press|old comment|12|NULL|1"}));
  // The 15 old columns plus the 8 selected here after the counter make 23. The old row must read
  // as belonging to no auto test: -1 for the three IDs and 0 for finished and saved.
  EXPECT_EQ(Rows("SELECT Measurement_ID, Measurement_Counter, AUTO_TEST_ID, "
                 "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, AUTO_TEST_FINISHED, AUTO_TEST_SAVED, "
                 "MEAS_PASSED, VISTORN_CODE, MARKER_2_ID FROM Measurement"),
            std::vector<std::string>{"5|11|-1|-1|-1|0|0|-1|-1|0"});
  EXPECT_EQ(Columns("Measurement").size(), 23u);
  EXPECT_EQ(Columns("Measurement").back(), "MARKER_2_ID");

  auto stepColumns = Columns("AUTOStep");
  // ID and TYPE plus 20 name and value pairs are 42 columns, and the upgrade adds 3. This is an
  // ASSERT because end() - 3 below is invalid on a shorter list.
  ASSERT_EQ(stepColumns.size(), 45u);
  EXPECT_EQ(std::vector<std::string>(stepColumns.end() - 3, stepColumns.end()),
            (std::vector<std::string>{"AUTO_TEST_ID", "LAST_EDIT", "PRIORITY"}));
  // The upgrade also adds a step with ID -1 and no TYPE; step 3 keeps its own.
  EXPECT_EQ(Rows("SELECT ID, TYPE FROM AUTOStep ORDER BY ID"),
            (std::vector<std::string>{"-1|NULL", "3|1"}));

  // The empty AUTOTest was rebuilt with all 16 columns.
  auto testColumns = Columns("AUTOTest");
  EXPECT_EQ(testColumns.size(), 16u);
  EXPECT_EQ(testColumns.back(), "TEST_CODE");
  EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('AUTOTESTResults', "
                "'VISUAL_INSPResults')"),
            "2");

  // No setting is written on an old database.
  EXPECT_EQ(Rows("SELECT * FROM Settings"),
            (std::vector<std::string>{"3|1", "4|7.500000", "81|12"}));
  EXPECT_EQ(FlushFlashDiskCount(), flushes);
  EXPECT_EQ(Rows("SELECT * FROM Operator"), std::vector<std::string>{"1|Ann|1"});
}

TEST_F(UpgradeTest, AutoTestTableWithRowsIsKeptAndExtended) {
  WriteOldDatabase(true);
  StartDatabase();
  // Extending adds STD_TEST and TEST_CODE to the 14 old columns, and the existing row reads NULL
  // in both. A rebuild would have lost 'Daily'.
  EXPECT_EQ(Rows("SELECT ID, NAME, TEST1_ID, STD_TEST, TEST_CODE FROM AUTOTest"),
            std::vector<std::string>{"2|Daily|3|NULL|NULL"});
  EXPECT_EQ(Columns("AUTOTest").size(), 16u);
}

// HVFlashResults used to declare its Measurement_ID REAL; with foreign keys on,
// SQLite refused every row, so no HV result could be stored.
TEST_F(UpgradeTest, HvResultRowsAreStoredOnNewAndUpgradedDatabases) {
  for (bool fromOldLayout : {false, true}) {
    SCOPED_TRACE(fromOldLayout ? "upgraded database" : "new database");
    // Starts over on a fresh root for each layout. The first pass discards the root that the test
    // framework's own SetUp made, and the framework's TearDown cleans up after the last pass.
    TearDown();
    SetUp();
    if (fromOldLayout) WriteOldDatabase(false);
    StartDatabase();
    // Measurement 20 needs a customer to refer to. The old layout already holds customer 1, hence
    // OR IGNORE; a new database gets the row here.
    ExecNarrowSql("INSERT OR IGNORE INTO Customer VALUES(1,'ACME',1,0,'','','',1,0,1)");
    ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(20, 1)");

    EXPECT_EQ(One("SELECT type FROM pragma_table_info('HVFlashResults') WHERE name = "
                  "'Measurement_ID'"),
              "INTEGER");
    // cid counts from 0, so 8 is the ninth column, the place Measurement_ID has in the old layout.
    // Changing its type must not move it, or statements that go by column position would hit the
    // wrong one.
    EXPECT_EQ(One("SELECT cid FROM pragma_table_info('HVFlashResults') WHERE name = "
                  "'Measurement_ID'"),
              "8");
    EXPECT_EQ(Columns("HVFlashResults").size(), 25u);
    // The names are quoted because table, from and to are SQL keywords. The key must still point
    // at Measurement itself after the upgrade.
    EXPECT_EQ(Rows("SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM "
                   "pragma_foreign_key_list('HVFlashResults')"),
              std::vector<std::string>{"Measurement|Measurement_ID|Measurement_ID|CASCADE|CASCADE"});

    // A NULL ID lets SQLite choose the next one, 9 in the upgraded database where row 8 exists.
    // The query below checks that InsertSql returned that ID and that 20 was stored as an integer,
    // not as 20.0.
    int id = InsertSql(u"INSERT INTO HVFlashResults (ID,Measurement_ID) VALUES(NULL,20)");
    EXPECT_EQ(One("SELECT ID, Measurement_ID, typeof(Measurement_ID) FROM HVFlashResults WHERE "
                  "Measurement_ID = 20"),
              std::to_string(id) + "|20|integer");
    // The key is still enforced and still cascades.
    sqlErrors_.Expect("FOREIGN KEY constraint failed");
    // No measurement 999 exists, so the insert is refused and ExecChanges gives -1. The error is
    // announced first, since an unannounced one fails the test.
    EXPECT_EQ(ExecChanges("INSERT INTO HVFlashResults (ID,Measurement_ID) VALUES(NULL,999)"), -1);
    ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = 20");
    EXPECT_EQ(One("SELECT COUNT(*) FROM HVFlashResults WHERE Measurement_ID = 20"), "0");

    if (fromOldLayout) {
      // Row 8 belongs to measurement 5, so it must survive both the upgrade and the cascade from
      // measurement 20.
      EXPECT_EQ(Rows("SELECT ID, UTEST, Measurement_ID, UTEST_TEXT FROM HVFlashResults"),
                std::vector<std::string>{"8|1500.0|5|1500 V"});
      // The pattern also matches a helper table or index whose name starts the same way, so a
      // count of 1 shows that the upgrade left none behind.
      EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'HVFlashResults%'"), "1");
      EXPECT_EQ(Rows("PRAGMA foreign_key_check"), std::vector<std::string>{});
    }
  }
}

// An AUTOTest without rows is rebuilt with the current layout, unless the
// rebuild would make exactly the table that is there.
TEST_F(UpgradeTest, AnEmptyAutoTestIsRebuiltUnlessItIsWhatTheRebuildMakes) {
  struct Case {
    const char* what;
    // Statements run on the new database before the next start, given the
    // text SQLite keeps for its AUTOTest.
    std::function<std::string(const std::string& created)> change;
    // Whether the next start is expected to write the file, as seen in its change counter.
    bool rebuilt;
  } const cases[] = {
      {"current layout", [](const std::string&) { return std::string(); }, false},
      {"current layout with an index of its own",
       [](const std::string&) { return std::string("CREATE INDEX AutoTestName ON AUTOTest(NAME)"); },
       true},
      {"the same columns spelt otherwise",
       [](std::string created) {
         // 14 is the length of "TEST_CODE TEXT". SQLite ignores the case of a type name, so the
         // columns stay the same and just the text kept in sqlite_master differs, which is enough
         // to cause a rebuild.
         created.replace(created.find("TEST_CODE TEXT"), 14, "TEST_CODE text");
         return "DROP TABLE AUTOTest; " + created;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    StartDatabase();
    const std::string created =
        One("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'AUTOTest'");
    const std::string change = c.change(created);
    if (!change.empty()) ExecNarrowSql(change);
    CloseResultsDatabase();

    // Read after the change is made and the database closed, so that a difference later comes from
    // the second start alone.
    const std::uint32_t counter = FileChangeCounter();
    StartDatabase();
    EXPECT_EQ(One("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'AUTOTest'"),
              created);
    // tbl_name also matches indexes on the table, so 1 means the table by itself: the added index
    // went with the rebuild.
    EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'AUTOTest'"), "1");
    EXPECT_EQ(FileChangeCounter() != counter, c.rebuilt);
  }
}

TEST_F(UpgradeTest, SecondStartChangesNothing) {
  for (bool fromOldLayout : {false, true}) {
    SCOPED_TRACE(fromOldLayout ? "upgraded database" : "new database");
    TearDown();
    SetUp();
    // Uses an AUTOTest with a row, so the second start meets a table that was extended, not
    // rebuilt.
    if (fromOldLayout) WriteOldDatabase(true);
    StartDatabase();
    ExecNarrowSql("INSERT INTO Customer VALUES(4,'Beta',0,1,'','','',3,1,2)");
    // Taken before the close, because Dump reads through the program's connection.
    auto before = Dump();
    CloseResultsDatabase();

    std::uint64_t flushes = FlushFlashDiskCount();
    const std::uint32_t counter = FileChangeCounter();
    // Cleared so that the check below speaks for the second start and not for the first, which may
    // have created the database.
    NewDatabase = false;
    StartDatabase();
    EXPECT_FALSE(NewDatabase);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(FlushFlashDiskCount(), flushes) << "a second start rewrote a setting";
    // Catches what the dump cannot, such as a row written again with the same values.
    EXPECT_EQ(FileChangeCounter(), counter) << "a second start wrote the file";
  }
}

constexpr const char* kTables = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'";
// The comparison yields 1 or 0, so the result reads "1" once the column has its new type.
constexpr const char* kHvKeyIsInteger =
    "SELECT type = 'INTEGER' FROM pragma_table_info('HVFlashResults') WHERE name = 'Measurement_ID'";
constexpr const char* kCustomers = "SELECT COUNT(*) FROM Customer WHERE Customer_ID = 9";

// The start-up keeps its writes open until the board greeting's wait: a new
// database becomes visible whole at that commit; an older one is upgraded
// first, in transactions of its own, and foreign keys are on either way.
TEST_F(UpgradeTest, TheStartUpsOpenTransactionHoldsANewDatabaseAndFollowsAnUpgrade) {
  // What another process reading the file sees.
  const auto Committed = [this](const char* sql) { return testing_support::QueryDevice(root_, sql); };
  for (bool fromOldLayout : {false, true}) {
    SCOPED_TRACE(fromOldLayout ? "upgraded database" : "new database");
    TearDown();
    SetUp();
    if (fromOldLayout) WriteOldDatabase(false);
    // Goes through the start-up step by step instead of calling StartDatabase, so that the test
    // itself holds the open transaction and can look at the file before the commit.
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    std::optional<store::Transaction> writes;
    EXPECT_EQ(CreateOrUpgradeDatabase(writes), !fromOldLayout);
    // CreateOrUpgradeDatabase hands its open transaction back through writes; the test stops here
    // if there is none, since Commit is called on it below.
    ASSERT_TRUE(writes && writes->Open());
    EXPECT_TRUE(store::TransactionOpenOnThisThread());
    EXPECT_EQ(One("PRAGMA foreign_keys"), "1");
    if (fromOldLayout) {
      EXPECT_EQ(Committed(kHvKeyIsInteger), "1") << "the upgrade waited for the start-up's commit";
    } else {
      EXPECT_EQ(Committed(kTables), "0") << "a new database was visible before the start-up committed it";
    }

    ExecNarrowSql("INSERT INTO Customer VALUES(9,'ACME',0,0,'','','',1,0,1)");
    // The insert is not committed yet. The other connection finds the upgraded Customer table
    // without row 9, giving "0"; in a new database it finds no such table, the query cannot be
    // prepared, and QueryDevice gives "<no row>".
    EXPECT_EQ(Committed(kCustomers), fromOldLayout ? "0" : "<no row>");
    ASSERT_TRUE(writes->Commit());
    EXPECT_EQ(Committed(kCustomers), "1");
    EXPECT_EQ(Committed(kHvKeyIsInteger), "1");
  }
}

}  // namespace

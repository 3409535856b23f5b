// The statement helpers' result conventions: callers test -1, false, an
// unchanged output or the last row id, never an SQLite error.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "tests/store/store_fixture.h"
#include "tests/support/page_cache.h"

namespace {

class DatabaseTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(OpenResultsDatabase());
    ExecNarrowSql(
        "CREATE TABLE T (id INTEGER PRIMARY KEY, k INTEGER, v INTEGER, f REAL, t TEXT);"
        "CREATE TABLE Empty (id INTEGER PRIMARY KEY, v INTEGER);"
        "INSERT INTO T VALUES(1, 5, 10, 1.5, 'one');"
        "INSERT INTO T VALUES(2, 5, 20, NULL, NULL);"
        "INSERT INTO T VALUES(3, 5, 30, 3.5, 'three');"
        "INSERT INTO T VALUES(4, 6, NULL, 4.5, 'four');");
  }
};

TEST_F(DatabaseTest, SelectIntReadsTheLastRowAndStopsAtNull) {
  struct Case {
    const char* sql;
    int expected;
  } const cases[] = {
      {"SELECT MAX(v) FROM Empty", -1},                  // one row holding NULL
      {"SELECT COUNT(*) FROM Empty", 0},
      {"SELECT v FROM T WHERE k = 5 ORDER BY id", 30},   // last row wins
      {"SELECT v FROM T ORDER BY id DESC", -1},          // NULL first ends the reading
      {"SELECT v FROM T ORDER BY v IS NULL, id", 30},    // NULL last: rows before it count
      {"SELECT v FROM NoSuchTable", -1},
      {"SELECT t FROM T WHERE id = 1", 0},               // no digits reads as 0
      {"SELECT '-42abc'", -42},
      {"DELETE FROM Empty", -1},                         // statements without rows run too
  };
  sqlErrors_.Expect("no such table: NoSuchTable", 2);
  for (const Case& c : cases) {
    EXPECT_EQ(SelectInt(c.sql), c.expected) << c.sql;
    std::u16string wide(c.sql, c.sql + std::char_traits<char>::length(c.sql));
    EXPECT_EQ(SelectIntWide(wide), c.expected) << "wide: " << c.sql;
  }
  EXPECT_EQ(SelectIntWhere("v", "T", "k", 5), 30);
  EXPECT_EQ(SelectIntWhere("v", "T", "k", 99), -1);
}

TEST_F(DatabaseTest, ExecResultsAndTheLastRowId) {
  sqlErrors_.Expect("no such table: NoSuchTable", 3);
  sqlErrors_.Expect("UNIQUE constraint failed: T.id", 2);
  int id = InsertSql(u"INSERT INTO Empty VALUES(NULL, ?)", {7});
  EXPECT_GT(id, 0);
  // A failing statement returns the id of the connection's last good insert.
  EXPECT_EQ(ExecNarrowSql("INSERT INTO NoSuchTable VALUES(1)"), id);
  EXPECT_EQ(ExecNarrowSql("INSERT INTO T VALUES(1, 0, 0, 0, 'duplicate id')"), id);
  EXPECT_EQ(InsertSql(u"INSERT INTO NoSuchTable VALUES(1)"), id);
  EXPECT_EQ(ExecNarrowSql2("INSERT INTO Empty VALUES(NULL, 8)"), id + 1);

  // ExecSql: -1 only when the statement cannot be prepared.
  EXPECT_EQ(ExecSql(u"UPDATE NoSuchTable SET v = 1"), -1);
  EXPECT_EQ(ExecSql(u"INSERT INTO T VALUES(1, 0, 0, 0, 'duplicate id')"), 0);
  EXPECT_EQ(ExecSql(u"UPDATE T SET v = 11 WHERE id = 1"), 0);
  EXPECT_EQ(SelectIntWhere("v", "T", "id", 1), 11);

  EXPECT_EQ(InsertFloatRow("Empty", 2.5f), id + 2);
  EXPECT_EQ(One("SELECT v FROM Empty WHERE id = " + std::to_string(id + 2)), "2.5");
}

TEST_F(DatabaseTest, ColumnTemplatesKeepOutputsWhenNothingIsRead) {
  int i = 99;
  float f = 9.5f;
  EXPECT_TRUE(SelectIntFloatWhere("T", i, f, "v", "f", "id", 2));
  EXPECT_EQ(i, 20);
  EXPECT_EQ(f, 9.5f);  // NULL leaves the float as it was
  EXPECT_TRUE(SelectIntFloatWhere("T", i, f, "v", "f", "id", 3));
  EXPECT_EQ(f, 3.5f);
  EXPECT_FALSE(SelectIntFloatWhere("T", i, f, "v", "f", "id", 42));

  std::u16string text = u"previous";
  EXPECT_FALSE(SelectIntTextWhere("T", i, text, "v", "t", "id", 42));
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(SelectIntTextWhere("T", i, text, "v", "t", "k", 5));
  EXPECT_EQ(text, u"three");
  EXPECT_TRUE(SelectIntTextWhere("T", i, text, "v", "t", "id", 2));
  EXPECT_EQ(text, u"");  // NULL reads as empty

  int a = 1, b = 2;
  EXPECT_FALSE(SelectIntIntWhere(nullptr, a, b, "v", "k", "id", 1));
  EXPECT_TRUE(SelectIntIntWhere("T", a, b, "v", "k", "id", 1));
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 5);

  text = u"unchanged";
  EXPECT_FALSE(SelectTextWhere("t", "T", "id", 42, text));
  EXPECT_EQ(text, u"unchanged");
  EXPECT_TRUE(SelectTextWhere("t", "T", "id", 1, text));
  EXPECT_EQ(text, u"one");

  f = 0;
  EXPECT_TRUE(SelectFloatWhere("T", f, "f", "id", 4));
  EXPECT_EQ(f, 4.5f);

  UpdateIntWhere("T", "v", "id", 4, 44);
  UpdateFloatWhere("T", "f", "id", 4, 0.25f);
  EXPECT_EQ(One("SELECT v, f FROM T WHERE id = 4"), "44|0.25");
  DeleteWhere("T", "k", 5);
  EXPECT_EQ(One("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(DatabaseTest, StatementLongerThanItsBufferIsCutAndFails) {
  // Cut at 199 bytes, the long statement ends in "WHERE i", naming no column.
  std::string longName(177, 'c');   // the formatted statement: 204 bytes
  std::string fitting(160, 'c');    // 187 bytes
  ExecNarrowSql("CREATE TABLE L (id INTEGER, " + longName + " INTEGER, " + fitting + " INTEGER)");
  ExecNarrowSql("INSERT INTO L VALUES(1, 5, 6)");
  EXPECT_EQ(SelectIntWhere(longName.c_str(), "L", "id", 1), -1);
  EXPECT_EQ(SelectIntWhere(fitting.c_str(), "L", "id", 1), 6);
  sqlErrors_.Expect("no such column: i");
  // SelectIntTextWhere has 300 bytes.
  int i = 0;
  std::u16string text;
  EXPECT_TRUE(SelectIntTextWhere("L", i, text, "id", longName.c_str(), "id", 1));
  EXPECT_EQ(text, u"5");
}

// Callers see only the fixed values, but a statement SQLite refuses, at its
// prepare, its step or run whole, is written to the debug output with its
// text and SQLite's message, so a misspelt column does not pass in silence.
TEST_F(DatabaseTest, FailuresAreWrittenToTheDebugOutputWithTheirStatement) {
  std::filesystem::create_directories(root_ + "/dev");
  sqlErrors_.Expect("no such column: nope", 3);
  sqlErrors_.Expect("UNIQUE constraint failed: T.id");
  EXPECT_EQ(SelectInt("SELECT nope FROM T"), -1);
  EXPECT_EQ(ExecSql(u"UPDATE T SET nope = 1"), -1);
  ExecNarrowSql("UPDATE T SET nope = 2");
  EXPECT_EQ(ExecChanges("INSERT INTO T (id) VALUES (?)", {1}), -1);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM T"), 4) << "a statement that runs is no error";

  std::ifstream in(root_ + "/dev/debug.log", std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  for (const char* line : {
           "SQL error 1: no such column: nope in: SELECT nope FROM T\n",
           "SQL error 1: no such column: nope in: UPDATE T SET nope = 1\n",
           "SQL error 1: no such column: nope in: UPDATE T SET nope = 2\n",
           "SQL error 19: UNIQUE constraint failed: T.id in: INSERT INTO T (id) VALUES (?)\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << "missing from the debug output: " << line;
  }
  EXPECT_EQ(testing_support::Count(log, "SQL error"), 4u) << log;
}

// Texts reach SQL only as bound parameters: quotes, a lone '%' and SQL-looking
// text are stored and read back unchanged.
TEST_F(DatabaseTest, TextsWithQuotesAndPercentRoundTrip) {
  const char16_t* const texts[] = {
      u"O'Neil", u"%", u"%s%d%n", u"\"double\"", u"x'); DROP TABLE T; --", u"",
      u"Stra\u00dfe \u00e9\u00e8 \u20ac",
  };
  for (const char16_t* t : texts) {
    UpdateTextWhere("T", "t", "id", 1, t);
    std::u16string back;
    ASSERT_TRUE(SelectTextWhere("t", "T", "id", 1, back));
    EXPECT_EQ(back, t);
  }
  EXPECT_EQ(One("SELECT COUNT(*) FROM T"), "4");

  ExecNarrowSql("INSERT INTO T(id, t) VALUES(9, ?)", {"it's 100%"});
  EXPECT_EQ(One("SELECT t FROM T WHERE id = 9"), "it's 100%");
  // Narrow text is the device's 8-bit code page (0xE9 = e acute).
  ExecNarrowSql("UPDATE T SET t = ? WHERE id = 9", {"caf\xE9"});
  Statement st(ResultsDatabase(), std::string_view("SELECT t FROM T WHERE id = 9"));
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnNarrow(0), "caf\xE9");
  EXPECT_EQ(st.ColumnWide(0), u"caf\u00e9");
}

TEST_F(DatabaseTest, BlobsAreBoundWithTheirLength) {
  const char bytes[] = {'s', 'e', 'c', '\0', 'n', 'd'};
  ExecNarrowSql("INSERT INTO T(id, t) VALUES(10, ?)", {SqlArg::Blob(bytes, sizeof bytes)});
  Statement st(ResultsDatabase(), std::string_view("SELECT t FROM T WHERE id = 10"));
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnBlob(0), std::string(bytes, sizeof bytes));
}

// The one connection is shared by several threads; each insert must get its
// own row and report its own id.
TEST_F(DatabaseTest, ConcurrentInsertsEachGetTheirOwnRowId) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50;
  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids] {
      for (int i = 0; i < kPerThread; ++i) {
        ids[t].push_back(InsertSql(u"INSERT INTO Empty VALUES(NULL, ?)", {t * 1000 + i}));
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<int> all;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      int id = ids[t][i];
      all.insert(id);
      EXPECT_EQ(SelectIntWhere("v", "Empty", "id", id), t * 1000 + i);
    }
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST_F(DatabaseTest, CustomerBarAndTransactions) {
  ExecNarrowSql("CREATE TABLE Customer (Customer_ID INTEGER PRIMARY KEY, bar INTEGER)");
  ExecNarrowSql("INSERT INTO Customer VALUES(3, 1)");
  EXPECT_EQ(GetCustomerBar(3), 1);
  EXPECT_EQ(GetCustomerBar(4), -1);

  BeginTransaction();
  ExecNarrowSql("INSERT INTO Empty VALUES(NULL, 1)");
  EndTransaction();
  EXPECT_EQ(One("SELECT COUNT(*) FROM Empty"), "1");
}

TEST_F(DatabaseTest, TransactionCommitsOnlyWhenToldAndLeavesAnOuterOneWhole) {
  {
    store::Transaction transaction;
    EXPECT_TRUE(transaction.Open());
    ExecNarrowSql("INSERT INTO Empty VALUES(1, 1)");
    EXPECT_TRUE(transaction.Commit());
    EXPECT_FALSE(transaction.Commit()) << "a second commit has nothing to end";
  }
  {
    store::Transaction transaction;
    ExecNarrowSql("INSERT INTO Empty VALUES(2, 2)");
  }  // left without Commit: rolled back
  EXPECT_EQ(Rows("SELECT id FROM Empty"), std::vector<std::string>{"1"});

  // A nested one begins nothing (no refused BEGIN is reported).
  {
    store::Transaction outer;
    ExecNarrowSql("INSERT INTO Empty VALUES(3, 3)");
    {
      store::Transaction inner;
      EXPECT_FALSE(inner.Open());
      EXPECT_FALSE(inner.Commit());
    }
    ExecNarrowSql("INSERT INTO Empty VALUES(4, 4)");
  }  // the inner one neither committed nor rolled back the outer one
  EXPECT_EQ(Rows("SELECT id FROM Empty"), std::vector<std::string>{"1"});
}

// A commit SQLite refuses (here: another connection reads the file and the
// busy wait is off) must not leave the transaction open, where every later
// statement of the program would join it and never reach the disk.
TEST_F(DatabaseTest, ACommitTheFileRefusesIsRolledBackNotLeftOpen) {
  sqlite3_busy_timeout(ResultsDatabase(), 0);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile().c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Empty;", nullptr, nullptr, nullptr),
            SQLITE_OK);

  sqlErrors_.Expect("database is locked");
  {
    store::Transaction transaction;
    ExecNarrowSql("INSERT INTO Empty VALUES(7, 7)");
    EXPECT_FALSE(transaction.Commit());
  }
  EXPECT_TRUE(sqlite3_get_autocommit(ResultsDatabase())) << "the refused transaction is still open";
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);

  ExecNarrowSql("INSERT INTO Empty VALUES(8, 8)");
  EXPECT_EQ(Rows("SELECT id FROM Empty"), std::vector<std::string>{"8"});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile().c_str(), &other), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT group_concat(id) FROM Empty", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "8")
      << "the insert after the refused commit did not reach the file";
  sqlite3_finalize(st);
  sqlite3_close(other);
}

// The results connection keeps its statements between uses. What a kept
// statement must never carry into its next use: a value bound before, an
// open read (which would keep another connection from writing), a table's
// old columns, or a closed connection's file.
TEST_F(DatabaseTest, AKeptStatementCarriesNothingIntoItsNextUse) {
  const char* const kTwo = "SELECT COUNT(*) FROM T WHERE k = ? AND v IS ?";
  {
    Statement st(ResultsDatabase(), std::string_view(kTwo));
    ASSERT_TRUE(st.Bind({5, 10}));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 1);
  }
  {
    Statement st(ResultsDatabase(), std::string_view(kTwo));
    ASSERT_TRUE(st.BindOne(1, 5));  // v unbound: NULL, not 10
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 0) << "a value bound in the last use was still bound";
  }

  // The same text twice at once: each gets a statement of its own.
  {
    Statement outer(ResultsDatabase(), std::string_view("SELECT id FROM T ORDER BY id"));
    ASSERT_TRUE(outer.Step());
    Statement inner(ResultsDatabase(), std::string_view("SELECT id FROM T ORDER BY id"));
    ASSERT_TRUE(inner.Step());
    ASSERT_TRUE(inner.Step());
    EXPECT_EQ(inner.ColumnInt(0), 2);
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.ColumnInt(0), 2) << "the inner use moved the outer statement";
  }

  // A use that stopped after its first row holds no read: another
  // connection can write at once.
  {
    Statement st(ResultsDatabase(), std::string_view("SELECT id FROM T"));
    ASSERT_TRUE(st.Step());
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile().c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Empty VALUES(1, 1)", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(other);
  sqlite3_close(other);

  // A table changed under a kept statement: the next use sees its columns.
  {
    Statement st(ResultsDatabase(), std::string_view("SELECT * FROM Empty"));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnCount(), 2);
  }
  ExecNarrowSql("ALTER TABLE Empty ADD COLUMN w INTEGER DEFAULT 9");
  {
    Statement st(ResultsDatabase(), std::string_view("SELECT * FROM Empty"));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnCount(), 3);
    EXPECT_EQ(st.ColumnInt(2), 9);
  }

  // Closed, the connection lets go of its file at once (a kept statement
  // would hold it open, and a restore replaces that file); opened again,
  // the texts run on the new connection.
  CloseResultsDatabase();
  const std::filesystem::path file = std::filesystem::canonical(DbFile());
  int handles = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec) == file) ++handles;
  }
  EXPECT_EQ(handles, 0) << "the closed connection still holds the file";
  ASSERT_TRUE(OpenResultsDatabase());
  Statement st(ResultsDatabase(), std::string_view("SELECT * FROM Empty"));
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnInt(2), 9);
}

TEST(DatabaseClosed, HelpersGiveTheirFailureValues) {
  CloseResultsDatabase();
  EXPECT_EQ(SelectInt("SELECT 1"), -1);
  EXPECT_EQ(ExecSql(u"SELECT 1"), -1);
  EXPECT_EQ(ExecNarrowSql("SELECT 1"), 0);
  std::u16string text = u"kept";
  EXPECT_FALSE(SelectTextWhere("t", "T", "id", 1, text));
  EXPECT_EQ(text, u"kept");
}

class ResultsIndexTest : public StoreTest {
 protected:
  static std::vector<std::string> Indexes() {
    return Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Measurement' AND sql IS NOT NULL "
                "ORDER BY name");
  }
  static std::vector<std::string> AllIndexes() {
    return {"Measurement_AutoTest", "Measurement_AutoTestInstance", "Measurement_Customer", "Measurement_DateTime"};
  }
  // How SQLite runs a statement: its query plan's lines, joined.
  static std::string Plan(const std::string& sql) {
    std::string plan;
    for (const auto& row : Rows("EXPLAIN QUERY PLAN " + sql)) plan += row + ";";
    return plan;
  }
  // How SQLite runs the save's look-up of a customer's number.
  static std::string SavePlan() {
    std::string plan;
    for (const auto& row : Rows("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = 7 "
                                "AND Customer_ID = 3"))
      plan += row + ";";
    return plan;
  }
};

TEST_F(ResultsIndexTest, ANewDatabaseAndAnOldOneWithoutTheIndexBothGainItAndKeepTheirRows) {
  StartDatabase();
  EXPECT_EQ(Indexes(), AllIndexes()) << "a new database";

  // A file as the program wrote it before the index existed: the same
  // tables, rows in them, no index.
  ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (3, 'ACME')");
  {
    store::Transaction transaction;
    for (int i = 1; i <= 300; ++i)
      ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, Comment, "
                    "SAFETY_HEADER) VALUES (?, 2, 3, ?, ?)",
                    {i, "row " + std::to_string(i), SqlArg::Blob("\x01\x00\x02", 3)});
    transaction.Commit();
  }
  for (const std::string& index : AllIndexes()) ExecNarrowSql("DROP INDEX " + index);
  ASSERT_TRUE(Indexes().empty());
  const auto columns = Rows("SELECT name, type FROM pragma_table_info('Measurement')");
  const auto rows = Rows("SELECT Measurement_ID, Measurement_Counter, Customer_ID, Comment, hex(SAFETY_HEADER) "
                         "FROM Measurement ORDER BY Measurement_ID");
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_EQ(SavePlan().find("Measurement_Customer"), std::string::npos);
  CloseResultsDatabase();

  StartDatabase();
  EXPECT_EQ(Indexes(), AllIndexes()) << "an old database";
  EXPECT_EQ(Rows("SELECT name, type FROM pragma_table_info('Measurement')"), columns);
  EXPECT_EQ(Rows("SELECT Measurement_ID, Measurement_Counter, Customer_ID, Comment, hex(SAFETY_HEADER) "
                 "FROM Measurement ORDER BY Measurement_ID"),
            rows);
  EXPECT_NE(SavePlan().find("Measurement_Customer"), std::string::npos) << SavePlan();
  EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
}

// Filing a finished auto-test run read the whole Measurement table for every
// one of its look-ups: the run's rows, each step's copy by its time, a test's
// open runs by their name.
TEST_F(ResultsIndexTest, TheAutoTestFilingLookUpsUseAnIndex) {
  StartDatabase();
  const struct {
    const char* sql;
    const char* index;
  } cases[] = {
      {"SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = 4", "Measurement_AutoTestInstance"},
      {"SELECT Measurement_ID FROM Measurement WHERE Measurement_ID != 9 AND DateTime = '2024.03.07 09:05:10 '",
       "Measurement_DateTime"},
      {"SELECT COUNT(*) FROM AUTOTESTResults WHERE NAME = 'A' AND Measurement_ID IN (SELECT Measurement_ID FROM "
       "Measurement WHERE AUTO_TEST_ID = 3 AND AUTO_TEST_SAVED = 0)",
       "Measurement_AutoTest"},
      {"UPDATE AUTOTESTResults  SET LAST_EDIT = 0 WHERE ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
       "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3)",
       "Measurement_"},
  };
  for (const auto& c : cases) {
    const std::string plan = Plan(c.sql);
    EXPECT_NE(plan.find(c.index), std::string::npos) << c.sql << "\n" << plan;
    EXPECT_EQ(plan.find("SCAN m"), std::string::npos) << c.sql << "\n" << plan;
  }
}

TEST_F(ResultsIndexTest, AFileThatIsNoResultsDatabaseOpensUntouched) {
  // Opening is not the place to create tables: a file without Measurement
  // (a new one, or someone else's) gets no index and no table.
  ASSERT_TRUE(OpenResultsDatabase());
  ExecNarrowSql("CREATE TABLE Other (id INTEGER PRIMARY KEY)");
  CloseResultsDatabase();
  ASSERT_TRUE(OpenResultsDatabase());
  EXPECT_EQ(Rows("SELECT name FROM sqlite_master ORDER BY name"), std::vector<std::string>{"Other"});
}

TEST_F(ResultsIndexTest, TheFlashFlushLeavesNothingOfTheDatabaseOutsideTheDisk) {
  StartDatabase();
  // Commits that do not sync themselves, so only the flush can make them
  // durable.
  ExecNarrowSql("PRAGMA synchronous = OFF");
  std::optional<testing_support::CachedPages> before;
  for (int attempt = 0; attempt < 5; ++attempt) {
    store::Transaction transaction;
    for (int i = 0; i < 200; ++i)
      ExecNarrowSql("INSERT INTO Operator (Operator_Name, last_used) VALUES (?, 0)", {std::string(1000, 'a' + attempt)});
    transaction.Commit();
    before = testing_support::PagesNotOnDisk(DbFile());
    if (!before) GTEST_SKIP() << "this kernel does not tell a file's dirty pages";
    if (before->dirty > 0) break;
  }
  ASSERT_GT(before->dirty, 0u) << "the committed pages never stayed dirty long enough to look";
  FlushFlashDisk();
  auto after = testing_support::PagesNotOnDisk(DbFile());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->dirty, 0u);
  EXPECT_EQ(after->writeback, 0u);
}

}  // namespace

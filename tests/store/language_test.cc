// Language texts from fixture language databases.
#include <thread>

#include "store/language.h"
#include "store/settings.h"
#include "tests/store/language_fixture.h"
#include "tests/support/bin_dir.h"

namespace {

TEST_F(LanguageTest, GetTextReadsTheCurrentLanguageWithoutCarriageReturns) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
  EXPECT_EQ(std::u16string(GetText(2)), u"Line one");
  const char16_t* const expectedLines[] = {u"", u"two", u"three", u"four", u"five", u"six"};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(std::u16string(SharedTextLine(i)), expectedLines[i - 1]);

  // A stray '%' in a text is plain text.
  EXPECT_EQ(std::u16string(GetText(4)), u"100% sure %s %d");
  // Cut to the 100-character buffer.
  EXPECT_EQ(std::u16string(GetText(5)), std::u16string(99, u'L'));

  // An id without a row gives empty texts, not the previous ones.
  EXPECT_EQ(std::u16string(GetText(999)), u"");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"");
}

TEST_F(LanguageTest, GetTextReusesItsBufferAndGetText2KeepsItsOwn) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  const char16_t* first = GetText(1);
  const char16_t* other = GetText2(6);
  const char16_t* second = GetText(3);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"One line");
  EXPECT_EQ(std::u16string(other), u"Accept");

  // Another thread's texts never land in this thread's buffers.
  std::thread([] { GetText(2); }).join();
  EXPECT_EQ(std::u16string(first), u"One line");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"");
}

TEST_F(LanguageTest, LoadTextRowIsBoundedByTheCallersBuffersAndKeepsThemForNull) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  char16_t out[6][20];
  for (auto& o : out) std::u16string(u"old").copy(o, 4);
  for (auto& o : out) o[3] = 0;
  LoadTextRow(1, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[0]), u"Save");
  EXPECT_EQ(std::u16string(out[1]), u"old");  // NULL leaves the output as it was
  LoadTextRow(5, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[0]), std::u16string(19, u'L'));
  LoadTextRow(2, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[1]), u"two");
}

TEST_F(LanguageTest, LanguageIndexFollowsTheStoredPath) {
  struct Case {
    const char* path;
    int index;
  } const cases[] = {
      {"\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db", 0}, {"\\FlashDisk\\Melkaris\\Lang\\GERMAN.db", 2},
      {"\\FlashDisk\\Melkaris\\Lang\\SPANISH.db", 4}, {"\\Other\\Lang\\ENGLISH.db", 4},
      {"\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db", 1}, {"\\FlashDisk\\Melkaris\\Lang\\FRENCH.db", 3},
      {"", 3},
  };
  for (const Case& c : cases) {
    SelectLanguage(c.path);
    EXPECT_EQ(LanguageIndex, c.index) << c.path;
  }
}

TEST_F(LanguageTest, SwitchingLanguageChangesTheTextsAtOnce) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\GERMAN.db");
  EXPECT_EQ(LanguageIndex, 2);
  EXPECT_EQ(std::u16string(GetText(1)), u"Speichern");
}

// A writer of the file (an update of the texts) finds it free once a batch ends.
bool LanguageFileWritable(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_busy_timeout(db, 0);
  const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE TEXTS SET TEXT1 = TEXT1 WHERE ID = 1; COMMIT;",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

TEST_F(LanguageTest, ABatchReadsTheSameTextsAndSurvivesASwitchInside) {
  const std::string english = root_ + "/FlashDisk/Melkaris/Lang/ENGLISH.db";
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  {
    LanguageReadBatch outer;
    LanguageReadBatch inner;
    EXPECT_EQ(std::u16string(GetText(1)), u"Save");
    std::u16string fromOther;
    std::thread([&] { fromOther = GetText(6); }).join();
    EXPECT_EQ(fromOther, u"Accept");
    EXPECT_FALSE(LanguageFileWritable(english)) << "the batch holds no read lock";
    // Read again under the batch: the same texts, and a NULL text still
    // leaves the caller's output as it was.
    for (int pass = 0; pass < 2; ++pass) {
      char16_t out[6][20] = {u"a", u"b", u"c", u"d", u"e", u"f"};
      LoadTextRow(2, out[0], out[1], out[2], out[3], out[4], out[5], 20);
      EXPECT_EQ(std::u16string(out[1]), u"two");
      LoadTextRow(1, out[0], out[1], out[2], out[3], out[4], out[5], 20);
      EXPECT_EQ(std::u16string(out[0]), u"Save");
      EXPECT_EQ(std::u16string(out[1]), u"two");
      EXPECT_EQ(std::u16string(GetText(999)), u"");
    }
  }
  EXPECT_TRUE(LanguageFileWritable(english)) << "the batch kept the file locked after it ended";

  {
    LanguageReadBatch texts;
    EXPECT_EQ(std::u16string(GetText(1)), u"Save");
    SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\GERMAN.db");
    EXPECT_EQ(std::u16string(GetText(1)), u"Speichern");
    EXPECT_TRUE(LanguageFileWritable(english)) << "the switch left the old file locked";
  }
  EXPECT_EQ(std::u16string(GetText(1)), u"Speichern");
  EXPECT_TRUE(LanguageFileWritable(root_ + "/FlashDisk/Melkaris/Lang/GERMAN.db"));
}

TEST_F(LanguageTest, MissingFileOrSettingGivesEmptyTexts) {
  EXPECT_EQ(std::u16string(GetText(1)), u"");  // not opened yet
  // A new database names the Italian file, which this device does not have.
  OpenLanguageDatabase();
  EXPECT_EQ(LanguageIndex, 1);
  EXPECT_EQ(std::u16string(GetText(1)), u"");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/FlashDisk/Melkaris/Lang/ITALIAN.db"))
      << "opening a missing language file created it";

  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  ExecNarrowSql("DELETE FROM Settings WHERE SettingID = 44");
  OpenLanguageDatabase();
  EXPECT_EQ(std::u16string(GetText(1)), u"");
  EXPECT_EQ(std::u16string(GetText2(1)), u"");
}


// A language file whose TEXTS is an endless recursive view kept the first
// text read, and with it the start-up, running for ever.
TEST_F(LanguageTest, AFileWhoseTextsIsNotATableIsRefused) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/FRENCH.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE VIEW TEXTS AS WITH RECURSIVE n(ID) AS (SELECT 1 UNION ALL SELECT ID + 1 FROM n) "
                         "SELECT ID + 1000 AS ID, 'x' AS TEXT1, 'x' AS TEXT2, 'x' AS TEXT3, 'x' AS TEXT4, "
                         "'x' AS TEXT5, 'x' AS TEXT6 FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\FRENCH.db");
  ASSERT_FALSE(LanguageDatabaseOpen()) << "the view was taken for the texts table";
  EXPECT_EQ(std::u16string(GetText(1)), u"");

  // A proper file afterwards is read as ever.
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
}

// A language file whose TEXTS has a generated ID column was accepted, and
// every text read computed that column for every row: the start-up stalled.
TEST_F(LanguageTest, AFileWhoseTextsHasGeneratedColumnsIsRefused) {
  const char* const kTables[] = {
      "CREATE TABLE TEXTS (N INTEGER, ID INTEGER GENERATED ALWAYS AS (N + 0) VIRTUAL, TEXT1 TEXT, TEXT2 TEXT, "
      "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT); INSERT INTO TEXTS (N, TEXT1) VALUES (1, 'x')",
      "CREATE TABLE TEXTS (N INTEGER, ID INTEGER GENERATED ALWAYS AS (N + 0) STORED, TEXT1 TEXT, TEXT2 TEXT, "
      "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT); INSERT INTO TEXTS (N, TEXT1) VALUES (1, 'x')",
  };
  for (const char* table : kTables) {
    std::filesystem::remove(root_ + "/FlashDisk/Melkaris/Lang/FRENCH.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/FRENCH.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, table, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\FRENCH.db");
    EXPECT_FALSE(LanguageDatabaseOpen()) << "a TEXTS with a generated column was taken: " << table;
    EXPECT_EQ(std::u16string(GetText(1)), u"") << table;
  }
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
}

// A read of a language file had no bound: a table built to make one text
// read cost millions of steps (here a large table without an index on ID,
// read for an id it lacks) held the reading thread for as long as it ran.
// The read is cut short, and the file dropped as one that cannot be opened.
TEST_F(LanguageTest, AReadPastItsBoundDropsTheFile) {
  WriteLanguage("SPANISH.db", {{"1", "'Guardar'", "NULL", "NULL", "NULL", "NULL", "NULL"}});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/SPANISH.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
                         "INSERT INTO TEXTS (ID, TEXT1) SELECT i, 'x' FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\SPANISH.db");
  ASSERT_TRUE(LanguageDatabaseOpen());
  sqlErrors_.Expect("interrupted");
  // The row of id 1 comes first: the scan finds it at once but must still
  // look at every other row.
  EXPECT_EQ(std::u16string(GetText(1)), u"") << "the read ran to its end";
  EXPECT_FALSE(LanguageDatabaseOpen()) << "a file whose reads run past the bound is kept";
  EXPECT_EQ(std::u16string(GetText(1)), u"");

  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
}

// A language file whose rows hold a large value before ID, without an index
// on ID, had every row's overflow pages read for each text: a few steps a
// row, so the step bound never tripped, and the start-up stalled for most of
// a minute. Such a file is dropped at its first read; the same rows are read
// as ever where ID is the table's integer key or has an index.
TEST_F(LanguageTest, AFileWhoseTextsCostMoreThanTheBoundToFindIsDropped) {
  struct Case {
    const char* table;
    bool used;
  } const cases[] = {
      {"CREATE TABLE TEXTS (PAD BLOB, TEXT1 TEXT, TEXT2 TEXT, TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT, "
       "ID INTEGER)",
       false},
      {"CREATE TABLE TEXTS (PAD BLOB, TEXT1 TEXT, TEXT2 TEXT, TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT, "
       "ID INTEGER PRIMARY KEY)",
       true},
      {"CREATE TABLE TEXTS (PAD BLOB, TEXT1 TEXT, TEXT2 TEXT, TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT, "
       "ID INTEGER); CREATE INDEX TEXTS_ID ON TEXTS (ID)",
       true},
  };
  for (const Case& c : cases) {
    const std::string file = root_ + "/FlashDisk/Melkaris/Lang/FRENCH.db";
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("PRAGMA encoding = \"UTF-16\"; ") + c.table +
                            "; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
                            "INSERT INTO TEXTS (PAD, TEXT1, ID) SELECT zeroblob(1048576), 'Texte ' || i, i FROM n";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\FRENCH.db");
    ASSERT_TRUE(LanguageDatabaseOpen()) << c.table;
    if (!c.used) sqlErrors_.Expect("disk I/O error");
    EXPECT_EQ(std::u16string(GetText(8)), c.used ? u"Texte 8" : u"") << c.table;
    EXPECT_EQ(LanguageDatabaseOpen(), c.used) << c.table;
    EXPECT_EQ(std::u16string(GetText(1)), c.used ? u"Texte 1" : u"") << c.table;
    sqlErrors_.Verify();
  }
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
}

}  // namespace

namespace {

// The demo device's English table, as the build lays it down.
TEST_F(LanguageTest, BuiltEnglishTableServesTheProgramsTexts) {
  std::filesystem::path built = std::filesystem::path(testing_support::BinDir()).parent_path() / "Lang" / "ENGLISH.db";
  ASSERT_TRUE(std::filesystem::exists(built)) << built << " was never built";
  std::filesystem::copy_file(built, root_ + "/FlashDisk/Melkaris/Lang/ENGLISH.db",
                             std::filesystem::copy_options::overwrite_existing);
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(277)), u"No stored measurements.");
  EXPECT_EQ(std::u16string(GetText(318)), u"YES");
  EXPECT_EQ(std::u16string(GetText(14)), u"LANGUAGE");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"Select the display language");
  EXPECT_EQ(std::u16string(SharedTextLine(3)), u"");
  EXPECT_EQ(std::u16string(GetText(32)), u"");  // an id the program never uses
}

}  // namespace

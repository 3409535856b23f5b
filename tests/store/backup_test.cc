// Integrity test, backups and the restore at start-up, on real database files.
#include "store/backup.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <iostream>
#include <set>
#include <thread>

#include <sqlite3.h>

#include "platform/core/clock.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"

namespace {

namespace fs = std::filesystem;

class BackupTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    DatabaseDamaged = false;
    DatabaseRestoreFailed = false;
    NoDatabaseBackup = false;
    StartDatabase();
  }
  std::string BackupDir() const { return root_ + "/FlashDisk/Melkaris/BackupDB"; }
  std::vector<std::string> Stamped() const {
    std::vector<std::string> names;
    if (!fs::exists(BackupDir())) return names;
    for (const auto& e : fs::directory_iterator(BackupDir()))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
  }
  void MakeStampedFiles(int n) {
    fs::create_directories(BackupDir());
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < n; ++i) {
      std::string p = BackupDir() + "/melkaris.db_old_" + std::to_string(100 + i);
      std::ofstream(p) << "x";
      // File 105 is the oldest, whatever the order of names.
      fs::last_write_time(p, now - std::chrono::hours(i == 5 ? 1000 : 10 + i));
    }
  }
};

TEST_F(BackupTest, StampedCopyOnlyAtNonZeroMultiplesOfTen) {
  struct Case { int next; std::size_t stamped; };
  for (Case c : {Case{11, 0}, Case{0, 0}, Case{10, 1}, Case{20, 2}}) {
    SaveStoredCountSetting(c.next);
    BackupDatabase();
    EXPECT_EQ(Stamped().size(), c.stamped) << c.next;
    EXPECT_TRUE(fs::exists(BackupDir() + "/Last/melkaris.db")) << c.next;
  }
  for (const std::string& name : Stamped())
    EXPECT_TRUE(name.rfind("melkaris.db_", 0) == 0 && name.size() == std::string("melkaris.db_13_12_2026_09_57_10_042").size())
        << name;
}

TEST_F(BackupTest, AtMostTwentyOneStampedCopies) {
  MakeStampedFiles(21);
  SaveStoredCountSetting(30);
  BackupDatabase();
  auto names = Stamped();
  EXPECT_EQ(names.size(), 21u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "melkaris.db_old_105"), 0);

  fs::remove(BackupDir() + "/melkaris.db_old_106");
  ASSERT_EQ(Stamped().size(), 20u);
  SaveStoredCountSetting(40);
  BackupDatabase();
  EXPECT_EQ(Stamped().size(), 21u);  // twenty kept, nothing deleted
}

TEST_F(BackupTest, BackupTakenWhileAnotherThreadWritesIsSound) {
  // The writer's rows need their customer: the built-in customer -1 makes a
  // customer added without an id number 0.
  ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (1, 'ACME')");
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int i = 0; !stop && i < 20000; ++i) {
      if (ExecChanges("INSERT INTO Measurement (Measurement_Counter, Customer_ID, Comment) VALUES (?, 1, ?)",
                      {i, std::string(200, 'c')}) == 1)
        ++written;
    }
  });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(BackupDatabaseTo(u"\\FlashDisk\\Melkaris\\copy.db"));
  stop = true;
  writer.join();
  EXPECT_GT(written.load(), 0) << "the other thread never wrote a row";
  sqlite3* copy = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/copy.db").c_str(), &copy), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(copy, "PRAGMA integrity_check", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(copy);
}

// What a copy file holds, read with its own connection as the restore takes
// it, the file alone (a journal beside it is never copied back): "ok" and
// the number of Operator rows, or the first thing that went wrong.
std::string CopyVerdict(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "does not open";
  }
  std::string verdict;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  if (verdict == "ok" && sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Operator", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    verdict += " " + std::to_string(sqlite3_column_int(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return verdict;
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void AddOperators(int n) {
  store::Transaction transaction;
  for (int i = 0; i < n; ++i)
    ExecNarrowSql("INSERT INTO Operator (Operator_Name, last_used) VALUES (?, 0)", {std::string(300, 'a' + i % 26)});
  transaction.Commit();
}

TEST_F(BackupTest, ACopyThatCannotBeFinishedLeavesTheLastCopyAsItWas) {
  SaveStoredCountSetting(5);
  AddOperators(50);
  BackupDatabase();
  const std::string last = BackupDir() + "/Last/melkaris.db";
  const std::string good = FileBytes(last);
  ASSERT_EQ(CopyVerdict(last), "ok 51");
  AddOperators(50);

  // The copy is built under the part name: a folder of that name makes it
  // fail before anything reaches Last.
  fs::create_directories(BackupDir() + "/Last/melkaris.db.part");
  EXPECT_FALSE(BackupDatabaseTo(u"\\FlashDisk\\Melkaris\\BackupDB\\Last\\melkaris.db"));
  EXPECT_TRUE(FileBytes(last) == good) << "a failed copy changed the last good one";
  fs::remove(BackupDir() + "/Last/melkaris.db.part");

  // A part left behind by a copy that was cut short is never taken for a
  // database: the next copy starts afresh and is whole.
  std::ofstream(BackupDir() + "/Last/melkaris.db.part") << std::string(5000, '\x5A');
  std::ofstream(BackupDir() + "/Last/melkaris.db.part-journal") << std::string(600, '\x5A');
  BackupDatabase();
  EXPECT_EQ(CopyVerdict(last), "ok 101");
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(BackupDir() + "/Last")) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"melkaris.db"});
}

// A save whose copy to Last failed left the older Last in place, and the
// next damaged start put it back, losing the save.
TEST_F(BackupTest, ACopyToLastThatFailsLeavesNoStaleLast) {
  SaveStoredCountSetting(5);
  AddOperators(50);
  ASSERT_TRUE(BackupDatabase());
  const std::string last = BackupDir() + "/Last/melkaris.db";
  const std::string stale = FileBytes(last);
  AddOperators(50);
  // The disk has no room for the copy (its part name is taken by a folder).
  fs::create_directories(BackupDir() + "/Last/melkaris.db.part");
  EXPECT_FALSE(BackupDatabase()) << "a failed copy was reported as a backup";
  EXPECT_FALSE(fs::exists(last)) << "the copy without the latest save stayed in Last";
  EXPECT_FALSE(BackupExists());
  // Kept among the stamped copies, not deleted.
  std::vector<std::string> stamped;
  for (const auto& e : fs::directory_iterator(BackupDir()))
    if (e.is_regular_file()) stamped.push_back(e.path().filename().string());
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_TRUE(std::regex_match(stamped[0], std::regex(R"(melkaris\.db_\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_\d{3})")))
      << stamped[0];
  EXPECT_TRUE(FileBytes(BackupDir() + "/" + stamped[0]) == stale);
  // With room again the next save's copy is Last once more.
  fs::remove(BackupDir() + "/Last/melkaris.db.part");
  EXPECT_TRUE(BackupDatabase());
  EXPECT_EQ(CopyVerdict(last), "ok 101");
}

TEST_F(BackupTest, KilledWhileCopyingLastIsTheOldCopyOrTheWholeNewOne) {
  SaveStoredCountSetting(5);
  const std::string last = BackupDir() + "/Last/melkaris.db";
  int rows = 1;
  std::mt19937 random(36);
  std::set<std::string> seen;
  for (int round = 0; round < 12; ++round) {
    const std::string before = round == 0 ? std::string("does not open") : CopyVerdict(last);
    AddOperators(400);
    rows += 400;
    // The child copies over and over until it is killed at a moment of the
    // seeded sequence: in the middle of a copy, its sync or its rename.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OpenResultsDatabase();
      for (;;) BackupDatabase();
    }
    usleep(std::uniform_int_distribution<int>(0, 250000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string after = fs::exists(last) ? CopyVerdict(last) : "does not open";
    EXPECT_TRUE(after == before || after == "ok " + std::to_string(rows))
        << "round " << round << ": Last holds " << after << ", before the kill " << before;
    seen.insert(after == before ? "old" : "new");
    // The next save's copy goes through whatever the kill left.
    BackupDatabase();
    EXPECT_EQ(CopyVerdict(last), "ok " + std::to_string(rows)) << "round " << round;
  }
  std::cout << "kills that left the old copy / the new one: " << (seen.count("old") ? "seen" : "not seen") << " / "
            << (seen.count("new") ? "seen" : "not seen") << "\n";
}

class RestoreTest : public BackupTest {
 protected:
  // Fills the database, keeps a sound copy in Last when asked, then damages
  // pages in the middle of the file and reopens it.
  void DamageDatabase(bool withBackup, std::streamoff at = 4096 * 3) {
    store::Transaction transaction;
    for (int i = 0; i < 400; ++i)
      ExecNarrowSql("INSERT INTO Operator (Operator_Name, last_used) VALUES (?, 0)",
                    {std::string(300, 'a' + i % 26)});
    transaction.Commit();
    if (withBackup) BackupDatabase();
    CloseResultsDatabase();
    std::fstream f(DbFile(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    std::string junk(4096 * 4, '\x5A');
    f.write(junk.data(), junk.size());
    f.close();
    ASSERT_TRUE(OpenResultsDatabase());
  }
  platform::VirtualClock clock_;
};

TEST_F(RestoreTest, DamagedDatabaseIsSetAsideAndReplacedFromLast) {
  DamageDatabase(true);
  ASSERT_TRUE(CheckDatabaseIntegrity());
  RestoreDatabaseIfDamaged();
  EXPECT_FALSE(DatabaseRestoreFailed);
  EXPECT_FALSE(NoDatabaseBackup);
  EXPECT_FALSE(CheckDatabaseIntegrity());
  EXPECT_EQ(One("SELECT COUNT(*) FROM Operator"), "401");
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(BackupDir() + "/Corupted"))
    aside.push_back(e.path().filename().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind("melkaris.db_", 0), 0u);
}

// With its schema page overwritten the check cannot run at all; the file is
// as damaged as can be and is replaced like any other.
TEST_F(RestoreTest, DatabaseWhoseSchemaIsUnreadableIsReplacedFromLast) {
  DamageDatabase(true, 100);
  ASSERT_TRUE(CheckDatabaseIntegrity());
  RestoreDatabaseIfDamaged();
  EXPECT_FALSE(DatabaseRestoreFailed);
  EXPECT_FALSE(CheckDatabaseIntegrity());
  EXPECT_EQ(One("SELECT COUNT(*) FROM Operator"), "401");
}

TEST_F(RestoreTest, DamagedDatabaseWithoutBackupStaysInUse) {
  DamageDatabase(false);
  ASSERT_TRUE(CheckDatabaseIntegrity());
  RestoreDatabaseIfDamaged();
  EXPECT_TRUE(NoDatabaseBackup);
  EXPECT_FALSE(DatabaseRestoreFailed);
  EXPECT_FALSE(fs::exists(BackupDir() + "/Corupted"));
  EXPECT_NE(ResultsDatabase(), nullptr);
}

// A hot journal of the damaged file beside it when the copy from Last is put
// in its place would be rolled back into the copy at its first read and mix
// the damaged file's pages into it.
TEST_F(RestoreTest, AHotJournalBesideTheDamagedFileNeverReachesTheCopy) {
  // The journal: a copy of this database, emptied and committed, then caught
  // in a transaction; its page images are the emptied table's, not Last's.
  const std::string source = root_ + "/journal-source.db";
  DamageDatabase(true);
  ASSERT_TRUE(CheckDatabaseIntegrity());
  fs::copy_file(BackupDir() + "/Last/melkaris.db", source);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
  // Without syncs the journal's header counts its pages from its size, so
  // the journal is hot as soon as its pages are written.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; DELETE FROM Operator; "
                         "BEGIN; INSERT INTO Operator (Operator_Name, last_used) VALUES ('HOT', 0); "
                         "UPDATE Operator SET last_used = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_TRUE(fs::exists(source + "-journal"));
  // The journal left just before the restore, as a power cut leaves it.
  fs::copy_file(source + "-journal", DbFile() + "-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  RestoreDatabaseIfDamaged();

  EXPECT_FALSE(DatabaseRestoreFailed);
  EXPECT_FALSE(CheckDatabaseIntegrity());
  EXPECT_EQ(One("SELECT COUNT(*) FROM Operator"), "401") << "the journal was played back into the copy";
  EXPECT_FALSE(fs::exists(DbFile() + "-journal"));
}

TEST_F(RestoreTest, DamagedBackupSetsRestoreFailed) {
  DamageDatabase(false);
  fs::create_directories(BackupDir() + "/Last");
  fs::copy_file(DbFile(), BackupDir() + "/Last/melkaris.db");
  RestoreDatabaseIfDamaged();
  EXPECT_TRUE(DatabaseRestoreFailed);
}

}  // namespace

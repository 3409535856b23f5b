// Integrity test, backups and the restore at start-up, on real database files.
#include "store/backup.h"

#include <atomic>
#include <fstream>
#include <thread>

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

TEST_F(RestoreTest, DamagedBackupSetsRestoreFailed) {
  DamageDatabase(false);
  fs::create_directories(BackupDir() + "/Last");
  fs::copy_file(DbFile(), BackupDir() + "/Last/melkaris.db");
  RestoreDatabaseIfDamaged();
  EXPECT_TRUE(DatabaseRestoreFailed);
}

}  // namespace

#include "store/backup.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "store/database.h"
#include "store/settings.h"

std::atomic<bool> DatabaseDamaged{false};
std::atomic<bool> DatabaseRestoreFailed{false};
std::atomic<bool> NoDatabaseBackup{false};

namespace {

constexpr std::size_t kKeptBackups = 20;

std::u16string BackupFolder() { return StorageRoot() + u"BackupDB"; }
std::u16string LastFolder() { return BackupFolder() + u"\\Last"; }
std::u16string CorruptedFolder() { return BackupFolder() + u"\\Corupted"; }

int IntegrityRow(void* seen, int columns, char** values, char**) {
  *static_cast<bool*>(seen) = true;
  for (int i = 0; i < columns; ++i) {
    DatabaseDamaged = !(values[i] && std::strcmp(values[i], "ok") == 0);
  }
  return 0;
}

}  // namespace

bool CheckDatabaseIntegrity() {
  sqlite3* db = ResultsDatabase();
  if (db) {
    bool seen = false;
    const int rc = sqlite3_exec(db, "PRAGMA integrity_check", IntegrityRow, &seen, nullptr);
    // A file so damaged that the check cannot read its own schema answers
    // with an error instead of rows: that is damage, not a test that could
    // not run, or the program would go on with every result out of reach.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) DatabaseDamaged = true;
  }
  return DatabaseDamaged;
}

bool BackupExists() {
  platform::FindEntry e;
  auto search = platform::FileSearch::First(LastFolder() + u"\\melkaris.db", &e);
  return search && e.name == u"melkaris.db";
}

void AppendTimeStamp(std::u16string& name) {
  platform::SystemTime t = platform::GetLocalTime();
  name += platform::FormatW(u"_%02d_%02d_%04d_%02d_%02d_%02d_%03d", t.day, t.month, t.year, t.hour,
                            t.minute, t.second, t.milliseconds);
}

bool BackupDatabaseTo(const std::u16string& devicePath) {
  sqlite3* src = ResultsDatabase();
  if (!src || !platform::MapPath(devicePath)) return false;
  // The copy is written under a temporary name beside the destination and
  // only renamed over it once it is complete and synced: a copy cut short by
  // a crash or a power cut never replaces a good one. That is also why the
  // temporary file needs no journal of its own and no sync per page.
  const auto slash = devicePath.rfind(u'\\');
  const std::u16string part =
      (slash == std::u16string::npos ? std::u16string() : devicePath.substr(0, slash + 1)) +
      kBackupPartName;
  auto partHost = platform::MapPath(part);
  if (!partHost) return false;
  // A part left by an interrupted copy would be opened as a database.
  platform::DeleteFile(part);
  platform::DeleteFile(part + u"-journal");
  sqlite3* dst = nullptr;
  if (sqlite3_open_v2(partHost->c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(dst);
    platform::DeleteFile(part);
    return false;
  }
  sqlite3_exec(dst, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE",
               nullptr, nullptr, nullptr);
  bool done = false;
  if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
    int rc;
    int tries = 0;
    // A writer on another connection (the remote library) may hold the file
    // for a moment; the copy restarts by itself when the source changes.
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      if (++tries > 200) break;
      platform::Sleep(10);
    }
    done = rc == SQLITE_DONE;
    if (sqlite3_backup_finish(b) != SQLITE_OK) done = false;
  }
  if (sqlite3_close(dst) != SQLITE_OK) {
    sqlite3_close_v2(dst);
    done = false;
  }
  done = done && platform::FlushFile(part, false) && platform::ReplaceFile(part, devicePath);
  if (!done) platform::DeleteFile(part);
  return done;
}

void DeleteOldestBackup(const std::u16string& folder) {
  platform::FindEntry e;
  auto search = platform::FileSearch::First(folder + u"\\*", &e);
  if (!search) return;
  std::size_t files = 0;
  std::u16string oldest;
  std::uint64_t oldestTime = 0;
  do {
    if (e.isDirectory) continue;
    ++files;
    if (files == 1 || oldestTime > e.lastWriteTime) {
      oldest = e.name;
      oldestTime = e.lastWriteTime;
    }
  } while (search->Next(&e));
  if (files > kKeptBackups) platform::DeleteFile(folder + u"\\" + oldest);
}

bool BackupDatabase() {
  int next = GetIntSetting(81)->GetValue();
  std::u16string stamped = BackupFolder() + u"\\melkaris.db";
  AppendTimeStamp(stamped);
  platform::CreateDirectory(BackupFolder());
  platform::CreateDirectory(LastFolder());
  if (next != 0 && next % 10 == 0) {
    DeleteOldestBackup(BackupFolder());
    BackupDatabaseTo(stamped);
  }
  const std::u16string last = LastFolder() + u"\\melkaris.db";
  if (BackupDatabaseTo(last)) return true;
  // The save is stored but Last still holds the database before it. A
  // damaged start would put that copy in place and silently drop the save,
  // so it goes among the stamped copies (a rename needs no room): with no
  // Last, such a start keeps the database it has and tells the user.
  if (!platform::FileExists(last)) return false;
  std::u16string aside = BackupFolder() + u"\\melkaris.db";
  AppendTimeStamp(aside);
  // A stamped copy of this very moment is newer than Last; Last just goes.
  if (platform::FileExists(aside) || !platform::ReplaceFile(last, aside)) platform::DeleteFile(last);
  return false;
}

void RestoreDatabaseIfDamaged() {
  if (!BackupExists()) {
    NoDatabaseBackup = true;
    return;
  }
  CloseResultsDatabase();
  std::u16string db = ResultsDatabasePath();
  platform::CreateDirectory(CorruptedFolder());
  std::u16string aside = CorruptedFolder() + u"\\melkaris.db";
  AppendTimeStamp(aside);
  // The connection is closed: plain file copies are safe here.
  platform::CopyFile(db, aside, true);
  platform::CopyFile(LastFolder() + u"\\melkaris.db", db, true);
  // A journal left by the damaged file would be rolled back into the copy.
  platform::DeleteFile(db + u"-journal");
  platform::Sleep(1000);
  OpenResultsDatabase(db);
  platform::Sleep(1000);
  if (CheckDatabaseIntegrity()) DatabaseRestoreFailed = true;
}

// Integrity test, backups and restore of the results database.
//
// Files under the storage root: "BackupDB\melkaris.db_<stamp>" (a copy at
// every tenth measurement, at most 21 kept), "BackupDB\Last\melkaris.db"
// (refreshed after every good save) and "BackupDB\Corupted\melkaris.db_<stamp>"
// (damaged databases set aside at start-up, never deleted). The stamp is
// "_dd_mm_yyyy_hh_mm_ss_mmm" of the local time. "Corupted" keeps its historic
// spelling: the PC application and service tools look there.
//
// Copies of the live database are taken with SQLite's online backup API, so
// a copy is consistent even while another thread writes.
//
// Threads: RestoreDatabaseIfDamaged runs at start-up before any other thread
// uses the database; CheckDatabaseIntegrity and BackupDatabase run on the
// save thread. The flags are safe from any thread.
#pragma once

#include <atomic>
#include <string>

// Verdict of the last integrity test (false at start).
extern std::atomic<bool> DatabaseDamaged;
// The database was damaged, a copy replaced it, and it still fails the test
// (text 329 at start-up).
extern std::atomic<bool> DatabaseRestoreFailed;
// The database was damaged and BackupDB\Last held no copy (text 328).
extern std::atomic<bool> NoDatabaseBackup;

// "PRAGMA integrity_check": damaged unless the answer is the single row
// "ok". A test that cannot run keeps the previous verdict. Returns it.
bool CheckDatabaseIntegrity();
// Whether BackupDB\Last\melkaris.db exists.
bool BackupExists();
// After a good save: a stamped copy when SettingID 81 is a non-zero multiple
// of 10 (after deleting the oldest of more than 20), and in every case the
// copy in BackupDB\Last. True when Last now holds this database; when its
// copy fails, the older Last is moved among the stamped copies, so that a
// damaged start never puts back a copy that lacks the saves made since.
// Other failures are ignored.
bool BackupDatabase();
// Deletes the file with the oldest last-write time in the folder when it
// holds more than 20 files (folders do not count); at most one per call.
void DeleteOldestBackup(const std::u16string& folder);
// Appends "_dd_mm_yyyy_hh_mm_ss_mmm" of the local time.
void AppendTimeStamp(std::u16string& name);
// Start-up after a failed test: sets the damaged file aside under
// BackupDB\Corupted, puts the copy of BackupDB\Last in its place, reopens the
// connection and tests again (flags above).
void RestoreDatabaseIfDamaged();
// Copies the live database into a file with the online backup API; false
// when the copy did not complete. The copy is built as kBackupPartName in the
// destination's folder and renamed over the destination only when complete
// and synced, so the destination is always either its old file or the whole
// new copy.
bool BackupDatabaseTo(const std::u16string& devicePath);
inline constexpr const char16_t* kBackupPartName = u"melkaris.db.part";

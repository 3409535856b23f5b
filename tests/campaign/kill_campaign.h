// The killed-program and power-cut harness: the real Kalvor with the board
// simulator measures and saves through the panel in a loop and is killed
// with SIGKILL at seeded random moments (inside the save thread, during an
// export, during a start-up that restores a damaged database), then started
// again. In power-cut mode the program runs with the shim preloaded and,
// after each kill, every file loses what was written after its last sync.
// After every start the harness reads the database itself and checks that
// nothing the program reported done was lost.
#pragma once

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/campaign/power_cut.h"
#include "tests/campaign/results_db.h"
#include "tests/system/board_page_test.h"

namespace campaign {

using Clock = std::chrono::steady_clock;

// What one kill interrupts.
enum class Step {
  kSave,     // the save thread: counter, rows, blobs, integrity check, backup
  kExport,   // SEND TO USB of the whole memory
  kRestore,  // a start-up that finds the database damaged and restores it
  kRuined,   // the same with the schema itself unreadable
  kFullDisk, // a save while the disk fills up at a seeded moment, SAVE again
             // with room when it was refused, then a kill
  kSwitch,   // a switch to another function (its page stored as the last
             // function beside the page shown), then a kill
};

inline const char* StepName(Step s) {
  switch (s) {
    case Step::kSave: return "save";
    case Step::kExport: return "export";
    case Step::kRestore: return "restore";
    case Step::kRuined: return "restore of a ruined file";
    case Step::kFullDisk: return "full-disk save";
    case Step::kSwitch: return "function switch";
  }
  return "?";
}

struct Counts {
  int kills = 0, restarts = 0, acknowledged = 0, found = 0, restores = 0, cuts = 0;
  // Saves on a filling disk: tried, reported done, found stored right then,
  // refused (the save page stayed), refused with the warning and the error
  // sound, and refused ones stored by the SAVE that followed with room.
  int fullTried = 0, fullAcknowledged = 0, fullStored = 0, fullRefused = 0, fullReported = 0, savedAgain = 0;
  // Damaged starts that found no copy in BackupDB\Last (its copy had failed).
  int noBackup = 0;
  // Starts after a kill right after a function switch.
  int switches = 0;
};

// The program's text for a save the database refused (English table).
inline constexpr const char* kNotStoredText = "Result not saved: the memory is full or failing. Save again.";
// Its full-screen message after a damaged start with no copy in BackupDB\Last.
inline constexpr const char* kNoBackupText = "The database is damaged and there is no backup to restore it from.";

// A save the program reported done, as the harness read it right then.
struct Acknowledged {
  std::string id;
  Row measurement;  // counter, type, customer, date, verdict, operator, both blobs
  Row result;       // its RPE2WIREResults row
};

class KillCampaign : public system_test::BoardPageTest {
 protected:
  static constexpr const char* kPowerCutLibrary = "libkalvor_power_cut.so";
  static constexpr const char* kDiskFullLibrary = "libkalvor_disk_full.so";
  // "melkaris.db" and the day, month, year, hour, minute, second and
  // millisecond of the moment it was set aside.
  inline static const std::regex kStampedName{R"(melkaris\.db_\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_\d{3})"};

  void SetUp() override {
    BoardPageTest::SetUp();
    // A USB disk is present from the start, for the exports.
    temp_.MakeDir("USB HD");
    temp_.Write("dev/DSK3", "");
    // The first start makes the database; the customer to save under is
    // added while the program is down.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(kalvor_.Quit(), 0);
    for (const char* sql :
         {"UPDATE Customer SET last_save = 0", "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, '', '', '', 0, 0, 1)"}) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
      sqlite3_close(db);
    }
    tree_ = fs::canonical(fs::path(root_) / "FlashDisk");
    shadow_ = fs::path(root_).parent_path() / (fs::path(root_).filename().string() + "-kept");
    syncLog_ = fs::path(root_) / "dev/syncs.log";
    cutAt_ = fs::path(root_) / "dev/cut-at";
    fullAt_ = fs::path(root_) / "dev/full-at";
  }
  void TearDown() override {
    if (fullDisk_) {
      // The statements the full disk refused are the program's expected
      // answers to it (and SQLite's own rollback of them).
      for (const std::string& line : testing_support::LinesWithoutTimes(kalvor_.DebugLog())) {
        if (line.rfind("SQL error ", 0) != 0) continue;
        for (const char* part : {"database or disk is full", "no transaction is active"}) {
          if (line.find(part) != std::string::npos) {
            kalvor_.ExpectSqlError(part);
            break;
          }
        }
      }
    }
    std::error_code ec;
    // KALVOR_CAMPAIGN_KEEP names a folder where a failed run's device root
    // (and the power-cut copies) are kept for a look.
    if (const char* keep = std::getenv("KALVOR_CAMPAIGN_KEEP"); keep && HasFailure()) {
      const fs::path to = fs::path(keep) / ("seed-" + std::to_string(seed_));
      fs::create_directories(to);
      fs::copy(root_, to / "root", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      fs::copy(shadow_, to / "kept", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(shadow_, ec);
    BoardPageTest::TearDown();
  }

  static int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
  }
  static unsigned Seed(unsigned fallback) {
    const char* v = std::getenv("KALVOR_CAMPAIGN_SEED");
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
  }

  std::string Db() const { return root_ + "/FlashDisk/Melkaris/melkaris.db"; }
  std::string Where() const {
    return "(seed " + std::to_string(seed_) + ", kill " + std::to_string(counts_.kills) + ", " +
           (powerCut_ ? "power cut" : "SIGKILL") + ")";
  }
  int Ms(int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(rng_); }
  // Save threads begun so far, by the program's debug log (read on from
  // where the last call stopped: the log grows with every start).
  std::size_t SaveThreads() {
    std::ifstream in(root_ + "/dev/debug.log", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(debugRead_));
    std::string fresh((std::istreambuf_iterator<char>(in)), {});
    const std::size_t end = fresh.rfind('\n');
    if (end != std::string::npos) {
      saveThreads_ += testing_support::Count(fresh.substr(0, end + 1), "SaveMeasurement::SaveThread");
      debugRead_ += end + 1;
    }
    return saveThreads_;
  }
  std::size_t Corrupted() {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(tree_ / "Melkaris/BackupDB/Corupted", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      n += it->path().filename().string().rfind('.', 0) != 0;  // not a copy cut short
    return n;
  }

  // Starts the program (the shim preloaded in power-cut mode) and waits for
  // its first measurement page. With `killAfterMs` >= 0 the program is
  // killed that long after its start instead, and with `cutAtSync` > 0 (power
  // cuts) it dies as it enters that sync of its run, or is killed once up;
  // returns false then.
  bool Launch(int killAfterMs = -1, long cutAtSync = 0) {
    kalvor_ = system_test::KalvorProcess(root_);
    std::vector<std::string> env = {"KALVOR_WINDOW=0"};
    std::string preload;
    if (fullDisk_) {
      // Room at every start; a full-disk step fills the disk itself.
      std::error_code ec;
      fs::remove(fullAt_, ec);
      preload = testing_support::BinDir() + "/" + kDiskFullLibrary;
      env.push_back("KALVOR_FULL_TREE=" + tree_.string());
      env.push_back("KALVOR_FULL_AT=" + fullAt_.string());
    }
    if (powerCut_) {
      Baseline(tree_, shadow_);
      std::ofstream(syncLog_, std::ios::trunc);
      ChooseSync(cutAtSync);
      preload = testing_support::BinDir() + "/" + kPowerCutLibrary + (preload.empty() ? "" : ":" + preload);
      env.push_back("KALVOR_CUT_TREE=" + tree_.string());
      env.push_back("KALVOR_CUT_SHADOW=" + shadow_.string());
      env.push_back("KALVOR_CUT_LOG=" + syncLog_.string());
      env.push_back("KALVOR_CUT_AT=" + cutAt_.string());
      // A sanitizer build wants its runtime first; the shim comes before it.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                    "verify_asan_link_order=0");
    } else if (fullDisk_) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                    "verify_asan_link_order=0");
    }
    if (!preload.empty()) env.push_back("LD_PRELOAD=" + preload);
    const auto t0 = Clock::now();
    kalvor_.Start(program_, env);
    if (cutAtSync > 0) {
      EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.Exited() || !Line("RPEMeasurement").empty(); },
                                           60000))
          << "the program neither died at sync " << cutAtSync << " nor came up " << Where();
      EndAtSync();
      return false;
    }
    if (killAfterMs >= 0) {
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(killAfterMs));
      KillNow();
      return false;
    }
    EXPECT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel " << Where() << "; log:\n" << kalvor_.Log();
    EXPECT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000))
        << "the first measurement page never came up " << Where();
    startMs_ = std::max(startMs_, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       Clock::now() - t0).count()));
    if (powerCut_) {
      // A preload the loader could not map is ignored with a warning only;
      // without the shim every write would count as unsynced.
      EXPECT_GT(Syncs(), 0) << "the power-cut shim saw no sync: it was not loaded " << Where();
      syncsAtStart_ = std::max(syncsAtStart_, Syncs());
    }
    ++counts_.restarts;
    return !HasFailure();
  }

  // The syncs the running program has made (power cuts).
  long Syncs() {
    std::ifstream in(syncLog_);
    long n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // The program dies as it enters its `n`-th sync (0: never).
  void ChooseSync(long n) {
    if (n > 0) {
      std::ofstream(cutAt_, std::ios::trunc) << n;
    } else {
      std::error_code ec;
      fs::remove(cutAt_, ec);
    }
  }
  // The chosen sync came (the program died) or not (it is killed now); the
  // power goes either way.
  void EndAtSync() {
    const bool died = kalvor_.Exited();
    ChooseSync(0);
    kalvor_.Kill();
    ++counts_.kills;
    std::printf("%s\n", died ? "died at the chosen sync" : "the chosen sync never came: killed");
    PowerCut();
  }

  void KillNow() {
    kalvor_.Kill();
    ++counts_.kills;
    PowerCut();
  }
  void PowerCut() {
    if (!powerCut_) return;
    ++counts_.cuts;
    std::string lost;
    for (const fs::path& f : Cut(tree_, shadow_)) lost += " " + f.string();
    std::printf("power cut: unsynced writes lost in:%s\n", lost.empty() ? " nothing" : lost.c_str());
    std::fflush(stdout);
  }

  // Scribbles over the first bytes of pages, as a worn flash block would:
  // the root pages of the stored measurements and their results (the
  // schema stays readable, the check names the broken trees), or, with
  // `everyPage`, every page but the first (then the schema itself is lost
  // and the check cannot run at all).
  void Damage(bool everyPage = false) {
    std::vector<std::size_t> pages;
    for (const Row& r : ReadRows(Db(), "SELECT rootpage FROM sqlite_master WHERE name IN ('Measurement', "
                                       "'RPE2WIREResults')"))
      pages.push_back(static_cast<std::size_t>(std::atoi(r[0].c_str())));
    std::fstream f(Db(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f) << "no database to damage";
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    std::size_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const std::size_t size = fs::file_size(Db());
    if (everyPage) {
      pages.clear();
      for (std::size_t p = 2; p * pageSize <= size; ++p) pages.push_back(p);
    }
    ASSERT_FALSE(pages.empty()) << "no page to damage";
    const std::string junk(8, '\xff');
    for (std::size_t page : pages) {
      f.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    f.close();
    damagedBytes_ = Bytes(Db());
  }

  // One RPE 2-wire run with a value, ended by START.
  void Measure() {
    PressStart(">01S000::246");
    WaitShows("RPE2WireIm", "\"150\"");
    EXPECT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
        << "the run never ended " << Where();
  }

  std::string MaxId() { return ReadOne(Db(), "SELECT IFNULL(MAX(Measurement_ID), 0) FROM Measurement"); }
  std::string Setting81() { return ReadOne(Db(), "SELECT SettingValue FROM Settings WHERE SettingID = 81"); }

  static std::string MeasurementSql(const std::string& where) {
    return "SELECT Measurement_ID, Measurement_Counter, Measurement_Type, Customer_ID, DateTime, MEAS_PASSED, "
           "Operator_name, SAFETY_HEADER, MEASUREMENT_HEX FROM Measurement WHERE " +
           where;
  }

  // A save the program reported done: its rows, read right then and kept
  // for the checks after every later start; false when they are not whole.
  bool KeepAcknowledged(const std::string& before, const std::string& counter) {
    auto rows = ReadRows(Db(), MeasurementSql("Measurement_ID > " + before + " ORDER BY Measurement_ID"));
    EXPECT_EQ(rows.size(), 1u) << "the save was reported done with " << rows.size() << " new rows " << Where();
    if (rows.empty()) return false;
    Acknowledged a;
    a.id = rows.back()[0];
    a.measurement = rows.back();
    EXPECT_EQ(a.measurement[1], counter) << "the stored measurement did not get the number SettingID 81 held "
                                         << Where();
    auto result = ReadRows(Db(), "SELECT * FROM RPE2WIREResults WHERE Measurement_ID = " + a.id);
    EXPECT_EQ(result.size(), 1u) << "the acknowledged save has no result row " << Where();
    if (!result.empty()) a.result = result[0];
    const bool whole = rows.size() == 1 && a.measurement[1] == counter && result.size() == 1 &&
                       a.measurement[7] != "<null>" && a.measurement[8] != "<null>";
    EXPECT_TRUE(whole) << "an acknowledged save is not whole (both blobs) " << Where();
    acked_.push_back(std::move(a));
    ++counts_.acknowledged;
    return whole;
  }

  // The disk takes `room` more writes that lengthen a file, then is full;
  // -1: room again.
  void FillDiskAfter(int room) {
    if (room < 0) {
      std::error_code ec;
      fs::remove(fullAt_, ec);
    } else {
      // Written beside and renamed: the shim never reads half a number.
      const fs::path part = fullAt_.string() + ".part";
      std::ofstream(part, std::ios::trunc) << room;
      fs::rename(part, fullAt_);
    }
  }

  // SAVE, SAVE on the save page with the disk filling after `room`
  // lengthening writes. Reported done: the rows are kept as any
  // acknowledged save's. Refused: the save page stays, with the warning and
  // the error sound, nothing stored and no number taken; then, with room
  // again, SAVE on the same page stores the result under the number the
  // refused save did not take. Returns whether the first SAVE was refused.
  bool SaveOnFullDisk(int room) {
    const std::string before = MaxId();
    const std::string counter = Setting81();
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page " << Where();
    if (HasFailure()) return false;
    // By the debug lines the sounds write: the save sound and the good
    // result sound are one file, and the run's may still be on its way.
    auto lines = [&](const char* what) { return testing_support::Count(kalvor_.DebugLog(), what); };
    const std::size_t good = lines("BeepSave_"), bad = lines("PlayError_");
    const std::size_t threads = SaveThreads();
    FillDiskAfter(room);
    ++counts_.fullTried;
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return SaveThreads() > threads; }, 3000))
        << "SAVE on the save page never started the save " << Where();
    bool acknowledged = false, warned = false;
    EXPECT_TRUE(testing_support::WaitFor(
        [&] {
          acknowledged = kalvor_.ShownPage() == 1;
          warned = !acknowledged && MessageShows(kNotStoredText);
          return acknowledged || warned;
        },
        30000))
        << "the save on a full disk neither returned to the function page nor warned " << Where();
    FillDiskAfter(-1);
    if (acknowledged) {
      ++counts_.fullAcknowledged;
      counts_.fullStored += KeepAcknowledged(before, counter);
      return false;
    }
    if (!warned) return false;
    ++counts_.fullRefused;
    // The error sound, never the save sound, and the page where SAVE works.
    const bool errorSound = testing_support::WaitFor([&] { return lines("PlayError_") > bad; }, 5000);
    EXPECT_TRUE(errorSound) << "a refused save played no error sound " << Where();
    EXPECT_EQ(lines("BeepSave_"), good) << "a refused save played the save sound " << Where();
    EXPECT_EQ(kalvor_.ShownPage(), 13) << "a refused save left the save page " << Where();
    counts_.fullReported += errorSound && kalvor_.ShownPage() == 13;
    EXPECT_EQ(MaxId(), before) << "a refused save left a row " << Where();
    EXPECT_EQ(Setting81(), counter) << "a refused save took a number " << Where();
    // SAVE again once the warning is gone (it refuses keys while shown).
    EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows(kNotStoredText); }, 10000))
        << "the warning never went " << Where();
    const std::size_t again = SaveThreads();
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return SaveThreads() > again; }, 5000))
        << "SAVE on the save page after a refused save never started a save " << Where();
    EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000))
        << "the second save never returned to the function page " << Where();
    if (HasFailure()) return true;
    counts_.savedAgain += KeepAcknowledged(before, counter);
    return true;
  }

  // SAVE, SAVE on the save page, and the kill `killAfterMs` after the save
  // thread began (-1: no kill, the save is waited for). A return to the
  // function page seen before the kill is an acknowledged save: its rows
  // are read and kept.
  void SaveAndKill(int killAfterMs, long cutAfterSyncs = 0) {
    const std::string before = MaxId();
    const std::string counter = Setting81();
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page " << Where();
    const std::size_t threads = SaveThreads();
    const long syncsBefore = powerCut_ ? Syncs() : 0;
    if (cutAfterSyncs > 0) ChooseSync(syncsBefore + cutAfterSyncs);
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return SaveThreads() > threads; }, 3000))
        << "SAVE on the save page never started the save " << Where();
    const auto t0 = Clock::now();
    std::atomic<bool> killed{false};
    std::thread killer;
    if (killAfterMs >= 0) {
      killer = std::thread([&, killAfterMs] {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(killAfterMs));
        kalvor_.Kill();
        killed = true;
      });
    }
    bool acknowledged = false;
    while (!killed && !(cutAfterSyncs > 0 && kalvor_.Exited())) {
      const int page = kalvor_.ShownPage();
      if (page == 1) {
        acknowledged = true;
        break;
      }
      if (killAfterMs < 0 && Clock::now() - t0 > std::chrono::seconds(30)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (acknowledged) {
      if (killAfterMs < 0 && cutAfterSyncs == 0) {
        saveMs_ = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        if (powerCut_) syncsPerSave_ = Syncs() - syncsBefore;
      }
      KeepAcknowledged(before, counter);
    } else if (killAfterMs < 0 && cutAfterSyncs == 0) {
      ADD_FAILURE() << "the save never returned to the function page " << Where();
    }
    if (killer.joinable()) killer.join();
    if (cutAfterSyncs > 0) {
      EndAtSync();
    } else if (killAfterMs >= 0) {
      ++counts_.kills;
      PowerCut();
    }
  }

  // MENU, MEMORY, SEND TO USB, YES, and the kill `killAfterMs` later.
  void ExportAndKill(int killAfterMs) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; }))
        << "MENU never opened the menu " << Where();
    Do("click ButtoMemory");
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 25; }, 8000))
        << "the memory menu never came up " << Where();
    Do("click ButtonSendToUsb");
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("MessageYes").empty(); }, 8000))
        << "SEND TO USB never asked " << Where();
    Do("click MessageYes");
    const auto t0 = Clock::now();
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(killAfterMs));
    KillNow();
  }

  std::string LastFunction() { return ReadOne(Db(), "SELECT SettingValue FROM Settings WHERE SettingID = 33"); }

  // The function menu, RPE 4-wire, and the kill `killAfterMs` after the
  // page was shown. Returns the last function stored before the switch.
  std::string SwitchAndKill(int killAfterMs) {
    const std::string before = LastFunction();
    EXPECT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonRpe4Wire").empty(); }, 3000, 5))
        << "the function menu never came up " << Where();
    Do("click ButtonRpe4Wire");
    const auto t0 = Clock::now();
    EXPECT_EQ(kalvor_.ShownPage(), 2) << "RPE 4-wire was not shown " << Where();
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(killAfterMs));
    KillNow();
    return before;
  }

  // After a kill right after a switch: the program starts on the function it
  // had stored last or on the one before, its settings row whole (one row,
  // holding one of the two); then it goes back to RPE 2-wire, where the
  // other steps measure.
  void CheckAfterSwitch(const std::string& before) {
    const auto rows = ReadRows(Db(), "SELECT SettingValue FROM Settings WHERE SettingID = 33");
    ASSERT_EQ(rows.size(), 1u) << "the last function's settings row is not one row " << Where();
    const std::string stored = rows[0][0];
    EXPECT_TRUE(stored == before || stored == "2")
        << "the last function reads \"" << stored << "\", neither " << before << " nor 2 " << Where();
    EXPECT_EQ(std::to_string(kalvor_.ShownPage()), stored)
        << "the start did not show the last function stored " << Where();
    ++counts_.switches;
    if (kalvor_.ShownPage() == 1) return;
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonRpe2Wire").empty(); }, 3000, 5))
        << "the function menu never came up " << Where();
    Do("click ButtonRpe2Wire");
    EXPECT_TRUE(testing_support::WaitFor([&] { return LastFunction() == "1"; }, 10000))
        << "RPE 2-wire was never stored as the last function " << Where();
  }

  // The checks after a start: the database whole (restored when it was
  // damaged, with no message), every acknowledged save byte-equal, no
  // number twice for one customer, SettingID 81 above every stored number.
  void CheckAfterStart(bool damaged, std::size_t corruptedBefore) {
    EXPECT_EQ(ReadOne(Db(), "PRAGMA integrity_check"), "ok") << "the database is not whole after the start " << Where();
    const std::size_t corrupted = Corrupted();
    if (damaged) {
      EXPECT_GT(corrupted, corruptedBefore) << "the damaged database was not set aside " << Where();
      if (corrupted > corruptedBefore) ++counts_.restores;
      // Set aside whole, under the name with its time stamp.
      bool kept = false;
      std::error_code ec;
      for (auto it = fs::directory_iterator(tree_ / "Melkaris/BackupDB/Corupted", ec);
           !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A copy cut short leaves its hidden temporary name behind.
        const std::string name = it->path().filename().string();
        if (name.rfind('.', 0) == 0) continue;
        EXPECT_TRUE(std::regex_match(name, kStampedName)) << name << " " << Where();
        kept = kept || Bytes(it->path()) == damagedBytes_;
      }
      EXPECT_TRUE(kept) << "no file in BackupDB/Corupted holds the damaged database " << Where();
    } else {
      EXPECT_EQ(corrupted, corruptedBefore) << "a start found the database damaged after a kill " << Where();
    }
    for (const char* text : {"The database could not be restored.", kNoBackupText}) {
      EXPECT_FALSE(MessageShows(text)) << "the start showed \"" << text << "\" " << Where();
    }
    std::set<std::string> missing;
    int found = 0;
    for (const Acknowledged& a : acked_) {
      auto rows = ReadRows(Db(), MeasurementSql("Measurement_ID = " + a.id));
      auto result = ReadRows(Db(), "SELECT * FROM RPE2WIREResults WHERE Measurement_ID = " + a.id);
      const bool same = rows.size() == 1 && rows[0] == a.measurement && result.size() == 1 && result[0] == a.result;
      if (same) {
        ++found;
      } else {
        missing.insert(a.id);
      }
    }
    counts_.found = found;
    EXPECT_TRUE(missing.empty()) << missing.size() << " acknowledged saves lost or changed, the first "
                                 << *missing.begin() << " " << Where();
    auto twice = ReadRows(Db(),
                          "SELECT Customer_ID, Measurement_Counter, COUNT(*) FROM Measurement WHERE Customer_ID != -1 "
                          "GROUP BY Customer_ID, Measurement_Counter HAVING COUNT(*) > 1");
    EXPECT_TRUE(twice.empty()) << "customer " << twice[0][0] << " holds number " << twice[0][1] << " "
                               << twice[0][2] << " times " << Where();
    const std::string next = Setting81();
    const std::string highest =
        ReadOne(Db(), "SELECT IFNULL(MAX(Measurement_Counter), 0) FROM Measurement WHERE Customer_ID != -1");
    EXPECT_GT(std::atoi(next.c_str()), std::atoi(highest.c_str()))
        << "SettingID 81 (" << next << ") is not above the highest stored number " << highest << " " << Where();
    // The number is taken with the rows or not at all: a save killed or
    // refused part way leaves no gap.
    const std::string held = ReadOne(Db(), "SELECT COUNT(DISTINCT Measurement_Counter) FROM Measurement WHERE "
                                           "Customer_ID != -1");
    EXPECT_EQ(held, highest) << "numbers were skipped: " << held << " held up to " << highest << " " << Where();
    EXPECT_EQ(std::atoi(next.c_str()), std::atoi(highest.c_str()) + 1)
        << "SettingID 81 (" << next << ") skipped past the highest stored number " << highest << " " << Where();
  }

  // A damaged start that found no copy in BackupDB\Last (a save's copy to it
  // had failed, so the older one was set aside): the damaged database stays
  // in use, untouched by any stale copy, and the user is told. Every
  // acknowledged save is in it, as it was before the harness damaged it.
  // The harness then mends the file (as a service would) and starts again.
  void CheckDamagedStartWithoutBackup(std::size_t corruptedBefore, const std::string& undamaged) {
    EXPECT_EQ(Corrupted(), corruptedBefore) << "a start without a backup set the database aside " << Where();
    EXPECT_NE(ReadOne(Db(), "PRAGMA integrity_check"), "ok")
        << "a start without a backup replaced the damaged database " << Where();
    EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(kNoBackupText); }, 10000))
        << "a damaged start without a backup did not tell the user " << Where();
    ++counts_.noBackup;
    kalvor_.Kill();
    std::error_code ec;
    fs::remove(Db() + "-journal", ec);
    std::ofstream(Db(), std::ios::binary | std::ios::trunc) << undamaged;
    ASSERT_TRUE(Launch()) << "no start after the damaged database was mended " << Where();
    CheckAfterStart(false, corruptedBefore);
  }

  // The campaign: `steps` kills, each interrupting the given step.
  void Run(const std::vector<Step>& steps) {
    std::printf("campaign seed %u (%s)\n", seed_, powerCut_ ? "power cut" : "SIGKILL");
    std::fflush(stdout);
    // A first save without a kill: the backup exists and the length of a
    // save is known.
    ASSERT_TRUE(Launch());
    Measure();
    ASSERT_NO_FATAL_FAILURE(SaveAndKill(-1));
    ASSERT_FALSE(HasFailure());
    std::printf("a start takes up to %d ms, a save %d ms\n", startMs_, saveMs_);
    if (powerCut_) std::printf("a start makes %ld syncs, a save %ld\n", syncsAtStart_, syncsPerSave_);
    std::fflush(stdout);
    for (std::size_t i = 0; i < steps.size() && !HasFailure(); ++i) {
      bool damaged = false, noLast = false;
      std::string undamaged, functionBefore;
      std::size_t corruptedBefore = Corrupted();
      switch (steps[i]) {
        case Step::kSave:
          Measure();
          if (powerCut_) {
            // The power goes as one of the save's syncs begins, or (a third
            // of the time) after the save was reported done.
            ASSERT_NO_FATAL_FAILURE(SaveAndKill(-1, Ms(1, static_cast<int>(syncsPerSave_ * 3 / 2))));
          } else {
            // From the end of the save thread's first wait to a while after
            // the return to the function page.
            ASSERT_NO_FATAL_FAILURE(SaveAndKill(Ms(250, saveMs_ + 400)));
          }
          break;
        case Step::kExport:
          ASSERT_NO_FATAL_FAILURE(ExportAndKill(Ms(0, 1500)));
          break;
        case Step::kSwitch:
          // From the page shown to a while after its setting's commit and
          // flush, which take up to a second while the disk is busy.
          functionBefore = SwitchAndKill(Ms(0, 600));
          break;
        case Step::kFullDisk:
          Measure();
          // Full from the start half of the time, else at a seeded write of
          // the save (a save lengthens its files a few dozen times), then
          // killed a while later, when the backup may be under way.
          SaveOnFullDisk(Ms(0, 1) == 0 ? 0 : Ms(1, 40));
          std::this_thread::sleep_for(std::chrono::milliseconds(Ms(0, 600)));
          KillNow();
          break;
        case Step::kRestore:
        case Step::kRuined:
          kalvor_.Kill();
          noLast = !fs::exists(tree_ / "Melkaris/BackupDB/Last/melkaris.db");
          undamaged = Bytes(Db());
          ASSERT_NO_FATAL_FAILURE(Damage(steps[i] == Step::kRuined));
          damaged = true;
          if (powerCut_) {
            // The restore's syncs (the copy set aside, the copy put in
            // place, their folders) come first in the start.
            Launch(-1, Ms(1, 8));
          } else {
            Launch(Ms(0, startMs_));
          }
          break;
      }
      ASSERT_TRUE(Launch()) << "no start after kill " << counts_.kills << " in the " << StepName(steps[i]) << " "
                            << Where();
      if (noLast) {
        CheckDamagedStartWithoutBackup(corruptedBefore, undamaged);
      } else {
        CheckAfterStart(damaged, corruptedBefore);
      }
      if (steps[i] == Step::kSwitch) {
        ASSERT_NO_FATAL_FAILURE(CheckAfterSwitch(functionBefore));
      }
      std::printf("kill %d (%s): %zu saves acknowledged, %d found%s\n", counts_.kills, StepName(steps[i]),
                  acked_.size(), counts_.found, HasFailure() ? ", CHECKS FAILED" : "");
      std::fflush(stdout);
    }
    Report();
  }

  // A seeded plan: mostly saves, some exports and damaged starts.
  std::vector<Step> Plan(int kills) {
    std::vector<Step> steps;
    std::mt19937 planner(seed_ ^ 0x5eedu);
    for (int k = 0; k < kills;) {
      const int r = std::uniform_int_distribution<int>(0, 99)(planner);
      Step s = r < 60   ? Step::kSave
               : r < 75 ? Step::kFullDisk
               : r < 85 ? Step::kExport
               : r < 92 ? Step::kSwitch
                        : Step::kRestore;
      steps.push_back(s);
      ++k;
    }
    return steps;
  }

  void Report() {
    std::printf("campaign seed %u (%s): kills %d, restarts %d, saves acknowledged %d, saves found %d, restores %d, "
                "power cuts %d\n",
                seed_, powerCut_ ? "power cut" : "SIGKILL", counts_.kills, counts_.restarts, counts_.acknowledged,
                counts_.found, counts_.restores, counts_.cuts);
    if (counts_.fullTried > 0)
      std::printf("full disk: saves tried %d, acknowledged %d, stored %d, refused %d, refused and reported %d, "
                  "saved again with room %d\n",
                  counts_.fullTried, counts_.fullAcknowledged, counts_.fullStored, counts_.fullRefused,
                  counts_.fullReported, counts_.savedAgain);
    if (counts_.switches > 0)
      std::printf("starts after a kill right after a function switch: %d, each on a stored function\n",
                  counts_.switches);
    if (counts_.noBackup > 0)
      std::printf("damaged starts without a backup (its copy had failed): %d\n", counts_.noBackup);
    std::fflush(stdout);
  }

  void Begin(unsigned fallbackSeed, bool powerCut, bool fullDisk = false) {
    seed_ = Seed(fallbackSeed);
    rng_.seed(seed_);
    powerCut_ = powerCut;
    fullDisk_ = fullDisk;
  }

  fs::path tree_, shadow_;
  unsigned seed_ = 0;
  std::mt19937 rng_;
  bool powerCut_ = false;
  bool fullDisk_ = false;  // the full-disk shim preloaded
  int saveMs_ = 1000;
  int startMs_ = 0;
  long syncsAtStart_ = 0, syncsPerSave_ = 0;
  std::size_t debugRead_ = 0, saveThreads_ = 0;
  std::string damagedBytes_;
  fs::path syncLog_, cutAt_, fullAt_;
  Counts counts_;
  std::vector<Acknowledged> acked_;
};

}  // namespace campaign

// Cost of one save on databases of 10, 1 000 and 10 000 stored measurements,
// beside the integrity check the save runs, and of the export of 2 000 and 10 000
// measurements to a USB disk beside the same work done with plain tools.
//
// BM_SaveAgainstFloor sets the whole save beside its floor on one database of
// 10 000 stored measurements: the floor is what the save cannot avoid, the
// integrity check plus the fastest correct copy of the live database into
// BackupDB\Last (SQLite's online backup into a file without a journal, then
// one fsync of the finished copy), done here directly with SQLite. It prints
// the median of each (save_ms, floor_ms) and save/floor (ratio).
//
// A save here is what the save thread does without its waits: the record's
// save operation (number, Measurement row, result row, columns, both blobs,
// flush), the integrity check and the backup into BackupDB\Last. The waits
// are excluded by running on the virtual clock, which the benchmark thread
// owns, so its sleeps take no time. Each saved row is deleted again outside
// the timing, so the database keeps its size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/stored_results.h"
#include "platform/core/clock.h"
#include "platform/fs/path.h"
#include "store/backup.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/export.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/save_measurement.h"
#include "store/schema.h"
#include "store/settings.h"

namespace {

namespace fs = std::filesystem;

using bench_support::BenchRecord;
using bench_support::kMeasurementsPerCustomer;

// A device root with a results database holding `measurements` rows, each
// with both blobs and a result row, spread over customers of 100 each, and
// the customer the benchmark saves for.
class Device {
 public:
  explicit Device(int measurements) : stored_(measurements) {
    customer_ = std::make_unique<Customer>();
    customer_->Add(u"Bench");
    customer_ = LoadLastSavedCustomer();
  }

  Customer& customer() { return *customer_; }

 private:
  bench_support::StoredResults stored_;
  std::unique_ptr<Customer> customer_;
};

void BM_Save(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    SaveStoredCountSetting(5);  // next number 6: BackupDB\Last only
    BenchRecord record;
    state.ResumeTiming();

    if (!record.SaveOperation(device.customer())) {
      state.SkipWithError("the save stored nothing");
      break;
    }
    CheckDatabaseIntegrity();
    BackupDatabase();

    state.PauseTiming();
    ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = ?", {record.GetId()});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Save)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parts of a save on their own: the record's save operation, and the
// backup into BackupDB\Last.
void BM_RecordSaveOperation(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    SaveStoredCountSetting(5);
    BenchRecord record;
    state.ResumeTiming();

    if (!record.SaveOperation(device.customer())) {
      state.SkipWithError("the save stored nothing");
      break;
    }

    state.PauseTiming();
    ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = ?", {record.GetId()});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecordSaveOperation)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Backup(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  SaveStoredCountSetting(6);
  for (auto _ : state) BackupDatabase();
}
BENCHMARK(BM_Backup)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IntegrityCheck(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CheckDatabaseIntegrity());
}
BENCHMARK(BM_IntegrityCheck)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor, done directly with SQLite: the integrity check and the copy
// into `target` (removed first) through a destination without journal or
// per-page syncs, then one fsync of the finished file.
bool FloorOfSave(const std::string& target) {
  sqlite3* src = ResultsDatabase();
  bool ok = false;
  sqlite3_exec(src, "PRAGMA integrity_check", [](void* okp, int, char** v, char**) {
    *static_cast<bool*>(okp) = v[0] && std::string(v[0]) == "ok";
    return 0;
  }, &ok, nullptr);
  unlink(target.c_str());
  sqlite3* dst = nullptr;
  if (sqlite3_open(target.c_str(), &dst) != SQLITE_OK) return false;
  sqlite3_exec(dst, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE",
               nullptr, nullptr, nullptr);
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  ok = ok && b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
  sqlite3_backup_finish(b);
  sqlite3_close(dst);
  int fd = open(target.c_str(), O_RDONLY);
  ok = ok && fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  return ok;
}


void BM_SaveAgainstFloor(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  auto last = platform::MapPath(u"\\FlashDisk\\Melkaris\\BackupDB\\Last");
  const std::string floorCopy = *last + "/floor.db";
  using Clock = std::chrono::steady_clock;
  std::vector<double> saves, floors;
  for (auto _ : state) {
    const std::optional<double> save = bench_support::TimeOneSave(device.customer());
    if (!save) {
      state.SkipWithError("the save stored nothing");
      break;
    }

    const auto t0 = Clock::now();
    if (!FloorOfSave(floorCopy)) {
      state.SkipWithError("the floor's copy failed");
      break;
    }
    const auto t1 = Clock::now();
    saves.push_back(*save);
    floors.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  bench_support::ReportMedians(state, "save_ms", saves, "floor_ms", floors);
}
BENCHMARK(BM_SaveAgainstFloor)->Arg(10000)->Iterations(30)->Unit(benchmark::kMillisecond);

// The same work as an export done with plain tools, the floor the export is
// held to: the blob files written folder by folder, one `zip -qr` over them,
// the archive copied to the disk and the folder removed.
double PlainToolsExportMs(int measurements, const std::string& tmp) {
  using Clock = std::chrono::steady_clock;
  const std::string header(300, '\x11'), hex(100, '\x22');
  auto t0 = Clock::now();
  for (int m = 0; m < measurements; ++m) {
    int customer = m / kMeasurementsPerCustomer + 1;
    std::string folder = tmp + "/Data/Customer " + std::to_string(customer) + "_0703240905_48217";
    if (m % kMeasurementsPerCustomer == 0) fs::create_directories(folder);
    std::string base = folder + "/" + std::to_string(m % kMeasurementsPerCustomer + 1);
    for (const auto& [name, bytes] : {std::pair{base + ".HED", &header}, std::pair{base + ".DAT", &hex}}) {
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size()))
        return -1;
      ::close(fd);
    }
  }
  if (std::system(("cd '" + tmp + "' && zip -qr all.zip Data").c_str()) != 0) return -1;
  fs::copy_file(tmp + "/all.zip", tmp + "/USB/all.zbs", fs::copy_options::overwrite_existing);
  fs::remove_all(tmp + "/Data");
  fs::remove(tmp + "/all.zip");
  auto t1 = Clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// SEND TO USB of 2 000 and 10 000 stored measurements (100 a customer, so 20
// and 100 folders and archives) beside the same work done with plain tools,
// in one run: prints the median of each (export_ms, plain_ms), export/plain
// (ratio) and the export's cost per measurement (us_per_measurement), which
// stays flat when the export is linear in the number of measurements. The
// export's closing 3 s wait is excluded by the virtual clock.
void BM_ExportAgainstPlainTools(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int measurements = static_cast<int>(state.range(0));
  Device device(measurements);
  ExportShell shell;
  shell.usbDiskFolder = [] { return std::string("USB HD"); };
  SetExportShell(shell);
  platform::VirtualClock clock;
  char tmpl[] = "/tmp/kalvor-plain-XXXXXX";
  const std::string tmp = mkdtemp(tmpl);
  fs::create_directories(tmp + "/USB");
  std::vector<double> exports, plains;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ExportToUsbThread();
    auto t1 = Clock::now();
    double plain = PlainToolsExportMs(measurements, tmp);
    if (plain < 0) {
      state.SkipWithError("the plain tools' export failed (is zip installed?)");
      break;
    }
    exports.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    plains.push_back(plain);
  }
  SetExportShell({});
  std::error_code ec;
  fs::remove_all(tmp, ec);
  if (exports.empty()) return;
  const double exported = bench_support::ReportMedians(state, "export_ms", exports, "plain_ms", plains);
  state.counters["us_per_measurement"] = exported * 1000.0 / measurements;
}
BENCHMARK(BM_ExportAgainstPlainTools)->Arg(2000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

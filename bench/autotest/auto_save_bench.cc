// Cost of filing an eight-step run of an auto test under a customer, on
// databases of 1 000 and 10 000 stored measurements, beside a single save on
// the same database (BM_FilingAgainstSave): the floor of both is the
// integrity check and the backup that every save runs, and the copy of the
// run through temporary tables should add little to it.
//
// A filing here is what the save thread does for action 49 without its
// waits: the filing transaction (numbers, the run moved to the customer, the
// copy with its result rows), the integrity check, the backup into
// BackupDB\Last and the header rewrite. The waits are excluded by running on
// the virtual clock. Each run is stored before the timing and its rows (the
// filed ones and the copy) are deleted after it, so the database keeps its
// size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autotest/auto_menu.h"
#include "bench/support/stored_results.h"
#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/schema.h"
#include "store/settings.h"

namespace {

constexpr int kAutoTestId = 3;
constexpr int kSteps = 8;

using bench_support::StoredHeader;

class Device {
 public:
  explicit Device(int measurements) : stored_(measurements) {
    // As the program runs it: result rows and runs go with their rows.
    ExecNarrowSql("PRAGMA foreign_keys = ON");
    Customer c;
    c.Add(u"Bench");
    customer_ = LoadLastSavedCustomer();
    autoCustomer_ = LoadAutoCustomer();
    AutoRunMode = true;
  }
  ~Device() { AutoRunMode = false; }

  // An open run of the test with its eight step measurements, each with its
  // result row, as the run stores them.
  std::unique_ptr<AUTOTESTResults> StoreRun() {
    auto run = std::make_unique<AUTOTESTResults>(u"", u"Pump", autoCustomer_, kAutoTestId, kSteps, 0, 0, 0);
    run->Save();
    for (int s = 1; s <= kSteps; ++s) {
      const int id = ExecNarrowSql(
          "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, "
          "Customer_ID, SAFETY_HEADER, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED, "
          "VISTORN_CODE) VALUES (-1, 2, 'Ann', ?, -1, ?, ?, ?, ?, 1, 126)",
          {"2026.11.30 10:00:0" + std::to_string(s) + " ",
           SqlArg::Blob(StoredHeader().data(), StoredHeader().size()),
           kAutoTestId, run->GetId(), s});
      ExecNarrowSql("INSERT INTO RPE4WIREResults (Measurement_ID, Result_ID, Result_TEXT) VALUES (?, 0.12, '0.12 _')",
                    {id});
    }
    return run;
  }

  // The filed run and its copy go, with their result rows.
  static void Remove(int instanceId, int copyId) {
    ExecNarrowSql("DELETE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE IN (?, ?)", {instanceId, copyId});
  }

  const std::shared_ptr<Customer>& customer() const { return customer_; }

 private:
  bench_support::StoredResults stored_;
  std::shared_ptr<Customer> customer_;
  std::shared_ptr<Customer> autoCustomer_;
};

void BM_FileEightStepRun(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    SaveStoredCountSetting(5);
    std::unique_ptr<AUTOTESTResults> run = device.StoreRun();
    int copyId = -1;
    state.ResumeTiming();

    if (!AUTOMenu::FileInstance(*run, device.customer(), u"Pump", copyId)) state.SkipWithError("not filed");
    CheckDatabaseIntegrity();
    BackupDatabase();
    AUTOMenu::RewriteInstanceHeaders(*run, device.customer()->GetId());

    state.PauseTiming();
    Device::Remove(run->GetId(), copyId);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FileEightStepRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The filing transaction alone, without the check, the backup and the
// header rewrite.
void BM_FilingTransaction(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    SaveStoredCountSetting(5);
    std::unique_ptr<AUTOTESTResults> run = device.StoreRun();
    int copyId = -1;
    state.ResumeTiming();

    if (!AUTOMenu::FileInstance(*run, device.customer(), u"Pump", copyId)) state.SkipWithError("not filed");

    state.PauseTiming();
    Device::Remove(run->GetId(), copyId);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FilingTransaction)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Filing an eight-step run beside a single save, in one run on one
// database: prints the median of each (save_ms, filing_ms) and filing/save
// (ratio). Both sides run the same integrity check and backup, so the ratio
// is what the filing adds to a save's floor.
void BM_FilingAgainstSave(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Device device(static_cast<int>(state.range(0)));
  platform::VirtualClock clock;
  std::vector<double> saves, filings;
  for (auto _ : state) {
    // A single save is made outside a run, as a measurement page makes it.
    AutoRunMode = false;
    const std::optional<double> save = bench_support::TimeOneSave(*device.customer());
    if (!save) {
      state.SkipWithError("the save stored nothing");
      break;
    }

    AutoRunMode = true;
    SaveStoredCountSetting(5);
    std::unique_ptr<AUTOTESTResults> run = device.StoreRun();
    int copyId = -1;
    const auto t0 = Clock::now();
    if (!AUTOMenu::FileInstance(*run, device.customer(), u"Pump", copyId)) {
      state.SkipWithError("not filed");
      break;
    }
    CheckDatabaseIntegrity();
    BackupDatabase();
    AUTOMenu::RewriteInstanceHeaders(*run, device.customer()->GetId());
    const auto t1 = Clock::now();
    Device::Remove(run->GetId(), copyId);

    saves.push_back(*save);
    filings.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  bench_support::ReportMedians(state, "filing_ms", filings, "save_ms", saves);
}
BENCHMARK(BM_FilingAgainstSave)->Arg(1000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of filing an eight-step run of an auto test under a customer, on
// databases of 1 000 and 10 000 stored measurements, beside bench/store's
// single save at the same sizes (store_bench BM_Save): the floor of both is
// the integrity check and the backup that every save runs, and the copy of
// the run through temporary tables should add little to it.
//
// A filing here is what the save thread does for action 49 without its
// waits: the filing transaction (numbers, the run moved to the customer, the
// copy with its result rows), the integrity check, the backup into
// BackupDB\Last and the header rewrite. The waits are excluded by running on
// the virtual clock. Each run is stored before the timing and its rows (the
// filed ones and the copy) are deleted after it, so the database keeps its
// size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "autotest/auto_menu.h"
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

namespace fs = std::filesystem;

constexpr int kMeasurementsPerCustomer = 100;
constexpr int kAutoTestId = 3;
constexpr int kSteps = 8;

class Device {
 public:
  explicit Device(int measurements) {
    char tmpl[] = "/tmp/kalvor-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    fs::create_directories(root_ + "/FlashDisk/Melkaris/Lang");
    OpenResultsDatabase();
    CreateOrUpgradeDatabase();
    // As the program runs it: result rows and runs go with their rows.
    ExecNarrowSql("PRAGMA foreign_keys = ON");
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));

    header_.assign(300, '\x11');
    const std::string hex(100, '\x22');
    store::Transaction transaction;
    const int customers = (measurements + kMeasurementsPerCustomer - 1) / kMeasurementsPerCustomer;
    for (int c = 1; c <= customers; ++c) {
      ExecNarrowSql("INSERT INTO Customer VALUES(?, ?, 0, 0, '', '', '', 1, 0, 1)",
                    {c, "Customer " + std::to_string(c)});
    }
    for (int m = 0; m < measurements; ++m) {
      const int customer = m / kMeasurementsPerCustomer + 1;
      const int id = ExecNarrowSql(
          "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, "
          "DateTime, Customer_ID, last_save, last_recall, FOLDER_NAME, SAFETY_HEADER, "
          "MEASUREMENT_HEX, AUTO_TEST_ID_INSTANCE) VALUES (?, 2, 'Ann', '2024.03.07 09:05:10 ', "
          "?, 0, 0, ?, ?, ?, -1)",
          {m % kMeasurementsPerCustomer + 1, customer,
           "Customer " + std::to_string(customer) + "_0703240905_48217",
           SqlArg::Blob(header_.data(), header_.size()), SqlArg::Blob(hex.data(), hex.size())});
      ExecNarrowSql("INSERT INTO RPE4WIREResults (Measurement_ID, Result_ID, Result_TEXT) "
                    "VALUES (?, 0.12, '0.12 _')",
                    {id});
    }
    transaction.Commit();
    Customer c;
    c.Add(u"Bench");
    customer_ = LoadLastSavedCustomer();
    autoCustomer_ = LoadAutoCustomer();
    AutoRunMode = true;
  }
  ~Device() {
    AutoRunMode = false;
    CloseResultsDatabase();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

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
          {"2026.11.30 10:00:0" + std::to_string(s) + " ", SqlArg::Blob(header_.data(), header_.size()),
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
  std::string root_;
  std::string header_;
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

}  // namespace

BENCHMARK_MAIN();

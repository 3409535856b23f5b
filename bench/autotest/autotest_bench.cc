// The auto-test instance record's operations that scan Measurement, which
// has no index on the auto-test columns, on databases of 1 000 and 10 000
// stored measurements: the name check of a new instance, the LAST_EDIT mark
// and the instance's SAFETY_HEADER with its step list. Each is a key
// action's work on the UI thread, against the floor of 100 ms such an action
// may take.
//
// The database holds the stand-alone measurements (each with both blobs and
// a result row) and, beside them, eight open instances of one auto test with
// eight steps each, as a device in use carries them.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "bench/support/stored_results.h"
#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/save_measurement.h"
#include "store/schema.h"

namespace {

constexpr int kAutoTestId = 3;
constexpr int kInstances = 8;
constexpr int kStepsPerInstance = 8;

class Device {
 public:
  explicit Device(int measurements) : stored_(measurements) {
    const std::string& header = bench_support::StoredHeader();
    store::Transaction transaction;
    for (int i = 1; i <= kInstances; ++i) {
      int own = ExecNarrowSql(
          "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
          "AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, AUTO_TEST_SAVED) "
          "VALUES (-1, 49, -1, ?, ?, -1, 0)",
          {kAutoTestId, i});
      ExecNarrowSql("INSERT INTO AUTOTESTResults (ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, "
                    "PASS_STEP_NUM, FAIL_STEP_NUM, Measurement_ID, LAST_EDIT, NAME_AUTO_TEST) "
                    "VALUES (?, ?, 8, 0, 6, 2, ?, 0, '003 Pump')",
                    {i, "Line " + std::to_string(i), own});
      for (int s = 1; s <= kStepsPerInstance; ++s) {
        ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, "
                      "Customer_ID, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, "
                      "MEAS_PASSED, VISTORN_CODE, SAFETY_HEADER) VALUES (-1, 2, -1, ?, ?, ?, 1, "
                      "126, ?)",
                      {kAutoTestId, i, s, SqlArg::Blob(header.data(), header.size())});
      }
    }
    transaction.Commit();

    std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(
        SelectInt("SELECT Measurement_ID FROM AUTOTESTResults WHERE ID = 1"));
    instance_ = AUTOTESTResults::ConstructFromRecord(*stored);
    instance_->Load();
  }
  AUTOTESTResults& instance() { return *instance_; }

 private:
  bench_support::StoredResults stored_;
  std::unique_ptr<AUTOTESTResults> instance_;
};

// The name page's check: a name no instance has (SQLite stops at the
// instance rows) and the name of an open instance (the instance's Measurement
// row is looked for among all of them).
void BM_InstanceNameExists(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  const std::u16string name = state.range(1) ? u"Line 8" : u"Line 9";
  for (auto _ : state) benchmark::DoNotOptimize(AUTOTESTResults::InstanceNameExists(kAutoTestId, name));
}
BENCHMARK(BM_InstanceNameExists)
    ->ArgNames({"measurements", "taken"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_MarkLastEdit(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) device.instance().MarkLastEdit(kAutoTestId);
}
BENCHMARK(BM_MarkLastEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The header of an instance with eight steps: common fields, step list,
// store.
void BM_WriteSafetyHeader(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(device.instance().WriteSafetyHeader());
}
BENCHMARK(BM_WriteSafetyHeader)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

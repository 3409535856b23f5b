// Cost of the auto-test store's reads on databases of 1 000 and 10 000
// stored measurements with 50 stored tests: the run-mode test list (the list
// query and, per test, the progress query over the test's open instances),
// loading one test with its eight step types, and the two counts per test
// that clearing the auto tests runs.
//
// Measurement has no index on the auto-test columns (the schema is not
// extended), so each per-test query scans it: the figures show how that cost
// grows with the stored results, against the 100 ms a key action may take on
// the UI thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/core/text.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/save_measurement.h"
#include "store/schema.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTests = 50;
constexpr int kStepsPerTest = 8;
// One measurement in ten belongs to an auto-test run: instances of four
// steps and their own row, spread over the tests.
constexpr int kInstanceRows = 5;

class Device {
 public:
  explicit Device(int measurements) {
    char tmpl[] = "/tmp/kalvor-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    fs::create_directories(root_ + "/FlashDisk/Melkaris/Lang");
    OpenResultsDatabase();
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();

    store::Transaction transaction;
    for (int t = 1; t <= kTests; ++t) {
      int steps[kStepsPerTest];
      for (int s = 0; s < kStepsPerTest; ++s) {
        steps[s] = ExecNarrowSql(platform::Format(
            "INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES(%d,%d,0,-999)", s % 12 + 1, t));
      }
      ExecNarrowSql(platform::Format("INSERT INTO AUTOTest VALUES(%d,?,%d,%d,%d,%d,%d,%d,%d,%d,-1,-1,0,1,0,NULL)", t,
                                     steps[0], steps[1], steps[2], steps[3], steps[4], steps[5], steps[6],
                                     steps[7]),
                    {"Test " + std::to_string(t)});
    }
    const int runRows = measurements / 10;
    int instance = 0;
    for (int m = 0; m < measurements; ++m) {
      const bool inRun = m < runRows;
      const int test = inRun ? (m / kInstanceRows) % kTests + 1 : -1;
      if (inRun && m % kInstanceRows == 0) ++instance;
      const int type = inRun && m % kInstanceRows == 0 ? kAutoTestInstanceType : 2;
      const int id = ExecNarrowSql(
          "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
          "AUTO_TEST_ID_INSTANCE, AUTO_TEST_SAVED, MEAS_PASSED, DateTime) VALUES (-1, ?, -1, ?, ?, ?, 1, "
          "'2024.03.07 09:05:10 ')",
          {type, test, inRun ? instance : -1, inRun && instance % 2 == 0 ? 1 : 0});
      if (type == kAutoTestInstanceType) {
        ExecNarrowSql(
            "INSERT INTO AUTOTESTResults (NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, "
            "Measurement_ID, LAST_EDIT, NAME_AUTO_TEST) VALUES (?, 8, 4, 3, 1, ?, 0, ?)",
            {"Run " + std::to_string(instance), id, "Test " + std::to_string(test)});
      }
    }
    transaction.Commit();
  }
  ~Device() {
    CloseResultsDatabase();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  std::string root_;
};

// The run-mode test list: the runnable tests, each with the progress of its
// last open instance by NAME.
void BM_RunModeTestListLoad(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int rows = 0;
    std::vector<int> ids;
    {
      Statement st(ResultsDatabase(),
                   std::u16string_view(u"SELECT * FROM AUTOTest  WHERE TEST1_ID != -1 ORDER BY ID ASC"));
      while (st.Step()) {
        ids.push_back(st.ColumnInt(0));
        benchmark::DoNotOptimize(st.ColumnWide(1));
      }
    }
    for (int id : ids) {
      Statement st(ResultsDatabase(),
                   std::string_view(platform::Format(
                       "SELECT * FROM AUTOTESTResults ar WHERE ar.Measurement_ID IN (SELECT Measurement_ID "
                       "FROM Measurement m WHERE m.AUTO_TEST_ID = %d AND m.AUTO_TEST_SAVED = 0) ORDER BY NAME ASC;",
                       id)));
      int pass = 0, fail = 0;
      while (st.Step()) {
        pass = st.ColumnInt(4);
        fail = st.ColumnInt(5);
      }
      benchmark::DoNotOptimize(pass + fail);
      ++rows;
    }
    if (rows != kTests) state.SkipWithError("the test list did not hold every test");
  }
}
BENCHMARK(BM_RunModeTestListLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One test with its eight step types, as the AUTO menu loads the chosen test.
void BM_LoadAutoTest(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto test = LoadAutoTestById(25);
    if (!test || test->CountSteps() != kStepsPerTest) state.SkipWithError("test 25 did not load");
    benchmark::DoNotOptimize(test);
  }
}
BENCHMARK(BM_LoadAutoTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Clearing the auto tests counts each test's stored step results twice.
void BM_CountsOfEveryTest(benchmark::State& state) {
  Device device(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int total = 0;
    for (int t = 1; t <= kTests; ++t) {
      total += CountUnsavedAutoTestMeasurements(t) + CountSavedAutoTestMeasurements(t);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_CountsOfEveryTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

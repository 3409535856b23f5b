// Two costs of the settings pages against the time they may take:
// - the operator list refilled with 1 500 operators (the table's cap), which
//   a touch on the operator page waits for: against 100 ms;
// - the data part of the factory reset (the two deletes and the fifteen
//   default writers, each write flushed), against the 2 000 ms the reset
//   waits afterwards anyway.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/registration.h"
#include "settings/select_operator.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/operators.h"
#include "store/schema.h"
#include "store/settings.h"

namespace {

using namespace platform::ui;

// A device root with a new results database; removed at the end.
class Device {
 public:
  Device() {
    char tmpl[] = "/tmp/kalvor-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris");
    std::filesystem::create_directories(root_ + "/dev");
    ok_ = OpenResultsDatabase();
    RegisterMeasurementFunctions();
    if (ok_) CreateOrUpgradeDatabase();
  }
  ~Device() {
    CloseResultsDatabase();
    std::filesystem::remove_all(root_);
  }
  bool ok() const { return ok_; }

 private:
  std::string root_;
  bool ok_ = false;
};

void RefillOperatorListOf1500(benchmark::State& state) {
  Device device;
  if (!device.ok()) return state.SkipWithError("no results database");
  {
    store::Transaction t;
    for (int i = CountOperators(); i < kMaxOperators; ++i) {
      ExecNarrowSql("INSERT INTO Operator VALUES(NULL, ?, 0)", {"OPERATOR " + std::to_string(i)});
    }
    t.Commit();
  }
  SetCurrentOperator(LoadCurrentOperator());
  Ref<Application> app;
  XamlRuntimeInitialize();
  GetApplication(&app);
  app->AddResourceModule(ProgramModule());
  app->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", 100});
  RegisterUserControls();
  Ref<UserControl> control;
  if (platform::Failed(CreateControl(u"SelectOperaterName", &control)) || !control) {
    return state.SkipWithError("the operator page did not load");
  }
  auto page = std::dynamic_pointer_cast<SelectOperaterName>(control);
  for (auto _ : state) {
    page->FillOperatorList();
    benchmark::DoNotOptimize(page->List()->ItemCount());
  }
  if (page->List()->ItemCount() != static_cast<std::size_t>(kMaxOperators)) state.SkipWithError("the list is short");
  state.counters["budget_ms"] = 100;
  page.reset();
  control.reset();
  app.reset();
  XamlRuntimeUninitialize();
}
BENCHMARK(RefillOperatorListOf1500)->Unit(benchmark::kMillisecond)->UseRealTime();

void FactoryResetDataPart(benchmark::State& state) {
  Device device;
  if (!device.ok()) return state.SkipWithError("no results database");
  for (auto _ : state) WriteFactoryResetDefaults();
  state.counters["budget_ms"] = 2000;
}
BENCHMARK(FactoryResetDataPart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

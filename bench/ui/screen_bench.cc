// The cost of drawing the screen: a full redraw (layout and drawing of every
// element) of the RPE 2-wire page with a result shown, the page a running
// measurement changes ten times a second. Reported as frames per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/registration.h"
#include "platform/draw/canvas.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/schema.h"

namespace {

using namespace platform::ui;

void RedrawRpe2WireWithResult(benchmark::State& state) {
  char root[] = "/tmp/kalvor-bench-XXXXXX";
  if (!mkdtemp(root)) return state.SkipWithError("no temporary folder");
  setenv("KALVOR_ROOT", root, 1);
  std::filesystem::create_directories(std::string(root) + "/FlashDisk/Melkaris");
  std::filesystem::create_directories(std::string(root) + "/dev");
  if (!OpenResultsDatabase()) return state.SkipWithError("no results database");
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  Ref<Application> app;
  XamlRuntimeInitialize();
  GetApplication(&app);
  app->AddResourceModule(ProgramModule());
  app->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", 100});
  RegisterUserControls();
  Ref<UserControl> page;
  if (platform::Failed(CreateControl(u"Rpe2WireUI", &page)) || !page) {
    return state.SkipWithError("the 2-wire page did not load");
  }
  Ref<VisualHost> host;
  if (platform::Failed(app->CreateHost(HostParameters{}, page, &host))) return state.SkipWithError("no host");
  // The result as a finished run shows it: value, unit, verdict, current.
  Ref<TextBlock> value;
  if (auto box = page->FindName<UserControl>(u"rezultat")) {
    value = box->FindName<TextBlock>(u"textBlock");
    ShowElement(box->FindElement(u"GoodResult"), true);
  }
  if (auto unit = page->FindName<TextBlock>(u"unitbox")) unit->SetText(u"\u03A9");
  if (auto im = page->FindName<TextBlock>(u"RPE2WireIm")) im->SetText(u"10.2");
  auto progress = page->FindName<ProgressBar>(u"progressBar");
  platform::draw::Canvas canvas(kScreenWidth, kScreenHeight);
  int n = 0;
  for (auto _ : state) {
    // Each frame shows a new value, as during a run.
    if (value) value->SetText(n % 2 ? u"0.123" : u"0.124");
    if (progress) progress->SetValue(n % 30);
    ++n;
    DrawScreen(*host, canvas);
    benchmark::DoNotOptimize(canvas.Pixel(100, 60));
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  host.reset();
  page.reset();
  app.reset();
  XamlRuntimeUninitialize();
  CloseResultsDatabase();
  std::filesystem::remove_all(root);
}
BENCHMARK(RedrawRpe2WireWithResult)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

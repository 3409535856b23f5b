// The power page's value-set path: the six R lines of one set (R800 to R805)
// as one block through the board receiver and the shell's dispatch to the
// power page during a run, which shows the fields and keeps the statistics.
// The page is loaded from its real XAML on a real database; the page's waits
// run on the virtual clock, so the figure is the path's own work.
//
// Counters: sets_per_s through the path, floor_sets_per_s (100: a board that
// answers back to back at 11 520 bytes/s), ratio (sets_per_s / floor) and
// rss_kb, the resident memory after the run's sets (1 000 and 100 000): the
// statistics keep no history, so it must not grow with the count.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "instrument/serial_link.h"
#include "measure/power/power_page.h"
#include "platform/core/clock.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/temp_root.h"
#include "measure/power/power_function.h"

namespace {

constexpr double kFloorSetsPerS = 100.0;

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One set of slightly varying values, as the board sends them.
std::string SetBlock(int i) {
  const float d = static_cast<float>(i % 7);
  std::string block;
  block += instrument::BoardFrame(">10R800:%.1f:", 1500.0 + d);
  block += instrument::BoardFrame(">10R801:%.1f:", 1400.0 + d);
  block += instrument::BoardFrame(">10R802:%.2f:", 0.93);
  block += instrument::BoardFrame(">10R803:%.1f:", 230.0 + d / 10.0);
  block += instrument::BoardFrame(">10R804:%.2f:", 6.5 + d / 100.0);
  block += instrument::BoardFrame(">10R805:%.4f:", 0.0008);
  return block;
}

void BM_PowerValueSets(benchmark::State& state) {
  testing_support::TempRoot temp;
  platform::VirtualClock clock;
  platform::ui::Ref<platform::ui::Application> app;
  platform::ui::Ref<power::PUIsocUI> page;
  bool ready = false;
  [&] {
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp, {}, &app));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"PUIsocUI", kPowerPage, &page));
    ready = true;
  }();
  if (!ready) {
    state.SkipWithError("the power page could not be loaded");
    return;
  }
  // A run: START, then YES on the question.
  ShowPage(kPowerPage);
  instrument::StartMeasurement();
  page->OnStartConfirmed(nullptr, {});
  if (!instrument::Run().MeasurementRunning.load()) {
    state.SkipWithError("the power run did not start");
    return;
  }

  instrument::SerialLink unopened;  // the receiver answers NAKs on it; none come
  instrument::BoardReceiver receiver(TheDispatchHooks());
  std::string blocks[7];
  for (int i = 0; i < 7; ++i) blocks[i] = SetBlock(i);

  std::uint64_t sets = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    receiver.HandleText(unopened, blocks[sets % 7]);
    ++sets;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The sets reached the page: its fields show the last one.
  const auto shown = page->FindName<platform::ui::TextBlock>(u"PResult");
  if (!shown || shown->Text().empty()) state.SkipWithError("the sets never reached the page's fields");
  state.counters["sets_per_s"] = static_cast<double>(sets) / seconds;
  state.counters["floor_sets_per_s"] = kFloorSetsPerS;
  state.counters["ratio"] = static_cast<double>(sets) / seconds / kFloorSetsPerS;
  state.counters["rss_kb"] = static_cast<double>(ResidentKb());

  instrument::Run().StopRequested = true;
  instrument::StopMeasurement();
  clock.RunUntilIdle(10000);
  instrument::ResetRunControl();
  page.reset();
  testing_support::StopPageProgram(&app);
}

BENCHMARK(BM_PowerValueSets)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PowerValueSets)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Real-time costs the platform's tests assert only in kind:
//
// - BM_VirtualSleepOnTheTestThread: the real time a 30 s Sleep takes on the
//   thread that installed the virtual clock (it advances the clock itself).
// - BM_HungUpPortListener: the CPU time the process uses in 300 ms while an
//   open port's peer has hung up (a listener that watched the hung-up line
//   would spin a whole core). Counter cpu_ms_per_300ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/serial/serial_port.h"
#include "sim/common/pty_peer.h"

namespace {

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void BM_VirtualSleepOnTheTestThread(benchmark::State& state) {
  platform::VirtualClock clock;
  for (auto _ : state) platform::Sleep(30000);
}
BENCHMARK(BM_VirtualSleepOnTheTestThread)->Unit(benchmark::kMicrosecond);

void BM_HungUpPortListener(benchmark::State& state) {
  char tmpl[] = "/tmp/kalvor-platform-bench-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  setenv("KALVOR_ROOT", root.c_str(), 1);
  double cpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::PtyPeer peer;
    std::string error;
    if (!peer.Open("COM1", &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform::SerialPort port;
    port.Open("COM1:");
    peer.Write("last words");
    peer.Close();
    // The hang-up shows at the first write that fails.
    for (int i = 0; i < 200 && port.Write("x", 1) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
    const double before = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cpuMs += ProcessCpuMs() - before;
    state.PauseTiming();
    port.Close();
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_300ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_HungUpPortListener)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

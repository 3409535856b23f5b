// Time to program a 256 KiB image into a simulated LPC1768 whose boot loader
// runs at a real wire rate, against the wire time of the bytes the protocol
// must send from the host at that rate (10 bit times a byte).
//
// Counters: wire_s (host bytes on the wire), ratio (run time / wire_s), and
// ratio_net (the same without the run's fixed 0.9 s of reset waits).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flasher/flasher.h"
#include "platform/fs/path.h"
#include "sim/isp/isp_simulator.h"

namespace {

constexpr std::size_t kImageBytes = 256 * 1024;
constexpr double kFixedWaitsS = 0.9;  // start-up pulse, boot-loader entry, final pulse

std::string HexOf(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char line[64];
  std::uint32_t upper = 0xFFFFFFFF;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    const auto a = static_cast<std::uint32_t>(i);
    if ((a >> 16) != upper) {
      upper = a >> 16;
      unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", upper, (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
    unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", a & 0xFFFF);
    text += line;
    for (std::size_t k = 0; k < 16; ++k) {
      std::snprintf(line, sizeof line, "%02X", bytes[i + k]);
      text += line;
      sum += bytes[i + k];
    }
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  return text + ":00000001FF\r\n";
}

void BM_Program256KiB(benchmark::State& state) {
  const auto baud = static_cast<std::uint32_t>(state.range(0));
  char tmpl[] = "/tmp/kalvor-flasher-bench-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  setenv("KALVOR_ROOT", root.c_str(), 1);

  std::vector<std::uint8_t> image(kImageBytes);
  std::uint32_t x = 1;
  for (auto& b : image) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345) >> 16);
  const std::string imagePath = *platform::MapPath(std::string_view(flasher::kDravikQ57.imagePath));
  std::filesystem::create_directories(std::filesystem::path(imagePath).parent_path());
  std::ofstream(imagePath, std::ios::binary) << HexOf(image);

  double seconds = 0;
  std::uint64_t hostBytes = 0;
  for (auto _ : state) {
    sim::IspSimulator sim;
    sim::IspSimOptions options;
    options.chip = *sim::FindIspChipModel("LPC1768");
    options.baud = baud;
    options.watchGpio = sim::IspControlPins{flasher::kDravikQ57.resetPin, flasher::kDravikQ57.bootPin};
    if (!sim.Start(options)) {
      state.SkipWithError("the simulator did not start");
      break;
    }
    const char* argv[] = {"Dravik.exe", "c:\\duzevaz.hex", "com1", "230400", "12000"};
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = flasher::RunFlasher(flasher::kDravikQ57, 5, argv);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    hostBytes = sim.BytesFromHost();
    const bool same = std::equal(image.begin() + 32, image.end(), sim.Flash().begin() + 32);
    sim.Stop();
    if (rc != 0 || !same) {
      state.SkipWithError(rc != 0 ? "the flasher failed" : "the flash differs from the image");
      break;
    }
    state.SetIterationTime(seconds);
  }
  const double wire = static_cast<double>(hostBytes) * 10.0 / baud;
  state.counters["host_bytes"] = static_cast<double>(hostBytes);
  state.counters["wire_s"] = wire;
  state.counters["ratio"] = seconds / wire;
  state.counters["ratio_net"] = (seconds - kFixedWaitsS) / wire;
  std::filesystem::remove_all(root);
}

BENCHMARK(BM_Program256KiB)->Arg(115200)->Arg(230400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

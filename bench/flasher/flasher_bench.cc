// The flasher's own cost: the time to program a 256 KiB image into a
// simulated LPC1768 whose boot loader runs at a real wire rate, against a
// bare host doing the same exchanges on the same line.
//
// Each run has two sides: the flasher, and then a bare host that replays the
// flasher's exchanges on a fresh simulator at the same rate (it writes each
// batch of bytes and waits, with nothing else to do, for as many bytes as
// the boot loader sent back to it). The bare host is what the line and the
// simulator allow; what the flasher takes beyond it is its own. The goal is
// `own` (the flasher's time less its deliberate line waits, over the bare
// host's): 1.0 or less, the flasher adding nothing of its own. The ratios to
// the wire time (10 bit times a byte) are printed for information: their
// floor on a test machine is set by the pseudo-terminal between the two
// sides, which both sides pay, not by the flasher.
//
// Counters:
//   wire_s       host bytes on the wire
//   floor_s      what the exchanges need on the wire: an answer's bytes that
//                follow the host's last byte (a return code, "OK") cannot
//                overlap anything, so each exchange takes the longer of its
//                two directions plus one byte
//   ratio        run time / wire_s (the run includes 1.2 s of line waits
//                that the flasher must make)
//   ratio_net    (run time - 1.2 s) / wire_s
//   replay_ratio the bare host's time / wire_s
//   own          (run time - 1.2 s) / the bare host's time: the goal
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flasher/flasher.h"
#include "platform/core/root.h"
#include "platform/fs/path.h"
#include "sim/isp/isp_simulator.h"

namespace {

constexpr std::size_t kImageBytes = 256 * 1024;
// Start-up pulse 0.1 s, boot-loader entry 0.7 s, restart into the program
// 0.3 s (the image has no start address), final pulse 0.1 s.
constexpr double kFixedWaitsS = 1.2;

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

// The bare host: the exchanges of a recorded run, each batch written at once
// and its answer awaited with a blocking wait. False when an answer fell short.
bool Replay(const std::vector<sim::IspExchange>& exchanges) {
  const int fd = ::open(platform::DevPath("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  bool ok = true;
  char buf[4096];
  for (const sim::IspExchange& e : exchanges) {
    if (::write(fd, e.fromHost.data(), e.fromHost.size()) != static_cast<ssize_t>(e.fromHost.size())) ok = false;
    for (std::size_t got = 0; ok && got < e.toHost;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) ok = false;
      const ssize_t n = ok ? ::read(fd, buf, std::min(sizeof buf, e.toHost - got)) : -1;
      if (n <= 0) ok = false;
      got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (!ok) break;
  }
  ::close(fd);
  return ok;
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
  double replaySeconds = 0;
  double floorBytes = 0;
  std::uint64_t hostBytes = 0;
  for (auto _ : state) {
    sim::IspSimulator sim;
    sim::IspSimOptions options;
    options.chip = *sim::FindIspChipModel("LPC1768");
    options.baud = baud;
    options.record = true;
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
    const std::vector<sim::IspExchange> exchanges = sim.Transcript();
    sim.Stop();
    if (rc != 0 || !same) {
      state.SkipWithError(rc != 0 ? "the flasher failed" : "the flash differs from the image");
      break;
    }
    floorBytes = 0;
    for (const sim::IspExchange& e : exchanges) {
      floorBytes += static_cast<double>(std::max(e.fromHost.size(), e.toHost) + 1);
    }

    sim::IspSimulator bare;
    options.watchGpio.reset();  // the chip waits in its boot loader
    options.record = false;
    if (!bare.Start(options)) {
      state.SkipWithError("the simulator did not start");
      break;
    }
    const auto r0 = std::chrono::steady_clock::now();
    const bool replayed = Replay(exchanges);
    replaySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    const bool bareSame = std::equal(image.begin() + 32, image.end(), bare.Flash().begin() + 32);
    bare.Stop();
    if (!replayed || !bareSame) {
      state.SkipWithError("the bare host's replay failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  const double wire = static_cast<double>(hostBytes) * 10.0 / baud;
  state.counters["host_bytes"] = static_cast<double>(hostBytes);
  state.counters["wire_s"] = wire;
  state.counters["floor_s"] = floorBytes * 10.0 / baud;
  state.counters["ratio"] = seconds / wire;
  state.counters["ratio_net"] = (seconds - kFixedWaitsS) / wire;
  state.counters["replay_ratio"] = replaySeconds / wire;
  state.counters["own"] = (seconds - kFixedWaitsS) / replaySeconds;
  std::filesystem::remove_all(root);
}

BENCHMARK(BM_Program256KiB)->Arg(115200)->Arg(230400)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

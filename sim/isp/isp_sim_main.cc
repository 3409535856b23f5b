// isp-sim: the boot-loader simulator as a program, for the run command and
// for trying the flasher by hand. Serves until SIGINT or SIGTERM, then writes
// the chip's flash to --flash-out when given.
//
//   isp-sim --part LPC1768 [--port COM1] [--baud 115200] [--watch q57|ceddk]
//           [--ignore-syncs N] [--refuse-checksums K] [--fail LETTER:RC]
//           [--silent] [--half-duplex] [--line xoff|xoff-xon|random|flood]
//           [--flash-out FILE]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "sim/isp/isp_simulator.h"

namespace {

// The handler only sets this flag; joining the thread and writing the file are left to main, since
// neither may be done inside a signal handler.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Returns the exit status for bad arguments, so main can end with "return Usage()". Status 1 is
// kept for a simulator that does not start or a flash file that cannot be opened.
int Usage() {
  std::fputs("usage: isp-sim --part NAME [--port COM1] [--baud N] [--watch q57|ceddk] [--ignore-syncs N]\n"
             "               [--refuse-checksums K] [--fail LETTER:RC] [--silent] [--half-duplex]\n"
             "               [--line xoff|xoff-xon|random|flood] [--flash-out FILE]\nparts:",
             stderr);
  for (const auto& n : sim::IspChipModelNames()) std::fprintf(stderr, " %s", n.c_str());
  std::fputs("\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::IspSimOptions options;
  std::string part, flashOut;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--part") {
      part = value();
    } else if (a == "--port") {
      options.port = value();
    } else if (a == "--baud") {
      // Text that is not a number gives 0, and with 0 the simulator answers at once instead of
      // modelling each byte's time on the wire.
      options.baud = static_cast<std::uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--watch") {
      // With pins to watch, the chip is held in reset until the host moves the lines; without this
      // option it listens from the start.
      std::string w = value();
      if (w == "q57") {
        options.watchGpio = sim::IspControlPins{47, 43};
      } else if (w == "ceddk") {
        options.watchGpio = sim::IspControlPins{176, 130};
      } else {
        return Usage();
      }
    } else if (a == "--ignore-syncs") {
      options.faults.ignoreSyncs = std::atoi(value().c_str());
    } else if (a == "--refuse-checksums") {
      options.faults.refuseChecksums = std::atoi(value().c_str());
    } else if (a == "--fail") {
      std::string f = value();
      // One letter, a colon and at least one more character: "E:9" makes every E answer 9.
      if (f.size() < 3 || f[1] != ':') return Usage();
      options.faults.failCommand = f[0];
      options.faults.failCode = std::atoi(f.c_str() + 2);
    } else if (a == "--silent") {
      options.faults.silent = true;
    } else if (a == "--half-duplex") {
      options.faults.halfDuplex = true;
    } else if (a == "--line") {
      const std::string line = value();
      if (line == "xoff") {
        options.line = sim::IspLineFault::XoffOnce;
      } else if (line == "xoff-xon") {
        options.line = sim::IspLineFault::XoffThenXon;
      } else if (line == "random") {
        options.line = sim::IspLineFault::RandomReplies;
      } else if (line == "flood") {
        options.line = sim::IspLineFault::Flood;
      } else {
        return Usage();
      }
    } else if (a == "--flash-out") {
      flashOut = value();
    } else {
      return Usage();
    }
  }
  // Looked up after all options are read, so --part may stand anywhere among them.
  auto model = sim::FindIspChipModel(part);
  if (!model) return Usage();
  options.chip = *model;

  // Installed before Start, so a signal during start-up is remembered and ends the wait loop at
  // its first test.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  sim::IspSimulator simulator;
  std::string error;
  if (!simulator.Start(options, &error)) {
    std::fprintf(stderr, "isp-sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "isp-sim: %s on dev/%s\n", part.c_str(), options.port.c_str());
  while (!g_stop) ::usleep(20000);
  // Stop joins the serving thread, so the flash copied below is final. The chip model outlives
  // Stop and can still be read.
  simulator.Stop();
  if (!flashOut.empty()) {
    std::FILE* f = std::fopen(flashOut.c_str(), "wb");
    if (!f) return 1;
    auto flash = simulator.Flash();
    std::fwrite(flash.data(), 1, flash.size(), f);
    std::fclose(f);
  }
  return 0;
}

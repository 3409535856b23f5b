// bluetooth-sim: the Bluetooth module on a pseudo-terminal, for the run
// command and system tests. Runs until SIGINT or SIGTERM.
//
//   bluetooth-sim [--device NAME] [--cmd-on N | --never] [--split-cmd]
//                 [--settings K] [--z-after MS] [--ceddk] [--log FILE]
//
// Prints "bluetooth-sim: <NAME> ready" once the line and the socket are made.
// The wire log goes to FILE, by default $KALVOR_ROOT/dev/bluetooth.log.
// Exit status: 0 after a signal, 1 for a bad command line, 2 when the line or
// the socket cannot be made.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/root.h"
#include "sim/bluetooth/bluetooth_sim.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bluetooth-sim [--device NAME] [--cmd-on N | --never] [--split-cmd] [--settings K]\n"
               "                     [--z-after MS] [--ceddk] [--log FILE]\n");
  return 1;
}

bool Number(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 1000000000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  sim::bluetooth::ModuleOptions options;
  std::string device = "COM2";
  int zAfterMs = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--device" && hasValue) {
      device = argv[++i];
    } else if (arg == "--cmd-on" && hasValue) {
      if (!Number(argv[++i], &options.cmdOnProbe) || options.cmdOnProbe == 0) return Usage();
    } else if (arg == "--never") {
      options.cmdOnProbe = 0;
    } else if (arg == "--split-cmd") {
      options.splitCmd = true;
    } else if (arg == "--settings" && hasValue) {
      if (!Number(argv[++i], &options.settingsAnswered)) return Usage();
    } else if (arg == "--z-after" && hasValue) {
      if (!Number(argv[++i], &zAfterMs)) return Usage();
    } else if (arg == "--ceddk") {
      options.ceddkPins = true;
    } else if (arg == "--log" && hasValue) {
      options.logFile = argv[++i];
    } else {
      return Usage();
    }
  }
  if (options.logFile.empty()) options.logFile = platform::DevPath("bluetooth.log");

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::bluetooth::ModuleSim sim(options);
  std::string error;
  if (!sim.Start(device, &error)) {
    std::fprintf(stderr, "bluetooth-sim: cannot make %s: %s\n", device.c_str(), error.c_str());
    return 2;
  }
  std::printf("bluetooth-sim: %s ready\n", device.c_str());
  std::fflush(stdout);

  int sig = 0;
  if (zAfterMs >= 0) {
    timespec wait{zAfterMs / 1000, (zAfterMs % 1000) * 1000000L};
    sig = sigtimedwait(&signals, nullptr, &wait);
    if (sig <= 0) sim.SendToProgram("Z");
  }
  if (sig <= 0) sigwait(&signals, &sig);
  sim.Stop();
  return 0;
}

// loop-adapter-sim: the loop adapter on a pseudo-terminal, for the run
// command and system tests. Runs until SIGINT or SIGTERM (pulling the
// adapter out removes its dev/ entry).
//
//   loop-adapter-sim [--device NAME] [--voltage V] [--result Z,R,X]
//                    [--status N] [--measuring-ms N] [--silent]
//                    [--log FILE] [--control]
//
// Prints "loop-adapter-sim: <NAME> ready" once the line is linked under
// $KALVOR_ROOT/dev/. With --log every frame received and sent is appended to
// FILE as a line of hex bytes; with --control the knobs can be changed while
// it runs by lines on standard input ("voltage 266", "status 3", "nak", ...,
// see README.md). Exit status: 0 after a signal, 1 for a bad command line,
// 2 when the line cannot be made.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "sim/loop/loop_adapter_sim.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: loop-adapter-sim [--device NAME] [--voltage V] [--result Z,R,X] [--status N]\n"
               "                        [--measuring-ms N] [--silent] [--log FILE] [--control]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  sim::loop::Knobs knobs;
  std::string device = "COM6";
  std::string logFile;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--device" && hasValue) {
      device = argv[++i];
    } else if (arg == "--voltage" && hasValue) {
      knobs.volts = std::strtof(argv[++i], nullptr);
    } else if (arg == "--result" && hasValue) {
      if (std::sscanf(argv[++i], "%f,%f,%f", &knobs.z, &knobs.r, &knobs.x) != 3) return Usage();
    } else if (arg == "--status" && hasValue) {
      knobs.status = std::atoi(argv[++i]);
    } else if (arg == "--measuring-ms" && hasValue) {
      knobs.measuringMs = std::atoi(argv[++i]);
    } else if (arg == "--silent") {
      knobs.silent = true;
    } else if (arg == "--log" && hasValue) {
      logFile = argv[++i];
    } else if (arg == "--control") {
      control = true;
    } else {
      return Usage();
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sim::loop::LoopAdapterSim sim(knobs);
  std::FILE* log = nullptr;
  if (!logFile.empty()) {
    log = std::fopen(logFile.c_str(), "a");
    if (!log) {
      std::fprintf(stderr, "loop-adapter-sim: cannot write %s\n", logFile.c_str());
      return 1;
    }
    sim.SetTrace([log](const std::string& line) {
      std::fprintf(log, "%llu %s\n", static_cast<unsigned long long>(platform::HostMonotonicMs()), line.c_str());
      std::fflush(log);
    });
  }
  std::string error;
  if (!sim.Start(device, &error)) {
    std::fprintf(stderr, "loop-adapter-sim: cannot make %s: %s\n", device.c_str(), error.c_str());
    return 2;
  }
  std::printf("loop-adapter-sim: %s ready\n", device.c_str());
  std::fflush(stdout);

  if (control) {
    // Ends with the process; a closed standard input just stops the control.
    std::thread([&sim] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!sim.Control(line)) std::fprintf(stderr, "loop-adapter-sim: unknown control \"%s\"\n", line.c_str());
      }
    }).detach();
  }

  int sig = 0;
  sigwait(&signals, &sig);
  sim.Stop();
  if (log) std::fclose(log);
  std::_Exit(0);
}

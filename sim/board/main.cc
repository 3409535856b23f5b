// board-sim: the measurement board on a pseudo-terminal, for the run command
// and system tests. Runs until SIGINT or SIGTERM.
//
//   board-sim [--scenario FILE] [--device NAME] [--verbose]
//   board-sim --print-default
//
// A scenario FILE is played before the default answers (--print-default):
// what it does not answer, they do.
//
// Prints "board-sim: <NAME> ready" once the line is linked under
// $KALVOR_ROOT/dev/. Exit status: 0 after a signal, 1 for a bad command line
// or scenario, 2 when the line cannot be made.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: board-sim [--scenario FILE] [--device NAME] [--verbose] | --print-default\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenarioFile;
  std::string device = "COM1";
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--print-default") {
      std::fwrite(sim::board::DefaultScenarioText().data(), 1, sim::board::DefaultScenarioText().size(), stdout);
      return 0;
    } else if (arg == "--scenario" && i + 1 < argc) {
      scenarioFile = argv[++i];
    } else if (arg == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else {
      return Usage();
    }
  }

  sim::board::Scenario scenario = sim::board::DefaultScenario();
  if (!scenarioFile.empty()) {
    std::ifstream in(scenarioFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "board-sim: cannot read %s\n", scenarioFile.c_str());
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The file's blocks are tried first and the default answers after them,
    // so that a fault scenario changes only what it names: the board still
    // greets and answers every other function.
    text << "\n" << sim::board::DefaultScenarioText();
    std::string error;
    if (!sim::board::ParseScenario(text.str(), &scenario, &error)) {
      std::fprintf(stderr, "board-sim: %s: %s\n", scenarioFile.c_str(), error.c_str());
      return 1;
    }
  }

  // Signals are taken by sigwait below, not by a handler on a random thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sim::board::BoardSim sim(std::move(scenario));
  std::string error;
  if (!sim.Start(device, &error)) {
    std::fprintf(stderr, "board-sim: cannot make %s: %s\n", device.c_str(), error.c_str());
    return 2;
  }
  std::printf("board-sim: %s ready\n", device.c_str());
  std::fflush(stdout);

  int sig = 0;
  if (verbose) {
    // Echo what the system sends while waiting for the signal.
    std::size_t shown = 0;
    timespec slice{0, 100 * 1000 * 1000};
    for (;;) {
      sig = sigtimedwait(&signals, nullptr, &slice);
      const std::vector<std::string> lines = sim.Received();
      for (; shown < lines.size(); ++shown) std::fprintf(stderr, "board-sim: got %s\n", lines[shown].c_str());
      if (sig > 0) break;
    }
  } else {
    sigwait(&signals, &sig);
  }
  sim.Stop();
  return 0;
}

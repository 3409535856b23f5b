// printer-sim: the line printer on a pseudo-terminal, for the run command,
// system tests and benchmarks. Runs until SIGINT or SIGTERM.
//
//   printer-sim [--device NAME] [--out FILE] [--text FILE] [--pace]
//               [--unplug-after-bytes N] [--verbose]
//
// Prints "printer-sim: <NAME> ready" once the line is linked under
// $KALVOR_ROOT/dev/. Every byte taken is appended to the --out FILE (default
// dev/printer.bin), and the printout as the paper shows it to the --text
// FILE (default: the --out file's name with .txt for .bin, dev/printer.txt),
// both flushed after every read. Exit status: 0 after a signal,
// 1 for a bad command line or an output file that cannot be written, 2 when
// the line cannot be made.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/root.h"
#include "sim/printer/printer_sim.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: printer-sim [--device NAME] [--out FILE] [--text FILE] [--pace] [--unplug-after-bytes N] "
               "[--verbose]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  sim::printer::Knobs knobs;
  std::string device = "LPT1";
  std::string outFile;
  std::string textFile;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--device" && hasValue) {
      device = argv[++i];
    } else if (arg == "--out" && hasValue) {
      outFile = argv[++i];
    } else if (arg == "--text" && hasValue) {
      textFile = argv[++i];
    } else if (arg == "--pace") {
      knobs.pace = true;
    } else if (arg == "--unplug-after-bytes" && hasValue) {
      char* end = nullptr;
      knobs.unplugAfterBytes = std::strtoll(argv[++i], &end, 10);
      if (*end != '\0' || knobs.unplugAfterBytes < 0) return Usage();
    } else if (arg == "--verbose") {
      verbose = true;
    } else {
      return Usage();
    }
  }
  if (outFile.empty()) outFile = platform::DevPath("printer.bin");
  if (textFile.empty()) {
    const bool bin = outFile.size() > 4 && outFile.compare(outFile.size() - 4, 4, ".bin") == 0;
    textFile = (bin ? outFile.substr(0, outFile.size() - 4) : outFile) + ".txt";
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::FILE* out = std::fopen(outFile.c_str(), "ab");
  if (!out) {
    std::fprintf(stderr, "printer-sim: cannot write %s\n", outFile.c_str());
    return 1;
  }
  std::FILE* text = std::fopen(textFile.c_str(), "ab");
  if (!text) {
    std::fprintf(stderr, "printer-sim: cannot write %s\n", textFile.c_str());
    return 1;
  }
  sim::printer::PrinterSim sim(knobs);
  sim::printer::TextRendering rendering;  // used on the reading thread only
  sim.SetSink([out, text, &rendering, verbose](const std::uint8_t* data, std::size_t n) {
    std::fwrite(data, 1, n, out);
    std::fflush(out);
    const std::string shown = rendering.Feed(data, n);
    std::fwrite(shown.data(), 1, shown.size(), text);
    std::fflush(text);
    if (verbose) {
      std::fprintf(stderr, "printer-sim: got %s\n", sim::printer::Decode(sim::printer::Bytes(data, data + n)).c_str());
    }
  });
  std::string error;
  if (!sim.Start(device, &error)) {
    std::fprintf(stderr, "printer-sim: cannot make %s: %s\n", device.c_str(), error.c_str());
    return 2;
  }
  std::printf("printer-sim: %s ready\n", device.c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&signals, &sig);
  sim.Stop();
  std::fclose(out);
  std::fclose(text);
  std::_Exit(0);
}

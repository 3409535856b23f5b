// kalvor-gpio: reads and drives pins of a device root's GPIO bank, for
// scripts and system tests.
//
//   kalvor-gpio [--root DIR] get PIN          prints the level, 0 or 1
//   kalvor-gpio [--root DIR] set PIN LEVEL    drives the pin to LEVEL
//   kalvor-gpio [--root DIR] hold PIN LEVEL MS
//                                             drives LEVEL for MS ms, then
//                                             restores the level it had
//
// The root is DIR, else $KALVOR_ROOT, else "device" in the working folder.
// Every write is recorded in dev/gpio.log. Exit status 0 on success, 1 on a
// usage error or when the bank cannot be used.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/gpio/gpio.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kalvor-gpio [--root DIR] get PIN\n"
               "       kalvor-gpio [--root DIR] set PIN LEVEL\n"
               "       kalvor-gpio [--root DIR] hold PIN LEVEL MS\n");
  return 1;
}

bool Number(const char* text, unsigned long max, unsigned long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (*end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--root") {
    setenv("KALVOR_ROOT", argv[i + 1], 1);
    i += 2;
  }
  if (i >= argc) return Usage();
  std::string command = argv[i++];
  int rest = argc - i;
  unsigned long pin = 0, level = 0, ms = 0;
  if (rest < 1 || !Number(argv[i], 255, &pin)) return Usage();
  if (!platform::InitGPIOLib()) {
    std::fprintf(stderr, "kalvor-gpio: cannot use the GPIO bank\n");
    return 1;
  }
  if (command == "get" && rest == 1) {
    std::printf("%d\n", platform::GetPinLevel(static_cast<std::uint32_t>(pin)));
    return 0;
  }
  if (command == "set" && rest == 2 && Number(argv[i + 1], 1, &level)) {
    return platform::SetPinLevel(static_cast<std::uint32_t>(pin), static_cast<int>(level)) ? 0 : 1;
  }
  if (command == "hold" && rest == 3 && Number(argv[i + 1], 1, &level) && Number(argv[i + 2], 3600000, &ms)) {
    auto p = static_cast<std::uint32_t>(pin);
    int before = platform::GetPinLevel(p);
    if (!platform::SetPinLevel(p, static_cast<int>(level))) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return platform::SetPinLevel(p, before) ? 0 : 1;
  }
  return Usage();
}

#include "platform/gpio/gpio.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/root.h"

namespace platform {
namespace {

constexpr std::uint32_t kPins = 256;

// Opens dev/gpio, creating it with every pin high when missing. The new bank
// is written whole under a private name and then linked into place, so
// another process never sees a short bank, and a bank that appeared meanwhile
// wins. Returns -1 when the bank cannot be had.
int OpenBank() {
  std::string path = DevPath("gpio");
  int fd = OpenDevFile(path, O_RDWR);
  if (fd >= 0 || errno != ENOENT) return fd;
  char unique[64];
  std::snprintf(unique, sizeof unique, ".new%ld.%lx", static_cast<long>(getpid()),
                static_cast<unsigned long>(pthread_self()));
  std::string temp = path + unique;
  int t = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (t < 0) return -1;
  char ones[kPins];
  std::memset(ones, 1, sizeof ones);
  bool written = ::write(t, ones, sizeof ones) == static_cast<ssize_t>(sizeof ones);
  ::close(t);
  if (written) ::link(temp.c_str(), path.c_str());
  ::unlink(temp.c_str());
  return OpenDevFile(path, O_RDWR);
}

// One append per line keeps lines whole between processes.
void Log(const std::string& line) {
  int fd = OpenDevFile("gpio.log", O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t r = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::mutex gNamesMutex;
std::string gNames[kPins];  // guarded by gNamesMutex

// "<ms> <pin> [<name> ]" of a log line.
std::string LineHead(std::uint32_t pin) {
  char head[48];
  std::snprintf(head, sizeof head, "%llu %u ", static_cast<unsigned long long>(LogTimeMs()), pin);
  std::string line = head;
  std::lock_guard<std::mutex> lock(gNamesMutex);
  if (!gNames[pin].empty()) line += gNames[pin] + " ";
  return line;
}

bool WriteLevel(std::uint32_t pin, int level) {
  if (pin >= kPins) return false;
  int fd = OpenBank();
  if (fd < 0) return false;
  char value = level ? 1 : 0;
  bool ok = ::pwrite(fd, &value, 1, pin) == 1;
  ::close(fd);
  Log(LineHead(pin) + (value ? "1\n" : "0\n"));
  return ok;
}

// What this process's reads have seen of the taps on each pin. A tap
// publishes each level it sets once the level is in the bank; a read marks
// what was published when it began as seen. So a tap can hold a level until
// the key poll has looked at it, however long the poll was busy with the
// work of an earlier key.
struct TapState {
  std::uint64_t published = 0;
  std::uint64_t seen = 0;
  std::uint64_t release = 0;  // the last tap's release
  std::uint64_t press = 0;    // the last press and when its level was set
  std::uint64_t pressedAt = 0;
};
std::mutex gTapsMutex;
std::condition_variable gTapSeen;
TapState gTaps[kPins];  // guarded by gTapsMutex

std::uint64_t Published(std::uint32_t pin) {
  std::lock_guard<std::mutex> lock(gTapsMutex);
  return gTaps[pin].published;
}

std::uint64_t Publish(std::uint32_t pin) {
  std::lock_guard<std::mutex> lock(gTapsMutex);
  return ++gTaps[pin].published;
}

void MarkSeen(std::uint32_t pin, std::uint64_t generation) {
  {
    std::lock_guard<std::mutex> lock(gTapsMutex);
    if (generation <= gTaps[pin].seen) return;
    gTaps[pin].seen = generation;
  }
  gTapSeen.notify_all();
}

// Waits until a read has seen the generation; a process that does not read
// the pin (no key poll) is given up on at kKeyTapUnseenMs after `since`.
void WaitSeen(std::uint32_t pin, std::uint64_t generation, std::uint64_t since) {
  std::unique_lock<std::mutex> lock(gTapsMutex);
  WaitUntil(lock, gTapSeen, since + kKeyTapUnseenMs, [&] { return gTaps[pin].seen >= generation; });
}

// Set while the bank cannot be read, so the failure is logged once.
std::atomic<bool> gBankUnreadable{false};

int ReadLevel(std::uint32_t pin) {
  if (pin >= kPins) return 0;
  // An input that cannot be read reads as its safe side, idle high: a key
  // released, the HV safety input open (a running HV test stops). Low would
  // be keys pressed and the safety loop closed, by nobody.
  const std::uint64_t generation = Published(pin);
  int fd = OpenBank();
  char value = 1;  // a bank cut short reads as idle high
  const int err = errno;
  const bool read = fd >= 0 && ::pread(fd, &value, 1, pin) >= 0;
  if (fd >= 0) ::close(fd);
  if (!read) {
    if (!gBankUnreadable.exchange(true)) {
      DebugOutA(std::string("GPIO: the pin bank cannot be read (") + std::strerror(fd < 0 ? err : errno) +
                "); inputs read high\n");
    }
    return 1;
  }
  gBankUnreadable.store(false);
  MarkSeen(pin, generation);
  return value ? 1 : 0;
}

void LogDirection(std::uint32_t pin, bool output) {
  Log(LineHead(pin) + (output ? "dir out\n" : "dir in\n"));
}

std::mutex gHandlesMutex;
std::set<GpioHandle> gHandles;  // guarded by gHandlesMutex
GpioHandle gNextHandle = 1;     // guarded by gHandlesMutex; never reused

bool IsOpenHandle(GpioHandle h) {
  if (h == kInvalidGpio) return false;
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  return gHandles.count(h) != 0;
}

}  // namespace

void NameGpioPin(std::uint32_t pin, std::string_view name) {
  if (pin >= kPins) return;
  std::string word(name);
  for (char& c : word) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '-';
  }
  std::lock_guard<std::mutex> lock(gNamesMutex);
  gNames[pin] = std::move(word);
}

bool InitGPIOLib() {
  int fd = OpenBank();
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SetPinAltFn(std::uint32_t pin, int alt, int dir) {
  if (pin >= kPins) return false;
  if (alt == -1) LogDirection(pin, dir == 1);
  return true;
}

bool SetPinLevel(std::uint32_t pin, int level) { return WriteLevel(pin, level); }

int GetPinLevel(std::uint32_t pin) { return ReadLevel(pin); }

bool PressKeyPin(std::uint32_t pin) {
  if (pin >= kPins) return false;
  std::uint64_t release;
  {
    std::lock_guard<std::mutex> lock(gTapsMutex);
    release = gTaps[pin].release;
  }
  // A press laid on a release the poll has not seen yet would read as one
  // key held through both.
  WaitSeen(pin, release, MonotonicMs());
  if (!WriteLevel(pin, 0)) return false;
  const std::uint64_t pressedAt = MonotonicMs();
  const std::uint64_t press = Publish(pin);
  std::lock_guard<std::mutex> lock(gTapsMutex);
  gTaps[pin].press = press;
  gTaps[pin].pressedAt = pressedAt;
  return true;
}

bool ReleaseKeyPin(std::uint32_t pin) {
  if (pin >= kPins) return false;
  std::uint64_t press, pressedAt;
  {
    std::lock_guard<std::mutex> lock(gTapsMutex);
    press = gTaps[pin].press;
    pressedAt = gTaps[pin].pressedAt;
  }
  // A press the poll never saw is no press.
  WaitSeen(pin, press, pressedAt);
  const bool released = WriteLevel(pin, 1);
  std::lock_guard<std::mutex> lock(gTapsMutex);
  gTaps[pin].release = ++gTaps[pin].published;
  return released;
}

bool HoldKeyPin(std::uint32_t pin, std::uint32_t holdMs) {
  if (!PressKeyPin(pin)) return false;
  Sleep(holdMs);
  const bool released = ReleaseKeyPin(pin);
  Sleep(kKeyTapMs);
  return released;
}

bool TapKeyPin(std::uint32_t pin) { return HoldKeyPin(pin, kKeyTapMs); }

GpioHandle GpioOpen() {
  const char* mode = std::getenv("KALVOR_GPIO_DRIVER");
  if (mode && std::strcmp(mode, "fail") == 0) return kInvalidGpio;
  if (!InitGPIOLib()) return kInvalidGpio;
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  GpioHandle h = gNextHandle++;
  gHandles.insert(h);
  return h;
}

void GpioClose(GpioHandle h) {
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  gHandles.erase(h);
}

void GpioSetDirection(GpioHandle h, std::uint32_t pin, int dir) {
  if (!IsOpenHandle(h) || pin >= kPins) return;
  LogDirection(pin, dir == 0);
}

void GpioDriveHigh(GpioHandle h, std::uint32_t pin) {
  if (IsOpenHandle(h)) WriteLevel(pin, 1);
}

void GpioDriveLow(GpioHandle h, std::uint32_t pin) {
  if (IsOpenHandle(h)) WriteLevel(pin, 0);
}

int GpioRead(GpioHandle h, std::uint32_t pin) { return IsOpenHandle(h) ? ReadLevel(pin) : 0; }

}  // namespace platform

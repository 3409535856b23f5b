/*
 * Counts stored names by query, and blinks the result indicator through a chain of one-shot
 * timers. Starting sets the flag, zeroes the tick count and arms the first timer; each tick tests
 * the stop conditions, toggles the indicator and arms the next. The shell's callbacks sit behind a
 * mutex, the blink's own state in atomics.
 */
#include "store/list_and_blink.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "platform/timers/timers.h"
#include "store/database.h"


namespace {

constexpr int kResultIndicator = 2;
constexpr std::uint32_t kQ57IndicatorPin = 133;
constexpr std::uint32_t kCeddkIndicatorPin = 102;
constexpr std::uint32_t kBlinkMs = 500;
constexpr int kLastTick = 20;

std::mutex g_accessMutex;
ShellAccess g_access;  // guarded by g_accessMutex

// Hands out a copy, so the lock is released before a callback runs, and a slow callback does not
// hold up SetShellAccess.
ShellAccess Access() {
  std::lock_guard<std::mutex> lock(g_accessMutex);
  return g_access;
}

std::atomic<bool> g_blinkActive{false};
std::atomic<bool> g_indicatorLit{false};
std::atomic<int> g_ticks{0};
std::atomic<platform::TimerId> g_blinkTimer{0};

void DriveIndicator(bool on) {
  ShellAccess access = Access();
  // Each direction is looked up on its own: with only one of the two callbacks installed, the
  // other direction drives the pin.
  const auto& set = on ? access.setIndicatorOn : access.setIndicatorOff;
  if (set) {
    set(kResultIndicator);
  } else if (platform::IsCeddkHardware()) {
    platform::GpioHandle h = platform::GpioOpen();
    if (on) {
      platform::GpioDriveHigh(h, kCeddkIndicatorPin);
    } else {
      platform::GpioDriveLow(h, kCeddkIndicatorPin);
    }
    platform::GpioClose(h);
  } else {
    platform::SetPinLevel(kQ57IndicatorPin, on ? 1 : 0);
  }
}

void BlinkTick(platform::TimerId);

void ArmTick() { g_blinkTimer = platform::TimeSetEvent(kBlinkMs, 10, BlinkTick, platform::TimerKind::OneShot); }

void BlinkTick(platform::TimerId) {
  ShellAccess access = Access();
  bool running = access.measurementRunning && access.measurementRunning();
  // Tick 1 sees a count of 0 and tick 21 sees 20; tick 22, about 11 s after the start, sees 21 and
  // ends the chain by not arming again.
  if (running || g_ticks > kLastTick || !g_blinkActive) {
    DriveIndicator(false);
    return;
  }
  if (g_indicatorLit) {
    ArmTick();
    g_indicatorLit = false;
    DriveIndicator(false);
  } else {
    g_indicatorLit = true;
    DriveIndicator(true);
    ArmTick();
  }
  ++g_ticks;
}

}  // namespace

void SetShellAccess(ShellAccess access) {
  std::lock_guard<std::mutex> lock(g_accessMutex);
  g_access = std::move(access);
}

int StoredNameCount(NameList list) {
  switch (list) {
    case NameList::kCustomers: return SelectInt("SELECT COUNT(*) FROM Customer");
    case NameList::kLocations: return SelectInt("SELECT COUNT(*) FROM Location");
    case NameList::kDepartments: return SelectInt("SELECT COUNT(*) FROM Department");
    case NameList::kOperators: return SelectInt("SELECT COUNT(*) FROM Operator");
  }
  return 0;
}

void StartLedBlink() {
  g_blinkActive = true;
  g_ticks = 0;
  ArmTick();
}

void StopLedBlink() {
  g_blinkActive = false;
  DriveIndicator(false);
}

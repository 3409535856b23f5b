// The front panel's pins that both the key poll (hard_keys.h) and the key
// actions (key_actions.h) use: the pin numbers of the two hardware
// configurations, the CEDDK driver handles, the HV safety input and its
// check, the speaker, and the pages where the navigation keys are locked.
// They live apart from the key poll so that the actions it calls need not
// know it.
//
// Threads: every operation is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gpio/gpio.h"
#include "shell/page_ids.h"

class ShellPage;

// Q57 pins.
namespace q57_pin {
inline constexpr std::uint32_t kExit = 19, kMenu = 21, kRecall = 23, kFunction = 25, kSave = 27, kStart = 29;
inline constexpr std::uint32_t kSafetyInput = 49, kStart2 = 51, kSave2 = 53, kBluetoothLink = 65;
inline constexpr std::uint32_t kSpeaker = 45, kBoardReset = 47, kBluetoothReset = 63, kStatusLed = 67;
inline constexpr std::uint32_t kHvRunning = 55, kHvIdle = 69, kBoardSelect = 127, kIndicator2 = 133;
}  // namespace q57_pin

// CEDDK pins.
namespace ceddk_pin {
inline constexpr std::uint32_t kExit = 24, kMenu = 26, kRecall = 28, kFunction = 119, kSave = 116, kStart = 170;
inline constexpr std::uint32_t kStart2 = 117, kSave2 = 52, kSafetyInput = 152, kBluetoothLink = 94;
inline constexpr std::uint32_t kSpeaker = 29, kBoardReset = 176, kBoardSelect = 127, kBluetoothReset = 65;
inline constexpr std::uint32_t kLowAtStart = 74, kToggleA = 97, kSpareInputA = 118, kSpareInputB = 137;
inline constexpr std::uint32_t kIndicator0 = 153, kIndicator1 = 55, kIndicator2 = 102;
}  // namespace ceddk_pin

// The CEDDK GPIO driver as the program holds it: opened once by
// HardKeys::InitCeddk, never closed; kInvalidGpio until then or when the open
// failed. Every CEDDK pin operation passes it except the indicators, which
// pass IndicatorDriverHandle, the copy SetupOutputsCeddk takes.
extern std::atomic<platform::GpioHandle> GpioDriverHandle;
extern std::atomic<platform::GpioHandle> IndicatorDriverHandle;

// The HV safety input's check: always passes on both hardware builds (the
// key poll watches the input instead), unless a check was put in its place.
bool CheckHvSafetyInput();
// Puts `check` in place of the safety-input check (nullptr: the one that
// always passes), for an input that can fail.
void SetHvSafetyInputCheck(bool (*check)());
// True when the HV safety input reads low (closed, safe).
bool IsHvSafetyInputClosed();
// The speaker pin (Q57: 45; CEDDK: 29 through the driver).
void EnablePanelSpeaker();
void DisablePanelSpeaker();
// The save pages (13 to 16, 22): RECALL, the function-menu key and MENU
// refuse there.
bool IsKeyLockedOnPage(PageId pageId);
// Hands a safety code (798 during a test, 799 at its start) to the page's
// board-message handler, which shows its text.
void PassSafetyCode(ShellPage& page, int code);

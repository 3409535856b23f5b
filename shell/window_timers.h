// Window timers of the host window and the measurement-page timer.
//
// Every window timer of the program is set on the host's container window
// (HostWindow) without a callback and arrives as WM_TIMER in the host window
// procedure, which hands it to OnWindowTimer:
//
//   1032  10 s, the measurement-page timer: stops itself, nothing else
//   1035  the date and time of the shown measurement page (its page row)
//   1045  the on-screen keyboard's multi-tap timer: the keyboard's own
//         state is left alone; pages 18-20 and 31-33 get their hook
//
// Threads: Start/StopMeasurementPageTimer from any thread (the board
// listener stops it); OnWindowTimer on the UI thread. The remembered id is
// atomic.
#pragma once

#include <cstdint>

#include "platform/ui/host.h"

inline constexpr std::uintptr_t kMeasurementPageTimerId = 1032;
inline constexpr std::uint32_t kMeasurementPageTimerMs = 10000;
inline constexpr std::uintptr_t kDateTimeTimerId = 1035;
inline constexpr std::uintptr_t kKeyboardTapTimerId = 1045;

// The host's container window (0 before the host exists).
platform::ui::WindowHandle HostWindow();
void SetHostWindow(platform::ui::WindowHandle hwnd);
// Asks the host to repaint; nothing without a host.
void InvalidateHostWindow();

// Starts (replaces) window timer 1032 with 10 s and remembers its id.
void StartMeasurementPageTimer();
// Stops the timer of the remembered id.
void StopMeasurementPageTimer();
// WM_TIMER 1032.
void OnMeasurementPageTimer();
// WM_TIMER 1035: the shown function page (1-12, 50) refreshes its date and
// time: through its own refresher when its row has one, else its DateTime
// control shows the time now. Other pages nothing.
void ShowCurrentPageDateTime();
// One step of the measuring-time progress of the shown page (1 to 5 only).
void StepCurrentPageTimer();
// WM_TIMER 1045: the keyboard-timer hook of pages 18, 19, 20, 31, 32, 33.
void OnKeyboardTapTimer();

// Acts on WM_TIMER of the given id. Every id counts as handled.
bool OnWindowTimer(std::uintptr_t id);

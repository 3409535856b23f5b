// Two small services of the store for the shell: how many names a name list
// holds (the shell's long-list test, long_list.h), and the blinking of the
// result indicator (indicator type 2) after an HV test.
//
// Threads: any thread. The blink's flags are atomics: StartLedBlink and
// StopLedBlink from the UI and key-poll threads, the ticks on the multimedia
// timer's thread.
#pragma once

#include <functional>


// What these services need of the shell above the store. The shell installs
// them at start-up; each may be left empty.
struct ShellAccess {
  // MeasurementRunning of run control; without it, no run is going.
  std::function<bool()> measurementRunning;
  // The front-panel key object's indicator outputs (SetIndicatorOn/Off of a
  // type). Without them indicator 2 is driven on its GPIO pin directly: 133
  // on the Q57 hardware, 102 on the CEDDK hardware, high for on.
  std::function<void(int type)> setIndicatorOn;
  std::function<void(int type)> setIndicatorOff;
};
// Safe from any thread.
void SetShellAccess(ShellAccess access);

// The rows of one of the name tables.
enum class NameList { kCustomers, kLocations, kDepartments, kOperators };
int StoredNameCount(NameList list);

// Blinks indicator 2 every 500 ms: on, off, ... for 21 ticks, and switches it
// off at the 22nd, or at the first tick that finds a measurement running or
// the blink stopped. Each tick arms the next one-shot timer.
void StartLedBlink();
// Stops the blink and switches indicator 2 off; a pending tick then ends the
// chain.
void StopLedBlink();

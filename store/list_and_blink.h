// Two small services of the store for the shell: whether the shown page is a
// list page with more than four entries (the host window plays the button
// sound for a press in its scroll area), and the blinking of the result
// indicator (indicator type 2) after an HV test.
//
// Threads: IsLongListShown from any thread (the UI thread calls it). The
// blink's flags are atomics: StartLedBlink and StopLedBlink from the UI and
// key-poll threads, the ticks on the multimedia timer's thread.
#pragma once

#include <functional>

#include "platform/ui/application.h"

// What these services need of the shell above the store. The shell installs
// them at start-up; each may be left empty.
struct ShellAccess {
  // CurrentPageId, and the page of an id (GetPage); without them no list is
  // shown.
  std::function<int()> currentPageId;
  std::function<platform::ui::Ref<platform::ui::UserControl>(int pageId)> getPage;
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

// Page 14, 15 or 16 (customers, locations, departments) with its element
// `AddNewCustomer` collapsed and more than four rows in Customer, Location or
// Department; or page 34 (operators) with `NamesList` visible and more than
// four operators.
bool IsLongListShown();

// Blinks indicator 2 every 500 ms: on, off, ... for 21 ticks, and switches it
// off at the 22nd, or at the first tick that finds a measurement running or
// the blink stopped. Each tick arms the next one-shot timer.
void StartLedBlink();
// Stops the blink and switches indicator 2 off; a pending tick then ends the
// chain.
void StopLedBlink();

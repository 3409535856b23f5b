// The loop adapter's port as the shell sees it: what the loop adapter link
// installs for the arrival and removal of its port, and the arrival itself,
// which the host window's device notices and the device scan report.
//
// Threads: safe from any thread.
#pragma once

#include <functional>

// The loop adapter link's part in arrival and removal of its port. The link
// installs it; an unset entry does nothing.
struct LoopAdapterActions {
  // The adapter-present flag.
  std::function<void(bool present)> setPresent;
  // The port opened for the calibration pass-through (OpenLoopAdapterPort).
  std::function<void()> openPassThrough;
  // LoopAdapterLink::BeginMeasurement.
  std::function<void()> beginMeasurement;
  // LoopAdapterLink::OnPortRemoved.
  std::function<void()> onPortRemoved;
};
// Safe from any thread; an empty set does nothing.
void SetLoopAdapterActions(LoopAdapterActions actions);
// The installed set (the host window's removal of the port).
LoopAdapterActions LoopAdapter();

// The installed openPassThrough (the tester information page's FirmWare
// press); nothing until the loop adapter link installs it.
void OpenLoopAdapterPort();

// The loop adapter's port arrived: opened for the pass-through when
// UsbCalibMode is set, else the adapter is present and its measurement
// begins. (The good-result sound is the caller's.)
void OnLoopAdapterArrival();

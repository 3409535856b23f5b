/*
 * Keeps one set of callbacks behind a mutex and runs them from a copy, so that no callback
 * executes while the lock is held.
 */
#include "shell/loop_adapter_port.h"

#include <mutex>

#include "shell/program_flags.h"

namespace {

std::mutex gAdapterMutex;
LoopAdapterActions gAdapter;  // guarded by gAdapterMutex

}  // namespace

LoopAdapterActions LoopAdapter() {
  std::lock_guard<std::mutex> g(gAdapterMutex);
  return gAdapter;
}

void SetLoopAdapterActions(LoopAdapterActions actions) {
  std::lock_guard<std::mutex> g(gAdapterMutex);
  gAdapter = std::move(actions);
}

void OpenLoopAdapterPort() {
  LoopAdapterActions adapter = LoopAdapter();
  if (adapter.openPassThrough) adapter.openPassThrough();
}

void OnLoopAdapterArrival() {
  LoopAdapterActions adapter = LoopAdapter();
  // The pass-through returns early, so an arrival in that mode neither marks the adapter present
  // nor begins a measurement.
  if (UsbCalibMode) {
    if (adapter.openPassThrough) adapter.openPassThrough();
    return;
  }
  if (adapter.setPresent) adapter.setPresent(true);
  if (adapter.beginMeasurement) adapter.beginMeasurement();
}

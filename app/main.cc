// The instrument program, built once per hardware configuration: Kalvor
// (Q57) and Kalvor-ceddk (KALVOR_CEDDK).
#include <string>

#include "app/app.h"
#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/core/root.h"
#include "platform/proc/process.h"
#include "platform/ui/resources.h"

#ifndef KALVOR_CEDDK
#define KALVOR_CEDDK 0
#endif

int main() {
  platform::KeepCreatedFilesPrivate();
  // One instrument program per device root: a second copy would take over
  // the panel socket and write the database beside the first.
  std::string problem;
  if (!platform::LockDeviceRoot("Kalvor", &problem)) {
    if (problem.empty()) {
      platform::DebugOutA("Kalvor: another copy runs on this device root; this one ends\n");
    } else {
      // Nothing else runs here: the lock cannot be had, and saying that
      // another copy runs would send the user looking for one.
      platform::DebugOutA("Kalvor: the lock file dev/Kalvor.lock cannot be used (" + problem + "); this one ends\n");
    }
    platform::ExitProcess(1);
  }
  platform::SetCeddkHardware(KALVOR_CEDDK != 0);
#if KALVOR_CEDDK
  const int code = WinMainCeddk(platform::ui::ProgramModule());
#else
  const int code = WinMain(platform::ui::ProgramModule());
#endif
  // Threads of the board link, the timers and the key poll are still
  // running; end without static destructors racing them.
  platform::ExitProcess(static_cast<std::uint32_t>(code));
}

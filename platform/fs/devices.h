// Devices by their legacy names ("COM1:", "DSK3:", "LPT1:", "KBD1:").
//
// A device is an entry of $KALVOR_ROOT/dev/ whose name is three capital
// letters and a digit ("COM1", "DSK3"), that is not a folder, and that
// resolves: a link whose terminal has gone (its simulator closed the
// pseudo-terminal) counts as absent. gpio, panel, the logs and folders are
// never devices. Whoever plugs a USB disk in creates its folder under the root
// before the dev entry and removes it after.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a dev/ entry name looks like a device ("COM1" yes, "gpio" no).
bool IsDeviceEntryName(std::string_view entry);

// The active devices, each with ":" appended ("DSK1:"), sorted by name.
// Safe from any thread.
std::vector<std::u16string> EnumerateDevices();

// Watches dev/ for devices that appear or go away while it runs.
//
// Start takes the present devices as the baseline (no notice for them) and
// starts the watcher thread; from then on the callback runs on that thread,
// once per change, with arrived true for a new device and false for one that
// went away, and the name with ":" ("DSK1:"). The thread sleeps in inotify on
// dev/ and also rescans every 150 ms of real time, because a link going stale
// (its terminal closed elsewhere) changes nothing in dev/ itself. It uses the
// host's real time even under a virtual clock: it watches the host's file
// system, not the program's logic. A notice comes within about 200 ms of the
// change; an entry that appears and vanishes between two scans may be missed.
//
// Start and Stop may be called from any thread but not concurrently with each
// other on one watcher. Stop (and the destructor) waits for a running callback
// to return, unless it is called from inside the callback, where it only asks
// the thread to end after the callback returns. Exceptions thrown by the
// callback are swallowed.
class DeviceWatcher {
 public:
  using Callback = std::function<void(bool arrived, std::u16string name)>;

  DeviceWatcher();
  ~DeviceWatcher();
  DeviceWatcher(const DeviceWatcher&) = delete;
  DeviceWatcher& operator=(const DeviceWatcher&) = delete;

  // False when already running or the thread could not start.
  bool Start(Callback callback);
  void Stop();
  bool Running() const;

 private:
  struct State;
  mutable std::mutex mutex_;      // guards state_
  std::shared_ptr<State> state_;  // set while running
};

}  // namespace platform

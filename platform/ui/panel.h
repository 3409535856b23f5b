// The panel socket: $KALVOR_ROOT/dev/panel, a local stream socket through
// which tests and people drive the running program as its user would (touch
// screen, front-panel keys, external keyboard) and read the screen. The
// commands and the exact output are documented in platform/ui/PANEL.md.
//
// Threads: StartPanel from any thread once the host exists. Each connection
// is served on a thread of its own; commands that touch the UI run on the UI
// thread and answer after their messages have been handled. The server stops
// when the host goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/element.h"
#include "platform/ui/host.h"

namespace platform::ui {

// GPIO pins of the front-panel keys (active low) of one hardware configuration.
struct PanelKeys {
  std::uint32_t exit, menu, recall, function, save, start, start2, save2;
  static PanelKeys Q57() { return {19, 21, 23, 25, 27, 29, 51, 53}; }
  static PanelKeys Ceddk() { return {24, 26, 28, 119, 116, 170, 117, 52}; }
};

// The folders under the device root that the program reads as its first
// and second USB disk (the running hardware configuration's names): `plug`
// makes the folder and its device entry, dev/DSK3 for the first disk and
// dev/DSK4 for the second, as a disk plugged in; `unplug` removes the entry.
// Empty names: no disks.
struct PanelDisks {
  std::string first, second;
};

// What `show` lists and where `click` looks: the shown page's id and the
// roots to walk (the shown page and the visible overlays, topmost last).
struct PanelScreen {
  std::string page = "-";
  std::vector<Ref<Element>> roots;
};
// Called on the UI thread. Without one, the whole tree of the host is walked.
using PanelScreenSource = std::function<PanelScreen()>;

// A client that has not sent a whole command line within this time after it
// connected or after its last answer is closed (a line sent in part does not
// count), and so is one that does not take an answer within this time:
// silent clients, and clients that send and never read, would otherwise
// hold every place. The console connects again for its next command.
inline constexpr int kPanelIdleTimeoutMs = 10000;
// Sets the time-out (host clock) for the waits that start after. Any thread.
void SetPanelIdleTimeoutMs(int ms);

// Listens on dev/panel (a stale socket file is replaced). E_FAIL when the
// socket cannot be made or a panel runs already for this host.
HResult StartPanel(const Ref<VisualHost>& host, const PanelKeys& keys, PanelScreenSource source = {},
                   PanelDisks disks = {});

// The `show` listing of a screen, one line per element, each ending in "\n"
// (without the final "ok"). Any thread.
std::string DescribeScreen(const PanelScreen& screen);
// The element `click NAME` means: a path ("Limit.Key1", "List#3") or a name
// (the topmost shown element of that name). Empty with the reason in `why`.
Ref<Element> FindScreenElement(const PanelScreen& screen, std::string_view name, std::string* why);

}  // namespace platform::ui

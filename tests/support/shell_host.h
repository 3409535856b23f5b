// A host window for tests of the shell's pages: a bare root page whose one
// grid, HostGrid, holds the pages, on a host driven by the program's
// HostWindowProc; and the readers such tests share (pumping until something
// shows, the sounds the debug log says were asked for).
// Called on the test's (UI) thread, after StartProgramUi (ui_support.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "shell/cursor.h"
#include "shell/host_window.h"
#include "shell/pages.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace testing_support {

// For a tear-down: waits until the warning overlays' auto-hide threads have
// ended, so none of them hides, clicks or starts anything in the next test.
// On the virtual clock the test thread advances it meanwhile.
inline void WaitForOverlayThreads() {
  EXPECT_TRUE(WarningMessage::WaitForAutoHides(10000)) << "a warning's auto-hide thread never ended";
}

// For a tear-down: stops the text cursors the test's pages left blinking and
// waits until their threads have ended (within a second), so none blinks on
// into the next test or the program's exit.
inline void StopCursorThreads() {
  Cursor::StopAll();
  EXPECT_TRUE(Cursor::WaitForBlinks(10000)) << "a text cursor's blink thread never ended";
}

// Loads the root page (resource resourceId, "<name>.xaml"; remove it in the
// tear-down), creates *host on HostWindowProc and makes it the shell's host
// window, and *grid its HostGrid, the shell's page host. Wrap the call in
// ASSERT_NO_FATAL_FAILURE.
inline void StartShellHost(platform::ui::Application& app, std::uint16_t resourceId, const std::string& name,
                           platform::ui::Ref<platform::ui::VisualHost>* host,
                           platform::ui::Ref<platform::ui::Grid>* grid) {
  using namespace platform::ui;
  Ref<UserControl> root =
      LoadPanelPage(app, resourceId, name, "Grid", "<Grid x:Name=\"HostGrid\" Background=\"#FF000000\"/>");
  ASSERT_TRUE(root) << "the root page did not load";
  HostParameters params;
  params.hook = &HostWindowProc;
  params.allowMultipleThreads = true;
  ASSERT_EQ(app.CreateHost(params, root, host), platform::S_OK);
  SetHostWindow((*host)->ContainerWindow());
  *grid = root->FindName<Grid>(u"HostGrid");
  ASSERT_TRUE(*grid) << "the root page has no HostGrid";
  SetPageHost(*grid);
}

// Handles the host's messages until pred holds or timeoutMs of real time
// pass; the result of pred at the end.
inline bool PumpUntil(platform::ui::VisualHost& host, const std::function<bool()>& pred, int timeoutMs = 5000) {
  return WaitFor(
      [&] {
        host.PumpMessages();
        return pred();
      },
      timeoutMs);
}

// A sound's debug line and the name a test gives it.
using SoundLines = std::vector<std::pair<std::string, std::string>>;

// The names of the sound lines in log from *seen on, in the order they were
// written; *seen moves to the end of log, so the next call reports only what
// came after.
inline std::vector<std::string> SoundsSince(const std::string& log, std::size_t* seen, const SoundLines& lines) {
  std::vector<std::string> out;
  for (std::size_t at = *seen;;) {
    std::size_t best = std::string::npos;
    const std::pair<std::string, std::string>* found = nullptr;
    for (const auto& line : lines) {
      const std::size_t f = log.find(line.first, at);
      if (f < best) {
        best = f;
        found = &line;
      }
    }
    if (!found) break;
    out.push_back(found->second);
    at = best + found->first.size();
  }
  *seen = log.size();
  return out;
}

}  // namespace testing_support

// The Launcher program (one build for both hardware configurations).
//
// Exit status: the loop's code when the window is closed by Exit, and 3
// when the window could not be made (LauncherWinMain answers 0 then, which
// must not read as success).
#include "launcher/launcher.h"
#include "platform/core/root.h"
#include "platform/proc/process.h"

int main() {
  platform::KeepCreatedFilesPrivate();
  platform::win::SetResources(launcher::LauncherResources());
  const int code = launcher::LauncherWinMain(nullptr, nullptr, u"", platform::win::SW_SHOW);
  platform::ExitProcess(!launcher::LauncherWindowMade() && code == 0 ? 3 : static_cast<std::uint32_t>(code));
}

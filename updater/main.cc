// The Updater program; UPDATER_CEDDK builds the CEDDK hardware's Updater.
//
// Exit status: 1 after an update and when no package was found (the
// update ends the process itself), the loop's code when its window was
// closed, and 3 when the window could not be made (UpdaterWinMain answers 0
// then, which must not read as success).
#include "platform/core/root.h"
#include "platform/proc/process.h"
#include "platform/win/window.h"
#include "updater/updater.h"

int main() {
  platform::KeepCreatedFilesPrivate();
#ifdef UPDATER_CEDDK
  updater::SetVariant(updater::Variant::Ceddk);
#endif
  platform::win::SetResources(updater::UpdaterResources());
  updater::SetExitStep([](std::uint32_t code) { platform::ExitProcess(code); });
  const int code = updater::UpdaterWinMain(nullptr, nullptr, u"", platform::win::SW_SHOW);
  platform::ExitProcess(!updater::UpdaterWindowMade() && code == 0 ? 3 : static_cast<std::uint32_t>(code));
}

/*
 * Looks up the application and its visual host on each call; a posted step may outlive the call,
 * and its captures must too.
 */
#include "shell/ui_thread.h"

#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/host.h"

void OnUiThread(std::function<void()> step) {
  platform::ui::Ref<platform::ui::Application> app;
  platform::ui::Ref<platform::ui::VisualHost> host;
  if (platform::Succeeded(platform::ui::GetApplication(&app)) && platform::Succeeded(app->GetVisualHost(&host)) &&
      host) {
    host->PostTask(std::move(step));
  } else {
    step();
  }
}

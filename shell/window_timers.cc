#include "shell/window_timers.h"

#include <atomic>

#include "shell/date_time.h"
#include "shell/pages.h"
#include "shell/measurement_functions.h"
#include "shell/shell_page.h"
#include "platform/ui/ui.h"

namespace {

std::atomic<platform::ui::WindowHandle> g_hostWindow{0};
std::atomic<std::uintptr_t> g_pageTimerId{0};

// The shown page, if it is a page.
platform::ui::Ref<ShellPage> ShownPage() { return GetShellPage(CurrentPageId.load()); }

}  // namespace

platform::ui::WindowHandle HostWindow() { return g_hostWindow.load(); }
void SetHostWindow(platform::ui::WindowHandle hwnd) { g_hostWindow = hwnd; }

void InvalidateHostWindow() {
  platform::ui::Ref<platform::ui::Application> app;
  if (platform::Failed(platform::ui::GetApplication(&app))) return;
  platform::ui::Ref<platform::ui::VisualHost> host;
  if (platform::Failed(app->GetVisualHost(&host)) || !host) return;
  host->InvalidateRect();
}

void StartMeasurementPageTimer() {
  g_pageTimerId = platform::ui::SetTimer(HostWindow(), kMeasurementPageTimerId, kMeasurementPageTimerMs);
}

void StopMeasurementPageTimer() { platform::ui::KillTimer(HostWindow(), g_pageTimerId.load()); }

void OnMeasurementPageTimer() { StopMeasurementPageTimer(); }

void ShowCurrentPageDateTime() {
  const PageId id = CurrentPageId.load();
  if (!IsFunctionPage(id)) return;
  if (auto page = GetShellPage(id)) {
    page->OnDateTimeTimer();
    return;
  }
  // A control that is no page shows the time in its DateTime control.
  if (auto page = GetPage(id)) {
    if (auto clock = page->FindName<DateTime>(u"DateTime")) clock->ShowNow();
  }
}

// A page without a progress bar or a keyboard timer of its own takes the
// tick as nothing.
void StepCurrentPageTimer() {
  if (auto page = ShownPage()) page->OnTimerProgressStep();
}

void OnKeyboardTapTimer() {
  if (auto page = ShownPage()) page->OnKeyboardTimer();
}

bool OnWindowTimer(std::uintptr_t id) {
  switch (id) {
    case kMeasurementPageTimerId:
      OnMeasurementPageTimer();
      break;
    case kDateTimeTimerId:
      ShowCurrentPageDateTime();
      break;
    case kKeyboardTapTimerId:
      OnKeyboardTapTimer();
      break;
    default:
      break;
  }
  return true;
}

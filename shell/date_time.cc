/*
 * Binds a control's date and time texts, starts the window timer behind their refresh and writes
 * the local time into them, which needs the binding done first.
 */
#include "shell/date_time.h"

#include "platform/ui/binder.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"

platform::HResult DateTime::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(dateText_, u"DateTimeText")
      .Required(timeText_, u"TimeText");
  return bind.Result();
}

platform::HResult DateTime::OnLoaded() {
  platform::HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  platform::ui::Ref<platform::ui::Application> app;
  platform::ui::Ref<platform::ui::VisualHost> host;
  if (platform::Succeeded(platform::ui::GetApplication(&app)) &&
      platform::Succeeded(app->GetVisualHost(&host)) && host) {
    const platform::ui::WindowHandle window = host->ContainerWindow();
    hostWindow_.store(window);
    timerId_.store(platform::ui::SetTimer(window, kTimerId, kTimerPeriodMs));
  }
  // Still the binding result: a missing host or a failed timer does not fail the load.
  return hr;
}

void DateTime::ShowNow() {
  // One clock reading feeds both texts, so they agree even at midnight.
  const platform::SystemTime t = platform::GetLocalTime();
  dateText_->SetText(platform::FormatW(u"%02d.%02d.%04d", t.day, t.month, t.year));
  timeText_->SetText(platform::FormatW(u"%02d:%02d:%02d", t.hour, t.minute, t.second));
}

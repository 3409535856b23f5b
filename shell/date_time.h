// DateTime: the date and time line of every measurement page. Loading one
// starts window timer 1035 (300 ms) on the host window; the timer's handler
// calls ShowNow on the DateTime of the shown page. Every DateTime starts the
// same timer id on the same window, so there is one timer, which nobody
// stops.
//
// Threads: OnLoaded on the UI thread; ShowNow from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class DateTime : public platform::ui::UserControl {
 public:
  static constexpr std::uintptr_t kTimerId = 1035;
  static constexpr std::uint32_t kTimerPeriodMs = 300;

  // Binds LayoutRoot, DateTimeText and TimeText (E_FAIL when one is missing);
  // when the visual host exists, starts timer 1035 on its window. A control
  // loaded before the host starts no timer and still loads.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // The local time: "07.03.2024" into DateTimeText, "09:05:03" into TimeText.
  void ShowNow();

  platform::ui::WindowHandle HostWindow() const { return hostWindow_.load(); }
  std::uintptr_t TimerId() const { return timerId_.load(); }
  platform::ui::Ref<platform::ui::TextBlock> DateText() const { return dateText_.ref(); }
  platform::ui::Ref<platform::ui::TextBlock> TimeText() const { return timeText_.ref(); }

 private:
  std::atomic<platform::ui::WindowHandle> hostWindow_{0};
  std::atomic<std::uintptr_t> timerId_{0};
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::TextBlock> dateText_, timeText_;
};

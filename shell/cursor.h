// Cursor: the blinking text cursor of the text-entry pages. Start shows it
// and starts a blink thread (half a second on, half off); Stop collapses it,
// and the thread ends at its next look at the running flag, at most one
// second later. The thread also ends there when it holds the last reference:
// the page that showed the cursor has gone, so nothing will stop it.
//
// Threads: Start and Stop on the UI thread (any thread is safe); the blink
// thread holds its own reference to the control while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Cursor : public platform::ui::UserControl {
 public:
  static constexpr std::uint32_t kHalfPeriodMs = 500;

  // Binds LayoutRoot (E_FAIL without it) and cursorline (optional), then
  // collapses the control.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  void Start();
  void Stop();

  bool IsRunning() const { return running_.load(); }
  // Stops every cursor that blinks now, as Stop does. For tests, whose
  // pages go without being left.
  static void StopAll();
  // Waits up to timeoutMs of the platform clock until no blink thread runs;
  // false when one still does. For tests, between one and the next.
  static bool WaitForBlinks(std::uint32_t timeoutMs);
  platform::ui::Ref<platform::ui::Border> CursorLine() const { return cursorLine_; }

 private:
  // self: the thread's own reference.
  void Blink(const std::shared_ptr<Cursor>& self);

  std::atomic<bool> running_{false};
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Border> cursorLine_;
};

// LNMeas: the invisible page 38 that keeps what the board reports in its
// A-coded messages (A00 to A04): two values, a count, the A03 status and the
// A04 fuse status. The board listener writes them; anyone reads them.
//
// Threads: the values are atomics, safe from any thread.
#pragma once

#include "instrument/run_control.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class LNMeas : public platform::ui::UserControl {
 public:
  // Binds LayoutRoot (E_FAIL without it) and sets the count of A messages
  // to 0.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // The store run control and the board handlers use (RunShell::LnMeas).
  instrument::LnMeasValues& Values() { return values_; }

 private:
  instrument::LnMeasValues values_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
};

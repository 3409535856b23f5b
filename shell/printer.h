// Printer: the print control kept in page slot 54. It is created and named
// at start-up and gets its language texts, but nothing shows it; its print
// button only clicks.
//
// Threads: the click runs on the UI thread.
#pragma once

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Printer : public platform::ui::UserControl {
 public:
  // Binds LayoutRoot, PrintButton and Printt (E_FAIL without LayoutRoot or
  // Printt); attaches OnPrintClick to PrintButton when it is there.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Plays the button sound and prints nothing: E_NOTIMPL (0x80004001).
  platform::HResult OnPrintClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  platform::ui::Ref<platform::ui::Button> PrintButton() const { return printButton_; }

 private:
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> printButton_;
  platform::ui::Bound<platform::ui::TextBlock> printt_;
};

/*
 * Binds the print control's elements on load and attaches the click handler, which only sounds the
 * button and returns E_NOTIMPL.
 */
#include "shell/printer.h"

#include "platform/ui/binder.h"

#include "shell/sounds.h"

platform::HResult Printer::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(printt_, u"Printt")
      .Optional(printButton_, u"PrintButton");
  return bind.Result();
}

platform::HResult Printer::OnLoaded() {
  platform::HResult hr = BindElements();
  // A failed bind ends loading here, before a handler is attached.
  if (platform::Failed(hr)) return hr;
  // The button is optional: without it loading still succeeds.
  if (printButton_) printButton_->Click().Add(platform::ui::Delegate::Bind(this, &Printer::OnPrintClick));
  return hr;
}

platform::HResult Printer::OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  return platform::E_NOTIMPL;
}

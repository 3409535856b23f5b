#include "shell/printer.h"

#include "shell/sounds.h"

platform::HResult Printer::BindElements() {
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  printButton_ = FindName<platform::ui::Button>(u"PrintButton");
  printt_ = FindName<platform::ui::TextBlock>(u"Printt");
  return layoutRoot_ && printt_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult Printer::OnLoaded() {
  platform::HResult hr = BindElements();
  if (printButton_) printButton_->Click().Add(platform::ui::Delegate::Bind(this, &Printer::OnPrintClick));
  return hr;
}

platform::HResult Printer::OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  return platform::E_NOTIMPL;
}

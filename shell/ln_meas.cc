/*
 * Binds the page's one required element on load and zeroes the message count only after that
 * succeeds.
 */
#include "shell/ln_meas.h"

#include "platform/ui/binder.h"

platform::HResult LNMeas::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  return bind.Result();
}

platform::HResult LNMeas::OnLoaded() {
  platform::HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  values_.count.store(0);
  return hr;
}

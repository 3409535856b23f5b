#include "shell/ln_meas.h"

platform::HResult LNMeas::BindElements() {
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  return layoutRoot_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult LNMeas::OnLoaded() {
  platform::HResult hr = BindElements();
  values_.count.store(0);
  return hr;
}

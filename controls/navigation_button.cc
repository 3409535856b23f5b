#include "controls/navigation_button.h"

using platform::HResult;
using namespace platform::ui;

HResult NavigationButton::OnLoaded() { return BindElements(); }

HResult NavigationButton::BindElements() {
  layoutRoot_ = FindName<Grid>(u"LayoutRoot");
  leftNavigation_ = FindName<Button>(u"LeftNavigation");
  rightNavigation_ = FindName<Button>(u"RightNavigation");
  if (!layoutRoot_ || !leftNavigation_ || !rightNavigation_) return platform::E_FAIL;
  return platform::S_OK;
}

void NavigationButton::SetClickHandlers(const Delegate& left, const Delegate& right) {
  if (leftNavigation_) leftNavigation_->Click().Add(left);
  if (rightNavigation_) rightNavigation_->Click().Add(right);
}

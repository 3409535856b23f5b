/*
 * Finds the arrows by element name on loading and passes the page's delegates to them, so
 * SetClickHandlers belongs after OnLoaded and adds to the handlers already there.
 */
#include "controls/navigation_button.h"

using platform::HResult;
using namespace platform::ui;

HResult NavigationButton::OnLoaded() { return BindElements(); }

HResult NavigationButton::BindElements() {
  Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(leftNavigation_, u"LeftNavigation")
      .Required(rightNavigation_, u"RightNavigation");
  return bind.Result();
}

void NavigationButton::SetClickHandlers(const Delegate& left, const Delegate& right) {
  leftNavigation_->Click().Add(left);
  rightNavigation_->Click().Add(right);
}

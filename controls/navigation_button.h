// NavigationButton: the left and right arrow pair that the text-entry,
// recall and date pages embed. It has no behaviour of its own; the
// embedding page gives each arrow its click handler once, in its own
// init-after-load.
//
// Threads: created and bound on the UI thread; the clicks arrive there.
#pragma once

#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"

class NavigationButton : public platform::ui::UserControl {
 public:
  // Init-after-load: BindElements' result.
  platform::HResult OnLoaded();
  // 0, or 0x80004005 when LayoutRoot, LeftNavigation or RightNavigation is
  // missing.
  platform::HResult BindElements();

  // Adds `left` to the Click of LeftNavigation and `right` to the Click of
  // RightNavigation (an arrow that is missing gets nothing).
  void SetClickHandlers(const platform::ui::Delegate& left, const platform::ui::Delegate& right);

  const platform::ui::Ref<platform::ui::Button>& LeftNavigation() const { return leftNavigation_.ref(); }
  const platform::ui::Ref<platform::ui::Button>& RightNavigation() const { return rightNavigation_.ref(); }

 private:
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> leftNavigation_;
  platform::ui::Bound<platform::ui::Button> rightNavigation_;
};

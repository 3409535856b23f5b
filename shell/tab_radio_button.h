// TabRadioButton: a tab-style radio button (RadioButtonTab) with a checked
// and an unchecked picture and three texts. Its looks follow its checked
// state: checked shows Checkedimg and ModeNameChecked, unchecked shows
// UnCheckedimg, ModeName and ModeValue. The UI runtime has no visual states,
// so the control switches these visibilities itself on Checked and
// Unchecked.
//
// Threads: the events run on the thread that changes the checked state.
#pragma once

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class TabRadioButton : public platform::ui::UserControl {
 public:
  // Binds LayoutRoot (E_FAIL without it); the state elements are optional.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  platform::HResult OnChecked(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnUnchecked(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  platform::ui::Ref<platform::ui::RadioButton> Tab() const { return tab_; }

 private:
  void ShowState(bool checked);

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::RadioButton> tab_;
  platform::ui::Ref<platform::ui::Image> checkedImg_, uncheckedImg_;
  platform::ui::Ref<platform::ui::TextBlock> modeName_, modeValue_, modeNameChecked_;
};

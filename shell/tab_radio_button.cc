#include "shell/tab_radio_button.h"

platform::HResult TabRadioButton::BindElements() {
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  tab_ = FindName<platform::ui::RadioButton>(u"RadioButtonTab");
  checkedImg_ = FindName<platform::ui::Image>(u"Checkedimg");
  uncheckedImg_ = FindName<platform::ui::Image>(u"UnCheckedimg");
  modeName_ = FindName<platform::ui::TextBlock>(u"ModeName");
  modeValue_ = FindName<platform::ui::TextBlock>(u"ModeValue");
  modeNameChecked_ = FindName<platform::ui::TextBlock>(u"ModeNameChecked");
  return layoutRoot_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult TabRadioButton::OnLoaded() {
  platform::HResult hr = BindElements();
  if (tab_) {
    tab_->Checked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnChecked));
    tab_->Unchecked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnUnchecked));
    ShowState(tab_->IsChecked());
  }
  return hr;
}

void TabRadioButton::ShowState(bool checked) {
  platform::ui::ShowElement(checkedImg_, checked);
  platform::ui::ShowElement(modeNameChecked_, checked);
  platform::ui::ShowElement(uncheckedImg_, !checked);
  platform::ui::ShowElement(modeName_, !checked);
  platform::ui::ShowElement(modeValue_, !checked);
}

platform::HResult TabRadioButton::OnChecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  ShowState(true);
  return platform::S_OK;
}

platform::HResult TabRadioButton::OnUnchecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  ShowState(false);
  return platform::S_OK;
}

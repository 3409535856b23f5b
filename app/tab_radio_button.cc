/*
 * Shows one of two looks of a tab, swapping images and texts as its radio button is checked or
 * unchecked.
 */
#include "app/tab_radio_button.h"

namespace {

template <class T>
void SetShown(const platform::ui::Ref<T>& e, bool shown) {
  // An element that was not found is skipped, so a tab lacking some of them still switches the
  // rest.
  if (e) e->SetVisibility(shown ? platform::ui::Visibility::Visible : platform::ui::Visibility::Collapsed);
}

}  // namespace

platform::HResult TabRadioButton::BindElements() {
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  tab_ = FindName<platform::ui::RadioButton>(u"RadioButtonTab");
  checkedImg_ = FindName<platform::ui::Image>(u"Checkedimg");
  uncheckedImg_ = FindName<platform::ui::Image>(u"UnCheckedimg");
  modeName_ = FindName<platform::ui::TextBlock>(u"ModeName");
  modeValue_ = FindName<platform::ui::TextBlock>(u"ModeValue");
  modeNameChecked_ = FindName<platform::ui::TextBlock>(u"ModeNameChecked");
  // Only the root decides the result; a missing image or text leaves it S_OK.
  return layoutRoot_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult TabRadioButton::OnLoaded() {
  platform::HResult hr = BindElements();
  if (tab_) {
    tab_->Checked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnChecked));
    tab_->Unchecked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnUnchecked));
    // The handlers report later changes only, so the state the button already has is drawn once
    // here.
    ShowState(tab_->IsChecked());
  }
  return hr;
}

// The two groups get opposite values, so they are not shown together; the mode value has no
// checked counterpart.
void TabRadioButton::ShowState(bool checked) {
  SetShown(checkedImg_, checked);
  SetShown(modeNameChecked_, checked);
  SetShown(uncheckedImg_, !checked);
  SetShown(modeName_, !checked);
  SetShown(modeValue_, !checked);
}

platform::HResult TabRadioButton::OnChecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  ShowState(true);
  return platform::S_OK;
}

platform::HResult TabRadioButton::OnUnchecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  ShowState(false);
  return platform::S_OK;
}

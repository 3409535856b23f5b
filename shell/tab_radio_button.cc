/*
 * Keeps the pictures and texts of a tab in step with its radio button. OnLoaded binds the
 * elements, subscribes to both state events and shows the starting state; after that each event
 * handler passes its fixed state to ShowState.
 */
#include "shell/tab_radio_button.h"

#include "platform/ui/binder.h"

platform::HResult TabRadioButton::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Optional(tab_, u"RadioButtonTab")
      .Optional(checkedImg_, u"Checkedimg")
      .Optional(uncheckedImg_, u"UnCheckedimg")
      .Optional(modeName_, u"ModeName")
      .Optional(modeValue_, u"ModeValue")
      .Optional(modeNameChecked_, u"ModeNameChecked");
  return bind.Result();
}

platform::HResult TabRadioButton::OnLoaded() {
  platform::HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  // Without the radio button no handler is attached and the elements keep the visibility they were
  // loaded with.
  if (tab_) {
    tab_->Checked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnChecked));
    tab_->Unchecked().Add(platform::ui::Delegate::Bind(this, &TabRadioButton::OnUnchecked));
    // The events report changes only, so the state the button already has must be shown once here.
    ShowState(tab_->IsChecked());
  }
  return hr;
}

void TabRadioButton::ShowState(bool checked) {
  platform::ui::ShowElement(checkedImg_, checked);
  platform::ui::ShowElement(modeNameChecked_, checked);
  platform::ui::ShowElement(uncheckedImg_, !checked);
  platform::ui::ShowElement(modeName_, !checked);
  // The value has no checked twin: a checked tab shows its name alone.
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

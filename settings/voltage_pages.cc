/*
 * Runs two radio-button pages that each keep one setting in a LiveSetting record. OnLoaded binds
 * the buttons and loads the record, and ShowSelection checks the button that matches it. A click
 * changes the record and ends in SaveAndReturn, which stores it and shows the setup menu; EXIT
 * takes the same way with the value unchanged. A contact-voltage choice is also written into the
 * measurement pages' limit texts.
 */
#include "settings/voltage_pages.h"

#include "settings/page_record.h"
#include "shell/measurement_functions.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "platform/ui/binder.h"
#include "store/language.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::RadioButton;
using platform::ui::Ref;

namespace {

// The pages of the functions that show the contact voltage limit, in their
// `UcLimit` text block.
void ShowUcLimit(int textId) {
  for (const MeasurementFunction& function : MeasurementFunctions()) {
    if (!function.showsContactVoltageLimit) continue;
    // A function whose page does not exist, or whose page has no UcLimit block, is passed over and
    // the loop goes on with the rest.
    Ref<platform::ui::UserControl> page = GetPage(function.pageId);
    if (!page) continue;
    if (auto block = page->FindName<platform::ui::TextBlock>(u"UcLimit")) block->SetText(GetText2(textId));
  }
}

// The null test lives here so that ShowSelection can run after a lookup that missed a button.
void Check(const Ref<RadioButton>& button, bool checked) {
  if (button) button->SetIsChecked(checked);
}

}  // namespace

// ---- ContactVoltage --------------------------------------------------------------

ContactVoltage::ContactVoltage() = default;
ContactVoltage::~ContactVoltage() = default;

HResult ContactVoltage::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(button25V_, u"ContactVoltage25V")
      .Required(button50V_, u"ContactVoltage50V");
  return bind.Result();
}

HResult ContactVoltage::OnLoaded() {
  const HResult hr = BindElements();
  if (button25V_) button25V_->Click().Add(Delegate::Bind(this, &ContactVoltage::On25VClick));
  if (button50V_) button50V_->Click().Add(Delegate::Bind(this, &ContactVoltage::On50VClick));
  // Loaded whatever the lookup gave, since other pages ask for this value through SettingValue.
  record_.Load();
  return hr;
}

void ContactVoltage::ShowSelection() {
  // Read once, so both buttons are judged by the same value. A record of 2 would leave both
  // unchecked.
  const int value = record_.Value();
  Check(button25V_, value == 0);
  Check(button50V_, value == 1);
}

void ContactVoltage::SaveAndReturn() {
  record_.Store();
  ShowSetupMenu();
}

// The value and the text must name the same limit, 0 with text 294 or 1 with 295: the record takes
// the one and the measurement pages show the other.
void ContactVoltage::Choose(int value, int textId) {
  PlayButtonSound();
  record_.SetAndStore(value);
  ShowUcLimit(textId);
  SaveAndReturn();
}

HResult ContactVoltage::On25VClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  Choose(0, k25VTextId);
  return platform::S_OK;
}

HResult ContactVoltage::On50VClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  Choose(1, k50VTextId);
  return platform::S_OK;
}

bool ContactVoltage::OnExitKeyPressed() {
  SaveAndReturn();
  return true;
}

int ContactVoltage::SettingValue(int settingId) { return RecordValue(record_, settingId); }
bool ContactVoltage::StoreSettingValue(int settingId, int value) { return StoreRecord(record_, settingId, value); }

// ---- NominalVoltage --------------------------------------------------------------

NominalVoltage::NominalVoltage() = default;
NominalVoltage::~NominalVoltage() = default;

// Here a missing HeaderText fails the lookup, while the contact-voltage page accepts it.
HResult NominalVoltage::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(header_, u"HeaderText").Required(layoutRoot_, u"LayoutRoot");
  // buttons_[i] belongs to row i of the table. OnLoaded and ShowSelection rely on this, so all
  // three must use the same index.
  for (std::size_t i = 0; i < kButtons; ++i) bind.Required(buttons_[i], settings::kNominalVoltageButtons[i].element);
  return bind.Result();
}

HResult NominalVoltage::OnLoaded() {
  const HResult hr = BindElements();
  for (std::size_t i = 0; i < kButtons; ++i) {
    if (!buttons_[i]) continue;
    // The handler captures a copy, as this local is gone when a click comes. The value is not the
    // index: index 0 (110 V) stores 2 and index 5 (230 V) stores 0.
    const int value = settings::kNominalVoltageButtons[i].value;
    buttons_[i]->Click().Add(Delegate::Make(&buttons_[i], [this, value](platform::ui::Element*, const platform::ui::EventArgs&) {
      OnVoltageClick(value);
      return platform::S_OK;
    }));
  }
  record_.Load();
  return hr;
}

void NominalVoltage::ShowSelection() {
  const int value = record_.Value();
  // Every button is set, which also clears the earlier choice. A record of 6 checks index 4 alone,
  // the 220 V button.
  for (std::size_t i = 0; i < kButtons; ++i) Check(buttons_[i], settings::kNominalVoltageButtons[i].value == value);
}

void NominalVoltage::SaveAndReturn() {
  record_.Store();
  ShowSetupMenu();
}

void NominalVoltage::OnVoltageClick(int value) {
  PlayButtonSound();
  record_.Set(value);
  SaveAndReturn();
}

bool NominalVoltage::OnExitKeyPressed() {
  SaveAndReturn();
  return true;
}

int NominalVoltage::SettingValue(int settingId) { return RecordValue(record_, settingId); }
bool NominalVoltage::StoreSettingValue(int settingId, int value) { return StoreRecord(record_, settingId, value); }

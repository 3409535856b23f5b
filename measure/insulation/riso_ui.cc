// The insulation resistance page: elements, settings, tabs and EXIT.
#include "measure/insulation/riso_ui.h"

#include <climits>

#include "controls/page_helpers.h"
#include "controls/tab_wiring.h"
#include "measure/insulation/riso_results.h"
#include "measure/insulation/riso_rules.h"
#include "shell/auto_step_page.h"
#include "shell/board_link.h"
#include "shell/date_time.h"
#include "shell/page_switch.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/program_state.h"

namespace insulation {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

std::atomic<bool> RisoUI::InsulationSelected{false};

RisoUI::RisoUI() = default;
RisoUI::~RisoUI() = default;

HResult RisoUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(modePage_, u"ModePage")
      .Required(voltagePage_, u"VoltagePage")
      .Required(limitPage_, u"LimitPage")
      .Required(measurementTab_, u"Measurement")
      .Required(modeTab_, u"Mode")
      .Required(voltageTab_, u"Voltage")
      .Required(limitTab_, u"Limit")
      .Required(box_, u"rezultat")
      .Required(unitText_, u"RISOUNIT")
      .Required(voltageText_, u"RISOVoltage")
      .Required(voltageUnit_, u"RisoUUnit")
      .Required(currentText_, u"RISOCurrent")
      .Required(currentUnit_, u"RisoIUnit")
      .Required(timerBox_, u"TimerBox")
      .Required(progress_, u"progressBar")
      .Required(dateTime_, u"DateTime")
      .Required(manualButton_, u"ManualModeButton")
      .Required(autoFastButton_, u"AutoFastModeButton")
      .Required(autoRampButton_, u"AutoRampModeButton")
      .Required(timerButton_, u"TimerButtonButton")
      .Required(timerEditor_, u"RisoNewTimer")
      .Required(voltageButtons_[0], u"RISO100V")
      .Required(voltageButtons_[1], u"RISO250V")
      .Required(voltageButtons_[2], u"RISO500V")
      .Required(voltageButtons_[3], u"RISO1000V")
      .Required(limit_, u"RisoLimit")
      .Optional(rampingText_, u"RampingText")
      .Optional(resultIcon_, u"resulticon")
      .Optional(statusIcon_, u"statusicon")
      .Optional(voltageIcon_, u"VoltageIcon")
      .Optional(headers_[0], u"Header1")
      .Optional(headers_[1], u"Header2")
      .Optional(headers_[2], u"Header3")
      .Optional(headers_[3], u"Header4")
      .Optional(voltageCaption_, u"RisoU")
      .Optional(uisoNim_, u"UisoNim")
      .Optional(autoComplete_, u"AUTOComplete")
      .Optional(autoLabel_, u"MeasurementAUTOLabel");
  return bind.Result();
}

HResult RisoUI::OnLoaded() {
  TabsReenable = false;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  ShowElement(resultIcon_, false);
  BindHandlers();
  SetUpTimerButton();
  SetUpValueDisplays();
  ApplyLoadedSettings();
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

void RisoUI::BindHandlers() {
  WireTabs(this, {
                     {measurementTab_, &RisoUI::OnMeasurementChecked, &RisoUI::OnMeasurementUnchecked},
                     {modeTab_, &RisoUI::OnModeChecked, &RisoUI::OnModeUnchecked, &RisoUI::OnModeClick},
                     {voltageTab_, &RisoUI::OnVoltageChecked, &RisoUI::OnVoltageUnchecked},
                     {limitTab_, &RisoUI::OnLimitChecked, &RisoUI::OnLimitUnchecked},
                 });
  if (autoComplete_) {
    autoComplete_->Click().Add(Delegate::Make(autoComplete_.get(), [this](Element*, const EventArgs&) {
      CompleteAutoStep();
      return platform::S_OK;
    }));
  }
  manualButton_->Click().Add(Delegate::Make(manualButton_.get(), [this](Element*, const EventArgs&) {
    PlayButtonSound();
    timerButton_->CloseEditor();
    SetMode(kRisoManual);
    return platform::S_OK;
  }));
  autoFastButton_->Click().Add(Delegate::Make(autoFastButton_.get(), [this](Element*, const EventArgs&) {
    PlayButtonSound();
    SetMode(kRisoAutoFast);
    timerButton_->CloseEditor();
    return platform::S_OK;
  }));
  autoRampButton_->Click().Add(Delegate::Make(autoRampButton_.get(), [this](Element*, const EventArgs&) {
    PlayButtonSound();
    timerButton_->CloseEditor();
    SetMode(kRisoAutoRamp);
    return platform::S_OK;
  }));
  for (int i = 0; i < kRisoVoltageCount; ++i) {
    voltageButtons_[i]->Click().Add(Delegate::Make(voltageButtons_[i].get(), [this, i](Element*, const EventArgs&) {
      PlayButtonSound();
      SetTestVoltage(i);
      return platform::S_OK;
    }));
  }
}

// The timer button (mode 1) and its editor.
void RisoUI::SetUpTimerButton() {
  timerButton_->AddGroupButton(manualButton_);
  timerButton_->AddGroupButton(autoFastButton_);
  timerButton_->AddGroupButton(autoRampButton_);
  timerButton_->Init(modePage_, timerEditor_, progress_, timerBox_);
  timerButton_->SetClickHandler(Delegate::Bind(this, &RisoUI::OnTimerButtonClick));
  timerEditor_->SetRange(5, 600);
  timerEditor_->SetMenuId(kMenuId);
  timerEditor_->SetDefaultPresets(5, 10, 60, 600);
  timerEditor_->AddThreadSpeed(0, 30, 150, 1);
  timerEditor_->AddThreadSpeed(30, 60, 120, 1);
  timerEditor_->AddThreadSpeed(60, 120, 100, 10);
  timerButton_->ApplyEditorValue();
}

void RisoUI::SetUpValueDisplays() {
  // Value fields: the current field is never filled by this board, but it
  // has its ranges all the same.
  voltageField_.BindWithUnit(0.0f, 1200.0f, 0, voltageText_, voltageUnit_);
  voltageField_.AddRange(0.0f, 1200.0f, 0, 0, 1.0f, u"%.0f");
  currentField_.BindWithUnit(0.3f, 15000.0f, 5, currentText_, currentUnit_);
  currentField_.AddRange(0.3f, 10.0f, 1, 11, 1.0f, u"%.1f");
  currentField_.AddRange(11.0f, 1000.0f, 0, 11, 1.0f, u"%.0f");
  currentField_.AddRange(1000.0f, 15000.0f, 2, 5, 1000.0f, u"%.2f");

  // Limit control and result box (first in the 1000 V form).
  limit_->Configure(0.01f, 100.0f, 2, 0.01f, 4, limitTab_);
  limit_->AddRange(0.0f, 10.0f, 2, 4, 1.0f, 0.01f);
  limit_->AddRange(10.0f, 100.0f, 1, 4, 1.0f, 0.1f);
  limit_->AddStepAcceleration(1, 0);
  limit_->AddStepAcceleration(10, 30);
  limit_->AddThreadSpeed(0, INT_MAX, 150);
  const RisoResultForm loading = RisoLoadingResultForm();
  box_->Configure(0.0f, loading.maximum, 2, 4, limit_);
  for (const RisoRange& r : loading.ranges) box_->AddRange(r.from, r.to, r.decimals, 4, 1.0f, r.format);
}

// Settings 12-15 read, and shown on the mode, the voltage and the limit and
// timer controls.
void RisoUI::ApplyLoadedSettings() {
  ReadSettings();
  SetMode(IntSetting(kModeSetting));
  SetTestVoltage(IntSetting(kVoltageSetting));
  limit_->SetMenuId(kMenuId);
  limit_->SetDefaultPresets(0.25f, 0.3f, 1.0f, 2.0f);
  limit_->Refresh();
  ApplySettingsToControls();
  ShowElement(limit_, true);
  limit_->ReselectSavedPreset();
  limit_->Refresh();
  timerEditor_->SelectSavedPreset();
  timerButton_->ApplyEditorValue();
}

// ---- Settings -------------------------------------------------------------------

void RisoUI::ReadSettings() {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  for (int id : {kModeSetting, kTimerSetting, kVoltageSetting}) settings_[id] = *GetIntSetting(id);
  settings_[kLimitSetting] = *GetFloatSetting(kLimitSetting);
}

int RisoUI::IntSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? -1 : it->second.GetValue();
}

float RisoUI::FloatSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? 0.0f : it->second.GetFloatValue();
}

// Parameters reach the database only outside the AUTO modes.
void RisoUI::WriteIntSetting(int id, int value) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  Setting& s = settings_[id];
  s = Setting(id, value);
  if (!AutoEditMode && !AutoRunMode) UpdateIntSetting(s);
}

void RisoUI::WriteFloatSetting(int id, float value) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  Setting& s = settings_[id];
  s = Setting::SettingFloat(id, value);
  if (!AutoEditMode && !AutoRunMode) UpdateFloatSetting(s);
}

// The second half of loading, and of every reload: buttons, timer box and
// result display as the settings say.
void RisoUI::ApplySettingsToControls() {
  const int index = voltageIndex_.load();
  if (index >= 0 && index < kRisoVoltageCount) voltageButtons_[index]->SetIsChecked(true);
  timerButton_->HideTimerBox();
  switch (mode_.load()) {
    case kRisoManual: manualButton_->SetIsChecked(true); break;
    case kRisoAutoFast: autoFastButton_->SetIsChecked(true); break;
    case kRisoAutoRamp: autoRampButton_->SetIsChecked(true); break;
    case kRisoTimed:
      timerButton_->CheckActive();
      timerButton_->ShowTimerBox();
      break;
    default: break;
  }
  box_->AttachUnitText(unitText_);
  ShowElement(rampingText_, false);
  box_->LinkStatusIcon(statusIcon_);
  timerButton_->SetIsEnabled(true);
}

void RisoUI::ReloadSettings() {
  ReadSettings();
  SetMode(IntSetting(kModeSetting));
  SetTestVoltage(IntSetting(kVoltageSetting));
  limit_->Reload();
  limit_->Refresh();
  ApplySettingsToControls();
}

// ---- Parameters -----------------------------------------------------------------

void RisoUI::SetMode(int mode) {
  mode_ = mode;
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_[kModeSetting] = Setting(kModeSetting, mode);
  }
  if (mode >= kRisoManual && mode <= kRisoAutoRamp) SetModeButtonCaption(mode, modeTab_);
}

void RisoUI::SetTestVoltage(int index) {
  const RisoResultForm form = RisoResultFormOf(index);
  if (form.ranges.empty()) return;
  voltageIndex_ = index;
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_[kVoltageSetting] = Setting(kVoltageSetting, index);
  }
  voltageTab_->SetContent(RisoVoltageCaption(index));
  box_->Configure(0.0f, form.maximum, 2, 4, limit_);
  for (const RisoRange& r : form.ranges) box_->AddRange(r.from, r.to, r.decimals, 4, 1.0f, r.format);
  ResetMeasurementResult(*box_);
}

int RisoUI::GetTimerValue() { return timerEditor_->GetSeconds(); }
int RisoUI::GetTimerButton() { return timerEditor_->GetSelectedButton(); }

// ---- Tabs -----------------------------------------------------------------------

void RisoUI::ShowTimerBoxByMode() {
  if (mode_ == kRisoTimed) {
    timerButton_->ShowTimerBox();
  } else {
    timerButton_->HideTimerBox();
  }
}

void RisoUI::ApplyOpenTimerEditor() {
  if (timerButton_->IsEditorOpen()) timerButton_->ApplyEditorValue();
}

void RisoUI::HideVerdictImages() {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  if (resultIcon_) resultIcon_->HideVerdictIcons();
}

HResult RisoUI::OnMeasurementChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  currentField_.Clear();
  progress_->SetValue(0);
  measurementTab_->SetIsChecked(true);
  HideVerdictImages();
  ShowElement(resultIcon_, false);
  ShowElement(measurementPage_, true);
  ShowTimerBoxByMode();
  platform::Sleep(100);
  return platform::S_OK;
}

HResult RisoUI::OnMeasurementUnchecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, false);
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  currentField_.Clear();
  return platform::S_OK;
}

HResult RisoUI::OnModeChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(modePage_, true);
  switch (mode_.load()) {
    case kRisoManual: manualButton_->SetIsChecked(true); break;
    case kRisoAutoFast: autoFastButton_->SetIsChecked(true); break;
    case kRisoAutoRamp: autoRampButton_->SetIsChecked(true); break;
    case kRisoTimed: timerButton_->CheckActive(); break;
    default: break;
  }
  return platform::S_OK;
}

HResult RisoUI::OnModeUnchecked(Element*, const EventArgs&) {
  ShowElement(modePage_, false);
  WriteIntSetting(kModeSetting, mode_.load());
  WriteIntSetting(kTimerSetting, timerEditor_->GetSeconds());
  ApplyOpenTimerEditor();
  return platform::S_OK;
}

HResult RisoUI::OnModeClick(Element*, const EventArgs&) {
  ApplyOpenTimerEditor();
  return platform::S_OK;
}

HResult RisoUI::OnVoltageChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(voltageTab_, false);
  ShowElement(voltagePage_, true);
  const int index = voltageIndex_.load();
  if (index >= 0 && index < kRisoVoltageCount) voltageButtons_[index]->SetIsChecked(true);
  return platform::S_OK;
}

HResult RisoUI::OnVoltageUnchecked(Element*, const EventArgs&) {
  ShowElement(voltageTab_, true);
  ShowElement(voltagePage_, false);
  WriteIntSetting(kVoltageSetting, voltageIndex_.load());
  return platform::S_OK;
}

HResult RisoUI::OnLimitChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(limitPage_, true);
  return platform::S_OK;
}

HResult RisoUI::OnLimitUnchecked(Element*, const EventArgs&) {
  limit_->Refresh();
  ShowElement(limitPage_, false);
  WriteFloatSetting(kLimitSetting, limit_->GetValue());
  return platform::S_OK;
}

HResult RisoUI::OnTimerButtonClick(Element*, const EventArgs&) {
  SetMode(kRisoTimed);
  return platform::S_OK;
}

void RisoUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void RisoUI::EnableTabs() {
  if (!TabsReenable) return;
  for (const Ref<RadioButton>& tab : {measurementTab_.ref(), modeTab_.ref(), voltageTab_.ref(), limitTab_.ref()}) {
    EnableElement(tab, true);
  }
}

void RisoUI::DisableTabs() {
  for (const Ref<RadioButton>& tab : {measurementTab_.ref(), modeTab_.ref(), voltageTab_.ref(), limitTab_.ref()}) {
    EnableElement(tab, false);
  }
}

void RisoUI::AdvanceTimerProgress() { timerButton_->StepProgress(); }

void RisoUI::ResetTimerProgress() { timerButton_->ResetProgress(); }

void RisoUI::OnDateTimeTimer() { dateTime_->ShowNow(); }

void RisoUI::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  // The timer button's caption: text 65 cut to five characters.
  std::u16string timed = GetText(65);
  if (timed.size() > 5) timed.resize(5);
  if (Ref<RadioButton> b = timerButton_->TimerButton()) b->SetText(timed);
  SetMode(IntSetting(kModeSetting));
}

// ---- Shell rows -----------------------------------------------------------------

void RisoUI::OnPageEntered() {
  TabsReenable = true;
  EnableTabs();
}

bool RisoUI::HasResultToSave() { return box_->HasValue(); }

int RisoUI::SaveResultFor(const std::shared_ptr<Customer>& customer) { return SaveResult(customer) ? 1 : 0; }

// MENU leaves the page: its result and the verdict go.
void RisoUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  currentField_.Clear();
  ShowElement(resultIcon_, false);
}

void RisoUI::RestartMeasurement() {
  if (!InsulationSelected) {
    ShowElement(rampingText_, false);
    ResetMeasurementResult(*box_);
    voltageField_.Clear();
    currentField_.Clear();
    progress_->SetValue(0);
    measurementTab_->SetIsChecked(true);
    ::BoardLink().SendText(frames::kRisoEnter);
    HideVerdictImages();
  }
  InsulationSelected = true;
}

void RisoUI::StopMeasurement() {
  if (InsulationSelected) ::BoardLink().SendText(frames::kRisoLeave);
  startBlocked_ = false;
  InsulationSelected = false;
}

bool RisoUI::OnExitKey() {
  if (timerEditor_->IsVisible()) {
    ApplyOpenTimerEditor();
    return true;
  }
  if (!measurementTab_->IsChecked()) {
    ShowElement(measurementPage_, true);
    ShowTimerBoxByMode();
    measurementTab_->SetIsChecked(true);
    return true;
  }
  if (LeaveAutoModesOnExit({autoComplete_, autoLabel_,
                            [this] {
                              TabsReenable = true;
                              EnableTabs();
                            },
                            [this] { StopMeasurement(); }},
                           NewStep)) {
    return true;
  }
  return false;
}

}  // namespace insulation

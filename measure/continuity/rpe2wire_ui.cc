// The RPE 2-wire page: elements, settings, the two current ranges, the CAL
// tab, tabs, EXIT and its part for the shell.
#include <climits>

#include "shell/auto_step_page.h"
#include "shell/date_time.h"
#include "shell/key_actions.h"
#include "shell/brushes.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limit_policy.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"

#include "controls/page_utilities.h"
#include "controls/tab_wiring.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "shell/page_texts.h"
#include "store/program_state.h"
#include "shell/text_elements.h"

namespace continuity {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// 59 is the id of the limit type setting. ApplyRpe2WireLanguage reads it by number and
// WriteRpe2WireFactorySettings gives 57, 58 and 59 their defaults, so a change of id here has to
// be made in those places too.
constexpr RpePageLayout kLayout2{kRpe2WirePage, u"Rpe2Wire", 59, 58, 57, 331021, 331022, 331023,
                                 {331025, 331026, 331027, 331028, 331030, 331029, 331031}, false};

}  // namespace

Rpe2WireUI::Rpe2WireUI() : RpeMeasurementPage(kLayout2) {}

// A completion timer still pending is killed so that it does not outlive the page. The id is read
// under timerMutex_, and zero means that no timer is set.
Rpe2WireUI::~Rpe2WireUI() {
  std::lock_guard<std::mutex> lock(timerMutex_);
  if (completionTimer_) platform::TimeKillEvent(completionTimer_);
}

// Copies the reference under the lock, so a caller keeps a valid control even if SetCurrentRange
// switches ranges meanwhile. Callers that need the control more than once take one copy and reuse
// it. The result can be null, since both range controls are optional in the layout.
Ref<SetLimit> Rpe2WireUI::LimitControl() {
  std::lock_guard<std::mutex> lock(limitMutex_);
  return activeLimit_;
}

// Optional elements may stay null and are tested before use elsewhere; a required one is used
// without a test, so OnLoaded stops on a failed result before it wires any handler.
HResult Rpe2WireUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"RPE2WireMeasurementPage")
      .Required(dateTime_, u"DateTime")
      .Required(box_, u"rezultat")
      .Required(timerBox_, u"TimerBox")
      .Required(progress_, u"progressBar")
      .Required(currentText_, u"RPE2WireIm")
      .Required(unitI_, u"RpeUnitI")
      .Required(modePage_, u"ModePage")
      .Required(manualButton_, u"ManualModeButton")
      .Required(timerButton_, u"TimerButtonButton")
      .Required(timerEditor_, u"RpeNewTimer")
      .Required(compPage_, u"CompPage")
      .Required(imPage_, u"ImPage")
      .Required(range200mA_, u"Rpe2Wire02A")
      .Required(range25A_, u"Rpe2Wire25A")
      .Required(measurementTab_, u"RPEMeasurement")
      .Required(modeTab_, u"RPEMode")
      .Required(compTab_, u"RPEComp")
      .Required(currentTab_, u"RPECurrent")
      .Optional(unitbox_, u"unitbox")
      .Optional(statusIcon_, u"statusicon")
      .Optional(leadsCompensatedText_, u"LeadsCompensatedText")
      .Optional(autoLabel_, u"MeasurementAUTOLabel")
      .Optional(autoComplete_, u"AUTOComplete")
      .Optional(limitTab_, u"RPELimit")
      .Optional(inomTab_, u"InomTab")
      .Optional(limit25A_, u"RPE2Wire25ALimit")
      .Optional(limit200mA_, u"RPE2Wire200mALimit");
  {
    // Looked up under a name the layout does not hold; the range choice
    // points it at one of the two range controls.
    std::lock_guard<std::mutex> lock(limitMutex_);
    activeLimit_ = FindName<SetLimit>(u"RPE2WireLimit");
  }
  // The limit elements go through the same binder, so the result returned below covers them as
  // well.
  BindLimitElements(bind);
  return bind.Result();
}

// The order matters: elements are bound before handlers and controls use them, and settings are
// read before ConfigureRangeControls picks a range from them. The limit type is set before
// RefreshLimit, which chooses by type whether to compute a limit.
HResult Rpe2WireUI::OnLoaded() {
  // While this is false, EnableTabs returns without doing anything.
  TabsReenable = false;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  BindHandlers();
  ConfigureTimerAndRanges();
  ReadStoredSettings();
  ConfigureRangeControls();
  ConfigureWizardControls();
  ApplyStoredFuseAndMaterial();
  const int type = IntSetting(layout_.limitTypeSetting);
  SetLimitType(type);
  RefreshLimit();
  ReadFloatSetting(kLoopOffsetSetting);
  ColourCalTab(IntSetting(CompensationOnSetting()) != 0);
  Compensation().ClosePrompt();
  ConfigureResultDisplay();
  box_->LinkStatusIcon(statusIcon_);
  ShowStoredLimit(type);
  // Registered last, when the controls, range and limit are already set up for a run.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

// Loads the settings that the later steps look up with IntSetting and FloatSetting. Both ranges
// keep their own compensation flag and value, so both pairs are loaded whichever range is active.
// ReloadSettings repeats this list; a setting added here belongs there too.
void Rpe2WireUI::ReadStoredSettings() {
  for (int id : {kModeSetting, kStepTimeSetting, kComp25ASetting}) ReadIntSetting(id);
  ReadFloatSetting(kCompValue25ASetting);
  ReadIntSetting(kRangeSetting);
  ReadFloatSetting(kLimitSetting);
  ReadFloatSetting(kCompValue200mASetting);
  ReadIntSetting(kComp200mASetting);
  ReadIntSetting(layout_.limitTypeSetting);
  mode_ = IntSetting(kModeSetting);
}

void Rpe2WireUI::ConfigureRangeControls() {
  if (limit25A_) {
    limit25A_->SetMenuId(1);
    limit25A_->SetDefaultPresets(0.3f, 1.0f, 5.0f, 10.0f);
  }
  if (limit200mA_) {
    limit200mA_->SetMenuId(331032);
    limit200mA_->SetDefaultPresets(0.3f, 1.0f, 5.0f, 50.0f);
  }
  // A stored value other than 1 falls back to 0, the 200 mA range.
  SetCurrentRange(IntSetting(kRangeSetting) == 1 ? 1 : 0);
  // SetCurrentRange may just have changed mode_ to manual for a computed limit at 25 A. Passing
  // mode_, not the stored setting, keeps that decision.
  SetMeasureMode(mode_);
  if (mode_ == 1) {
    timerButton_->ShowTimerBox();
  } else {
    timerButton_->HideTimerBox();
  }
  SetCompensationMode();
  ShowCompensatedText();
}

void Rpe2WireUI::ShowStoredLimit(int type) {
  // At 25 A, a limit computed from a fuse or conductor allows manual measuring only. With range 1,
  // limit type 0 and a stored mode of 1, the timer button is disabled and the mode becomes 0; with
  // limit type 2 the stored mode stays.
  if (range_ == 1 && (type == kSetZ || type == kSetL)) {
    timerButton_->SetIsEnabled(false);
    SetMeasureMode(0);
  } else {
    timerButton_->SetIsEnabled(true);
  }
  TabsReenable = false;
  // On25AClick goes back to this type, so it needs a value before the first click on a range
  // button.
  RememberedLimitType = type;
  ShowLimitText();
  // Both controls are brought up to date, not just the active one, so the other range shows its
  // saved preset when it is chosen later.
  for (const Ref<SetLimit>& c : {limit25A_, limit200mA_}) {
    if (!c) continue;
    c->ReselectSavedPreset();
    c->Refresh();
  }
  timerEditor_->SelectSavedPreset();
  timerButton_->ApplyEditorValue();
  if (type == kSetZ || type == kSetL) {
    SetRadioButtonContentById(limitTab_, 179);
  } else {
    ShowStandardLimitControl();
    ShowElement(range_ == 1 ? limit200mA_ : limit25A_, false);
  }
}

void Rpe2WireUI::BindHandlers() {
  // Each row gives the handlers for checked, unchecked and click, in that order. The range and
  // manual buttons change their parameter in the click handler only. Code that merely checks such
  // a button to show the current choice, as OnCurrentTabChecked does, therefore leaves the setting
  // alone.
  WireTabs(this, {
                     {measurementTab_, &Rpe2WireUI::OnMeasurementTabChecked, &Rpe2WireUI::OnMeasurementTabUnchecked},
                     {modeTab_, &Rpe2WireUI::OnModeTabChecked, &Rpe2WireUI::OnModeTabUnchecked,
                      &Rpe2WireUI::OnModeTabClick},
                     {manualButton_, &Rpe2WireUI::OnManualChecked, nullptr, &Rpe2WireUI::OnManualClick},
                     {compTab_, &Rpe2WireUI::OnCompTabChecked, &Rpe2WireUI::OnCompTabUnchecked},
                     {currentTab_, &Rpe2WireUI::OnCurrentTabChecked, &Rpe2WireUI::OnCurrentTabUnchecked},
                     {range200mA_, &Rpe2WireUI::OnRangeChecked, nullptr, &Rpe2WireUI::On200mAClick},
                     {range25A_, &Rpe2WireUI::OnRangeChecked, nullptr, &Rpe2WireUI::On25AClick},
                     {limitTab_, &Rpe2WireUI::OnLimitTabChecked, &Rpe2WireUI::OnLimitTabUnchecked},
                 });
  BindLimitHandlers();
  if (autoComplete_) {
    autoComplete_->Click().Add(Delegate::Bind(static_cast<RpePage*>(this), &RpePage::OnAutoCompleteClick));
  }
}

void Rpe2WireUI::ConfigureTimerAndRanges() {
  // The timer controls, then the two range limit controls.
  timerButton_->Init(modePage_, timerEditor_, progress_, timerBox_);
  timerButton_->AddGroupButton(manualButton_);
  timerButton_->SetClickHandler(Delegate::Bind(this, &Rpe2WireUI::OnTimerButtonClick));
  // The limits are in seconds: 2 s to one hour. The four presets below have to lie within them.
  timerEditor_->SetRange(2, 3600);
  timerEditor_->SetMenuId(1);
  timerEditor_->SetDefaultPresets(3, 10, 1800, 3600);
  timerEditor_->AddThreadSpeed(0, 27, 150, 1);
  timerEditor_->AddThreadSpeed(27, 60, 185, 10);
  timerEditor_->AddThreadSpeed(60, 120, 185, 10);
  timerEditor_->AddThreadSpeed(120, INT_MAX, 185, 10);
  timerButton_->ApplyEditorValue();
  if (limit25A_) {
    limit25A_->SetPolicy(RpeLimits());
    // The 25 A range takes limits from 0.01 to 20 ohm, with two decimals throughout.
    limit25A_->Configure(0.01f, 20.0f, 2, 0.01f, 1, limitTab_);
    limit25A_->AddRange(0.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    for (auto [f, r] : {std::pair{1, 0}, {2, 10}, {3, 20}, {1, 0}, {10, 30}}) limit25A_->AddStepAcceleration(f, r);
    limit25A_->AddThreadSpeed(0, 40, 150);
    limit25A_->AddThreadSpeed(40, 80, 120);
    limit25A_->AddThreadSpeed(80, INT_MAX, 100);
    limit25A_->AddThreadSpeed(0, INT_MAX, 150);
  }
  if (limit200mA_) {
    limit200mA_->SetPolicy(RpeLimits());
    limit200mA_->Configure(0.01f, 200.0f, 2, 0.01f, 1, limitTab_);
    // The resolution changes at 20 ohm: below it the limit has two decimals and a step of 0.01,
    // from there on one decimal and a step of 0.1. So 19.99 is followed by 20.0 and then 20.1.
    limit200mA_->AddRange(0.0f, 19.99f, 2, 1, 1.0f, 0.01f);
    limit200mA_->AddRange(20.0f, 200.0f, 1, 1, 1.0f, 0.1f);
    limit200mA_->AddStepAcceleration(1, 0);
    limit200mA_->AddStepAcceleration(10, 30);
    limit200mA_->AddThreadSpeed(0, INT_MAX, 150);
  }
}

// The box is given the active limit control and the formats of the current range, so this has to
// run again after either changes; SetCurrentRange sees to that.
void Rpe2WireUI::ConfigureResultDisplay() {
  const Ref<SetLimit> active = LimitControl();
  if (range_ == 1) {
    box_->Configure(0.0f, 19.99f, 2, 1, active);
    // At 25 A a result of 1.234 ohm reads 1.234 and one of 5.678 reads 5.68. At 200 mA the same
    // values read 1.23 and 5.68, and 56.78 reads 56.8.
    box_->AddRange(0.0f, 2.0f, 3, 1, 1.0f, u"%.3f");
    box_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, u"%.2f");
  } else {
    box_->Configure(0.0f, 200.0f, 2, 1, active);
    box_->AddRange(0.0f, 20.0f, 2, 1, 1.0f, u"%.2f");
    box_->AddRange(20.0f, 200.0f, 1, 1, 1.0f, u"%.1f");
  }
  box_->AttachUnitText(unitbox_);
}

// Sets the field for the measured test current. At 25 A it covers 0.2 to 30 with two decimals up
// to 1 and one above, so 12.34 reads 12.3; at 200 mA it covers 10 to 255 in whole numbers.
void Rpe2WireUI::ConfigureValueField() {
  if (range_ == 1) {
    valueField_.BindWithUnit(0.2f, 30.0f, 3, currentText_, unitI_);
    valueField_.AddRange(0.2f, 1.0f, 2, 3, 1.0f, u"%.2f");
    valueField_.AddRange(1.0f, 30.0f, 1, 3, 1.0f, u"%.1f");
  } else {
    valueField_.BindWithUnit(10.0f, 255.0f, 5, currentText_, unitI_);
    valueField_.AddRange(10.0f, 255.0f, 0, 5, 1.0f, u"%.0f");
  }
}

void Rpe2WireUI::ReloadSettings() {
  for (int id : {kModeSetting, kStepTimeSetting, kComp25ASetting}) ReadIntSetting(id);
  ReadFloatSetting(kCompValue25ASetting);
  ReadIntSetting(kRangeSetting);
  ReadFloatSetting(kLimitSetting);
  ReadFloatSetting(kCompValue200mASetting);
  ReadIntSetting(kComp200mASetting);
  ReadIntSetting(layout_.limitTypeSetting);
  // Has to come before SetCurrentRange, which may replace the mode with manual. Read afterwards,
  // the stored mode would undo that.
  mode_ = IntSetting(kModeSetting);
  SetCurrentRange(IntSetting(kRangeSetting) == 1 ? 1 : 0);
  SetCompensationMode();
  SetMeasureMode(mode_);
  if (mode_ == 0) {
    timerButton_->HideTimerBox();
  } else {
    // The presets are loaded first, then the saved one is selected, and only then is its time
    // applied to the button and the timer box shown.
    timerEditor_->LoadPresets();
    timerEditor_->SelectSavedPreset();
    timerButton_->ApplyEditorValue();
    timerButton_->ShowTimerBox();
  }
}

// ---- Parameters ------------------------------------------------------------------

void Rpe2WireUI::SetMeasureMode(int mode) {
  // Keeps the member, the setting's value and the tab caption in step. It does not call
  // WriteIntSetting; OnModeTabUnchecked does that when the user leaves the mode tab.
  mode_ = mode;
  SetIntSettingValue(kModeSetting, mode);
  SetModeButtonCaption(mode, modeTab_);
}

int Rpe2WireUI::GetTimerValue() { return timerEditor_->GetSeconds(); }
int Rpe2WireUI::GetTimerButton() { return timerEditor_->GetSelectedButton(); }

// Switches everything that depends on the test current. range_ comes first because the display
// set-up reads it, and activeLimit_ must change before ConfigureResultDisplay, which passes the
// active control to the result box. Old results are cleared, since they were measured with the
// other current.
void Rpe2WireUI::SetCurrentRange(int range) {
  range_ = range;
  SetIntSettingValue(kRangeSetting, range);
  WriteIntSetting(kRangeSetting);
  ConfigureValueField();
  compensatedDisplay_ = IntSetting(CompensationOnSetting()) != 0;
  Compensation().SetValue(FloatSetting(CompensationValueSetting()));
  {
    std::lock_guard<std::mutex> lock(limitMutex_);
    activeLimit_ = range == 1 ? limit25A_ : limit200mA_;
  }
  // At 200 mA the timer is available whatever the limit. At 25 A a computed limit forces manual
  // mode, while a standard limit leaves the mode as it was.
  if (range == 0) {
    timerButton_->SetIsEnabled(true);
  } else if (GetLimitType() != kStandardLimit) {
    SetMeasureMode(0);
  }
  ConfigureResultDisplay();
  ResetMeasurementResult(*box_);
  const Ref<SetLimit> active = LimitControl();
  if (range == 0 && active) active->CommitValue();
  SetRpeCurrentCaption(range, currentTab_);
  if (active) active->Refresh();
}

// Closes the current page and brings back its tab, which OnCurrentTabChecked hides, then stores
// the range and updates the CAL tab.
void Rpe2WireUI::SetCompensationMode() {
  ShowElement(currentTab_, true);
  ShowElement(imPage_, false);
  WriteIntSetting(kRangeSetting);
  ShowCompensationOnCalTab();
}

void Rpe2WireUI::ShowCompensationOnCalTab() {
  const bool on = IntSetting(CompensationOnSetting()) != 0;
  if (!on) {
    SetCalContent(range_ == 1 ? u"0.000 \u03A9" : u"0.00 \u03A9", false);
    return;
  }
  const float value = FloatSetting(CompensationValueSetting());
  // Matches the resolution of the result box: at 25 A a compensation of 1.234 reads 1.234 and 2.5
  // reads 2.50, while at 200 mA 1.234 reads 1.23.
  const bool threeDecimals = range_ == 1 && value < 2.0f;
  SetCalContent(platform::FormatW(threeDecimals ? u"%.3f \u03A9" : u"%.2f \u03A9", static_cast<double>(value)), true);
}

void Rpe2WireUI::SetCalContent(std::u16string_view text, bool compensated) {
  compTab_->SetContent(text);
  ColourCalTab(compensated);
}

// The warning colour marks leads that are not compensated; once compensation is on, the tab has
// the normal text colour.
void Rpe2WireUI::ColourCalTab(bool compensated) {
  SetSolidColorBrush(compTab_, compensated ? kTabText : kTabWarningText);
}

void Rpe2WireUI::ShowCompensatedText() {
  if (leadsCompensatedText_) SetTextBlockLinesById(leadsCompensatedText_, compensatedDisplay_ ? 193 : 192);
}

// Computed limits are worked out again from the present fuse or conductor data and overwrite the
// control's value. A standard limit is only redrawn, so the value chosen by the user is kept.
void Rpe2WireUI::RefreshLimit() {
  const Ref<SetLimit> active = LimitControl();
  if (!active) return;
  switch (GetLimitType()) {
    case kSetZ:
      active->SetValue(ComputeFuseLimit());
      active->SetValueButtonText(179);
      break;
    case kSetL:
      active->SetValue(ComputeConductorLimit());
      active->SetValueButtonText(179);
      break;
    default:
      active->Refresh();
      break;
  }
}

bool Rpe2WireUI::CheckLimitBeforeStart() {
  // Both computations are bounded below by 0.001 ohm; the limit is applied
  // and the start goes on.
  RefreshLimit();
  return true;
}

void Rpe2WireUI::ForceManualForComputedLimit() {
  // Nothing is rewritten when the mode is already manual.
  if (mode_ == 1) SetMeasureMode(0);
}

void Rpe2WireUI::ShowStandardLimitControl() {
  const Ref<SetLimit> active = LimitControl();
  ShowElement(active, true);
  ShowElement(active == limit25A_ ? limit200mA_ : limit25A_, false);
  if (active) {
    active->ReselectSavedPreset();
    active->Refresh();
  }
}

// ---- Page operations ---------------------------------------------------------------

void Rpe2WireUI::ResetTimerProgress() {
  timerButton_->ResetProgress();
}

void Rpe2WireUI::AdvanceTimerProgress() {
  timerButton_->StepProgress();
}

// Checking the tab is enough: OnMeasurementTabChecked then shows the page and refreshes its
// contents.
void Rpe2WireUI::ShowMeasurementTab() {
  measurementTab_->SetIsChecked(true);
}

void Rpe2WireUI::SelectMeasurementTab() { ShowMeasurementTab(); }

void Rpe2WireUI::ResetMeasurementDisplay() {
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  progress_->SetValue(0);
  ShowMeasurementTab();
  // Blocks the calling thread, so the restart frame leaves at least 100 ms after the display was
  // cleared.
  platform::Sleep(100);
  SendBoardFrame(frames::kRpe2Restart);
  const int type = GetLimitType();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
  SetRadioButtonTextById(limitTab_, 48);
}

void Rpe2WireUI::DisableTabs() {
  for (const Ref<RadioButton>& tab :
       {measurementTab_.ref(), modeTab_.ref(), compTab_.ref(), currentTab_.ref(), limitTab_}) {
    EnableElement(tab, false);
  }
}

void Rpe2WireUI::EnableTabs() {
  // DisableTabs works unconditionally, but enabling needs this flag, so a caller that wants the
  // tabs back must set it first, as the lambda in OnExitKey does.
  if (!TabsReenable) return;
  for (const Ref<RadioButton>& tab : {measurementTab_.ref(), modeTab_.ref(), currentTab_.ref(), limitTab_}) {
    EnableElement(tab, true);
  }
  // Compensation is not offered while an automatic sequence is edited or run, so there the CAL tab
  // is disabled even as the other tabs come back.
  EnableElement(compTab_, !AutoEditMode && !AutoRunMode);
}

// One press closes one thing, from the innermost outwards: limit control, limit wizard,
// compensation prompt, timer editor, other tab, automatic mode. True means the key was used up
// here; false tells the caller that nothing on the page was left to close.
bool Rpe2WireUI::OnExitKey() {
  const Ref<SetLimit> active = LimitControl();
  const bool measuring = measurementTab_->IsChecked();
  if (active && active->IsVisible() && !measuring) {
    // At 25 A the limit control was reached through the choice of limit type, so EXIT goes back to
    // that choice. At 200 mA there is no such choice, and EXIT leads straight to the measurement.
    if (range_ == 1) {
      ShowElement(limitSelectButtons_, true);
      ShowElement(active, false);
    } else {
      ShowMeasurementTab();
    }
    return true;
  }
  if (ExitLimitWizard()) return true;
  if (Compensation().PromptShown()) {
    Compensation().Drop();
    HideWarning();
    return true;
  }
  if (timerEditor_->IsVisible()) {
    // EXIT keeps the time set in the editor; it does not discard it.
    timerButton_->ApplyEditorValue();
    return true;
  }
  if (!measuring) {
    ShowMeasurementTab();
    return true;
  }
  // Reached only from the measurement tab with nothing open above it.
  if (LeaveAutoModesOnExit({autoComplete_, autoLabel_,
                            [this] {
                              TabsReenable = true;
                              EnableTabs();
                            },
                            [this] { StopMeasurement(); }},
                           ReturnToStepList)) {
    return true;
  }
  return false;
}

// ---- Tabs and buttons ----------------------------------------------------------------

HResult Rpe2WireUI::OnMeasurementTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(measurementPage_, true);
  // A time still being edited is taken over before the timer box is shown.
  if (timerButton_->IsEditorOpen()) timerButton_->ApplyEditorValue();
  if (mode_ == 1) {
    timerButton_->ShowTimerBox();
  } else {
    timerButton_->HideTimerBox();
  }
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  progress_->SetValue(0);
  // OnCompTabUnchecked clears this flag, so it is taken from the setting again before the text is
  // chosen.
  compensatedDisplay_ = IntSetting(CompensationOnSetting()) != 0;
  ShowCompensatedText();
  SetRadioButtonTextById(limitTab_, 48);
  RefreshLimit();
  // Cleared a second time because RefreshLimit may have changed the limit; the page opens without
  // a result in either case.
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  ShowLimitText();
  return platform::S_OK;
}

HResult Rpe2WireUI::OnMeasurementTabUnchecked(Element*, const EventArgs&) {
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  ShowElement(measurementPage_, false);
  return platform::S_OK;
}

// Clicking the mode tab while the timer editor is open applies the time and so leads back to the
// mode choice.
HResult Rpe2WireUI::OnModeTabClick(Element*, const EventArgs&) {
  if (timerButton_->IsEditorOpen()) timerButton_->ApplyEditorValue();
  return platform::S_OK;
}

HResult Rpe2WireUI::OnModeTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(modePage_, true);
  timerEditor_->LoadPresets();
  // Checking the manual button here also runs OnManualChecked, which closes the editor, but not
  // OnManualClick, so the mode is unchanged.
  if (mode_ == 0) {
    manualButton_->SetIsChecked(true);
  } else {
    timerButton_->CheckActive();
  }
  return platform::S_OK;
}

HResult Rpe2WireUI::OnModeTabUnchecked(Element*, const EventArgs&) {
  ShowElement(modePage_, false);
  SetModeButtonCaption(mode_, modeTab_);
  SetIntSettingValue(kModeSetting, mode_);
  // Choices made on the mode page reach the stored setting at this point.
  WriteIntSetting(kModeSetting);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnManualClick(Element*, const EventArgs&) {
  SetMeasureMode(0);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnManualChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  timerButton_->CloseEditor();
  return platform::S_OK;
}

HResult Rpe2WireUI::OnTimerButtonClick(Element*, const EventArgs&) {
  SetMeasureMode(1);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnCompTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // The tab has no page of its own to stay on: it passes code 18 to the page's message handler as
  // if the board had sent it, then returns to the measurement tab.
  instrument::BoardMessage armed;
  armed.SetCode(18);
  OnBoardMessage(armed);
  ShowMeasurementTab();
  // Set after the tab change, because OnMeasurementTabChecked resets the progress value and shows
  // or hides the timer box.
  progress_->SetMaximum(4);
  timerBox_->SetText(u"00:05");
  return platform::S_OK;
}

HResult Rpe2WireUI::OnCompTabUnchecked(Element*, const EventArgs&) {
  compensatedDisplay_ = false;
  ShowElement(compPage_, false);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnCurrentTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(currentTab_, false);
  ShowElement(imPage_, true);
  const Ref<RadioButton> button = range_ == 1 ? range25A_ : range200mA_;
  if (button) button->SetIsChecked(true);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnCurrentTabUnchecked(Element*, const EventArgs&) {
  SetCompensationMode();
  return platform::S_OK;
}

// 200 mA works with the standard limit only, so the type in use is remembered before it is
// replaced. Going from SET L at 25 A to 200 mA stores 1 and sets 2; a click on 25 A then brings
// back 1.
HResult Rpe2WireUI::On200mAClick(Element*, const EventArgs&) {
  RememberedLimitType = GetLimitType();
  SetCurrentRange(0);
  SetLimitType(kStandardLimit);
  if (const Ref<SetLimit> active = LimitControl()) {
    active->ReselectSavedPreset();
    active->LoadSelectedPreset();
    active->SetValue(active->GetValue());
    active->CommitValue();
    // Changes the value without writing it; OnLimitTabUnchecked does the writing.
    SetFloatSettingValue(kLimitSetting, active->GetValue());
    active->Refresh();
  }
  return platform::S_OK;
}

HResult Rpe2WireUI::On25AClick(Element*, const EventArgs&) {
  // The type is restored before the range, the reverse of On200mAClick, because SetCurrentRange(1)
  // checks the type to decide whether manual mode must be forced.
  SetLimitType(RememberedLimitType);
  SetCurrentRange(1);
  const int type = GetLimitType();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnRangeChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

HResult Rpe2WireUI::OnLimitTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // At 200 mA the limit control opens directly. At 25 A both controls are hidden first, and the
  // button of the current limit type is checked.
  if (range_ == 0) {
    ShowElement(limitSelectButtons_, false);
    ShowElement(LimitControl(), true);
  } else {
    ShowElement(limit25A_, false);
    ShowElement(limit200mA_, false);
    switch (GetLimitType()) {
      case kSetZ: if (setZ_) setZ_->SetIsChecked(true); break;
      case kSetL: if (setL_) setL_->SetIsChecked(true); break;
      default: if (standardSelect_) standardSelect_->SetIsChecked(true); break;
    }
  }
  ShowElement(limitPage_, true);
  return platform::S_OK;
}

HResult Rpe2WireUI::OnLimitTabUnchecked(Element*, const EventArgs&) {
  SetRadioButtonTextById(limitTab_, 48);
  ShowElement(limitTab_, true);
  ShowElement(zlineTab_, false);
  ShowElement(limitPage_, false);
  const Ref<SetLimit> active = LimitControl();
  if (active) {
    // Leaving the tab stores the limit, whether it was set by hand or computed.
    SetFloatSettingValue(kLimitSetting, active->GetValue());
    WriteFloatSetting(kLimitSetting);
    if (range_ == 0 || GetLimitType() == kStandardLimit) active->Refresh();
  }
  // Puts the limit page back to its starting state, with the type buttons visible and the wizard's
  // pages closed, so the next visit does not open halfway through.
  ShowElement(limitSelectButtons_, true);
  for (const auto& page : {areaPage_.ref(), conductorPage_.ref(), typePage_, nominalPage_, zLinePage_, lenghtPage_.ref()}) {
    ShowElement(page, false);
  }
  const int type = GetLimitType();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
  return platform::S_OK;
}

// ---- The page's part for the shell -------------------------------------------------------

void ApplyRpe2WireLanguage(Rpe2WireUI& page) {
  // The texts go first, since they give the mode and limit tabs their fixed captions; the two
  // calls below then set the type and mode again so that the captions match the current settings.
  ApplyPageTexts(Rpe2WireUI::kPageId, page);
  page.SetLimitType(page.IntSetting(59));
  page.SetMeasureMode(page.IntSetting(0));
}

void Rpe2WireUI::ApplyPageLanguage() { ApplyRpe2WireLanguage(*this); }
// The result message arrives as a copy, while the intermediate one below is passed on by
// reference, so changes made to it are visible to the caller.
void Rpe2WireUI::OnBoardResult(instrument::BoardMessage message) { OnRpe2WireResult(*this, message); }
void Rpe2WireUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToRpe2WirePage(*this, message); }

}  // namespace continuity

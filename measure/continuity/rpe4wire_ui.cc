// The RPE 4-wire page: elements, settings, tabs, EXIT and its part for the shell.
#include <climits>

#include "shell/auto_step_page.h"
#include "shell/date_time.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "controls/page_helpers.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limit_policy.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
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

// The initialiser is positional, so a field inserted in RpePageLayout shifts the values after it.
// 56, 55 and 52 are setting ids that WriteRpe4WireFactorySettings also writes as literals, and
// ApplyRpe4WireLanguage repeats 56; change them together.
constexpr RpePageLayout kLayout4{kRpe4WirePage, u"Rpe4Wire", 56, 55, 52, 441010, 441011, 441012,
                                 {441014, 441015, 441016, 441017, 441019, 441018, 441020}, true};
// The same ids stand as literals in WriteRpe4WireFactorySettings, and ApplyRpe4WireLanguage uses 6
// directly.
constexpr int kModeSetting = 6, kTimeSetting = 7, kLimitSetting = 8;
constexpr int kMenuId = 2;

}  // namespace

Rpe4WireUI::Rpe4WireUI() : RpeMeasurementPage(kLayout4) {}

Rpe4WireUI::~Rpe4WireUI() = default;

// Looks the elements up by name and reports the outcome through the binder's result. Optional
// elements may stay null, so code that calls into one directly tests it first, as
// OnCurrentTabChecked does with current25A_.
HResult Rpe4WireUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"RPE2WireMeasurementPage")
      .Required(dateTime_, u"DateTime")
      .Required(box_, u"rezultat")
      .Required(unitbox_, u"unitbox")
      .Required(timerBox_, u"TimerBox")
      .Required(progress_, u"progressBar")
      .Required(currentText_, u"RPE4WireIm")
      .Required(unitI_, u"RpeUnitI")
      .Required(modePage_, u"ModePage")
      .Required(manualButton_, u"ManualModeButton")
      .Required(timerButton_, u"TimerButtonButton")
      .Required(timerEditor_, u"RpeNewTimer")
      .Required(imPage_, u"ImPage")
      .Required(limit_, u"RPE4WireLimit")
      .Required(measurementTab_, u"RPEMeasurement")
      .Required(modeTab_, u"RPEMode")
      .Required(currentTab_, u"RPECurrent")
      .Required(limitTab_, u"RPELimit")
      .Required(lenghtTab_, u"Rpe4WireLenght")
      .Required(areaTab_, u"Rpe4WireArea")
      .Required(conductorTab_, u"Rpe4WireConductor")
      .Optional(statusIcon_, u"statusicon")
      .Optional(autoLabel_, u"MeasurementAUTOLabel")
      .Optional(autoComplete_, u"AUTOComplete")
      .Optional(current25A_, u"Rpe4Wire25A")
      .Optional(typeTab_, u"Rpe4Type")
      .Optional(zLineTab4_, u"Rpe4ZLine")
      .Optional(nominalTab_, u"Rpe4WireNominalTab")
      .Optional(headers_[0], u"RPE4Header");
  // The first header has no digit and is bound above; this loop appends one character, so i = 3
  // gives RPE4Header3. The character arithmetic holds for a single digit only, which limits the
  // scheme to ten headers.
  for (int i = 1; i < 10; ++i) bind.Optional(headers_[i], u"RPE4Header" + std::u16string(1, char16_t(u'0' + i)));
  BindLimitElements(bind);
  return bind.Result();
}

// Builds the page in a fixed order: bind the elements, wire the handlers, configure the controls,
// read the stored settings, apply mode and limit, and finally register the page for measurement
// runs. The later steps use controls and settings prepared by the earlier ones.
HResult Rpe4WireUI::OnLoaded() {
  TabsReenable = false;
  const HResult result = BindElements();
  // The code below calls into required elements without testing them, so a failed binding has to
  // end the load here, before anything is wired or registered.
  if (platform::Failed(result)) return result;
  // The handlers.
  WireTabs(this, {
                     {manualButton_, &Rpe4WireUI::OnManualChecked, nullptr, &Rpe4WireUI::OnManualClick},
                     {current25A_, &Rpe4WireUI::OnManualChecked, nullptr, &Rpe4WireUI::On25AClick},
                     {measurementTab_, &Rpe4WireUI::OnMeasurementTabChecked, &Rpe4WireUI::OnMeasurementTabUnchecked},
                     {modeTab_, &Rpe4WireUI::OnModeTabChecked, &Rpe4WireUI::OnModeTabUnchecked,
                      &Rpe4WireUI::OnModeTabClick},
                     {currentTab_, &Rpe4WireUI::OnCurrentTabChecked, &Rpe4WireUI::OnCurrentTabUnchecked},
                     {limitTab_, &Rpe4WireUI::OnLimitTabChecked, &Rpe4WireUI::OnLimitTabUnchecked},
                 });
  BindLimitHandlers();
  if (autoComplete_) {
    // OnAutoCompleteClick is a member of the base class, so the object is bound as an RpePage.
    autoComplete_->Click().Add(Delegate::Bind(static_cast<RpePage*>(this), &RpePage::OnAutoCompleteClick));
  }

  // Result display, standard limit and timers.
  limit_->SetPolicy(RpeLimits());
  if (limitTab_) {
    limit_->Configure(0.001f, 20.0f, 2, 0.01f, 1, limitTab_);
    limit_->AddRange(0.0f, 2.0f, 3, 1, 1.0f, 0.001f);
    limit_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, 0.01f);
  }
  // The result box takes limit_ itself, not a copy of its value. Both controls change resolution
  // at 2: a result of 1.5 is formatted as 1.500, one of 12 as 12.00.
  box_->Configure(0.0f, 20.0f, 3, 1, limit_);
  box_->AddRange(0.0f, 2.0f, 3, 1, 1.0f, u"%.3f");
  box_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, u"%.2f");
  ResetMeasurementResult(*box_);
  box_->AttachUnitText(unitbox_);
  limit_->SetMenuId(kMenuId);
  limit_->Refresh();
  limit_->AddStepAcceleration(1, 0);
  limit_->AddStepAcceleration(10, 30);
  limit_->AddThreadSpeed(0, INT_MAX, 150);
  TabsReenable = false;
  timerButton_->AddGroupButton(manualButton_);
  timerButton_->Init(modePage_, timerEditor_, progress_, timerBox_);
  timerButton_->SetClickHandler(Delegate::Bind(this, &Rpe4WireUI::OnTimerButtonClick));
  // Times are in seconds and the presets below lie inside this range. The range is wider than an
  // auto-test step allows: RefusesTimedStep rejects more than 300 seconds, so the 1800 and 3600
  // presets serve measurements outside a step.
  timerEditor_->SetRange(2, 3600);
  timerEditor_->SetMenuId(kMenuId);
  timerEditor_->SetDefaultPresets(3, 10, 1800, 3600);
  // The bands join without gaps, each starting where the one before ends, and INT_MAX leaves the
  // last one open.
  timerEditor_->AddThreadSpeed(0, 27, 150, 1);
  timerEditor_->AddThreadSpeed(27, 60, 185, 10);
  timerEditor_->AddThreadSpeed(60, 120, 185, 10);
  timerEditor_->AddThreadSpeed(120, INT_MAX, 185, 10);
  timerButton_->ApplyEditorValue();
  // The test current is formatted with two decimals in the lower range and one in the upper: 0.85
  // stays 0.85, while 12.34 becomes 12.3.
  valueField_.BindWithUnit(0.2f, 30.0f, 3, currentText_, unitI_);
  valueField_.AddRange(0.2f, 1.0f, 2, 3, 1.0f, u"%.2f");
  valueField_.AddRange(1.0f, 30.0f, 1, 3, 1.0f, u"%.1f");

  // The Read calls refresh the in-memory settings from the store, and IntSetting returns the
  // in-memory value. Reading first matters because an auto-test step may have left its own values
  // in memory.
  ReadIntSetting(kModeSetting);
  ReadIntSetting(kTimeSetting);
  ReadFloatSetting(kLimitSetting);
  mode_ = IntSetting(kModeSetting);
  limit_->Refresh();
  limit_->SetMenuId(kMenuId);
  limit_->SetDefaultPresets(0.3f, 1.0f, 5.0f, 10.0f);
  for (const Ref<RadioButton>& tab : {limitTab_, lenghtTab_.ref(), areaTab_.ref(), conductorTab_.ref(), nominalTab_, typeTab_}) {
    ShowElement(tab, false);
  }
  ConfigureWizardControls();
  SetMeasureMode(mode_);
  // SetMeasureMode shows this tab for modes 0 and 1 only; this call keeps it reachable if the
  // stored mode is anything else.
  ShowElement(limitTab_, true);
  ApplyLimitsOfLoad();

  RegisterRpeRecordSaves();
  RegisterRpeRecalledRecords();
  // The run keeps working with this page object by reference, so it is registered last, when the
  // controls are ready.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

// Shared by OnLoaded and ReloadSettings. Fuse, material and limit type are put in place before
// ApplyLimit, because the computed limits depend on them.
void Rpe4WireUI::ApplyLimitsOfLoad() {
  ApplyStoredFuseAndMaterial();
  if (zLineLimit_) zLineLimit_->Refresh();
  ReadIntSetting(layout_.limitTypeSetting);
  const int type = IntSetting(layout_.limitTypeSetting);
  SetLimitType(type);
  ApplyLimit();
  // Timed measurement is offered with the standard limit only; ForceManualForComputedLimit applies
  // the same rule to the mode.
  timerButton_->SetIsEnabled(type == kStandardLimit);
  timerButton_->ApplyEditorValue();
  box_->LinkStatusIcon(statusIcon_);
  ShowLimitText();
  // The control is visible just for the reselection and must end up hidden, because OnExitKey
  // takes a visible limit_ for an open editor and would use up an EXIT press on it.
  ShowElement(limit_, true);
  limit_->ReselectSavedPreset();
  limit_->Refresh();
  ShowElement(limit_, false);
  timerEditor_->SelectSavedPreset();
  timerButton_->ApplyEditorValue();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
}

// Puts the limit in force into limit_, whichever way it is obtained, so that the result box and
// the limit text have one source. A standard limit is already held by the control and is merely
// redrawn.
void Rpe4WireUI::ApplyLimit() {
  switch (GetLimitType()) {
    case kSetZ:
      limit_->SetValue(ComputeFuseLimit());
      limit_->Refresh();
      break;
    case kSetL:
      limit_->SetValue(ComputeConductorLimit());
      limit_->Refresh();
      break;
    default:
      limit_->Refresh();
      break;
  }
}

// Computes afresh instead of reading limit_, so the answer follows the present fuse or conductor
// inputs even when ApplyLimit has not run since they changed. A standard limit is accepted without
// a test.
bool Rpe4WireUI::CheckLimitBeforeStart() {
  // Both computations are bounded below by 0.001 ohm, so a computed limit
  // never refuses the start.
  const int type = GetLimitType();
  if (type == kSetZ) return ComputeFuseLimit() >= kLowestLimit;
  if (type == kSetL) return ComputeConductorLimit() >= kLowestLimit;
  return true;
}

// Brings the page's stored settings back over whatever an auto-test step left in memory, without
// binding or wiring again.
void Rpe4WireUI::ReloadSettings() {
  ReadIntSetting(kModeSetting);
  ReadIntSetting(kTimeSetting);
  ReadFloatSetting(kLimitSetting);
  SetMeasureMode(IntSetting(kModeSetting));
  if (mode_ == 0) {
    timerButton_->HideTimerBox();
  } else {
    // A step may have overwritten a preset's time, so the presets are reloaded before the saved
    // one is selected and its value applied.
    timerEditor_->LoadPresets();
    timerEditor_->SelectSavedPreset();
    timerButton_->ApplyEditorValue();
    timerButton_->ShowTimerBox();
  }
  ShowElement(limitTab_, true);
  ApplyLimitsOfLoad();
}

// ---- Parameters ----------------------------------------------------------------

void Rpe4WireUI::SetMeasureMode(int mode) {
  // Changes the member and the in-memory setting only. The store is written in OnModeTabUnchecked,
  // so applying a step through here leaves the user's stored mode alone.
  mode_ = mode;
  SetIntSettingValue(kModeSetting, mode);
  SetModeButtonCaption(mode, modeTab_);
  for (const Ref<RadioButton>& tab :
       {limitTab_, lenghtTab_.ref(), areaTab_.ref(), conductorTab_.ref(), zLineTab4_, typeTab_, nominalTab_}) {
    ShowElement(tab, false);
  }
  if (mode == 0 || mode == 1) {
    if (mode == 0) {
      timerButton_->HideTimerBox();
    } else {
      timerButton_->ShowTimerBox();
    }
    ShowElement(limitTab_, true);
  }
}

void Rpe4WireUI::SetCurrentRange(int range) {
  range_ = range;
  SetRpeCurrentCaption(range, currentTab_);
}

// StepParams saves the time together with the selected button; ApplyStepParams writes the time
// back into that preset when the button number is 0 to 3.
int Rpe4WireUI::GetTimerValue() { return timerEditor_->GetSeconds(); }
int Rpe4WireUI::GetTimerButton() { return timerEditor_->GetSelectedButton(); }

// A computed limit goes with manual mode, so timed mode is dropped. The editor is closed even if
// the mode was manual already, since it may be open without a time having been taken over.
void Rpe4WireUI::ForceManualForComputedLimit() {
  if (mode_ == 1) SetMeasureMode(0);
  timerButton_->CloseEditor();
}

void Rpe4WireUI::ShowStandardLimitControl() {
  ShowElement(limit_, true);
  limit_->ReselectSavedPreset();
}

// ---- Page operations --------------------------------------------------------------

void Rpe4WireUI::SelectMeasurementTab() {
  measurementTab_->SetIsChecked(true);
}

// Keep this list equal to the one in EnableTabs, or a tab locked here stays locked.
void Rpe4WireUI::DisableTabs() {
  for (const Ref<RadioButton>& tab : {measurementTab_.ref(), modeTab_.ref(), currentTab_.ref(), limitTab_,
                                      lenghtTab_.ref(), areaTab_.ref(), conductorTab_.ref(), zLineTab4_,
                                      typeTab_, nominalTab_}) {
    EnableElement(tab, false);
  }
}

void Rpe4WireUI::EnableTabs() {
  // LoadAutoStep sets the flag from its editable argument, so the tabs of a step that is only
  // being run stay locked when this is called.
  if (!TabsReenable) return;
  for (const Ref<RadioButton>& tab : {measurementTab_.ref(), modeTab_.ref(), currentTab_.ref(), limitTab_,
                                      lenghtTab_.ref(), areaTab_.ref(), conductorTab_.ref(), zLineTab4_,
                                      typeTab_, nominalTab_}) {
    EnableElement(tab, true);
  }
}

void Rpe4WireUI::ResetMeasurementDisplay() {
  ResetMeasurementResult(*box_);
  progress_->SetValue(0);
  valueField_.Clear();
  SelectMeasurementTab();
  // More than the display is reset: the board is sent a restart frame as well.
  SendBoardFrame(frames::kRpe4Restart);
  const int type = GetLimitType();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
}

void Rpe4WireUI::ResetTimerProgress() {
  timerButton_->ResetProgress();
}

void Rpe4WireUI::AdvanceTimerProgress() {
  timerButton_->StepProgress();
}

void Rpe4WireUI::ApplyTimerEditor() {
  // The test lets callers use this without knowing whether the editor is open.
  if (timerButton_->IsEditorOpen()) timerButton_->ApplyEditorValue();
}

void Rpe4WireUI::UpdateDateTime() {
  dateTime_->ShowNow();
}

void Rpe4WireUI::ShowTimerSelector() {
  // Nothing arms window timer 1036; the selector is reachable through the
  // timer button itself.
  ShowElement(manualButton_, false);
  ShowElement(timerButton_, false);
  ShowElement(timerEditor_, true);
}

// Each press closes one layer, innermost first, and true means the press was used up. With the
// standard limit editor open, the first press returns to the limit selection buttons, a later one
// to the measurement tab, and after that the AUTO modes are left if one is active.
bool Rpe4WireUI::OnExitKey() {
  if (limit_->IsVisible()) {
    ShowElement(limitSelectButtons_, true);
    ShowElement(limit_, false);
    return true;
  }
  // The wizard and the timer editor lie on tabs other than the measurement tab, so they are tried
  // before the tab test, which would otherwise skip straight past them.
  if (ExitLimitWizard()) return true;
  if (timerEditor_->IsVisible()) {
    ApplyTimerEditor();
    return true;
  }
  if (!measurementTab_->IsChecked()) {
    measurementTab_->SetIsChecked(true);
    return true;
  }
  if (LeaveAutoModesOnExit({autoComplete_, autoLabel_,
                            [this] {
                              // The flag has to be set first, otherwise EnableTabs returns without
                              // doing anything.
                              TabsReenable = true;
                              EnableTabs();
                            },
                            [this] { StopMeasurement(); }},
                           ReturnToStepList)) {
    return true;
  }
  return false;
}

// ---- Tabs and buttons ---------------------------------------------------------------

HResult Rpe4WireUI::OnMeasurementTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  // A time still open in the editor is taken over before the timer box is shown or hidden.
  ApplyTimerEditor();
  SetRadioButtonTextById(limitTab_, 48);
  if (mode_ == 1) {
    timerButton_->ShowTimerBox();
  } else {
    timerButton_->HideTimerBox();
  }
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  progress_->SetValue(0);
  ShowElement(measurementPage_, true);
  // Fuse, conductor or limit type may have changed on the other tabs, so the limit is worked out
  // again on each return.
  ApplyLimit();
  if (GetLimitType() == kSetZ) CheckLimitBeforeStart();
  ShowLimitText();
  return platform::S_OK;
}

HResult Rpe4WireUI::OnMeasurementTabUnchecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, false);
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  return platform::S_OK;
}

// A click also arrives when the tab is already selected, which Checked does not, so tapping the
// tab again takes over the time in an open editor.
HResult Rpe4WireUI::OnModeTabClick(Element*, const EventArgs&) {
  ApplyTimerEditor();
  return platform::S_OK;
}

HResult Rpe4WireUI::OnModeTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // Checking the manual button here runs at most OnManualChecked, which does not set the mode; the
  // mode changes on a click.
  if (mode_ == 0) {
    manualButton_->SetIsChecked(true);
  } else {
    timerButton_->CheckActive();
  }
  ShowElement(modePage_, true);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnModeTabUnchecked(Element*, const EventArgs&) {
  ShowElement(modePage_, false);
  SetModeButtonCaption(mode_, modeTab_);
  // Leaving the tab is the point where mode and time reach the store. The time is written as it
  // stands in memory.
  SetIntSettingValue(kModeSetting, mode_);
  WriteIntSetting(kModeSetting);
  WriteIntSetting(kTimeSetting);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnCurrentTabChecked(Element*, const EventArgs&) {
  ShowElement(imPage_, true);
  // This button shares OnManualChecked with the manual button.
  if (current25A_) current25A_->SetIsChecked(true);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnCurrentTabUnchecked(Element*, const EventArgs&) {
  ShowElement(imPage_, false);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnLimitTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(limitPage_, true);
  switch (GetLimitType()) {
    case kSetZ: if (setZ_) setZ_->SetIsChecked(true); break;
    case kSetL: if (setL_) setL_->SetIsChecked(true); break;
    default: if (standardSelect_) standardSelect_->SetIsChecked(true); break;
  }
  return platform::S_OK;
}

HResult Rpe4WireUI::OnLimitTabUnchecked(Element*, const EventArgs&) {
  ShowElement(zlineTab_, false);
  ShowElement(limitTab_, true);
  SetRadioButtonTextById(limitTab_, 48);
  ShowElement(limitPage_, false);
  limit_->Refresh();
  // The value is stored whatever the limit type is, after the refresh above.
  SetFloatSettingValue(kLimitSetting, limit_->GetValue());
  WriteFloatSetting(kLimitSetting);
  // The limit pages go back to their starting state, so the next visit opens on the selection
  // buttons and no hidden editor catches EXIT.
  ShowElement(limit_, false);
  ShowElement(limitSelectButtons_, true);
  for (const auto& page : {areaPage_.ref(), conductorPage_.ref(), typePage_, nominalPage_, zLinePage_, lenghtPage_.ref()}) {
    ShowElement(page, false);
  }
  const int type = GetLimitType();
  if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, 179);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnManualClick(Element*, const EventArgs&) {
  SetMeasureMode(0);
  timerButton_->HideTimerBox();
  return platform::S_OK;
}

HResult Rpe4WireUI::OnManualChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  timerButton_->CloseEditor();
  return platform::S_OK;
}

HResult Rpe4WireUI::On25AClick(Element*, const EventArgs&) {
  SetCurrentRange(1);
  return platform::S_OK;
}

HResult Rpe4WireUI::OnTimerButtonClick(Element*, const EventArgs&) {
  SetMeasureMode(1);
  return platform::S_OK;
}

// ---- The page's part for the shell ---------------------------------------------------

void ApplyRpe4WireLanguage(Rpe4WireUI& page) {
  // The texts go first because the page's table also covers the mode and limit tabs; setting limit
  // type and mode again afterwards restores their captions. Both come from the in-memory settings,
  // so a loaded step stays in force.
  ApplyPageTexts(Rpe4WireUI::kPageId, page);
  page.SetLimitType(page.IntSetting(56));
  page.SetMeasureMode(page.IntSetting(6));
}

void Rpe4WireUI::ApplyPageLanguage() { ApplyRpe4WireLanguage(*this); }
void Rpe4WireUI::OnBoardResult(instrument::BoardMessage message) { OnRpe4WireResult(*this, message); }
// The message is passed on by reference, so the helper works on the caller's object, unlike the
// copy OnBoardResult receives.
void Rpe4WireUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToRpe4WirePage(*this, message); }

}  // namespace continuity

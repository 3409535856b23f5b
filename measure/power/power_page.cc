// The power page: elements, settings, tabs, EXIT, the auto-test steps and
// the phase-to-phase variant.
#include "measure/power/power_page.h"

#include <climits>

#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/power/power_results.h"
#include "measure/power/power_step_params.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/date_time.h"
#include "shell/page_switch.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"

namespace power {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// A caption text as the page keeps it: at most 30 characters.
std::u16string Caption(int textId) {
  // The limit counts UTF-16 units: a text of 34 is cut to its first 30, and a shorter one is kept
  // whole.
  std::u16string text = GetText2(textId);
  if (text.size() > 30) text.resize(30);
  return text;
}

// Sets up one field from the display description of its measured quantity, so limits, unit and
// number formats come from one place. The unit element is optional, since the power factor has
// none.
void ConfigureField(ValueField& field, int code, const Ref<platform::ui::TextBlock>& value,
                    const Ref<platform::ui::TextBlock>& unit) {
  const FieldDisplay d = DisplayOf(code);
  field.Bind(d.minimum, d.maximum, d.unitType, value);
  if (unit) field.AttachElement(unit);
  for (const DisplayRange& r : d.ranges) field.AddRange(r.from, r.to, r.decimals, r.unitType, r.scale, r.format);
}

// While the power page is shown its result box shows values as measured:
// the apparent power's formats round them, the box does not.
class PowerBoxPolicy : public ResultBoxPolicy {
 public:
  // The current page is asked for at each call, so the answer changes with the page: false while
  // this one is shown, true on any other.
  bool RoundsToRange() override { return Controls().CurrentPageId() != PUIsocUI::kPageId; }
};

}  // namespace

PUIsocUI::PUIsocUI() = default;
PUIsocUI::~PUIsocUI() = default;

// Binds the members to the layout elements by name. The names must match the layout letter for
// letter, odd spellings included, so one cannot be corrected here alone. The result tells OnLoaded
// whether to go on.
HResult PUIsocUI::FindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"PowerMeasurementPage")
      .Required(modePage_, u"PowerModePage")
      .Required(powerLimitPage_, u"PowerLimitPage")
      .Required(ipeLimitPage_, u"IpeLimitPage")
      .Required(polPage_, u"POLPage")
      .Required(measurementTab_, u"PowerMeasuremetn")
      .Required(modeTab_, u"PowerMode")
      .Required(powerLimitTab_, u"PowerLimit")
      .Required(ipeLimitTab_, u"IpeLimit")
      .Required(polTab_, u"RCDPOL")
      .Required(manualButton_, u"ManualModeButton")
      .Required(timerButton_, u"TimerButtonButton")
      .Required(timerEditor_, u"RpeNewTimer")
      .Required(powerLimit_, u"PUIPowerLimit")
      .Required(peLimit_, u"CurrentLimit")
      .Required(polPos_, u"POLPOS")
      .Required(polNeg_, u"POLNEG")
      .Required(box_, u"rezultat")
      .Required(unitBox_, u"PowerUnitBox")
      .Required(statusIcon_, u"statusicon")
      .Required(pfResult_, u"PFResult")
      .Required(ipeResult_, u"IPEResult")
      .Required(pResult_, u"PResult")
      .Required(ulnResult_, u"ULNResult")
      .Required(ilResult_, u"ILResult")
      .Required(ulnUnit_, u"ULNResultUnit")
      .Required(ilUnit_, u"ILUnit")
      .Required(ipeUnit_, u"IPEUnit")
      .Required(unitP_, u"UnitP")
      .Required(ipeOverEvent_, u"IpeOverEvent")
      .Required(maxIndicator_, u"MaxInidicator")
      .Required(timerBox_, u"TimerBox")
      .Required(progress_, u"progressBar")
      .Required(dateTime_, u"DateTime")
      .Required(autoComplete_, u"AUTOComplete")
      .Required(autoLabel_, u"MeasurementAUTOLabel");
  return bind.Result();
}

HResult PUIsocUI::OnLoaded() {
  // With this flag down EnableButtons does nothing; OnPageEntered raises it.
  reenable_ = false;
  const HResult result = FindElements();
  // The set-up below uses the elements without null checks, so it must not run after a failed
  // lookup. The page is then not registered for measurement runs either.
  if (platform::Failed(result)) return result;
  BindHandlers();
  SetUpTimerButton();
  SetUpValueDisplays();
  ApplyLoadedSettings();
  // Registered last, when handlers, ranges and stored settings are in place.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

// Each tab row gives the element, then its checked, unchecked and click handlers; a null or
// omitted entry means there is none. The timer button gets its click handler directly instead of
// through the table.
void PUIsocUI::BindHandlers() {
  timerButton_->SetClickHandler(Delegate::Bind(this, &PUIsocUI::OnTimerButtonClick));
  WireTabs(this, {
                     {manualButton_, &PUIsocUI::OnManualChecked, nullptr, &PUIsocUI::OnManualClick},
                     {measurementTab_, &PUIsocUI::OnMeasurementTabChecked, &PUIsocUI::OnMeasurementTabUnchecked,
                      &PUIsocUI::OnMeasurementClick},
                     {modeTab_, &PUIsocUI::OnModeTabChecked, &PUIsocUI::OnModeTabUnchecked},
                     {powerLimitTab_, &PUIsocUI::OnPowerLimitTabChecked, &PUIsocUI::OnPowerLimitTabUnchecked},
                     {ipeLimitTab_, &PUIsocUI::OnPeLimitTabChecked, &PUIsocUI::OnPeLimitTabUnchecked},
                     {polTab_, &PUIsocUI::OnPolarityTabChecked, &PUIsocUI::OnPolarityTabUnchecked},
                 });
  WireClicks(this, {
                       {autoComplete_, &PUIsocUI::OnAutoCompleteClick},
                       {polPos_, &PUIsocUI::OnPolPosClick},
                       {polNeg_, &PUIsocUI::OnPolNegClick},
                   });
}

// Joins the manual and timer buttons into one group and gives the timer its editor, progress bar
// and time box. The editor takes 5 to 3600 seconds.
void PUIsocUI::SetUpTimerButton() {
  timerButton_->AddGroupButton(manualButton_);
  timerButton_->Init(modePage_, timerEditor_, progress_, timerBox_);
  timerEditor_->SetRange(5, 3600);
  timerEditor_->SetMenuId(kTimerMenuId);
  timerEditor_->SetDefaultPresets(10, 30, 60, 600);
  // The four stages join at 27, 60 and 120 and the last is open-ended, so no position is left
  // without a speed. A changed bound must be changed in both neighbouring stages.
  timerEditor_->AddThreadSpeed(0, 27, 150, 1);
  timerEditor_->AddThreadSpeed(27, 60, 185, 10);
  timerEditor_->AddThreadSpeed(60, 120, 185, 10);
  timerEditor_->AddThreadSpeed(120, INT_MAX, 185, 10);
  // Taken over only now, when the editor has its range and presets.
  timerButton_->ApplyEditorValue();
}

// The result box, the two limit controls and the five fields.
void PUIsocUI::SetUpValueDisplays() {
  // The limit is held in volt-amperes throughout, and the last range changes only the display:
  // with a scale of 1000 and two decimals, 5060 appears as 5.06 kVA. Its step of 10 matches the
  // last digit shown there, 0.01 kVA.
  powerLimit_->Configure(6.0f, 5060.0f, 2, 1.0f, kVoltAmpere, powerLimitTab_);
  powerLimit_->AddRange(6.0f, 100.0f, 0, kVoltAmpere, 1.0f, 1.0f);
  powerLimit_->AddRange(100.1f, 999.0f, 0, kVoltAmpere, 1.0f, 1.0f);
  powerLimit_->AddRange(1000.0f, 5060.0f, 2, kKiloVoltAmpere, 1000.0f, 10.0f);
  // The steps follow the decimals shown: 0.01 with two decimals up to 4 mA, 0.1 with one decimal
  // above that.
  peLimit_->Configure(0.01f, 50.0f, 2, 0.01f, kMilliampere, ipeLimitTab_);
  peLimit_->AddRange(0.01f, 4.0f, 2, kMilliampere, 1.0f, 0.01f);
  peLimit_->AddRange(4.1f, 50.0f, 1, kMilliampere, 1.0f, 0.1f);
  const FieldDisplay apparent = DisplayOf(kApparentPower);
  box_->SetPolicy(std::make_shared<PowerBoxPolicy>());
  // The box gets the power limit control as its limit, and its ranges come from the same display
  // description that the fields use.
  box_->Configure(apparent.minimum, apparent.maximum, 2, apparent.unitType, powerLimit_);
  for (const DisplayRange& r : apparent.ranges) box_->AddRange(r.from, r.to, r.decimals, r.unitType, r.scale, r.format);
  ConfigureField(il_, kLoadCurrent, ilResult_, ilUnit_);
  ConfigureField(uln_, kLineVoltage, ulnResult_, ulnUnit_);
  ConfigureField(p_, kActivePower, pResult_, unitP_);
  ConfigureField(ipe_, kPeCurrent, ipeResult_, ipeUnit_);
  // The power factor has no unit, hence the null element.
  ConfigureField(pf_, kPowerFactorCode, pfResult_, nullptr);
}

// The stored mode, polarity and limits read and shown on the page's
// controls.
void PUIsocUI::ApplyLoadedSettings() {
  // Must come first, since the mode and polarity read here decide which buttons are checked below.
  ReadSettings();
  powerLimit_->SetMenuId(kPowerLimitMenuId);
  peLimit_->SetMenuId(kPeLimitMenuId);
  powerLimit_->Refresh();
  powerLimit_->AddStepAcceleration(1, 0);
  powerLimit_->AddStepAcceleration(10, 30);
  powerLimit_->AddThreadSpeed(0, INT_MAX, 150);
  peLimit_->Refresh();
  powerLimit_->SetDefaultPresets(6.0f, 100.0f, 1000.0f, 5060.0f);
  peLimit_->SetDefaultPresets(1.0f, 2.0f, 3.0f, 4.0f);

  // Mode 1 is the timed measurement; any other value is treated as manual, which has no time box.
  if (mode_ == 1) {
    timerButton_->CheckActive();
    timerButton_->ShowTimerBox();
  } else {
    manualButton_->SetIsChecked(true);
    timerButton_->HideTimerBox();
  }
  ApplyPolarityButtons();
  SetMode(mode_);

  box_->AttachUnitText(unitBox_);
  box_->LinkStatusIcon(statusIcon_.ref());

  timerButton_->SetIsEnabled(true);
  // The mode page offers the time editor alone, so both mode buttons are hidden whatever mode was
  // loaded. OnHostTimer1036 sets the same visibility again.
  ShowElement(manualButton_, false);
  ShowElement(timerButton_, false);
  ShowElement(timerEditor_, true);
  // Reselected after the default presets were given above, so the saved choice applies to the
  // finished set of presets.
  powerLimit_->ReselectSavedPreset();
  powerLimit_->Refresh();
  timerEditor_->SelectSavedPreset();
  timerButton_->ApplyEditorValue();
  // Follows SetMode, which writes its own caption on the mode tab; in the reverse order the time
  // would be overwritten.
  ShowTimeOnModeTab();
  SetRadioButtonTextById(modeTab_, 65);
  timerBox_->SetText(MinutesSeconds(timerEditor_->GetSeconds()));
  SetTextBlockLinesById(autoLabel_, 412);
}

// Answers from the live members for the two settings this page holds itself, so a change not yet
// stored is already seen. Any other id, those of the limits included, gives -1.
int PUIsocUI::SettingValue(int settingId) {
  if (settingId == kModeSetting) return mode_.load();
  if (settingId == kPolaritySetting) return polarity_.load();
  return -1;
}

// Takes the stored mode and polarity into the members. Without a stored value the page starts in
// timed mode, 1, with polarity 0, the positive one.
void PUIsocUI::ReadSettings() {
  std::unique_ptr<Setting> mode = GetIntSetting(kModeSetting);
  std::unique_ptr<Setting> polarity = GetIntSetting(kPolaritySetting);
  // 26, 27 and 31 are read with the others and not used: the limit
  // controls take their values from their presets.
  mode_ = mode ? mode->GetValue() : 1;
  polarity_ = polarity ? polarity->GetValue() : 0;
}

void PUIsocUI::ClearFields() {
  for (ValueField* f : {&il_, &uln_, &p_, &ipe_, &pf_}) f->Clear();
}

// Any code not listed gets the PE current field. Apparent power has no field here because the
// result box shows it, so it must not be passed in.
ValueField& PUIsocUI::Field(int code) {
  switch (code) {
    case kActivePower: return p_;
    case kPowerFactorCode: return pf_;
    case kLineVoltage: return uln_;
    case kLoadCurrent: return il_;
    default: return ipe_;
  }
}

// The quantity codes run without gaps from apparent power to PE current, so the distance from the
// first is the array index: apparent power goes to slot 0. Other codes are ignored.
void PUIsocUI::KeepValue(int code, float value) {
  if (code >= kApparentPower && code <= kPeCurrent) lastValues_[code - kApparentPower] = value;
}

// The counterpart of KeepValue with the same index rule; a code outside the range reads as 0.
float PUIsocUI::LastValue(int code) const {
  return code >= kApparentPower && code <= kPeCurrent ? lastValues_[code - kApparentPower].load() : 0.0f;
}

// ---- Showing the page ----------------------------------------------------------

void PUIsocUI::OnPageEntered() {
  ResetMeasurementResult(*box_);
  ClearFields();
  // Must be raised before EnableButtons, which otherwise returns at once.
  reenable_ = true;
  ShowElement(autoLabel_, false);
  EnableButtons();
  // Called directly as a plain function to close the mode page and restore the tab's captions; it
  // uses neither argument. It also stores the mode.
  OnModeTabUnchecked(nullptr, {});
  ShowElement(maxIndicator_, false);
}

// Brings the controls back in line with the stored settings, for instance after an auto-test row
// has put its own values on them. The timer part runs only in mode 1, and the manual branch takes
// the time box away.
void PUIsocUI::ReloadParameters() {
  ReadSettings();
  powerLimit_->Reload();
  timerEditor_->LoadPresets();
  if (mode_ == 1) {
    timerEditor_->SelectSavedPreset();
    timerButton_->ShowTimerBox();
    timerButton_->ApplyEditorValue();
    modeTab_->SetContent(MinutesSeconds(timerEditor_->GetSeconds()));
    modeTab_->SetText(u"TIMER");
    timerBox_->SetText(MinutesSeconds(timerEditor_->GetSeconds()));
  } else {
    manualButton_->SetIsChecked(true);
    timerButton_->HideTimerBox();
  }
  ApplyPolarityButtons();
  // Comes after both branches, so the mode caption is set last.
  SetMode(mode_);
}

// Prepares the page with an empty result. The result and fields are cleared here as well as in the
// tab's checked handler, so this does not depend on that handler running.
void PUIsocUI::OnShow() {
  ResetMeasurementResult(*box_);
  ShowMeasurementTab();
  ClearFields();
  progress_->SetValue(0);
  statusIcon_->HideWaitAndDanger();
  ShowElement(ipeOverEvent_, false);
}

void PUIsocUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  ClearFields();
  ShowMeasurementTab();
}

void PUIsocUI::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  {
    // BuildAutoResultTexts and LoadAutoStep read the captions under the same mutex, so they never
    // meet a string that is half replaced.
    std::lock_guard<std::mutex> lock(mutex_);
    modeCaption_ = Caption(65);
    limitCaption_ = Caption(48);
    polarityCaption_ = Caption(280);
  }
  // Read afresh from the settings; if nothing is stored, the present polarity stays. The caption
  // is then written again in the new language.
  std::unique_ptr<Setting> polarity = GetIntSetting(kPolaritySetting);
  SetPolarity(polarity ? polarity->GetValue() : polarity_.load());
  SetOnOffCaption(polarity_, polTab_);
}

// ---- Mode, limits, polarity ----------------------------------------------------------

void PUIsocUI::SetMode(int mode) {
  // Changes the member and the caption only. The mode is stored when the mode tab is left. Any
  // mode other than 0 gets the caption of mode 1.
  mode_ = mode;
  SetModeButtonCaption(mode == 0 ? 0 : 1, modeTab_);
}

// Does not store the value; the click handlers follow it with StorePolarity, while loading an auto
// step does not.
void PUIsocUI::SetPolarity(int polarity) { polarity_ = polarity; }

int PUIsocUI::GetTimerSeconds() { return timerEditor_->GetSeconds(); }

// Polarity 1 checks the negative button, and every other value the positive one.
void PUIsocUI::ApplyPolarityButtons() {
  if (polarity_ == 1) {
    polNeg_->SetIsChecked(true);
  } else {
    polPos_->SetIsChecked(true);
  }
  SetOnOffCaption(polarity_, polTab_);
}

void PUIsocUI::ShowTimeOnModeTab() { modeTab_->SetContent(MinutesSeconds(timerEditor_->GetSeconds())); }

void PUIsocUI::StorePolarity() { UpdateIntSetting(Setting(kPolaritySetting, polarity_)); }

HResult PUIsocUI::OnManualClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetMode(0);
  timerButton_->HideTimerBox();
  return platform::S_OK;
}

// Closes the time editor, so leaving the mode tab afterwards does not apply a time from it.
HResult PUIsocUI::OnManualChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  timerButton_->CloseEditor();
  SetMode(0);
  return platform::S_OK;
}

// Only the mode changes here; OnModeTabUnchecked stores it.
HResult PUIsocUI::OnTimerButtonClick(Element*, const EventArgs&) {
  SetMode(1);
  return platform::S_OK;
}

HResult PUIsocUI::OnMeasurementClick(Element*, const EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

HResult PUIsocUI::OnMeasurementTabChecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, true);
  // Brings the time box back in timed mode, since it belongs to the measurement view.
  if (mode_ == 1) timerButton_->ShowTimerBox();
  ResetMeasurementResult(*box_);
  ClearFields();
  progress_->SetValue(0);
  return platform::S_OK;
}

// The result is cleared on leaving as well, so values measured under the old settings do not
// remain after a limit or mode has been changed.
HResult PUIsocUI::OnMeasurementTabUnchecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, false);
  ResetMeasurementResult(*box_);
  ClearFields();
  return platform::S_OK;
}

HResult PUIsocUI::OnModeTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(modePage_, true);
  timerButton_->OpenEditor();
  return platform::S_OK;
}

// Leaving the tab is what completes a mode choice: the page closes, the tab shows the time again,
// and the mode is stored. OnPageEntered calls this too, without any tab event.
HResult PUIsocUI::OnModeTabUnchecked(Element*, const EventArgs&) {
  ShowElement(modePage_, false);
  SetModeButtonCaption(mode_ == 0 ? 0 : 1, modeTab_);
  ShowTimeOnModeTab();
  SetRadioButtonTextById(modeTab_, 65);
  UpdateIntSetting(Setting(kModeSetting, mode_));
  // An editor that is still open holds a time not yet taken over. One closed by the manual choice
  // is skipped.
  if (timerButton_->IsEditorOpen()) timerButton_->ApplyEditorValue();
  return platform::S_OK;
}

HResult PUIsocUI::OnPowerLimitTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(powerLimitPage_, true);
  return platform::S_OK;
}

// The limit is stored when its tab is left, not at each change. The control is refreshed before
// its value is read. The PE limit tab works the same way.
HResult PUIsocUI::OnPowerLimitTabUnchecked(Element*, const EventArgs&) {
  ShowElement(powerLimitPage_, false);
  powerLimit_->Refresh();
  UpdateFloatSetting(Setting::SettingFloat(kPowerLimitSetting, powerLimit_->GetValue()));
  return platform::S_OK;
}

HResult PUIsocUI::OnPeLimitTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(ipeLimitPage_, true);
  return platform::S_OK;
}

HResult PUIsocUI::OnPeLimitTabUnchecked(Element*, const EventArgs&) {
  ShowElement(ipeLimitPage_, false);
  peLimit_->Refresh();
  UpdateFloatSetting(Setting::SettingFloat(kPeLimitSetting, peLimit_->GetValue()));
  return platform::S_OK;
}

HResult PUIsocUI::OnPolarityTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(polPage_, true);
  // The buttons are set from the member each time the page opens, because the polarity may have
  // been changed by an auto step since.
  if (polarity_ == 1) {
    polNeg_->SetIsChecked(true);
  } else {
    polPos_->SetIsChecked(true);
  }
  return platform::S_OK;
}

// Stores the polarity once more, so a value that did not come from the two buttons is kept as
// well.
HResult PUIsocUI::OnPolarityTabUnchecked(Element*, const EventArgs&) {
  ShowElement(polPage_, false);
  SetOnOffCaption(polarity_, polTab_);
  StorePolarity();
  return platform::S_OK;
}

// A polarity choice takes effect and is stored at the click, without waiting for the tab to be
// left.
HResult PUIsocUI::OnPolPosClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetPolarity(0);
  StorePolarity();
  return platform::S_OK;
}

HResult PUIsocUI::OnPolNegClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetPolarity(1);
  StorePolarity();
  return platform::S_OK;
}

HResult PUIsocUI::OnAutoCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

// ---- Tabs, timers, EXIT ------------------------------------------------------------------

void PUIsocUI::ShowMeasurementTab() { measurementTab_->SetIsChecked(true); }

// Does nothing while reenable_ is down, so the tabs stay locked during a step loaded as not
// editable, whoever asks for them to be enabled.
void PUIsocUI::EnableButtons() {
  if (!reenable_) return;
  for (const auto& tab : {measurementTab_.ref(), modeTab_.ref(), powerLimitTab_.ref(), ipeLimitTab_.ref()}) {
    EnableElement(tab, true);
  }
  // The reduced board measures phase to phase: its polarity stays withdrawn.
  EnableElement(polTab_.ref(), !reducedVariant_);
}

void PUIsocUI::DisableButtons() {
  // Unlike EnableButtons this has no condition, and it takes the polarity tab along with the
  // others.
  for (const auto& tab : {measurementTab_.ref(), modeTab_.ref(), powerLimitTab_.ref(), ipeLimitTab_.ref(),
                          polTab_.ref()}) {
    EnableElement(tab, false);
  }
}

void PUIsocUI::StepTimerProgress() { timerButton_->StepProgress(); }

void PUIsocUI::RefreshDateTime() { dateTime_->ShowNow(); }

void PUIsocUI::OnHostTimer1036() {
  ShowElement(manualButton_, false);
  ShowElement(timerButton_, false);
  ShowElement(timerEditor_, true);
}

// PowerExitOf picks the action from the measurement tab's state and the two auto-test modes. The
// return value tells the caller whether the key was used up here; false leaves it to the caller.
bool PUIsocUI::OnExitKey() {
  switch (PowerExitOf(measurementTab_->IsChecked(), AutoRunMode, AutoEditMode)) {
    case PowerExit::CheckMeasurementTab:
      ShowMeasurementTab();
      return true;
    case PowerExit::LeaveAutoRun:
      LeaveAutoRunOnExit(AutoSteps([this] {
        // A step loaded as not editable has lowered this flag, and without raising it first
        // EnableButtons would leave the tabs locked. The edit case below does the same.
        reenable_ = true;
        EnableButtons();
      }));
      return true;
    case PowerExit::LeaveAutoEdit:
      LeaveAutoEditOnExit(AutoSteps([this] {
                            reenable_ = true;
                            EnableButtons();
                          }),
                          newStep_);
      return true;
    case PowerExit::NotHandled:
      break;
  }
  return false;
}

// ---- Auto-test steps ------------------------------------------------------------------

void PUIsocUI::BeginAutoStepCreation() {
  // Tells CompleteAutoStep and the EXIT handling that the step is new; LoadAutoStep lowers it
  // again.
  newStep_ = true;
  ShowAutoStepCreation(AutoSteps([this] { EnableButtons(); }), kPageId);
  ResetMeasurementResult(*box_);
  ClearFields();
}

void PUIsocUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  // Decides whether EnableButtons may unlock the tabs while this step is loaded.
  reenable_ = editable;
  newStep_ = false;
  {
    // The lock covers only the hand-over of the pointer. CompleteAutoStep takes the step out under
    // the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    autoStep_ = step;
  }
  PowerStepParams params;
  // With no step, or with one whose parameters cannot be read, the page keeps the values it has.
  if (step && step->ReadParams(params)) {
    SetMode(params.mode);
    SetPolarity(params.polarity);
    ApplyPolarityButtons();
    // The preset is selected first, so that the value is set with the step's own preset active,
    // and the refresh then shows it.
    powerLimit_->SelectPreset(params.limitPreset);
    powerLimit_->SetValue(params.limit);
    powerLimit_->Refresh();
    // Set in manual mode too, though the time is shown and applied only in mode 1.
    timerEditor_->SetPresetValue(params.timePreset, params.timeSeconds);
    if (params.mode == 1) {
      timerButton_->ShowTimerBox();
      timerButton_->ApplyEditorValue();
      modeTab_->SetContent(MinutesSeconds(timerEditor_->GetSeconds()));
      // Guards modeCaption_ and is held to the end of this block. The mutex is not recursive, so
      // nothing added below may call a method that locks it again.
      std::lock_guard<std::mutex> lock(mutex_);
      modeTab_->SetText(modeCaption_);
      timerBox_->SetText(MinutesSeconds(timerEditor_->GetSeconds()));
    }
  }
  ShowLoadedAutoStep(
      AutoSteps([this] { EnableButtons(); }), editable, [this] { ResetMeasurementResult(*box_); },
      [this] { DisableButtons(); });
  ShowMeasurementTab();
}

void PUIsocUI::OnAutoStepRunLoaded() { ShowElement(maxIndicator_, false); }

void PUIsocUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps([this] { EnableButtons(); }), newStep_, [this] {
    std::shared_ptr<AutoStep> step;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Moving the pointer out leaves the member empty, so a second completion finds no step and
      // writes nothing. The lock ends before the step is written, which keeps the store access
      // outside it.
      step = std::move(autoStep_);
    }
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

// A snapshot of the page's present choices for the step. It holds the power limit and the time
// together with their preset buttons; the PE limit is not part of it.
std::optional<AutoStepParams> PUIsocUI::CurrentStepParams() {
  PowerStepParams params;
  params.mode = mode_;
  params.timeSeconds = GetTimerSeconds();
  params.polarity = polarity_;
  params.limit = powerLimit_->GetValue();
  params.limitPreset = powerLimit_->GetSelectedPreset();
  params.timePreset = timerEditor_->GetSelectedButton();
  return params;
}

void PUIsocUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  PowerStepParams params;
  // Used if the step cannot be read. Otherwise the step's own time replaces it, for the text
  // alone: the editor is not changed here.
  int timeSeconds = GetTimerSeconds();
  if (step.ReadParams(params)) {
    SetMode(params.mode);
    SetPolarity(params.polarity);
    powerLimit_->SelectPreset(params.limitPreset);
    powerLimit_->SetValue(params.limit);
    timeSeconds = params.timeSeconds;
  }
  // The mode, polarity and power limit now come from the step and not from the settings, so the
  // page is flagged for reloading.
  PageReloadFlags[kPageId] = 1;
  // In the verdict's colour at the row's own sizes, as every other step's
  // result: sizes by verdict drew a failed power step black and small.
  ShowAutoRowResultInVerdictColours(row);
  std::u16string polarityText;
  CopyPolarityText(polarity_, &polarityText);
  char16_t limitText[64] = {};
  std::u16string modeCaption, limitCaption, polarityCaption;
  {
    // The captions are copied under the lock, and the text is built from the copies after it is
    // released.
    std::lock_guard<std::mutex> lock(mutex_);
    modeCaption = modeCaption_;
    limitCaption = limitCaption_;
    polarityCaption = polarityCaption_;
  }
  // Three pairs of caption and value joined by commas: mode with time, limit with its value, and
  // polarity. The time is written whatever the mode.
  SetAutoRowParameters(row, modeCaption + u":" + MinutesSeconds(timeSeconds) + u", " + limitCaption + u":" +
                                powerLimit_->GetSelectedLimitText(limitText, 64) + u", " + polarityCaption + u":" +
                                polarityText);
}

// Bundles the button, the label and the enabling action for the shared auto-step functions. The
// last entry, the stop action, is left empty on this page.
AutoStepPage PUIsocUI::AutoSteps(std::function<void()> enableControls) {
  return {autoComplete_, autoLabel_, std::move(enableControls), {}};
}

void PUIsocUI::OnBoardVariant(bool reduced, bool) {
  // Kept because EnableButtons reads it each time to hold the polarity tab disabled; disabling it
  // once would not last.
  reducedVariant_ = reduced;
  if (reduced) ShowPhaseToPhaseVariant();
}

// The board's reduced variant measures phase to phase: no polarity choice.
void PUIsocUI::ShowPhaseToPhaseVariant() {
  // Looks the tab up by name instead of using polTab_, and does nothing if it is not found.
  if (auto tab = FindName<platform::ui::RadioButton>(u"RCDPOL")) {
    tab->SetIsEnabled(false);
    tab->SetContent(u"P-P");
  }
}

}  // namespace power

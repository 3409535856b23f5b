// The RPE pages as editors and executors of auto-test steps: creating a step,
// loading a stored one for a run or for editing, completing it with COMPLETE
// or Enter, and the step's row in the AUTO menu's step list. A step changes
// the page's in-memory settings only; the reload flag brings the page's own
// settings back the next time it is shown outside the AUTO modes.
//
// Threads: the UI thread (COMPLETE, Enter, the AUTO menu's calls); the row
// builder may also run on the save thread when the menu redraws, so the kept
// step is kept under its own lock (KeptAutoStep).
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
#include "shell/messages.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/program_state.h"

namespace continuity {

using platform::HResult;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::RadioButton;
using platform::ui::ShowElement;

namespace {

// The longest timed step COMPLETE accepts at the high current range.
constexpr int kLongestHighRangeStep = 300;

// A limit control set to a stored preset and value; a preset outside the
// control's slots or a negative value is ignored by the control itself.
void ApplyPreset(const Ref<SetLimit>& control, int preset, float value) {
  if (!control) return;
  control->SelectPreset(preset);
  control->SetPresetValue(preset, value);
  control->Refresh();
}

bool IsFuseType(int type) { return type >= 0 && type <= 6; }

// The fuse, its rated current and the conductor section of a SET Z step, as
// the page's controls hold them.
template <class Params>
void KeepFuseAndSection(RpePage& page, Params& p) {
  p.fuseType = page.GetFuseType();
  if (const Ref<SetLimit> nominal = page.NominalControl(p.fuseType); nominal && IsFuseType(p.fuseType)) {
    p.ratedCurrent = nominal->GetValue();
    p.ratedPreset = nominal->GetSelectedPreset();
  }
  p.section = page.AreaControl()->GetValue();
  p.sectionPreset = page.AreaControl()->GetSelectedPreset();
}

// The conductor of a SET L step: its length, section and material.
template <class Params>
void KeepConductor(RpePage& page, Params& p) {
  p.length = page.LengthControl()->GetValue();
  p.lengthPreset = page.LengthControl()->GetSelectedPreset();
  p.section = page.AreaControl()->GetValue();
  p.sectionPreset = page.AreaControl()->GetSelectedPreset();
  p.material = page.GetMaterial();
}

std::u16string TabText(const Ref<RadioButton>& tab) {
  if (!tab) return u":";
  return tab->Text() + u":" + tab->Content();
}

}  // namespace

// ---- Shared by both pages ---------------------------------------------------------

std::shared_ptr<AutoStep> RpePage::EditedStep() { return editedStep_.Get(); }

void RpePage::KeepEditedStep(std::shared_ptr<AutoStep> step) { editedStep_.Keep(std::move(step)); }

HResult RpePage::OnAutoCompleteClick(Element*, const EventArgs&) {
  if (RefusesTimedStep()) {
    ShowWarning(405);
    return platform::S_OK;
  }
  CompleteAutoStep();
  return platform::S_OK;
}

AutoStepPage RpePage::AutoSteps(std::function<void()> stop) {
  return {autoComplete_, autoLabel_, [this] { EnableAfterAutoStep(); }, std::move(stop)};
}

void RpePage::ShowStepRowResult(const AutoResultRow& row) {
  ShowAutoRowResultInVerdictColours(row);
}

std::u16string RpePage::StepSummary() {
  const int type = GetLimitType();
  // A stored limit type without a format of its own has no summary.
  if (type != kSetZ && type != kSetL && type != kStandardLimit) return {};
  const bool computed = type == kSetZ || type == kSetL;
  const std::u16string params = rpeParams_ ? rpeParams_->Text() : std::u16string();
  if (layout_.fourWire) {
    std::u16string text = TabText(modeTab_.ref()) + u", " + TabText(limitTab_);
    if (computed) text += u", " + params;
    return text;
  }
  // A space after each comma in every form: the pairs run together into
  // one word otherwise.
  if (computed) {
    return TabText(currentTab_.ref()) + u", " + TabText(modeTab_.ref()) + u", " + TabText(limitTab_) + u", " + params;
  }
  return TabText(currentTab_.ref()) + u", " + TabText(modeTab_.ref()) + u", " + TabText(limitTab_);
}

// ---- RPE 4-wire ---------------------------------------------------------------------

bool Rpe4WireUI::RefusesTimedStep() { return mode_ == 1 && GetTimerValue() > kLongestHighRangeStep; }

Rpe4WireStepParams Rpe4WireUI::StepParams() {
  Rpe4WireStepParams p;
  p.mode = mode_;
  if (p.mode == 1) {
    p.testTime = GetTimerValue();
    p.timerPreset = GetTimerButton();
  }
  p.limitType = GetLimitType();
  switch (p.limitType) {
    case kSetZ:
      if (zLineLimit_) p.limit = zLineLimit_->GetValue();
      KeepFuseAndSection(*this, p);
      break;
    case kSetL:
      KeepConductor(*this, p);
      break;
    case kStandardLimit:
      p.limit = limit_->GetValue();
      p.limitPreset = limit_->GetSelectedPreset();
      break;
    default:
      break;
  }
  return p;
}

void Rpe4WireUI::BeginAutoStepCreation() {
  ReturnToStepList = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ResetMeasurementResult(*box_);
  valueField_.Clear();
}

void Rpe4WireUI::ApplyStepParams(const AutoStep& step) {
  Rpe4WireStepParams p;
  if (!step.ReadParams(p)) return;
  SetMeasureMode(p.mode);
  if (p.mode == 1) {
    if (p.timerPreset >= 0 && p.timerPreset <= 3) timerEditor_->SetPresetValue(p.timerPreset, p.testTime);
    timerButton_->ShowTimerBox();
    timerButton_->ApplyEditorValue();
  } else {
    timerButton_->HideTimerBox();
  }
  SetLimitType(p.limitType);
  switch (p.limitType) {
    case kSetZ:
      // The step keeps no Z-line preset: the fuse type stands in for it.
      ApplyPreset(zLineLimit_, p.fuseType, p.limit);
      if (IsFuseType(p.fuseType)) ApplyPreset(NominalControl(p.fuseType), p.ratedPreset, p.ratedCurrent);
      SetFuseType(p.fuseType);
      ApplyPreset(areaLimit_.ref(), p.sectionPreset, p.section);
      limit_->SetValue(ComputeFuseLimit());
      CheckLimitBeforeStart();
      SetRadioButtonContentById(limitTab_, 179);
      break;
    case kSetL:
      ApplyPreset(lengthLimit_.ref(), p.lengthPreset, p.length);
      ApplyPreset(areaLimit_.ref(), p.sectionPreset, p.section);
      SetConductorMaterial(p.material);
      limit_->SetValue(ComputeConductorLimit());
      SetRadioButtonContentById(limitTab_, 179);
      break;
    case kStandardLimit:
      ApplyPreset(limit_.ref(), p.limitPreset, p.limit);
      break;
    default:
      break;
  }
  ShowLimitText();
}

void Rpe4WireUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  ReturnToStepList = false;
  TabsReenable = editable;
  KeepEditedStep(step);
  if (step) ApplyStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  SelectMeasurementTab();
}

void Rpe4WireUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps([] { SendBoardFrame(frames::kRpe4PageStop); }), ReturnToStepList, [this] {
    if (const std::shared_ptr<AutoStep> step = EditedStep()) step->WriteParams(StepParams());
    KeepEditedStep(nullptr);
  });
}

void Rpe4WireUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The row applies the step to the live page: its own settings come back
  // when it is next shown outside the AUTO modes.
  PageReloadFlags[kPageId] = 1;
  ApplyStepParams(step);
  ShowStepRowResult(row);
  SetAutoRowParameters(row, StepSummary());
}

// ---- RPE 2-wire ---------------------------------------------------------------------

bool Rpe2WireUI::RefusesTimedStep() {
  return mode_ == 1 && range_ == 1 && GetTimerValue() > kLongestHighRangeStep;
}

Rpe2WireStepParams Rpe2WireUI::StepParams() {
  Rpe2WireStepParams p;
  p.testCurrent = range_;
  p.mode = mode_;
  if (p.mode == 1) {
    p.testTime = GetTimerValue();
    p.timerPreset = GetTimerButton();
  }
  p.limitType = GetLimitType();
  switch (p.limitType) {
    case kSetZ:
      if (zLineLimit_) {
        p.limit = zLineLimit_->GetValue();
        p.limitPreset = zLineLimit_->GetSelectedPreset();
      }
      KeepFuseAndSection(*this, p);
      break;
    case kSetL:
      KeepConductor(*this, p);
      break;
    case kStandardLimit:
      if (const Ref<SetLimit> active = LimitControl()) {
        p.limit = active->GetValue();
        p.limitPreset = active->GetSelectedPreset();
      }
      break;
    default:
      break;
  }
  return p;
}

void Rpe2WireUI::BeginAutoStepCreation() {
  ReturnToStepList = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ShowElement(leadsCompensatedText_, false);
  valueField_.Clear();
}

void Rpe2WireUI::ApplyAutoStepParams(const AutoStep& step) {
  Rpe2WireStepParams p;
  if (!step.ReadParams(p)) return;
  ApplyStepSettings(p);
  ApplyStepControls(p);
  ApplyStepLimit(p);
  // Last, the range button's own handler, as if it had been clicked.
  if (p.testCurrent == 1) {
    On25AClick(nullptr, EventArgs());
  } else if (p.testCurrent == 0) {
    On200mAClick(nullptr, EventArgs());
  }
}

void Rpe2WireUI::ApplyStepSettings(const Rpe2WireStepParams& p) {
  // The settings in memory; the compensation records come afresh from the
  // store, the step holds none of them.
  SetIntSettingValue(kModeSetting, p.mode);
  SetIntSettingValue(kStepTimeSetting, p.testTime);
  for (int id : {kComp25ASetting, kComp200mASetting}) ReadIntSetting(id);
  for (int id : {kCompValue25ASetting, kCompValue200mASetting}) ReadFloatSetting(id);
  SetIntSettingValue(kRangeSetting, p.testCurrent);
  SetFloatSettingValue(kLimitSetting, p.limit);
  SetIntSettingValue(layout_.limitTypeSetting, p.limitType);
  SetIntSettingValue(layout_.fuseTypeSetting, p.fuseType);
  SetIntSettingValue(layout_.materialSetting, p.material);
}

void Rpe2WireUI::ApplyStepControls(const Rpe2WireStepParams& p) {
  ApplyPreset(lengthLimit_.ref(), p.lengthPreset, p.length);
  ApplyPreset(areaLimit_.ref(), p.sectionPreset, p.section);
  // The Z-line control takes the step's limit preset and value in both limit
  // types that store one.
  ApplyPreset(zLineLimit_, p.limitPreset, p.limit);
  if (IsFuseType(p.fuseType)) ApplyPreset(NominalControl(p.fuseType), p.ratedPreset, p.ratedCurrent);

  SetCurrentRange(p.testCurrent == 1 ? 1 : 0);
  SetMeasureMode(p.mode);
  SetCompensationMode();
  if (p.mode == 1) {
    if (p.timerPreset >= 0 && p.timerPreset <= 3) timerEditor_->SetPresetValue(p.timerPreset, p.testTime);
    timerButton_->ApplyEditorValue();
    timerButton_->ShowTimerBox();
  } else {
    timerButton_->HideTimerBox();
  }
  compensatedDisplay_ = IntSetting(CompensationOnSetting()) != 0;
  ShowCompensatedText();

  for (const Ref<SetLimit>& c : {areaLimit_.ref(), lengthLimit_.ref(), zLineLimit_}) {
    if (c) c->ReselectSavedPreset();
  }
  if (zLineLimit_) {
    zLineLimit_->CommitValue();
    zLineLimit_->Refresh();
  }
  SetConductorMaterial(p.material);
  if (IsFuseType(p.fuseType)) SetFuseType(p.fuseType);
  SetLimitType(p.limitType);
}

void Rpe2WireUI::ApplyStepLimit(const Rpe2WireStepParams& p) {
  const Ref<SetLimit> standard = range_ == 1 ? limit25A_ : limit200mA_;
  switch (p.limitType) {
    case kSetZ:
    case kSetL:
      if (const Ref<SetLimit> active = LimitControl()) {
        active->SetValue(p.limitType == kSetZ ? ComputeFuseLimit() : ComputeConductorLimit());
        active->Refresh();
      }
      ShowLimitText();
      break;
    case kStandardLimit:
      ApplyPreset(standard, p.limitPreset, p.limit);
      break;
    default:
      break;
  }
  ShowElement(LimitControl(), false);

  ReadFloatSetting(kLoopOffsetSetting);
  ColourCalTab(IntSetting(CompensationOnSetting()) != 0);
  // The result box and its ranges for the step's range, configured in place.
  ConfigureResultDisplay();
  ResetMeasurementResult(*box_);
  if (range_ == 1 && (p.limitType == kSetZ || p.limitType == kSetL)) {
    timerButton_->SetIsEnabled(false);
    SetMeasureMode(0);
  } else {
    timerButton_->SetIsEnabled(true);
  }
  box_->LinkStatusIcon(statusIcon_);
  RememberedLimitType = p.limitType;
  ShowLimitText();
  if (p.limitType == kSetZ || p.limitType == kSetL) {
    SetRadioButtonContentById(limitTab_, 179);
    if (const Ref<SetLimit> active = LimitControl()) active->SetValueButtonText(179);
  } else if (p.limitType == kStandardLimit && standard) {
    standard->Refresh();
    ShowElement(standard, true);
    ShowElement(standard == limit25A_ ? limit200mA_ : limit25A_, false);
  }
}

void Rpe2WireUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  ReturnToStepList = false;
  TabsReenable = editable;
  KeepEditedStep(step);
  if (step) ApplyAutoStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  ShowMeasurementTab();
}

void Rpe2WireUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps([this] { StopMeasurement(); }), ReturnToStepList, [this] {
    if (const std::shared_ptr<AutoStep> step = EditedStep()) step->WriteParams(StepParams());
    KeepEditedStep(nullptr);
  });
}

void Rpe2WireUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The row applies the step to the live page: its own settings come back
  // when it is next shown outside the AUTO modes.
  PageReloadFlags[kPageId] = 1;
  KeepEditedStep(std::make_shared<AutoStep>(step));
  ApplyAutoStepParams(step);
  ShowStepRowResult(row);
  SetAutoRowParameters(row, StepSummary());
}

}  // namespace continuity

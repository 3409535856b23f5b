// The HV flash page as editor and executor of auto-test steps: creating a
// step (BURN is no step: mode 9 becomes manual), loading a stored one for a
// run or for editing, completing it, and the step's row in the AUTO menu's
// step list. A step changes the page's in-memory settings only.
//
// Threads: the UI thread; the row builder may also run on the save thread
// when the AUTO menu redraws, so the kept step carries its own lock
// (KeptAutoStep).
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/program_state.h"

namespace insulation {

using platform::ui::RadioButton;
using platform::ui::Ref;

std::shared_ptr<AutoStep> HVFlashUI::KeptStep() { return keptStep_.Get(); }

HvFlashStepParams HVFlashUI::StepParams() {
  HvFlashStepParams p;
  p.mode = IntSetting(kModeSetting);
  p.testVoltage = utest_->GetValue();
  p.testVoltagePreset = utest_->GetSelectedPreset();
  p.tripLimit = limit_->GetValue();
  p.tripLimitPreset = limit_->GetSelectedPreset();
  p.testTime = GetTimerValue();
  p.timerPreset = GetTimerButton();
  p.currentShown = IntSetting(kCharSetting);
  return p;
}

AutoStepPage HVFlashUI::AutoSteps(std::function<void()> stop) {
  return {autoComplete_, autoLabel_, [this] { EnableTabs(); }, std::move(stop)};
}

void HVFlashUI::BeginAutoStepCreation() {
  NewStep = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  if (mode_ == kHvBurn) SetMode(kHvManual);
}

void HVFlashUI::ApplyStepParams(const AutoStep& step) {
  HvFlashStepParams p;
  if (!step.ReadParams(p)) return;
  SetMode(p.mode);
  const Ref<UISetTimer> editor = mode_ == kHvRamp75 ? editor75_.ref() : editor50_.ref();
  editor->SetPresetValue(p.timerPreset, p.testTime);
  StoreIntSetting(kTimeSetting, GetTimerValue(), false);
  ShowTimerBoxByMode();
  SetCharacteristic(p.currentShown);
  limit_->SelectPreset(p.tripLimitPreset);
  limit_->SetPresetValue(p.tripLimitPreset, p.tripLimit);
  limit_->Refresh();
  utest_->SelectPreset(p.testVoltagePreset);
  utest_->SetPresetValue(p.testVoltagePreset, p.testVoltage);
  utest_->Refresh();
}

void HVFlashUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  TabsReenable = editable;
  keptStep_.Keep(step);
  NewStep = false;
  if (step) ApplyStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  SelectMeasurementTab();
}

void HVFlashUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps([this] { StopMeasurement(); }), NewStep, [this] {
    if (const std::shared_ptr<AutoStep> step = keptStep_.Take()) step->WriteParams(StepParams());
  });
}

void HVFlashUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The row applies the step to the live page: its own settings come back
  // when it is next shown outside the AUTO modes.
  PageReloadFlags[kPageId] = 1;
  ApplyStepParams(step);
  ShowAutoRowResultInVerdictColours(row);
  const auto pair = [](const Ref<RadioButton>& tab) { return tab->Text() + u":" + tab->Content(); };
  // A space after each comma, as the other functions' step lines have.
  std::u16string text = pair(modeTab_.ref()) + u", U:" + utestTab_->Content();
  if (mode_ != kHvBurn) {
    text += u", " + pair(limitTab_.ref()) + u", " + itcharTab_->Text() + u":" + charContent_->Text();
  }
  SetAutoRowParameters(row, text);
}

}  // namespace insulation

// The insulation page as editor and executor of auto-test steps: creating a
// step, loading a stored one for a run or for editing, completing it, and the
// step's row in the AUTO menu's step list. A step changes the page's
// in-memory settings only; the reload flag brings the page's own settings
// back the next time it is shown outside the AUTO modes.
//
// Threads: the UI thread; the row builder may also run on the save thread
// when the AUTO menu redraws, so the kept step carries its own lock
// (KeptAutoStep).
#include "measure/insulation/riso_ui.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/program_state.h"

namespace insulation {

using platform::ui::Ref;
using platform::ui::RadioButton;

std::shared_ptr<AutoStep> RisoUI::KeptStep() { return keptStep_.Get(); }

RisoStepParams RisoUI::StepParams() {
  RisoStepParams p;
  p.mode = IntSetting(kModeSetting);
  p.testTime = GetTimerValue();
  p.timerPreset = GetTimerButton();
  p.testVoltage = IntSetting(kVoltageSetting);
  p.limit = limit_->GetValue();
  p.limitPreset = limit_->GetSelectedPreset();
  return p;
}

AutoStepPage RisoUI::AutoSteps(std::function<void()> stop) {
  return {autoComplete_, autoLabel_, [this] { EnableTabs(); }, std::move(stop)};
}

void RisoUI::BeginAutoStepCreation() {
  NewStep = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  currentField_.Clear();
}

void RisoUI::ApplyStepParams(const AutoStep& step) {
  RisoStepParams p;
  if (!step.ReadParams(p)) return;
  SetMode(p.mode);
  timerEditor_->SetPresetValue(p.timerPreset, p.testTime);
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_[kTimerSetting] = Setting(kTimerSetting, GetTimerValue());
  }
  ShowTimerBoxByMode();
  limit_->SelectPreset(p.limitPreset);
  limit_->SetPresetValue(p.limitPreset, p.limit);
  limit_->Refresh();
  SetTestVoltage(p.testVoltage);
}

void RisoUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  HideVerdictImages();
  SetButtonContentById(autoComplete_, 337);
  TabsReenable = editable;
  keptStep_.Keep(step);
  NewStep = false;
  if (step) ApplyStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  SelectMeasurementTab();
}

void RisoUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps([this] { StopMeasurement(); }), NewStep, [this] {
    if (const std::shared_ptr<AutoStep> step = keptStep_.Take()) step->WriteParams(StepParams());
  });
}

void RisoUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The row applies the step to the live page: its own settings come back
  // when it is next shown outside the AUTO modes.
  PageReloadFlags[kPageId] = 1;
  ApplyStepParams(step);
  ShowAutoRowResultInVerdictColours(row);
  const auto pair = [](const Ref<RadioButton>& tab) { return tab->Text() + u":" + tab->Content(); };
  // A space after each comma, as the other functions' step lines have: the
  // pairs run together into one word otherwise.
  SetAutoRowParameters(row, pair(modeTab_.ref()) + u", U:" + voltageTab_->Content() + u", " + pair(limitTab_.ref()));
}

}  // namespace insulation

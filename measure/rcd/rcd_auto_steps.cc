// The RCD page as editor and executor of auto-test steps: creating a step,
// loading a stored one for a run or for editing, completing it, and the
// step's row in the AUTO menu's step list. A step changes the page's
// in-memory settings only.
//
// Threads: the UI thread; the row builder may also run on the save thread
// when the AUTO menu redraws, so the kept step carries its own lock
// (KeptAutoStep).
#include "measure/rcd/rcd_page.h"
#include "measure/rcd/rcd_rules.h"
#include "shell/pages.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"

namespace rcd {

using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// Sent once more after the page's own stop when a step is completed.
constexpr std::string_view kStepStopFrame = ">01E299::252\r\n";

}  // namespace

std::shared_ptr<AutoStep> RCDUI::KeptStep() { return keptStep_.Get(); }

RcdStepParams RCDUI::StepParams() {
  RcdStepParams p;
  p.type = IntSetting(kTypeSetting);
  p.nominalCurrent = IntSetting(kIdnSetting);
  p.measurement = IntSetting(kModeSetting);
  p.polarity = IntSetting(kPolaritySetting);
  if (delay_) {
    p.limit = delay_->GetValue();
    p.limitPreset = delay_->GetSelectedPreset();
  }
  return p;
}

AutoStepPage RCDUI::AutoSteps(std::function<void()> stop) {
  return {autoComplete_, autoLabel_, [this] { EnableTabs(); }, std::move(stop)};
}

void RCDUI::BeginAutoStepCreation() {
  stepBeingCreated_ = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ClearAutoFields();
  ResetMeasurementResult(*box_);
  ramp_.Clear();
}

void RCDUI::ApplyStepParams(const AutoStep& step) {
  RcdStepParams p;
  if (!step.ReadParams(p)) return;
  SetType(p.type);
  SetPolarity(p.polarity);
  SetMode(p.measurement);
  // Mode 5 runs both polarities itself: no polarity tab.
  ShowElement(polTab_.ref(), p.measurement != kAutoMode);
  SetIdn(p.nominalCurrent);
  PrepareResultArea();
  if (delay_) {
    delay_->SelectPreset(p.limitPreset);
    delay_->SetPresetValue(p.limitPreset, p.limit);
  }
}

void RCDUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  TabsReenable = editable;
  stepBeingCreated_ = false;
  keptStep_.Keep(step);
  if (step) ApplyStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  ShowMeasurementView();
}

void RCDUI::CompleteAutoStep() {
  const auto stop = [this] {
    StopMeasurement();
    SendRcdFrame(kStepStopFrame);
    ShowElement(readyText_, false);
  };
  FinishAutoStep(AutoSteps(stop), stepBeingCreated_, [this] {
    if (const std::shared_ptr<AutoStep> step = keptStep_.Take()) step->WriteParams(StepParams());
  });
}

void RCDUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The row applies the step to the live page: its own settings come back
  // when it is next shown outside the AUTO modes.
  PageReloadFlags[kPageId] = 1;
  ApplyStepParams(step);
  ShowAutoRowResultInVerdictColours(row);
  std::u16string typeValue = typeTabContent_->Text();
  if (typeTabContentS_->IsVisible()) typeValue += u"S";
  std::u16string modeValue = tabContentBox_->Text();
  const int mode = GetMode();
  if (mode == kRampMode) modeValue += u" " + std::u16string(GetText(77));
  std::u16string text = typeTab_->Text() + u":" + typeValue + u", " + idnTab_->Text() + u":" + idnTab_->Content() +
                        u", " + modeTab_->Text() + u":" + modeValue;
  if (mode != kAutoMode) text += u", " + polTab_->Text() + u":" + polTab_->Content();
  SetAutoRowParameters(row, text);
}

}  // namespace rcd

// The phase rotation page: the three line voltages while idle, the sequence
// test on START, and its result record.
#include <string_view>

#include "instrument/run_control.h"
#include "measure/supply/phase_results.h"
#include "measure/supply/phase_step_params.h"
#include "measure/supply/supply_pages.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/board_link.h"
#include "shell/date_time.h"
#include "shell/hard_keys.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
#include "shell/messages.h"
#include "store/language.h"
#include "store/program_state.h"

namespace supply {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Visibility;

namespace {

constexpr std::string_view kArmFrame = ">01S399::011\r\n";
constexpr std::string_view kStartFrame = ">01S300::249\r\n";
constexpr std::string_view kEndFrame = ">01E399::253\r\n";
constexpr int kExpectedSequence = 1;

void Send(std::string_view frame) { ::BoardLink().SendText(frame); }

}  // namespace

HResult Rot3PUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementTab_, u"Measurement")
      .Required(referenceTab_, u"PhaseReference")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(imPage_, u"ImPage")
      .Required(leftPhase_, u"LeftPhase")
      .Required(rightPhase_, u"RightPhase")
      .Required(header_, u"Header")
      .Required(ul12Label_, u"UL12")
      .Required(ul23Label_, u"UL23")
      .Required(ul31Label_, u"UL31")
      .Required(ul12Result_, u"UL12Result")
      .Required(ul23Result_, u"UL23Result")
      .Required(ul31Result_, u"UL31Result")
      .Required(rotL1N_, u"RotL1N")
      .Required(rotL2N_, u"RotL2N")
      .Required(rotL3N_, u"RotL3N")
      .Required(box_, u"rezultat")
      .Required(readyText_, u"ReadyText")
      .Required(autoComplete_, u"AUTOComplete")
      .Required(autoLabel_, u"MeasurementAUTOLabel")
      .Required(dateTime_, u"DateTime")
      .Required(progress_, u"progressBar")
      .Required(timerBox_, u"TimerBox");
  return bind.Result();
}

HResult Rot3PUI::OnLoaded() {
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  autoComplete_->Click().Add(Delegate::Bind(this, &Rot3PUI::OnCompleteClick));
  parametersEditable_ = false;
  measurementTab_->Checked().Add(Delegate::Bind(this, &Rot3PUI::OnMeasurementChecked));
  measurementTab_->Unchecked().Add(Delegate::Bind(this, &Rot3PUI::OnMeasurementUnchecked));
  referenceTab_->Checked().Add(Delegate::Bind(this, &Rot3PUI::OnReferenceChecked));
  referenceTab_->Unchecked().Add(Delegate::Bind(this, &Rot3PUI::OnReferenceUnchecked));
  leftPhase_->Click().Add(Delegate::Bind(this, &Rot3PUI::OnLeftClick));
  rightPhase_->Click().Add(Delegate::Bind(this, &Rot3PUI::OnRightClick));

  // The fields in the order UL12, UL31, UL23 with their units RotL1N,
  // RotL2N, RotL3N: below 360 V "<360", above 460 V ">460".
  ValueField* fields[] = {&ul12_, &ul31_, &ul23_};
  const platform::ui::Ref<platform::ui::TextBlock> units[] = {rotL1N_, rotL2N_, rotL3N_};
  const platform::ui::Ref<platform::ui::TextBlock> values[] = {ul12Result_, ul31Result_, ul23Result_};
  for (int i = 0; i < 3; ++i) {
    fields[i]->AttachElement(units[i]);
    fields[i]->Bind(193.0f, 273.0f, 0, values[i]);
    fields[i]->AddRange(360.0f, 460.0f, 0, 0, 1.0f, u"%.0f");
  }

  box_->SetTextMode(12);
  ResetMeasurementResult(*box_);
  box_->SetTextMode(10);

  settings_.Read(kReferenceSetting);
  SetReference(settings_.Value(kReferenceSetting));
  leftPhase_->SetIsChecked(reference_ == 0);
  rightPhase_->SetIsChecked(reference_ == 1);
  // Nothing shows the reference tab again: the reference changes only with a
  // loaded auto-test step.
  referenceTab_->SetVisibility(Visibility::Collapsed);
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

HResult Rot3PUI::OnMeasurementChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  measurementPage_->SetVisibility(Visibility::Visible);
  ClearDisplay();
  return platform::S_OK;
}

HResult Rot3PUI::OnMeasurementUnchecked(Element*, const EventArgs&) {
  measurementPage_->SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

HResult Rot3PUI::OnReferenceChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  imPage_->SetVisibility(Visibility::Visible);
  if (reference_ == 0) leftPhase_->SetIsChecked(true);
  if (reference_ == 1) rightPhase_->SetIsChecked(true);
  return platform::S_OK;
}

HResult Rot3PUI::OnReferenceUnchecked(Element*, const EventArgs&) {
  imPage_->SetVisibility(Visibility::Collapsed);
  settings_.SetAndWrite(kReferenceSetting, reference_);
  return platform::S_OK;
}

HResult Rot3PUI::OnLeftClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetReference(0);
  return platform::S_OK;
}

HResult Rot3PUI::OnRightClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetReference(1);
  return platform::S_OK;
}

HResult Rot3PUI::OnCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

void Rot3PUI::SetReference(int value) {
  reference_ = value;
  // A value no table lists leaves the content empty.
  referenceTab_->SetContent(value == 0 ? u"1.2.3" : value == 1 ? u"2.1.3" : u"");
}

void Rot3PUI::ClearDisplay() {
  ResetMeasurementResult(*box_);
  ul12_.Clear();
  ul23_.Clear();
  ul31_.Clear();
}

void Rot3PUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void Rot3PUI::OnPageEntered() {
  ClearDisplay();
  parametersEditable_ = true;
  EnableButtons();
}

// After a step was loaded the page shows its own reference again.
void Rot3PUI::ReloadParameters() {
  settings_.Read(kReferenceSetting);
  SetReference(settings_.Value(kReferenceSetting));
}

void Rot3PUI::ApplyPageLanguage() { ApplyPageTexts(kPageId, *this); }

void Rot3PUI::OnShow() {
  readyText_->SetVisibility(Visibility::Collapsed);
  ClearDisplay();
  SelectMeasurementTab();
  if (AutoEditMode) return;
  Send(kArmFrame);
  instrument::StartBoardPolling();
}

// The board reports the phases present or missing (300, 301) to the page
// shown; while the save or recall pages were shown, its reports went there
// and were lost, and START kept the supply state from before. The board is
// armed again so that it reports the phases as they are now. The result
// stays with the voltages measured for it: polling, which would replace
// them, goes on only where the page shows no result, as after its show.
void Rot3PUI::OnPageReturned() {
  if (AutoEditMode || instrument::Run().MeasurementRunning) return;
  Send(kArmFrame);
  if (!box_->HasValue()) instrument::StartBoardPolling();
}

bool Rot3PUI::StartRun() {
  instrument::StopBoardPolling();
  StartMeasurement();
  return true;
}

bool Rot3PUI::StopRun() {
  // The page ends its run itself; a stop only ends the polling and the
  // display of the run, without a stop frame.
  instrument::Run().StopRequested = false;
  instrument::StopBoardPolling();
  OnMeasurementEnded();
  ::SetIndicatorOn(1);
  return true;
}

void Rot3PUI::StartMeasurement() {
  if (AutoRunMode) OnShow();
  PlayButtonSound();
  ClearDisplay();
  SelectMeasurementTab();
  ::SetIndicatorOff(1);
  readyText_->SetVisibility(Visibility::Collapsed);
  platform::Sleep(100);
  Send(kStartFrame);
  instrument::StopBoardPolling();
  ResultSaved = false;
}

void Rot3PUI::OnMeasurementEnded() {
  instrument::StopBoardPolling();
  EnableButtons();
  ::SetIndicatorOn(1);
  instrument::Run().MeasurementRunning = false;
  if (!box_->HasValue()) {
    // The run waits for the sequence: without it, a board gone quiet is
    // said not to answer.
    instrument::ReportUnansweredEnd();
    PlayButtonSound();
  }
  readyText_->SetVisibility(SupplyOk ? Visibility::Visible : Visibility::Collapsed);
  if (AutoRunMode) {
    DisableButtons();
    ContinueAutoTest(10);
  }
}

void Rot3PUI::ShowSequence(int code) { ShowPhaseSequence(*box_, code, kExpectedSequence); }

void Rot3PUI::ShowLatestVoltages() {
  ul12_.SetValue(value300_, false);
  ul31_.SetValue(value302_, false);
  ul23_.SetValue(value301_, false);
}

void Rot3PUI::OnBoardResult(instrument::BoardMessage message) {
  if (message.Letter() != 'R') return;
  switch (message.GetCode()) {
    case 300:
      value300_ = message.GetFloatValue().value_or(value300_);
      break;
    case 301:
      value301_ = message.GetFloatValue().value_or(value301_);
      break;
    case 302:
      value302_ = message.GetFloatValue().value_or(value302_);
      if (!instrument::Run().MeasurementRunning) ShowLatestVoltages();
      break;
    case 303:
    case 304:
    case 305: {
      const int code = message.GetCode();
      ShowSequence(code == 303 ? 2 : code == 304 ? 0 : 1);
      ShowLatestVoltages();
      OnMeasurementEnded();
      if (code == 305) {
        PlayGoodResultSound();
      } else {
        PlayBadResultSound();
      }
      break;
    }
    default:
      break;
  }
}

void Rot3PUI::OnBoardMessage(const instrument::BoardMessage& message) {
  SelectMeasurementTab();
  const int code = message.GetCode();
  switch (code) {
    case 300:
      SupplyOk = true;
      readyText_->SetVisibility(Visibility::Visible);
      break;
    case 301:
      SupplyOk = false;
      readyText_->SetVisibility(Visibility::Collapsed);
      break;
    case 302:
      if (platform::ui::Ref<WarningMessage> w = WarningOverlay()) {
        w->RefreshOkButton();
        w->SetWarningHeader();
        w->SetText(GetText(225));
        w->SetVisibility(Visibility::Visible);
      }
      MessageShown = true;
      break;
    case 303:
    case 304:
    case 305:
    case 306:
      if (platform::ui::Ref<WarningMessage> w = WarningOverlay()) {
        w->Show(PageSlot(kPageId), code, GetText(241 + (code - 303)));
        w->SetVisibility(Visibility::Visible);
      }
      break;
    case 398:
      if (platform::ui::Ref<WarningMessage> w = WarningOverlay()) w->Hide();
      MessageShown = false;
      break;
    default:
      break;
  }
}

bool Rot3PUI::OnExitKey() {
  return ExitToMeasurementTab(*measurementTab_, [this] { SelectMeasurementTab(); }, AutoSteps(), parametersEditable_,
                              creatingNewStep_);
}

void Rot3PUI::StopMeasurement() {
  instrument::StopBoardPolling();
  Send(kEndFrame);
}

bool Rot3PUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  PhaseValues v;
  v.resultText = box_->GetResultText();
  v.ul12Text = ul12_.GetValueText();
  v.ul23Text = ul23_.GetValueText();
  v.ul31Text = ul31_.GetValueText();
  v.referenceText = referenceTab_->Content();
  v.sequence = static_cast<float>(static_cast<int>(box_->GetDisplayedValue()));
  v.ul12 = ul12_.GetDisplayedValue();
  v.ul23 = ul23_.GetDisplayedValue();
  v.ul31 = ul31_.GetDisplayedValue();
  v.reference = reference_;
  auto record = std::make_unique<PHASEROTResults>(v, customer);
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), kPhaseType);
}

void Rot3PUI::BeginAutoStepCreation() {
  creatingNewStep_ = true;
  ShowAutoStepCreation(AutoSteps(), kPageId);
  SelectMeasurementTab();
  ClearDisplay();
}

void Rot3PUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  SetButtonContentById(autoComplete_, 337);
  parametersEditable_ = editable;
  creatingNewStep_ = false;
  autoStep_.Keep(step);
  PhaseRotStepParams params;
  if (step && step->ReadParams(params)) {
    // The record in memory follows the shown reference (nothing is written
    // in the AUTO modes), so an edited step keeps the reference it holds.
    settings_.Set(kReferenceSetting, params.rotation);
    SetReference(params.rotation);
  }
  SelectMeasurementTab();
  ShowLoadedAutoStep(
      AutoSteps(), editable, [this] { ClearDisplay(); }, [this] { DisableButtons(); });
  SelectMeasurementTab();
}

void Rot3PUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps(), creatingNewStep_, [this] {
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

std::optional<AutoStepParams> Rot3PUI::CurrentStepParams() {
  PhaseRotStepParams params;
  params.rotation = settings_.Value(kReferenceSetting);
  return params;
}

// A phase step has no parameter line: the page applies nothing and fills
// only the result.
void Rot3PUI::BuildAutoResultTexts(const AutoStep&, const AutoResultRow& row) {
  PageReloadFlags[kPageId] = 1;
  ShowAutoRowResult(row, [&row](int state) { DressAutoRowResult(row, state); });
  SetAutoRowParameters(row, u"");
}

AutoStepPage Rot3PUI::AutoSteps() {
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, [this] { StopMeasurement(); }};
}

}  // namespace supply

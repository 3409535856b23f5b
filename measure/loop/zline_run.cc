// One loop run as the page sees it: the routines run control calls, the
// board's results and status codes, the adapter's codes, the verdict, the
// end of a run and the save of a result.
#include <cmath>
#include <limits>

#include "controls/page_utilities.h"
#include "instrument/loop_adapter_link.h"
#include "instrument/run_control.h"
#include "measure/loop/zline_page.h"
#include "measure/loop/zline_results.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/save_measurement.h"
#include "store/program_state.h"
#include "store/settings.h"

namespace loop {

using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr std::uint32_t kModeChangePauseMs = 20;
constexpr std::uint32_t kStartPauseMs = 100;
constexpr std::uint32_t kStopPauseMs = 30;
constexpr std::uint32_t kTabsPauseMs = 200;
constexpr int kPass = 1;

instrument::LoopAdapterLink* Link() { return instrument::GetLoopAdapterLink(); }

}  // namespace

void SendZlineFrame(std::string_view frame) {
  if (!frame.empty()) ::BoardLink().SendText(frame);
}

// ---- Run control's routines -------------------------------------------------------

bool StartZline(ZlineLoopUI& page) {
  // Leftovers of the last run must not end this one.
  instrument::MeasurementRun& run = instrument::Run();
  run.EndHandled = false;
  run.NoAnswerTicks = 0;
  run.StopRequested = false;
  page.OnMeasurementStarted();
  if (page.TakeModeChanged()) platform::Sleep(kModeChangePauseMs);
  platform::Sleep(kStartPauseMs);
  const int mode = page.GetMode();
  if (IsAdapterMode(mode)) {
    if (instrument::LoopAdapterLink* link = Link()) link->ArmMeasurement();
    return true;
  }
  SendZlineFrame(StartFrame(mode));
  return true;
}

bool StopZline(ZlineLoopUI& page) {
  if (instrument::DeferStop()) return true;
  const bool adapter = IsAdapterMode(page.GetLoadedMode());
  if (!adapter) SendZlineFrame(frames::kRunEnd);
  page.OnMeasurementEnded();
  platform::Sleep(kStopPauseMs);
  if (!adapter) ::SetIndicatorOn(1);
  if (instrument::LoopAdapterLink* link = Link()) link->ClearPending();
  instrument::AdapterStopRequested = true;
  return false;
}

bool ZlineLoopUI::StartRun() { return StartZline(*this); }
bool ZlineLoopUI::StopRun() { return StopZline(*this); }

void OnZlineResult(ZlineLoopUI& page, const instrument::BoardMessage& message) {
  if (IsAdapterMode(page.GetMode())) return;
  // A message without a number is no reading: its field keeps what it had,
  // and a loop value without one ends the run with no result.
  const std::optional<float> reading = message.GetFloatValue();
  const float v = reading.value_or(0.0f);
  const bool r = message.Letter() == 'R';
  switch (message.GetCode()) {
    case 500:
      if (r && reading) page.VoltageField().SetValue(v, false);
      break;
    case 501:
      if (!r) break;
      if (!reading) {
        page.SetLastLoopValue(std::numeric_limits<float>::quiet_NaN());
        page.AwaitResultEnd(false);
        instrument::Run().StopRequested = true;
        instrument::StopMeasurement();
        break;
      }
      page.SetLastLoopValue(v);
      // The board sends the loop's Ipsc, R, X and frequency after the loop
      // value, as one result: the run ends with its last line, so that
      // whatever is stored or judged at the end is this run's. The
      // time-based limits wait for the X to judge at all.
      page.AwaitResultEnd(true);
      if (!page.VerdictNeedsLoopRX()) page.OnLoopValue(v);
      break;
    case 503:
      if (!message.IsAckLetter() && reading) page.IpscField().SetValue(v, false);
      break;
    case 504:
      if (reading) page.SetLoopR(v);
      break;
    case 505:
      if (reading) page.SetLoopX(v);
      if (const float loop = page.LastLoopValue(); !std::isnan(loop)) page.OnLoopValue(loop);
      break;
    case 506:
      if (reading) page.SetFrequency(v);
      if (page.AwaitResultEnd(false)) {
        instrument::Run().StopRequested = true;
        instrument::StopMeasurement();
      }
      break;
    default:
      break;
  }
}

void PassMessageToZlinePage(ZlineLoopUI& page, instrument::BoardMessage& message) { page.OnBoardError(message); }

void ZlineLoopUI::OnBoardResult(instrument::BoardMessage message) { OnZlineResult(*this, message); }
void ZlineLoopUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToZlinePage(*this, message); }

// ---- Start, values, end --------------------------------------------------------------

void ZlineLoopUI::OnMeasurementStarted() {
  ShowElement(readyText_, false);
  PlayButtonSound();
  awaitingResultEnd_ = false;
  ResetMeasurementResult(*box_);
  ClearFields();
  SelectMeasurementTab();
  instrument::PollBoard();
  ResultSaved = false;
  instrument::StopBoardPolling();
  platform::Sleep(kTabsPauseMs);
  DisableButtons();
}

void ZlineLoopUI::OnLoopValue(float value) {
  if (!IsAdapterMode(loadedMode_)) value = value - compensation_.load();
  EvaluateLoopResult(value, loopR_, loopX_, voltage_.GetDisplayedValue());
}

LoopSelection ZlineLoopUI::CurrentSelection() {
  LoopSelection s;
  s.mode = mode_;
  s.limitType = limitType_;
  s.device = device_;
  if (const Ref<SetLimit> c = NominalCurrentControl(device_)) s.nominalCurrent = c->GetValue();
  if (mcbBreaking_) s.breakingCapacityKa = mcbBreaking_->GetValue();
  if (section_) s.section = section_->GetValue();
  if (conductors_) s.conductors = conductors_->GetValue();
  s.material = material_;
  s.insulation = insulation_;
  s.tripTimeSetting = tripTime_;
  s.nominalVoltage = NominalVoltageOf(NominalVoltageSetting());
  return s;
}

void ZlineLoopUI::EvaluateLoopResult(float z, float r, float x, float volts) {
  (void)volts;  // the verdict reads the nominal voltage, never the measured one
  // The loop is judged as the box shows it: a tick never stands beside
  // digits that would fail.
  const LoopVerdict verdict = EvaluateLoop(CurrentSelection(), box_->ValueAsShown(z), r, x);
  if (!verdict.known) return;
  box_->SetHasResult();
  if (!verdict.hasVerdict) {
    box_->ShowNeutral();
    ipsc_.SetValue(verdict.ipsc, false);
    box_->SetValueNoVerdict(z);
    box_->ShowNeutral();
    box_->SetOutcomeFlag(kPass);
    ShowElement(statusIcon_, false);
    return;
  }
  if (limitType_ == kLimitUt) {
    box_->SetValue(z, false);
    ipsc_.SetValue(verdict.ipsc, false);
  } else {
    box_->SetValueNoVerdict(z);
    ipsc_.SetValue(verdict.ipsc, false);
  }
  if (verdict.pass) {
    box_->ShowPass();
  } else {
    box_->ShowFail();
  }
}

void ZlineLoopUI::OnMeasurementEnded() {
  if (SupplyOk) ShowElement(readyText_, true);
  EnableButtons();
  instrument::Run().MeasurementRunning = false;
  const bool hasValue = box_->HasValue();
  // The run waits for the board's loop value: without it, a board gone quiet
  // is said not to answer (in the adapter modes the adapter measures).
  if (!hasValue && !IsAdapterMode(loadedMode_)) instrument::ReportUnansweredEnd();
  if (limitType_ != kLimitOff) {
    if (!hasValue) {
      PlayButtonSound();
    } else if (statusIcon_) {
      if (box_->GetOutcome() == kPass) {
        statusIcon_->ShowOk();
      } else {
        statusIcon_->ShowNotOk();
      }
    }
  } else if (hasValue) {
    PlayGoodResultSound();
  } else {
    // A run that measured nothing has no good result to announce.
    PlayButtonSound();
  }
  if (AutoRunMode) {
    DisableButtons();
    ContinueAutoTest(10);
  }
}

void ZlineLoopUI::StopMeasurement() {
  SendZlineFrame(frames::kSubModeEnd);
  SharedPortUse = 0;
  instrument::StopBoardPolling();
  if (instrument::LoopAdapterLink* link = Link()) link->SetAdapterMode(false);
}

// ---- Status codes --------------------------------------------------------------------

void ZlineLoopUI::ShowWarning(int textId) {
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->HideOkButton();
  w->SetWarningHeader();
  w->SetText(std::u16string(GetText2(textId)));
  w->SetVisibility(Visibility::Visible);
}

void ZlineLoopUI::ShowReady(bool ready) {
  SetTextBlockColor(readyText_, kTextWhite);
  SetTextBlockLinesById(readyText_, ready ? 209 : 208);
  ShowElement(readyText_, ready && !AutoEditMode);
  SupplyOk = ready;
}

namespace {

// The board's codes that stop the run with a warning: the warning first,
// then the stop; some clear the shown voltage and some start the board's
// polling again.
struct StopCode {
  int code;
  int textId;
  bool clearsVoltage;
  bool pollsAgain;
};
constexpr StopCode kStopCodes[] = {
    {503, 212, false, true}, {504, 216, false, true}, {505, 214, true, true},  {551, 226, true, false},
    {552, 227, true, false}, {554, 225, true, false}, {555, 225, true, false}, {556, 231, true, false},
};

const StopCode* FindStopCode(int code) {
  for (const StopCode& row : kStopCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

void ZlineLoopUI::OnBoardError(const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  if (code != 500 && code != 501 && code != 510) SelectMeasurementTab();
  if (const StopCode* row = FindStopCode(code)) {
    ShowWarning(row->textId);
    instrument::StopMeasurement();
    if (row->clearsVoltage) voltage_.Clear();
    if (row->pollsAgain) instrument::StartBoardPolling();
    return;
  }
  switch (code) {
    case 3: ShowWarning(228); break;
    case 500: OnSupplyReady(); break;
    case 501: ShowReady(false); break;
    case 502:
      instrument::Run().StopRequested = true;
      instrument::StopMeasurement();
      ShowWarning(225);
      instrument::StartBoardPolling();
      break;
    case 506: frequency_ = message.GetFloatValue().value_or(frequency_); break;
    case 510: ShowSupplyFault(); break;
    case 511: StopWithoutResult(); break;
    case 590: OnAdapterFault(); break;
    case 598: ShowAbortMessage(); break;
    default: break;
  }
}

void ZlineLoopUI::OnSupplyReady() {
  instrument::LoopAdapterLink* link = Link();
  if (link && link->Armed()) return;
  SupplyFault = false;
  ShowReady(true);
}

void ZlineLoopUI::ShowSupplyFault() {
  SupplyOk = false;
  SupplyFault = true;
  instrument::Run().BoardPollingOn = true;
  SetTextBlockColor(readyText_, kTextRed);
  SetTextBlockLinesById(readyText_, 218);
  ShowElement(readyText_, !AutoEditMode);
}

void ZlineLoopUI::StopWithoutResult() {
  // The box holds no value before the stop, so that the end of the run
  // announces no result.
  box_->ClearValueFlag();
  instrument::StopMeasurement();
  voltage_.Clear();
  ShowWarning(300);
  MessageShown = true;
  instrument::StartBoardPolling();
}

void ZlineLoopUI::OnAdapterFault() {
  if (!IsAdapterMode(mode_)) return;
  SoundsAllowed = false;
  instrument::StopMeasurement();
  ClearFields();
  ResetMeasurementResult(*box_);
  SoundsAllowed = true;
  SupplyOk = false;
  ShowElement(readyText_, false);
  ShowWarning(301);
  MessageShown = true;
}

void ZlineLoopUI::ShowAbortMessage() {
  // The by-code entry sets MessageShown itself, before the stop. The text is
  // copied: the overlay reads its header into the same buffer.
  const std::u16string text = GetText2(224);
  ShowMessage(9, 598, text);
  if (Ref<WarningMessage> w = WarningOverlay()) {
    w->SetVisibility(Visibility::Visible);
    w->SetWarningHeader();
  }
  instrument::StopMeasurement();
}

// ---- Save -------------------------------------------------------------------------------

bool ZlineLoopUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  ZlineValues v;
  v.result = box_->GetDisplayedValue();
  v.resultText = box_->GetResultText();
  v.mode = mode_;
  v.modeText = modeTab_->Content();
  v.uln = voltage_.GetDisplayedValue();
  v.ulnText = voltage_.GetValueText();
  v.ulpe = v.uln;
  v.ulpeText = v.ulnText;
  v.ipsc = ipsc_.GetDisplayedValue();
  v.ipscText = ipsc_.GetValueText();
  char16_t buf[64] = {};
  v.limit = zLoopLimit_->GetValue();
  v.limitText = zLoopLimit_->GetValueText(buf, 64);
  v.limitType = limitType_;
  if (v.limitType == kLimitOff) {
    v.limitTypeText = u"STD";
  } else if (v.limitType >= kLimitKa && v.limitType <= kLimitUt) {
    v.limitTypeText = GetText2(100 + v.limitType);
  }
  v.protType = device_;
  v.protTypeText = typeTab_ ? typeTab_->Content() : std::u16string();
  if (const Ref<SetLimit> c = NominalCurrentControl(device_)) {
    v.limitIn = c->GetValue();
    v.limitInText = c->GetValueText(buf, 64);
  }
  if (mcbBreaking_ && device_ <= kFuseaM) {
    v.limitIb = mcbBreaking_->GetValue();
    v.limitIbText = mcbBreaking_->GetValueText(buf, 64);
  }
  v.tTesIn = static_cast<float>(tripTime_.load());
  v.tSetText = std::u16string(TripTimeText(tripTime_));
  v.material = material_;
  v.materialText = std::u16string(MaterialText(material_));
  v.materialType = insulation_;
  v.materialTypeText = std::u16string(InsulationText(insulation_));
  if (section_) {
    v.section = section_->GetValue();
    v.sectionText = section_->GetValueText(buf, 64);
  }
  v.freq = frequency_;
  v.loopR = loopR_;
  v.loopX = loopX_;
  v.resultState = box_->GetOutcome();
  if (conductors_) {
    v.conductors = conductors_->GetValue();
    v.conductorsText = conductors_->GetValueText(buf, 64);
  }
  auto record = std::make_unique<ZLINEResults>(v, customer);
  auto job = std::make_unique<SaveJob>();
  job->record = std::move(record);
  job->action = PageSlot(kPageId);
  const bool started = StartSaveThread(std::move(job));
  // The whole number of the shown value goes to the box's outcome setter,
  // as the power page does; the shown text stays.
  box_->SetOutcome(static_cast<int>(box_->GetDisplayedValue()));
  return started;
}

}  // namespace loop

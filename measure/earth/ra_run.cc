// One earth resistance run as the page sees it: the routines run control
// calls, the board's results and status codes, the countdown, the end and
// verdict, and the save of a result.
#include <algorithm>
#include <mutex>

#include "controls/page_utilities.h"
#include "instrument/run_control.h"
#include "measure/earth/ra_page.h"
#include "measure/earth/ra_results.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

namespace earth {

using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr std::uint32_t kStopPauseMs = 80;
constexpr std::uint32_t kTickMs = 1000;
constexpr int kPass = 1;

// Guards the hand-over between a countdown and the page's one ticker.
std::mutex& TickerMutex() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

void SendRaFrame(std::string_view frame) { ::BoardLink().SendText(frame); }

// ---- Run control's routines -------------------------------------------------------

bool StartRa(RAMeasurement& page) {
  // Leftovers of the last run must not end this one.
  instrument::MeasurementRun& run = instrument::Run();
  run.EndHandled = false;
  run.NoAnswerTicks = 0;
  page.SetContactVoltageSeen(false);
  page.OnMeasurementStarted();
  return true;
}

bool StopRa(RAMeasurement& page) {
  if (instrument::DeferStop()) {
    platform::Sleep(kStopPauseMs);
    return true;
  }
  SendRaFrame(frames::kRunEnd);
  page.OnMeasurementEnded();
  platform::Sleep(kStopPauseMs);
  return false;
}

bool RAMeasurement::StartRun() { return StartRa(*this); }
bool RAMeasurement::StopRun() { return StopRa(*this); }

void RAMeasurement::OnMeasurementStarted() {
  ShowElement(progressCopy_, false);
  ShowElement(timerBoxCopy_, false);
  instrument::PollBoard();
  platform::Sleep(50);

  const int ul = ContactVoltageSetting();
  const int index = nominalCurrent_;
  const auto row = NominalCurrentOf(index);
  const Ref<SetLimit> limit = LimitControl(index);
  if (limit) limit->SetValue(RaLimit(ul, index));
  const RaDisplay display = RaRunDisplay();
  box_->Configure(0.0f, display.maximum, static_cast<float>(display.decimals), 1, limit);
  for (const RaRange& r : display.ranges) box_->AddRange(r.from, r.to, r.decimals, 1, 1.0f, r.format);

  SelectMeasurementTab();
  ShowElement(readyText_, false);
  instrument::StopBoardPolling();
  ResetMeasurementResult(*box_);
  uc_.Clear();
  DisableButtons();

  // A nominal current outside the list (an old database) starts nothing
  // rather than a wrong test.
  if (row) {
    SendRaFrame(ContactVoltageFrame(ul));
    platform::Sleep(200);
    SendRaFrame(row->startFrame);
  }
  ResultSaved = false;
}

void RAMeasurement::ShowResultValue(float ohm) { box_->SetValue(ohm, false); }

void OnRaResult(RAMeasurement& page, const instrument::BoardMessage& message) {
  // A message without a number is no reading: its fields and the result
  // stay as they are; the end of the run still ends it.
  const std::optional<float> v = message.GetFloatValue();
  switch (message.GetCode()) {
    case 500:
      if (!v) break;
      page.UlpeField().SetValue(*v, false);
      page.UlnField().SetValue(*v, false);
      break;
    case 502:
      if (v) page.ShowResultValue(*v);
      break;
    case 503:
      if (v) {
        page.UcField().SetValue(std::max(*v, 0.0f), false);
        page.SetContactVoltageSeen(true);
      }
      instrument::Run().StopRequested = true;
      instrument::StopMeasurement();
      break;
    case 506:
      if (v) page.SetFrequency(*v);
      break;
    default:
      break;
  }
}

void PassMessageToRaPage(RAMeasurement& page, instrument::BoardMessage& message) { page.OnBoardMessage(message); }

void RAMeasurement::OnBoardResult(instrument::BoardMessage message) { OnRaResult(*this, message); }
void RAMeasurement::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToRaPage(*this, message); }

// ---- Status codes ---------------------------------------------------------------------

void RAMeasurement::ShowWarningOf(const RaCodeAction& action) {
  Ref<WarningMessage> w = WarningOverlay();
  switch (action.warning) {
    case RaWarning::None:
      return;
    case RaWarning::ByCode:
      // The by-code entry sets MessageShown itself, before the stop. The
      // text is copied: the overlay reads its header into the same buffer.
      ShowMessage(9, 598, std::u16string(GetText2(action.textId)));
      if (w) w->SetWarningHeader();
      return;
    default:
      break;
  }
  if (!w) return;
  w->HideOkButton();
  if (action.warning == RaWarning::AutoHiding) {
    w->ShowWarningHeaderAutoHide();
  } else {
    w->SetWarningHeader();
  }
  if (action.warning == RaWarning::ContactLimit) {
    w->SetText(FormatTextArgument(GetText2(action.textId), ContactVoltageLimitText(ContactVoltageSetting())));
  } else {
    w->SetText(GetText2(action.textId));
  }
  w->SetVisibility(Visibility::Visible);
  if (action.warning == RaWarning::ContactLimit) w->StartAutoHide();
}

void RAMeasurement::OnBoardMessage(const instrument::BoardMessage& message) {
  const RaCodeAction a = RaCodeActionOf(message.GetCode());
  if (a.checksTab) SelectMeasurementTab();
  if (a.ready) {
    SetTextBlockColor(readyText_, kTextWhite);
    SetTextBlockLinesById(readyText_, 208);
    ShowElement(readyText_, true);
    SupplyOk = true;
    SupplyFault = false;
  }
  if (a.notReady) {
    ShowElement(readyText_, false);
    SupplyOk = false;
    SetTextBlockColor(readyText_, kTextWhite);
    SetTextBlockLinesById(readyText_, 208);
  }
  if (a.notReadyWarning) {
    SupplyOk = false;
    SupplyFault = true;
    SetTextBlockColor(readyText_, kTextRed);
    SetTextBlockLinesById(readyText_, 302);
    ShowElement(readyText_, true);
  }
  if (a.countdown) {
    if (!instrument::Run().MeasurementRunning) {
      PlayDisabledSound();
    } else if (const auto countdown = RaCountdown(message.GetFloatValue().value_or(0.0f))) {
      StartCountdown(*countdown);
    }
  }
  if (!a.warningAfterStop) ShowWarningOf(a);
  if (a.stops) instrument::StopMeasurement();
  if (a.warningAfterStop) ShowWarningOf(a);
  if (a.messageShownAfterStop) MessageShown = true;
  if (a.pollingOn) instrument::StartBoardPolling();
  if (a.clearsValue) box_->ClearValueFlag();
}

// ---- Countdown --------------------------------------------------------------------------

void RAMeasurement::StartCountdown(const Countdown& countdown) {
  if (progressCopy_) {
    progressCopy_->SetMaximum(countdown.seconds);
    progressCopy_->SetValue(0);
  }
  SetElementText(timerBoxCopy_, countdown.text);
  ShowElement(progressCopy_, true);
  ShowElement(timerBoxCopy_, true);
  std::lock_guard<std::mutex> lock(TickerMutex());
  // A later countdown of the same run restarts the bar; the ticker that is
  // already on keeps counting it.
  if (tickerOn_) return;
  tickerOn_ = true;
  auto self = std::static_pointer_cast<RAMeasurement>(shared_from_this());
  if (!platform::StartThread([self] { self->ProgressThread(); })) tickerOn_ = false;
}

void RAMeasurement::ProgressThread() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(TickerMutex());
      if (!instrument::Run().MeasurementRunning) {
        tickerOn_ = false;
        return;
      }
      if (progressCopy_) progressCopy_->SetValue(progressCopy_->Value() + 1.0);
    }
    platform::Sleep(kTickMs);
  }
}

// ---- End of a run --------------------------------------------------------------------

void RAMeasurement::OnMeasurementEnded() {
  instrument::Run().MeasurementRunning = false;
  ShowElement(progressCopy_, false);
  ShowElement(timerBoxCopy_, false);
  // A resistance is judged against the contact voltage it drove; a run that
  // ended before the board reported that voltage has no result. When the
  // board had gone quiet for it, the board is said not to answer.
  if (!ucSeen_) DropSilentBoardReading();
  const bool hasValue = box_->HasValue();
  if (!hasValue) instrument::ReportUnansweredEnd();
  if (!hasValue) {
    ulpe_.Clear();
    uln_.Clear();
    instrument::StartBoardPolling();
  }
  if (SupplyOk) ShowElement(readyText_, true);
  EnableButtons();
  if (!hasValue) {
    PlayButtonSound();
  } else if (statusIcon_) {
    if (box_->GetOutcome() == kPass) {
      statusIcon_->ShowOk();
    } else {
      statusIcon_->ShowNotOk();
    }
  }
  if (AutoRunMode && hasValue) {
    DisableButtons();
    ShowElement(readyText_, false);
    ContinueAutoTest(10);
  }
}

void RAMeasurement::StopMeasurement() {
  ShowElement(readyText_, false);
  SendRaFrame(frames::kIdleEnd);
  platform::Sleep(100);
  instrument::StopBoardPolling();
}

// ---- Save ------------------------------------------------------------------------------

bool RAMeasurement::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  RaValues v;
  v.result = box_->GetDisplayedValue();
  v.resultText = box_->GetResultText();
  v.uc = uc_.GetDisplayedValue();
  v.ucText = uc_.GetValueText();
  v.ulpe = ulpe_.GetDisplayedValue();
  v.ulpeText = ulpe_.GetValueText();
  // The PSC field is never filled by this function: it reports the value
  // and text of a field that has shown nothing.
  v.ipsc = ipsc_.GetDisplayedValue();
  v.ipscText = ipsc_.GetValueText();
  if (const Ref<SetLimit> limit = LimitControl(nominalCurrent_)) v.limit = limit->GetValue();
  v.limitText = platform::FormatW(u"%0.f \u03A9", static_cast<double>(v.limit));
  v.nominalCurrent = nominalCurrent_;
  v.nominalCurrentText = nominalTab_ ? nominalTab_->Content() : std::u16string();
  v.frequency = frequency_;
  auto record = std::make_unique<RAResults>(v, customer);
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), PageSlot(kPageId));
}

}  // namespace earth

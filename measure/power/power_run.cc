// One power run as the page sees it: the question before the start, the
// value sets and events of the board, the end with the maxima and verdict,
// and the save of a result.
#include "controls/page_utilities.h"
#include "instrument/run_control.h"
#include "measure/power/power_page.h"
#include "measure/power/power_results.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/pe_alarm.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

namespace power {

using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr std::uint32_t kStopFramePauseMs = 150;
constexpr std::uint32_t kPeWarningMs = 5000;
constexpr int kPass = 1;

}  // namespace

void SendPowerFrame(std::string_view frame) { ::BoardLink().SendText(frame); }

// Sends the end frame three times with a pause before each and one after the last, 4 x 150 = 600
// ms in all. It blocks its thread for that long, so StopPower starts it on a thread of its own.
void SendPowerStopFrames() {
  for (int i = 0; i < 3; ++i) {
    platform::Sleep(kStopFramePauseMs);
    SendPowerFrame(frames::kEnd);
  }
  platform::Sleep(kStopFramePauseMs);
}

// ---- Run control's routines -------------------------------------------------------

bool StartPower(PUIsocUI& page) {
  page.AskStartConfirmation();
  // True although the board has not started yet: the start frame goes out in OnStartConfirmed,
  // once the question is answered with yes.
  return true;
}

bool StopPower(PUIsocUI& page) {
  // A deferred stop leaves the page and the board as they are; true is returned in this case only.
  if (instrument::DeferStop()) return true;
  // The null sender tells OnMeasurementStopped that the stop came from the stop routine and not
  // from a refused question, which lets an auto run continue.
  page.OnMeasurementStopped(nullptr);
  platform::StartThread(&SendPowerStopFrames);
  return false;
}

bool PUIsocUI::StartRun() { return StartPower(*this); }
bool PUIsocUI::StopRun() { return StopPower(*this); }

// Puts the question and clears the page for a new run. The run counts as not running and STOP
// stays disallowed until OnStartConfirmed sets both; a refusal goes through OnMeasurementStopped,
// which gives the buttons back.
void PUIsocUI::AskStartConfirmation() {
  timerButton_->ResetProgress();
  PlayButtonSound();
  YesNoQuestion q;
  q.text = platform::FormatW(u"%s %s", std::u16string(GetText2(239)).c_str(), std::u16string(GetText2(240)).c_str());
  q.errorIcon = true;
  q.warningIcon = false;
  q.confirmCode = PageSlot(kPageId);
  q.yes = Delegate::Bind(this, &PUIsocUI::OnStartConfirmed);
  q.no = Delegate::Bind(this, &PUIsocUI::OnStartRefused);
  AskYesNo(q);
  ResetMeasurementResult(*box_);
  MessageShown = true;
  ShowMeasurementTab();
  DisableButtons();
  ClearFields();
  instrument::MeasurementRun& run = instrument::Run();
  run.MeasurementRunning = false;
  instrument::SetStopAllowed(false);
  run.StartTimeTaken = false;
  run.RunEnded = false;
  // Zeroed so that a quantity missing from the first value set does not show a figure of the run
  // before.
  for (auto& v : lastValues_) v = 0.0f;
  ShowElement(maxIndicator_, false);
}

// The run's flags are set before the start frame is sent, so values, events or a STOP that follow
// the frame find the run already marked as running.
platform::HResult PUIsocUI::OnStartConfirmed(platform::ui::Element*, const platform::ui::EventArgs&) {
  statusIcon_->ShowPleaseWait();
  MessageShown = false;
  instrument::MeasurementRun& run = instrument::Run();
  // Leftovers of the last run must not steer this one.
  run.EndHandled = false;
  run.NoAnswerTicks = 0;
  run.PollingStarted = false;
  run.MeasurementRunning = true;
  instrument::SetStopAllowed(true);
  // The first STOP of a power run ends it.
  run.StopRequested = true;
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  ShowMeasurementTab();
  DisableButtons();
  ClearFields();
  SetIndicatorOff(1);
  // Modes 0 and 1 start the board alike and part later, when mode 1 starts its time-out in
  // OnIntermediateMessage. Another mode sends nothing.
  if (mode_ == 0 || mode_ == 1) SendPowerFrame(StartFrame(polarity_));
  return platform::S_OK;
}

// The sender passed on is never null, so a refusal does not make an auto run continue.
platform::HResult PUIsocUI::OnStartRefused(platform::ui::Element* sender, const platform::ui::EventArgs&) {
  OnMeasurementStopped(sender ? sender : this);
  return platform::S_OK;
}

// ---- Values ------------------------------------------------------------------------------

void OnPowerResult(PUIsocUI& page, const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  // Relies on the quantity codes being consecutive, 800 to 805; a code outside them is dropped.
  if (code < kApparentPower || code > kPeCurrent) return;
  // A message without a number is no reading: the value set keeps what it had.
  if (const std::optional<float> value = message.GetFloatValue()) page.KeepValue(code, *value);
  // The PE current, code 805, closes a value set: 800 to 804 are only kept, and the whole set is
  // shown when 805 arrives, even if that message carries no number.
  if (code == kPeCurrent) page.ShowValueSet();
}

// Apparent power goes to the result box, the other five quantities to their value fields.
void PUIsocUI::ShowValueSet() {
  ShowApparentPower(LastValue(kApparentPower));
  for (int code : {kPowerFactorCode, kActivePower, kLineVoltage, kLoadCurrent, kPeCurrent}) {
    Field(code).SetValue(LastValue(code), false);
  }
}

void PUIsocUI::ShowApparentPower(float va) { box_->SetValue(va, false); }

void PassMessageToPowerPage(PUIsocUI& page, instrument::BoardMessage& message) {
  page.OnIntermediateMessage(message);
}

void PUIsocUI::OnBoardResult(instrument::BoardMessage message) { OnPowerResult(*this, message); }
void PUIsocUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToPowerPage(*this, message); }

// ---- Events --------------------------------------------------------------------------------

void PUIsocUI::StartPeWarning() {
  StartHvWarningSound();
  std::lock_guard<std::mutex> lock(mutex_);
  // A second code 802 within the 5 s replaces the pending timer, so the sound is timed from the
  // latest warning and not cut off by the first one's timer.
  if (warningTimer_) platform::TimeKillEvent(warningTimer_);
  // A callback of a killed timer may still run: stopping a sound that is not
  // playing does nothing.
  warningTimer_ = platform::TimeSetEvent(kPeWarningMs, 10, [](platform::TimerId) { StopHvWarningSound(); },
                                         platform::TimerKind::OneShot);
}

// Ends the sound ahead of its 5 s, on code 805 or at the end of a run, and cancels the timer so
// that it does not silence a later warning. A zero id means there is no timer to kill.
void PUIsocUI::EndPeWarning() {
  StopHvWarningSound();
  std::lock_guard<std::mutex> lock(mutex_);
  if (warningTimer_) platform::TimeKillEvent(warningTimer_);
  warningTimer_ = 0;
}

void PUIsocUI::OnIntermediateMessage(const instrument::BoardMessage& message) {
  ShowMeasurementTab();
  const PowerEventAction a = PowerEventOf(message.GetCode());
  if (a.warningTextId != 0) {
    if (Ref<WarningMessage> w = WarningOverlay()) {
      w->ShowWarningHeader();
      // The text first: the OK layout shows a copy of it taken when the
      // button is shown.
      w->SetText(GetText2(a.warningTextId));
      w->ShowOkButton();
      w->SetVisibility(Visibility::Visible);
    }
  }
  if (a.messageShownBeforeStop) MessageShown = true;
  if (a.stops) instrument::StopMeasurement();
  if (a.peAlarm) StartPeAlarm();
  // Set after the stop because OnMeasurementStopped clears this flag; set earlier, it would be
  // lost once the stop gets there. Codes 800 and 801 use this order.
  if (a.messageShownAfterStop) MessageShown = true;
  if (a.startsPeWarning) {
    // Code 802 lets the run go on. The timer ends only the sound; the ipeOverEvent_ element stays
    // visible until code 805 or the end of the run.
    StartPeWarning();
    ShowElement(ipeOverEvent_, true);
  }
  if (a.endsPeWarning) {
    ShowElement(ipeOverEvent_, false);
    EndPeWarning();
  }
  // The time-out follows the page's mode, as the start and the display do.
  if (a.startsTimeout && mode_ == 1) {
    // In mode 0 the same event starts no timers, and the run goes on until it is stopped.
    instrument::StartTimeoutTimer(GetTimerSeconds());
    instrument::StartPageRefresh();
    StartMeasurementPageTimer();
  }
}

// ---- End of a run --------------------------------------------------------------------

void PUIsocUI::OnMeasurementStopped(platform::ui::Element* sender) {
  // A stopped run and a refused start both end here, so whatever either may have left is undone:
  // the PE warning, the question box, the disabled buttons and the run flags.
  EndPeWarning();
  ShowElement(ipeOverEvent_, false);
  MessageShown = false;
  statusIcon_->HideWaitAndDanger();
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  EnableButtons();
  instrument::Run().MeasurementRunning = false;
  instrument::SetStopAllowed(false);
  if (box_->HasValue()) {
    ShowElement(maxIndicator_, true);
    box_->ShowMaximum();
    // The outcome is read after ShowMaximum, so the icon goes with the maximum now in the box and
    // not with the last reading.
    if (box_->GetOutcome() == kPass) {
      statusIcon_->ShowOk();
    } else {
      statusIcon_->ShowNotOk();
    }
    // From here the fields show their maxima, and SaveResult reads those as the displayed values.
    for (ValueField* f : {&il_, &uln_, &p_, &ipe_, &pf_}) f->ShowMaximum();
  } else {
    PlayButtonSound();
  }
  // The buttons were enabled above for a manual run; an auto run disables them again before it
  // continues. A refused start has a sender and stops the sequence here.
  if (AutoRunMode && !sender) {
    DisableButtons();
    ContinueAutoTest(10);
  }
}

// ---- Save ------------------------------------------------------------------------------

bool PUIsocUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  // Without a value there is nothing to store, and no record is built.
  if (!box_->HasValue()) return false;
  PowerValues v;
  char16_t buf[64] = {};
  v.resultText = box_->GetResultText();
  v.pfText = pf_.GetValueText();
  v.ipeText = ipe_.GetValueText();
  v.pText = p_.GetValueText();
  v.ulnText = uln_.GetValueText();
  v.ilText = il_.GetValueText();
  // Both limits share buf: the first text is copied into the record's string before the second
  // call reuses the buffer.
  v.limitWText = powerLimit_->GetValueText(buf, 64);
  v.limitPeText = peLimit_->GetValueText(buf, 64);
  v.modeText = modeTab_->Content();
  v.polarityText = polTab_->Content();
  // Displayed values are in the unit of their display range, while the statistics below stay in
  // the board's units: a maximum of 1520 VA is stored as 1.52 here and as 1520 in vaMax.
  v.result = box_->GetDisplayedValue();
  v.pf = pf_.GetDisplayedValue();
  v.ipe = ipe_.GetDisplayedValue();
  v.p = p_.GetDisplayedValue();
  v.uln = uln_.GetDisplayedValue();
  v.il = il_.GetDisplayedValue();
  v.limitW = powerLimit_->GetValue();
  v.limitPe = peLimit_->GetValue();
  v.mode = mode_;
  v.timerValue = timerEditor_->GetSeconds();
  v.polarity = polarity_;
  v.vaMin = box_->GetStatMinimum(), v.vaAvg = box_->GetStatAverage(), v.vaMax = box_->GetStatMaximum();
  v.ulnMin = uln_.GetStatMinimum(), v.ulnAvg = uln_.GetStatAverage(), v.ulnMax = uln_.GetStatMaximum();
  v.ilMin = il_.GetStatMinimum(), v.ilAvg = il_.GetStatAverage(), v.ilMax = il_.GetStatMaximum();
  v.wMin = p_.GetStatMinimum(), v.wAvg = p_.GetStatAverage(), v.wMax = p_.GetStatMaximum();
  v.pfMin = pf_.GetStatMinimum(), v.pfAvg = pf_.GetStatAverage(), v.pfMax = pf_.GetStatMaximum();
  v.ipeMin = ipe_.GetStatMinimum(), v.ipeAvg = ipe_.GetStatAverage(), v.ipeMax = ipe_.GetStatMaximum();
  const float shown = v.result;
  auto record = std::make_unique<POWERResults>(v, customer);
  // Set before the hand-over: StartSaveThread takes ownership of the record, which must not be
  // touched here afterwards.
  record->SetOutcome(box_->GetOutcome());
  if (!StartSaveThread(std::move(record), PageSlot(kPageId))) return false;
  box_->SetOutcome(static_cast<int>(shown));
  return true;
}

}  // namespace power

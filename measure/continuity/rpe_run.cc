// One run of each RPE function as the pages see it: the start and stop
// routines run control calls, the board's results and codes, the verdict,
// the lead compensation of the 2-wire page and the save of a result.
#include "shell/board_link.h"
#include "shell/auto_run.h"
#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/continuity/rpe_results.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "shell/text_elements.h"

namespace continuity {

using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

// For readings, faults and stops the 4-wire codes lie 100 above the 2-wire ones: 105 and 5 for no
// answer, 180 and 80 for an acknowledged stop.
constexpr int kRpe4NoAnswerCode = 105;
constexpr int kRpe2NoAnswerCode = 5;
constexpr int kRpe4StopAck = 180;
constexpr int kRpe2StopAck = 80;
constexpr int kStopWaitMs = 200;

// A board code's message; the flag is the page's even when the overlay is
// not there.
void ShowFunctionMessage(int function, int kind, int textId) {
  ShowMessage(function, kind, GetText(textId));
  MessageShown = true;
}

// The flags one run leaves behind are cleared when the next one starts, so
// a late stop acknowledgement or stop request of the last run cannot end
// this one.
void ClearRunFlags() {
  // Both start functions call this first, so even a start that is then refused clears the flags.
  // Resetting EndHandled is what lets a no-answer code through again in the new run.
  instrument::MeasurementRun& run = instrument::Run();
  run.NoAnswerTicks = 0;
  run.EndHandled = false;
  run.StopAcknowledged = false;
  run.StopUnanswered = false;
}

void HideWaitAndDanger(const Ref<StatusIcon>& icon) {
  if (icon) icon->HideWaitAndDanger();
}

// The outcome a result is stored with: the box's verdict, a pass starred by
// the measured test current. A reading that comes after the end of the run
// judges the box again as a plain pass (a run's step is saved while the
// board is still polled); the star must not go with it.
int StoredOutcome(int boxOutcome, float current, float threshold) {
  return boxOutcome == kOutcomeFail ? kOutcomeFail : PassOutcome(current, threshold);
}

}  // namespace

void SendBoardFrame(std::string_view frame) { ::BoardLink().SendText(frame); }

// ---- RPE 4-wire -------------------------------------------------------------------

bool StartRpe4Wire(Rpe4WireUI& page) {
  ClearRunFlags();
  if (instrument::RefusedByTimeLimit(page.GetMeasureMode(), page.IsHighCurrentRange() == 1, page.GetTimerValue())) {
    return false;
  }
  // When either check says no, nothing has been sent to the board and the page still shows its
  // last result.
  if (!page.CheckLimitBeforeStart()) return false;
  // The page is reset before the frame goes out, so that the first reading meets an empty box and
  // a limit that is already computed.
  page.OnMeasurementStarted();
  const int mode = page.GetMeasureMode();
  const bool high = page.IsHighCurrentRange() == 1;
  std::string_view frame = mode == 0 ? (high ? page.StartMessageMode0Range1() : page.StartMessageMode0Range0())
                                     : (high ? page.StartMessageMode1Range1() : page.StartMessageMode1Range0());
  SendBoardFrame(frame);
  // Armed after the frame is sent, so the wait for an answer does not include the preparation of
  // the page.
  instrument::ArmNoAnswerCheck();
  return true;
}

bool StopRpe4Wire(Rpe4WireUI& page) {
  // The no-answer check is taken down first, so that it cannot raise its code in the middle of the
  // stop.
  instrument::KillNoAnswerTimer();
  // In timed mode a stop request may be put off. That counts as handled, so the function returns
  // true although no stop frame has been sent.
  if (page.GetMeasureMode() == 1 && instrument::DeferStop()) return true;
  return instrument::StopHandshake(PageSlot(Rpe4WireUI::kPageId), frames::kRpe4End, kStopWaitMs, kRpe4NoAnswerCode);
}

void Rpe4WireUI::OnMeasurementStarted() {
  // In an automatic run StopMeasurement leaves the last step's reading on the page, so it is
  // cleared here when the next step starts.
  if (AutoRunMode) ResetMeasurementDisplay();
  // A continuous run is cut off after 300 seconds on the high range and 3600 on the low one. A
  // timed run gets its timer later, when the board reports code 107.
  if (mode_ == 0) instrument::StartTimeoutTimer(IsHighCurrentRange() ? 300 : 3600);
  PlayButtonSound();
  if (statusIcon_) statusIcon_->ShowPleaseWait();
  // A limit that follows from the fuse or the conductor is computed anew at every start, so a
  // parameter changed since the last run takes effect.
  if (GetLimitType() == kSetZ) limit_->SetValue(ComputeFuseLimit());
  if (GetLimitType() == kSetL) limit_->SetValue(ComputeConductorLimit());
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  SelectMeasurementTab();
  DisableTabs();
  ResultSaved = false;
}

void Rpe4WireUI::ShowResultValue(float ohm) {
  box_->SetValue(ohm, false);
}

void OnRpe4WireResult(Rpe4WireUI& page, const instrument::BoardMessage& message) {
  // A message without a number is no reading: it shows, judges and keeps nothing.
  const std::optional<float> value = message.GetFloatValue();
  if (!value) return;
  // Among results, code 100 is the resistance and 101 the test current. In OnBoardMessage the same
  // two numbers show a warning and stop the run, so a message must reach the function for its
  // kind.
  if (message.GetCode() == 100) page.ShowResultValue(*value);
  if (message.GetCode() == 101) page.Current().SetValue(*value, false);
}

void PassMessageToRpe4WirePage(Rpe4WireUI& page, instrument::BoardMessage& message) {
  // The board's own "no answer" code ends a run once, like the one the
  // no-answer check raises.
  if (message.GetCode() == kRpe4NoAnswerCode && instrument::Run().EndHandled.exchange(true)) return;
  page.OnBoardMessage(message);
}

void Rpe4WireUI::OnBoardMessage(const instrument::BoardMessage& message) {
  SelectMeasurementTab();
  // Codes 100 and 101 show their warning whether or not a run is on, but request a stop only when
  // there is one to stop.
  const bool running = instrument::Run().MeasurementRunning;
  switch (message.GetCode()) {
    case 100:
    case 101:
      ShowStayingWarning(182);
      if (running) instrument::StartStopMeasurementThread();
      break;
    case 102:
      HideWarning();
      PlayButtonSound();
      break;
    case 103:
      ShowFunctionMessage(2, 103, 198);
      instrument::StartStopMeasurementThread();
      break;
    case 104:
      ShowFunctionMessage(2, 104, 199);
      instrument::StartStopMeasurementThread();
      break;
    case 105:
      ShowStayingWarning(200, StayingHeader::Blinking);
      // With no answer from the board the run is ended directly, not through the stop thread that
      // the fault codes around it use. The wait and danger icons are therefore hidden here.
      instrument::StopMeasurement();
      HideWaitAndDanger(statusIcon_);
      break;
    case 106:
      HideWaitAndDanger(statusIcon_);
      ShowHeaderWarning(185);
      instrument::StartStopMeasurementThread();
      break;
    case 107:
      // The progress goes back to its start before the timer is set, so the time counts from this
      // code and not from the START key. Without setting 6 at 1 the code has no effect.
      if (IntSetting(6) == 1) {
        ResetTimerProgress();
        instrument::StartTimeoutTimer(GetTimerValue());
        instrument::StartPageRefresh();
      }
      break;
    case kRpe4StopAck:
      // This just notes the acknowledgement for the stop that is under way; the flag is reset by
      // ClearRunFlags at the next start.
      instrument::Run().StopAcknowledged = true;
      break;
    case 199:
      ShowOkMessage(181, 2);
      break;
    default:
      break;
  }
}

void Rpe4WireUI::OnMeasurementEnded() {
  EnableTabs();
  HideWaitAndDanger(statusIcon_);
  // A run that ended before any reading has no verdict and gets a plain key sound. Otherwise a
  // fail is shown as it is, and a pass is looked at again with the measured current.
  if (!box_->HasValue()) {
    PlayButtonSound();
  } else if (box_->GetOutcome() == kOutcomeFail) {
    if (statusIcon_) statusIcon_->ShowNotOk();
  } else {
    const float threshold = HighRangeCurrentThreshold(GetLimitType());
    if (PassOutcome(valueField_.GetDisplayedValue(), threshold) == kOutcomePassLowCurrent) {
      if (statusIcon_) statusIcon_->ShowOks();
      box_->SetOutcomeFlag(kOutcomePassLowCurrent);
    } else if (statusIcon_) {
      statusIcon_->ShowOk();
    }
  }
  if (AutoRunMode) {
    // The tabs were enabled at the top of this function, so they are locked again before the next
    // step of the automatic run follows.
    DisableTabs();
    ContinueAutoTest(10);
  }
}

void Rpe4WireUI::StopMeasurement() {
  SendBoardFrame(frames::kRpe4PageStop);
  // During an automatic run the reading stays, so that it can still be seen and saved after the
  // stop.
  if (!AutoRunMode) {
    ResetMeasurementResult(*box_);
    valueField_.Clear();
  }
  if (autoComplete_) autoComplete_->SetVisibility(Visibility::Collapsed);
  if (autoLabel_) autoLabel_->SetVisibility(Visibility::Collapsed);
}

bool Rpe4WireUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  // Without a valid value no record is made and nothing is queued. Compensation readings on the
  // 2-wire page rely on the same test.
  if (!box_->HasValue()) return false;
  Rpe4WireValues v;
  // Fills in the limit type and its parameters; the lines below add the reading, the limit, the
  // current and the timing, as numbers and as the texts on the page.
  CollectLimitParameters(v);
  v.resultText = box_->GetResultText();
  char16_t buf[64] = {};
  v.limitText = limit_->GetValueText(buf, 64);
  v.currentIMText = valueField_.GetValueText();
  v.result = box_->GetDisplayedValue();
  v.limit = limit_->GetValue();
  v.currentIM = valueField_.GetDisplayedValue();
  v.mode = mode_;
  v.timerValue = GetTimerValue();
  auto record = std::make_unique<RPE4WIREResults>(v, customer);
  record->SetOutcome(
      StoredOutcome(box_->GetOutcome(), valueField_.GetDisplayedValue(), HighRangeCurrentThreshold(GetLimitType())));
  // The record is handed over with its ownership and must not be touched here afterwards.
  return StartSaveThread(std::move(record), PageSlot(Rpe4WireUI::kPageId));
}

bool Rpe4WireUI::StartRun() { return StartRpe4Wire(*this); }
bool Rpe4WireUI::StopRun() { return StopRpe4Wire(*this); }

// ---- RPE 2-wire -------------------------------------------------------------------

bool StartRpe2Wire(Rpe2WireUI& page) {
  ClearRunFlags();
  // A run started while the compensation prompt is shown skips the time limit check. The checks
  // after it still apply.
  if (!Compensation().PromptShown() &&
      instrument::RefusedByTimeLimit(page.GetMeasureMode(), page.GetCurrentRange() == 1, page.GetTimerValue())) {
    return false;
  }
  if (!page.CheckLimitBeforeStart()) return false;
  // Ends a no-answer check left from the run before, which could otherwise fire into this one.
  instrument::KillNoAnswerTimer();
  // Read once before the page starts, so that the pause and the choice of the frame below rest on
  // the same answer.
  const bool compensation = Compensation().Requested();
  page.OnMeasurementStarted();
  // An ordinary run leaves 100 ms between the end of the polling, which OnMeasurementStarted
  // stops, and the start frame. A compensation run sends its frame at once.
  if (!compensation) platform::Sleep(100);
  SendBoardFrame(Rpe2WireStartFrame(page.GetMeasureMode(), page.GetCurrentRange(), compensation));
  instrument::ArmNoAnswerCheck();
  return true;
}

bool StopRpe2Wire(Rpe2WireUI& page) {
  instrument::KillNoAnswerTimer();
  // A compensation run, or START stopping one, ends at the first request.
  if (page.GetMeasureMode() == 1 && !Compensation().InRun() && instrument::DeferStop()) {
    return true;
  }
  return instrument::StopHandshake(PageSlot(Rpe2WireUI::kPageId), frames::kRpe2End, kStopWaitMs, kRpe2NoAnswerCode);
}

void Rpe2WireUI::OnMeasurementStarted() {
  if (AutoRunMode) ResetMeasurementDisplay();
  if (mode_ == 0) instrument::StartTimeoutTimer(range_ == 1 ? 300 : 3600);
  // The end of a compensation run sets this flag. Left on, it would carry over to the timeout of
  // the run that starts now.
  instrument::Run().SkipNextTimeout = false;
  ResetTimerProgress();
  instrument::StopBoardPolling();
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  ShowMeasurementTab();
  DisableTabs();
  timerBox_->SetText(FormatMinutesSeconds(GetTimerValue()));
  // This must follow the SetText above, because it replaces the page's own time. The maximum of 4
  // matches the 4 second timer that StartMeasuringTime sets for a compensation.
  if (Compensation().Requested()) {
    progress_->SetVisibility(Visibility::Visible);
    progress_->SetMaximum(4);
    timerBox_->SetVisibility(Visibility::Visible);
    timerBox_->SetText(u"00:05");
  }
  if (statusIcon_) statusIcon_->ShowPleaseWait();
  ResultSaved = false;
}

void Rpe2WireUI::ShowResultValue(float ohm) {
  const float maximum = range_ == 1 ? 20.0f : 200.0f;
  // A compensation run measures the leads themselves, so the reading is shown uncorrected. It is
  // judged by the ceiling for lead resistance and not by the page's limit, and a value beyond the
  // range stops the run.
  if (Compensation().Requested()) {
    box_->SetValue(ohm, false);
    if (ohm > maximum) instrument::StartStopMeasurementThread();
    if (ohm > LeadCompensation::kCeilingOhm) {
      box_->ShowFail();
    } else {
      box_->ShowPass();
    }
    return;
  }
  float v = ohm;
  bool corrected = false;
  // On the 25 A range setting 2 switches the correction on and setting 5 holds the lead
  // resistance; on the 200 mA range these are 50 and 51. With 0.100 stored, a reading of 0.512
  // becomes 0.412. No correction is made while the prompt is shown.
  if (range_ == 1 && IntSetting(2) == 1 && !Compensation().PromptShown()) {
    v = ohm - FloatSetting(5);
    corrected = true;
  }
  if (range_ == 0 && IntSetting(50) == 1 && !Compensation().PromptShown()) {
    v = ohm - FloatSetting(51);
    corrected = true;
  }
  bool beyondTolerance = false;
  // A corrected value below zero is shown as 0. On the 25 A range, with 0.100 stored, a reading of
  // 0.097 gives -0.003, which is within the 0.005 tolerance and passes as 0. A reading of 0.090
  // gives -0.010: it also shows 0, but the run stops with a warning. The excess must be noted
  // before v is overwritten.
  if (corrected && v < 0.0f) {
    const float tolerance = range_ == 1 ? 0.005f : 0.05f;
    beyondTolerance = -v > tolerance;
    v = 0.0f;
  }
  if (beyondTolerance) {
    instrument::StartStopMeasurementThread();
    ShowHeaderWarning(180);
  }
  box_->SetValue(v, false);
  // This has to come after SetValue. With the flag cleared, SaveResult finds no value and the 0
  // cannot be stored as a result.
  if (beyondTolerance) box_->ClearValueFlag();
}

void OnRpe2WireResult(Rpe2WireUI& page, const instrument::BoardMessage& message) {
  // A message without a number is no reading: it shows, judges and keeps nothing.
  const std::optional<float> value = message.GetFloatValue();
  if (!value) return;
  if (message.GetCode() == 0) page.ShowResultValue(*value);
  if (message.GetCode() == 1) {
    const float a = *value;
    // The board reports amperes on both ranges. The 200 mA range is kept in milliamperes, so
    // 0.2034 becomes 203.4, which is why the threshold on that range is 200 and not 0.2.
    page.Current().SetValue(page.GetCurrentRange() == 1 ? a : a * 1000.0f, false);
  }
}

void PassMessageToRpe2WirePage(Rpe2WireUI& page, instrument::BoardMessage& message) {
  // The exchange tests and sets the flag in one step, so of two no-answer codes in a run the first
  // gets through. It is reached for that code alone; other codes leave the flag as it is.
  if (message.GetCode() == kRpe2NoAnswerCode && instrument::Run().EndHandled.exchange(true)) return;
  page.OnBoardMessage(message);
}

// Sends a code raised by the page itself down the same path as one from the board, so it is also
// kept in LastBoardCode. FinishCompensation depends on that for codes 19 and 20.
void Rpe2WireUI::RaiseCode(int code) {
  instrument::BoardMessage m;
  m.SetCode(code);
  OnBoardMessage(m);
}

void Rpe2WireUI::OnBoardMessage(const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  LastBoardCode = code;
  ShowMeasurementTab();
  const bool running = instrument::Run().MeasurementRunning;
  switch (code) {
    case 0:
    case 1:
      // Faults drop a compensation under way, here and in the cases below, before a stop is
      // requested. OnMeasurementEnded asks the compensation state which kind of run has ended.
      Compensation().Drop();
      ShowStayingWarning(182);
      if (running) instrument::StartStopMeasurementThread();
      break;
    case 2:
      Compensation().Drop();
      HideWarning();
      PlayButtonSound();
      break;
    case 3: StopWithFunctionMessage(3, 184); break;
    case 4: StopWithFunctionMessage(4, 186); break;
    case 5:
      ShowStayingWarning(187, StayingHeader::Blinking);
      instrument::StopMeasurement();
      Compensation().Drop();
      HideWaitAndDanger(statusIcon_);
      break;
    case 6: EndTimedRunByBoard(); break;
    case 7: StartMeasuringTime(); break;
    case 18:
      ShowMessage(1, 18, GetText(188));
      Compensation().Offer();
      break;
    case 19: ShowHeaderWarning(190); break;
    case 20: AskClearCompensation(); break;
    case 21:
      PlayBadResultSound();
      ShowOkMessage(181, 1);
      break;
    case kRpe2StopAck: instrument::Run().StopAcknowledged = true; break;
    default: break;
  }
}

void Rpe2WireUI::StopWithFunctionMessage(int code, int textId) {
  ShowFunctionMessage(1, code, textId);
  Compensation().Drop();
  instrument::StartStopMeasurementThread();
}

void Rpe2WireUI::EndTimedRunByBoard() {
  HideWaitAndDanger(statusIcon_);
  ShowHeaderWarning(185);
  Compensation().Drop();
  // The board ended the timed run itself: the stop must not wait for a
  // second request.
  instrument::Run().StopRequested = true;
  instrument::StartStopMeasurementThread();
}

void Rpe2WireUI::StartMeasuringTime() {
  // Compensation comes before the mode: it has its own short timer, even on a page set to timed
  // mode. An ordinary continuous run needs nothing here, as its timeout was started together with
  // the run.
  if (Compensation().Requested()) {
    instrument::StartTimeoutTimer(4);
    instrument::StartPageRefresh();
  } else if (mode_ == 1) {
    ResetTimerProgress();
    instrument::StartTimeoutTimer(GetTimerValue());
    instrument::StartPageRefresh();
  }
}

// Reached by code 20, which may come from the board or from the end of a compensation run whose
// value was out of range. The answer arrives later through one of the two handlers.
void Rpe2WireUI::AskClearCompensation() {
  HideWaitAndDanger(statusIcon_);
  {
    const std::u16string first = GetText(191);
    const std::u16string second = GetText2(189);
    YesNoQuestion question;
    question.text = platform::FormatW(u"%s %s", first.c_str(), second.c_str());
    question.warningIcon = true;
    question.yes = platform::ui::Delegate::Bind(this, &Rpe2WireUI::OnClearCompensationYes);
    question.no = platform::ui::Delegate::Bind(this, &Rpe2WireUI::OnClearCompensationNo);
    AskYesNo(question);
  }
  PlayBadResultSound();
}

void FinishCompensationTimer(Rpe2WireUI* page) {
  {
    // The id is set to 0 because a fired timer must not be killed later. The lock is released
    // before FinishCompensation, so the longer work does not hold up code that starts or cancels a
    // timer.
    std::lock_guard<std::mutex> lock(page->timerMutex_);
    page->completionTimer_ = 0;
  }
  page->FinishCompensation();
}

void Rpe2WireUI::OnMeasurementEnded() {
  EnableTabs();
  LeadCompensation& lead = Compensation();
  // Taken before the calls below change the compensation state. Three endings follow: stopped by
  // key, an ordinary run, and a compensation that ran to its end.
  const bool compensation = lead.InRun();
  if (!compensation) HideWaitAndDanger(statusIcon_);
  if (lead.TakeStoppedByKey()) {
    if (statusIcon_) {
      statusIcon_->HideWaitAndDanger();
      statusIcon_->HideVerdictIcons();
    }
    ResetMeasurementResult(*box_);
    valueField_.Clear();
    PlayBadResultSound();
    MessageShown = false;
    lead.ClosePrompt();
    // A continuous page has no countdown of its own, so the progress and time brought up for the
    // compensation are hidden. A timed page keeps them.
    if (mode_ == 0) {
      progress_->SetVisibility(Visibility::Collapsed);
      timerBox_->SetVisibility(Visibility::Collapsed);
    }
    return;
  }
  if (!compensation) {
    if (box_->HasValue()) {
      ShowVerdict();
    } else {
      PlayButtonSound();
    }
    if (AutoRunMode) {
      DisableTabs();
      ContinueAutoTest(10);
    }
    return;
  }
  // The end of a lead compensation: the value waits for FinishCompensation.
  // The reading is the leads', not a measurement: nothing may save it, in
  // the wait or after a value that is not taken.
  lead.AwaitResult();
  box_->ClearValueFlag();
  instrument::Run().SkipNextTimeout = true;
  // Puts the page's own time back in place of the compensation's "00:05".
  timerBox_->SetText(FormatMinutesSeconds(GetTimerValue()));
  if (mode_ == 0) {
    progress_->SetVisibility(Visibility::Collapsed);
    timerBox_->SetVisibility(Visibility::Collapsed);
  }
  const float v = box_->GetDisplayedValue();
  const float m = range_ == 1 ? 20.0f : 200.0f;
  // The value is finished one second later, or two when a warning or question has been raised.
  // Code 20 asks whether to clear the compensation, and code 19 shows a header warning.
  std::uint32_t delay = 1000;
  switch (LeadCompensation::Classify(v, m)) {
    case LeadCompensation::Outcome::OutOfRange:
      RaiseCode(20);
      PlayDisabledSound();
      delay = 2000;
      break;
    case LeadCompensation::Outcome::TooHigh:
      RaiseCode(19);
      PlayDisabledSound();
      delay = 2000;
      break;
    case LeadCompensation::Outcome::Stored:
    case LeadCompensation::Outcome::AtMaximum:
      PlayButtonSound();
      break;
  }
  // Held until the new id is stored. A callback that fires at once waits for the lock, so its
  // reset to 0 cannot be overwritten by the id of a timer that has already run.
  std::lock_guard<std::mutex> lock(timerMutex_);
  if (completionTimer_) platform::TimeKillEvent(completionTimer_);
  completionTimer_ = platform::TimeSetEvent(
      delay, 10, [this](platform::TimerId) { FinishCompensationTimer(this); }, platform::TimerKind::OneShot);
}

void Rpe2WireUI::ShowVerdict() {
  if (box_->GetOutcome() == kOutcomeFail) {
    if (statusIcon_) statusIcon_->ShowNotOk();
    return;
  }
  // The unit differs by range: 200 is in milliamperes, while the 25 A threshold is in amperes and
  // depends on the limit type. ShowVerdict sets the plain pass explicitly too.
  const float threshold = range_ == 0 ? 200.0f : HighRangeCurrentThreshold(GetLimitType());
  if (PassOutcome(valueField_.GetDisplayedValue(), threshold) == kOutcomePassLowCurrent) {
    if (statusIcon_) statusIcon_->ShowOks();
    box_->SetOutcomeFlag(kOutcomePassLowCurrent);
  } else {
    if (statusIcon_) statusIcon_->ShowOk();
    box_->SetOutcomeFlag(kOutcomePass);
  }
}

void Rpe2WireUI::FinishCompensation() {
  LeadCompensation& lead = Compensation();
  lead.TakeResult();
  const int last = LastBoardCode;
  // Codes 19 and 20 have put up a message about this very value, so it stays visible; other
  // warnings are removed.
  if (last != 19 && last != 20) HideWarning();
  const float v = box_->GetDisplayedValue();
  const float m = range_ == 1 ? 20.0f : 200.0f;
  const LeadCompensation::Outcome outcome = LeadCompensation::Classify(v, m);
  // At or beyond the end of the range nothing is stored and no setting is written. A value that is
  // merely too high goes on, but skips the block that takes it over.
  if (outcome == LeadCompensation::Outcome::AtMaximum || outcome == LeadCompensation::Outcome::OutOfRange) {
    lead.EndRequest();
    return;
  }
  const int onSetting = CompensationOnSetting();
  const int valueSetting = CompensationValueSetting();
  const bool stored = outcome == LeadCompensation::Outcome::Stored;
  if (stored) {
    lead.SetValue(v);
    SetIntSettingValue(onSetting, 1);
    box_->SetValue(0.0f, true);
    box_->ClearValueFlag();  // the 0 shows the compensated leads; it is no result
    if (statusIcon_) {
      statusIcon_->HideWaitAndDanger();
      statusIcon_->HideVerdictIcons();
    }
    // Three decimals are used on the 25 A range below 2 ohm: 0.123 shows as "0.123 Ω" and 2.5 as
    // "2.50 Ω". The 200 mA range always shows two.
    const bool threeDecimals = range_ == 1 && v < 2.0f;
    SetCalContent(platform::FormatW(threeDecimals ? u"%.3f \u03A9" : u"%.2f \u03A9", static_cast<double>(v)), true);
    PlayButtonSound();
    compensatedDisplay_ = true;
    ShowCompensatedText();
    // A compensation taken on the 200 mA range is carried over as well: setting 68 gets the new
    // value less setting 69, and setting 66 is switched on. With 0.50 measured and 0.20 in setting
    // 69, setting 68 becomes 0.30.
    if (range_ == 0) {
      // The loop page measures with the same leads.
      Setting loopValue = Setting::SettingFloat(68, v - FloatSetting(69));
      Setting loopOn(66, 1);
      UpdateFloatSetting(loopValue);
      UpdateIntSetting(loopOn);
    }
  }
  lead.EndRequest();
  // After a code 19 the stored compensation is written back unchanged.
  if (stored) SetFloatSettingValue(valueSetting, lead.Value());
  // The values were set first and are written out here, so the order matters: writing before
  // SetFloatSettingValue would store the old number.
  WriteFloatSetting(valueSetting);
  WriteIntSetting(onSetting);
  box_->ClearValueFlag();
}

void Rpe2WireUI::CancelCompensationResult() {
  {
    // Clearing the timer under the lock keeps the delayed FinishCompensation from being started
    // for a result that is given up here.
    std::lock_guard<std::mutex> lock(timerMutex_);
    if (completionTimer_) platform::TimeKillEvent(completionTimer_);
    completionTimer_ = 0;
  }
  if (statusIcon_) statusIcon_->HideWaitAndDanger();
  ResetMeasurementResult(*box_);
  valueField_.Clear();
  Compensation().Drop();
}

platform::HResult Rpe2WireUI::OnClearCompensationYes(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (auto box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  // Clearing changes the display, the compensation value and both settings of the current range
  // together, then writes the settings out. Changing one without the others would leave a later
  // run corrected by a value the page no longer shows.
  compensatedDisplay_ = false;
  ShowCompensatedText();
  Compensation().SetValue(0.0f);
  SetIntSettingValue(CompensationOnSetting(), 0);
  SetFloatSettingValue(CompensationValueSetting(), 0.0f);
  // The zero is written with the decimals of the range: three on 25 A and two on 200 mA.
  SetCalContent(range_ == 1 ? u"0.000 \u03A9" : u"0.00 \u03A9", false);
  WriteFloatSetting(CompensationValueSetting());
  WriteIntSetting(CompensationOnSetting());
  MessageShown = false;
  box_->ClearValueFlag();
  return platform::S_OK;
}

// The stored compensation stays as it is; only the question is closed. The value flag is cleared
// all the same, since the reading in the box was that of the leads.
platform::HResult Rpe2WireUI::OnClearCompensationNo(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (auto box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  MessageShown = false;
  box_->ClearValueFlag();
  return platform::S_OK;
}

void Rpe2WireUI::StopMeasurement() {
  SendBoardFrame(frames::kRpe2PageStop);
  if (!AutoRunMode) {
    ResetMeasurementResult(*box_);
    valueField_.Clear();
  }
}

bool Rpe2WireUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  Rpe2WireValues v;
  CollectLimitParameters(v);
  const Ref<SetLimit> active = LimitControl();
  v.resultText = box_->GetResultText();
  char16_t buf[64] = {};
  // The limit control may be absent. The record then gets an empty limit text and a limit of 0.
  v.limitText = active ? active->GetValueText(buf, 64) : u"";
  v.compensationValueText = compTab_->Content();
  v.currentIMText = valueField_.GetValueText();
  v.currentText = currentTab_->Content();
  v.result = box_->GetDisplayedValue();
  // The switch comes from the setting of the current range, and the value is passed on even when
  // it is off. BuildRpe2WireHex then puts 0 in the blob.
  v.compensation = IntSetting(CompensationOnSetting()) == 1 ? 1 : 0;
  v.compensationValue = Compensation().Value();
  v.current = range_;
  v.limit = active ? active->GetValue() : 0.0f;
  v.currentIM = valueField_.GetDisplayedValue();
  v.mode = mode_;
  v.timerValue = GetTimerValue();
  auto record = std::make_unique<RPE2WIREResults>(v, customer);
  // The threshold must be in the unit of currentIM, so it is chosen by range in the same way as in
  // ShowVerdict.
  const float threshold = range_ == 0 ? 200.0f : HighRangeCurrentThreshold(GetLimitType());
  record->SetOutcome(StoredOutcome(box_->GetOutcome(), v.currentIM, threshold));
  return StartSaveThread(std::move(record), PageSlot(Rpe2WireUI::kPageId));
}

bool Rpe2WireUI::StartRun() { return StartRpe2Wire(*this); }
bool Rpe2WireUI::StopRun() { return StopRpe2Wire(*this); }

}  // namespace continuity

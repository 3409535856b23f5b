// One HV flash test as the page sees it: the start and stop routines, the
// board's readings and codes, the alarm state, the verdict and the save.
#include <thread>

#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/insulation/hv_results.h"
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "platform/core/debug.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"

namespace insulation {

using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr int kNoAnswerCode = 701;
constexpr int kStopWaitMs = 300;
constexpr int kTimeoutSeconds = 3600;
constexpr int kPulseTimeoutSeconds = 5;
constexpr std::uint32_t kIndicatorDelayMs = 800;
constexpr float kAppCurrentCeiling = 110.0f;

void Send(std::string_view frame) { ::BoardLink().SendText(frame); }

// A board code's overlay: OK button hidden, the warning header (hiding
// itself after 2 s, or staying), the text, shown; the flag set.
void ShowCodeWarning(int textId, bool autoHide) {
  if (Ref<WarningMessage> w = WarningOverlay()) {
    w->HideOkButton();
    if (autoHide) {
      w->SetWarningHeader();
    } else {
      w->SetWarningHeaderNoAutoHide();
    }
    w->SetText(GetText(textId));
    w->SetVisibility(Visibility::Visible);
  }
  MessageShown = true;
}

}  // namespace

// ---- Routines ---------------------------------------------------------------------

bool StartHvFlash(HVFlashUI& page) {
  instrument::MeasurementRun& run = instrument::Run();
  // The HV start does not pass through the common start, which clears the
  // flag there: a time-out of the run before must not lengthen this one.
  run.RunTimedOut = false;
  SetOutput69(false);
  SetOutput55(true);
  run.NoAnswerTicks = 0;
  run.EndHandled = false;
  run.StopAcknowledged = false;
  run.StopUnanswered = false;
  page.OnMeasurementStarted();
  const std::string limitFrame = HvLimitFrame(page.TripLimit());
  Send(limitFrame);
  platform::Sleep(100);
  Send(limitFrame);
  // A message without a code: the page only checks its measurement tab.
  page.OnBoardMessage(instrument::BoardMessage());
  platform::Sleep(100);
  const int mode = page.GetMode();
  const std::string_view preparation = HvPreparationFrame(mode);
  if (!preparation.empty()) {
    Send(preparation);
    platform::Sleep(100);
  }
  const std::string head = page.FormatTestVoltageMessage(HvStartTemplate(mode, page.GetCharacteristic()));
  instrument::KillNoAnswerTimer();
  run.AnswerPending = true;
  if (mode != kHvPulse) instrument::ArmNoAnswerCheck();
  platform::Sleep(30);
  Send(instrument::BuildBoardFrame(head));
  page.ClearStartSettled();
  // A page gone before the timer fires has no release left to wait for it.
  platform::TimeSetEvent(
      100, 10,
      [weak = page.weak_from_this()](platform::TimerId) {
        if (const auto self = weak.lock()) static_cast<HVFlashUI&>(*self).OnStartSettled();
      },
      platform::TimerKind::OneShot);
  if (mode == kHvManual || mode == kHvBurn) instrument::StartTimeoutTimer(kTimeoutSeconds);
  return true;
}

void OnHvWarningSoundTimeout(HVFlashUI& page) {
  if (!page.HoldsKeys()) return;
  StopHvWarningSound();
  if (!SoundWasOn) HardKeys::DisableSpeaker();
}

bool StopHvFlash(HVFlashUI&) {
  return instrument::StopHandshake(PageSlot(HVFlashUI::kPageId), frames::kHvStop, kStopWaitMs, kNoAnswerCode);
}

bool HVFlashUI::StartRun() { return StartHvFlash(*this); }
bool HVFlashUI::StopRun() { return StopHvFlash(*this); }

void OnHvFlashResult(HVFlashUI& page, const instrument::BoardMessage& message) { page.OnReading(message); }

void PassMessageToHVFlashPage(HVFlashUI& page, instrument::BoardMessage& message) { page.OnBoardMessage(message); }

void HVFlashUI::OnBoardResult(instrument::BoardMessage message) { OnHvFlashResult(*this, message); }
void HVFlashUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToHVFlashPage(*this, message); }

// ---- Page side of the run -----------------------------------------------------------

void HVFlashUI::PlaceStatusIconForRun() {
  statusIcon_->SetMargin({158, 7, 0, 0});
  statusIcon_->SetWidth(22);
  statusIcon_->SetHeight(22);
}

void HVFlashUI::PlaceStatusIconForVerdict() {
  statusIcon_->SetMargin({412, 34, 0, 0});
  statusIcon_->SetWidth(56);
  statusIcon_->SetHeight(56);
}

void HVFlashUI::OnMeasurementStarted() {
  ConfigureResultForMode();
  if (AutoRunMode) ResetMeasurementDisplay();
  AlarmShown = false;
  ResultReceived = false;
  HasResultOverride = false;
  FirstVoltageTaken = false;
  Tripped = false;
  OverLimitReported = false;
  ShownCurrent = 0.0f;
  V0 = 0.0f;
  Vlast = 0.0f;
  KillReadyTimer();
  instrument::Run().Indicator2On = false;
  StartHvWarningSound();
  PlaceStatusIconForRun();
  const platform::TimerId id = platform::TimeSetEvent(
      kIndicatorDelayMs, 10, [this](platform::TimerId) { OnStartIndicator(); }, platform::TimerKind::OneShot);
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    indicatorTimer_ = id;
  }
  {
    const platform::SystemTime now = platform::GetLocalTime();
    std::lock_guard<std::mutex> lock(stateMutex_);
    pageStartTime_ = now;
  }
  instrument::Run().StartTimeValid = false;
  ResetMeasurementResult(*box_);
  SelectMeasurementTab();
  DisableTabs();
  voltageField_.Clear();
  box_->ClearValueFlag();
  ShowElement(readyText_, false);
  Failed = false;
}

void HVFlashUI::OnStartIndicator() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    indicatorTimer_ = 0;
  }
  SetIndicatorOn(2);
  voltageIcon_->ShowDanger();
  statusIcon_->ShowPleaseWait();
  if (mode_ == kHvBurn) instrument::Run().Indicator2On = true;
}

void HVFlashUI::ShowResultValue(float milliampere) {
  ResultReceived = true;
  HasResultOverride = false;
  ShownCurrent = milliampere;
  if (mode_ == kHvBurn) box_->ShowNeutral();
  box_->SetValue(milliampere, false);
}

// The field shows its unit with its first value; its value element, collapsed
// when the page is set up, comes with it, or the unit would stand alone.
void HVFlashUI::ShowSecondCurrent(float milliampere) {
  secondCurrent_.SetValue(milliampere, false);
  ShowElement(ipeResult_, true);
}

void HVFlashUI::OnReading(const instrument::BoardMessage& message) {
  // A message without a number is no reading: nothing is shown or kept.
  const std::optional<float> reading = message.GetFloatValue();
  if (!reading) return;
  const float value = *reading;
  const bool real = characteristic_ != kHvApparent;
  const bool burn = mode_ == kHvBurn;
  switch (message.GetCode()) {
    case 700:
      if (burn || !real) {
        ShowResultValue(value);
      } else {
        ShowSecondCurrent(value);
        ShowElement(overRange_, value > kAppCurrentCeiling);
      }
      break;
    case 701:
      if (burn) break;
      if (real) {
        ShowResultValue(value);
      } else {
        ShowSecondCurrent(value);
      }
      break;
    case 702:
      if (!FirstVoltageTaken.exchange(true)) V0 = value;
      Vlast = value;
      voltageField_.SetValue(value, false);
      break;
    default: break;
  }
}

void HVFlashUI::OnBoardMessage(const instrument::BoardMessage& message) {
  SelectMeasurementTab();
  switch (message.GetCode()) {
    case 99: PlayButtonSound(); break;
    case 700: OnVerdict(true); break;
    case 710: OnVerdict(false); break;
    case 701: OnAlarm(); break;
    case 702: OnVoltageReached(); break;
    case 703:
      ShowCodeWarning(207, true);
      instrument::StartStopMeasurementThread();
      break;
    case 704:
      if (const std::optional<float> v = message.GetFloatValue()) voltageField_.SetValue(*v, false);
      break;
    case 705: ShowLimitExceeded(kHvApparent); break;
    case 706: ShowLimitExceeded(kHvReal); break;
    case 780:
      instrument::Run().StopAcknowledged = true;
      if (mode_ == kHvPulse) instrument::StartStopMeasurementThread();
      break;
    case 798:
      ShowCodeWarning(206, false);
      ShowElement(readyText_, false);
      break;
    case 799:
      ShowCodeWarning(205, false);
      ShowElement(readyText_, false);
      break;
    default: break;
  }
}

// 700 (tripped) and 710 (passed) decide the result; a pulse run stops on
// the board's 780 instead of here.
void HVFlashUI::OnVerdict(bool tripped) {
  Failed = tripped;
  Tripped = tripped;
  ResultOverride = tripped ? 0.0f : 1.0f;
  HasResultOverride = true;
  instrument::KillNoAnswerTimer();
  if (mode_ != kHvPulse) instrument::StartStopMeasurementThread();
}

void HVFlashUI::OnAlarm() {
  instrument::StopMeasurement();
  OnMeasurementEnded();
  AlarmShown = true;
  SetSpeaker(true);
  KeysIgnored = true;
  DisableTabs();
  ShowCodeWarning(204, false);
  StartHvWarningSound();
  SetIndicatorOn(2);
  statusIcon_->HideWaitAndDanger();
}

// The first 702 of a run: the test voltage stands, so the run's time starts.
void HVFlashUI::OnVoltageReached() {
  instrument::MeasurementRun& run = instrument::Run();
  if (run.Indicator2On) return;
  if (mode_ == kHvRamp75 || mode_ == kHvRamp50) {
    ResetTimerProgress();
    instrument::StartTimeoutTimer(GetTimerValue());
    instrument::StartPageRefresh();
  } else if (mode_ == kHvPulse) {
    instrument::StartTimeoutTimer(kPulseTimeoutSeconds);
  }
  run.Indicator2On = true;
}

// The current of the shown characteristic went over the limit: the box
// shows ">" and the limit, as a failure.
void HVFlashUI::ShowLimitExceeded(int characteristic) {
  if (characteristic_ != characteristic) return;
  char16_t buffer[64];
  std::u16string limit = limit_->GetValueText(buffer, 64);
  limit = limit.substr(0, limit.find(u' '));
  box_->SetText(u">" + limit);
  box_->ShowFail();
  OverLimitReported = true;
}

void HVFlashUI::OnMeasurementEnded() {
  // The run has ended inside the 701 handler already; a further end (run
  // control's after its synthetic 701) would stop the alarm's sound and
  // enable the tabs again.
  if (AlarmShown) return;
  platform::DebugOutA("HVFlashUI::OnMeasurementEnded()\n");
  StopHvWarningSound();
  SetOutput69(true);
  SetOutput55(false);
  platform::TimerId indicator = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::swap(indicator, indicatorTimer_);
  }
  if (indicator != 0) platform::TimeKillEvent(indicator);
  SetIndicatorOff(2);
  ShowElement(overRange_, false);
  EnableTabs();
  statusIcon_->HideWaitAndDanger();
  voltageIcon_->HideWaitAndDanger();
  box_->HideWarningText();
  if (MessageShown || !instrument::Run().MeasurementRunning) {
    ResetMeasurementResult(*box_);
  } else if (mode_ != kHvBurn && box_->HasValue()) {
    // The board's pass code does not outweigh a current it reported above
    // the trip limit.
    const bool overLimit =
        OverLimitReported || (ResultReceived && !HvCurrentWithinLimit(ShownCurrent, TripLimit()));
    if (Failed || overLimit) {
      box_->ShowFail();
    } else {
      box_->ShowPass();
    }
    PlaceStatusIconForVerdict();
    if (box_->GetOutcome() == 1) {
      statusIcon_->ShowOk();
    } else {
      StartLedBlink();
      statusIcon_->ShowNotOk();
    }
  } else {
    PlayButtonSound();
  }
  instrument::StopBoardPolling();
  if (AutoRunMode) {
    DisableTabs();
    ContinueAutoTest(10);
  }
}

platform::SystemTime HVFlashUI::PageStartTime() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return pageStartTime_;
}

bool HVFlashUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  instrument::MeasurementRun& run = instrument::Run();
  const platform::SystemTime pageStart = PageStartTime();
  platform::SystemTime start, stop;
  {
    std::lock_guard<std::mutex> lock(run.timesMutex);
    start = run.StartTimeValid ? run.RunStartTime : pageStart;
    stop = run.RunStopTime;
  }
  const int duration = HvDurationSeconds(start, stop);
  if (!box_->HasValue()) return false;
  HvValues v;
  v.resultText = box_->GetResultText();
  char16_t buffer[64];
  v.utestLimitText = utest_->GetValueText(buffer, 64);
  v.limitText = limit_->GetValueText(buffer, 64);
  v.utestText = voltageField_.GetValueText();
  v.ileakText = secondCurrent_.GetValueText();
  v.modeText = modeTab_->Content();
  v.itcharText = charContent_->Text();
  const int mode = mode_.load();
  const HvSaveTiming timing = HvSaveTimingOf(mode, run.StartTimeValid, duration, run.RunTimedOut);
  v.result = HasResultOverride ? ResultOverride.load() : box_->GetDisplayedValue();
  v.ileak = secondCurrent_.GetDisplayedValue();
  if (Tripped) {
    v.resultText = u">" + v.limitText;
    v.ileakText = v.resultText;
    v.result = TripLimit();
    v.ileak = TripLimit();
  }
  v.utest = voltageField_.GetDisplayedValue();
  v.utestLimit = TestVoltage();
  v.limit = TripLimit();
  v.mode = mode;
  v.timerValue = mode == kHvRamp75 ? editor75_->GetSeconds() : editor50_->GetSeconds();
  v.itchar = characteristic_.load();
  v.vlast = Vlast.load();
  v.v0 = V0.load();
  v.risingTime = timing.risingTime;
  v.vholdTime = static_cast<float>(timing.duration);
  v.outcome = box_->GetOutcome();
  auto record = std::make_unique<HVFlashResults>(v, customer);
  StartSaveThread(std::move(record), PageSlot(kPageId));
  return true;
}

}  // namespace insulation

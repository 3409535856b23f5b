// One RCD run as the page sees it: the start and stop routines run control
// calls, the board's results (letter R) and status codes (letter K), the
// verdicts, the AUTO sequence with its recovery countdown, and the save.
#include <cstdio>

#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "store/auto_test_link.h"
#include "instrument/run_control.h"
#include "measure/rcd/rcd_page.h"
#include "measure/rcd/rcd_rules.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/usb_disks.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

namespace rcd {

using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

constexpr std::string_view kExitFrame = ">01E299::252\r\n";
constexpr std::string_view kReadoutFrame = ">01S299::010\r\n";
constexpr std::string_view kForcedEndFrame = ">01E200::234\r\n";
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr int kNoTripText = 221;
constexpr int kSafetyRefusalCode = 299;
constexpr int kFailText = 222;
constexpr int kPassText = 223;

std::atomic<float> g_value200{0.0f};
std::atomic<bool> g_firstStage{false};


// A stop the page's handlers ask for: the deferred stop of the function
// lets it through at once.
void StopNow() {
  instrument::Run().StopRequested = true;
  instrument::StopMeasurement();
}

// The warning overlay without its OK button and without a sound: the
// countdown's and the AUTO wait's texts.
void ShowPlainWarning(std::u16string_view text) {
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->ShowWarningHeader();
  w->SetPlainText(text);
  ShowWarningPage();
}

enum class Header { Warning, AutoHide, WarningThenAutoHide, Plain };

// One warning of the status table: the header, OK hidden, the text, shown,
// MessageShown set.
void ShowStatusWarning(std::u16string_view text, Header header, bool autoHide) {
  Ref<WarningMessage> w = WarningOverlay();
  if (w) {
    w->HideOkButton();
    switch (header) {
      case Header::Warning: w->SetWarningHeader(); break;
      case Header::AutoHide: w->ShowWarningHeaderAutoHide(); break;
      case Header::WarningThenAutoHide:
        w->SetWarningHeader();
        w->ShowWarningHeaderAutoHide();
        break;
      case Header::Plain: w->ShowWarningHeader(); break;
    }
    w->SetText(text);
  }
  ShowWarningPage();
  if (w && autoHide) w->StartAutoHide();
}

void HideOverlay() {
  if (Ref<WarningMessage> w = WarningOverlay()) w->Hide();
  MessageShown = false;
}

}  // namespace

void SendRcdFrame(std::string_view frame) { ::BoardLink().SendText(frame); }

float RcdValue200() { return g_value200.load(); }
bool RcdFirstStage() { return g_firstStage.load(); }
void ClearRcdRunFlags() {
  g_firstStage = false;
  g_value200 = 0.0f;
}

// ---- Start and stop ------------------------------------------------------------------

bool StartRcd(RCDUI& page) {
  // A run starts with nothing left from the last one: no trip report, no
  // status code, no trip marker, no countdown.
  g_firstStage = false;
  page.ClearRunState();
  const int mode = page.GetMode();
  const bool known = mode == kAutoMode
                         ? AutoStepStartFrame(0, page.GetType(), page.GetIdn()).has_value()
                         : SingleTestStartFrame(mode, page.GetType(), page.GetIdn(), ServiceMode).has_value();
  if (!known) {
    // Only a damaged setting reaches a combination the board has no frame
    // for: nothing is sent.
    PlayDisabledSound();
    return false;
  }
  // The safety input is asked before anything reaches the board; a refusal
  // takes the page's way for the board's own safety refusal.
  if (!HardKeys::CheckSafetyInput(0, 0, 0)) {
    instrument::BoardMessage refusal;
    refusal.SetCode(kSafetyRefusalCode);
    page.OnBoardStatus(refusal);
    return false;
  }
  if (mode == kAutoMode) {
    if (Ref<platform::ui::TextBlock> ready = page.FindName<platform::ui::TextBlock>(u"ReadyText")) {
      ShowElement(ready, false);
    }
    instrument::Run().StopRequested = true;
    page.BeginAutoSequence();
    page.SendAutoStep();
    return true;
  }
  page.PrepareStart();
  // The mode, type and IΔn are read again: the preparation does not change
  // them, and a frame that cannot be built sends nothing.
  if (auto frame = SingleTestStartFrame(page.GetMode(), page.GetType(), page.GetIdn(), ServiceMode)) {
    SendRcdFrame(*frame);
  }
  return true;
}

bool StopRcd(RCDUI& page) {
  if (instrument::DeferStop()) return true;
  instrument::Run().StopRequested = false;
  if (instrument::Run().ForcedStop) SendRcdFrame(kForcedEndFrame);
  page.OnMeasurementEnded();
  page.SetAutoStep(0);
  Controls().SetIndicatorOn(1);
  {
    std::lock_guard<platform::CriticalSection> lock(instrument::RunControlLock());
    if (instrument::Run().StopAllowed || !AutoRunMode) HideOverlay();
  }
  if (page.GetMode() == kAutoMode && instrument::Run().ForcedStop) {
    ResetMeasurementResult(page.Box());
    page.ResetResultDisplay();
  }
  // The run waits for the trip: without a result, a board gone quiet is said
  // not to answer (after the overlay above was taken down).
  if (!page.Box().HasValue()) instrument::ReportUnansweredEnd();
  return false;
}

bool RCDUI::StartRun() { return StartRcd(*this); }
bool RCDUI::StopRun() { return StopRcd(*this); }
void RCDUI::OnBoardResult(instrument::BoardMessage message) { OnRcdResult(*this, message); }
void RCDUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToRcdPage(*this, message); }
void PassMessageToRcdPage(RCDUI& page, instrument::BoardMessage& message) { page.OnBoardStatus(message); }

void RCDUI::ClearRunState() {
  lastStatus_ = -1;
  tripOut_ = 0.0f;
  KillCountdown();
  countdownRunning_ = false;
  countdownFinished_ = false;
  countdown_ = 0;
  readyReported_ = false;
}

void RCDUI::PrepareStart() {
  lastStatus_ = -1;
  box_->ClearValueFlag();
  PlayButtonSound();
  DisableTabs();
  ShowMeasurementView();
  ShowElement(readyText_, false);
  ClearAutoFields();
  ResetMeasurementResult(*box_);
  ramp_.Clear();
  ulpe_.Clear();
  uln_.Clear();
  platform::Sleep(100);
  instrument::PollBoard();
  platform::Sleep(300);
  instrument::StopBoardPolling();
  SendRcdFrame(ParameterFrame(ReadContactVoltage() == 1, polarity_));
  ResultSaved = false;
  platform::Sleep(200);
}

void RCDUI::StopMeasurement() {
  SendRcdFrame(kExitFrame);
  instrument::StopBoardPolling();
  ShowElement(readyText_, false);
}

void RCDUI::RestartMeasurement() {
  instrument::StartBoardPolling();
  RestartReadout();
}

void RCDUI::RestartReadout() {
  SendRcdFrame(kExitFrame);
  platform::Sleep(100);
  SendRcdFrame(kReadoutFrame);
}

// The board reports the supply (ready, not ready, fault) to the page shown
// when it changes; while the save or recall pages were shown, its reports
// went there and were lost, and the page's READY and START were left with the
// state from before (a device switched on again after the last trip of a
// sequence stayed "not ready" for good). The readout is asked for again, so
// the board reports the supply as it is now. The result stays with the
// voltages measured for it: board polling, which would replace them, goes
// on only where the page shows no result, as after its show.
void RCDUI::OnReturn() {
  if (AutoEditMode || instrument::Run().MeasurementRunning) return;
  if (box_->HasValue()) {
    RestartReadout();
  } else {
    RestartMeasurement();
  }
}

// ---- Results (letter R) ----------------------------------------------------------------

void RCDUI::ShowVoltages(float uln, float ulpe) {
  uln_.SetValue(uln, false);
  ulpe_.SetValue(ulpe, false);
}

void RCDUI::ShowRampTripTime(float ms) { ramp_.SetValue(ms, false); }

void OnRcdResult(RCDUI& page, const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  // A message without a number is no reading: nothing of it is shown, judged
  // or kept, while the events it reports (a trip, the end) still happen.
  const std::optional<float> reading = message.GetFloatValue();
  const float value = reading.value_or(0.0f);
  if (!reading && (code == 200 || code == 201 || code == 208 || code == 209)) return;
  if (code == 209) page.SetFrequency(value);
  const bool running = instrument::Run().MeasurementRunning;
  if (page.GetMode() == kAutoMode) {
    switch (code) {
      case 200: g_value200 = value; break;
      case 201: page.ShowVoltages(value, g_value200); break;
      case 203:
        PlayButtonSound();
        if (running && reading) page.OnAutoStepResult(value, true);
        break;
      case 205:
        if (running && reading) page.OnAutoStepResult(value, false);
        break;
      default: break;
    }
    return;
  }
  switch (code) {
    case 200: g_value200 = value; break;
    case 201: page.ShowVoltages(value, g_value200); break;
    case 203:
      g_firstStage = true;
      SupplyOk = false;
      if (page.GetMode() == kRampMode) {
        if (reading) page.ShowRampTripTime(value);
        // A ramp goes on to its trip current, except on a delayed device.
        if (!IsDelayed(page.GetType())) break;
      } else if (reading) {
        page.ShowTripTimeResult(value);
      }
      StopNow();
      break;
    case 204:
      if (!g_firstStage) {
        // At half IΔn no trip is the pass, which its value shows and sounds.
        if (page.GetMode() != kHalfMode) {
          if (Ref<StatusIcon> icon = page.Icon()) icon->ShowNotOk();
        }
        page.SetTripOutMarker(-1000.0f);
      } else {
        page.SetTripOutMarker(5.0f);
      }
      if (reading) page.ShowCurrentOrNoTripResult(value);
      StopNow();
      break;
    case 205:
      g_firstStage = false;
      if (page.GetMode() == kRampMode) break;
      if (reading) {
        page.ShowCurrentOrNoTripResult(value);
        page.Box().SetHasResult();
      }
      StopNow();
      break;
    case 206: StopNow(); break;
    case 208:
      page.Box().ShowNeutral();
      page.ShowResultText(platform::FormatW(u"%.1f", static_cast<double>(value)));
      break;
    default: break;
  }
}

void RCDUI::ShowTripTimeResult(float value) {
  const float t = RoundedTripTime(value);
  const float delay = delay_ ? delay_->GetValue() : 0.0f;
  if (TripTimePasses(type_, mode_, delay, t)) {
    box_->ShowPass();
  } else {
    box_->ShowFail();
  }
  ShowResultText(TripTimeText(t));
  box_->SetHasResult();
  shownResult_ = BoundedTripTime(t);
}

void RCDUI::ShowCurrentOrNoTripResult(float value) {
  const float v = static_cast<float>(RoundToDecimals(value, 1));
  bool pass;
  std::u16string text;
  if (mode_ == kRampMode) {
    text = platform::FormatW(u"%.1f", static_cast<double>(v));
    pass = IsRampCurrentInLimits(v, idn_, type_);
  } else {
    text = platform::FormatW(u">%.0f", static_cast<double>(v));
    pass = mode_ == kHalfMode;
  }
  if (pass) {
    box_->ShowPass();
    if (statusIcon_) statusIcon_->ShowOk();
  } else {
    box_->ShowFail();
    if (statusIcon_) statusIcon_->ShowNotOk();
  }
  ShowResultText(text);
  box_->SetHasResult();
  shownResult_ = v;
}

void RCDUI::OnMeasurementEnded() {
  readyReported_ = false;
  waitsForStart_ = false;
  if (SupplyOk) ShowElement(readyText_, true);
  KillCountdown();
  countdownRunning_ = false;
  EnableTabs();
  autoStep_ = 0;
  ShowElement(timerBox_.ref(), false);
  if (statusIcon_) statusIcon_->HideWaitAndDanger();
  const int mode = mode_;
  if (mode == kRampMode && instrument::Run().ForcedStop) {
    PlayButtonSound();
    OnExitKey();
  }
  auto showVerdict = [this] {
    if (!statusIcon_) return;
    if (box_->GetOutcome() == 1) {
      statusIcon_->ShowOk();
    } else {
      statusIcon_->ShowNotOk();
    }
  };
  if (mode == kAutoMode) {
    const int last = lastStatus_;
    if ((last >= 201 && last <= 211) || last == 299) {
      box_->ClearValueFlag();
    } else if (box_->HasValue()) {
      showVerdict();
    }
  } else if (mode >= 0 && mode <= 3) {
    if (!box_->HasValue()) {
      PlayButtonSound();
      OnExitKey();
    } else {
      showVerdict();
    }
  }
  if (AutoRunMode && box_->HasValue()) {
    DisableTabs();
    StopMeasurement();
    ContinueAutoTest(10);
  }
}

// ---- Status codes (letter K) -------------------------------------------------------------

namespace {

// The status codes that stop the test with a warning: the stop, the warning,
// the board's polling again, and the shown value dropped unless kept.
struct StopCode {
  int code;
  int textId;
  Header header;
  bool autoHide;
  bool keepsValue;
};
constexpr StopCode kStopCodes[] = {
    {202, 225, Header::Warning, false, false},  {203, 212, Header::Warning, false, true},
    {204, 216, Header::AutoHide, true, false},  {205, 214, Header::AutoHide, false, false},
    {206, 214, Header::WarningThenAutoHide, false, false},
    {208, 217, Header::Warning, false, false},  {210, 303, Header::Warning, false, false},
    {211, 300, Header::Warning, false, false},
};

const StopCode* FindStopCode(int code) {
  for (const StopCode& row : kStopCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

void RCDUI::OnBoardStatus(const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  if (code != 200 && code != 201 && code != 209) ShowMeasurementView();
  lastStatus_ = code;
  const bool running = instrument::Run().MeasurementRunning;
  if (const StopCode* row = FindStopCode(code)) {
    StopNow();
    ShowStatusWarning(GetText(row->textId), row->header, row->autoHide);
    instrument::StartBoardPolling();
    if (!row->keepsValue) box_->ClearValueFlag();
    return;
  }
  switch (code) {
    case 200: OnBoardReady(running); break;
    case 201: OnBoardNotReady(running); break;
    case 207: StopOnContactVoltage(); break;
    case 209: ShowSupplyFault(); break;
    case 299:
      StopNow();
      if (Ref<WarningMessage> w = WarningOverlay()) {
        w->Show(8, 299, GetText(211));
        w->SetWarningHeader();
      }
      ShowWarningPage();
      break;
    default: break;
  }
}

void RCDUI::OnBoardReady(bool running) {
  if (running && autoStep_ > 0) {
    if (countdownFinished_) {
      if (Ref<WarningMessage> w = WarningOverlay()) w->Hide();
    }
    readyReported_ = true;
    SendAutoStep();
    waitsForStart_ = false;
    return;
  }
  readyShown_ = true;
  SupplyOk = true;
  SupplyFault = false;
  if (readyText_) {
    readyText_->SetText(GetText(209));
    SetTextBlockColor(readyText_, kWhite);
    ShowElement(readyText_, true);
  }
}

void RCDUI::OnBoardNotReady(bool running) {
  SupplyOk = false;
  if (readyText_) {
    readyText_->SetText(GetText(209));
    ShowElement(readyText_, false);
  }
  readyShown_ = false;
  if (autoStep_ < 1) {
    MessageShown = false;
  } else if (running) {
    readyReported_ = false;
    ShowPlainWarning(FormatWithNumber(GetText(210), 0));
    if (!countdownRunning_ && IsSelective(type_)) SendAutoStep();
    MessageShown = true;
    waitsForStart_ = true;
  }
}

void RCDUI::StopOnContactVoltage() {
  // The contact voltage is too high: the stop is silent.
  SoundsAllowed = false;
  StopNow();
  SoundsAllowed = true;
  const std::u16string limit = ReadContactVoltage() == 1 ? u"> 50 V" : u"> 25 V";
  ShowStatusWarning(FormatWithString(GetText(232), limit), Header::Plain, false);
  instrument::StartBoardPolling();
  box_->ClearValueFlag();
  MessageShown = true;
  if (Ref<WarningMessage> w = WarningOverlay()) w->StartAutoHide();
}

void RCDUI::ShowSupplyFault() {
  SupplyOk = false;
  SupplyFault = true;
  if (readyText_) {
    readyText_->SetText(GetText(218));
    SetTextBlockColor(readyText_, kRed);
    ShowElement(readyText_, true);
  }
}

// ---- AUTO sequence ------------------------------------------------------------------------

void RCDUI::BeginAutoSequence() {
  lastStatus_ = -1;
  readyReported_ = false;
  countdownFinished_ = false;
  waitsForStart_ = false;
  if (statusIcon_) statusIcon_->ShowPleaseWait();
  for (std::size_t i = 0; i < autoFields_.size(); ++i) {
    autoFields_[i].Clear();
    rowValues_[i] = -1.0f;
  }
  ResetMeasurementResult(*box_);
  // The box starts failed: only the last test can turn it to pass.
  box_->ShowFail();
  ramp_.Clear();
  PlayButtonSound();
  ShowMeasurementView();
  DisableTabs();
  instrument::StopBoardPolling();
  platform::Sleep(200);
}

void RCDUI::SendAutoStep() {
  if (!instrument::StopAllowed()) return;
  const int step = autoStep_;
  if (step > 0 && IsSelective(type_)) {
    if (!countdownFinished_ && readyReported_) {
      readyReported_ = false;
      SupplyOk = true;
      MessageShown = false;
      return;
    }
    if (!countdownFinished_) {
      readyReported_ = false;
      countdown_ = step <= 2 ? 30 : 60;
      ShowCountdownWarning(SupplyOk ? 220 : 219, countdown_);
      KillCountdown();
      countdownRunning_ = true;
      ArmCountdown();
      return;
    }
    countdownFinished_ = false;
  }
  if (Ref<WarningMessage> w = WarningOverlay()) w->Hide();
  SendRcdFrame(ParameterFrame(contact_ == 1, AutoStepPolarity(step)));
  platform::Sleep(50);
  if (auto frame = AutoStepStartFrame(step, type_, idn_)) SendRcdFrame(*frame);
}

void RCDUI::ShowCountdownWarning(int textId, int number) {
  ShowPlainWarning(FormatWithNumber(GetText(textId), number));
}

void RCDUI::ArmCountdown() {
  std::lock_guard<std::mutex> lock(countdownMutex_);
  if (!countdownContext_) {
    countdownContext_ = std::make_shared<RcdPageRef>();
    countdownContext_->page = std::static_pointer_cast<RCDUI>(shared_from_this());
  }
  std::shared_ptr<RcdPageRef> context = countdownContext_;
  countdownTimer_ = platform::TimeSetEvent(
      1000, 10, [context](platform::TimerId) { context->page->OnRecoveryTick(context.get()); },
      platform::TimerKind::OneShot);
}

void RCDUI::KillCountdown() {
  std::shared_ptr<RcdPageRef> released;
  {
    std::lock_guard<std::mutex> lock(countdownMutex_);
    if (countdownTimer_) platform::TimeKillEvent(countdownTimer_);
    countdownTimer_ = 0;
    released = std::move(countdownContext_);
  }
}

bool RCDUI::CountdownHoldsPage() {
  std::lock_guard<std::mutex> lock(countdownMutex_);
  return countdownContext_ != nullptr;
}

void RCDUI::OnRecoveryTick(RcdPageRef* context) {
  {
    std::lock_guard<std::mutex> lock(countdownMutex_);
    // A tick of a countdown that was killed or replaced does nothing.
    if (context != countdownContext_.get()) return;
    countdownTimer_ = 0;
  }
  if (!instrument::Run().MeasurementRunning || !countdownRunning_) {
    KillCountdown();
    return;
  }
  if (countdown_ >= 1) {
    --countdown_;
    ShowCountdownWarning(SupplyOk ? 220 : 219, countdown_);
    ArmCountdown();
    return;
  }
  countdownRunning_ = false;
  countdownFinished_ = true;
  KillCountdown();
  if (SupplyOk) {
    SendAutoStep();
    countdownFinished_ = false;
  } else {
    ShowCountdownWarning(210, 0);
  }
}

void RCDUI::ShowRowText(std::size_t row, std::u16string_view text) {
  autoFields_[row].ShowText(text);
  const std::array<Ref<platform::ui::TextBlock>, 6> units{autoUcUnit_.ref(),     autoT05idelnUnit_.ref(),
                                                          autoTidelnUnit_.ref(), autoTKidelNUnit_.ref(),
                                                          autoIdelNUnit_.ref(),  autoUnitCopy_};
  ShowElement(units[row], false);
}

void RCDUI::OnAutoStepResult(float tripTime, bool tripped) {
  const float t = RoundedTripTime(tripTime);
  const int step = autoStep_;
  if (step < 0 || step >= kAutoStepCount) return;
  ValueField& row = autoFields_[step];
  // The stop saves the step of a running auto test at once: everything the
  // record reads is in place before it.
  auto fail = [this] {
    box_->ShowFail();
    ShowResultText(GetText(kFailText));
    shownResult_ = 0.0f;
    instrument::StopMeasurement();
  };
  auto noTripRow = [&] {
    ShowRowText(step, GetText(kNoTripText));
    rowValues_[step] = -1.0f;
  };
  // The row's field shows a time outside its range at the bound it
  // crossed; the stored value is that bound too.
  auto tripRow = [&] {
    row.SetValue(t, false);
    rowValues_[step] = BoundedTripTime(t);
  };
  const std::optional<Window> window = AutoStepWindow(type_, step);
  if (step <= 1) {
    if (!tripped) {
      noTripRow();
      autoStep_ = step + 1;
      SendAutoStep();
      shownResult_ = 1.0f;
      PlayButtonSound();
    } else {
      instrument::StartBoardPolling();
      tripRow();
      fail();
    }
  } else if (tripped && step < 5) {
    tripRow();
    autoStep_ = step + 1;
    if (IsTripTimeInRange(t) && window && window->Contains(t)) {
      shownResult_ = 1.0f;
      PlayButtonSound();
    } else {
      fail();
    }
  } else if (tripped) {
    tripRow();
    ShowResultText(GetText(kPassText));
    box_->ShowPass();
    if (IsTripTimeInRange(t) && window && window->Contains(t)) {
      shownResult_ = 1.0f;
      PlayButtonSound();
      instrument::StopMeasurement();
    } else {
      fail();
    }
  } else {
    instrument::StartBoardPolling();
    noTripRow();
    tripOut_ = t;
    fail();
  }
  box_->SetHasResult();
}

// ---- Save ------------------------------------------------------------------------------

RcdValues RCDUI::CollectValues() {
  RcdValues v;
  const bool autoMode = mode_ == kAutoMode;
  auto text = [](ValueField& f) { return f.GetValueText(); };
  v.resultId = autoMode ? uln_.GetDisplayedValue() : shownResult_.load();
  v.resultTUc = autoMode ? ulpe_.GetDisplayedValue() : spare_[3].GetDisplayedValue();
  v.resultIdText = box_->GetResultText();
  v.resultReText = text(uln_);
  v.resultTUcText = text(ulpe_);
  if (autoMode) {
    float* values[6] = {&v.resultRe, &v.resultUc, &v.resultIdeln, &v.resultIdel, &v.resultT05Ideln, &v.resultTKIdeln};
    std::u16string* texts[6] = {&v.resultUcText,       &v.resultIdelnText,   &v.resultIdelText,
                                &v.resultT05IdelnText, &v.resultTKIdelnText, &v.idelnText};
    for (std::size_t i = 0; i < 6; ++i) {
      *values[i] = rowValues_[i];
      *texts[i] = text(autoFields_[i]);
    }
    v.polarityText.clear();
  } else {
    v.resultRe = uln_.GetDisplayedValue();
    v.resultUc = ulpe_.GetDisplayedValue();
    v.resultIdeln = spare_[0].GetDisplayedValue();
    v.resultIdel = spare_[1].GetDisplayedValue();
    v.resultT05Ideln = spare_[2].GetDisplayedValue();
    v.resultTKIdeln = ramp_.GetDisplayedValue();
    v.resultUcText = text(ulpe_);
    v.resultIdelnText = text(spare_[0]);
    v.resultIdelText = text(spare_[1]);
    v.resultT05IdelnText = text(spare_[2]);
    v.resultTKIdelnText = text(ramp_);
    v.idelnText = text(spare_[3]);
    v.polarityText = polTab_->Content();
  }
  v.type = type_;
  v.idn = idn_;
  v.mode = mode_;
  v.polarity = polarity_;
  v.typeText = typeTabContent_->Text();
  v.modeText = tabContentBox_->Text();
  if (delay_) {
    char16_t buf[32] = {};
    v.delay = delay_->GetValue();
    v.delayText = delay_->GetValueText(buf, 32);
  }
  v.resultState = box_->GetOutcome() == 1 ? 1 : 0;
  v.freq = frequency_;
  v.tripOutValue = tripOut_;
  return v;
}

bool RCDUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  auto record = std::make_unique<RCDResults>(CollectValues(), customer);
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), PageSlot(RCDUI::kPageId));
}

// The automatic sequence's steps up to this one end at START; later steps
// take the run's usual stop.
bool RCDUI::StartEndsSequence() {
  constexpr int kLastStoppableStep = 6;
  const int step = GetAutoStep();
  return GetMode() == kAutoMode && step >= 0 && step <= kLastStoppableStep;
}

}  // namespace rcd

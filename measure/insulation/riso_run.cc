// One insulation run as the page sees it: the start and stop routines run
// control calls, the board's readings and codes, the verdict and the save.
#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "instrument/run_control.h"
#include "measure/insulation/riso_results.h"
#include "measure/insulation/riso_rules.h"
#include "measure/insulation/riso_ui.h"
#include "platform/core/debug.h"
#include "platform/core/thread.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/levels.h"
#include "platform/core/text.h"
#include "store/program_state.h"

namespace insulation {

using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr int kErrorTextId = 202;
constexpr int kBlockedTextId = 201;
constexpr int kBoardFaultTextId = 203;
constexpr int kClearedTextId = 304;
constexpr int kTimeoutSeconds = 3600;
// Handed to the page's board-code handler after a save: the code with which
// the board takes down a warning of code 405.
constexpr int kRisoSaveCode = 403;
constexpr std::uint32_t kAutoStepCodeDelayMs = 100;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;

// Ends the run at once: the stop no longer waits for a resistance.
void EndRun(RisoUI& page) {
  // Must come before the stop: without the mark, StopRiso holds back the stop of an untimed run
  // that has no result yet. A timed run can still be held by DeferStop.
  page.MarkResultSeen();
  instrument::StopMeasurement();
}

}  // namespace

// ---- Routines ---------------------------------------------------------------------

bool StartRiso(RisoUI& page) {
  // The mark and the page are reset before the frame goes out, so an earlier run's result cannot
  // end this one and the reset cannot wipe this run's first reading.
  page.ClearResultSeen();
  page.OnMeasurementStarted();
  ::BoardLink().SendText(RisoStartFrame(page.GetMode(), page.GetTestVoltageIndex()));
  return true;
}

// Returns true while the stop is held back, with nothing sent and the page still in its running
// state; false once the end frame is sent and the page has been tidied up.
bool StopRiso(RisoUI& page) {
  const int mode = page.GetMode();
  if (mode != kRisoTimed && !page.ResultSeen()) {
    // An auto-fast run ends with its second resistance, a manual or ramp run
    // only after its first: the request waits for the result.
    return true;
  }
  // DeferStop is consulted only in timed mode, as the other modes never get past the first
  // operand.
  if (mode == kRisoTimed && instrument::DeferStop()) return true;
  ::BoardLink().SendText(frames::kRisoEnd);
  page.OnMeasurementEnded();
  ::SetIndicatorOn(1);
  return false;
}

bool RisoUI::StartRun() { return StartRiso(*this); }
bool RisoUI::StopRun() { return StopRiso(*this); }

void OnRisoResult(RisoUI& page, const instrument::BoardMessage& message) {
  // A message without a number is no reading: it shows, judges and keeps nothing.
  const std::optional<float> value = message.GetFloatValue();
  if (!value) return;
  // These codes carry readings. The same numbers mean something else in OnBoardError, so a message
  // must reach the right one of the two handlers.
  switch (message.GetCode()) {
    case 400: page.ShowVoltage(*value); break;
    case 402: page.OnResultValue(*value); break;
    case 403: page.SetVpn(*value); break;
    default: break;
  }
}

void PassMessageToRisoPage(RisoUI& page, instrument::BoardMessage& message) { page.OnBoardError(message); }

void RisoUI::OnBoardResult(instrument::BoardMessage message) { OnRisoResult(*this, message); }
void RisoUI::OnBoardIntermediate(instrument::BoardMessage& message) { PassMessageToRisoPage(*this, message); }

// ---- Page side of the run -----------------------------------------------------------

void RisoUI::OnMeasurementStarted() {
  PlayButtonSound();
  if (AutoRunMode) RestartMeasurement();
  const int mode = mode_.load();
  // Timed mode is left out because its timer starts only when code 406 arrives, with the editor's
  // seconds; the others get the general limit of 3600 s.
  if (mode == kRisoManual || mode == kRisoAutoFast || mode == kRisoAutoRamp) {
    instrument::StartTimeoutTimer(kTimeoutSeconds);
  }
  ShowElement(resultIcon_, false);
  ResetTimerProgress();
  if (statusIcon_) statusIcon_->SetMargin({150, 7, 0, 0});
  ResetMeasurementResult(*box_);
  if (statusIcon_) statusIcon_->ShowPleaseWait();
  if (voltageIcon_) voltageIcon_->ShowDanger();
  voltageField_.Clear();
  currentField_.Clear();
  // The verdict compares this voltage with the nominal one, so a leftover from the previous run
  // could turn a weak pass into a full one.
  lastVoltage_ = 0.0f;
  SelectMeasurementTab();
  DisableTabs();
  // A manual run shows no progress text. For the others it stays until a resistance or one of the
  // codes that hide it arrives, or the run ends.
  if (rampingText_ && (mode == kRisoAutoFast || mode == kRisoTimed || mode == kRisoAutoRamp)) {
    rampingText_->SetText(mode == kRisoAutoFast ? u"CHARGING" : u"RAMPING");
    SetTextBlockColor(rampingText_, kWhite);
    rampingText_->SetVisibility(Visibility::Visible);
  }
  ResultSaved = false;
}

// The kept voltage is the shown one, so a reading of 7 V is both displayed and judged as 0.
void RisoUI::ShowVoltage(float volts) {
  lastVoltage_ = RisoShownVoltage(volts);
  voltageField_.SetValue(lastVoltage_.load(), false);
}

void RisoUI::OnResultValue(float megohm) {
  ShowElement(rampingText_, false);
  box_->SetValueMinLimit(megohm);
  // Each resistance in auto-fast mode asks for a stop, after the box has taken the value; StopRiso
  // then decides whether the run really ends or waits for another.
  if (IntSetting(kModeSetting) == kRisoAutoFast) instrument::StopMeasurement();
}

void RisoUI::OnBoardError(const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  // Code 403 leaves the selected tab alone; the page also sends it to itself after saves.
  if (code != 403) SelectMeasurementTab();
  switch (code) {
    case 400:
    case 401:
    case 402:
      // While a message is up, a further code of this group does nothing, so the warning is not
      // repeated and the run is not ended twice. Code 403 clears the flag again.
      if (MessageShown) return;
      MessageShown = true;
      ShowStayingWarning(kErrorTextId);
      EndRun(*this);
      break;
    case 403:
      ShowElement(rampingText_, false);
      if (rampingText_) {
        rampingText_->SetText(GetText(kClearedTextId));
        SetTextBlockColor(rampingText_, kWhite);
      }
      startBlocked_ = false;
      MessageShown = false;
      HideWarning();
      PlayButtonSound();
      break;
    case 405:
      if (rampingText_) {
        rampingText_->SetText(GetText(kBlockedTextId));
        SetTextBlockColor(rampingText_, kRed);
        rampingText_->SetVisibility(Visibility::Visible);
      }
      // Stays set until code 403 arrives or the page is left for a save.
      startBlocked_ = true;
      break;
    case 406:
      // The countdown of a timed run begins here and not at the start, so the time before this
      // code does not count: a 30 s setting gives 30 s from now.
      if (IntSetting(kModeSetting) == kRisoTimed) {
        instrument::StartTimeoutTimer(timerEditor_->GetSeconds());
        instrument::StartPageRefresh();
      }
      ShowElement(rampingText_, false);
      break;
    case 407:
      // Unlike codes 400 to 402, this one acts even when a message is already up. The flag is set
      // again at the end, so it holds whatever the stop and the header warning did to it.
      MessageShown = true;
      ShowStayingWarning(kErrorTextId);
      EndRun(*this);
      ShowHeaderWarning(kErrorTextId);
      MessageShown = true;
      break;
    case 499:
      ShowMessage(3, 499, GetText(kBoardFaultTextId));
      MessageShown = true;
      EndRun(*this);
      break;
    default: break;
  }
}

void RisoUI::OnMeasurementEnded() {
  EnableTabs();
  if (voltageIcon_) voltageIcon_->HideWaitAndDanger();
  if (statusIcon_) statusIcon_->HideWaitAndDanger();
  ShowElement(rampingText_, false);
  ShowElement(statusIcon_, false);
  if (resultIcon_) resultIcon_->HideVerdictIcons();
  // Without a resistance there is no verdict, only the sound.
  if (!box_->HasValue()) {
    PlayButtonSound();
  } else if (resultIcon_) {
    resultIcon_->SetVisibility(Visibility::Visible);
    // Every non-zero outcome counts as a pass. A pass with 480 V kept at index 2 then shows the
    // starred icon, as 480 is below 500.
    const bool passed = box_->GetOutcome() != 0;
    switch (RisoVerdictOf(true, passed, lastVoltage_.load(), voltageIndex_.load())) {
      case RisoVerdict::NotOk: resultIcon_->ShowNotOk(); break;
      case RisoVerdict::Oks: resultIcon_->ShowOks(); break;
      default: resultIcon_->ShowOk(); break;
    }
  }
  // In an auto run the tabs enabled above are locked again and the verdict icons hidden, both
  // before and after the sequence moves on.
  if (AutoRunMode) {
    if (resultIcon_) resultIcon_->HideVerdictIcons();
    DisableTabs();
    ContinueAutoTest(10);
    if (resultIcon_) resultIcon_->HideVerdictIcons();
  }
}

bool RisoUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  // With no resistance nothing is stored, and the caller learns it from the false.
  if (!box_->HasValue()) return false;
  RisoValues v;
  v.result = box_->GetDisplayedValue();
  v.voltageIndex = voltageIndex_.load();
  v.limit = limit_->GetValue();
  v.mode = mode_.load();
  v.timerValue = timerEditor_->GetSeconds();
  v.uison = voltageField_.GetDisplayedValue();
  v.iison = currentField_.GetDisplayedValue();
  v.resultText = box_->GetResultText();
  v.voltageText = voltageTab_->Content();
  char16_t buffer[64];
  // Assigning to limitText copies the characters, so the local buffer need not outlive this
  // function.
  v.limitText = limit_->GetValueText(buffer, 64);
  v.modeText = modeTab_->Content();
  v.uisonText = voltageField_.GetValueText();
  v.iisonText = currentField_.GetValueText();
  v.vpn = vpn_.load();
  v.v0nom = v0nom_.load();
  // Rounded to whole volts in the text only: 523.6 gives "524 V", while vpn keeps the full value.
  v.vpnText = platform::FormatW(u"%.0f V", static_cast<double>(v.vpn));
  auto record = std::make_unique<RISOResults>(v, customer);
  // The outcome has to be set before the hand-over below, which moves the record away and leaves
  // this pointer null.
  record->SetOutcome(box_->GetOutcome());
  platform::Sleep(100);
  StartSaveThread(std::move(record), PageSlot(kPageId));
  return true;
}

void RisoUI::OnLeavingForSave(bool fromThisPage) {
  // The block is lifted whichever page is left; the made-up 403 that also takes down the warning
  // follows only when it is this one.
  startBlocked_ = false;
  if (!fromThisPage) return;
  instrument::BoardMessage message;
  message.SetCode(kRisoSaveCode);
  OnBoardIntermediate(message);
}

void RisoUI::OnAutoStepSaved() {
  // Blocks the calling thread for 100 ms, then takes the same 403 path as a save from the page,
  // clearing the block, the message flag and the warning.
  platform::Sleep(kAutoStepCodeDelayMs);
  instrument::BoardMessage message;
  message.SetCode(kRisoSaveCode);
  OnBoardIntermediate(message);
}

}  // namespace insulation

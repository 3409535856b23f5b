#include "shell/key_actions.h"
#include "shell/page_ids.h"

#include <memory>
#include <mutex>

#include "shell/hard_keys.h"
#include "shell/lead_compensation.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/thread.h"
#include "platform/timers/timers.h"
#include "store/database.h"
#include "store/language.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

namespace {


constexpr int kBurnMode = 9;
constexpr int kRcdAutoMode = 5;
constexpr int kLastStoppableRcdStep = 6;
constexpr int kSafetySettingId = 48;
constexpr int kHvSafetyStartCode = 799;
constexpr int kSoundSettingId = 83;
constexpr std::uint32_t kProbeChoiceDelayMs = 100;
constexpr std::uint32_t kHvWarningSoundMs = 10000;
constexpr std::uint32_t kHvWarningSoundResolutionMs = 100;
constexpr std::uint32_t kSettleWaitMs = 30;
constexpr int kSettleWaits = 3;

// Pages whose EXIT is their own handler alone (their row's exitKey).
constexpr int kOwnExitPages[] = {47, 43, 42, 45, 41, 40, 37, 46, 44, 48, 36, 34, 23, 30, 31,
                                 32, 33, 29, 25, 26, 27, 28, 14, 15, 16, 22, 17, 19, 20};

std::mutex gSwitchMutex;
PageSwitchActions gSwitches;  // guarded by gSwitchMutex

PageSwitchActions Switches() {
  std::lock_guard<std::mutex> lock(gSwitchMutex);
  return gSwitches;
}

void Call(const std::function<void()>& f) {
  if (f) f();
}

void ShowMainMenu() { Call(Switches().showMainMenu); }
void ShowBootScreen() { Call(Switches().showBootScreen); }
void ShowSetupMenu() { Call(Switches().showSetupMenu); }

int Page() { return CurrentPageId.load(); }
bool Running() { return instrument::Run().MeasurementRunning.load(); }

void Refused() { PlayDisabledSound(); }
// A running measurement refuses the key; the HV page ignores it silently.
void RunningRefusal(int page) {
  if (page != kHvPage) PlayDisabledSound();
}

// A page's rules (shared with its row, not copied) with its control.
struct PageRules {
  Ref<UserControl> page;
  std::shared_ptr<const PageHooks> row;
  const KeyRules& rules;
};
PageRules RulesOf(int id) {
  std::shared_ptr<const PageHooks> row = GetPageHooks(id);
  const KeyRules& rules = row->keys;
  return {GetPage(id), std::move(row), rules};
}

void Do(const KeyRules::Action& action, const Ref<UserControl>& page) {
  if (action && page) action(*page);
}
bool Test(const KeyRules::Test& test, const Ref<UserControl>& page) { return test && page && test(*page); }
int Value(const std::function<int(UserControl&)>& f, const Ref<UserControl>& page, int none) {
  return f && page ? f(*page) : none;
}

bool CompensationMessageUp() {
  PageRules p = RulesOf(kRpe2WirePage);
  return Test(p.rules.pendingCompensation, p.page);
}

void LeaveNameEntryPage() {
  PageRules p = RulesOf(kAutoCreateNamePage);
  Do(p.rules.leaveByKey, p.page);
}

// START with the run stopped by the key itself.
void ForcedStopMeasurement() {
  instrument::Run().ForcedStop = true;
  instrument::StopMeasurement();
  instrument::Run().ForcedStop = false;
}

bool IsSupplyPage(int page) { return page == kRcdPage || page == kLoopPage || page == 10 || page == kPhasePage; }

int HvStart() {
  PageRules hv = RulesOf(kHvPage);
  const KeyRules& r = hv.rules;
  if (!HvUnlocked) {
    if (!Test(r.passwordPadShown, hv.page)) {
      PlayButtonSound();
      Do(r.openPasswordPad, hv.page);
    } else {
      Refused();
    }
    return 0;
  }
  StopLedBlink();

  if (!HvProbeConfirmed) {
    if (!SecondStartFlag) PlayButtonSound();
    Do(r.selectMeasurementTab, hv.page);
    platform::Sleep(kProbeChoiceDelayMs);
    Do(r.resetTimerProgress, hv.page);
    IgnoreNextStartRelease = true;
    instrument::Run().MeasurementRunning = false;
    instrument::SetStopAllowed(false);
    MessageShown = true;
    Do(r.showProbeChoice, hv.page);
    if (SecondStartFlag) {
      StartHvWarningSound();
      HvProbeChoicePending = true;
      KeyRules::Action timeout = r.hvWarningSoundTimeout;
      Ref<UserControl> page = hv.page;
      platform::TimeSetEvent(
          kHvWarningSoundMs, kHvWarningSoundResolutionMs,
          [timeout, page](platform::TimerId) { Do(timeout, page); }, platform::TimerKind::OneShot);
      SecondStartFlag = false;
    }
    return 0;
  }

  HvProbeConfirmed = false;
  if (!HardKeys::CheckSafetyInput(0, 0, 0)) {
    // A failed safety-input check: the page shows it as the board's 799,
    // with its voltage and result cleared; nothing starts.
    Do(r.resetTimerProgress, hv.page);
    PassSafetyCodeToHvPage(kHvSafetyStartCode);
    return 0;
  }
  // SAFETY as the SAFETY page holds it for this run.
  const bool safetyOn = PageSettingValue(kSelectProbeModePage, kSafetySettingId) == 1;
  if (safetyOn && Test(r.testVoltageAtLeast1000V, hv.page) && !HardKeys::IsSafetyInputClosed()) {
    Test(r.exitKey, hv.page);
    HardKeys::SetOutput69(true);
    HardKeys::SetOutput55(false);
    if (Ref<WarningMessage> w = WarningOverlay()) {
      w->RefreshOkButton();
      w->SetText(GetText(kSafetyOpenTextId));
      w->SetVisibility(Visibility::Visible);
      w->StartAutoHide();
    }
    MessageShown = true;
    PlayErrorSound();
    return 0;
  }
  instrument::SetStopAllowed(true);
  instrument::Run().MeasurementRunning = true;
  Do(r.startHvFlash, hv.page);
  StartMeasurementPageTimer();
  return 1;
}

void HvExit() {
  PageRules hv = RulesOf(kHvPage);
  if (Test(hv.rules.passwordPadShown, hv.page)) {
    Do(hv.rules.closePasswordPad, hv.page);
    PlayButtonSound();
    return;
  }
  StopLedBlink();
  if (Test(hv.rules.exitKey, hv.page)) {
    HardKeys::SetOutput69(true);
    HardKeys::SetOutput55(false);
  } else {
    HardKeys::SetOutput69(false);
    HardKeys::SetOutput55(false);
    ShowBootScreen();
  }
}

bool HasOwnExit(int page) {
  for (int id : kOwnExitPages) {
    if (id == page) return true;
  }
  return false;
}

}  // namespace

void SetPageSwitchActions(PageSwitchActions actions) {
  std::lock_guard<std::mutex> lock(gSwitchMutex);
  gSwitches = std::move(actions);
}

int SaveKeyPressed() {
  const int page = Page();
  if (CompensationMessageUp()) return Refused(), 0;
  if (AutoRunMode && page != kAutoMenuPage && page != kSaveCustomerMenuPage) return Refused(), 0;
  if (HvProbeChoicePending) return 0;
  if (MessageShown) return Refused(), 0;
  if (Running()) return RunningRefusal(page), 0;

  if (page == kSaveCustomerMenuPage) {
    PlayButtonSound();
    Call(Switches().saveFromSaveMenu);
    return 1;
  }
  if (!IsFunctionPage(page) && page != kAutoMenuPage) return Refused(), 0;

  PageRules p = RulesOf(page);
  const bool hasResult = Test(p.rules.hasResult, p.page);
  if (page == kHvPage) {
    if (Value(p.rules.mode, p.page, 0) == kBurnMode && hasResult) {
      ShowShellMessage(kBurnNotSavedTextId);
      return 0;
    }
    StopLedBlink();
  }
  if (!hasResult) {
    StopLedBlink();
    ShowShellMessage(kNoResultTextId);
    return 0;
  }
  if (ResultSaved) {
    ShowWarning(kAlreadySavedTextId);
    return 0;
  }
  // At the capacity and above: a count past it must not let more in.
  if (CountAllMeasurements() >= kMeasurementCapacity) {
    ShowWarning(kMemoryFullTextId);
    PlayBadResultSound();
    return 0;
  }
  PlayButtonSound();
  Call(Switches().showSavePage);
  return 1;
}

int StartKeyPressed() {
  const int page = Page();
  instrument::MeasurementRun& run = instrument::Run();
  if (AutoEditMode) return Refused(), 0;
  if (page == kVisualInspectionPage || (page == kAutoMenuPage && AutoRunMode)) {
    PageRules p = RulesOf(page);
    Do(p.rules.startKey, p.page);
    return 0;
  }
  if (StartBlocked) return Refused(), 0;
  if (page == kUresPage) return Refused(), 0;
  if (RcdWaitsForStart) {
    HideWarning();
    run.RisoResultSeen = true;
    ForcedStopMeasurement();
    return 1;
  }
  if (HvProbeChoicePending) return 0;
  if (MessageShown) return Refused(), 0;
  if (page == kHvPage) return HvStart();
  if (page < 1 || page > 12) return Refused(), 0;

  PageRules p = RulesOf(page);
  if (page == kRcdPage && Running() && Value(p.rules.mode, p.page, 0) == kRcdAutoMode) {
    const int step = Value(p.rules.sequenceStep, p.page, -1);
    if (step >= 0 && step <= kLastStoppableRcdStep) {
      ForcedStopMeasurement();
      return 1;
    }
  }
  if (IsSupplyPage(page) && !SupplyOk) {
    Refused();
    ShowHeaderWarning(SupplyFault ? kSupplyFaultTextId : kNoSupplyTextId);
    if (page == kLoopPage) Do(p.rules.prepareDisplay, p.page);
    return 0;
  }
  LeadCompensation& lead = Compensation();
  if (lead.Requested()) HideWarning();
  if (lead.TakeResult()) {
    MessageShown = false;
    PageRules rpe = RulesOf(kRpe2WirePage);
    Do(rpe.rules.acceptCompensation, rpe.page);
    PlayButtonSound();
    lead.EndRequest();
    return 0;
  }
  if (Running()) {
    run.RisoResultSeen = true;
    lead.StopByKey();
    run.ForcedStop = true;
    instrument::SetStopAllowed(true);
    instrument::StopMeasurement();
    run.ForcedStop = false;
    lead.KeyStopDone();
    return 1;
  }
  instrument::StartMeasurement();
  return 1;
}

void StartKeyReleased() {
  instrument::MeasurementRun& run = instrument::Run();
  if (Page() != kHvPage) {
    if (run.MeasurementRunning) run.StopRequested = true;
    return;
  }
  if (IgnoreNextStartRelease.exchange(false)) return;
  if (MessageShown) {
    IgnoreNextStartRelease = true;
    HvProbeConfirmed = false;
    run.MeasurementRunning = false;
    return;
  }
  if (instrument::StopAllowed()) {
    // A hold-to-run HV test ends with the key; its start frame gets a moment
    // to settle first, so the stop does not overtake it.
    instrument::KillNoAnswerTimer();
    for (int i = 0; i < kSettleWaits && !run.HvStartSettled; ++i) platform::Sleep(kSettleWaitMs);
    instrument::StopMeasurement();
  }
}

void ReleaseStartKeyAsync() { platform::StartThread(&StartKeyReleased); }

void SecondStartKeyPressed() {
  if (!Running()) {
    // The sound page's record is the value in use: it takes the change, so
    // the page marks ON when it is next shown.
    if (PageSettingValue(kSoundMenuPage, kSoundSettingId) != 0) {
      SoundWasOn = true;
    } else {
      SoundWasOn = false;
      StorePageSetting(kSoundMenuPage, kSoundSettingId, 1);
      HardKeys::EnableSpeaker();
    }
  }
  SecondStartFlag = true;
  StartKeyPressed();
}

int ExitKeyPressed() {
  platform::DebugOutA("EXIT KEY PRESSED\n");
  if (HvProbeChoicePending) return 0;
  const int page = Page();
  PageRules p = RulesOf(page);
  if (page == kRecallSelectCustomerPage) {
    PlayButtonSound();
    Test(p.rules.exitKey, p.page);
    return 0;
  }
  if (Running() && page != kVisualInspectionPage) return RunningRefusal(page), 0;
  if (MessageShown && page != kPhasePage) return Refused(), 0;
  if (page == kBootScreenPage || page == kMainMenuPage) {
    PlayDisabledSound();
  } else {
    PlayButtonSound();
  }

  if (page == kBootScreenPage) return 0;
  if (page == kHvPage) {
    HvExit();
  } else if (IsFunctionPage(page)) {
    if (page == kLoopPage) SharedPortUse = 0;
    if (!Test(p.rules.exitKey, p.page)) ShowBootScreen();
  } else if (page == kAutoMenuPage || HasOwnExit(page)) {
    Test(p.rules.exitKey, p.page);
  } else if (page == kSaveCustomerMenuPage) {
    if (auto back = Switches().returnToFunctionPage) back(false);
  } else if (page == kSelectProbeModePage) {
    ShowSetupMenu();
  } else if (page == kSetDateTimePage) {
    Test(p.rules.exitKey, p.page);
  } else if (page == kYesNoMessagePage) {
    if (auto box = std::dynamic_pointer_cast<YesNoMeassageBox>(p.page)) box->CloseByCode();
  } else {
    ShowBootScreen();
  }
  return 0;
}

void RecallKeyPressed() {
  SharedPortUse = 2;
  if (HvProbeChoicePending) return;
  const int page = Page();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (HardKeys::IsKeyLockedOnPage(page) || page == kRecallSelectCustomerPage) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (Running()) return RunningRefusal(page);
  StopLedBlink();
  if (MessageShown) return Refused();
  platform::DebugOutA("RECALL KEY PRESSED\n");
  if (page == kViewerPage || page == kRecallMenuPage) {
    PlayButtonSound();
    PageRules p = RulesOf(page);
    Do(p.rules.recallKey, p.page);
    return;
  }
  Call(Switches().showRecallPage);
}

void FunctionKeyPressed() {
  if (HvProbeChoicePending) return;
  const int page = Page();
  if (HardKeys::IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (MessageShown) return Refused();
  if (Running()) return RunningRefusal(page);
  if (page == kBootScreenPage) {
    PageRules p = RulesOf(page);
    Do(p.rules.functionKey, p.page);
    return;
  }
  StopLedBlink();
  PlayButtonSound();
  ShowBootScreen();
}

void MenuKeyPressed() {
  platform::DebugOutA("MENU KEY PRESSED\n");
  if (HvProbeChoicePending) return;
  const int page = Page();
  if (HardKeys::IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (Running()) return RunningRefusal(page);
  StopLedBlink();
  if (MessageShown) return Refused();
  PlayButtonSound();
  ShowMainMenu();
}

#include "shell/key_actions.h"
#include "shell/page_ids.h"

#include <memory>
#include <mutex>

#include "shell/lead_compensation.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/panel_pins.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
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

int Page() { return CurrentPageId.load(); }
bool Running() { return instrument::Run().MeasurementRunning.load(); }

void Refused() { PlayDisabledSound(); }
// A running measurement refuses the key; the HV page ignores it silently.
void RunningRefusal(int page) {
  if (page != kHvPage) PlayDisabledSound();
}

// The page interface of page id; empty when the slot holds no page.
Ref<ShellPage> PageAt(int id) { return GetShellPage(id); }

bool CompensationMessageUp() {
  Ref<ShellPage> rpe = PageAt(kRpe2WirePage);
  return rpe && rpe->CompensationPending();
}

void LeaveNameEntryPage() {
  if (Ref<ShellPage> p = PageAt(kAutoCreateNamePage)) p->OnLeftByKey();
}

// START with the run stopped by the key itself.
void ForcedStopMeasurement() {
  instrument::Run().ForcedStop = true;
  instrument::StopMeasurement();
  instrument::Run().ForcedStop = false;
}

bool IsSupplyPage(int page) { return page == kRcdPage || page == kLoopPage || page == 10 || page == kPhasePage; }

int HvStart() {
  Ref<ShellPage> hv = PageAt(kHvPage);
  if (!HvUnlocked) {
    if (!(hv && hv->PasswordPadShown())) {
      PlayButtonSound();
      if (hv) hv->OpenPasswordPad();
    } else {
      Refused();
    }
    return 0;
  }
  StopLedBlink();

  if (!HvProbeConfirmed) {
    if (!SecondStartFlag) PlayButtonSound();
    if (hv) hv->OnSelectMeasurementTab();
    platform::Sleep(kProbeChoiceDelayMs);
    if (hv) hv->ClearRunDisplay();
    IgnoreNextStartRelease = true;
    instrument::Run().MeasurementRunning = false;
    instrument::SetStopAllowed(false);
    MessageShown = true;
    if (hv) hv->OfferProbeChoice();
    if (SecondStartFlag) {
      StartHvWarningSound();
      HvProbeChoicePending = true;
      platform::TimeSetEvent(
          kHvWarningSoundMs, kHvWarningSoundResolutionMs,
          [hv](platform::TimerId) {
            if (hv) hv->OnSecondStartSoundTimeout();
          },
          platform::TimerKind::OneShot);
      SecondStartFlag = false;
    }
    return 0;
  }

  HvProbeConfirmed = false;
  if (!CheckHvSafetyInput()) {
    // A failed safety-input check: the page shows it as the board's 799,
    // with its voltage and result cleared; nothing starts.
    if (hv) hv->ClearRunDisplay();
    PassSafetyCodeToHvPage(kHvSafetyStartCode);
    return 0;
  }
  // SAFETY as the SAFETY page holds it for this run.
  const bool safetyOn = PageSettingValue(kSelectProbeModePage, kSafetySettingId) == 1;
  if (safetyOn && hv && hv->IsTestVoltageAtLeast1000V() && !IsHvSafetyInputClosed()) {
    hv->OnExitKeyPressed();
    SetOutput69(true);
    SetOutput55(false);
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
  if (hv) hv->StartFlashRun();
  StartMeasurementPageTimer();
  return 1;
}

void HvExit() {
  Ref<ShellPage> hv = PageAt(kHvPage);
  if (hv && hv->PasswordPadShown()) {
    hv->ClosePasswordPad();
    PlayButtonSound();
    return;
  }
  StopLedBlink();
  if (hv && hv->OnExitKeyPressed()) {
    SetOutput69(true);
    SetOutput55(false);
  } else {
    SetOutput69(false);
    SetOutput55(false);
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

int SaveKeyPressed() {
  const int page = Page();
  if (CompensationMessageUp()) return Refused(), 0;
  if (AutoRunMode && page != kAutoMenuPage && page != kSaveCustomerMenuPage) return Refused(), 0;
  if (HvProbeChoicePending) return 0;
  if (MessageShown) return Refused(), 0;
  if (Running()) return RunningRefusal(page), 0;

  if (page == kSaveCustomerMenuPage) {
    PlayButtonSound();
    SaveFromSaveMenu();
    return 1;
  }
  if (!IsFunctionPage(page) && page != kAutoMenuPage) return Refused(), 0;

  Ref<ShellPage> p = PageAt(page);
  const bool hasResult = p && p->HasResultToSave();
  if (page == kHvPage) {
    if (p && p->MeasuringMode() == kBurnMode && hasResult) {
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
  ShowSavePage();
  return 1;
}

int StartKeyPressed() {
  const int page = Page();
  instrument::MeasurementRun& run = instrument::Run();
  if (AutoEditMode) return Refused(), 0;
  if (page == kVisualInspectionPage || (page == kAutoMenuPage && AutoRunMode)) {
    if (Ref<ShellPage> p = PageAt(page)) p->OnStartKeyPressed();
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

  Ref<ShellPage> p = PageAt(page);
  if (page == kRcdPage && Running() && p && p->MeasuringMode() == kRcdAutoMode) {
    const int step = p->SequenceStep();
    if (step >= 0 && step <= kLastStoppableRcdStep) {
      ForcedStopMeasurement();
      return 1;
    }
  }
  if (IsSupplyPage(page) && !SupplyOk) {
    Refused();
    ShowHeaderWarning(SupplyFault ? kSupplyFaultTextId : kNoSupplyTextId);
    if (page == kLoopPage && p) p->PrepareDisplayAfterRefusal();
    return 0;
  }
  LeadCompensation& lead = Compensation();
  if (lead.Requested()) HideWarning();
  if (lead.TakeResult()) {
    MessageShown = false;
    if (Ref<ShellPage> rpe = PageAt(kRpe2WirePage)) rpe->AcceptCompensationResult();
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
      EnablePanelSpeaker();
    }
  }
  SecondStartFlag = true;
  StartKeyPressed();
}

int ExitKeyPressed() {
  platform::DebugOutA("EXIT KEY PRESSED\n");
  if (HvProbeChoicePending) return 0;
  const int page = Page();
  Ref<ShellPage> p = PageAt(page);
  // The page's own EXIT; a slot without a page has none.
  auto ownExit = [&p] { return p && p->OnExitKeyPressed(); };
  if (page == kRecallSelectCustomerPage) {
    PlayButtonSound();
    ownExit();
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
    if (!ownExit()) ShowBootScreen();
  } else if (page == kAutoMenuPage || HasOwnExit(page)) {
    ownExit();
  } else if (page == kSaveCustomerMenuPage) {
    ReturnToFunctionPage(false);
  } else if (page == kSelectProbeModePage) {
    ShowSetupMenu();
  } else if (page == kSetDateTimePage) {
    ownExit();
  } else if (page == kYesNoMessagePage) {
    if (auto box = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(page))) box->CloseByCode();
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
  if (IsKeyLockedOnPage(page) || page == kRecallSelectCustomerPage) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (Running()) return RunningRefusal(page);
  StopLedBlink();
  if (MessageShown) return Refused();
  platform::DebugOutA("RECALL KEY PRESSED\n");
  if (page == kViewerPage || page == kRecallMenuPage) {
    PlayButtonSound();
    if (Ref<ShellPage> p = PageAt(page)) p->OnRecallKeyPressed();
    return;
  }
  ShowRecallPage();
}

void FunctionKeyPressed() {
  if (HvProbeChoicePending) return;
  const int page = Page();
  if (IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (MessageShown) return Refused();
  if (Running()) return RunningRefusal(page);
  if (page == kBootScreenPage) {
    if (Ref<ShellPage> p = PageAt(page)) p->OnFunctionKeyPressed();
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
  if (IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (Running()) return RunningRefusal(page);
  StopLedBlink();
  if (MessageShown) return Refused();
  PlayButtonSound();
  ShowMainMenu();
}

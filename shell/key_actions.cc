/*
 * Turns key presses into page operations, page switches, or starting and stopping a measurement. A
 * press runs through guards in a fixed order (page holding the keys, pending compensation, message
 * shown, running measurement), and the first that applies decides whether the key ends silently,
 * with a sound or with a warning. What passes goes to the page's virtual member or to a shell
 * operation. The handlers share the program's flags and the instrument's run state, so moving a
 * guard changes which keys work during a run or under a message.
 */
#include "shell/key_actions.h"
#include "shell/page_ids.h"
#include "shell/measurement_functions.h"

#include <memory>
#include <mutex>

#include "shell/lead_compensation.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/panel_pins.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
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

constexpr int kSoundSettingId = 83;

PageId Page() { return CurrentPageId.load(); }
bool Running() { return instrument::Run().MeasurementRunning.load(); }

void Refused() { PlayDisabledSound(); }
// The page interface of page id; empty when the slot holds no page.
Ref<ShellPage> PageAt(PageId id) { return GetShellPage(id); }

// An empty slot yields default traits. START and EXIT use the page pointer unchecked once
// ownsStartAndExit or boardMeasurement is true, so both must default to false.
ShellPage::Traits TraitsOf(const Ref<ShellPage>& page) { return page ? page->PageTraits() : ShellPage::Traits{}; }

// A running measurement refuses the key, without a sound on a page that
// asks for quiet.
void RunningRefusal(PageId page) {
  if (!TraitsOf(PageAt(page)).quietWhileRunning) PlayDisabledSound();
}

// The page whose lead compensation the keys wait for, whichever page is
// shown; empty when no page compensates.
Ref<ShellPage> CompensatingPage() {
  for (int slot = 0; slot < kPageSlots; ++slot) {
    Ref<ShellPage> page = PageAt(PageAtSlot(slot));
    if (page && page->PageTraits().compensatesLeads) return page;
  }
  return {};
}

// The search covers every slot, so a compensation pending on a page that is not shown still blocks
// SAVE, RECALL, the function key and MENU.
bool CompensationMessageUp() {
  Ref<ShellPage> page = CompensatingPage();
  return page && page->CompensationPending();
}

// The shown page holds every key (its open choice): the key ends silently.
bool KeysHeld() {
  Ref<ShellPage> page = PageAt(Page());
  return page && page->HoldsKeys();
}

void LeaveNameEntryPage() {
  if (Ref<ShellPage> p = PageAt(kAutoCreateNamePage)) p->OnLeftByKey();
}

// START with the run stopped by the key itself.
void ForcedStopMeasurement() {
  // ForcedStop is up just for the duration of StopMeasurement; code that needs to recognise a key
  // stop must read it within that call.
  instrument::Run().ForcedStop = true;
  instrument::StopMeasurement();
  instrument::Run().ForcedStop = false;
}

}  // namespace

int SaveKeyPressed() {
  const PageId page = Page();
  // The comma expression plays the refusal sound, then yields 0 as the return value.
  if (CompensationMessageUp()) return Refused(), 0;
  if (AutoRunMode && page != kAutoMenuPage && page != kSaveCustomerMenuPage) return Refused(), 0;
  if (KeysHeld()) return 0;
  if (MessageShown) return Refused(), 0;
  if (Running()) return RunningRefusal(page), 0;

  // On the save menu SAVE stores directly and skips the checks below; on other accepted pages it
  // opens the save page.
  if (page == kSaveCustomerMenuPage) {
    PlayButtonSound();
    SaveFromSaveMenu();
    return 1;
  }
  if (!IsFunctionPage(page) && page != kAutoMenuPage) return Refused(), 0;

  Ref<ShellPage> p = PageAt(page);
  const bool hasResult = p && p->HasResultToSave();
  // The page may end the key here, knowing whether it has a result. No sound is played, so any
  // feedback is the page's own.
  if (p && p->RefusesSaveKey(hasResult)) return 0;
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
    // With 998 stored measurements the save page still opens; with 999 this branch refuses.
    ShowWarning(kMemoryFullTextId);
    PlayBadResultSound();
    return 0;
  }
  PlayButtonSound();
  ShowSavePage();
  return 1;
}

int StartKeyPressed() {
  const PageId page = Page();
  instrument::MeasurementRun& run = instrument::Run();
  if (AutoEditMode) return Refused(), 0;
  Ref<ShellPage> p = PageAt(page);
  const ShellPage::Traits traits = TraitsOf(p);
  // These pages take START before the refusals below, and the caller gets 0 whatever the page does
  // with it.
  if (traits.ownsStartWhileRunning || (page == kAutoMenuPage && AutoRunMode)) {
    if (p) p->OnStartKeyPressed();
    return 0;
  }
  if (p && p->RefusesStartNow()) return Refused(), 0;
  if (traits.refusesStart) return Refused(), 0;
  // Tested before HoldsKeys and MessageShown, so such a page can be stopped by START even while a
  // message is up.
  if (p && p->AnswersStartByStopping()) {
    HideWarning();
    ForcedStopMeasurement();
    return 1;
  }
  if (p && p->HoldsKeys()) return 0;
  if (MessageShown) return Refused(), 0;
  if (traits.ownsStartAndExit) return p->OnOwnStartKey();
  if (!traits.boardMeasurement) return Refused(), 0;

  // Ending a sequence comes ahead of the supply check, so a lost supply does not prevent it.
  if (Running() && p->StartEndsSequence()) {
    ForcedStopMeasurement();
    return 1;
  }
  if (traits.needsSupply && !SupplyOk) {
    Refused();
    ShowHeaderWarning(SupplyFault ? kSupplyFaultTextId : kNoSupplyTextId);
    p->PrepareDisplayAfterRefusal();
    return 0;
  }
  LeadCompensation& lead = Compensation();
  if (lead.Requested()) HideWarning();
  // When a compensation result is taken, this press only accepts it: no run is started or stopped,
  // and the return value is 0.
  if (lead.TakeResult()) {
    MessageShown = false;
    if (Ref<ShellPage> compensating = CompensatingPage()) compensating->AcceptCompensationResult();
    PlayButtonSound();
    lead.EndRequest();
    return 0;
  }
  // Unlike ForcedStopMeasurement, this stop tells the page and the compensation first and permits
  // stopping before asking for it. KeyStopDone closes what StopByKey opened, so keep the two
  // paired around the stop.
  if (Running()) {
    p->OnStartKeyStop();
    lead.StopByKey();
    run.ForcedStop = true;
    instrument::SetStopAllowed(true);
    instrument::StopMeasurement();
    run.ForcedStop = false;
    lead.KeyStopDone();
    return 1;
  }
  // The 1 reports that a start was requested; StartMeasurement's outcome is not examined here.
  instrument::StartMeasurement();
  return 1;
}

void StartKeyReleased() {
  Ref<ShellPage> p = PageAt(Page());
  if (TraitsOf(p).ownsStartAndExit) {
    p->OnOwnStartRelease();
    return;
  }
  instrument::MeasurementRun& run = instrument::Run();
  // Release raises a request flag instead of calling StopMeasurement, and does nothing when no run
  // is on.
  if (run.MeasurementRunning) run.StopRequested = true;
}

// The shown page is looked up on the new thread, so a page switch in between changes which page
// gets the release.
void ReleaseStartKeyAsync() { platform::StartThread(&StartKeyReleased); }

void SecondStartKeyPressed() {
  if (!Running()) {
    // The sound page's record is the value in use: it takes the change, so
    // the page marks ON when it is next shown.
    if (PageSettingValue(kSoundMenuPage, kSoundSettingId) != 0) {
      // SoundWasOn keeps the state from before this press, because the other branch overwrites the
      // setting with 1.
      SoundWasOn = true;
    } else {
      SoundWasOn = false;
      StorePageSetting(kSoundMenuPage, kSoundSettingId, 1);
      EnablePanelSpeaker();
    }
  }
  // Set before StartKeyPressed so that anything it starts can already see which input was used.
  SecondStartFlag = true;
  StartKeyPressed();
}

int ExitKeyPressed() {
  platform::DebugOutA("EXIT KEY PRESSED\n");
  if (KeysHeld()) return 0;
  const PageId page = Page();
  Ref<ShellPage> p = PageAt(page);
  // The page's own EXIT; a slot without a page has none.
  auto ownExit = [&p] { return p && p->OnExitKeyPressed(); };
  // Handled before the running and message checks, so neither blocks EXIT on this page.
  if (page == kRecallSelectCustomerPage) {
    PlayButtonSound();
    ownExit();
    return 0;
  }
  const ShellPage::Traits traits = TraitsOf(p);
  if (Running() && !traits.ownsStartWhileRunning) return RunningRefusal(page), 0;
  if (MessageShown && !traits.exitOverMessage) return Refused(), 0;
  if (page == kBootScreenPage || page == kMainMenuPage) {
    PlayDisabledSound();
  } else {
    PlayButtonSound();
  }

  if (page == kBootScreenPage) return 0;
  if (traits.ownsStartAndExit) {
    p->OnOwnExitKey();
  } else if (IsFunctionPage(page)) {
    if (traits.sharesPrinterPort) SharedPortUse = 0;
    // A function page that returns false, or an empty slot, falls back to the boot screen.
    if (!ownExit()) ShowBootScreen();
  } else if (page == kSaveCustomerMenuPage) {
    ReturnToFunctionPage(false);
  } else if (page == kSelectProbeModePage) {
    ShowSetupMenu();
  } else if (page == kYesNoMessagePage) {
    if (auto box = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(page))) box->CloseByCode();
  } else if (p && !traits.exitToBootScreen) {
    // The page's answer is ignored here, so a page without exitToBootScreen must do its whole exit
    // itself.
    ownExit();
  } else {
    ShowBootScreen();
  }
  return 0;
}

void RecallKeyPressed() {
  SharedPortUse = 2;
  if (KeysHeld()) return;
  const PageId page = Page();
  // The name page is told it is being left before the refusals below, so it hears this even if
  // RECALL is then refused.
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
  if (KeysHeld()) return;
  const PageId page = Page();
  if (IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (MessageShown) return Refused();
  if (Running()) return RunningRefusal(page);
  // The boot screen handles the key itself; this path returns before the button sound and leaves
  // the LED blink alone.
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
  if (KeysHeld()) return;
  const PageId page = Page();
  if (IsKeyLockedOnPage(page)) return Refused();
  if (CompensationMessageUp()) return Refused();
  if (page == kAutoCreateNamePage) LeaveNameEntryPage();
  if (Running()) return RunningRefusal(page);
  // The blink stops before the message check, so a MENU press refused for a shown message still
  // ends it; the function key checks the message first.
  StopLedBlink();
  if (MessageShown) return Refused();
  PlayButtonSound();
  ShowMainMenu();
}

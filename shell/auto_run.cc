/*
 * Moves between the AUTO pages and the measurement pages, looking up the AUTO menu or step list at
 * each call and going on without it when the slot has none. ContinueAutoTest sets the delay and
 * calls AdvanceAutoTest, which saves the result and frees the shown page; FinishAutoTestStep
 * handles the stored verdict and returns to the menu.
 */
#include "shell/auto_run.h"

#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_page.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::ui::Ref;
using platform::ui::Visibility;

std::atomic<std::uint32_t> AutoStepDelay{0};

namespace {

constexpr std::uint32_t kBeforeAdvanceMs = 2;
constexpr std::uint32_t kBeforeFinishedMessageMs = 300;
// Every step of the running instance is judged.
constexpr int kInstanceFinishedTextId = 361;

Ref<AutoMenuSteps> AutoMenu() { return PageAs<AutoMenuSteps>(kAutoMenuPage); }

}  // namespace

void OpenAutoMenu() {
  Ref<AutoMenuSteps> menu = AutoMenu();
  // With no menu there is nothing to refuse, so the page is shown; only a refusal clears the
  // modes.
  if (!menu || menu->PrepareCheckedShow()) {
    ShowPage(kAutoMenuPage);
    return;
  }
  AutoRunMode = false;
  AutoEditMode = false;
}

void ReturnToAutoSelectStep() {
  if (Ref<AutoStepList> page = PageAs<AutoStepList>(kAutoSelectStepPage)) page->AddChosenStep();
  ShowPage(kAutoSelectStepPage);
}

void ContinueAutoTest(std::uint32_t delayMs) {
  // Set before the advance, which reads it: a delay of 10 means 2 ms, the save, then 10 ms.
  AutoStepDelay = delayMs;
  platform::Sleep(kBeforeAdvanceMs);
  AdvanceAutoTest();
}

void FinishAutoTestStep(int verdict) {
  instrument::StopBoardPolling();
  Ref<AutoMenuSteps> menu = AutoMenu();
  // Without a menu this is false and no notice follows.
  const bool finished = menu && menu->OnStepStored(verdict);
  if (menu) menu->ReloadSteps();
  HideWarning();
  PlayButtonSound();
  ShowPage(kAutoMenuPage);
  if (!finished) return;
  platform::Sleep(kBeforeFinishedMessageMs);
  // The notice is the menu's: the operator may already have opened the next
  // step's page, whose START it would refuse until it hid itself.
  WhilePageShown(kAutoMenuPage, [] {
    PlayButtonSound();
    if (Ref<WarningMessage> w = WarningOverlay()) {
      w->RefreshOkButton();
      w->ShowWarningHeaderAutoHide();
      w->SetText(GetText(kInstanceFinishedTextId));
      w->SetVisibility(Visibility::Visible);
    }
    MessageShown = true;
  });
}

void AdvanceAutoTest() {
  if (Ref<AutoMenuSteps> menu = AutoMenu()) menu->SaveStepResult();
  platform::Sleep(AutoStepDelay.load());
  // Read after the delay, so the page shown now is the one enabled.
  const PageId page = CurrentPageId.load();
  if (IsFunctionPage(page)) {
    if (Ref<ShellPage> shown = GetShellPage(page)) shown->EnableAfterAutoStep();
  }
}

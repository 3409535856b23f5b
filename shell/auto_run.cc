#include "shell/auto_run.h"
#include "shell/page_ids.h"
#include "shell/measurement_functions.h"

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "instrument/run_control.h"
#include "store/language.h"
#include "shell/warning_message.h"
#include "platform/core/clock.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

std::atomic<std::uint32_t> AutoStepDelay{0};

namespace {

constexpr std::uint32_t kBeforeAdvanceMs = 2;
constexpr std::uint32_t kBeforeFinishedMessageMs = 300;
// Every step of the running instance is judged.
constexpr int kInstanceFinishedTextId = 361;

void SetNameMode(int mode) {
  if (Ref<ShellPage> page = GetShellPage(kAutoCreateNamePage)) page->SetNameMode(mode);
}

}  // namespace

void OpenAutoMenu() {
  Ref<ShellPage> page = GetShellPage(kAutoMenuPage);
  if (!page || page->PrepareCheckedShow()) {
    ShowPage(kAutoMenuPage);
    return;
  }
  AutoRunMode = false;
  AutoEditMode = false;
}

void StartAutoInstance(const std::shared_ptr<AutoTest>& test, int measurementId) {
  if (Ref<ShellPage> page = GetShellPage(kAutoMenuPage)) page->StartAutoInstance(test, measurementId);
  ShowPage(kAutoMenuPage);
}

void ShowAutoCreateNameForComment(int measurementId) {
  if (Ref<ShellPage> page = GetShellPage(kAutoCreateNamePage)) page->SetMeasurementId(measurementId);
  SetNameMode(kNameModeComment);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForInstance(const std::shared_ptr<AutoTest>& test) {
  if (Ref<ShellPage> page = GetShellPage(kAutoCreateNamePage)) page->OpenForAutoTest(test);
  SetNameMode(kNameModeInstance);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForNewTest() {
  SetNameMode(kNameModeNewTest);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForEdit() {
  Ref<ShellPage> page = GetShellPage(kAutoCreateNamePage);
  if (page && page->SetNameMode(kNameModeEdit)) ShowPage(kAutoCreateNamePage);
}

void ShowAutoSelectStep(const std::shared_ptr<AutoTest>& test) {
  if (Ref<ShellPage> page = GetShellPage(kAutoSelectStepPage)) page->OpenForAutoTest(test);
  ShowPage(kAutoSelectStepPage);
}

void ReturnToAutoSelectStep() {
  if (Ref<ShellPage> page = GetShellPage(kAutoSelectStepPage)) page->AddChosenStep();
  ShowPage(kAutoSelectStepPage);
}

void ShowAutoMenuLastEdited() {
  if (Ref<ShellPage> page = GetShellPage(kAutoMenuPage)) page->OpenLastEditedTest();
  ShowPage(kAutoMenuPage);
}

void ShowProgramListEdit() {
  if (CountAutoTests() > 0) {
    if (Ref<ShellPage> page = GetShellPage(kProgramListPage)) page->ShowForEdit();
    ShowPage(kProgramListPage);
    return;
  }
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->SetText(u"NO AUTO TESTS");
  w->StartAutoHide();
  w->SetVisibility(Visibility::Visible);
  MessageShown = true;
}

void ContinueAutoTest(std::uint32_t delayMs) {
  AutoStepDelay = delayMs;
  platform::Sleep(kBeforeAdvanceMs);
  AdvanceAutoTest();
}

void FinishAutoTestStep(int verdict) {
  instrument::StopBoardPolling();
  Ref<ShellPage> menu = GetShellPage(kAutoMenuPage);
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
  if (Ref<ShellPage> menu = GetShellPage(kAutoMenuPage)) menu->SaveStepResult();
  platform::Sleep(AutoStepDelay.load());
  const PageId page = CurrentPageId.load();
  if (IsFunctionPage(page)) {
    if (Ref<ShellPage> shown = GetShellPage(page)) shown->EnableAfterAutoStep();
  }
}

#include "shell/auto_run.h"
#include "shell/page_ids.h"

#include "shell/pages.h"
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
  const auto nav = PageNavigation(kAutoCreateNamePage);
  Ref<UserControl> page = GetPage(kAutoCreateNamePage);
  if (nav->setMode && page) nav->setMode(*page, mode);
}

}  // namespace

void OpenAutoMenu() {
  Ref<UserControl> page = GetPage(kAutoMenuPage);
  const auto hooks = GetPageHooks(kAutoMenuPage);
  bool ready = true;
  if (page && hooks->nav.prepareChecked) {
    ready = hooks->nav.prepareChecked(*page);
  } else if (page && hooks->prepareShow) {
    hooks->prepareShow(*page);
  }
  if (ready) {
    ShowPage(kAutoMenuPage);
    return;
  }
  AutoRunMode = false;
  AutoEditMode = false;
}

void StartAutoInstance(const std::shared_ptr<AutoTest>& test, int measurementId) {
  const auto nav = PageNavigation(kAutoMenuPage);
  Ref<UserControl> page = GetPage(kAutoMenuPage);
  if (nav->startInstance && page) nav->startInstance(*page, test, measurementId);
  ShowPage(kAutoMenuPage);
}

void ShowAutoCreateNameForComment(int measurementId) {
  const auto nav = PageNavigation(kAutoCreateNamePage);
  Ref<UserControl> page = GetPage(kAutoCreateNamePage);
  if (nav->setMeasurementId && page) nav->setMeasurementId(*page, measurementId);
  SetNameMode(kNameModeComment);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForInstance(const std::shared_ptr<AutoTest>& test) {
  const auto nav = PageNavigation(kAutoCreateNamePage);
  Ref<UserControl> page = GetPage(kAutoCreateNamePage);
  if (nav->setAutoTest && page) nav->setAutoTest(*page, test);
  SetNameMode(kNameModeInstance);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForNewTest() {
  SetNameMode(kNameModeNewTest);
  ShowPage(kAutoCreateNamePage);
}

void ShowAutoCreateNameForEdit() {
  const auto nav = PageNavigation(kAutoCreateNamePage);
  Ref<UserControl> page = GetPage(kAutoCreateNamePage);
  if (nav->setMode && page && nav->setMode(*page, kNameModeEdit)) ShowPage(kAutoCreateNamePage);
}

void ShowAutoSelectStep(const std::shared_ptr<AutoTest>& test) {
  const auto nav = PageNavigation(kAutoSelectStepPage);
  Ref<UserControl> page = GetPage(kAutoSelectStepPage);
  if (nav->setAutoTest && page) nav->setAutoTest(*page, test);
  ShowPage(kAutoSelectStepPage);
}

void ReturnToAutoSelectStep() {
  RunPageAction(PageNavigation(kAutoSelectStepPage)->addChosenStep, kAutoSelectStepPage);
  ShowPage(kAutoSelectStepPage);
}

void ShowAutoMenuLastEdited() {
  RunPageAction(PageNavigation(kAutoMenuPage)->showLastEdited, kAutoMenuPage);
  ShowPage(kAutoMenuPage);
}

void ShowProgramListEdit() {
  if (CountAutoTests() > 0) {
    RunPageAction(PageNavigation(kProgramListPage)->showForEdit, kProgramListPage);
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
  const auto nav = PageNavigation(kAutoMenuPage);
  Ref<UserControl> menu = GetPage(kAutoMenuPage);
  const bool finished = nav->updateInstanceCounts && menu && nav->updateInstanceCounts(*menu, verdict);
  RunPageAction(nav->loadSteps, kAutoMenuPage);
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
  RunPageAction(PageNavigation(kAutoMenuPage)->saveStepResult, kAutoMenuPage);
  platform::Sleep(AutoStepDelay.load());
  const int page = CurrentPageId.load();
  if ((page >= 1 && page <= 12) || page == kVisualInspectionPage) RunPageAction(PageNavigation(page)->enableAfterStep, page);
}

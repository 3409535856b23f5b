/*
 * Hands an auto-test page the test, measurement or mode it works on, then switches the display to
 * it. For the name page the data goes in before the mode, because the mode switch builds the
 * caption and text from what the page already holds. A missing page object skips the preparation
 * but not the switch, except in the edit opener.
 */
#include "autotest/auto_navigation.h"

#include "autotest/auto_menu.h"
#include "autotest/create_name.h"
#include "autotest/program_list.h"
#include "autotest/select_step.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/warning_message.h"
#include "store/auto_tests.h"

using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

Ref<AUTOCreateName> NamePage() { return PageAs<AUTOCreateName>(AUTOCreateName::kPageId); }

void SetNameMode(int mode) {
  if (Ref<AUTOCreateName> page = NamePage()) page->SetMode(mode);
}

}  // namespace

void StartAutoInstance(const std::shared_ptr<AutoTest>& test, int measurementId) {
  if (Ref<AUTOMenu> menu = PageAs<AUTOMenu>(AUTOMenu::kPageId)) menu->StartInstance(test, measurementId);
  ShowPage(AUTOMenu::kPageId);
}

// The ID goes in before the mode: comment mode reads the stored comment for that ID at once.
void ShowAutoCreateNameForComment(int measurementId) {
  if (Ref<AUTOCreateName> page = NamePage()) page->SetMeasurementId(measurementId);
  SetNameMode(kNameModeComment);
  ShowPage(AUTOCreateName::kPageId);
}

void ShowAutoCreateNameForInstance(const std::shared_ptr<AutoTest>& test) {
  if (Ref<AUTOCreateName> page = NamePage()) page->SetAutoTest(test);
  SetNameMode(kNameModeInstance);
  ShowPage(AUTOCreateName::kPageId);
}

void ShowAutoCreateNameForNewTest() {
  SetNameMode(kNameModeNewTest);
  ShowPage(AUTOCreateName::kPageId);
}

// Edit mode is refused when no test is marked as last edited; the current page then stays.
void ShowAutoCreateNameForEdit() {
  Ref<AUTOCreateName> page = NamePage();
  if (page && page->SetMode(kNameModeEdit)) ShowPage(AUTOCreateName::kPageId);
}

void ShowAutoSelectStep(const std::shared_ptr<AutoTest>& test) {
  if (Ref<AUTOSelectStep> page = PageAs<AUTOSelectStep>(kAutoSelectStepPage)) page->ShowForTest(test);
  ShowPage(kAutoSelectStepPage);
}

void ShowAutoMenuLastEdited() {
  if (Ref<AUTOMenu> menu = PageAs<AUTOMenu>(AUTOMenu::kPageId)) {
    menu->LoadLastEditedTest();
    menu->ShowTestHeader();
  }
  ShowPage(AUTOMenu::kPageId);
}

void ShowProgramListEdit() {
  if (CountAutoTests() > 0) {
    if (Ref<ProgramList> page = PageAs<ProgramList>(kProgramListPage)) {
      page->ShowCurrentTest();
      page->SetEditMode();
    }
    ShowPage(kProgramListPage);
    return;
  }
  // With no overlay the call ends silently and MessageShown keeps its value.
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->SetText(u"NO AUTO TESTS");
  w->StartAutoHide();
  w->SetVisibility(Visibility::Visible);
  MessageShown = true;
}

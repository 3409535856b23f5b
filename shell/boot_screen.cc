/*
 * Builds the function menu from the registered measurement functions and turns its clicks into
 * page changes. BindElements must succeed first: it finds the elements and lists the function
 * buttons, and OnLoaded then attaches the handlers. The handlers set or clear the auto-test modes
 * before they open a page, because the step recipes of the measurement pages branch on those
 * modes.
 */
#include "shell/boot_screen.h"

#include "platform/ui/binder.h"

#include "shell/auto_run.h"
#include "shell/measurement_functions.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "store/program_state.h"

namespace {

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Visibility;

}  // namespace

HResult BootScreen::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot").Optional(page1_, u"Page1").Optional(page2_, u"Page2");
  // Emptied first so that binding again does not list the buttons twice.
  functions_.clear();
  for (const MeasurementFunction& f : MeasurementFunctions()) {
    // A function with two menu buttons gets two entries that open the same page.
    for (const FunctionMenuButton& b : f.menuButtons) {
      FunctionButton& button = functions_.emplace_back();
      button.page = f.pageId;
      button.keepAutoTestModes = f.menuKeepsAutoTestModes;
      button.collapsed = b.collapsed;
      bind.Required(button.button, b.button);
      if (b.label) bind.Required(button.label, b.label);
    }
  }
  for (auto [ref, name] : {std::pair{&toPage2_, u"GoToScren_2"}, {&toPage1_, u"GoToScren_1"}, {&zz_, u"zz"},
                           {&autoFast_, u"ButtonAUTO_FAST"}, {&autoStd_, u"BootonAUTO_STD"}}) {
    bind.Required(*ref, name);
  }
  return bind.Result();
}

HResult BootScreen::OnLoaded() {
  HResult hr = BindElements();
  // The function buttons are dereferenced below without a null check, which holds because a
  // missing one has already returned here.
  if (platform::Failed(hr)) return hr;
  const Delegate toggle = Delegate::Bind(this, &BootScreen::OnPageToggle);
  if (toPage2_) toPage2_->Click().Add(toggle);
  if (toPage1_) toPage1_->Click().Add(toggle);
  for (const FunctionButton& f : functions_) {
    if (f.collapsed) f.button->SetVisibility(Visibility::Collapsed);
  }
  if (toPage2_) toPage2_->SetVisibility(Visibility::Visible);
  for (const FunctionButton& f : functions_) {
    // Copied so that the handler holds plain values and not a reference into functions_, which
    // BindElements clears and refills.
    const PageId page = f.page;
    const bool keep = f.keepAutoTestModes;
    f.button->Click().Add(Delegate::Make(f.button.get(), [this, page, keep](platform::ui::Element*,
                                                                            const platform::ui::EventArgs&) {
      return OnFunctionButton(page, keep);
    }));
  }
  if (autoStd_) autoStd_->Click().Add(Delegate::Bind(this, &BootScreen::OnAutoTestButton));
  if (autoFast_) autoFast_->Click().Add(Delegate::Bind(this, &BootScreen::OnAutoFastButton));
  return hr;
}

HResult BootScreen::OnPageToggle(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (!page1_ || !page2_) return platform::S_OK;
  // Page1 alone decides the direction, so one handler serves both toggle buttons. If both panels
  // were visible, Page1 is collapsed and Page2 stays, which leaves exactly one showing.
  const bool showPage1 = !page1_->IsVisible();
  page1_->SetVisibility(showPage1 ? Visibility::Visible : Visibility::Collapsed);
  page2_->SetVisibility(showPage1 ? Visibility::Collapsed : Visibility::Visible);
  return platform::S_OK;
}

// The null sender and empty arguments are fine because OnPageToggle reads neither.
void BootScreen::OnFunctionKeyPressed() { OnPageToggle(nullptr, {}); }

void BootScreen::StartClockTimer() {
  platform::ui::Ref<platform::ui::Application> app;
  platform::ui::Ref<platform::ui::VisualHost> host;
  // The order matters: the host is asked of the application just obtained, and the first failure
  // ends the chain before a null pointer is used. No timer is set then and both stored members
  // keep their values.
  if (platform::Failed(platform::ui::GetApplication(&app)) || platform::Failed(app->GetVisualHost(&host)) || !host) {
    return;
  }
  hostWindow_.store(host->ContainerWindow());
  clockTimerId_.store(platform::ui::SetTimer(host->ContainerWindow(), kClockTimerId, kClockTimerPeriodMs));
}

HResult BootScreen::OnFunctionButton(PageId page, bool keepAutoTestModes) {
  PlayButtonSound();
  // Cleared before ShowPage, so the page that opens already finds both modes off.
  if (!keepAutoTestModes) {
    AutoRunMode.store(false);
    AutoEditMode.store(false);
  }
  ShowPage(page);
  return platform::S_OK;
}

HResult BootScreen::OnAutoTestButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  // Both modes are set before the menu opens, so code that runs during the opening sees run mode.
  AutoRunMode.store(true);
  AutoEditMode.store(false);
  PlayButtonSound();
  OpenAutoMenu();
  return platform::S_OK;
}

HResult BootScreen::OnAutoFastButton(platform::ui::Element*, const platform::ui::EventArgs&) { return platform::S_OK; }

/*
 * Binds the named elements of several recall pages and controls and attaches their click handlers.
 * Each OnLoaded collects lookups in a Binder and returns its result, so a missing required element
 * becomes the load's failure code. Most of the handlers only report success; the navigation
 * control's own handler plays the menu sound. The one-page viewer adds its handlers through the
 * navigation control it embeds, so that control's buttons must be bound by then.
 */
#include "memory/recall_browsing.h"
#include "memory/memory_navigation.h"

#include "controls/keyboard.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "memory/recall_containers.h"
#include "shell/cursor.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/sounds.h"

using platform::HResult;
using platform::ui::Delegate;

HResult RecallLevelPage::OnLoaded() {
  platform::ui::Binder bind(*this);
  BindLevelSearch(bind);
  // Reset ahead of the result check, so both flags are false even after a failed load.
  flag1_ = false;
  flag2_ = false;
  // Everything below dereferences bound elements, so a failed lookup has to leave here.
  if (platform::Failed(bind.Result())) return bind.Result();
  enter_->Click().Add(Delegate::Bind(this, &RecallLevelPage::OnNothing));
  newRecord_->Click().Add(Delegate::Bind(this, &RecallLevelPage::OnNothing));
  navBut_->SetClickHandlers(Delegate::Bind(this, &RecallLevelPage::OnNothing),
                            Delegate::Bind(this, &RecallLevelPage::OnNothing));
  keyboard_->SetTarget(nameBox_, afterCaret_);
  // Runs last, and only after a successful bind, so an override may use the bound elements without
  // checking them.
  AttachOwnHandlers();
  return platform::S_OK;
}

HResult RecallLevelPage::OnNothing(platform::ui::Element*, const platform::ui::EventArgs&) { return platform::S_OK; }

void RecallSelectLocation::AttachOwnHandlers() {
  // The base pointer makes the object's type agree with the class that &RecallLevelPage::OnNothing
  // belongs to.
  RecallLevelPage* page = this;
  nameTextBox_->Click().Add(Delegate::Bind(page, &RecallLevelPage::OnNothing));
  nameTextBox_->PointerPressed().Add(Delegate::Bind(page, &RecallLevelPage::OnNothing));
  newRecord_->Click().Add(Delegate::Bind(page, &RecallLevelPage::OnNothing));
}

HResult RecallSelectNumber::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(newRecord_, u"NewRecord")
      .Required(keyboard_, u"Keyboard")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(newRecordCopy_, u"NewRecord_Copy")
      .Required(enter_, u"Enter")
      .Required(qwerty_, u"QWERTYKeyboard")
      .Required(navBut_, u"NavBut")
      .Required(nameBox_, u"TNameTextBox");
  if (platform::Failed(bind.Result())) return bind.Result();
  // The braced list needs one common element type: these four are all Button references, and
  // navBut_, a NavigationButton, could not join them.
  for (const auto& button : {nameTextBox_, newRecord_, newRecordCopy_, enter_}) {
    button->Click().Add(Delegate::Bind(this, &RecallSelectNumber::OnNothing));
  }
  return platform::S_OK;
}

HResult RecallSelectNumber::OnNothing(platform::ui::Element*, const platform::ui::EventArgs&) { return platform::S_OK; }

HResult RecallMeasurementNumber::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot").Required(number_, u"RecallNumber");
  return bind.Result();
}

HResult RecallOperatorName::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot").Required(name_, u"OperatorName");
  return bind.Result();
}

HResult RecallNavigation::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(navBut_, u"NavBut")
      .Required(delete_, u"NavigateDelete")
      .Required(screenChange_, u"ScreenChange");
  if (platform::Failed(bind.Result())) return bind.Result();
  // Both buttons share one handler; those passed to the Add functions below come on top of it and
  // do not replace it.
  delete_->Click().Add(Delegate::Bind(this, &RecallNavigation::OnButton));
  screenChange_->Click().Add(Delegate::Bind(this, &RecallNavigation::OnButton));
  return platform::S_OK;
}

// Dereferences screenChange_ unchecked, so call it only once OnLoaded has bound the button.
void RecallNavigation::AddScreenChangeHandler(const Delegate& handler) { screenChange_->Click().Add(handler); }
void RecallNavigation::AddDeleteHandler(const Delegate& handler) { delete_->Click().Add(handler); }

HResult RecallNavigation::OnButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  RecallMenuNavigationSound();
  return platform::S_OK;
}

HResult RecallMenu::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(parameters_, u"Parameters")
      .Required(number_, u"RecallNumber")
      .Required(pageCount_, u"PageCount")
      .Required(functionName_, u"FunctionNameText")
      .Required(results1_, u"Results1")
      .Required(results2_, u"Results2")
      .Required(results3_, u"Results3")
      .Required(navigation_, u"Navigation")
      .Optional(data_, u"MeasurementData");
  // Tests the navigation control alone, not the whole result: with Results2 missing, say, the
  // handlers are still attached and the load then returns the failure.
  if (navigation_) {
    navigation_->AddScreenChangeHandler(Delegate::Bind(this, &RecallMenu::OnNavigation));
    navigation_->AddDeleteHandler(Delegate::Bind(this, &RecallMenu::OnNavigation));
  }
  return bind.Result();
}

HResult RecallMenu::OnNavigation(platform::ui::Element*, const platform::ui::EventArgs&) { return platform::S_OK; }

bool RecallMenu::OnExitKeyPressed() {
  ShowPage(kRecallMenuPage);
  return true;
}

/*
 * Wires the settings menu and the setup menu to their actions. OnLoaded looks up the page's
 * elements through BindElements and then attaches click handlers to the buttons it got, so a
 * partly built page still responds. The handlers play the button sound and pass control to a page
 * switch, which does any preparation of the target page itself, except for the SAFETY page. The
 * factory reset runs in two stages through the shared yes/no box: AskFactoryReset puts the
 * question, and one of two handlers finishes it. MessageShown goes with the box and the final
 * message and governs whether the front-panel keys act.
 */
#include "settings/menus.h"
#include "memory/memory_navigation.h"
#include "settings/choice_pages.h"
#include "settings/settings_navigation.h"

#include "shell/auto_run.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "platform/core/clock.h"
#include "platform/ui/binder.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

// A null button is skipped, which lets OnLoaded pass in optional or missing elements without
// checking them first.
void OnClick(const Ref<Button>& button, const Delegate& handler) {
  if (button) button->Click().Add(handler);
}

}  // namespace

// ---- MainMenuxaml --------------------------------------------------------------

HResult MainMenuxaml::BindElements() {
  platform::ui::Binder bind(*this);
  // The strings are lookup keys for the page's elements. Changing one here alone would leave its
  // member null and, for a Required element, turn the result into a failure.
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(operator_, u"ButtonDateOperator")
      .Required(autoTest_, u"ButtonAUTOTest")
      .Required(memory_, u"ButtoMemory")
      .Required(testerInfo_, u"ButtonTesterInfo")
      .Required(setup_, u"ButtonSetup")
      .Required(language_, u"ButtonLanguage")
      .Optional(sound_, u"SoundMenu")
      .Optional(autoFast_, u"ButtonAUTO_FAST");
  return bind.Result();
}

HResult MainMenuxaml::OnLoaded() {
  // The result is kept until the end instead of being acted on here, so the caller still learns of
  // a failed lookup after the remaining buttons have been wired.
  const HResult hr = BindElements();
  // Whatever was missing, the buttons that exist work.
  if (autoTest_) {
    autoTest_->SetVisibility(Visibility::Visible);
    OnClick(autoTest_, Delegate::Bind(this, &MainMenuxaml::OnAutoTestClick));
  }
  OnClick(memory_, Delegate::Bind(this, &MainMenuxaml::OnMemoryClick));
  OnClick(operator_, Delegate::Bind(this, &MainMenuxaml::OnOperatorClick));
  OnClick(testerInfo_, Delegate::Bind(this, &MainMenuxaml::OnTesterInfoClick));
  OnClick(setup_, Delegate::Bind(this, &MainMenuxaml::OnSetupClick));
  OnClick(language_, Delegate::Bind(this, &MainMenuxaml::OnLanguageClick));
  OnClick(sound_, Delegate::Bind(this, &MainMenuxaml::OnSoundClick));
  return hr;
}

void MainMenuxaml::ReturnToLastFunction() { ShowPage(RememberedFunction.load()); }

HResult MainMenuxaml::OnMemoryClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowMemoryMenu();
  return platform::S_OK;
}

HResult MainMenuxaml::OnLanguageClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSelectLang();
  return platform::S_OK;
}

HResult MainMenuxaml::OnSetupClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSetupMenu();
  return platform::S_OK;
}

HResult MainMenuxaml::OnOperatorClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSelectOperator();
  return platform::S_OK;
}

HResult MainMenuxaml::OnTesterInfoClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowTesterInfo();
  return platform::S_OK;
}

HResult MainMenuxaml::OnSoundClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSoundMenu();
  return platform::S_OK;
}

HResult MainMenuxaml::OnAutoTestClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // Both flags are set before the call because OpenAutoMenu switches them off again when the menu
  // may not be shown. Set afterwards, they would leave edit mode on without its menu.
  AutoEditMode = true;
  AutoRunMode = false;
  OpenAutoMenu();
  return platform::S_OK;
}

// ---- SetupMenu -------------------------------------------------------------------

HResult SetupMenu::BindElements() {
  platform::ui::Binder bind(*this);
  // The 127 set is Optional throughout, so a page without it still binds successfully.
  // second_.nominalVoltage is not looked up at all and stays null.
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Optional(system230_, u"System230")
      .Required(first_.levelNames, u"ButtonLevelNames")
      .Required(first_.setDate, u"SetDate")
      .Optional(first_.nominalVoltage, u"NominalVoltage")
      .Optional(first_.contactVoltage, u"ContactVoltage")
      .Optional(first_.safety, u"SafetyMenu")
      .Optional(first_.reset, u"Reset")
      .Optional(system127_, u"System127")
      .Optional(second_.levelNames, u"ButtonLevelNames127")
      .Optional(second_.setDate, u"SetDate127")
      .Optional(second_.contactVoltage, u"ContactVoltage127")
      .Optional(second_.safety, u"SafetyMenu127")
      .Optional(second_.reset, u"Reset127")
      .Required(barCodeMode_, u"BarCodeMode");
  return bind.Result();
}

HResult SetupMenu::OnLoaded() {
  const HResult hr = BindElements();
  // This check covers both sets: if first_.levelNames is null, second_.levelNames gets no handler
  // even when it was found. The date buttons follow the same rule, while the contact, safety and
  // reset buttons further down are attached independently of each other.
  if (first_.levelNames) {
    const Delegate levelNames = Delegate::Bind(this, &SetupMenu::OnLevelNamesClick);
    OnClick(first_.levelNames, levelNames);
    OnClick(second_.levelNames, levelNames);
  }
  if (first_.setDate) {
    const Delegate setDate = Delegate::Bind(this, &SetupMenu::OnSetDateClick);
    OnClick(first_.setDate, setDate);
    OnClick(second_.setDate, setDate);
  }
  OnClick(first_.nominalVoltage, Delegate::Bind(this, &SetupMenu::OnNominalVoltageClick));
  // One delegate is added to the buttons of both sets, so a click leads to the same page whichever
  // set it came from.
  const Delegate contact = Delegate::Bind(this, &SetupMenu::OnContactVoltageClick);
  OnClick(first_.contactVoltage, contact);
  OnClick(second_.contactVoltage, contact);
  const Delegate safety = Delegate::Bind(this, &SetupMenu::OnSafetyClick);
  OnClick(first_.safety, safety);
  OnClick(second_.safety, safety);
  const Delegate reset = Delegate::Bind(this, &SetupMenu::OnResetClick);
  OnClick(first_.reset, reset);
  OnClick(second_.reset, reset);
  OnClick(barCodeMode_, Delegate::Bind(this, &SetupMenu::OnBarCodeModeClick));
  return hr;
}

void SetupMenu::ReturnToMainMenu() { ShowPage(kMainMenuPage); }

// Arrives on the key-poll thread, so it touches none of this page's elements and only switches the
// page, which ShowPage serialises.
bool SetupMenu::OnExitKeyPressed() {
  ReturnToMainMenu();
  return true;
}

HResult SetupMenu::OnLevelNamesClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowPage(kLevelNamesPage);
  return platform::S_OK;
}

HResult SetupMenu::OnSetDateClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSetDateTime();
  return platform::S_OK;
}

HResult SetupMenu::OnNominalVoltageClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowNominalVoltage();
  return platform::S_OK;
}

HResult SetupMenu::OnContactVoltageClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowContactVoltage();
  return platform::S_OK;
}

// ShowSelectProbeMode only switches the page, unlike ShowContactVoltage and ShowNominalVoltage,
// which refresh their page themselves. That is why the selection is marked here first; a null page
// skips the marking but not the switch.
HResult SetupMenu::OnSafetyClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // The SAFETY page marks the choice it holds before it is shown.
  if (Ref<SelectProbeMode> page = PageAs<SelectProbeMode>(kSelectProbeModePage)) page->ShowSelection();
  ShowSelectProbeMode();
  return platform::S_OK;
}

HResult SetupMenu::OnResetClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  AskFactoryReset();
  return platform::S_OK;
}

HResult SetupMenu::OnBarCodeModeClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

void SetupMenu::ShowSafetyPage() {
  PlayButtonSound();
  ShowSelectProbeMode();
}

void SetupMenu::ShowSoundPage() {
  PlayButtonSound();
  ShowSoundMenu();
}

// Nothing is written at this point; the reset starts only when YES runs OnFactoryResetConfirmed.
// Both handlers collapse the box and clear MessageShown themselves, so a handler put in their
// place has to do the same.
void SetupMenu::AskFactoryReset() {
  PlayButtonSound();
  YesNoQuestion question;
  question.text = GetText2(kResetQuestionTextId);
  question.confirmCode = 0;
  question.yes = Delegate::Bind(this, &SetupMenu::OnFactoryResetConfirmed);
  question.no = Delegate::Bind(this, &SetupMenu::OnFactoryResetCancelled);
  AskYesNo(question);
}

HResult SetupMenu::OnFactoryResetCancelled(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  // Cleared even when there is no box to collapse, so that the front-panel keys are not left
  // refused after the question.
  MessageShown = false;
  return platform::S_OK;
}

// The order of the steps matters: the defaults are written first, then the question is taken down,
// then the wait runs, and only then does the closing message appear. The message therefore cannot
// show before WriteFactoryResetDefaults has returned.
HResult SetupMenu::OnFactoryResetConfirmed(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // The Save writers update the rows that exist, so the reset needs no mode
  // of its own.
  WriteFactoryResetDefaults();
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(Visibility::Collapsed);
  // Clearing the flag before the sleep is what lets the front-panel keys act during the 2000 ms.
  // Left set, it would keep them refused for that time as well.
  MessageShown = false;
  // The UI thread sleeps; the front-panel keys act meanwhile (EXIT shows
  // page 24 under the message that follows).
  platform::Sleep(kResetWaitMs);
  // The text and the hidden OK button are in place before the overlay becomes visible, so it does
  // not appear with an earlier text. Without the button, nothing in this handler takes the message
  // down again.
  if (Ref<WarningMessage> warning = WarningOverlay()) {
    warning->HideOkButton();
    warning->SetText(GetText2(kResetDoneTextId));
    MessageShown = true;
    warning->SetVisibility(Visibility::Visible);
  } else {
    // The flag is set without an overlay too, so the keys are refused after the reset on either
    // path.
    MessageShown = true;
  }
  return platform::S_OK;
}

/*
 * Opens the settings pages, bringing a page's display up to date around the switch where it shows
 * stored or live values. The refresh depends on PageAs finding the page; the switch is requested
 * either way.
 */
#include "settings/settings_navigation.h"

#include "controls/set_date_time.h"
#include "settings/choice_pages.h"
#include "settings/select_operator.h"
#include "settings/voltage_pages.h"
#include "shell/pages.h"

using platform::ui::Ref;

void ShowTesterInfo() { ShowPage(kTesterInfoPage); }
// Does not mark the current choice; a caller that wants it marked calls ShowSelection first.
void ShowSelectProbeMode() { ShowPage(kSelectProbeModePage); }

void ShowSoundMenu() {
  if (Ref<SoundMenu> page = PageAs<SoundMenu>(kSoundMenuPage)) page->ShowState();
  ShowPage(kSoundMenuPage);
}

// The switch comes first here, so FillOperatorList does its layout and scrolling after the page
// change.
void ShowSelectOperator() {
  ShowPage(kSelectOperatorPage);
  if (Ref<SelectOperaterName> page = PageAs<SelectOperaterName>(kSelectOperatorPage)) page->FillOperatorList();
}

void ShowSetDateTime() {
  if (Ref<SetDateTime> page = PageAs<SetDateTime>(kSetDateTimePage)) page->ShowCurrentDateTime();
  ShowPage(kSetDateTimePage);
}

void ShowSelectLang() {
  if (Ref<SelectLang> page = PageAs<SelectLang>(kSelectLangPage)) page->ShowSelection();
  ShowPage(kSelectLangPage);
}

void ShowNominalVoltage() {
  if (Ref<NominalVoltage> page = PageAs<NominalVoltage>(kNominalVoltagePage)) page->ShowSelection();
  ShowPage(kNominalVoltagePage);
}

void ShowContactVoltage() {
  if (Ref<ContactVoltage> page = PageAs<ContactVoltage>(kContactVoltagePage)) page->ShowSelection();
  ShowPage(kContactVoltagePage);
}

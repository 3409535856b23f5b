/*
 * Implements three settings pages that share one pattern: OnLoaded binds the named elements,
 * attaches click handlers to those found and loads the page's LiveSetting. A click then plays the
 * sound, changes the record and its side effect (language, HvUnlocked or speaker) and switches to
 * a menu. The record, not the radio buttons, holds the state; the buttons are marked from it by
 * ShowSelection or ShowState. Only the probe mode page marks its buttons while loading, so the
 * other two depend on a later call.
 */
#include "settings/choice_pages.h"

#include <string>

#include "settings/page_record.h"
#include "shell/hard_keys.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "platform/ui/binder.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::RadioButton;
using platform::ui::Ref;

namespace {

// A button that was not bound is skipped, so marking also works on a page whose binding failed in
// part.
void Check(const Ref<RadioButton>& button, bool checked) {
  if (button) button->SetIsChecked(checked);
}

// The position in this list is the language index used throughout the page: Lang1 is 0 and Lang6
// is 5.
constexpr const char16_t* kLanguageButtonNames[settings::kLanguageButtons] = {u"Lang1", u"Lang2", u"Lang3",
                                                                             u"Lang4", u"Lang5", u"Lang6"};

// The language paths are plain ASCII device paths, stored as 8-bit text.
std::string Narrow(const std::u16string& text) {
  std::string out;
  // Keeps only the low 8 bits of each character, so a path with characters beyond that range would
  // be altered.
  for (char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

// ---- SelectLang ---------------------------------------------------------------------

SelectLang::SelectLang() = default;
SelectLang::~SelectLang() = default;

HResult SelectLang::BindElements() {
  platform::ui::Binder bind(*this);
  // The header is optional: its absence does not make the result a failure, unlike that of the
  // root or a button.
  bind.Optional(header_, u"HeaderText").Required(layoutRoot_, u"LayoutRoot");
  for (int i = 0; i < settings::kLanguageButtons; ++i) bind.Required(buttons_[i], kLanguageButtonNames[i]);
  return bind.Result();
}

HResult SelectLang::OnLoaded() {
  // The binding result is kept and returned at the end, so a missing element does not stop the
  // remaining buttons from working.
  const HResult hr = BindElements();
  for (int i = 0; i < settings::kLanguageButtons; ++i) {
    if (!buttons_[i]) continue;
    // The index is captured by value, because the loop variable no longer exists when a click
    // arrives.
    buttons_[i]->Click().Add(
        Delegate::Make(&buttons_[i], [this, i](platform::ui::Element*, const platform::ui::EventArgs&) {
          OnLanguageClick(i);
          return platform::S_OK;
        }));
  }
  record_.Load();
  return hr;
}

void SelectLang::ShowSelection() {
  // Every button is set on each call, so the previous mark is cleared along with setting the new
  // one.
  const int index = record_.Value();
  // Lang6 (index 5) is never shown, so its index marks nothing.
  for (int i = 0; i < settings::kLanguageButtons; ++i) Check(buttons_[i], i == index && i < 5);
}

// The language is switched before the menu is shown, so the page texts have been applied by the
// time it appears.
void SelectLang::OnLanguageClick(int index) {
  PlayButtonSound();
  SetLanguage(index);
  ReturnToMainMenu();
}

void SelectLang::SetLanguage(int index) {
  // The file and the button are stored together: a write cut short leaves
  // both as they were or both new.
  const std::optional<std::u16string> path = settings::LanguagePathOfButton(index);
  // The narrowed path needs a named variable, since the pointer passed on must stay valid during
  // the call. An index without a path passes null instead.
  const std::string narrow = path ? Narrow(*path) : std::string();
  StoreLanguageChoice(path ? narrow.c_str() : nullptr, index);
  // The order matters: the database is opened from the path stored just above, and the texts are
  // applied from the newly opened database.
  OpenLanguageDatabase();
  ApplyLanguage();
  // Only the copy in memory is set, as StoreLanguageChoice already received the index for the
  // table. Until this line Value() still returns the old index.
  record_.Set(index);
}

void SelectLang::ReturnToMainMenu() {
  ShowMainMenu();
  PlayButtonSound();
}

bool SelectLang::OnExitKeyPressed() {
  ReturnToMainMenu();
  return true;
}

int SelectLang::SettingValue(int settingId) { return RecordValue(record_, settingId); }
bool SelectLang::StoreSettingValue(int settingId, int value) { return StoreRecord(record_, settingId, value); }

// ---- SelectProbeMode ----------------------------------------------------------------

SelectProbeMode::SelectProbeMode() = default;
SelectProbeMode::~SelectProbeMode() = default;

HResult SelectProbeMode::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(header_, u"SafetyHeader")
      .Required(enabled_, u"SafetyEnabled")
      .Required(disabled_, u"SafetyDisabled");
  return bind.Result();
}

HResult SelectProbeMode::OnLoaded() {
  const HResult hr = BindElements();
  if (enabled_) enabled_->Click().Add(Delegate::Bind(this, &SelectProbeMode::OnEnabledClick));
  if (disabled_) disabled_->Click().Add(Delegate::Bind(this, &SelectProbeMode::OnDisabledClick));
  // Loading must come before marking; the record starts at 0, which would mark the disabled button
  // whatever was stored.
  record_.Load();
  ShowSelection();
  return hr;
}

void SelectProbeMode::ShowSelection() {
  // Any value other than 0 counts as enabled, so exactly one of the two buttons is marked.
  const bool on = record_.Value() != 0;
  Check(enabled_, on);
  Check(disabled_, !on);
}

// HvUnlocked is the inverse of the record: 1 goes with false, 0 with true. Both change even when
// LiveSetting writes nothing to the table during an auto test, so the flag follows the record in
// use rather than the stored row. Code that changes one has to change the other.
void SelectProbeMode::EnableSafety() {
  record_.SetAndStore(1);
  HvUnlocked = false;
}

void SelectProbeMode::DisableSafety() {
  record_.SetAndStore(0);
  HvUnlocked = true;
}

HResult SelectProbeMode::OnEnabledClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  EnableSafety();
  ShowSetupMenu();
  return platform::S_OK;
}

HResult SelectProbeMode::OnDisabledClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  DisableSafety();
  ShowSetupMenu();
  return platform::S_OK;
}

int SelectProbeMode::SettingValue(int settingId) { return RecordValue(record_, settingId); }
bool SelectProbeMode::StoreSettingValue(int settingId, int value) { return StoreRecord(record_, settingId, value); }

// ---- SoundMenu --------------------------------------------------------------------------

SoundMenu::SoundMenu() = default;
SoundMenu::~SoundMenu() = default;

HResult SoundMenu::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(header_, u"HeaderText")
      .Required(on_, u"SoundONButton")
      .Required(off_, u"SoundOFFButton");
  return bind.Result();
}

HResult SoundMenu::OnLoaded() {
  const HResult hr = BindElements();
  if (off_) off_->Click().Add(Delegate::Bind(this, &SoundMenu::OnSoundOffClick));
  if (on_) on_->Click().Add(Delegate::Bind(this, &SoundMenu::OnSoundOnClick));
  record_.Load();
  return hr;
}

void SoundMenu::ShowState() {
  // The header is filled on each call rather than once at loading, so it is refreshed whenever the
  // page is prepared.
  if (header_) SetTextBlockLinesById(header_, kHeaderTextId);
  const bool on = record_.Value() != 0;
  Check(on_, on);
  Check(off_, !on);
}

HResult SoundMenu::OnSoundOffClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  // The click sound is requested before the speaker is turned off, as afterwards the output would
  // already be disabled.
  PlayButtonSound();
  record_.SetAndStore(0);
  HardKeys::DisableSpeaker();
  ReturnToMainMenu();
  return platform::S_OK;
}

HResult SoundMenu::OnSoundOnClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  record_.SetAndStore(1);
  ReturnToMainMenu();
  HardKeys::EnableSpeaker();
  return platform::S_OK;
}

void SoundMenu::ReturnToMainMenu() { ShowMainMenu(); }

// Leaves by the same route as the two buttons but changes neither the record nor the speaker.
bool SoundMenu::OnExitKeyPressed() {
  ReturnToMainMenu();
  return true;
}

int SoundMenu::SettingValue(int settingId) { return RecordValue(record_, settingId); }
bool SoundMenu::StoreSettingValue(int settingId, int value) { return StoreRecord(record_, settingId, value); }

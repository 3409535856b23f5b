// The one-choice pages: the language (SelectLang, page 36, SettingID 82 the
// chosen button and 44 the language file), SAFETY (SelectProbeMode, page 39,
// SettingID 48, kept in step with HvUnlocked) and the sound (SoundMenu,
// page 43, SettingID 83, with the speaker output). Each keeps its record for
// the run; readers go through the page (PageSettingValue, and
// Controls().PageSetting(39, 48), (43, 83), (36, 82)).
//
// Threads: the clicks on the UI thread; EXIT and the second START key from
// the key-poll thread; the records are read from any thread.
#pragma once

#include <array>

#include "controls/page_helpers.h"
#include "settings/live_setting.h"
#include "settings/settings_rules.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"

class SelectLang : public ShellPage {
 public:
  static constexpr int kSettingId = 82;
  static constexpr int kPathSettingId = 44;

  SelectLang();
  ~SelectLang() override;

  // BindElements, a click handler on each button found, the record read.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot and Lang1-Lang6 were found, else 0x80004005.
  platform::HResult BindElements();
  // Checks the button of the record's index 0-4; none for another index.
  void ShowSelection();
  // Click sound, SetLanguage, ReturnToMainMenu.
  void OnLanguageClick(int index);
  // Index 0-4: its file's path stored as SettingID 44; then the language
  // database opened from 44, every page's texts applied, and the index stored
  // as SettingID 82.
  void SetLanguage(int index);
  // Settings menu, then the click sound (also EXIT on page 36).
  void ReturnToMainMenu();

  int Value() const { return record_.Value(); }

  bool OnExitKeyPressed() override;
  int SettingValue(int settingId) override;
  bool StoreSettingValue(int settingId, int value) override;

 private:
  LiveSetting record_{kSettingId};
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, settings::kLanguageButtons> buttons_;
};

class SelectProbeMode : public ShellPage {
 public:
  static constexpr int kSettingId = 48;

  SelectProbeMode();
  ~SelectProbeMode() override;

  // BindElements, the two click handlers, the record read and marked.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot, SafetyHeader and both buttons were found, else
  // 0x80004005.
  platform::HResult BindElements();
  // Checks ENABLED when the record is not 0, else DISABLED.
  void ShowSelection();
  // 1 stored, HvUnlocked cleared / 0 stored, HvUnlocked set.
  void EnableSafety();
  void DisableSafety();
  platform::HResult OnEnabledClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDisabledClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // The record's value: 1 SAFETY enabled, 0 disabled.
  int GetSafetyMode() const { return record_.Value(); }

  int SettingValue(int settingId) override;
  bool StoreSettingValue(int settingId, int value) override;

 private:
  LiveSetting record_{kSettingId};
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::RadioButton> enabled_;
  platform::ui::Ref<platform::ui::RadioButton> disabled_;
};

class SoundMenu : public ShellPage {
 public:
  static constexpr int kSettingId = 83;
  static constexpr int kHeaderTextId = 274;

  SoundMenu();
  ~SoundMenu() override;

  platform::HResult OnLoaded();
  // 0 when LayoutRoot, HeaderText and both buttons were found, else
  // 0x80004005.
  platform::HResult BindElements();
  // The preparation of ShowSoundMenu: header lines of text 274, ON checked
  // when the record is not 0, else OFF.
  void ShowState();
  // Click sound, 0 stored, speaker off, settings menu.
  platform::HResult OnSoundOffClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // Click sound, 1 stored, settings menu, speaker on.
  platform::HResult OnSoundOnClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // The settings menu (also EXIT on page 43).
  void ReturnToMainMenu();

  int Value() const { return record_.Value(); }

  bool OnExitKeyPressed() override;
  int SettingValue(int settingId) override;
  bool StoreSettingValue(int settingId, int value) override;

 private:
  LiveSetting record_{kSettingId};
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::RadioButton> on_;
  platform::ui::Ref<platform::ui::RadioButton> off_;
};

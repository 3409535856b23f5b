// The contact-voltage page (ContactVoltage, page 40, SettingID 53: 0 25 V,
// 1 50 V) and the nominal-voltage page (NominalVoltage, page 41, SettingID
// 54: 0 230 V ... 6 220 V). Each keeps its setting's record for the run; the
// measurement pages read it through Controls().PageSetting(40, 53) and
// PageSetting(41, 54).
//
// Threads: the clicks on the UI thread; EXIT from the key-poll thread; the
// record is read from any thread.
#pragma once

#include <array>

#include "controls/page_helpers.h"
#include "settings/live_setting.h"
#include "settings/settings_rules.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"

class ContactVoltage : public ShellPage {
 public:
  static constexpr int kSettingId = 53;
  static constexpr int k25VTextId = 294;
  static constexpr int k50VTextId = 295;

  ContactVoltage();
  ~ContactVoltage() override;

  // BindElements, the two click handlers (each when found), the record read
  // from the store; the lookup's result.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot and both buttons were found, else 0x80004005.
  platform::HResult BindElements();
  // Checks 25 V for 0, 50 V for 1, neither otherwise.
  void ShowSelection();
  // Stores the record and shows the setup menu (also EXIT on page 40).
  void SaveAndReturn();
  platform::HResult On25VClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult On50VClick(platform::ui::Element*, const platform::ui::EventArgs&);

  int Value() const { return record_.Value(); }

  bool OnExitKeyPressed() override;
  int SettingValue(int settingId) override;
  bool StoreSettingValue(int settingId, int value) override;

 private:
  void Choose(int value, int textId);

  LiveSetting record_{kSettingId};
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::RadioButton> button25V_;
  platform::ui::Ref<platform::ui::RadioButton> button50V_;
};

class NominalVoltage : public ShellPage {
 public:
  static constexpr int kSettingId = 54;
  static constexpr std::size_t kButtons = std::size(settings::kNominalVoltageButtons);

  NominalVoltage();
  ~NominalVoltage() override;

  platform::HResult OnLoaded();
  // 0 when LayoutRoot, HeaderText and the seven buttons were found, else
  // 0x80004005.
  platform::HResult BindElements();
  // Checks the button of the record's value; none for a value without one.
  void ShowSelection();
  void SaveAndReturn();
  // The button's value into the record, then SaveAndReturn.
  void OnVoltageClick(int value);

  int Value() const { return record_.Value(); }

  bool OnExitKeyPressed() override;
  int SettingValue(int settingId) override;
  bool StoreSettingValue(int settingId, int value) override;

 private:
  LiveSetting record_{kSettingId};
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, kButtons> buttons_;
};

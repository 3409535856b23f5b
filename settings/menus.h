// The two menus every settings page hangs off: the settings menu
// (MainMenuxaml, page 24, opened by MENU) and the setup menu (SetupMenu,
// page 26), which also holds the factory reset.
//
// Threads: the click handlers run on the UI thread; the setup menu's EXIT
// arrives from the key-poll thread. The factory reset holds the UI thread for
// its 2 s wait; the front-panel keys act meanwhile.
#pragma once

#include <cstdint>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"

class MainMenuxaml : public ShellPage {
 public:
  Traits PageTraits() const override { return {.exitToBootScreen = true}; }

  // BindElements, then the click handlers of the buttons that were found
  // (AUTO TEST made visible first); the lookup's result.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot and the six required buttons were found, else
  // 0x80004005 (HeaderText, SoundMenu and ButtonAUTO_FAST are optional).
  platform::HResult BindElements();
  // The page of the function ShowMainMenu remembered. Nothing calls it.
  void ReturnToLastFunction();

  platform::HResult OnMemoryClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLanguageClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSetupClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnOperatorClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTesterInfoClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSoundClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // Edit mode on, run mode off, then OpenAutoMenu (which switches both off
  // again when the auto-test menu may not be shown).
  platform::HResult OnAutoTestClick(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> memory_;
  platform::ui::Ref<platform::ui::Button> language_;
  platform::ui::Ref<platform::ui::Button> setup_;
  platform::ui::Ref<platform::ui::Button> operator_;
  platform::ui::Ref<platform::ui::Button> testerInfo_;
  platform::ui::Ref<platform::ui::Button> sound_;
  platform::ui::Ref<platform::ui::Button> autoTest_;
  platform::ui::Ref<platform::ui::Button> autoFast_;
};

class SetupMenu : public ShellPage {
 public:
  static constexpr int kResetQuestionTextId = 298;
  static constexpr int kResetDoneTextId = 299;
  static constexpr std::uint32_t kResetWaitMs = 2000;

  // BindElements, then the handlers (the level-name and date buttons of both
  // sets only when the first set's button was found); the lookup's result.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot, SetDate, BarCodeMode and ButtonLevelNames were found,
  // else 0x80004005.
  platform::HResult BindElements();

  // EXIT on page 26: page 24.
  void ReturnToMainMenu();
  // The yes/no box with text 298, YES and NO, this page's handlers.
  void AskFactoryReset();
  // YES: the stored presets deleted, the factory values written, the box
  // collapsed, 2 s, then text 299 without OK for good (keys refused).
  platform::HResult OnFactoryResetConfirmed(platform::ui::Element*, const platform::ui::EventArgs&);
  // NO: the box collapsed, MessageShown cleared; nothing else.
  platform::HResult OnFactoryResetCancelled(platform::ui::Element*, const platform::ui::EventArgs&);
  // Nothing calls these two.
  void ShowSafetyPage();
  void ShowSoundPage();

  platform::HResult OnLevelNamesClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSetDateClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNominalVoltageClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnContactVoltageClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSafetyClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnResetClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnBarCodeModeClick(platform::ui::Element*, const platform::ui::EventArgs&);

  bool OnExitKeyPressed() override;

 private:
  struct ButtonSet {
    platform::ui::Ref<platform::ui::Button> levelNames, setDate, nominalVoltage, contactVoltage, safety, reset;
  };
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> system230_;
  platform::ui::Ref<platform::ui::Grid> system127_;
  ButtonSet first_;
  ButtonSet second_;  // no nominal-voltage button
  platform::ui::Ref<platform::ui::Button> barCodeMode_;
};

// BootScreen: page 0, the instrument's function menu. Its buttons lie on two
// panels, Page1 and Page2, one visible at a time; GoToScren_1/GoToScren_2 and
// the FUNCTION key (OnPageToggle) switch between them. The buttons that open
// a measurement page are those the registered measurement functions name
// (measurement_functions.h): each opens its function's page and, unless the
// function keeps them, clears the auto-test modes. AUTO STD opens the
// auto-test menu in run mode.
//
// Threads: the clicks run on the UI thread; OnPageToggle is also called by
// the FUNCTION key on the key-poll thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"

class BootScreen : public ShellPage {
 public:
  static constexpr std::uintptr_t kClockTimerId = 1035;
  static constexpr std::uint32_t kClockTimerPeriodMs = 10;

  // Binds the elements (E_FAIL without LayoutRoot, any button of the menu's
  // own or of a registered function, or a function button's caption that the
  // function names), attaches the handlers, collapses the function buttons
  // registered as collapsed and shows GoToScren_2. The functions are
  // registered before the menu is created.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Button sound, then the other panel.
  platform::HResult OnPageToggle(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  // The FUNCTION key on the menu: the other panel, as the toggle buttons.
  void OnFunctionKeyPressed() override;
  // Window timer 1035 at 10 ms on the host window (replacing the 300 ms one).
  void StartClockTimer();

  // Button sound, the auto-test modes cleared unless keepAutoTestModes,
  // ShowPage(page).
  platform::HResult OnFunctionButton(PageId page, bool keepAutoTestModes);
  // Run mode set, edit mode cleared, button sound, the auto-test menu
  // (OpenAutoMenu).
  platform::HResult OnAutoTestButton(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  // Nothing at all, not even a sound.
  platform::HResult OnAutoFastButton(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  std::uintptr_t ClockTimerId() const { return clockTimerId_.load(); }

 private:
  using ButtonRef = platform::ui::Ref<platform::ui::Button>;
  struct FunctionButton {
    PageId page = kNoPage;
    bool keepAutoTestModes = false;
    bool collapsed = false;
    ButtonRef button;
    platform::ui::Ref<platform::ui::TextBlock> label;
  };

  std::atomic<platform::ui::WindowHandle> hostWindow_{0};
  std::atomic<std::uintptr_t> clockTimerId_{0};
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> page1_, page2_;
  // Filled by BindElements from the registered functions.
  std::vector<FunctionButton> functions_;
  ButtonRef toPage2_, toPage1_, zz_, autoFast_, autoStd_;
};

// BootScreen: page 0, the instrument's function menu. Its buttons lie on two
// panels, Page1 and Page2, one visible at a time; GoToScren_1/GoToScren_2 and
// the FUNCTION key (OnPageToggle) switch between them. A function button
// opens its measurement page with the auto-test modes cleared; LEAK (on
// Page2) opens page 11 and leaves them as they are; AUTO STD opens the
// auto-test menu in run mode.
//
// Threads: the clicks run on the UI thread; OnPageToggle is also called by
// the FUNCTION key on the key-poll thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class BootScreen : public platform::ui::UserControl {
 public:
  static constexpr std::uintptr_t kClockTimerId = 1035;
  static constexpr std::uint32_t kClockTimerPeriodMs = 10;

  // Binds the elements (E_FAIL without LayoutRoot, any button, BOOTLEAK1 or
  // BOOTVISUAL), attaches the handlers, hides ButtonILeak and shows
  // GoToScren_2: leakage opens from Page2 only.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Button sound, then the other panel.
  platform::HResult OnPageToggle(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  // Window timer 1035 at 10 ms on the host window (replacing the 300 ms one).
  void StartClockTimer();

  // Button sound, auto-test modes cleared, ShowPage(page).
  platform::HResult OnFunctionButton(int page);
  // Button sound, ShowPage(11); the auto-test modes stay.
  platform::HResult OnLeakButton(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  // Run mode set, edit mode cleared, button sound, the auto-test menu
  // (OpenAutoMenu).
  platform::HResult OnAutoTestButton(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  // Nothing at all, not even a sound.
  platform::HResult OnAutoFastButton(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  std::uintptr_t ClockTimerId() const { return clockTimerId_.load(); }

 private:
  using ButtonRef = platform::ui::Ref<platform::ui::Button>;
  struct FunctionButton {
    const char16_t* name;
    int page;
    ButtonRef button;
  };

  std::atomic<platform::ui::WindowHandle> hostWindow_{0};
  std::atomic<std::uintptr_t> clockTimerId_{0};
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> page1_, page2_;
  FunctionButton functions_[12] = {
      {u"ButtonRpe2Wire", 1, {}},  {u"ButtonRpe4Wire", 2, {}},   {u"ButtonRiso", 3, {}},
      {u"ButtonHVFlash", 4, {}},   {u"ButtonP_U_Isoc", 5, {}},   {u"ButtonILeakClamp", 6, {}},
      {u"ButtonUresTres", 7, {}},  {u"ButtonRCD", 8, {}},        {u"ButtonZLineLopp", 9, {}},
      {u"ButtonRA", 10, {}},       {u"Button3PRot", 12, {}},     {u"BootonVisual", 50, {}},
  };
  ButtonRef leak_, leak1_, toPage2_, toPage1_, zz_, autoFast_, autoStd_;
  platform::ui::Bound<platform::ui::TextBlock> leak1Label_, visualLabel_;
};

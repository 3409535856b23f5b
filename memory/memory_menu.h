// The MEMORY menu (MemoryMenu, page 25) and the memory information
// (MemoryInfo, page 29).
//
// The menu leads to the information, to the whole-memory clearing (page 23
// in mode 1009) and sends the stored measurements to a USB disk: without a
// disk text 297 in a self-hiding warning; with one the question "TRANSFER?",
// whose YES shows text 296 for the whole export (its own thread, which hides
// the warning 3000 ms after it is done, or shows text 277 when nothing is
// stored). EXIT returns to the settings menu (24).
//
// The information shows the three level captions and four counts: customers
// (the built-in auto-test customer left out), locations, departments and
// stored measurements (neither instance rows nor the built-in customer's). A
// count whose query failed shows 0. EXIT returns to the menu.
//
// Threads: the click handlers run on the UI thread, EXIT on the key-poll
// thread; both only switch pages and set element texts.
#pragma once

#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class MemoryMenu : public ShellPage {
 public:
  static constexpr int kTransferCode = 5;
  static constexpr int kExportingTextId = 296;
  static constexpr int kNoUsbDiskTextId = 297;

  platform::HResult OnLoaded();
  // E_FAIL unless LayoutRoot and the three buttons are there.
  platform::HResult FindElements();

  platform::HResult OnMemInfoClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSendToUsbClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTransferYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTransferNo(platform::ui::Element*, const platform::ui::EventArgs&);
  // The settings menu.
  bool OnExitKeyPressed() override;

 private:
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> memInfo_;
  platform::ui::Bound<platform::ui::Button> clear_;
  platform::ui::Bound<platform::ui::Button> sendToUsb_;
};

class MemoryInfo : public ShellPage {
 public:
  platform::HResult OnLoaded() { return FindElements(); }
  // E_FAIL unless LayoutRoot, ResultsTextBox and the three level buttons
  // are there.
  platform::HResult FindElements();

  // The captions and the four counts.
  void ShowCounts();
  // The menu (25).
  bool OnExitKeyPressed() override;
  // After the switch has shown the page: the counts.

 private:
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::TextBlock> total_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> results_;
  platform::ui::Bound<platform::ui::Button> level1_;
  platform::ui::Bound<platform::ui::Button> level2_;
  platform::ui::Bound<platform::ui::Button> level3_;
};

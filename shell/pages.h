// The page table and the page navigator.
//
// Every page is a user control created once at start-up and kept in one of
// 61 slots (PageId 0 to 60) for the life of the program; ShowPage is the one
// place that switches the shown page. Ids 1 to 12 and 50 are also the
// measurement functions; 52 to 55 hold the overlays and the printer control,
// which their own operations show, never ShowPage.
//
// What a particular page does when it is entered, left, reloaded or shown
// lives with that page: the navigator calls the page's virtual members
// (shell_page.h) in its fixed order; the parts that are the shell's own
// (current function, last function, the measurement-page timer, the run
// flags, the high-voltage outputs, the AUTO labels) it does itself.
//
// Threads: ShowPage runs on the UI thread, the key-poll thread and the save
// thread. Switches are serialised by the page-switch lock, taken outside the
// UI runtime's lock; a page member may call ShowPage again (the lock is recursive).
// Everything else here is safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "shell/page_ids.h"
#include "instrument/board_protocol.h"
#include "platform/ui/ui.h"

class ShellPage;

// The id of the shown page. Written only by ShowPage.
extern std::atomic<PageId> CurrentPageId;
// Runs `action` while page `id` is the shown one, holding off page switches
// until it returns; false, and nothing run, when another page is shown. Any
// thread; the action may call ShowPage.
bool WhilePageShown(PageId id, const std::function<void()>& action);
// The measurement function whose page was shown last (1 to 12, 50; 0 before
// the first). Written only by ShowPage.
extern std::atomic<PageId> CurrentFunction;
// Per page id: 1 when an auto-test step replaced the page's parameters and
// the next show outside an auto test must read them again.
extern PerPage<std::atomic<int>> PageReloadFlags;
// Set around ShowPage by the return-to-function operations: the shown result
// stays (no entry hooks, and no on-show actions unless coming from the main
// menu).
extern std::atomic<bool> ReturningToFunctionPage;

// The value of the Setting record page id keeps for a SettingID (the page's
// SettingValue); -1 for a slot without a page or a page that keeps none.
// Readers of the settings pages' values go through here, never the Settings
// table, so every reader sees the value in use. Any thread.
int PageSettingValue(PageId id, int settingId);
// Sets and stores that record (the page's StoreSettingValue); false when the
// page keeps none. Any thread.
bool StorePageSetting(PageId id, int settingId, int value);
// Hands one number of the board's version report to page id (part 0 the M
// number, D00; part 1 the V number, D01).
void PassFirmwarePart(PageId id, int part, int value);

// Stores a reference in slot id (the one held before is released). Ids outside
// 0..60 are ignored.
void SetPage(PageId id, platform::ui::Ref<platform::ui::UserControl> control);
// A new reference to the control in slot id; empty for an empty slot.
platform::ui::Ref<platform::ui::UserControl> GetPage(PageId id);
// The page interface of the control in slot id (shell_page.h), whose
// virtual members the shell calls; empty for an empty slot or a control that
// is no page (the BootScreen, the overlays).
platform::ui::Ref<ShellPage> GetShellPage(PageId id);
// The control in slot id as the page class Page; empty for an empty slot or
// a control of another class (a test's stand-in). For the page folders,
// which command their own pages by their own types.
template <class Page>
platform::ui::Ref<Page> PageAs(PageId id) {
  return std::dynamic_pointer_cast<Page>(GetPage(id));
}
bool IsPageSlotFilled(PageId id);
// Calls action on every page in slot order, each page once, without holding
// the table: what the program tells all pages alike (a page it does not
// concern ignores it). Any thread.
void ForEachShellPage(const std::function<void(ShellPage&)>& action);
// The control of the shown page (empty when its slot is empty).
platform::ui::Ref<platform::ui::UserControl> CurrentPage();
// Start-up: the shown page becomes page id without a switch.
void SetCurrentPage(PageId id);

// The grid that holds the pages; ShowPage lays it out after a switch. Set by
// start-up; empty in tests that build no host.
void SetPageHost(platform::ui::Ref<platform::ui::Grid> hostGrid);
platform::ui::Ref<platform::ui::Grid> PageHost();

// Shows page id (0 to 50). Never refuses, defers or reports; an empty slot
// still becomes the current page id, with nothing visible.
void ShowPage(PageId id);

// The outputs the shell drives: the high-voltage state outputs (69 and 55
// on the Q57 hardware; the navigator puts them idle when a page whose traits
// drive them is shown and low when it is left) and the speaker (45). Without an installed set the
// Q57 pins are written directly and the CEDDK hardware's left alone; the
// front-panel key object installs its own once it exists.
struct PanelOutputs {
  std::function<void(bool)> setOutput69;
  std::function<void(bool)> setOutput55;
  std::function<void(bool)> setSpeaker;
};
void SetPanelOutputs(PanelOutputs outputs);
void SetOutput69(bool level);
void SetOutput55(bool level);
void SetSpeaker(bool on);

// What a switch asks of the shell's services above the page table: the scan
// for what is plugged in when a page that shares its port with the printer
// is entered (usb_disks.h), the measurement-page timer stopped on every
// switch and started for a page whose traits ask for it (window_timers.h),
// and the host window redrawn after the on-show actions. Start-up and
// ResetProgramState install the shell's own (InstallPageSwitchServices,
// page_switch_services.h); without an installed call the switch leaves that part out.
struct PageSwitchServices {
  std::function<void()> scanDevices;
  std::function<void()> startPageTimer;
  std::function<void()> stopPageTimer;
  std::function<void()> redrawHost;
};
void SetPageSwitchServices(PageSwitchServices services);

// Every page gets its texts in the current language, in the program's fixed
// page order.
void ApplyLanguage();

// Empties the table and the ids (tests); the installed services stay.
void ResetPageTable();

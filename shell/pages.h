// The page table and the page navigator.
//
// Every page is a user control created once at start-up and kept in one of
// 61 slots (PageId 0 to 60) for the life of the program; ShowPage is the one
// place that switches the shown page. Ids 1 to 12 and 50 are also the
// measurement functions; 52 to 55 hold the overlays and the printer control,
// which their own operations show, never ShowPage.
//
// What a particular page does when it is entered, left, reloaded or shown
// lives with that page: its class supplies a PageHooks row (see
// registration.h, the class's static `Hooks()`), or a test installs one with
// SetPageHooks. The navigator runs the rows in its fixed order; the parts
// that are the shell's own (current function, last function, the
// measurement-page timer, the run flags, the high-voltage outputs, the AUTO
// labels) it does itself.
//
// Threads: ShowPage runs on the UI thread, the key-poll thread and the save
// thread. Switches are serialised by the page-switch lock, taken outside the
// UI runtime's lock; a hook may call ShowPage again (the lock is recursive).
// Everything else here is safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "shell/key_actions.h"
#include "shell/page_ids.h"
#include "shell/navigation_rules.h"
#include "instrument/board_protocol.h"
#include "platform/ui/ui.h"

// Ids 1 to 12 and 50.
bool IsFunctionPage(PageId id);

// The id of the shown page. Written only by ShowPage.
extern std::atomic<int> CurrentPageId;
// Runs `action` while page `id` is the shown one, holding off page switches
// until it returns; false, and nothing run, when another page is shown. Any
// thread; the action may call ShowPage.
bool WhilePageShown(PageId id, const std::function<void()>& action);
// The measurement function whose page was shown last (1 to 12, 50; 0 before
// the first). Written only by ShowPage.
extern std::atomic<int> CurrentFunction;
// Per page id: 1 when an auto-test step replaced the page's parameters and
// the next show outside an auto test must read them again.
extern std::array<std::atomic<int>, kPageSlots> PageReloadFlags;
// Set around ShowPage by the return-to-function operations: the shown result
// stays (no entry hooks, and no on-show actions unless coming from the main
// menu).
extern std::atomic<bool> ReturningToFunctionPage;

// What one page adds to the navigator. Every member may be empty; each gets
// the page's control (of the page's own class).
struct PageHooks {
  using Hook = std::function<void(platform::ui::UserControl& page)>;
  Hook leave;        // the page is left for another (the HV page collapses its password pad)
  Hook always;       // the page is being shown, in every case (also on a return)
  Hook enter;        // entry hooks, before any reload (not on a return)
  Hook reload;       // read the parameters from the settings again
  Hook afterReload;  // entry, after the reload step, reload or not
  Hook show;         // the page's own on-show actions
  Hook returned;     // a return to the page that keeps its result (the residual-voltage page shows "V")
  Hook dateTime;     // window timer 1035 while the page is shown
  Hook advanceTimer;  // one step of the measuring-time progress (pages 1-5)
  Hook keyboardTimer;  // window timer 1045 while the page is shown
  Hook texts;          // the page's texts in the current language
  Hook prepareShow;    // prepares the page before start-up shows it
  std::function<void(platform::ui::UserControl& page, instrument::BoardMessage message)> boardResult;
  std::function<void(platform::ui::UserControl& page, instrument::BoardMessage& message)> boardIntermediate;
  // The settings pages' live values: the value of the Setting record the
  // page keeps in memory for a SettingID (page 39: 48, 40: 53, 41: 54, 36:
  // 82, 43: 83), -1 when it keeps none; and the change of that record, which
  // the page stores (UpdateIntSetting), false when it keeps none.
  std::function<int(platform::ui::UserControl& page, int settingId)> settingValue;
  std::function<bool(platform::ui::UserControl& page, int settingId, int value)> storeSetting;
  // The board's version report (the tester information page, 37): part 0 the
  // M number (D00), part 1 the V number (D01).
  std::function<void(platform::ui::UserControl& page, int part, int value)> firmwarePart;
  KeyRules keys;  // what the front-panel keys do on this page (key_actions.h)
  NavigationRules nav;  // the page's part of the page switches, AUTO steps and typed keys (navigation_rules.h)
};
// The navigation rules of a page's row, shared with the row (no copy).
std::shared_ptr<const NavigationRules> PageNavigation(PageId id);
// Runs one of a page's navigation actions on its control; nothing for an
// empty slot or an empty action.
void RunPageAction(const NavigationRules::Action& action, PageId id);

// The value of the Setting record page id keeps for a SettingID (its row's
// settingValue); -1 for an empty slot or a page that keeps none. Readers of
// the settings pages' values go through here, never the Settings table, so
// every reader sees the value in use. Any thread.
int PageSettingValue(PageId id, int settingId);
// Sets and stores that record (its row's storeSetting); false when the page
// keeps none. Any thread.
bool StorePageSetting(PageId id, int settingId, int value);
// Hands one number of the board's version report to page id's row.
void PassFirmwarePart(PageId id, int part, int value);

// Installs (replaces) the row of a page id; an empty row removes it.
void SetPageHooks(PageId id, PageHooks hooks);
// The row of a page id, shared and read-only: never null (an empty row for
// an id without one) and never copied per call. A row replaced meanwhile
// stays alive for whoever still holds it.
std::shared_ptr<const PageHooks> GetPageHooks(PageId id);

// Stores a reference in slot id (the one held before is released). Ids outside
// 0..60 are ignored.
void SetPage(PageId id, platform::ui::Ref<platform::ui::UserControl> control);
// A new reference to the control in slot id; empty for an empty slot.
platform::ui::Ref<platform::ui::UserControl> GetPage(PageId id);
bool IsPageSlotFilled(PageId id);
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
// on the Q57 hardware; the navigator puts them idle when page 4 is shown and
// low when it is left) and the speaker (45). Without an installed set the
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

// Every page gets its texts in the current language, in the program's fixed
// page order.
void ApplyLanguage();

// Empties the table, the rows and the ids (tests).
void ResetPageTable();

// The shell's page switches: the controller of the measurement function the
// user works on. It remembers the function page when the user leaves it for
// the save, recall or menu pages, returns to it afterwards, stops a running
// function before the function menu is shown, and starts the storing of a
// result from the save page. Each switch prepares its target page and then
// shows it with ShowPage.
//
// What a particular page does in these switches (its save routine, its stop,
// the reset of its display, its customer set-up, its Enter key ...) comes
// with that page: the switches call its virtual members (shell_page.h). A
// slot without a page has no part of its own; the switches then do the
// shell's part alone.
//
// Threads: every operation runs on its caller's thread: the UI thread (touch
// handlers, window timers), the key-poll thread (front-panel keys) or the
// save thread (ReturnToFunctionPage(true)). Flags are atomic; page switches
// are serialised by ShowPage.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/program_flags.h"
#include "shell/page_ids.h"
#include "shell/messages.h"
#include "platform/ui/ui.h"

// The function page the save, recall and menu pages return to: 1 to 12, 50,
// 49 (the AUTO menu), or 0 (the BootScreen). Starts at 0.
extern std::atomic<PageId> RememberedFunction;

// ---- Simple switches ---------------------------------------------------------

// The setup menu (26), where the pages below it return. The switches to the
// memory, settings and auto-test pages are their folders' own
// (memory/memory_navigation.h, settings/settings_navigation.h,
// autotest/auto_navigation.h).
void ShowSetupMenu();

// The message wrappers (ShowWarning, ShowWarningNarrow, ShowWarningPage,
// HideWarning) are in messages.h.

// ---- Controller --------------------------------------------------------------

// Text ids of the controller's messages.
inline constexpr int kResultAlreadySavedTextId = 278;
inline constexpr int kNoCustomerTextId = 311;        // formatted with the level-1 caption
inline constexpr int kNoMarkerNumberTextId = 407;    // formatted with the level-1 caption
inline constexpr int kBurnResultNotSavedTextId = 312;
inline constexpr int kNothingSavedTextId = 277;      // also: RECALL with nothing stored
inline constexpr int kSavingTextId = 317;

// SAVE from a function page (and the select pages' EXIT and ADD): the page
// is remembered, its own leave steps run, the save page (13) is shown.
void ShowSavePage();
// SAVE on the save page: the refusals (278, 311, 407, 312) or the function
// page's save routine with the last-saved customer; text 317 while the save
// runs, 277 when nothing was saved. Returns the save routine's result.
int SaveFromSaveMenu();
// RECALL (and the recall pages' EXIT and SEARCH): text 277 when nothing is
// stored; else the recall menu (17) with its single-measurement list.
void ShowRecallPage();
// Back to the remembered function page (EXIT on page 13 with false; the save
// thread with true), keeping the shown result.
void ReturnToFunctionPage(bool afterSave);
// The recall menu's EXIT: the remembered function page 1-12, else the
// BootScreen.
void ReturnToFunctionOrBootScreen();
// MENU: the AUTO modes cleared; the function page's display reset; the main
// menu (24).
void ShowMainMenu();
// The function menu: the AUTO modes cleared, the left function stopped, the
// BootScreen (0).
void ShowBootScreen();
// The shown page's SelectMeasurementTab (1 to 6, 9 and 10).
void SelectShownPageMeasurementTab();

// Installs the controller into the save thread's shell. Start-up calls it once; safe to call
// again.
void InstallPageSwitchActions();

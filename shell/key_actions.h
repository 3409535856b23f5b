// What the front-panel keys do: SAVE, START (press and release, and the
// second START input), EXIT, RECALL, the function-menu key and MENU, each
// with its refusals and its rules per page.
//
// The actions run on the key-poll thread (HardKeys); the AUTO menu and the HV
// password keypad also call the START actions from the UI thread. They call
// page operations directly; element operations are safe from any thread.
// Every flag here is atomic and safe from any thread.
//
// Per-page rules. What a particular page does on a key (its EXIT handler,
// whether it shows a result to save, the HV page's probe sequence ...) comes
// with that page: its class fills the `keys` member of the PageHooks row it
// already supplies (pages.h, registration.h). A page not built yet has no
// row; the actions then skip its own step and keep the shell's part.
//
// The page switches of the shell (save, recall, main menu, BootScreen ...)
// are reached through PageSwitchActions, which start-up installs from
// page_switch.h (InstallPageSwitchActions); a test installs its own, or the
// program's with some replaced, through the same call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/ui/ui.h"
#include "shell/program_flags.h"

// The flags the actions read and write live in program_flags.h.

// ---- Per-page rules ----------------------------------------------------------

// One page's part of the key actions. Every member may be empty; each gets
// the page's own control.
struct KeyRules {
  using Action = std::function<void(platform::ui::UserControl& page)>;
  using Test = std::function<bool(platform::ui::UserControl& page)>;

  // EXIT. Function pages (1-12, 50) and the HV page: false means "leave for
  // the BootScreen"; other pages' result is not used. The AUTO menu's handler
  // also shows its header text again.
  Test exitKey;
  // The page has a result to save (its result box holds a value; the AUTO
  // menu: an instance can be saved).
  Test hasResult;
  // The page's measuring mode (HV page: 9 = BURN; RCD page: 5) and, on the
  // RCD page, the step of its automatic sequence.
  std::function<int(platform::ui::UserControl& page)> mode;
  std::function<int(platform::ui::UserControl& page)> sequenceStep;
  // START handled by the page itself (visual inspection; the AUTO menu in
  // run mode runs its current step).
  Action startKey;
  // Loop page: its display prepared after a supply refusal.
  Action prepareDisplay;
  // RPE 2-wire page: its lead-compensation message is up (SAVE, RECALL, the
  // function-menu key and MENU refuse), and START's answer to the ended
  // compensation run (status icon's wait and danger signs hidden, measuring
  // timer killed, result box and value field reset, the message flag cleared).
  Test pendingCompensation;
  Action acceptCompensation;
  // RECALL on the page (the recall menu: recall the last; the viewer: next
  // view tab); the function-menu key on the BootScreen (switch of its panels).
  Action recallKey;
  Action functionKey;
  // The name entry page is left by RECALL, the function-menu key or MENU.
  Action leaveByKey;

  // HV flash page (4).
  Test passwordPadShown;   // the password pad (EnterPasswordGrid) is up
  Action closePasswordPad;
  Action openPasswordPad;
  Action selectMeasurementTab;
  Action resetTimerProgress;  // progress, value field and result box cleared
  Action showProbeChoice;     // tabs disabled, the probe choice (correctProbes) shown
  Test testVoltageAtLeast1000V;
  Action startHvFlash;            // the HV start routine
  Action hvWarningSoundTimeout;   // 10 s after the second START's warning sound
};

// ---- Page switches ---------------------------------------------------------

// The shell's page-switch operations the keys use. An empty member does
// nothing.
struct PageSwitchActions {
  std::function<void()> showSavePage;
  std::function<void()> saveFromSaveMenu;
  std::function<void()> showRecallPage;
  std::function<void(bool afterSave)> returnToFunctionPage;
  std::function<void()> showMainMenu;
  std::function<void()> showBootScreen;
  std::function<void()> showSetupMenu;
};
// Safe from any thread; an empty set leaves the keys without switches.
void SetPageSwitchActions(PageSwitchActions actions);

// ---- Key actions -------------------------------------------------------------

// SAVE (and the second SAVE input). 1 when the save page or its store action
// was reached, else 0.
int SaveKeyPressed();
// START. 1 when a run was started or stopped, else 0.
int StartKeyPressed();
void StartKeyReleased();
// Runs StartKeyReleased on a thread of its own (the AUTO menu).
void ReleaseStartKeyAsync();
// The second START input: switches the sound on when it is off (not while a
// run is on), then acts as START with SecondStartFlag set.
void SecondStartKeyPressed();
// EXIT; returns 0.
int ExitKeyPressed();
void RecallKeyPressed();
void FunctionKeyPressed();
void MenuKeyPressed();

// Text ids of the key actions' refusals.
inline constexpr int kNoResultTextId = 277;
inline constexpr int kAlreadySavedTextId = 278;
inline constexpr int kMemoryFullTextId = 279;
inline constexpr int kBurnNotSavedTextId = 312;
inline constexpr int kNoSupplyTextId = 225;
inline constexpr int kSupplyFaultTextId = 315;
inline constexpr int kSafetyOpenTextId = 316;
// Stored measurements at which SAVE refuses.
inline constexpr int kMeasurementCapacity = 999;

// What the front-panel keys do: SAVE, START (press and release, and the
// second START input), EXIT, RECALL, the function-menu key and MENU, each
// with its refusals and its rules per page.
//
// The actions run on the key-poll thread (HardKeys); the AUTO menu and the HV
// password keypad also call the START actions from the UI thread. They call
// page operations directly; element operations are safe from any thread.
// Every flag here is atomic and safe from any thread.
//
// Per-page part. What a particular page does on a key (its EXIT handler,
// whether it shows a result to save, the HV page's probe sequence ...) is a
// virtual member of the page (shell_page.h), called on the page in the
// table. A slot that holds no page skips the page's own step and keeps the
// shell's part.
//
// The page switches of the shell (save, recall, main menu, BootScreen ...)
// are page_switch.h's operations, called directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/ui/ui.h"
#include "shell/program_flags.h"

// The flags the actions read and write live in program_flags.h.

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

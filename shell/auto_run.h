// AUTO-run stepping: the shell's moves between the AUTO pages and the
// measurement pages while an auto test is built (AutoEditMode) or run
// (AutoRunMode, both in store/program_state.h), and the hand-back after each
// measurement of a run, which stores the step's result and releases the page
// for the next step. These are what the measurement pages and the shell's
// own keys call; the other switches to the auto-test pages are the
// auto-test folder's (autotest/auto_navigation.h).
//
// The AUTO menu and the step list answer these recipes through the
// interfaces below, which they implement; a slot holding another page has
// no part of its own in them, and a member left alone answers as a menu that
// holds nothing.
//
// Threads: the switches run on the UI thread or the key-poll thread;
// ContinueAutoTest and AdvanceAutoTest run on the thread that ended the
// measurement (the board link's listener, the key-poll thread or the UI
// thread). The delay is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the shell's recipes ask of the AUTO menu (page 49), the save page of
// the run it holds, and the keyboard of its selected row.
class AutoMenuSteps {
 public:
  virtual ~AutoMenuSteps() = default;
  // Prepares the menu and says whether it may be shown (AUTOMenu::
  // PrepareShow).
  virtual bool PrepareCheckedShow() { return true; }
  // The end of a step's measurement: the shown page's result is saved.
  virtual void SaveStepResult() {}
  // The save thread's action 49: false when the run was not filed and the
  // rest of the action is skipped; then the rest after the database check.
  virtual bool SaveAutoTestInstance() { return false; }
  virtual void FinishInstanceSave() {}
  // A step stored with its verdict: true once per start, when every step of
  // the running instance is judged.
  virtual bool OnStepStored(int /*verdict*/) { return false; }
  // The running instance's step list loaded again (AUTOMenu::LoadSteps).
  virtual void ReloadSteps() {}
  // The auto test the menu holds (name and id), for the instance name the
  // save page shows during a run; false when it holds none.
  virtual bool HeldAutoTest(std::u16string& /*name*/, int& /*id*/) { return false; }
  // The external keyboard's Up and Down while the menu is shown
  // (AUTOMenu::SelectPrevious / SelectNext).
  virtual void SelectPreviousRow() {}
  virtual void SelectNextRow() {}

 protected:
  AutoMenuSteps() = default;
  AutoMenuSteps(const AutoMenuSteps&) = default;
  AutoMenuSteps& operator=(const AutoMenuSteps&) = default;
};

// What the return from a measurement page asks of the step list (page 45).
class AutoStepList {
 public:
  virtual ~AutoStepList() = default;
  // The step of the chosen function, with the parameters its page shows,
  // added to the test being built.
  virtual void AddChosenStep() {}

 protected:
  AutoStepList() = default;
  AutoStepList(const AutoStepList&) = default;
  AutoStepList& operator=(const AutoStepList&) = default;
};

// The AUTO continue delay in ms: set by ContinueAutoTest, used by
// AdvanceAutoTest.
extern std::atomic<std::uint32_t> AutoStepDelay;

// The delay every measurement page passes at the end of a run.
inline constexpr std::uint32_t kAutoContinueDelayMs = 10;

// AUTOMenu::PrepareShow, then the AUTO menu (49); when it refuses, both AUTO
// modes are cleared and the page stays.
void OpenAutoMenu();
// The step just prepared on a measurement page is appended; then 45.
void ReturnToAutoSelectStep();

// The end of every measurement run in AutoRunMode: keeps the delay, waits
// 2 ms and advances.
void ContinueAutoTest(std::uint32_t delayMs);
// The step's result is saved through the AUTO menu, the delay passes and the
// shown page's controls locked for the run are enabled again.
void AdvanceAutoTest();

// The save thread's end of a stored step result in AutoRunMode (after the
// database check): board polling stopped, the running instance counted and
// its step list reloaded, the saving message taken down, the button sound,
// the AUTO menu (49) shown; when that step completed the instance, 300 ms
// later the button sound and text 361 with its auto-hiding header. The
// verdict is the stored record's; the count reads the database instead.
// Runs on the save thread.
void FinishAutoTestStep(int verdict);

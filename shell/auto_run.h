// AUTO-run stepping: the shell's moves between the AUTO pages and the
// measurement pages while an auto test is built (AutoEditMode) or run
// (AutoRunMode, both in store/program_state.h), and the hand-back after each
// measurement of a run, which stores the step's result and releases the page
// for the next step.
//
// The AUTO pages' own operations (PrepareShow, SetMode, StartInstance ...)
// are their virtual members (shell_page.h), called on the page in the table.
//
// Threads: the switches run on the UI thread or the key-poll thread;
// ContinueAutoTest and AdvanceAutoTest run on the thread that ended the
// measurement (the board link's listener, the key-poll thread or the UI
// thread). The delay is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class AutoTest;

// The AUTO continue delay in ms: set by ContinueAutoTest, used by
// AdvanceAutoTest.
extern std::atomic<std::uint32_t> AutoStepDelay;

// The delay every measurement page passes at the end of a run.
inline constexpr std::uint32_t kAutoContinueDelayMs = 10;
// AUTOCreateName's modes.
inline constexpr int kNameModeNewTest = 7;
inline constexpr int kNameModeInstance = 10;
inline constexpr int kNameModeComment = 11;
inline constexpr int kNameModeEdit = 12;

// AUTOMenu::PrepareShow, then the AUTO menu (49); when it refuses, both AUTO
// modes are cleared and the page stays.
void OpenAutoMenu();
// AUTOMenu::StartInstance (sets AutoRunMode, clears ResultSaved), then 49.
void StartAutoInstance(const std::shared_ptr<AutoTest>& test, int measurementId);
// The name page (42) in its comment, instance and new-test modes.
void ShowAutoCreateNameForComment(int measurementId);
void ShowAutoCreateNameForInstance(const std::shared_ptr<AutoTest>& test);
void ShowAutoCreateNameForNewTest();
// Mode 12; the page is shown only when the mode is accepted.
void ShowAutoCreateNameForEdit();
// AUTOSelectStep::ShowForTest, then 45.
void ShowAutoSelectStep(const std::shared_ptr<AutoTest>& test);
// The step just prepared on a measurement page is appended; then 45.
void ReturnToAutoSelectStep();
// The last edited test with its header on the AUTO menu (49).
void ShowAutoMenuLastEdited();
// The program list (46) in edit mode, or "NO AUTO TESTS" when none is stored.
void ShowProgramListEdit();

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

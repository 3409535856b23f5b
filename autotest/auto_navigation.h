// The switches to the auto-test pages while a test is built or run: the name
// page in its modes, the step list, the AUTO menu on the last edited test or
// on a started run, and the program list. Each prepares its page through the
// page's own class, then shows it. (Opening the AUTO menu, the return to the
// step list and the hand-back after a step are the shell's: the measurement
// pages below call them; shell/auto_run.h.)
//
// Threads: the UI thread or the key-poll thread; page switches are
// serialised by ShowPage.
#pragma once

#include <memory>

class AutoTest;

// AUTOCreateName's modes.
inline constexpr int kNameModeNewTest = 7;
inline constexpr int kNameModeInstance = 10;
inline constexpr int kNameModeComment = 11;
inline constexpr int kNameModeEdit = 12;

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
// The last edited test with its header on the AUTO menu (49).
void ShowAutoMenuLastEdited();
// The program list (46) in edit mode, or "NO AUTO TESTS" when none is stored.
void ShowProgramListEdit();

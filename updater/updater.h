// The Updater: installs an update package (from the PC's hand-shake folder
// or a USB disk), runs both board flashers, cleans up, marks the package
// installed and starts the main program again, showing a splash with a step
// counter while it works.
//
// The whole update runs inside the window's first paint and ends the
// process. The process ends through one exit step: the programs set it to
// the platform's exit, tests to one that records the code and throws, so
// that a test runs the whole sequence in process on the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/window.h"

namespace updater {

// The two hardware configurations differ in folders, disks, package names
// and a few steps.
enum class Variant { Q57, Ceddk };
void SetVariant(Variant v);
Variant GetVariant();

// Must not return: the programs end the process, tests throw.
using ExitStep = std::function<void(std::uint32_t code)>;
void SetExitStep(ExitStep step);

// Each step of a run as one line ("sleep 1000", "copy <from> -> <to>",
// "skip <from>", "paint 1/5", "paint UPDATE FAILED" (after the counter, once
// a step failed), "flasher <path>", "delete <path>", "empty <folder>",
// "mark <path> <word>", "unmark <path>" (the main program did not start),
// "unmarked" (a step failed), "reset pulse", "start <path>",
// "exit <code>"), for a test that checks the order of a run. None by default.
void SetTrace(std::function<void(const std::string&)> trace);

// The program's resources (strings, splash bitmap 129, icon, menu,
// accelerators, About dialog), installed into the window layer.
platform::win::Resources UpdaterResources();

int UpdaterWinMain(void* instance, void* previous, const char16_t* commandLine, int show);
bool InitUpdaterInstance(void* instance, int show);
platform::win::LRESULT UpdaterWndProc(platform::win::HWND w, std::uint32_t msg, platform::win::WPARAM wp,
                                      platform::win::LPARAM lp);
platform::win::LRESULT UpdaterAboutProc(platform::win::HWND d, std::uint32_t msg, platform::win::WPARAM wp,
                                        platform::win::LPARAM lp);
// Runs the whole update and ends the process. A step that failed (a present
// package file that could not be installed, a program or library of the
// package that is not a whole program of this device, a flasher that could
// not start, ended with a code other than 0 or had to be stopped, the CEDDK copy of the main
// program, the start of the main program) leaves the package marker as it
// was, so the package is offered again, and the screen says "UPDATE FAILED"
// below the counter from then on; the update still goes to its end and
// starts the main program. An installed program is replaced only by a whole
// program: a cut one leaves the one installed before in place.
[[noreturn]] void RunUpdate(const std::u16string& source);
// Starts one flasher and waits for it: true when it ended with a code other
// than 0 or was stopped for running too long; false when it ended with 0 or
// could not be started.
bool RunFlasherAndWait(const std::u16string& program);
bool DeleteFolderTree(const std::u16string& folder);
void PulseBoardResetLine();
// Held but never called by the update.
void BackupDatabaseToUsb();
void CopyProductionShortcut();

// Longest the Updater waits for one flasher (host time). A flasher still
// running then is stopped and its step counts as failed, so that the device
// always ends with its main program running. The default lies far beyond
// programming the largest board at the line's rate; tests shorten it.
constexpr std::uint32_t kFlasherTimeLimitMs = 10 * 60 * 1000;
void SetFlasherTimeLimit(std::uint32_t ms);

// The step counter shown (0 to 5), and whether the first paint happened.
int StepCounter();
// Whether InitUpdaterInstance made the window (UpdaterWinMain answers 0 both
// when it could not and when the loop ends with 0).
bool UpdaterWindowMade();
// Marks the first paint as done, so a paint only draws: the window outside
// an update, for tests.
void MarkFirstPaintDone();
// Forgets the program-wide state (tests run the program more than once).
void ResetUpdaterState();

}  // namespace updater

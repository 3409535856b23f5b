// Processes of the device: start a program by device path, wait for its exit
// code, end processes by executable name, end the own process with a code.
//
// Programs are Linux executables installed under the root with the device's
// file names ("Updater.exe", "Dravik.exe"). A started program must lie inside
// the root; it runs with the root as its working folder and inherits
// KALVOR_ROOT (set to this process's root even when that came from the
// default). It gets no descriptors beyond 0, 1 and 2, so a serial port held
// here is never held by the child as well.
//
// Exit codes are 32 bits on the device and 8 bits on Linux. ExitProcess keeps
// 0-255 as they are and maps any other code to a non-zero status that keeps
// the flasher's kinds of failure apart (ExitStatusFor: -1 gives 255, 4097 to
// 4127 give 193 to 223, 4352 to 6399 give 224 to 231, one per refused step
// (207 + (code >> 8)), anything else 232 to 254), and leaves the full code in
// $KALVOR_ROOT/dev/exit/<pid> for the parent. A platform parent
// (StartProcessAndWait, the reaper of StartProcess, CollectExitCode) reads and
// deletes that file and so sees the full code. A process ended by
// KillProcessByName reads as exit code 9.
//
// All functions are safe from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"
#include "platform/fs/device_path.h"

namespace platform {

// Splits a command line into arguments: blanks (space, tab) separate them,
// double quotes group blanks into an argument and are removed ("" gives an
// empty argument), backslashes are ordinary characters ("c:\duzevaz.hex").
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// Starts the program with argv[0] = its host path and the split command line
// after it, without waiting. The child is reaped by a background thread, so
// it never stays a zombie. Returns ERROR_SUCCESS or a system error code:
// ERROR_FILE_NOT_FOUND (missing), ERROR_ACCESS_DENIED (outside the root or not
// executable), ERROR_GEN_FAILURE (anything else). *pid, when given, receives
// the child's process id.
std::uint32_t StartProcess(const DevicePath& program, std::u16string_view commandLine,
                           pid_t* pid = nullptr);

// True when the file is a whole program or library of the kind this machine
// runs: an ELF file of this process's class, byte order and machine, of type
// executable or shared object, whose program headers, loaded segments and
// section headers all lie inside the file. A copy that was cut short, or a
// file of another machine, is false: started, it would fail or crash.
bool IsProgramFile(const DevicePath& path);

// Starts the program as StartProcess does and waits without limit for it to
// end. On ERROR_SUCCESS *exitCode holds the full 32-bit exit code.
std::uint32_t StartProcessAndWait(const DevicePath& program, std::u16string_view commandLine,
                                  std::uint32_t* exitCode);

// The same, waiting at most limitMs of host time (not the virtual clock: the
// child runs on the real one). A program still running then is ended
// (SIGKILL) and ERROR_TIMEOUT is returned; *exitCode is left alone.
std::uint32_t StartProcessAndWait(const DevicePath& program, std::u16string_view commandLine,
                                  std::uint32_t* exitCode, std::uint32_t limitMs);

// The 8-bit exit status that stands for a 32-bit exit code; never 0 for a
// non-zero code.
std::uint8_t ExitStatusFor(std::uint32_t code);

// The full exit code of a child that this process has waited for with
// waitpid (pid and the status waitpid gave). Reads and deletes the child's
// dev/exit entry. For a parent that starts platform programs by other means.
std::uint32_t CollectExitCode(pid_t pid, int waitStatus);

// Flushes the process's output streams and ends the process at once (no
// static destructors run while other threads may still work) with
// ExitStatusFor(code), leaving the full code for the parent when it does not
// fit.
[[noreturn]] void ExitProcess(std::uint32_t code);

// Ends (SIGKILL, read as exit code 9) every process whose executable lies
// inside the device root and whose file name equals exeName exactly, case
// included. A replaced executable still counts by the name it ran under.
// Processes that cannot be signalled are passed over. Returns how many were
// signalled.
int KillProcessByName(std::u16string_view exeName);

}  // namespace platform

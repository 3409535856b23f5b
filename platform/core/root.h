// Where the device lives on the host. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Absolute host path (UTF-8) of the device root: $KALVOR_ROOT, or "device"
// under the working directory. Read on every call, so a test may point a
// fresh root at each case with setenv.
std::string DeviceRoot();

// Host path of an entry of the root's dev/ folder ("gpio", "COM1",
// "debug.log"); the folder is created when missing.
std::string DevPath(std::string_view entry);

// Opens the dev/ entry (a host path made by DevPath, or an entry name such
// as "gpio.log") as every file the platform writes there is opened: a
// regular file only, never through a link (a link there would send the
// device's logs or pin levels into whatever file it names, the results
// database included) and never a FIFO or a device, which would stall the
// writer. O_CLOEXEC and O_NOFOLLOW are added to `flags`; a file O_CREAT
// makes is the owner's alone (0600). The descriptor, or -1.
int OpenDevFile(std::string_view entry, int flags);

// From now on every file and folder this process (and what it starts)
// creates is its owner's alone, whatever umask it was started with: the
// device root holds the results, the registry with the HV access code and
// the panel socket. Called at the start of each program's main.
void KeepCreatedFilesPrivate();

// Takes the device root's single-instance lock `name` (an flock on
// dev/<name>.lock, held until the process ends; programs it starts do not
// inherit it). False when another process of this root holds it, or the
// lock file cannot be opened. Call once per process and name. On failure
// *problem, when given, is empty when another process holds the lock, and
// otherwise says what is wrong with the lock file ("it is a folder", "it is
// a link", the system's text for a read-only or full dev/ folder).
bool LockDeviceRoot(std::string_view name, std::string* problem = nullptr);

}  // namespace platform

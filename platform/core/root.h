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

}  // namespace platform

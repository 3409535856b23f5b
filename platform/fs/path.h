// The device root and device paths.
//
// Every program finds its device at $KALVOR_ROOT (default: "device" under the
// working directory). A device path ("\FlashDisk\Melkaris\melkaris.db") maps
// into it component by component; a component matches case-insensitively when
// no exact match exists (the device's file systems ignore case). A name with no
// leading backslash resolves against the root, since the device has no working
// directory. A path that would leave the root (".." components, links that
// point outside) is refused. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/root.h"

namespace platform {

// Host path (UTF-8) for a device path, or nullopt when refused. Existing
// components are matched as described above; missing ones keep their case.
std::optional<std::string> MapPath(std::u16string_view devicePath);
std::optional<std::string> MapPath(std::string_view devicePath);

}  // namespace platform

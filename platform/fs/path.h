// The device root and device paths.
//
// Every program finds its device at $KALVOR_ROOT (default: "device" under the
// working directory). A device path ("\FlashDisk\Melkaris\melkaris.db") maps
// into it component by component; a component matches case-insensitively when
// no exact match exists (the device's file systems ignore case). A name with no
// leading backslash resolves against the root, since the device has no working
// directory. A path that could leave the root is refused: any ".." component,
// any '/' (device paths separate with '\'; a slash means a host path was
// handed in), a link that resolves outside the root or not at all. "." and
// empty components are skipped. Device entries under dev/ that link to
// terminals are opened through DevPath, not through MapPath.
//
// The narrow form takes the device's 8-bit text (Windows-1252); for ASCII
// names that is UTF-8 as well. Safe from any thread.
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

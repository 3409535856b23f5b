// Host-side helpers of the path mapping, shared by the platform's own areas
// (files, processes, sound). Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// MapPath over a UTF-8 device path.
std::optional<std::string> MapPathUtf8(std::string_view devicePath);

// The comparison MapPath uses for names: ASCII and Latin-1 letters ignore case.
bool NamesEqualNoCase(std::string_view a, std::string_view b);
// The same folding applied to one name (for wildcard patterns).
std::string FoldNameCase(std::string_view utf8);

// realpath(3), or nullopt when the path (or a link in it) does not resolve.
std::optional<std::string> RealPath(const std::string& hostPath);

// Whether an existing host path resolves to the device root or below it.
bool HostPathInsideRoot(const std::string& hostPath);

}  // namespace platform

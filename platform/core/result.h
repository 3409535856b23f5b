// Result and error codes of the device's platform, kept numerically identical
// because callers compare against the numbers and stored traces show them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using HResult = std::int32_t;

constexpr HResult S_OK = 0;
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);

// Any value with the top bit set is a failure.
constexpr bool Failed(HResult hr) { return hr < 0; }
constexpr bool Succeeded(HResult hr) { return hr >= 0; }

// System error codes (the serial layer and process start report these).
constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_BROKEN_PIPE = 109;
constexpr std::uint32_t ERROR_ALREADY_INITIALIZED = 1247;
constexpr std::uint32_t ERROR_TIMEOUT = 1460;

// The message text for a system error code ("The system cannot find the file
// specified."); a generic text for a code without one.
std::u16string ErrorMessageText(std::uint32_t code);

}  // namespace platform

// The device registry: HKEY_LOCAL_MACHINE, the only hive the system uses.
//
// It lives in one text file, $KALVOR_ROOT/dev/registry, readable by people
// and tests:
//
//   [Drivers\Builtin\USBFN]
//   "HighSpeed"=dword:00000000
//   "Name"="text, UTF-8, with \\ \" \n \r \t and \xHH escapes"
//
// Key and value names ignore ASCII case, as the device's did; a key keeps the
// spelling it was created with. A key exists when it is listed or when a key
// below it is. Every write is a read-modify-write of the whole file under an
// flock on dev/registry.lock, ending in a temporary file renamed over the old
// one: readers never see half a file, and writers in several processes or
// threads never lose each other's values.
//
// Results are system error codes: ERROR_SUCCESS (0); ERROR_FILE_NOT_FOUND (2)
// for a missing key or value; ERROR_ACCESS_DENIED (5) for a write through a
// key opened for reading; ERROR_INVALID_HANDLE (6) on a closed key;
// ERROR_INVALID_PARAMETER (87) for a null output; ERROR_UNSUPPORTED_TYPE
// (1630) when the value has the other type; ERROR_GEN_FAILURE (31) when the
// file cannot be written.
//
// Threads: one RegistryKey object belongs to one thread at a time; separate
// objects may be used from any threads and processes at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/result.h"

namespace platform {

constexpr std::uint32_t ERROR_UNSUPPORTED_TYPE = 1630;

class RegistryKey {
 public:
  enum class Access { Read, Write };

  RegistryKey() = default;
  RegistryKey(RegistryKey&&) = default;
  RegistryKey& operator=(RegistryKey&&) = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key under HKEY_LOCAL_MACHINE, such as
  // "Security\Policies\Policies". Opening never creates: a missing key gives
  // ERROR_FILE_NOT_FOUND and leaves this object closed.
  std::uint32_t Open(std::u16string_view subKey, Access access);
  // Opens the key for writing, creating it and the keys above it when
  // missing (device set-up and tests; the programs only open).
  std::uint32_t Create(std::u16string_view subKey);
  void Close();
  bool IsOpen() const { return open_; }

  std::uint32_t QueryDword(std::u16string_view name, std::uint32_t* value) const;
  std::uint32_t QueryString(std::u16string_view name, std::u16string* value) const;
  std::uint32_t SetDword(std::u16string_view name, std::uint32_t value);
  std::uint32_t SetString(std::u16string_view name, std::u16string_view value);

 private:
  bool open_ = false;
  Access access_ = Access::Read;
  std::string key_;   // normalised key path, UTF-8
  std::string file_;  // host path of the registry file, fixed at open
};

}  // namespace platform

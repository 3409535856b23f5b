// A device path argument that accepts wide (UTF-16) and narrow text alike, so
// that the file, process and sound operations need one signature each.
//
// Narrow text is the device's 8-bit text (Windows-1252, as AnsiToWide reads
// it); for the ASCII names the system uses this is the same as UTF-8. The
// object only views the caller's text: pass it straight into a call, do not
// keep it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class DevicePath {
 public:
  DevicePath(std::u16string_view wide) : wide_(wide), isWide_(true) {}
  DevicePath(const std::u16string& wide) : wide_(wide), isWide_(true) {}
  DevicePath(const char16_t* wide) : wide_(wide ? wide : u""), isWide_(true) {}
  DevicePath(std::string_view narrow) : narrow_(narrow), isWide_(false) {}
  DevicePath(const std::string& narrow) : narrow_(narrow), isWide_(false) {}
  DevicePath(const char* narrow) : narrow_(narrow ? narrow : ""), isWide_(false) {}

  // The path as UTF-16.
  std::u16string Wide() const;
  // The path as UTF-8 (for logs).
  std::string Utf8() const;

 private:
  std::u16string_view wide_;
  std::string_view narrow_;
  bool isWide_;
};

}  // namespace platform

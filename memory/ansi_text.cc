#include "memory/ansi_text.h"

#include <cstring>
#include <string>

#include "platform/core/text.h"

int AnsiToWide(const char* text, char16_t* dest, int size) {
  if (size < 1 || !dest) return 0;
  const std::u16string wide = platform::AnsiToWide(text ? std::string_view(text) : std::string_view());
  // A text that leaves no room for its terminator is not cut: the caller
  // gets nothing rather than a different name.
  if (wide.size() >= static_cast<std::size_t>(size)) {
    dest[0] = 0;
    return 1;
  }
  std::memcpy(dest, wide.data(), wide.size() * sizeof(char16_t));
  dest[wide.size()] = 0;
  return 1;
}

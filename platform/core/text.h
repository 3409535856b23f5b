// Wide (UTF-16) and narrow (8-bit) text, conversions and locale-independent
// formatting. Safe from any thread.
//
// The device's "ANSI code page" is Windows-1252: narrow text converts one
// byte to one code unit and back; a code unit with no byte becomes '?'.
//
// Formatting follows the device's printf family: in wide formats "%s" takes a
// wide (const char16_t*) argument and "%S" a narrow (const char*) one; in
// narrow formats "%s" is narrow and "%S" wide. Numbers always use '.' as the
// decimal point, whatever the process locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

std::u16string AnsiToWide(std::string_view ansi);
// The text with every control character (U+0000 to U+001F, U+007F to
// U+009F) written as \x and two hex digits ("\x1b"), the rest as it stands:
// outside text for a log line or a terminal, where a control byte would end
// the line or act on the screen.
std::u16string EscapeControls(std::u16string_view text);
// Bytes from a peer as text for the debug output: every byte outside
// printable ASCII (0x20 to 0x7E) written as EscapeControls writes a control
// character ("\x1b", "\x00", "\xff"), except the carriage return and line
// feed, which the log turns into its own line ends. A terminal reading the
// log then never meets an escape sequence, and grep never a binary file.
std::string EscapeBytes(std::string_view bytes);
// Whether the character is one EscapeControls writes out.
bool IsControlCharacter(char16_t c);
std::string WideToAnsi(std::u16string_view wide);

// Length of a zero-terminated wide text; 0 for null.
std::size_t WideLength(const char16_t* s);
// Copies at most size-1 code units and always terminates (when size > 0).
void WideCopy(char16_t* dst, std::size_t size, std::u16string_view src);
// Case-insensitive compare of ASCII letters; other code units compare as is.
int WideCompareNoCase(std::u16string_view a, std::u16string_view b);
int NarrowCompareNoCase(std::string_view a, std::string_view b);

// printf-style formatting. The bounded forms write at most size-1 units and
// always terminate; they return the number of units written.
std::string Format(const char* fmt, ...);
std::string FormatV(const char* fmt, va_list args);
std::u16string FormatW(const char16_t* fmt, ...);
std::u16string FormatWV(const char16_t* fmt, va_list args);
std::size_t FormatBounded(char* buf, std::size_t size, const char* fmt, ...);
std::size_t FormatBoundedW(char16_t* buf, std::size_t size, const char16_t* fmt, ...);

// Text to number: leading blanks, an optional sign and digits; 0 when there
// are none. Text to double reads a decimal number with '.'; 0.0 when none.
long TextToInt(std::string_view s);
long TextToInt(std::u16string_view s);
double TextToDouble(std::string_view s);
double TextToDouble(std::u16string_view s);
// The same reading, but a text with no digit where the number should start
// ("", "abc", "nan", "-.") is no number rather than 0.0: a peer's reading
// must not turn into a measured zero.
std::optional<double> LeadingNumber(std::string_view s);
std::optional<double> LeadingNumber(std::u16string_view s);

// UTF-16 big-endian bytes (blob texts) and back.
std::string WideToUtf16BE(std::u16string_view wide);
std::u16string Utf16BEToWide(std::string_view bytes);

}  // namespace platform

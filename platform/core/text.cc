/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and big-endian UTF-16 bytes, and formats,
 * parses, compares and escapes it. The Format functions all end in FormatImpl, which has
 * ReadConversion parse what follows a percent sign and passes the result to an Append helper;
 * numbers then go through snprintf, strings and characters through the converters here. The
 * helpers advance one shared argument list, so each must take exactly the arguments its conversion
 * names, in order. The only state kept between calls is the "C" locale object.
 */
#include "platform/core/text.h"

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// map to the code unit of the same value, as the device does, so every byte
// still converts one to one and back.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The two ranges tested first have the same value in both encodings; the rest is searched in the
// table. 0x20AC is found at index 0 and becomes byte 0x80. A unit without a byte becomes '?', so
// this direction can lose text.
char AnsiFromUnit(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char16_t UnitFromAnsi(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

// The "C" locale, so that snprintf and strtod never see the process's
// decimal comma.
locale_t CLocale() {
  // Created once on first use, with the thread-safe initialization of a local static, and kept
  // until the process ends.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the locale of the calling thread only, so other threads keep theirs. The destructor
// puts the old one back on every way out of the scope, exceptions included; copying is barred
// because a copy would restore it a second time.
class CLocaleScope {
 public:
  CLocaleScope() : old_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(old_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

// One numeric conversion through snprintf; the caller has switched to the
// "C" locale.
template <typename T>
std::string Printf(const std::string& spec, T value) {
  // The first call only measures. The second writes into a buffer with one extra place for the
  // terminating null, which the resize then cuts off.
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), spec.c_str(), value);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

template <typename Ch>
std::size_t Length(const Ch* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

void Append(std::string& out, std::string_view s) { out.append(s); }
void Append(std::u16string& out, std::string_view s) {
  // Only the ASCII output of snprintf comes through here.
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
}

// Pads with blanks up to the width and never shortens the text. The comparison comes before the
// subtraction because the sizes are unsigned and would wrap for a long text. "abc" with width 5
// gets two blanks, in front or behind.
void AppendPadded(std::string& out, std::string_view s, int width, bool left) {
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > s.size()
                        ? static_cast<std::size_t>(width) - s.size()
                        : 0;
  if (!left) out.append(pad, ' ');
  out.append(s);
  if (left) out.append(pad, ' ');
}
void AppendPadded(std::u16string& out, std::u16string_view s, int width, bool left) {
  std::size_t pad = width > 0 && static_cast<std::size_t>(width) > s.size()
                        ? static_cast<std::size_t>(width) - s.size()
                        : 0;
  if (!left) out.append(pad, u' ');
  out.append(s);
  if (left) out.append(pad, u' ');
}

// The text of a string argument in the output's character type. `wideArg`
// tells what the argument points to.
std::string StringArg(std::string*, const void* p, bool wideArg, int precision) {
  std::string s;
  if (!p) {
    s = "(null)";
  } else if (wideArg) {
    const char16_t* w = static_cast<const char16_t*>(p);
    std::size_t n = 0;
    while (w[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
    s = WideToAnsi(std::u16string_view(w, n));
  } else {
    const char* c = static_cast<const char*>(p);
    std::size_t n = 0;
    while (c[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
    s.assign(c, n);
  }
  // Cuts the null text as well: a precision of 3 turns "(null)" into "(nu". WideToAnsi gives one
  // byte per unit, so a converted string keeps its length.
  if (precision >= 0 && s.size() > static_cast<std::size_t>(precision)) s.resize(precision);
  return s;
}
std::u16string StringArg(std::u16string*, const void* p, bool wideArg, int precision) {
  std::u16string s;
  if (!p) {
    s = u"(null)";
  } else if (wideArg) {
    const char16_t* w = static_cast<const char16_t*>(p);
    std::size_t n = 0;
    while (w[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
    s.assign(w, n);
  } else {
    const char* c = static_cast<const char*>(p);
    std::size_t n = 0;
    while (c[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
    s = AnsiToWide(std::string_view(c, n));
  }
  if (precision >= 0 && s.size() > static_cast<std::size_t>(precision)) s.resize(precision);
  return s;
}

// One conversion of a format: "%" flags width precision length conv. The
// '*' width and precision are taken from the arguments as it is read.
struct Conversion {
  std::string flags;
  // A negative width or precision means that none was given, which for precision differs from 0:
  // "%.0s" writes no characters.
  int width = -1;
  int precision = -1;
  std::string length;  // h hh l ll L z j t q; the device's I64 reads as ll
  bool forceWide = false;  // the device's w modifier
  bool Left() const { return flags.find('-') != std::string::npos; }
  bool LongLong() const { return length == "ll" || length == "q"; }
  // "%" flags width precision, to which snprintf's length and conv are added.
  std::string PrintfHead() const {
    // A '*' has already been replaced by its number here, so snprintf gets one value and no extra
    // arguments. Flag "-", width 6 and precision 2 give "%-6.2".
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    return spec;
  }
};

template <typename Ch>
int ReadNumber(const Ch*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return n;
}

// Reads flags, width, precision and length after a '%'; leaves p on the
// conversion character.
template <typename Ch>
Conversion ReadConversion(const Ch*& p, va_list* ap) {
  Conversion c;
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') c.flags.push_back(static_cast<char>(*p++));
  if (*p == '*') {
    c.width = va_arg(*ap, int);
    // A negative '*' width means left alignment, as in C: -8 becomes the '-' flag and width 8.
    if (c.width < 0) {
      c.flags.push_back('-');
      c.width = -c.width;
    }
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    c.width = ReadNumber(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      // A negative value is kept and counts as no precision, since later tests ask for zero or
      // more.
      c.precision = va_arg(*ap, int);
      ++p;
    } else {
      // A '.' with no digits after it reads as precision 0.
      c.precision = ReadNumber(p);
    }
  }
  for (;;) {
    if (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'q') {
      c.length.push_back(static_cast<char>(*p++));
    } else if (*p == 'w') {
      c.forceWide = true;
      // The loop takes modifiers in whatever order they come, so w may stand before or after the
      // others.
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      // The digits are looked at one by one after the 'I', so the test stops at the terminating
      // null and does not read past it.
      c.length = "ll";
      p += 3;
    } else {
      return c;
    }
  }
}

// The length modifier snprintf is given for an integer; others are dropped.
std::string IntegerLength(const Conversion& c) {
  if (c.LongLong()) return "ll";
  // The whole length must match one of these; a combination such as "lh" matches none and the
  // argument is then read as a plain int.
  for (const char* known : {"l", "z", "j", "t", "hh", "h"}) {
    if (c.length == known) return known;
  }
  return "";
}

// d i u x X o: the argument's size follows the length modifier.
template <typename Str>
void AppendInteger(Str& out, const Conversion& c, char conv, va_list* ap) {
  std::string spec = c.PrintfHead() + IntegerLength(c);
  spec.push_back(conv);
  // These branches must agree with IntegerLength: the size taken from the argument list has to be
  // the size the spec tells snprintf to expect. A mismatch would also shift every argument that
  // follows.
  if (c.LongLong()) {
    Append(out, Printf(spec, va_arg(*ap, long long)));
  } else if (c.length == "l") {
    Append(out, Printf(spec, va_arg(*ap, long)));
  } else if (c.length == "z") {
    Append(out, Printf(spec, va_arg(*ap, std::size_t)));
  } else if (c.length == "j") {
    Append(out, Printf(spec, va_arg(*ap, intmax_t)));
  } else if (c.length == "t") {
    Append(out, Printf(spec, va_arg(*ap, ptrdiff_t)));
  } else {
    // h and hh arguments land here too, because C promotes them to int when passed. snprintf
    // narrows them again by the length in the spec: 0x1FF under "%hhx" prints "ff".
    Append(out, Printf(spec, va_arg(*ap, int)));
  }
}

// f F e E g G a A.
template <typename Str>
void AppendFloat(Str& out, const Conversion& c, char conv, va_list* ap) {
  std::string spec = c.PrintfHead();
  if (c.length == "L") {
    spec += "L";
    spec.push_back(conv);
    Append(out, Printf(spec, va_arg(*ap, long double)));
  } else {
    // Other lengths, such as l, are left out of the spec, since a float argument is passed as
    // double anyway.
    spec.push_back(conv);
    Append(out, Printf(spec, va_arg(*ap, double)));
  }
}

// Whether a %c/%C or %s/%S argument is wide: the w, l and h modifiers decide,
// else the lower-case conversion takes the output's own character type.
bool WideArgument(const Conversion& c, bool lowerCase, bool wideOut) {
  if (c.forceWide || c.length == "l") return true;
  if (c.length == "h") return false;
  // In wide output "%s" takes a wide argument and "%S" a narrow one; in narrow output it is the
  // other way round.
  return lowerCase == wideOut;
}

// %c and %C, both passed as int.
template <typename Str>
void AppendChar(Str& out, const Conversion& c, bool lowerCase, va_list* ap) {
  constexpr bool wideOut = sizeof(typename Str::value_type) == 2;
  const bool wideArg = WideArgument(c, lowerCase, wideOut);
  int v = va_arg(*ap, int);
  // A narrow argument goes through Windows-1252 on its way to wide output, so byte 0x80 becomes
  // 0x20AC.
  char16_t unit = wideArg ? static_cast<char16_t>(v) : UnitFromAnsi(static_cast<unsigned char>(v));
  Str one;
  if constexpr (wideOut) {
    one.push_back(unit);
  } else {
    // A narrow character in narrow output keeps its byte without any conversion.
    one.push_back(wideArg ? AnsiFromUnit(unit) : static_cast<char>(v));
  }
  AppendPadded(out, one, c.width, c.Left());
}

// %s and %S.
template <typename Str>
void AppendString(Str& out, const Conversion& c, bool lowerCase, va_list* ap) {
  constexpr bool wideOut = sizeof(typename Str::value_type) == 2;
  const void* arg = va_arg(*ap, const void*);
  // The typed null pointer only selects the StringArg overload for the output type; it is never
  // read.
  AppendPadded(out, StringArg(static_cast<Str*>(nullptr), arg, WideArgument(c, lowerCase, wideOut), c.precision),
               c.width, c.Left());
}

// Writes one read conversion; false for an unknown conversion character,
// which consumes no argument.
template <typename Str>
bool AppendConversion(Str& out, const Conversion& c, char conv, va_list* ap) {
  switch (conv) {
    // Width and flags are ignored here, so "%5%" writes a single percent sign.
    case '%': out.push_back('%'); return true;
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': AppendInteger(out, c, conv, ap); return true;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      AppendFloat(out, c, conv, ap);
      return true;
    case 'c': case 'C': AppendChar(out, c, conv == 'c', ap); return true;
    case 's': case 'S': AppendString(out, c, conv == 's', ap); return true;
    case 'p': Append(out, Printf(c.PrintfHead() + "p", va_arg(*ap, void*))); return true;
    // Writing through an argument pointer is never wanted; consume it.
    case 'n': (void)va_arg(*ap, void*); return true;
    default: return false;
  }
}

// The printf family of the device, for both character types. Plain %s and %c
// take the output's own character type. Numeric conversions go to snprintf
// under the "C" locale.
template <typename Ch, typename Str>
Str FormatImpl(const Ch* fmt, va_list args) {
  Str out;
  if (!fmt) return out;
  // Must stay in scope for the whole loop, because Printf relies on the locale set here for its
  // decimal point.
  CLocaleScope cLocale;
  va_list ap;
  // The helpers take a pointer to the list. Where va_list is an array type, the address of a
  // parameter has the wrong type for that, so a local copy is used.
  va_copy(ap, args);
  for (const Ch* p = fmt; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    // Remembers the percent sign, so that an unfinished or unknown conversion can be copied out
    // whole, modifiers included.
    const Ch* start = p++;
    const Conversion c = ReadConversion(p, &ap);
    const Ch conv = *p;
    if (!conv) {
      // A lone '%' at the end is written as it stands.
      out.append(start, p);
      break;
    }
    ++p;
    // The range is tested before the unit is narrowed to char; otherwise 0x0164 would lose its
    // high byte and pass for 'd' (0x64).
    const bool known = conv < 0x80 && AppendConversion(out, c, static_cast<char>(conv), &ap);
    // An unknown conversion is written as it stands.
    if (!known) out.append(start, p);
  }
  va_end(ap);
  return out;
}

template <typename Ch>
std::size_t CopyBounded(Ch* buf, std::size_t size, const std::basic_string<Ch>& s) {
  // With no room even for the terminating null, nothing is written. Otherwise the text is cut to
  // fit and always terminated: "hello" into 4 units leaves "hel" and returns 3. The result is the
  // length written, not the length needed.
  if (!buf || size == 0) return 0;
  std::size_t n = std::min(s.size(), size - 1);
  std::memcpy(buf, s.data(), n * sizeof(Ch));
  buf[n] = 0;
  return n;
}

template <typename Ch>
long TextToIntImpl(std::basic_string_view<Ch> s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  unsigned long long v = 0;
  // The negative range reaches one further than the positive, so the limit on the magnitude
  // depends on the sign.
  const unsigned long long limit = negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Saturate instead of overflowing.
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    // The test is rearranged so that it cannot overflow itself. With a limit of 2147483647 and v
    // at 214748364, digit 7 still fits, but digit 8 gives (limit - 8) / 10 = 214748363, which v
    // exceeds. Once at the limit, v stays there for the remaining digits.
    v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
  }
  // The limit is returned as LONG_MIN directly, because that magnitude does not fit in a long
  // before it is negated.
  if (negative) return v == limit ? LONG_MIN : -static_cast<long>(v);
  return static_cast<long>(v);
}

// The leading decimal number of `s`; none when the text starts (after
// blanks and a sign) with no digit.
template <typename Ch>
std::optional<double> LeadingNumberImpl(std::basic_string_view<Ch> s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  // Take the longest decimal number: sign, digits, '.', digits, exponent.
  std::string num;
  // The number is gathered into a narrow, null-terminated copy, which strtod_l needs and a view of
  // either character type does not offer. Only decimal forms get in, so "inf", "nan" and
  // hexadecimal are not read as such.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(static_cast<char>(s[i++]));
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    num.push_back(static_cast<char>(s[i++]));
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    num.push_back('.');
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      num.push_back(static_cast<char>(s[i++]));
      ++digits;
    }
  }
  // Digits on either side of the point are enough: "5." and ".5" are numbers, "." and "-" are not.
  if (digits == 0) return std::nullopt;
  // The exponent is read ahead with its own index and added only when a digit follows, so "2e3" is
  // 2000 while "2e" and "2e+" are 2.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(static_cast<char>(s[j++]));
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') exp.push_back(static_cast<char>(s[j++]));
      num += exp;
    }
  }
  return strtod_l(num.c_str(), nullptr, CLocale());
}

}  // namespace

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  // One unit per byte is the most this can produce: even a four-byte sequence gives only two
  // units.
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past
    // 0x10FFFF, so neither counts as a lead byte. A stray continuation byte is refused by the same
    // chain.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (s[j] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    // Refuses cut-off sequences, overlong forms and encoded surrogates. E0 80 80 decodes to 0,
    // below the minimum 0x800, and ends as three replacements, because each 80 is then met on its
    // own.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // One replacement for the bad lead byte; resynchronise after it.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten
      // bits give 0xD83D and lower ten 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    // A high surrogate is joined only with a low one directly after it. If something else follows,
    // only the surrogate is replaced and the next unit is read normally.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // unpaired surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // The lead byte holds the top bits and each following byte six more: 0x20AC becomes E2 82
      // AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(UnitFromAnsi(static_cast<unsigned char>(c)));
  return out;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  // Works unit by unit, so a surrogate pair comes out as two question marks.
  for (char16_t c : wide) out.push_back(AnsiFromUnit(c));
  return out;
}

std::size_t WideLength(const char16_t* s) { return s ? Length(s) : 0; }

void WideCopy(char16_t* dst, std::size_t size, std::u16string_view src) {
  if (!dst || size == 0) return;
  std::size_t n = std::min(src.size(), size - 1);
  // memmove allows the source to lie in the destination buffer. An empty source skips the copy,
  // since its data pointer may be null, but the terminator is still written.
  if (n) std::memmove(dst, src.data(), n * sizeof(char16_t));
  dst[n] = 0;
}

int WideCompareNoCase(std::u16string_view a, std::u16string_view b) {
  // Only A to Z are folded, so accented letters that differ in case compare as different.
  auto lower = [](char16_t c) -> char16_t { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int NarrowCompareNoCase(std::string_view a, std::string_view b) {
  // Returns unsigned values, so that bytes from 0x80 up sort after ASCII whether or not char is
  // signed.
  auto lower = [](char c) -> unsigned char {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A'))
                                : static_cast<unsigned char>(c);
  };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string FormatV(const char* fmt, va_list args) {
  return FormatImpl<char, std::string>(fmt, args);
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = FormatV(fmt, args);
  va_end(args);
  return s;
}

std::u16string FormatWV(const char16_t* fmt, va_list args) {
  return FormatImpl<char16_t, std::u16string>(fmt, args);
}

std::u16string FormatW(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string s = FormatWV(fmt, args);
  va_end(args);
  return s;
}

std::size_t FormatBounded(char* buf, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = FormatV(fmt, args);
  va_end(args);
  // The full text is formatted first and cut only here, so a small buffer shortens the result
  // without affecting how arguments are read.
  return CopyBounded(buf, size, s);
}

std::size_t FormatBoundedW(char16_t* buf, std::size_t size, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string s = FormatWV(fmt, args);
  va_end(args);
  return CopyBounded(buf, size, s);
}

long TextToInt(std::string_view s) { return TextToIntImpl(s); }
long TextToInt(std::u16string_view s) { return TextToIntImpl(s); }
// Text without a leading number gives 0.0, the same as "0"; LeadingNumber tells the two apart.
double TextToDouble(std::string_view s) { return LeadingNumberImpl(s).value_or(0.0); }
double TextToDouble(std::u16string_view s) { return LeadingNumberImpl(s).value_or(0.0); }
std::optional<double> LeadingNumber(std::string_view s) { return LeadingNumberImpl(s); }
std::optional<double> LeadingNumber(std::u16string_view s) { return LeadingNumberImpl(s); }

std::string WideToUtf16BE(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size() * 2);
  for (char16_t c : wide) {
    // Shifting puts the high byte first whatever the host's byte order: 0x20AC gives 20 AC. No
    // byte order mark is added.
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::u16string Utf16BEToWide(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // An odd byte left at the end has no partner and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                        static_cast<unsigned char>(bytes[i + 1])));
  }
  return out;
}

bool IsControlCharacter(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

namespace {

// Writes one character as \x and two hex digits: the one escape form of the
// panel's listing and the debug output.
template <typename Text>
void AppendHexEscape(Text& out, unsigned c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += static_cast<typename Text::value_type>('\\');
  out += static_cast<typename Text::value_type>('x');
  // Only the low eight bits are shown, which is enough for both callers: control characters end at
  // 0x9F and bytes at 0xFF.
  out += static_cast<typename Text::value_type>(kHex[(c >> 4) & 0xF]);
  out += static_cast<typename Text::value_type>(kHex[c & 0xF]);
}

}  // namespace

std::u16string EscapeControls(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // A backslash already in the text is not escaped, so a literal "\x1b" and an escaped control
    // character look alike in the result.
    if (IsControlCharacter(c)) {
      AppendHexEscape(out, c);
    } else {
      out += c;
    }
  }
  return out;
}

std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Line ends pass through so that the text keeps its lines. Everything else outside printable
    // ASCII is escaped, so byte 0xE9 becomes "\xe9" and the output is pure ASCII.
    if ((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n') {
      out += ch;
    } else {
      AppendHexEscape(out, c);
    }
  }
  return out;
}

}  // namespace platform

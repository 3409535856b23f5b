/*
 * Turns XAML attribute text into typed values. Each scalar parser trims the text first, then
 * either matches a keyword or hands the rest to std::from_chars, and accepts only if the whole
 * remainder was consumed. The composite parsers build on these: a thickness is split into parts
 * that each go through ParseDouble, and lengths try their keyword before the number. Failure is
 * reported by the return value alone, with no message or exception.
 */
#include "platform/ui/parsers.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/core/text.h"

namespace platform::ui::xaml {

std::string Trim(std::string_view s) {
  // [a, b) is the range kept. Text of blanks alone ends with a == b and gives an empty string.
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

bool ParseDouble(std::string_view text, double* out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  // from_chars takes a leading minus but no plus, so the plus is stepped over. A lone "+" leaves
  // an empty range, which from_chars rejects.
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, *out);
  // p == e refuses trailing text such as "12px"; isfinite refuses "inf" and "nan", which
  // from_chars reads as numbers.
  return ec == std::errc() && p == e && std::isfinite(*out);
}

bool ParseInt(std::string_view text, int* out) {
  std::string t = Trim(text);
  // Unlike ParseDouble, no leading plus is skipped: "+5" fails here. "3.5" fails too, as parsing
  // stops at the point.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

bool ParseBool(std::string_view text, bool* out) {
  std::string t = Trim(text);
  if (NarrowCompareNoCase(t, "True") == 0) {
    *out = true;
    return true;
  }
  if (NarrowCompareNoCase(t, "False") == 0) {
    *out = false;
    return true;
  }
  return false;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == ',' || c == ' ') {
      // Empty pieces are dropped, so "a, b" and "a,,b" both give two parts.
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool ParseThickness(std::string_view text, Thickness* out) {
  auto parts = SplitList(text);
  // Parsing into a local array leaves *out unchanged when a later part is bad.
  double v[4];
  if (parts.size() != 1 && parts.size() != 2 && parts.size() != 4) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ParseDouble(parts[i], &v[i])) return false;
  }
  if (parts.size() == 1) *out = {float(v[0]), float(v[0]), float(v[0]), float(v[0])};
  if (parts.size() == 2) *out = {float(v[0]), float(v[1]), float(v[0]), float(v[1])};
  if (parts.size() == 4) *out = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
  return true;
}

bool ParseLength(std::string_view text, double* out) {  // a size, or Auto
  if (NarrowCompareNoCase(Trim(text), "Auto") == 0) {
    *out = kAuto;
    return true;
  }
  // The sign is checked after the store, so "-5" returns false with -5 already in *out.
  return ParseDouble(text, out) && *out >= 0;
}

bool ParseGridLength(std::string_view text, GridLength* out) {
  std::string t = Trim(text);
  if (NarrowCompareNoCase(t, "Auto") == 0) {
    *out = {GridLength::Unit::Auto, 0};
    return true;
  }
  if (!t.empty() && t.back() == '*') {
    t.pop_back();
    // A bare "*" keeps this weight of 1; "2*" loses its star and parses as 2.
    double v = 1;
    if (!t.empty() && (!ParseDouble(t, &v) || v < 0)) return false;
    *out = {GridLength::Unit::Star, v};
    return true;
  }
  double v;
  if (!ParseDouble(t, &v) || v < 0) return false;
  *out = {GridLength::Unit::Pixel, v};
  return true;
}

namespace {

const std::map<std::string, std::uint32_t, std::less<>>& NamedColours() {
  static const std::map<std::string, std::uint32_t, std::less<>> m = {
      {"Transparent", 0x00FFFFFF}, {"Black", 0xFF000000}, {"White", 0xFFFFFFFF},
      {"Red", 0xFFFF0000},         {"Green", 0xFF008000}, {"Lime", 0xFF00FF00},
      {"Blue", 0xFF0000FF},        {"Yellow", 0xFFFFFF00}, {"Gray", 0xFF808080},
      {"Orange", 0xFFFFA500},      {"DarkGray", 0xFFA9A9A9}, {"LightGray", 0xFFD3D3D3},
  };
  return m;
}

}  // namespace

bool ParseColour(std::string_view text, std::uint32_t* out) {
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '#' && (t.size() == 9 || t.size() == 7)) {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), v, 16);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    *out = t.size() == 7 ? (0xFF000000u | v) : v;
    return true;
  }
  // Names match by exact case, unlike "Auto" or "True". A "#" text of another length, such as
  // "#FFF", also ends here and fails.
  auto it = NamedColours().find(t);
  if (it == NamedColours().end()) return false;
  *out = it->second;
  return true;
}

// "{StaticResource Key}" -> Key
std::optional<std::string> StaticResourceKey(std::string_view text) {
  std::string t = Trim(text);
  const std::string head = "{StaticResource ";
  // The head is 16 characters, so at least 18 are needed: head, one key character and the brace.
  if (t.size() <= head.size() + 1 || t.compare(0, head.size(), head) != 0 || t.back() != '}') return std::nullopt;
  std::string key = Trim(std::string_view(t).substr(head.size(), t.size() - head.size() - 1));
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace platform::ui::xaml

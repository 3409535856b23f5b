// Value parsers of the XAML loader: locale-independent, strict (the whole
// text must be a value of the type). Internal to platform/ui.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/element.h"

namespace platform::ui::xaml {

std::string Trim(std::string_view s);
// On false, *out may already have been written: "12px" stores 12 before it is refused. Callers
// should use *out only after true, or parse into a local as ParseGridLength does.
bool ParseDouble(std::string_view text, double* out);
bool ParseInt(std::string_view text, int* out);
// Accepts "True" and "False" in any letter case, and no numbers; *out changes only on success.
bool ParseBool(std::string_view text, bool* out);
// "a, b c" -> {a, b, c}
std::vector<std::string> SplitList(std::string_view text);
// "u", "h,v" or "l,t,r,b".
bool ParseThickness(std::string_view text, Thickness* out);
// A size, or Auto (kAuto).
bool ParseLength(std::string_view text, double* out);
// "Auto", a star share ("*", "2*") or a pixel size. Negative numbers are refused, and *out is
// written only on success.
bool ParseGridLength(std::string_view text, GridLength* out);
// "#AARRGGBB", "#RRGGBB" or a colour name.
bool ParseColour(std::string_view text, std::uint32_t* out);
// "{StaticResource Key}" -> Key
std::optional<std::string> StaticResourceKey(std::string_view text);

// A vector of pairs rather than a map: the tables are short and are searched from the front.
template <class E>
using EnumTable = std::vector<std::pair<const char*, E>>;

template <class E>
bool ParseEnum(const EnumTable<E>& table, std::string_view text, E* out) {
  // A std::string on the left makes the comparison below compare characters, not pointers.
  std::string t = Trim(text);
  for (auto& [name, v] : table) {
    if (t == name) {
      *out = v;
      return true;
    }
  }
  // No match, including a name in another letter case, leaves *out as it was.
  return false;
}

// Being inline, each table is one object shared by the sources that include this header.
inline const EnumTable<Visibility> kVisibility = {{"Visible", Visibility::Visible}, {"Collapsed", Visibility::Collapsed}};
inline const EnumTable<HorizontalAlignment> kHAlign = {{"Left", HorizontalAlignment::Left},
                                                {"Center", HorizontalAlignment::Center},
                                                {"Right", HorizontalAlignment::Right},
                                                {"Stretch", HorizontalAlignment::Stretch}};
inline const EnumTable<VerticalAlignment> kVAlign = {{"Top", VerticalAlignment::Top},
                                              {"Center", VerticalAlignment::Center},
                                              {"Bottom", VerticalAlignment::Bottom},
                                              {"Stretch", VerticalAlignment::Stretch}};
inline const EnumTable<Orientation> kOrientation = {{"Vertical", Orientation::Vertical},
                                             {"Horizontal", Orientation::Horizontal}};


// These lists hold names without enum values; the painter compares such looks as strings, so a
// spelling changed here must change there too. It draws "Justify" as left-aligned.
inline const std::vector<std::string> kTextAlignment = {"Left", "Center", "Right", "Justify"};
inline const std::vector<std::string> kFontWeight = {"Thin", "ExtraLight", "Light", "Normal", "Medium",
                                              "SemiBold", "Bold", "ExtraBold", "Black"};
inline const std::vector<std::string> kFontStyle = {"Normal", "Italic", "Oblique"};
// The painter wraps a text block for any value but "NoWrap", so the last two draw alike.
inline const std::vector<std::string> kWrapping = {"NoWrap", "Wrap", "WrapWholeWords"};
// "Uniform" is what the painter falls back to for a name it does not match.
inline const std::vector<std::string> kStretch = {"None", "Fill", "Uniform", "UniformToFill"};
inline const std::vector<std::string> kScrollBar = {"Disabled", "Auto", "Hidden", "Visible"};
inline const std::vector<std::string> kTrimming = {"None", "WordEllipsis"};

}  // namespace platform::ui::xaml

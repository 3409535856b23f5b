/*
 * Finds the table row for a value and prints with a row's format. Nothing here divides by scale,
 * so PrintInRange must be given the number already divided.
 */
#include "controls/display_range.h"

#include <string_view>

#include "controls/set_limit.h"
#include "platform/core/text.h"

std::size_t LookupRange(const std::vector<DisplayRange>& ranges, float x) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // A shared bound belongs to the upper row: with [0, 10) and [10, 100), 10 gives index 1.
    if (ranges[i].from <= x && x < ranges[i].to) return i;
  }
  return ranges.size() - 1;
}

bool HoldsRange(const std::vector<DisplayRange>& ranges, float from, float to, int decimals, int unitType,
                float scale, const char16_t* format) {
  for (const DisplayRange& r : ranges) {
    // Formats are compared by their text, since equal literals may have different addresses.
    if (r.from == from && r.to == to && r.decimals == decimals && r.unitType == unitType && r.scale == scale &&
        std::u16string_view(r.format) == std::u16string_view(format)) {
      return true;
    }
  }
  return false;
}

std::u16string PrintInRange(const char16_t* format, double value) { return platform::FormatW(format, value); }

std::u16string UnitWithoutBlank(int unitType) {
  std::u16string s = UnitSuffix(unitType);
  if (!s.empty() && s[0] == u' ') s.erase(0, 1);
  return s;
}

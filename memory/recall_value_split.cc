/*
 * Cuts a result text at its first usable blank into number and unit; the three wrappers differ in
 * whether the unit keeps that blank and in what an empty text gives.
 */
#include "memory/recall_value_split.h"

ValueParts SplitValueText(std::u16string_view text, UnitBlank blank) {
  ValueParts parts;
  // The search starts at index 1, so a leading blank stays with the number: " 5 V" gives " 5".
  const std::size_t at = text.size() > 1 ? text.find(u' ', 1) : std::u16string_view::npos;
  if (at == std::u16string_view::npos) {
    parts.number = std::u16string(text);
    return parts;
  }
  parts.number = std::u16string(text.substr(0, at));
  std::u16string_view unit = text.substr(blank == UnitBlank::Kept ? at : at + 1);
  parts.unit = std::u16string(unit.substr(0, kRecallUnitMax));
  return parts;
}

ValueParts MainResultParts(std::u16string_view text) { return SplitValueText(text, UnitBlank::Kept); }

ValueParts ResultLineParts(std::u16string_view text) {
  if (text.empty()) return {};
  return SplitValueText(text, UnitBlank::Dropped);
}

std::optional<ValueParts> PlainResultLineParts(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  return SplitValueText(text, UnitBlank::Kept);
}

#include "controls/recall_value_split.h"

#include <cstdlib>
#include <string>

#include "platform/core/text.h"

ValueParts SplitValueText(std::u16string_view text, UnitBlank blank) {
  ValueParts parts;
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
  // The unit keeps its blank here too: its box starts right after the
  // number's, and without the blank "1000" and "V" read as one word.
  return SplitValueText(text, UnitBlank::Kept);
}

std::optional<ValueParts> PlainResultLineParts(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  return SplitValueText(text, UnitBlank::Kept);
}

std::u16string MinutesSecondsText(int seconds) {
  return platform::FormatW(u"%02d:%02d", seconds / 60, seconds % 60);
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The decimal number at the start of the text as the C library reads one:
// blanks, a sign, digits with one point, an exponent with digits; 0 when
// no digit comes.
double LeadingNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) number += static_cast<char>(text[i++]);
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += static_cast<char>(text[i++]);
    digits = true;
  }
  if (i < text.size() && text[i] == u'.') {
    number += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      number += static_cast<char>(text[i++]);
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++]);
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += static_cast<char>(text[j++]);
      number += exponent;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

bool PowerWithinLimit(std::u16string_view resultText, float limitW) {
  const float factor = resultText.find(u'k') != std::u16string_view::npos ? 1000.0f : 1.0f;
  const float value = static_cast<float>(LeadingNumber(resultText)) * factor;
  return value <= limitW;
}

#include "controls/recall_value_split.h"

#include <cmath>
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

namespace {

// A stored value text as the page wrote it.
struct ReadText {
  char16_t marker = 0;  // '>' or '<', or 0
  bool negative = false;
  double number = 0;  // as shown, before the prefix
  double factor = 1;  // the unit prefix
  int decimals = 0;
};

ReadText ReadStoredText(std::u16string_view text) {
  ReadText r;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'>' || text[i] == u'<')) {
    if (text[i] != u' ') r.marker = text[i];
    ++i;
  }
  const std::u16string_view rest = text.substr(i);
  r.number = LeadingNumber(rest);
  std::size_t j = 0;
  while (j < rest.size() && (rest[j] == u' ' || rest[j] == u'\t')) ++j;
  r.negative = j < rest.size() && rest[j] == u'-';
  if (j < rest.size() && (rest[j] == u'+' || rest[j] == u'-')) ++j;
  while (j < rest.size() && IsDigit(rest[j])) ++j;
  if (j < rest.size() && rest[j] == u'.') {
    ++j;
    while (j < rest.size() && IsDigit(rest[j])) {
      ++j;
      ++r.decimals;
    }
  }
  while (j < rest.size() && rest[j] == u' ') ++j;
  // A prefix stands in front of a unit: "m" alone is metres.
  if (j + 1 < rest.size() && rest[j + 1] != u' ') {
    if (rest[j] == u'k') r.factor = 1e3;
    if (rest[j] == u'M') r.factor = 1e6;
    if (rest[j] == u'm') r.factor = 1e-3;
  }
  return r;
}

double HalfStepOfDecimals(int decimals) {
  double step = 0.5;
  for (int d = 0; d < decimals && d < 5; ++d) step /= 10;
  return decimals > 5 ? 1.0 : step;
}

}  // namespace

RecallVerdict StoredOrRereadVerdict(int storedOutcome, RecallVerdict reread) {
  switch (storedOutcome) {
    case 1: return {true, false};
    case 3: return {true, true};
    case 0:
    case 2: return {false, false};
    default: return reread;
  }
}

bool RecalledValuePasses(std::u16string_view valueText, double limit, bool minimumLimit, HalfStep halfStep) {
  const ReadText v = ReadStoredText(valueText);
  if (!minimumLimit && v.marker == u'>') return false;
  if (minimumLimit && (v.marker == u'<' || v.negative)) return false;
  const double value = v.number * v.factor;
  // The half step is one of the value's own shown units.
  const bool near =
      halfStep == HalfStep::Counts && std::fabs(value - limit) / v.factor < HalfStepOfDecimals(v.decimals);
  const bool inside = minimumLimit ? value >= limit : value <= limit;
  return near || inside;
}

bool RecalledValuePasses(std::u16string_view valueText, std::u16string_view limitText, bool minimumLimit) {
  const ReadText l = ReadStoredText(limitText);
  return RecalledValuePasses(valueText, l.number * l.factor, minimumLimit);
}

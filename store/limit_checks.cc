#include "store/limit_checks.h"

#include <cmath>
#include <string>

#include "platform/core/text.h"
#include "store/blobs.h"

namespace store {

namespace {

// Longest part of a value text the checks read: the texts that reach them are
// a number with a short unit, optionally with a marker in front.
constexpr std::size_t kWorkingCopyMax = 12;
constexpr float kOutOfRangeOffset = 100000.0f;

// The unit prefix of a text: the last "m" or "k" decides; 1 without one.
float PrefixFactor(std::u16string_view text) {
  float factor = 1.0f;
  for (char16_t c : text) {
    if (c == u'm') factor = 0.001f;
    if (c == u'k') factor = 1000.0f;
  }
  return factor;
}

struct ReadValue {
  float number = 0.0f;  // the number of the text, markers blanked
  float offset = 0.0f;  // 100000 above or below for an out-of-range marker
  std::u16string copy;  // the working copy, markers blanked
};

ReadValue Read(std::u16string_view valueText, bool minimumLimit) {
  ReadValue r;
  r.copy.assign(valueText.substr(0, kWorkingCopyMax));
  for (char16_t& c : r.copy) {
    if (c == u'>') {
      c = u' ';
      if (!minimumLimit) r.offset = kOutOfRangeOffset;
    } else if (c == u'<') {
      c = u' ';
      if (minimumLimit) r.offset = -kOutOfRangeOffset;
    }
  }
  r.number = static_cast<float>(platform::TextToDouble(r.copy));
  return r;
}

float HalfStepOf(std::u16string_view valueText) {
  return static_cast<float>(RoundingHalfStep(CountDecimalsOfText(valueText)));
}

bool Passes(float value, float limit, float diff, float step, bool minimumLimit) {
  const bool near = diff < step;
  const bool inside = minimumLimit ? value >= limit : value <= limit;
  return near || inside;
}

}  // namespace

double RoundingHalfStep(int decimals) {
  switch (decimals) {
    case 0: return 0.5;
    case 1: return 0.05;
    case 2: return 0.005;
    case 3: return 0.0005;
    case 4: return 0.00005;
    case 5: return 0.000005;
    default: return 1.0;
  }
}

bool CheckValueAgainstLimit(std::u16string_view valueText, std::u16string_view limitText,
                            bool minimumLimit) {
  const ReadValue r = Read(valueText, minimumLimit);
  const float value = r.number + r.offset;
  const float limit = static_cast<float>(platform::TextToDouble(limitText));
  return Passes(value, limit, std::fabs(value - limit), HalfStepOf(valueText), minimumLimit);
}

bool CheckScaledValueAgainstLimit(std::u16string_view valueText, std::u16string_view limitText,
                                  bool minimumLimit) {
  const ReadValue r = Read(valueText, minimumLimit);
  const float valueFactor = PrefixFactor(r.copy);
  const float limitFactor = PrefixFactor(limitText);
  const float value = (r.number + r.offset) * valueFactor;
  const float limit = static_cast<float>(platform::TextToDouble(limitText)) * limitFactor;
  float diff = std::fabs(value - limit);
  // Two milli values: the half step is one of the shown milli units.
  if (valueFactor < 1.0f && limitFactor < 1.0f) diff *= 1000.0f;
  return Passes(value, limit, diff, HalfStepOf(valueText), minimumLimit);
}

}  // namespace store

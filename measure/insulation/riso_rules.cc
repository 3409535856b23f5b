/*
 * Maps a voltage index to its volts, caption and display ranges, and a page mode to the board's
 * digit and the stored function code. It keeps no state beyond constant tables, and an index or
 * mode outside the known ones gets a fallback value. The verdict rests on the same reached-voltage
 * rule that is offered separately.
 */
#include "measure/insulation/riso_rules.h"

#include "instrument/board_protocol.h"

namespace insulation {

namespace {

// The index order is shared with kCaptions and the cases of RisoResultFormOf; change all three
// together.
constexpr float kNominal[kRisoVoltageCount] = {100.0f, 250.0f, 500.0f, 1000.0f};
constexpr std::u16string_view kCaptions[kRisoVoltageCount] = {u"100 V", u"250 V", u"500 V", u"1000 V"};

// The low two ranges are common to every voltage; the top one ends at the
// test voltage (none at 100 V, where the second range already reaches it).
constexpr RisoRange k100[] = {{0.0f, 10.0f, 2, u"%.2f"}, {10.0001f, 100.0f, 1, u"%.1f"}};
constexpr RisoRange k250[] = {{0.0f, 10.0f, 2, u"%.2f"}, {10.0001f, 100.0f, 1, u"%.1f"}, {101.0f, 250.0f, 0, u"%.0f"}};
constexpr RisoRange k500[] = {{0.0f, 10.0f, 2, u"%.2f"}, {10.0001f, 100.0f, 1, u"%.1f"}, {101.0f, 500.0f, 0, u"%.0f"}};
constexpr RisoRange k1000[] = {
    {0.0f, 10.0f, 2, u"%.2f"}, {10.0001f, 100.0f, 1, u"%.1f"}, {101.0f, 1000.0f, 0, u"%.0f"}};
constexpr RisoRange kLoading[] = {
    {0.0f, 10.0f, 2, u"%.2f"}, {10.00001f, 100.0f, 1, u"%.1f"}, {101.0f, 1000.0f, 0, u"%.0f"}};

bool InRange(int index) { return index >= 0 && index < kRisoVoltageCount; }

}  // namespace

int RisoBoardModeDigit(int mode) {
  switch (mode) {
    case kRisoManual: return 0;
    case kRisoTimed: return 3;
    case kRisoAutoFast: return 1;
    case kRisoAutoRamp: return 2;
    default: return -1;
  }
}

std::string RisoStartFrame(int mode, int voltageIndex) {
  // Auto ramp at 500 V (mode 3, index 2) gives ">01S422::" before the checksum; an unknown mode
  // would put "-1" in the digit's place.
  return instrument::BoardFrame(">01S4%d%d::", voltageIndex, RisoBoardModeDigit(mode));
}

float RisoNominalVoltage(int voltageIndex) { return InRange(voltageIndex) ? kNominal[voltageIndex] : 0.0f; }

std::u16string_view RisoVoltageCaption(int voltageIndex) {
  return InRange(voltageIndex) ? kCaptions[voltageIndex] : std::u16string_view{};
}

// 9.9 becomes 0 and 10.0 stays; negative readings become 0 too.
float RisoShownVoltage(float volts) { return volts < 10.0f ? 0.0f : volts; }

RisoResultForm RisoResultFormOf(int voltageIndex) {
  switch (voltageIndex) {
    case 0: return {100.0f, k100};
    case 1: return {250.0f, k250};
    case 2: return {500.0f, k500};
    case 3: return {1000.0f, k1000};
    default: return {};
  }
}

RisoResultForm RisoLoadingResultForm() { return {1000.0f, kLoading}; }

bool RisoVoltageReached(float measuredVolts, int voltageIndex) {
  // Equality counts as reached: at index 2, 500 V passes and 499.9 V does not.
  return !InRange(voltageIndex) || !(measuredVolts < kNominal[voltageIndex]);
}

// The order matters: a failed resistance is NotOk even when the voltage was also too low.
RisoVerdict RisoVerdictOf(bool hasValue, bool passed, float measuredVolts, int voltageIndex) {
  if (!hasValue) return RisoVerdict::None;
  if (!passed) return RisoVerdict::NotOk;
  return RisoVoltageReached(measuredVolts, voltageIndex) ? RisoVerdict::Ok : RisoVerdict::Oks;
}

int RisoVistornCode(int mode) {
  switch (mode) {
    case kRisoManual: return 20;
    case kRisoTimed: return 29;
    case kRisoAutoFast: return 21;
    case kRisoAutoRamp: return 24;
    default: return 1;
  }
}

}  // namespace insulation

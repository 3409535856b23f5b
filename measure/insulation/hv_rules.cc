/*
 * Turns a mode number and a characteristic into the captions, board frames and function codes of
 * the HV flash test, and works out probe, verdict and times. Nothing here keeps state or sends
 * anything; StartHvFlash and HVFlashUI do that with the answers. An unknown mode gets an empty or
 * zero answer, which SetMode and HvStartFrame test for before going on.
 */
#include "measure/insulation/hv_rules.h"

#include "instrument/board_protocol.h"
#include "instrument/run_control.h"

namespace insulation {

bool IsHvMode(int mode) {
  return mode == kHvManual || mode == kHvBurn || mode == kHvRamp75 || mode == kHvRamp50 || mode == kHvPulse;
}

HvModeCaption HvModeCaptionOf(int mode) {
  switch (mode) {
    case kHvManual: return {64, {}};
    case kHvBurn: return {70, {}};
    case kHvRamp75: return {77, u" 75%"};
    case kHvRamp50: return {77, u" 50%"};
    case kHvPulse: return {376, {}};
    default: return {};
  }
}

std::string_view HvStartTemplate(int mode, int characteristic) {
  const bool real = characteristic != kHvApparent;
  switch (mode) {
    case kHvManual: return real ? ">01S704:%d:" : ">01S700:%d:";
    case kHvBurn: return ">01S703:%d:";
    case kHvRamp75:
    case kHvRamp50: return real ? ">01S706:%d:" : ">01S702:%d:";
    case kHvPulse: return real ? ">01S708:%d:" : ">01S707:%d:";
    default: return {};
  }
}

// These frames go out as they stand, so their last number must fit the text: the characters of
// ">01P702::" add up to 508, and 508 - 256 = 252.
std::string_view HvPreparationFrame(int mode) {
  switch (mode) {
    case kHvRamp75: return ">01P702::252\r\n";
    case kHvRamp50: return ">01P701::251\r\n";
    default: return {};
  }
}

std::string HvStartFrame(int mode, int characteristic, int volts) {
  const std::string_view t = HvStartTemplate(mode, characteristic);
  if (t.empty()) return {};
  return instrument::BoardFrame(std::string(t).c_str(), volts);
}

std::string HvLimitFrame(float milliampere) {
  return instrument::BoardFrame(">01P700:%.0f:", static_cast<double>(milliampere));
}

// ShowProbeChoice uses the number less one as an index into its three pictures, so 0 must keep
// meaning no picture.
int HvProbeFor(float volts) {
  if (volts >= 250.0f && volts <= 800.0f) return 1;
  if (volts >= 810.0f && volts <= 2500.0f) return 2;
  if (volts >= 2510.0f && volts <= 5100.0f) return 3;
  return 0;
}

bool IsAbove1000V(float volts) { return volts > 1000.0f; }

bool HvCurrentWithinLimit(float milliampere, float tripLimit) { return milliampere <= tripLimit; }

int HvVistornCode(int mode, int characteristic) {
  const bool real = characteristic == kHvReal;
  switch (mode) {
    case kHvManual: return real ? 220 : 222;
    case kHvRamp75:
    case kHvRamp50: return real ? 221 : 223;
    case kHvBurn: return 224;
    case kHvPulse: return 225;
    default: return 0;
  }
}

int HvDurationSeconds(const platform::SystemTime& start, const platform::SystemTime& stop) {
  platform::SystemTime difference{};
  if (!instrument::TimeDifference(&difference, stop, start)) return 0;
  return difference.hour * 3600 + difference.minute * 60 + difference.second;
}

// For mode 10 a duration of 5 s stays 5, 6 s becomes 7, and 5 s ended by the time-out becomes 6.
HvSaveTiming HvSaveTimingOf(int mode, bool measuredStart, int duration, bool endedByTimeout) {
  HvSaveTiming t{0, duration};
  if (!measuredStart) return t;
  if (mode == kHvRamp75) t.risingTime = 5;
  if (mode == kHvRamp50) t.risingTime = 6;
  if (t.risingTime != 0 && (duration > t.risingTime || endedByTimeout)) ++t.duration;
  return t;
}

}  // namespace insulation

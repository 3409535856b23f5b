// The plain rules of the HV flash (dielectric) test: its modes with their
// captions and board frames, the probe for a test voltage, the 1000 V
// safety threshold, the verdict on the current, the rising time and
// duration a save records, and the function codes of a stored result.
//
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/clock.h"

namespace insulation {

// Modes as the page and the settings (SettingID 22) number them.
enum HvMode : int { kHvManual = 0, kHvBurn = 9, kHvRamp75 = 10, kHvRamp50 = 17, kHvPulse = 18 };
// Current characteristic (SettingID 37).
enum HvCharacteristic : int { kHvApparent = 0, kHvReal = 1 };

namespace frames {
inline constexpr std::string_view kHvStop = ">01E799::001\r\n";
inline constexpr std::string_view kHvRead = ">01R700::252\r\n";
}  // namespace frames

// True for 0, 9, 10, 17 and 18.
bool IsHvMode(int mode);

// The `Mode` tab caption of a mode: a language text id and what follows it
// (" 75%" and " 50%" for the ramps). Text id 0 for a mode that is none.
struct HvModeCaption {
  int textId = 0;
  std::u16string_view suffix;
};
HvModeCaption HvModeCaptionOf(int mode);

// The start frame's template (one %d, no checksum) by mode and
// characteristic; BURN takes the same one whatever the characteristic.
// Empty for a mode that is none.
std::string_view HvStartTemplate(int mode, int characteristic);
// The preparation frame the ramps send before the start (complete); empty
// for the other modes.
std::string_view HvPreparationFrame(int mode);
// The complete start frame for a test voltage in volts.
std::string HvStartFrame(int mode, int characteristic, int volts);
// The trip-current limit frame, ">01P700:%.0f:" completed.
std::string HvLimitFrame(float milliampere);

// The probe picture for a test voltage: 1 for 250-800 V, 2 for 810-2500 V,
// 3 for 2510-5100 V (bounds included), 0 otherwise.
int HvProbeFor(float volts);

// The safety threshold: the safety input guards a test above 1000 V; a
// test at the 1000 V preset runs without it.
bool IsAbove1000V(float volts);

// The measured current against the trip limit, judged as a maximum on the
// reading as the board sent it: the shown value is rounded to whole mA, and
// 1.4 mA against 1 mA is still above the limit.
bool HvCurrentWithinLimit(float milliampere, float tripLimit);

// Function code of a stored result (also VISTORN_CODE).
int HvVistornCode(int mode, int characteristic);

// The run's duration in whole seconds (hours x 3600 + minutes x 60 +
// seconds of the difference); 0 when the difference cannot be formed (the
// clock was set back between start and stop).
int HvDurationSeconds(const platform::SystemTime& start, const platform::SystemTime& stop);

// The rising time and the duration a save records. The ramps had a rising
// phase only when the run had a measured start (a read answer came): 5 s
// for mode 10, 6 s for mode 17, and the duration then gains a second when
// it is longer than the rising time or the run ended by its time-out.
struct HvSaveTiming {
  int risingTime = 0;
  int duration = 0;
};
HvSaveTiming HvSaveTimingOf(int mode, bool measuredStart, int duration, bool endedByTimeout);

}  // namespace insulation

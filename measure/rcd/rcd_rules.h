// The plain rules of the RCD test: the parameter tables (type, rated residual
// current IΔn, test mode), the three selection rules that keep the buttons to
// the combinations the board can test, the fallback rules of the measurement
// tab, the trip-time and ramp verdicts, the AUTO sequence's steps and the
// board frames the page and run control send.
//
// Frames (see instrument/board_protocol.h for the frame layout):
//   ">01P25d::25d"       contact-voltage limit and polarity, d = 2 × (50 V) + polarity
//   ">01Smmt:iii:ccc"    a single test: mm the mode's code, t the type's start
//                        digit, iii the IΔn field ("30:" ...); "M" in place of
//                        "S" in service mode
//   ">01S2kt:iii:ccc"    an AUTO step: k = 0 (½ ×), 1 (1 ×), 3 (5 ×); always "S"
//
// Pure functions over the tables; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rcd {

inline constexpr int kTypeCount = 9;     // RcdType 0 to 8
inline constexpr int kIdnCount = 7;      // IdnIndex 0 to 6
inline constexpr int kModeCount = 6;     // RcdTestMode 0 to 5
inline constexpr int kAutoMode = 5;
inline constexpr int kRampMode = 4;
inline constexpr int kHalfMode = 2;
inline constexpr int kAutoStepCount = 6;

// Shape and characteristic rows of the type buttons.
enum Shape : int { kShapeAC = 0, kShapeA = 1, kShapeB = 2 };
enum Characteristic : int { kGeneral = 0, kSelective = 1, kDelayed = 2 };

struct TypeRow {
  int shape;
  int characteristic;
  int captionTextId;
  char startDigit;
};
// The row of a type; nothing outside 0 to 8.
std::optional<TypeRow> TypeRowOf(int type);
// The type of a shape and characteristic pair.
int TypeOf(int shape, int characteristic);
bool IsSelective(int type);  // 3, 4, 5
bool IsDelayed(int type);    // 6, 7, 8
bool IsTypeB(int type);      // 2, 5, 7

// IΔn in mA by index (0 for an index outside the table), the start frame's
// field ("30:") and the tab caption ("30 mA"; empty outside the table).
int IdnMilliamps(int idn);
std::string_view IdnStartField(int idn);
std::u16string IdnCaption(int idn);

// The header text id of a mode (mode 3 of the types 2 and 5: 155); 0 outside
// the table.
int ModeHeaderTextId(int mode, int type);
// The two code digits of a single test ("22", "21", "20", "23", "24"); empty
// for the AUTO mode and outside the table.
std::string_view SingleTestCode(int mode);

// One text run of the Mode tab's content; size 0 keeps the default size.
struct CaptionRun {
  std::u16string text;
  int fontSize;
  bool operator==(const CaptionRun&) const = default;
};
std::vector<CaptionRun> ModeCaptionRuns(int mode, int type);
// "t/5I" or "t/4I": the first run of the AUTO 5 × labels.
std::u16string AutoFiveLabel(int type);
// "POS", "NEG", empty.
std::u16string PolarityCaption(int polarity);

// ---- Selection rules --------------------------------------------------------
// Each returns the buttons to disable as bits; a value outside its table
// disables nothing.
enum TypeButton : unsigned {
  kTypeAC = 1u << 0, kTypeA = 1u << 1, kTypeB = 1u << 2,
  kTypeACS = 1u << 3, kTypeAS = 1u << 4, kTypeBS = 1u << 5,
  kAllTypeButtons = 0x3Fu,
};
unsigned DisabledTypeButtons(int mode, int idn);
// Bit i: IΔn index i.
unsigned DisabledIdnButtons(int type, int mode);
// Bit m: mode m. The service rule leaves only modes 1 and 2.
unsigned DisabledModeButtons(int type, int idn, bool serviceMode);

// The fallback rules of the measurement tab, applied in their row order.
struct MeasurementTabRules {
  unsigned disableModes = 0;  // bits by mode
  unsigned enableModes = 0;
  std::optional<int> newMode;  // the mode to fall back to (2), if any
};
MeasurementTabRules MeasurementTabFallback(int type, int idn, int mode);

// ---- Verdicts ---------------------------------------------------------------
// Trip time rounded to whole milliseconds, half away from zero, in single
// precision.
float RoundedTripTime(float ms);
// The trip-time window of a single test of modes 0, 1, 3 (delayed types:
// delay to delay + 300); none for mode 2 (any trip fails) and outside the
// tables.
struct Window {
  float lower, upper;
  bool Contains(float t) const { return t >= lower && t <= upper; }
};
std::optional<Window> TripWindow(int type, int mode, float delayMs);
// The page's trip times, like its time fields, range from 0 to 1000 ms.
// The board reports a time it could not take as a number outside them
// (99999 for a trip it did not time, a negative one for a fault); such a
// time is shown at the bound it crossed, "<0" or ">1000", is stored as that
// bound and is no pass, whatever the window.
inline constexpr float kTripTimeFloorMs = 0.0f;
inline constexpr float kTripTimeCeilingMs = 1000.0f;
bool IsTripTimeInRange(float roundedMs);
// The shown text of a rounded trip time: "%.0f" inside the range, else the
// bound with its mark.
std::u16string TripTimeText(float roundedMs);
// The value stored with it: the time, or the bound it crossed.
float BoundedTripTime(float roundedMs);
// The verdict of a trip time already rounded: inside the range and the
// window.
bool TripTimePasses(int type, int mode, float delayMs, float roundedMs);
// The ramp's trip current in mA within IΔn × f ÷ e … IΔn.
bool IsRampCurrentInLimits(float currentMa, int idn, int type);

// ---- AUTO sequence ----------------------------------------------------------
// The window of an AUTO step that must trip (2 to 5); none for 0 and 1.
std::optional<Window> AutoStepWindow(int type, int step);
int AutoStepPolarity(int step);  // 0 for even steps, 1 for odd

// ---- Frames -----------------------------------------------------------------
std::string ParameterFrame(bool contact50V, int polarity);
// The start frame of a single test; none for a combination the board has no
// frame for (mode 4 with type 5, a type above 8, mode 5, an unknown mode or
// IΔn).
std::optional<std::string> SingleTestStartFrame(int mode, int type, int idn, bool serviceMode);
// The start frame of AUTO step 0 to 5; none outside the tables.
std::optional<std::string> AutoStepStartFrame(int step, int type, int idn);

// ---- Formatted language texts -----------------------------------------------
// A language text with one documented argument (a number for 210, 219, 220, a
// string for 232): the first conversion ("%d", "%i", "%u", "%s", "%S", with
// flags and width) takes the argument; every other '%' prints as it stands;
// a text without a conversion is left as it is. The result holds at most
// kFormattedTextMax characters and is cut at its end.
inline constexpr std::size_t kFormattedTextMax = 100;
std::u16string FormatWithNumber(std::u16string_view text, int number);
std::u16string FormatWithString(std::u16string_view text, std::u16string_view argument);

}  // namespace rcd

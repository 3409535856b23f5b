// The plain rules of the insulation resistance test: the board frames of
// function 3, the test voltages and their result-box ranges, the voltage
// shown for a board reading, the verdict of a run and the function code
// under which the PC application knows a stored result.
//
// Pure functions; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace insulation {

// Page modes: manual, timed, auto fast, auto ramp.
enum RisoMode : int { kRisoManual = 0, kRisoTimed = 1, kRisoAutoFast = 2, kRisoAutoRamp = 3 };
inline constexpr int kRisoVoltageCount = 4;  // 100, 250, 500, 1000 V

namespace frames {
inline constexpr std::string_view kRisoEnter = ">01S499::012\r\n";  // the board enters the function
inline constexpr std::string_view kRisoLeave = ">01E499::254\r\n";  // and leaves it
inline constexpr std::string_view kRisoEnd = ">01E400::236\r\n";    // ends one run
inline constexpr std::string_view kRisoRead = ">01R400::249\r\n";
}  // namespace frames

// The board's mode digit of a page mode (0 -> 0, 1 -> 3, 2 -> 1, 3 -> 2);
// -1 for a mode outside 0-3.
int RisoBoardModeDigit(int mode);
// ">01S4" + voltage index digit + board mode digit + "::" + checksum + CR LF.
// A mode or index outside 0-3 still forms a frame from its digit, as the
// board then refuses it.
std::string RisoStartFrame(int mode, int voltageIndex);

// Volts of a test voltage index; 0 for an index outside 0-3.
float RisoNominalVoltage(int voltageIndex);
// The `Voltage` tab caption ("100 V" ...); empty outside 0-3.
std::u16string_view RisoVoltageCaption(int voltageIndex);

// A reading of the board's voltage below 10 V is shown as 0.
float RisoShownVoltage(float volts);

// The result box's display ranges for a test voltage (megohm).
struct RisoRange {
  float from, to;
  int decimals;
  const char16_t* format;
};
struct RisoResultForm {
  float maximum = 0;
  std::span<const RisoRange> ranges;
};
// The form of an index 0-3; an empty form (no ranges) outside.
RisoResultForm RisoResultFormOf(int voltageIndex);
// The form the page sets up before its stored voltage is applied.
RisoResultForm RisoLoadingResultForm();

// The verdict after a run.
enum class RisoVerdict { None, Ok, Oks, NotOk };
// No resistance value: no verdict. A failed resistance: NOT OK. A passed
// one: OKS when the measured (unrounded) voltage stayed below the nominal
// of the index, else OK; an index outside 0-3 counts as reached.
RisoVerdict RisoVerdictOf(bool hasValue, bool passed, float measuredVolts, int voltageIndex);
// The same reached-voltage rule alone.
bool RisoVoltageReached(float measuredVolts, int voltageIndex);

// Function code of a stored result by mode: 0 -> 20, 1 -> 29, 2 -> 21,
// 3 -> 24, else 1.
int RisoVistornCode(int mode);

}  // namespace insulation

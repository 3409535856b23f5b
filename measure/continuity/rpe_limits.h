// The limit of an earth-continuity test, computed from the protective device
// (fuse limit, "SET Z") or from the conductor (conductor limit, "SET L"), and
// the other plain rules both RPE pages share: the limit caption, the verdict
// by test current, the board frames of the two functions.
//
// The formulas are computed in the exact mix of single and double precision
// that stored results and the PC application were made with, so the same
// inputs give the same bits. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace continuity {

// Limit types, fuse types and conductor materials as the settings store them.
enum LimitType : int { kSetZ = 0, kSetL = 1, kStandardLimit = 2 };
enum FuseType : int { kFuseB = 0, kFuseC, kFuseD, kFuseK, kFusegG, kFusegM, kFuseaM };
enum Material : int { kCopper = 0, kAluminium = 1 };

inline constexpr float kLowestLimit = 0.001f;

// Volts of the nominal-voltage setting (SettingID 54): 0 = 230, 1 = 240,
// 2 = 110, 3 = 115, 4 = 120, 5 = 133, 6 = 220; any other value 1.0.
float NominalVoltageOf(int setting);

// The conductor limit in ohms: length in m, cross-section in mm2; never below
// 0.001 ohm. A material other than copper or aluminium gives 0.001.
float ConductorLimit(float length, float area, int material);

// Trip factor k of a fuse type at nominal current In; 0 for an unknown type.
float FuseTripFactor(int fuseType, float nominalCurrent);

// The fuse limit in ohms from the fuse, its nominal current, the line
// impedance and the nominal voltage; never below 0.001 ohm.
float FuseLimit(int fuseType, float nominalCurrent, float zLine, float nominalVoltage);

// The one-line limit caption: "LIMIT = length, section, material" for SET L,
// "LIMIT = zline, fuse, nominal, section" for SET Z, empty for the standard
// limit.
std::u16string LimitCaption(int limitType, std::u16string_view zLine, std::u16string_view fuse,
                            std::u16string_view nominal, std::u16string_view length,
                            std::u16string_view section, std::u16string_view material);

// Outcome of a passed resistance by the measured test current: 3 (pass with
// the current below the threshold, shown as OKS) or 1.
inline constexpr int kOutcomeFail = 0;
inline constexpr int kOutcomePass = 1;
inline constexpr int kOutcomePassLowCurrent = 3;
// Threshold of the 25 A range: 0.2 A for SET Z and SET L, 10 A for the
// standard limit.
float HighRangeCurrentThreshold(int limitType);
int PassOutcome(float current, float threshold);

// Board frames.
namespace frames {
// RPE 4-wire.
inline constexpr std::string_view kRpe4Manual = ">01S110::248\r\n";
inline constexpr std::string_view kRpe4Timed = ">01S114::252\r\n";
inline constexpr std::string_view kRpe4Restart = ">01S199::009\r\n";
inline constexpr std::string_view kRpe4End = ">01E100::233\r\n";
inline constexpr std::string_view kRpe4PageStop = ">01E199::251\r\n";
// RPE 2-wire.
inline constexpr std::string_view kRpe2Manual200mA = ">01S000::246\r\n";
inline constexpr std::string_view kRpe2Manual25A = ">01S010::247\r\n";
inline constexpr std::string_view kRpe2Timed200mA = ">01S004::250\r\n";
inline constexpr std::string_view kRpe2Timed25A = ">01S014::251\r\n";
inline constexpr std::string_view kRpe2Restart = ">01S099::008\r\n";
inline constexpr std::string_view kRpe2End = ">01E000::232\r\n";
inline constexpr std::string_view kRpe2PageStop = ">01E099::250\r\n";
}  // namespace frames

// The four start-message operations of the 4-wire page, by mode and range.
std::string_view Rpe4WireStartFrame(int mode, int range);
// The 2-wire start by mode (0 manual, 1 timed) and range (0 200 mA, 1 25 A);
// a lead compensation always takes the timed frame of its range.
std::string_view Rpe2WireStartFrame(int mode, int range, bool compensation);

}  // namespace continuity

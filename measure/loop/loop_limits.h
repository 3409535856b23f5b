// The protective-device knowledge of the loop impedance test: the device
// catalogue with its nominal currents, the breaker curves and the fuse
// time-current tables, the conductor factors, the prospective short-circuit
// currents and the verdict of the five limit types. Also the plain tables of
// the loop modes (captions, board frames) the page and its run share.
//
// Quantities are single-precision floats in SI units, as the stored results
// and the PC application were made with; the breaker curve fits are evaluated
// in double precision and kept as floats. Pure functions; safe from any
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loop {

// Protective devices as SettingID 62 stores them.
enum Device : int {
  kMcbB = 0,
  kMcbC = 1,
  kMcbD = 2,
  kMcbK = 3,
  kFusegG = 4,
  kFusegM = 5,
  kFuseaM = 6,
};
inline constexpr int kDeviceCount = 7;

// Limit types as SettingID 65 stores them.
enum LimitType : int {
  kLimitOff = 0,
  kLimitKa = 1,
  kLimitI2t = 2,
  kLimitTripCurrent = 3,
  kLimitUt = 4,
};

// Loop modes as SettingID 16 stores them: three through the board, three
// through the loop adapter.
enum Mode : int {
  kBoardLL = 4,
  kBoardLN = 5,
  kBoardLPE = 14,
  kAdapterLL = 11,
  kAdapterLN = 12,
  kAdapterLPE = 13,
};
bool IsAdapterMode(int mode);
bool IsBoardMode(int mode);
// Modes 4 and 11; every other mode counts as a phase-to-neutral or
// phase-to-PE loop.
bool IsLineToLine(int mode);
// The L-PE modes 13 and 14, the only ones that offer limit type Ut.
bool OffersUt(int mode);

// The trip time of a device that never disconnects: every time-based check
// fails with it.
inline constexpr float kNoDisconnectionTime = 2147483648.0f;

// One row of a fuse time-current table: In in ampere, then the currents at
// which the fuse disconnects within 0.1 s, 0.2 s, 0.4 s and 5 s.
struct FuseTripRow {
  std::int32_t in;
  float i01, i02, i04, i5;
};
using FuseTable = std::array<FuseTripRow, 50>;
const FuseTable& GgFuseTable();
const FuseTable& AmFuseTable();

// The nominal currents offered for a device (empty for an unknown device),
// the breaking capacities in kA and the cable sections in mm2.
const std::vector<float>& NominalCurrents(int device);
const std::vector<float>& BreakingCapacities();
const std::vector<float>& CableSections();

// Un in volts from SettingID 54: 0 230, 1 240, 2 110, 3 115, 4 120, 5 133,
// 6 220; any other value 0.
float NominalVoltageOf(int setting);
// t_max from SettingID 64: 0.1, 0.2, 0.4, 5 s; any other value 1.0 s.
float MaxTripTimeOf(int setting);
// k by material (0 Cu, 1 Al) and insulation (0 PVC, 1 Butyl rubber,
// 2 EPR/XLPE); any other combination 1.0.
float ConductorFactor(int material, int insulation);

// cmax (kind 1) or cmin (kind 0) for Un.
float VoltageFactor(float nominalVoltage, int kind);
// cmax x Un x f / Z, f = 2 in the L-L modes.
float IpscMax(float nominalVoltage, float z, int mode);
// sqrt((1.5 R)^2 + X^2), in double precision.
float HotLoopImpedance(float r, float x);
// cmin x (Un / g) / Zhot, g = 0.57735 in the L-L modes.
float IpscMin(float nominalVoltage, float r, float x, int mode);
// Trip time in seconds of a device with nominal current In at current I.
// Fuse gM and a fuse In without a table row never disconnect.
float TripTime(int device, float nominalCurrent, float current);

// Everything the verdict reads besides the loop values.
struct LoopSelection {
  int mode = kBoardLN;
  int limitType = kLimitOff;
  int device = kMcbB;
  float nominalCurrent = 0;      // In of the device's own selector
  float breakingCapacityKa = 0;  // of the kA limit
  float section = 0;             // mm2
  float conductors = 1;          // parallel conductors
  int material = 0;
  int insulation = 0;
  int tripTimeSetting = 1;  // SettingID 64
  float nominalVoltage = 230;
};

// What a loop value comes to: the current the Ipsc field shows and the
// verdict. Limit type OFF has no verdict and stores the outcome pass; a
// limit type outside 0-4 shows nothing and judges nothing.
struct LoopVerdict {
  bool known = false;       // a limit type 0-4
  bool hasVerdict = false;  // pass or fail shown (limit types 1-4)
  bool pass = false;        // the stored outcome
  float ipsc = 0;           // shown in the Ipsc field
};
LoopVerdict EvaluateLoop(const LoopSelection& selection, float z, float r, float x);

// "0.1 s", "0.2 s", "0.4 s", "5 s" by SettingID 64; empty otherwise.
std::u16string_view TripTimeText(int setting);
// "Cu", "Al"; "PVC", "Butyl rubber", "XLPE/EPR"; empty otherwise.
std::u16string_view MaterialText(int material);
std::u16string_view InsulationText(int insulation);
// Text id of a device's caption (120-125, none for gM: 0).
int DeviceCaptionTextId(int device);

// The ZlineParams summary, at most 199 characters. The texts go in as
// arguments, so a '%' in a language text prints as it is.
std::u16string LimitSummary(int limitType, std::u16string_view header, std::u16string_view device,
                            std::u16string_view nominal, std::u16string_view material,
                            std::u16string_view insulation, std::u16string_view section,
                            std::u16string_view conductors);
inline constexpr std::size_t kLimitSummaryMax = 199;

// The mode table: text ids of the Mode tab caption, the page title lines
// and the voltage caption; the voltage field's top (460 or 265 V). A mode
// outside the table gives 0.
struct ModeTexts {
  int caption = 0, title = 0, voltageCaption = 0;
  float voltageMax = 0;
};
ModeTexts TextsOfMode(int mode);

// Board frames, CR LF included.
namespace frames {
inline constexpr std::string_view kSubModeEnd = ">01E599::255\r\n";
inline constexpr std::string_view kRunEnd = ">01E500::237\r\n";
inline constexpr std::string_view kReadRequest = ">01R500::250\r\n";
}  // namespace frames
// The sub-mode frame (page shown, mode changed) and the start frame of a
// board mode; empty for the adapter modes and unknown modes.
std::string_view SubModeFrame(int mode);
std::string_view StartFrame(int mode);

// "Un: 230 V" ... by SettingID 54; empty for other values.
std::u16string_view NominalVoltageCaption(int setting);

}  // namespace loop

/*
 * Turns a measured loop impedance into a prospective short-circuit current and judges it against
 * the selected limit. EvaluateLoop leads the way: it takes the highest current from IpscMax or the
 * lowest from IpscMin, depending on the limit type, and for the time-based limits asks TripTime
 * how long the device needs at that current. TripTime goes either to a fitted breaker curve or to
 * a fuse table, interpolating between its columns. Around them stand lookups by setting or mode
 * number, which answer an unknown number with a neutral value such as 0, 1.0 or an empty text, and
 * a builder for the summary text.
 */
#include "measure/loop/loop_limits.h"

#include <cmath>


namespace loop {

namespace {

// Copies the rows to the front of the fixed array. The index is not checked, so a list may hold at
// most the 50 rows of FuseTable.
FuseTable MakeTable(std::initializer_list<FuseTripRow> rows) {
  FuseTable table{};  // rows past the last entry stay zero
  std::size_t i = 0;
  for (const FuseTripRow& r : rows) table[i++] = r;
  return table;
}

// Magnetic thresholds and thermal fits of the breaker curves.
struct BreakerCurve {
  float threshold;  // compared with M in single precision, as M is kept
  // Coefficients of t = 0.1 + (a2 M^2 + a1 M + a0) / (b2 M^2 + b1 M + b0), with M the multiple of
  // the nominal current.
  double a2, a1, a0, b2, b1, b0;
};
// Indexed by the device number, so the order has to stay kMcbB, kMcbC, kMcbD. The three share one
// thermal fit and differ in the magnetic threshold alone.
constexpr BreakerCurve kCurveBCD[] = {
    {5.0f, 0.733346, -3.957275, 21.085615, 0.176499, -0.470977, 0.316518},
    {10.0f, 0.733346, -3.957275, 21.085615, 0.176499, -0.470977, 0.316518},
    {20.0f, 0.733346, -3.957275, 21.085615, 0.176499, -0.470977, 0.316518},
};
constexpr BreakerCurve kCurveK = {14.4f, 0.730743, -3.909, 20.741753, 0.176534, -0.47602, 0.325177};

float BreakerTripTime(const BreakerCurve& c, float nominalCurrent, float current) {
  const float m = current / nominalCurrent;
  // 0 / 0 gives NaN, which would slip past the threshold test and run through the fit; it counts
  // as no disconnection instead.
  if (std::isnan(m)) return kNoDisconnectionTime;
  if (m >= c.threshold) return 0.1f;
  const double md = m;
  // Neither set of b coefficients has a real root, so the denominator stays above zero for any
  // finite M.
  const double t = 0.1 + (c.a2 * md * md + c.a1 * md + c.a0) / (c.b2 * md * md + c.b1 * md + c.b0);
  return static_cast<float>(t);
}

// Straight line through two points of a table row. The two currents must differ, as their
// difference is the divisor.
float Interpolate(float i1, float t1, float i2, float t2, float current) {
  const float slope = (t2 - t1) / (i2 - i1);
  return slope * current + (t1 - slope * i1);
}

// A 16 A gG fuse at 140 A lies between 150 A (0.1 s) and 129 A (0.2 s) and comes out at about
// 0.148 s. At 100 A it lies between 110 A (0.4 s) and 65.4 A (5 s) and takes about 1.43 s.
float FuseTripTime(const FuseTable& table, float nominalCurrent, float current) {
  const std::int32_t in = static_cast<std::int32_t>(nominalCurrent);
  const FuseTripRow* row = nullptr;
  for (const FuseTripRow& r : table) {
    // An In of 0 matches one of the zero rows behind the last entry; the test after the loop turns
    // that away together with a missing row.
    if (r.in == in) {
      row = &r;
      break;
    }
  }
  // No row: the fuse is not known to disconnect at all.
  if (row == nullptr || in == 0) return kNoDisconnectionTime;
  // The row ends at its 5 s current, so anything weaker counts as no disconnection. The tests
  // below run from the strongest current down and rely on the columns falling from i01 to i5.
  if (current < row->i5) return kNoDisconnectionTime;
  if (current >= row->i01) return 0.1f;
  if (current >= row->i02) return Interpolate(row->i01, 0.1f, row->i02, 0.2f, current);
  if (current >= row->i04) return Interpolate(row->i02, 0.2f, row->i04, 0.4f, current);
  return Interpolate(row->i04, 0.4f, row->i5, 5.0f, current);
}

}  // namespace

// Board mode 14 comes right after the adapter modes 11 to 13, so the numbers are compared one by
// one and not as a range around the loop modes.
bool IsAdapterMode(int mode) { return mode == kAdapterLL || mode == kAdapterLN || mode == kAdapterLPE; }
bool IsBoardMode(int mode) { return mode == kBoardLL || mode == kBoardLN || mode == kBoardLPE; }
bool IsLineToLine(int mode) { return mode == kBoardLL || mode == kAdapterLL; }
bool OffersUt(int mode) { return mode == kAdapterLPE || mode == kBoardLPE; }

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const FuseTable& GgFuseTable() {
  static const FuseTable table = MakeTable({
      {2, 22, 18.8f, 16, 9.26f},           {4, 47, 39.3f, 32.9f, 18.9f},
      {6, 70, 58.2f, 48.5f, 27.6f},        {8, 90, 73.1f, 59.3f, 34},
      {10, 115, 96.9f, 81.6f, 44},         {12, 130, 110, 93.4f, 52},
      {13, 140, 120, 101, 58},             {16, 150, 129, 110, 65.4f},
      {20, 200, 171, 147, 86.4f},          {25, 240, 208, 181, 111},
      {32, 360, 310, 268, 160},            {40, 460, 387, 326, 189},
      {50, 650, 553, 470, 276},            {63, 800, 668, 558, 321},
      {80, 1150, 969, 816, 447},           {100, 1400, 1180, 1000, 576},
      {125, 2000, 1710, 1470, 782},        {160, 2500, 2080, 1730, 936},
      {200, 3600, 3020, 2530, 1360},       {250, 4400, 3640, 3020, 1640},
      {315, 6000, 5010, 4190, 2240},       {400, 8000, 6640, 5510, 2780},
      {500, 11000, 8980, 7330, 3950},      {630, 14000, 11600, 9610, 5080},
      {800, 20000, 16700, 14000, 7200},    {1000, 24000, 20000, 16600, 8850},
      {1250, 36000, 29000, 24000, 13000},
  });
  return table;
}

const FuseTable& AmFuseTable() {
  static const FuseTable table = MakeTable({
      {2, 27, 23, 20, 14},                 {4, 59.4f, 52.6f, 46.5f, 31.5f},
      {6, 105, 89.6f, 76.8f, 49},          {8, 130, 105, 95, 62},
      {10, 143, 125, 110, 72.2f},          {12, 190, 170, 150, 90},
      {16, 257, 228, 202, 133},            {20, 298, 266, 238, 158},
      {25, 406, 362, 323, 220},            {32, 504, 446, 395, 256},
      {40, 592, 524, 464, 304},            {50, 745, 662, 589, 384},
      {63, 988, 868, 762, 489},            {80, 1280, 1110, 969, 609},
      {100, 1560, 1350, 1180, 734},        {125, 2020, 1760, 1530, 941},
      {160, 2680, 2340, 2050, 1230},       {200, 3580, 3090, 2680, 1670},
      {250, 4510, 3910, 3390, 2070},       {315, 5610, 4850, 4200, 2470},
      {400, 7210, 6200, 5340, 3160},       {500, 8800, 7710, 6750, 4120},
      {630, 10500, 9160, 7980, 4850},
  });
  return table;
}

// The outer index is the Device number, so the lists must keep the order of the enum. Each current
// listed for the gG and aM fuses has a row in its table; a value added without one would make
// TripTime report no disconnection.
const std::vector<float>& NominalCurrents(int device) {
  static const std::vector<float> lists[kDeviceCount] = {
      {6, 10, 13, 16, 20, 25, 32, 40, 50, 63},
      {0.5f, 1, 1.6f, 2, 4, 6, 10, 13, 16, 20, 25, 32, 40, 50, 63},
      {0.5f, 1, 1.6f, 2, 4, 6, 10, 13, 16, 20, 25, 32},
      {0.5f, 1, 1.6f, 2, 4, 6, 10, 13, 16, 20, 25, 32},
      {2, 4, 6, 8, 10, 12, 16, 20, 25, 32, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800,
       1000, 1250},
      {2, 4, 6, 10, 16, 20, 25, 35, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 710, 800, 1000,
       1250},
      {2, 4, 6, 8, 10, 12, 16, 20, 25, 32, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630},
  };
  // The function returns a reference, so the empty answer needs static life as well.
  static const std::vector<float> none;
  if (device < 0 || device >= kDeviceCount) return none;
  return lists[device];
}

const std::vector<float>& BreakingCapacities() {
  static const std::vector<float> list = {1, 1.5f, 3, 4.5f, 6, 10, 15, 16, 20, 25};
  return list;
}

const std::vector<float>& CableSections() {
  static const std::vector<float> list = {1,  1.5f, 2.5f, 4,   6,   10,  16,  25,  35,  50,
                                          70, 95,   120,  150, 185, 240, 300, 400, 500, 630};
  return list;
}

float NominalVoltageOf(int setting) {
  static constexpr float kVolts[] = {230, 240, 110, 115, 120, 133, 220};
  if (setting < 0 || setting > 6) return 0.0f;
  return kVolts[setting];
}

float MaxTripTimeOf(int setting) {
  switch (setting) {
    case 0: return 0.1f;
    case 1: return 0.2f;
    case 2: return 0.4f;
    case 3: return 5.0f;
    default: return 1.0f;
  }
}

float ConductorFactor(int material, int insulation) {
  static constexpr float kFactors[2][3] = {{115, 135, 143}, {76, 87, 94}};
  // 1.0 lies far below the real factors of 76 to 143, so an unknown pair leaves a very small I2t
  // bound.
  if (material < 0 || material > 1 || insulation < 0 || insulation > 2) return 1.0f;
  return kFactors[material][insulation];
}

float VoltageFactor(float nominalVoltage, int kind) {
  // The voltages NominalVoltageOf gives end at 240 V, so they all take the lower pair, 1.05 and
  // 0.95.
  const bool high = nominalVoltage > 253.0f && nominalVoltage < 360.0f;
  if (kind == 1) return high ? 1.10f : 1.05f;
  return high ? 1.00f : 0.95f;
}

// 230 V over 0.5 ohm gives 1.05 x 230 / 0.5 = 483 A phase to neutral and 966 A line to line. With
// a positive Un, a z of 0 gives infinity and a negative z a negative current, which the caller has
// to judge.
float IpscMax(float nominalVoltage, float z, int mode) {
  const float f = IsLineToLine(mode) ? 2.0f : 1.0f;
  return VoltageFactor(nominalVoltage, 1) * nominalVoltage * f / z;
}

float HotLoopImpedance(float r, float x) {
  // The factor 1.5 applies to the resistance and not to the reactance: R 0.4 and X 0.3 give
  // sqrt(0.6^2 + 0.3^2), about 0.671 ohm.
  const double hr = 1.5 * static_cast<double>(r);
  const double dx = x;
  return static_cast<float>(std::sqrt(hr * hr + dx * dx));
}

// Dividing by 0.57735 turns the phase voltage into the line-to-line one, about 398 V for 230 V.
// With R 0.4 and X 0.3 the result is about 326 A phase to neutral and 564 A line to line.
float IpscMin(float nominalVoltage, float r, float x, int mode) {
  const float g = IsLineToLine(mode) ? 0.57735f : 1.0f;
  return VoltageFactor(nominalVoltage, 0) * (nominalVoltage / g) / HotLoopImpedance(r, x);
}

float TripTime(int device, float nominalCurrent, float current) {
  switch (device) {
    case kMcbB:
    case kMcbC:
    // These three cases hold the numbers 0 to 2, which is what makes the device usable as an index
    // here.
    case kMcbD: return BreakerTripTime(kCurveBCD[device], nominalCurrent, current);
    case kMcbK: return BreakerTripTime(kCurveK, nominalCurrent, current);
    case kFusegG: return FuseTripTime(GgFuseTable(), nominalCurrent, current);
    case kFuseaM: return FuseTripTime(AmFuseTable(), nominalCurrent, current);
    default: return kNoDisconnectionTime;  // fuse gM has no curve
  }
}

// Limit types 1 to 4 leave the switch by break and are marked as judged at the end; the off case
// and an unknown type return early with their own flags.
LoopVerdict EvaluateLoop(const LoopSelection& s, float z, float r, float x) {
  LoopVerdict v;
  const float un = s.nominalVoltage;
  switch (s.limitType) {
    case kLimitOff:
      v.known = true;
      v.pass = true;
      // Plain Un / Z: neither the voltage factor nor the line-to-line factor enters while the
      // limit is off.
      v.ipsc = un / z;
      return v;
    case kLimitKa:
      v.ipsc = IpscMax(un, z, s.mode);
      // A loop of no impedance, or less than none (after the lead
      // compensation), puts no bound on the current: never within the
      // breaking capacity, whatever sign the quotient takes.
      v.pass = z > 0.0f && v.ipsc < 1000.0f * s.breakingCapacityKa;
      break;
    case kLimitI2t: {
      v.ipsc = IpscMax(un, z, s.mode);
      const float t = TripTime(s.device, s.nominalCurrent, v.ipsc);
      const float k = ConductorFactor(s.material, s.insulation);
      const float sn = s.section * s.conductors;
      // The heat let through must stay below what the parallel conductors bear together. 483 A for
      // 0.1 s is about 23,300 A2s, and 2.5 mm2 of copper in PVC bears 2.5^2 x 115^2, about 82,700,
      // so it passes. An infinite current fails the comparison.
      v.pass = v.ipsc * v.ipsc * t < sn * sn * (k * k);
      break;
    }
    case kLimitTripCurrent:
    case kLimitUt: {
      // The lowest current is the one to judge here, since a device takes longest to trip on it.
      v.ipsc = IpscMin(un, r, x, s.mode);
      const float t = TripTime(s.device, s.nominalCurrent, v.ipsc);
      // Equality passes: a magnetic trip returns the same 0.1f that setting 0 allows and would
      // otherwise miss it.
      v.pass = t <= MaxTripTimeOf(s.tripTimeSetting);
      break;
    }
    default: return v;
  }
  v.known = true;
  v.hasVerdict = true;
  return v;
}

std::u16string_view TripTimeText(int setting) {
  switch (setting) {
    case 0: return u"0.1 s";
    case 1: return u"0.2 s";
    case 2: return u"0.4 s";
    case 3: return u"5 s";
    default: return u"";
  }
}

std::u16string_view MaterialText(int material) {
  switch (material) {
    case 0: return u"Cu";
    case 1: return u"Al";
    default: return u"";
  }
}

std::u16string_view InsulationText(int insulation) {
  switch (insulation) {
    case 0: return u"PVC";
    case 1: return u"Butyl rubber";
    case 2: return u"XLPE/EPR";
    default: return u"";
  }
}

int DeviceCaptionTextId(int device) {
  switch (device) {
    case kMcbB: return 120;
    case kMcbC: return 121;
    case kMcbD: return 122;
    case kMcbK: return 123;
    case kFusegG: return 124;
    case kFuseaM: return 125;
    default: return 0;
  }
}

std::u16string LimitSummary(int limitType, std::u16string_view header, std::u16string_view device,
                            std::u16string_view nominal, std::u16string_view material,
                            std::u16string_view insulation, std::u16string_view section,
                            std::u16string_view conductors) {
  std::u16string text;
  // Every form reads as the other limit types' does, a space around the
  // "=" and after each comma: the cable's parts run together otherwise.
  if (limitType == kLimitI2t) {
    text.append(header).append(u" = ").append(device).append(u", ").append(nominal).append(u", ");
    text.append(material).append(u", ").append(insulation).append(u", ").append(section).append(u", ");
    text.append(conductors);
  } else {
    text.append(header).append(u" = ").append(device).append(u", ").append(nominal);
  }
  // Tested first because resize would also lengthen a short text, filling it with null characters.
  // The length counts UTF-16 units.
  if (text.size() > kLimitSummaryMax) text.resize(kLimitSummaryMax);
  return text;
}

// The board and the adapter mode of one loop share the voltage caption and the top of the voltage
// field. The zeros of an unknown mode tell the page to leave its texts as they are.
ModeTexts TextsOfMode(int mode) {
  switch (mode) {
    case kBoardLL: return {71, 105, 111, 460};
    case kBoardLN: return {72, 106, 112, 265};
    case kBoardLPE: return {73, 107, 113, 265};
    case kAdapterLL: return {74, 108, 111, 460};
    case kAdapterLN: return {75, 109, 112, 265};
    case kAdapterLPE: return {76, 110, 113, 265};
    default: return {};
  }
}

// An adapter mode yields an empty frame, so a caller tests IsBoardMode before sending, as
// StartSubMode does.
std::string_view SubModeFrame(int mode) {
  switch (mode) {
    case kBoardLL: return ">01S593::007\r\n";
    case kBoardLN: return ">01S590::004\r\n";
    case kBoardLPE: return ">01S591::005\r\n";
    default: return {};
  }
}

std::string_view StartFrame(int mode) {
  switch (mode) {
    case kBoardLL: return ">01S503::254\r\n";
    case kBoardLN: return ">01S500::251\r\n";
    case kBoardLPE: return ">01S501::252\r\n";
    default: return {};
  }
}

std::u16string_view NominalVoltageCaption(int setting) {
  static constexpr std::u16string_view kCaptions[] = {u"Un: 230 V", u"Un: 240 V", u"Un: 110 V", u"Un: 115 V",
                                                     u"Un: 120 V", u"Un: 133 V", u"Un: 220 V"};
  if (setting < 0 || setting > 6) return {};
  return kCaptions[setting];
}

}  // namespace loop

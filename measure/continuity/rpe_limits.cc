/*
 * Turns settings and measured values into limits, captions, verdicts and start frames, keeping no
 * state between calls. Both limit formulas end in the same floor of 0.001 ohm, so a very short
 * conductor or a high line impedance cannot give a zero or negative limit. FuseLimit takes the
 * trip factor from FuseTripFactor and expects volts, not the setting that NominalVoltageOf
 * translates. The order of float and double steps is part of the result, so rearranging a formula
 * can change its last bits.
 */
#include "measure/continuity/rpe_limits.h"

#include "platform/core/text.h"

namespace continuity {

float NominalVoltageOf(int setting) {
  static constexpr float kVolts[] = {230.0f, 240.0f, 110.0f, 115.0f, 120.0f, 133.0f, 220.0f};
  if (setting < 0 || setting > 6) return 1.0f;
  return kVolts[setting];
}

float ConductorLimit(float length, float area, int material) {
  // Resistivities are single floats widened to double for the factor, then
  // rounded back: the stored limits depend on this exact sequence.
  constexpr double kConductorFactor = 1.0195;
  float rho = 0.0f;
  if (material == kCopper) rho = static_cast<float>(static_cast<double>(1.68e-8f) * kConductorFactor);
  if (material == kAluminium) rho = static_cast<float>(static_cast<double>(2.82e-8f) * kConductorFactor);
  // Square millimetres become square metres. For 10 m of 2.5 mm2 copper, length / area is
  // 4,000,000, and times about 1.713e-8 that is roughly 0.0685 ohm.
  const float areaM2 = area / 1000000.0f;
  const float perArea = length / areaM2;
  float r = perArea * rho;
  if (static_cast<double>(r) < 0.001) r = kLowestLimit;
  return r;
}

float FuseTripFactor(int fuseType, float nominalCurrent) {
  const double in = nominalCurrent;
  switch (fuseType) {
    case kFuseB: return 5.0f;
    case kFuseC: return 10.0f;
    case kFuseD:
    case kFuseK: return 12.0f;
    case kFusegG: return static_cast<float>(6.8 + 0.03 * in);
    case kFusegM: return static_cast<float>(8.0 + 0.03 * in);
    case kFuseaM: return static_cast<float>(13.0 + 0.03 * in);
    default: return 0.0f;
  }
}

float FuseLimit(int fuseType, float nominalCurrent, float zLine, float nominalVoltage) {
  const float ia = FuseTripFactor(fuseType, nominalCurrent) * nominalCurrent;
  // An unknown fuse type trips at no current; the lowest limit is the only
  // safe answer.
  if (ia <= 0.0f) return kLowestLimit;
  // Type B at 16 A trips at 80 A; with 230 V and a line of 0.5 ohm, 218.5 / 80 - 0.5 is about
  // 2.231, which the division below turns into roughly 0.96 ohm.
  const float x = static_cast<float>(0.95 * static_cast<double>(nominalVoltage) / static_cast<double>(ia) -
                                     static_cast<double>(zLine));
  float r = static_cast<float>(static_cast<double>(x) / 2.3253);
  if (static_cast<double>(r) < 0.001) r = kLowestLimit;
  return r;
}

std::u16string LimitCaption(int limitType, std::u16string_view zLine, std::u16string_view fuse,
                            std::u16string_view nominal, std::u16string_view length,
                            std::u16string_view section, std::u16string_view material) {
  // The %s arguments must be null-terminated, which a view does not guarantee, hence the copies.
  const std::u16string z(zLine), f(fuse), n(nominal), l(length), s(section), m(material);
  std::u16string caption;
  if (limitType == kSetL) caption = platform::FormatW(u"LIMIT = %s, %s, %s", l.c_str(), s.c_str(), m.c_str());
  if (limitType == kSetZ) {
    caption = platform::FormatW(u"LIMIT = %s, %s, %s, %s", z.c_str(), f.c_str(), n.c_str(), s.c_str());
  }
  if (caption.size() > 199) caption.resize(199);
  return caption;
}

float HighRangeCurrentThreshold(int limitType) {
  return (limitType == kSetZ || limitType == kSetL) ? 0.2f : 10.0f;
}

int PassOutcome(float current, float threshold) {
  // A current exactly at the threshold is a full pass.
  return current < threshold ? kOutcomePassLowCurrent : kOutcomePass;
}

std::string_view Rpe4WireStartFrame(int mode, int range) {
  // The four operations as the page has them; this page always runs at 25 A.
  if (mode == 0) return range == 0 ? frames::kRpe4Timed : frames::kRpe4Manual;
  // Taken together, the timed frame goes out when mode and range are both zero or both non-zero.
  return range == 0 ? frames::kRpe4Manual : frames::kRpe4Timed;
}

std::string_view Rpe2WireStartFrame(int mode, int range, bool compensation) {
  if (compensation || mode == 1) return range == 1 ? frames::kRpe2Timed25A : frames::kRpe2Timed200mA;
  return range == 1 ? frames::kRpe2Manual25A : frames::kRpe2Manual200mA;
}

}  // namespace continuity

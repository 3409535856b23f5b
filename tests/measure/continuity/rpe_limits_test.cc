// The RPE limit computations, the verdict by test current and the start
// frames. Expected limits are the bit patterns of the formulas worked out
// step by step in single precision.
#include "measure/continuity/rpe_limits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace continuity {
namespace {

// Comparing bit patterns rather than values makes a difference in the last place of a float fail,
// which a tolerance would let through.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The limit follows length over area: copper at 2.0 / 1.5 times about 0.01713 gives 0.02284, and
// at 10 / 2.5 it gives about 0.0685 ohm.
TEST(RpeConductorLimit, MatchesTheSinglePrecisionFormula) {
  struct Case {
    float length, area;
    int material;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {2.0f, 1.5f, kCopper, 0x3cbb143c},      // about 0.02284 ohm
      {2.0f, 1.5f, kAluminium, 0x3d1d0345},   // about 0.03833 ohm
      {10.0f, 2.5f, kCopper, 0x3d8c4f2e},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(ConductorLimit(c.length, c.area, c.material)), c.bits)
        << c.length << " m of " << c.area << " mm2, material " << c.material;
  }
}

// 0.1 m of 630 mm2 copper works out near 0.0000027 ohm, so the floor of 0.001 takes over. An
// unknown material ends on the same floor.
TEST(RpeConductorLimit, NeverGoesBelowTheLowestLimit) {
  EXPECT_EQ(ConductorLimit(0.1f, 630.0f, kCopper), 0.001f);
  EXPECT_EQ(ConductorLimit(2.0f, 1.5f, 7), 0.001f) << "an unknown material has no resistivity";
}

TEST(RpeFuseLimit, MatchesTheSinglePrecisionFormula) {
  struct Case {
    int fuse;
    float in, z, u0;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {kFuseB, 16.0f, 0.1f, 230.0f, 0x3f90d76e},  // Ia = 80 A, about 1.1316 ohm
      {kFuseB, 16.0f, 0.1f, 240.0f, 0x3f9760d9},
      {kFuseB, 16.0f, 0.1f, 220.0f, 0x3f8a4e03},
      {kFusegG, 100.0f, 0.1f, 230.0f, 0x3d58977d},  // k = 9.8, Ia = 980 A
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(FuseLimit(c.fuse, c.in, c.z, c.u0)), c.bits) << "fuse type " << c.fuse << " In " << c.in;
  }
  EXPECT_EQ(FuseTripFactor(kFusegG, 100.0f) * 100.0f, 980.0f);
}

// At 13 A the bracket is 218.5 / 156 - 0.2, about 1.2, so K and D are compared well above the
// floor, where a different trip factor would show.
TEST(RpeFuseLimit, KTripsLikeDAndANegativeResultEndsAtTheLowestLimit) {
  EXPECT_EQ(FuseLimit(kFuseK, 13.0f, 0.2f, 230.0f), FuseLimit(kFuseD, 13.0f, 0.2f, 230.0f));
  // 0.95 x 230 / 384 - 2.0 is negative.
  EXPECT_EQ(FuseLimit(kFuseD, 32.0f, 2.0f, 230.0f), 0.001f);
  // An unknown nominal voltage reads as 1 V.
  EXPECT_EQ(NominalVoltageOf(9), 1.0f);
  // With 1 V the term 0.95 / 80 is smaller than the 0.1 ohm line, so an unknown voltage setting
  // yields the strictest limit.
  EXPECT_EQ(FuseLimit(kFuseB, 16.0f, 0.1f, NominalVoltageOf(9)), 0.001f);
}

// The setting holds an index into this order, so reordering the voltages would change the meaning
// of values already stored.
TEST(RpeNominalVoltage, StoredOrderIsNotTheButtonOrder) {
  const float volts[] = {230, 240, 110, 115, 120, 133, 220};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(NominalVoltageOf(i), volts[i]) << "setting " << i;
}

// SET Z leaves out length and material, SET L leaves out the limit value and the fuse, and the
// standard limit has no caption whatever texts are passed.
TEST(RpeLimitCaption, OrdersItsPartsByLimitType) {
  EXPECT_EQ(LimitCaption(kSetZ, u"0.100 \u03A9", u"MCB B", u"16 A", u"2.0 m", u"1.5 mm2", u"Cu"),
            u"LIMIT = 0.100 \u03A9, MCB B, 16 A, 1.5 mm2");
  EXPECT_EQ(LimitCaption(kSetL, u"0.100 \u03A9", u"MCB B", u"16 A", u"2.0 m", u"1.5 mm2", u"Cu"),
            u"LIMIT = 2.0 m, 1.5 mm2, Cu");
  EXPECT_EQ(LimitCaption(kStandardLimit, u"a", u"b", u"c", u"d", u"e", u"f"), u"");
}

// The threshold itself counts as enough current: 10 A for the standard limit, 0.2 A for SET Z and
// SET L.
TEST(RpeVerdict, TheTestCurrentDecidesBetweenOkAndOks) {
  struct Case {
    int limitType;
    float current;
    int outcome;
  };
  const Case cases[] = {
      {kStandardLimit, 9.9f, kOutcomePassLowCurrent}, {kStandardLimit, 10.0f, kOutcomePass},
      {kSetZ, 0.19f, kOutcomePassLowCurrent},         {kSetZ, 0.2f, kOutcomePass},
      {kSetL, 0.19f, kOutcomePassLowCurrent},         {kSetL, 0.2f, kOutcomePass},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassOutcome(c.current, HighRangeCurrentThreshold(c.limitType)), c.outcome)
        << "limit type " << c.limitType << " at " << c.current << " A";
  }
}

// The number after the colons is the sum of the characters before it, modulo 256: ">01S110::" adds
// up to 504, hence 248. In the 2-wire frames the middle digit follows the range, and the last
// digit is 4 for timed mode or for compensation.
TEST(RpeStartFrames, ByModeRangeAndCompensation) {
  EXPECT_EQ(Rpe4WireStartFrame(0, 1), ">01S110::248\r\n");
  EXPECT_EQ(Rpe4WireStartFrame(1, 1), ">01S114::252\r\n");
  EXPECT_EQ(Rpe4WireStartFrame(0, 0), ">01S114::252\r\n");
  EXPECT_EQ(Rpe4WireStartFrame(1, 0), ">01S110::248\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(0, 0, false), ">01S000::246\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(0, 1, false), ">01S010::247\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(1, 0, false), ">01S004::250\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(1, 1, false), ">01S014::251\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(0, 1, true), ">01S014::251\r\n");
  EXPECT_EQ(Rpe2WireStartFrame(0, 0, true), ">01S004::250\r\n");
}

}  // namespace
}  // namespace continuity

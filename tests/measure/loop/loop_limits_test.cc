// The protective-device rules of the loop test. Expected currents and times
// are the bit patterns of the formulas worked out operation by operation in
// single precision (the breaker fits in double, kept as a float).
#include "measure/loop/loop_limits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace loop {
namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(LoopShortCircuitCurrent, WorkedExamplesBitForBit) {
  // 1.05 x 230 / 1 ohm; the L-L loop doubles it.
  EXPECT_EQ(Bits(IpscMax(230.0f, 1.0f, kBoardLN)), 0x43717fffu);  // 241.49998 A
  EXPECT_EQ(Bits(IpscMax(230.0f, 1.0f, kAdapterLPE)), 0x43717fffu);
  EXPECT_EQ(Bits(IpscMax(230.0f, 1.0f, kBoardLL)), 0x43f17fffu);  // 482.99997 A
  EXPECT_EQ(Bits(IpscMax(230.0f, 1.0f, kAdapterLL)), 0x43f17fffu);
  // L-L, R 1 ohm, X 0: Zhot 1.5 ohm, 0.95 x (230 / 0.57735) / 1.5.
  EXPECT_EQ(HotLoopImpedance(1.0f, 0.0f), 1.5f);
  EXPECT_EQ(Bits(IpscMin(230.0f, 1.0f, 0.0f, kBoardLL)), 0x437c4d5bu);  // 252.30217 A
  EXPECT_FLOAT_EQ(HotLoopImpedance(2.0f, 4.0f), 5.0f);
}

TEST(LoopShortCircuitCurrent, VoltageFactorsAndNominalVoltages) {
  struct Case {
    int setting;
    float volts;
  };
  const Case cases[] = {{0, 230}, {1, 240}, {2, 110}, {3, 115}, {4, 120}, {5, 133}, {6, 220}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(NominalVoltageOf(c.setting), c.volts) << "setting " << c.setting;
    // Every nominal voltage of the list lies outside 253-360 V.
    EXPECT_EQ(VoltageFactor(NominalVoltageOf(c.setting), 1), 1.05f);
    EXPECT_EQ(VoltageFactor(NominalVoltageOf(c.setting), 0), 0.95f);
  }
  EXPECT_EQ(VoltageFactor(300.0f, 1), 1.10f);
  EXPECT_EQ(VoltageFactor(300.0f, 0), 1.00f);
  EXPECT_EQ(VoltageFactor(253.0f, 1), 1.05f) << "the band's ends belong to the lower factors";
  EXPECT_EQ(VoltageFactor(360.0f, 0), 0.95f);
}

TEST(LoopTripTime, BreakerCurvesAndFuseTables) {
  struct Case {
    int device;
    float in, current;
    std::uint32_t bits;
    const char* what;
  };
  const Case cases[] = {
      {kMcbB, 16, 80.0f, Bits(0.1f), "M = 5.0 reaches the magnetic threshold"},
      {kMcbB, 16, 79.9f, 0x41063907u, "M just below 5: the thermal fit, about 8.39 s"},
      {kMcbB, 16, 1.45f * 16, 0x45610dfau, "M = 1.45: about 3600 s"},
      {kMcbB, 16, 2.55f * 16, 0x426ff37eu, "M = 2.55: about 60 s"},
      {kMcbC, 16, 160.0f, Bits(0.1f), "C threshold 10"},
      {kMcbC, 16, 80.0f, 0x4105e9d3u, "C at M = 5, below its threshold 10: about 8.37 s"},
      {kMcbK, 10, 100.0f, 0x4087af4du, "K at M = 10 follows its own fit: about 4.24 s"},
      {kMcbD, 1, 20.0f, Bits(0.1f), "D threshold 20"},
      {kMcbK, 10, 144.0f, Bits(0.1f), "K at M = 14.4"},
      {kFusegG, 16, 150.0f, Bits(0.1f), "gG 16 A at I01"},
      {kFusegG, 16, 1.0e6f, Bits(0.1f), "far above I01"},
      {kFusegG, 16, 129.0f, 0x3e4ccccc, "exactly I02 belongs to the 0.1-0.2 s segment: just under 0.2 s"},
      {kFusegG, 16, 120.0f, 0x3e96e7c0u, "0.2947 s"},
      {kFusegG, 16, 110.0f, 0x3eccccd0u, "exactly I04: the 0.2-0.4 s segment ends a hair above 0.4 s"},
      {kFusegG, 16, 65.4f, 0x409ffffeu, "exactly I5: just under 5 s"},
      {kFusegG, 16, 65.0f, Bits(kNoDisconnectionTime), "below I5"},
      {kFusegG, 16.9f, 120.0f, 0x3e96e7c0u, "In is truncated before the table search"},
      {kFuseaM, 16, 230.0f, 0x3e45bce8u, "aM row 257/228/202/133: about 0.193 s"},
      {kFusegM, 16, 1000.0f, Bits(kNoDisconnectionTime), "gM has no curve"},
      {kFusegG, 14, 1000.0f, Bits(kNoDisconnectionTime), "no gG row for 14 A"},
      {kFuseaM, 1250, 1.0e6f, Bits(kNoDisconnectionTime), "no aM row for 1250 A"},
      {kFusegG, 0, 1000.0f, Bits(kNoDisconnectionTime), "In 0 matches the zero rows past the table"},
      {9, 16, 1000.0f, Bits(kNoDisconnectionTime), "unknown device"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(TripTime(c.device, c.in, c.current)), c.bits) << c.what;
  }
  EXPECT_EQ(TripTime(kMcbB, 0.0f, 0.0f), kNoDisconnectionTime) << "M is no number";
  EXPECT_EQ(TripTime(kMcbB, 16.0f, std::numeric_limits<float>::infinity()), 0.1f);
  EXPECT_EQ(TripTime(kFusegG, 16.0f, std::numeric_limits<float>::infinity()), 0.1f);
}

TEST(LoopTables, FuseTablesAndListsAgree) {
  // The aM table's In column is exactly the aM list; every gG nominal current
  // has its row; rows past the last entry are zero.
  const auto& am = AmFuseTable();
  const auto& amList = NominalCurrents(kFuseaM);
  ASSERT_EQ(amList.size(), 23u);
  for (std::size_t i = 0; i < 50; ++i) {
    if (i < amList.size()) {
      EXPECT_EQ(static_cast<float>(am[i].in), amList[i]);
      EXPECT_GT(am[i].i01, am[i].i02);
      EXPECT_GT(am[i].i04, am[i].i5);
    } else {
      EXPECT_EQ(am[i].in, 0);
      EXPECT_EQ(am[i].i01, 0.0f);
    }
  }
  const auto& gg = GgFuseTable();
  EXPECT_EQ(gg[26].in, 1250);
  EXPECT_EQ(gg[27].in, 0);
  for (float in : NominalCurrents(kFusegG)) {
    EXPECT_NE(TripTime(kFusegG, in, 1.0e6f), kNoDisconnectionTime) << "gG " << in << " A has a row";
  }
  EXPECT_EQ(NominalCurrents(kMcbB).size(), 10u);
  EXPECT_EQ(NominalCurrents(kMcbC).size(), 15u);
  EXPECT_EQ(NominalCurrents(kFusegM).size(), 24u);
  EXPECT_TRUE(NominalCurrents(7).empty());
  EXPECT_EQ(BreakingCapacities().size(), 10u);
  EXPECT_EQ(CableSections().size(), 20u);
}

TEST(LoopFactors, ConductorAndTime) {
  struct Case {
    int material, insulation;
    float k;
  };
  const Case cases[] = {{0, 0, 115}, {0, 1, 135}, {0, 2, 143}, {1, 0, 76},  {1, 1, 87},
                        {1, 2, 94},  {2, 0, 1},   {0, 3, 1},   {-1, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(ConductorFactor(c.material, c.insulation), c.k);
  EXPECT_EQ(MaxTripTimeOf(0), 0.1f);
  EXPECT_EQ(MaxTripTimeOf(1), 0.2f);
  EXPECT_EQ(MaxTripTimeOf(2), 0.4f);
  EXPECT_EQ(MaxTripTimeOf(3), 5.0f);
  EXPECT_EQ(MaxTripTimeOf(4), 1.0f);
}

LoopSelection Selection(int limitType, int mode = kBoardLN) {
  LoopSelection s;
  s.mode = mode;
  s.limitType = limitType;
  s.device = kMcbB;
  s.nominalCurrent = 16;
  s.breakingCapacityKa = 6;
  s.section = 1.5f;
  s.conductors = 1;
  s.material = 0;
  s.insulation = 0;
  s.tripTimeSetting = 2;  // 0.4 s
  s.nominalVoltage = 230;
  return s;
}

TEST(LoopVerdictRules, EveryLimitType) {
  struct Case {
    LoopSelection s;
    float z, r, x;
    bool hasVerdict, pass;
    const char* what;
  };
  // Z for a given Ipsc_max on L-N: 1.05 x 230 / Ipsc.
  const float zFor5999 = 1.05f * 230.0f / 5999.0f;
  const float zFor6000 = 1.05f * 230.0f / 6000.0f;
  LoopSelection gm = Selection(kLimitTripCurrent);
  gm.device = kFusegM;
  LoopSelection i2tThick = Selection(kLimitI2t);
  i2tThick.section = 16;
  LoopSelection fuse = Selection(kLimitUt, kBoardLPE);
  fuse.device = kFusegG;
  // A trip time equal to t_max passes: the breaker's magnetic trip and a
  // fuse at or above its 0.1 s current, both judged against 0.1 s.
  LoopSelection mcbAt01 = Selection(kLimitTripCurrent);
  mcbAt01.tripTimeSetting = 0;
  LoopSelection fuseAt01 = Selection(kLimitUt, kBoardLPE);
  fuseAt01.device = kFusegG;
  fuseAt01.tripTimeSetting = 0;
  const Case cases[] = {
      {Selection(kLimitOff), 1.0f, 1.0f, 0.0f, false, true, "OFF: no verdict, stored as pass"},
      {Selection(kLimitKa), zFor6000 * 1.0001f, 0, 0, true, true, "kA just under 6000 A"},
      {Selection(kLimitKa), zFor5999, 0, 0, true, IpscMax(230.0f, zFor5999, kBoardLN) < 6000.0f, "kA 5999 A"},
      {Selection(kLimitKa), zFor6000 * 0.9999f, 0, 0, true, false, "kA above 6000 A"},
      {Selection(kLimitKa), 0.0f, 0, 0, true, false, "zero impedance: infinite Ipsc fails kA"},
      // A negative loop gave a negative Ipsc, which passed kA.
      {Selection(kLimitKa), -0.05f, -0.05f, 0, true, false, "negative impedance: no bound on Ipsc fails kA"},
      // 241.5 A on B 16 (M 15): 0.1 s; 241.5^2 x 0.1 = 5832 < 29756.25.
      {Selection(kLimitI2t), 1.0f, 1.0f, 0, true, true, "I2t within the Cu/PVC 1.5 mm2 bound"},
      // 48.3 A (M 3.02): about 27 s; 2333 x 27 > 29756.
      {Selection(kLimitI2t), 5.0f, 5.0f, 0, true, false, "I2t above the bound"},
      {i2tThick, 5.0f, 5.0f, 0, true, true, "a 16 mm2 cable carries it"},
      {Selection(kLimitI2t), 0.0f, 0, 0, true, false, "zero impedance: infinite product"},
      // Ipsc_min = 0.95 x 230 / 1.5 = 145.7 A: M 9.1 on B, 0.1 s.
      {Selection(kLimitTripCurrent), 1.0f, 1.0f, 0, true, true, "trip current: 0.1 s within 0.4 s"},
      // R 2: 72.8 A, M 4.55: thermal fit, seconds.
      {Selection(kLimitTripCurrent), 2.0f, 2.0f, 0, true, false, "trip current: thermal region fails 0.4 s"},
      {Selection(kLimitTripCurrent), 0.0f, 0.0f, 0.0f, true, true, "zero hot impedance: 0.1 s passes"},
      {gm, 0.1f, 0.1f, 0, true, false, "gM never disconnects"},
      // gG 16, Ipsc_min 145.7 A: between 150 and 129 A, about 0.12 s.
      {fuse, 1.0f, 1.0f, 0, true, true, "Ut on a gG fuse"},
      {Selection(7), 1.0f, 1.0f, 0, false, false, "unknown limit type"},
      // 145.7 A on B 16 (M 9.1, at or above 5 x In): 0.1 s, t_max 0.1 s.
      {mcbAt01, 1.0f, 1.0f, 0, true, true, "trip current: 0.1 s within 0.1 s"},
      // gG 16 at 291 A, above its 150 A of 0.1 s: 0.1 s, t_max 0.1 s.
      {fuseAt01, 0.5f, 0.5f, 0, true, true, "Ut on a gG fuse: 0.1 s within 0.1 s"},
  };
  for (const Case& c : cases) {
    const LoopVerdict v = EvaluateLoop(c.s, c.z, c.r, c.x);
    EXPECT_EQ(v.hasVerdict, c.hasVerdict) << c.what;
    EXPECT_EQ(v.pass, c.pass) << c.what;
  }
}

TEST(LoopVerdictRules, ShownCurrentByLimitType) {
  // OFF shows Un / Z without factors; kA and I2t Ipsc_max; the time limits
  // Ipsc_min from R and X (not from Z).
  EXPECT_EQ(EvaluateLoop(Selection(kLimitOff), 2.0f, 9.0f, 9.0f).ipsc, 115.0f);
  EXPECT_EQ(EvaluateLoop(Selection(kLimitKa, kBoardLL), 1.0f, 9.0f, 9.0f).ipsc, IpscMax(230, 1, kBoardLL));
  EXPECT_EQ(EvaluateLoop(Selection(kLimitI2t), 1.0f, 9.0f, 9.0f).ipsc, IpscMax(230, 1, kBoardLN));
  EXPECT_EQ(Bits(EvaluateLoop(Selection(kLimitTripCurrent, kBoardLL), 5.0f, 1.0f, 0.0f).ipsc), 0x437c4d5bu);
  EXPECT_EQ(Bits(EvaluateLoop(Selection(kLimitUt, kBoardLL), 5.0f, 1.0f, 0.0f).ipsc), 0x437c4d5bu);
  EXPECT_FALSE(EvaluateLoop(Selection(9), 1.0f, 1.0f, 0.0f).known);
  // A nominal current of 0 with no current: no number, so fail.
  LoopSelection none = Selection(kLimitTripCurrent);
  none.nominalCurrent = 0;
  none.nominalVoltage = 0;
  EXPECT_FALSE(EvaluateLoop(none, 1.0f, 1.0f, 0.0f).pass);
}

TEST(LoopTexts, SummaryModeTablesAndFrames) {
  EXPECT_EQ(LimitSummary(kLimitI2t, u"PROT.", u"B", u"16 A", u"Cu", u"PVC", u"1.5 mm2", u"1"),
            u"PROT. = B, 16 A, Cu, PVC, 1.5 mm2, 1");
  EXPECT_EQ(LimitSummary(kLimitKa, u"PROT.", u"gG", u"16 A", u"x", u"x", u"x", u"x"), u"PROT. = gG, 16 A");
  EXPECT_EQ(LimitSummary(kLimitOff, u"100%s", u"%d", u"", u"", u"", u"", u""), u"100%s = %d, ")
      << "texts are arguments, never formats";
  const std::u16string longText(300, u'x');
  EXPECT_EQ(LimitSummary(kLimitI2t, longText, u"B", u"", u"", u"", u"", u"").size(), kLimitSummaryMax);

  struct ModeCase {
    int mode, caption, title, voltageCaption;
    float voltageMax;
    std::string_view subMode, start;
  };
  const ModeCase modes[] = {
      {4, 71, 105, 111, 460, ">01S593::007\r\n", ">01S503::254\r\n"},
      {5, 72, 106, 112, 265, ">01S590::004\r\n", ">01S500::251\r\n"},
      {14, 73, 107, 113, 265, ">01S591::005\r\n", ">01S501::252\r\n"},
      {11, 74, 108, 111, 460, "", ""},
      {12, 75, 109, 112, 265, "", ""},
      {13, 76, 110, 113, 265, "", ""},
      {3, 0, 0, 0, 0, "", ""},
  };
  for (const ModeCase& m : modes) {
    const ModeTexts t = TextsOfMode(m.mode);
    EXPECT_EQ(t.caption, m.caption) << "mode " << m.mode;
    EXPECT_EQ(t.title, m.title) << "mode " << m.mode;
    EXPECT_EQ(t.voltageCaption, m.voltageCaption) << "mode " << m.mode;
    EXPECT_EQ(t.voltageMax, m.voltageMax) << "mode " << m.mode;
    EXPECT_EQ(SubModeFrame(m.mode), m.subMode) << "mode " << m.mode;
    EXPECT_EQ(StartFrame(m.mode), m.start) << "mode " << m.mode;
  }
  EXPECT_EQ(NominalVoltageCaption(5), u"Un: 133 V");
  EXPECT_EQ(NominalVoltageCaption(7), u"");
  EXPECT_EQ(TripTimeText(2), u"0.4 s");
  EXPECT_EQ(TripTimeText(4), u"");
  EXPECT_EQ(InsulationText(2), u"XLPE/EPR");
  EXPECT_EQ(DeviceCaptionTextId(kFusegM), 0);
  EXPECT_EQ(DeviceCaptionTextId(kFuseaM), 125);
  EXPECT_TRUE(OffersUt(13));
  EXPECT_TRUE(OffersUt(14));
  EXPECT_FALSE(OffersUt(4));
}

}  // namespace
}  // namespace loop

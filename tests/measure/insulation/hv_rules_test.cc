// The HV flash test's plain rules: modes, frames, probes, the safety
// threshold, function codes and the timing a save records.
#include "measure/insulation/hv_rules.h"

#include <gtest/gtest.h>

namespace insulation {
namespace {

// Covers the decisions behind an HV test as plain input and output tables: which frames go to the
// board, which probe and caption apply, how the reading is judged, and which code and times a save
// records. Mode and characteristic are the common keys; the modes in use are 0, 9, 10, 17 and 18,
// and others yield an empty frame, a zero code or no caption. Characteristic 0 selects APP and the
// rest REAL. The timing cases matter to the stored record, since a ramp's rising time and its
// duration are settled together.
TEST(HvFrames, StartFrameByModeAndCharacteristic) {
  const struct {
    int mode, characteristic, volts;
    const char* frame;
  } cases[] = {
      {0, 0, 500, ">01S700:500:146\r\n"},   {0, 1, 500, ">01S704:500:150\r\n"},
      {9, 0, 1000, ">01S703:1000:193\r\n"}, {9, 1, 1000, ">01S703:1000:193\r\n"},
      {10, 0, 500, ">01S702:500:148\r\n"},  {10, 1, 500, ">01S706:500:152\r\n"},
      {17, 0, 5100, ">01S702:5100:197\r\n"}, {17, 1, 5100, ">01S706:5100:201\r\n"},
      {18, 0, 500, ">01S707:500:153\r\n"},  {18, 1, 500, ">01S708:500:154\r\n"},
      {18, 3, 500, ">01S708:500:154\r\n"},  // any non-zero characteristic is REAL
      {7, 0, 500, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HvStartFrame(c.mode, c.characteristic, c.volts), c.frame) << "mode " << c.mode << " char "
                                                                         << c.characteristic;
  }
}

TEST(HvFrames, PreparationAndLimitFrames) {
  // Both fields between the colons are empty, yet the checksum still counts the two colons: the
  // bytes add up to 508, and 508 - 256 = 252.
  EXPECT_EQ(HvPreparationFrame(10), ">01P702::252\r\n");
  EXPECT_EQ(HvPreparationFrame(17), ">01P701::251\r\n");
  for (int mode : {0, 9, 18, 5}) EXPECT_TRUE(HvPreparationFrame(mode).empty()) << mode;
  EXPECT_EQ(HvLimitFrame(5.0f), ">01P700:5:047\r\n");
  EXPECT_EQ(HvLimitFrame(110.0f), ">01P700:110:140\r\n");
  // The limit is rounded and not cut, so 9.6 mA goes out as 10.
  EXPECT_EQ(HvLimitFrame(9.6f), ">01P700:10:091\r\n") << "no decimals";
}

TEST(HvModes, CaptionsAndValidity) {
  const struct {
    int mode, textId;
    const char16_t* suffix;
  } cases[] = {{0, 64, u""}, {9, 70, u""}, {10, 77, u" 75%"}, {17, 77, u" 50%"}, {18, 376, u""}, {7, 0, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(HvModeCaptionOf(c.mode).textId, c.textId) << c.mode;
    EXPECT_EQ(HvModeCaptionOf(c.mode).suffix, c.suffix) << c.mode;
    // A mode is valid exactly when it has a caption text, so a new mode needs both.
    EXPECT_EQ(IsHvMode(c.mode), c.textId != 0) << c.mode;
  }
}

TEST(HvProbe, BandBoundariesAndGaps) {
  // The bands include both ends and leave gaps between them: 800 V still takes probe 1 and 810 V
  // takes probe 2, but 805 V belongs to neither and gives 0, as do voltages below 250 or above
  // 5100.
  const std::pair<float, int> cases[] = {{249.0f, 0}, {250.0f, 1},  {800.0f, 1},  {805.0f, 0},
                                         {810.0f, 2}, {2500.0f, 2}, {2505.0f, 0}, {2510.0f, 3},
                                         {5100.0f, 3}, {5101.0f, 0}, {0.0f, 0}};
  for (auto [volts, probe] : cases) EXPECT_EQ(HvProbeFor(volts), probe) << volts << " V";
}

// The safety input guarded a test at the 1000 V preset too; it guards the
// tests above 1000 V only.
TEST(HvSafetyThreshold, AboveThousandVoltsOnly) {
  const std::pair<float, bool> cases[] = {{990.0f, false}, {999.0f, false}, {1000.0f, false},
                                          {1001.0f, true}, {5100.0f, true}};
  for (auto [volts, guarded] : cases) EXPECT_EQ(IsAbove1000V(volts), guarded) << volts << " V";
}

// The current is judged as a maximum on the reading itself, not on the
// whole milliamperes the page shows: 1.4 mA is above a 1 mA limit.
TEST(HvCurrentVerdict, AMaximumOnTheUnroundedReading) {
  // A reading equal to the limit passes; 1.01 against 1 already fails, though both would show as 1
  // mA.
  const struct {
    float current, limit;
    bool within;
  } cases[] = {{0.0f, 1.0f, true},   {1.0f, 1.0f, true},    {1.01f, 1.0f, false}, {1.4f, 1.0f, false},
               {12.5f, 1.0f, false}, {115.0f, 110.0f, false}, {9.99f, 10.0f, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(HvCurrentWithinLimit(c.current, c.limit), c.within) << c.current << " mA against " << c.limit << " mA";
  }
}

TEST(HvFunctionCode, ByModeAndCharacteristic) {
  const struct {
    // Both ramp modes share a code per characteristic, 221 for REAL and 223 for APP. Modes 9 and
    // 18 have one code whatever the characteristic, and an unknown mode gives 0.
    int mode, itchar, code;
  } cases[] = {{0, 1, 220}, {0, 0, 222}, {10, 1, 221}, {17, 1, 221}, {10, 0, 223}, {17, 0, 223},
               {9, 0, 224}, {9, 1, 224}, {18, 0, 225}, {18, 1, 225}, {5, 0, 0},    {5, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(HvVistornCode(c.mode, c.itchar), c.code) << c.mode << "/" << c.itchar;
}

TEST(HvSaveTiming, RisingTimeAndDuration) {
  const struct {
    int mode;
    bool measuredStart;
    int duration;
    bool timeout;
    int rising, saved;
  } cases[] = {
      {10, true, 4, false, 5, 4},   {10, true, 5, false, 5, 5},  {10, true, 6, false, 5, 7},
      {10, true, 3, true, 5, 4},    {17, true, 6, false, 6, 6},  {17, true, 7, false, 6, 8},
      {17, true, 2, true, 6, 3},    {10, false, 9, true, 0, 9},  {17, false, 9, false, 0, 9},
      {0, true, 9, true, 0, 9},     {18, true, 1, false, 0, 1},  {9, true, 12, false, 0, 12},
  };
  for (const auto& c : cases) {
    const HvSaveTiming t = HvSaveTimingOf(c.mode, c.measuredStart, c.duration, c.timeout);
    EXPECT_EQ(t.risingTime, c.rising) << "mode " << c.mode << " duration " << c.duration;
    EXPECT_EQ(t.duration, c.saved) << "mode " << c.mode << " duration " << c.duration;
  }
}

platform::SystemTime At(int hour, int minute, int second) {
  // Zeroing the structure first gives the fields not set here a defined value; the date is fixed,
  // so two results differ in time of day alone.
  platform::SystemTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = 14;
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

TEST(HvSaveTiming, DurationInWholeSecondsAndZeroWhenTheClockWentBack) {
  EXPECT_EQ(HvDurationSeconds(At(10, 0, 0), At(10, 0, 7)), 7);
  // The difference carries across minutes and hours: from 10:59:50 to 12:00:05 is one hour and 15
  // s, 3615 in all.
  EXPECT_EQ(HvDurationSeconds(At(10, 59, 50), At(12, 0, 5)), 3615);
  EXPECT_EQ(HvDurationSeconds(At(10, 0, 7), At(10, 0, 0)), 0) << "stop before start";
}

}  // namespace
}  // namespace insulation

// The power rules: frames, display ranges, events and EXIT.
#include "measure/power/power_rules.h"

#include <gtest/gtest.h>

#include "instrument/board_protocol.h"

namespace power {
namespace {

TEST(PowerFrames, PolarityPicksTheStartFrameAndEveryFrameCarriesItsChecksum) {
  EXPECT_EQ(StartFrame(0), ">01S802::000\r\n");
  EXPECT_EQ(StartFrame(1), ">01S800::254\r\n");
  for (std::string_view f : {frames::kStartPolarity0, frames::kStartPolarity1, frames::kReadRequest, frames::kEnd}) {
    const std::string frame(f);
    // The frame is cut after its last colon and built again; equality means that the checksum
    // digits and the line end are the ones BuildBoardFrame produces.
    EXPECT_EQ(instrument::BuildBoardFrame(frame.substr(0, frame.rfind(':') + 1)), frame);
  }
}

TEST(PowerDisplays, RangesOfEachQuantity) {
  struct Case {
    int code;
    float minimum, maximum;
    int unitType;
    std::vector<float> bounds;
    std::vector<int> units;
  };
  // The bounds are listed as from and to in pairs, so 800 has three ranges, 0 to 100, 101 to 1000
  // and 1010 to 5060. For 805 minimum and maximum are in mA but the bounds in A: 0.25 mA is
  // 0.00025 A and 10000 mA is 10 A.
  const Case cases[] = {
      {800, 0, 5060, 2, {0, 100, 101, 1000, 1010, 5060}, {9, 9, 10}},
      {801, 0, 5060, 2, {0, 100, 101, 1000, 1001, 5060}, {2, 2, 8}},
      {802, 0, 1, 66, {0, 1}, {12}},
      {803, 195, 253, 0, {195, 253}, {0}},
      {804, 0, 20, 3, {0, 0.99f, 1, 20}, {3, 3}},
      {805, 0.25f, 10000, 5, {0.00025f, 0.0200001f, 0.0200001f, 0.0500001f, 0.0500001f, 1.0000001f, 1.0000001f, 10}, {5, 5, 3, 3}},
  };
  for (const Case& c : cases) {
    const FieldDisplay d = DisplayOf(c.code);
    EXPECT_EQ(d.minimum, c.minimum) << c.code;
    EXPECT_EQ(d.maximum, c.maximum) << c.code;
    EXPECT_EQ(d.unitType, c.unitType) << c.code;
    std::vector<float> bounds;
    std::vector<int> units;
    // Flattening the ranges lets one vector comparison check their number, order and bounds
    // together.
    for (const DisplayRange& r : d.ranges) {
      bounds.push_back(r.from);
      bounds.push_back(r.to);
      units.push_back(r.unitType);
    }
    EXPECT_EQ(bounds, c.bounds) << c.code;
    EXPECT_EQ(units, c.units) << c.code;
  }
  EXPECT_EQ(DisplayOf(805).ranges[0].scale, 0.001f) << "IPE in mA up to 0.05 A";
  EXPECT_EQ(DisplayOf(800).ranges[2].scale, 1000.0f) << "kVA from 1010 VA";
}

TEST(PowerEvents, EachEventInTheOrderThePageActs) {
  struct Case {
    int code;
    int text;
    bool before, stops, after, alarm, warn, endWarn, timeout;
  };
  // A message can come before the stop, as for 804, or after it, as for 800. Codes without an
  // action of their own, here 0 and 806, start the time-out just as 803 does.
  const Case cases[] = {
      {800, 237, false, true, true, false, false, false, false},
      {801, 0, false, true, true, true, false, false, false},
      {802, 0, false, false, false, false, true, false, false},
      {804, 236, true, true, false, false, false, false, false},
      {805, 0, false, false, false, false, false, true, false},
      {803, 0, false, false, false, false, false, false, true},
      {806, 0, false, false, false, false, false, false, true},
      {0, 0, false, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    const PowerEventAction a = PowerEventOf(c.code);
    EXPECT_EQ(a.warningTextId, c.text) << c.code;
    EXPECT_EQ(a.messageShownBeforeStop, c.before) << c.code;
    EXPECT_EQ(a.stops, c.stops) << c.code;
    EXPECT_EQ(a.messageShownAfterStop, c.after) << c.code;
    EXPECT_EQ(a.peAlarm, c.alarm) << c.code;
    EXPECT_EQ(a.startsPeWarning, c.warn) << c.code;
    EXPECT_EQ(a.endsPeWarning, c.endWarn) << c.code;
    EXPECT_EQ(a.startsTimeout, c.timeout) << c.code;
  }
}

TEST(PowerExitTest, OtherTabFirstThenTheAutoModes) {
  // With another tab open the auto modes do not matter: both are set here and the measurement tab
  // still comes first.
  EXPECT_EQ(PowerExitOf(false, true, true), PowerExit::CheckMeasurementTab);
  EXPECT_EQ(PowerExitOf(true, true, false), PowerExit::LeaveAutoRun);
  EXPECT_EQ(PowerExitOf(true, false, true), PowerExit::LeaveAutoEdit);
  EXPECT_EQ(PowerExitOf(true, false, false), PowerExit::NotHandled);
}

TEST(PowerTimes, MinutesAndSecondsWithLeadingZeros) {
  EXPECT_EQ(MinutesSeconds(30), u"00:30");
  // Both parts are padded to two digits, and 3599 s, the largest value tried, still fits: 59 × 60
  // + 59.
  EXPECT_EQ(MinutesSeconds(600), u"10:00");
  EXPECT_EQ(MinutesSeconds(3599), u"59:59");
}

}  // namespace
}  // namespace power

// The earth resistance rules: currents and frames, limits, display ranges,
// the countdown, the status codes and EXIT.
#include "measure/earth/ra_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "instrument/board_protocol.h"

namespace earth {
namespace {

// Checks the functions that turn a current index, a voltage index, a status code or a set of page
// flags into what the earth resistance page shows, sends or does. The current index is the shared
// key: the same seven positions select the button, start frame, limit and selection display, so a
// change to their order touches three tables here. Frames are compared with literal text and then
// rebuilt with BuildBoardFrame, which ties their checksums to the board protocol. Lookups that can
// refuse their input are asserted to hold a result before it is read.
TEST(RaNominalCurrents, EachIndexHasItsButtonControlFrameAndCaption) {
  struct Case {
    int index, mA;
    const char16_t* button;
    const char16_t* control;
    int menuId;
    const char* frame;
    const char16_t* caption;
  };
  // Rows follow the index, not the size of the current: 650 mA sits last at 6, after 1000 mA,
  // although its menu id 1049 falls between theirs for 500 and 1000 mA. Sorting them would also
  // shift the limits and displays, which are looked up by the same index.
  const Case cases[] = {
      {0, 10, u"IN10", u"RALIM10", 10, ">01S502:10:094\r\n", u"10 mA"},
      {1, 30, u"IN30", u"RALIM30", 1045, ">01S502:30:096\r\n", u"30 mA"},
      {2, 100, u"IN100", u"RALIM100", 1046, ">01S502:100:142\r\n", u"100 mA"},
      {3, 300, u"IN300", u"RALIM300", 1047, ">01S502:300:144\r\n", u"300 mA"},
      {4, 500, u"IN500", u"RALIM500", 1048, ">01S502:500:146\r\n", u"500 mA"},
      {5, 1000, u"IN1000", u"RALIM1000", 1050, ">01S502:1000:190\r\n", u"1000 mA"},
      {6, 650, u"IN650", u"RALIM650", 1049, ">01S502:650:152\r\n", u"650 mA"},
  };
  for (const Case& c : cases) {
    const auto row = NominalCurrentOf(c.index);
    ASSERT_TRUE(row) << c.index;
    EXPECT_EQ(row->milliampere, c.mA);
    EXPECT_EQ(std::u16string(row->button), c.button);
    EXPECT_EQ(std::u16string(row->limitControl), c.control);
    EXPECT_EQ(row->menuId, c.menuId);
    EXPECT_EQ(row->startFrame, c.frame);
    EXPECT_EQ(std::u16string(row->caption), c.caption);
    // The table's checksums are the frame's own.
    const std::string frame(row->startFrame);
    // The sum covers the text up to and including the last colon, so the cut keeps that colon and
    // drops the three digits and the line end. For 10 mA the bytes of ">01S502:10:" add up to 606,
    // and 606 mod 256 gives 094.
    EXPECT_EQ(instrument::BuildBoardFrame(frame.substr(0, frame.rfind(':') + 1)), frame);
  }
}

TEST(RaNominalCurrents, AnIndexOutsideTheListSelectsNothing) {
  // 7 is the first index past the seven rows, and the negative values catch a check that looks at
  // the upper end alone.
  for (int index : {-1, 7, 80, std::numeric_limits<int>::min()}) {
    EXPECT_FALSE(NominalCurrentOf(index)) << index;
    EXPECT_FALSE(RaSelectionDisplay(index)) << index;
    // RaLimit returns a plain float, so an unknown index shows up as exactly 0 ohm instead of an
    // empty result.
    EXPECT_EQ(RaLimit(0, index), 0.0f) << index;
  }
}

TEST(RaFrames, ContactVoltageFramesCarryTheirChecksums) {
  EXPECT_EQ(ContactVoltageFrame(0), ">01P501:25.0:190\r\n");
  EXPECT_EQ(ContactVoltageFrame(1), ">01P501:50.0:188\r\n");
  for (std::string_view f : {ContactVoltageFrame(0), ContactVoltageFrame(1), frames::kIdleEnd, frames::kIdleStart,
                             frames::kRunEnd, frames::kReadRequest}) {
    const std::string frame(f);
    EXPECT_EQ(instrument::BuildBoardFrame(frame.substr(0, frame.rfind(':') + 1)), frame) << frame;
  }
  EXPECT_EQ(ContactVoltageLimitText(0), u"> 25 V");
  EXPECT_EQ(ContactVoltageLimitText(1), u"> 50 V");
}

TEST(RaLimits, UlOverNominalCurrentInDoubleKeptAsFloat) {
  struct Case {
    int index;
    double ul25, ul50;
  };
  // The limit in ohm is the contact voltage over the current in ampere, with first argument 0 for
  // 25 V and 1 for 50 V: 25 / 0.03 = 833.33 and 50 / 0.65 = 76.92.
  const Case cases[] = {
      {0, 2500.0, 5000.0},
      {1, 25.0 / 0.03, 50.0 / 0.03},
      {2, 250.0, 500.0},
      {3, 25.0 / 0.3, 50.0 / 0.3},
      {4, 50.0, 100.0},
      {5, 25.0, 50.0},
      {6, 25.0 / 0.65, 50.0 / 0.65},
  };
  for (const Case& c : cases) {
    // Exact equality needs the division done in double and rounded to float once; dividing in
    // float may end in a different last bit.
    EXPECT_EQ(RaLimit(0, c.index), static_cast<float>(c.ul25)) << c.index;
    EXPECT_EQ(RaLimit(1, c.index), static_cast<float>(c.ul50)) << c.index;
  }
  EXPECT_NEAR(RaLimit(0, 1), 833.33f, 0.005f);
  EXPECT_NEAR(RaLimit(1, 1), 1666.67f, 0.005f);
  EXPECT_NEAR(RaLimit(0, 6), 38.46f, 0.005f);
  EXPECT_GT(RaLimit(0, 0), RaRunDisplay().maximum) << "10 mA at 25 V lies above what the box can show";
}

TEST(RaDisplays, SelectionRangesByIndexAndOneSetAfterAStart) {
  struct Case {
    int index;
    float maximum;
    int decimals;
    std::vector<float> bounds;  // from, to of each range
  };
  // Apart from 10 mA, each maximum lies above the 50 V limit of its index, for example 300 over
  // 166.67 at 300 mA. At 10 mA the display ends at 2000 while the limits are 2500 and 5000.
  const Case cases[] = {
      {0, 2000, 0, {0, 2000}},
      {1, 2000, 1, {0, 100, 100.1f, 2000}},
      {2, 2000, 1, {0, 100, 100.1f, 2000}},
      {3, 300, 2, {0, 100, 100.1f, 300}},
      {4, 200, 2, {0, 100, 100.1f, 200}},
      {5, 100, 2, {0, 100}},
      {6, 150, 2, {0, 100, 100.1f, 150}},
  };
  for (const Case& c : cases) {
    const auto d = RaSelectionDisplay(c.index);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->maximum, c.maximum) << c.index;
    EXPECT_EQ(d->decimals, c.decimals) << c.index;
    std::vector<float> bounds;
    // Flattening the ranges into from and to pairs lets one vector comparison check their number,
    // order and bounds together.
    for (const RaRange& r : d->ranges) {
      bounds.push_back(r.from);
      bounds.push_back(r.to);
      // A range carries its own decimals, separate from those of the whole display, and its format
      // has to agree with them.
      EXPECT_EQ(std::u16string(r.format), r.decimals == 1 ? u"%.1f" : u"%.0f");
    }
    EXPECT_EQ(bounds, c.bounds) << c.index;
  }
  const RaDisplay run = RaRunDisplay();
  EXPECT_EQ(run.maximum, 2000.0f);
  ASSERT_EQ(run.ranges.size(), 2u);
  EXPECT_EQ(run.ranges[0].to, 100.0f);
  EXPECT_EQ(run.ranges[1].from, 101.0f) << "100 to 101 ohm is left to the range rule";
}

TEST(RaCountdownTest, WholeSecondsLessThreeAsMinutesAndSeconds) {
  struct Case {
    float v;
    int seconds;
    const char16_t* text;
  };
  // The fraction is dropped and 3 is taken off, so 7.9 gives 4. Seconds are not padded, which
  // makes 62 read 1:2, and minutes run on past the hour, which makes 3660 read 61:0.
  const Case cases[] = {{98.0f, 95, u"1:35"}, {65.0f, 62, u"1:2"}, {3.5f, 0, u"0:0"},
                        {7.9f, 4, u"0:4"},    {3663.0f, 3660, u"61:0"}};
  for (const Case& c : cases) {
    const auto d = RaCountdown(c.v);
    ASSERT_TRUE(d) << c.v;
    EXPECT_EQ(d->seconds, c.seconds) << c.v;
    EXPECT_EQ(d->text, c.text) << c.v;
  }
  // The value has to be above 3: 3.5 still gives 0 seconds, but 3.0 gives no countdown. 1e10 and
  // infinity do not fit an int and NaN has no integer value, so they must be refused before the
  // conversion.
  for (float v : {3.0f, 0.0f, -5.0f, 1e10f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(RaCountdown(v)) << v;
  }
}

TEST(RaCodes, EachStatusCodeInTheOrderThePageActs) {
  struct Case {
    int code;
    bool checksTab;
    RaWarning warning;
    int textId;
    bool stops, pollingOn, messageShownAfter, warningAfterStop;
  };
  // Neighbouring codes differ in small ways: 505 and 506 share warning and text, but only 506
  // shows its message after the stop. 598 is the one stopping code that leaves pollingOn false,
  // and 510 sets pollingOn without a stop.
  const Case cases[] = {
      {503, true, RaWarning::Header, 212, true, true, false, false},
      {504, true, RaWarning::AutoHiding, 216, true, true, true, false},
      {505, true, RaWarning::Header, 214, true, true, false, false},
      {506, true, RaWarning::Header, 214, true, true, true, false},
      {507, true, RaWarning::AutoHiding, 216, true, true, true, false},
      {508, true, RaWarning::ContactLimit, 232, true, true, true, false},
      {511, true, RaWarning::Header, 300, true, true, true, true},
      {598, true, RaWarning::ByCode, 224, true, false, false, false},
      {502, true, RaWarning::None, 0, false, false, false, false},
      {512, true, RaWarning::None, 0, false, false, false, false},
      {597, true, RaWarning::None, 0, false, false, false, false},
      {599, true, RaWarning::None, 0, false, false, false, false},
      {510, false, RaWarning::None, 0, false, true, false, false},
      {500, false, RaWarning::None, 0, false, false, false, false},
      {501, false, RaWarning::None, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    const RaCodeAction a = RaCodeActionOf(c.code);
    EXPECT_EQ(a.checksTab, c.checksTab) << c.code;
    EXPECT_EQ(a.warning, c.warning) << c.code;
    EXPECT_EQ(a.textId, c.textId) << c.code;
    EXPECT_EQ(a.stops, c.stops) << c.code;
    EXPECT_EQ(a.pollingOn, c.pollingOn) << c.code;
    EXPECT_EQ(a.messageShownAfterStop, c.messageShownAfter) << c.code;
    EXPECT_EQ(a.warningAfterStop, c.warningAfterStop) << c.code;
    EXPECT_EQ(a.clearsValue, c.code == 511) << c.code;
  }
  EXPECT_TRUE(RaCodeActionOf(500).ready);
  EXPECT_TRUE(RaCodeActionOf(501).notReady);
  EXPECT_TRUE(RaCodeActionOf(510).notReadyWarning);
  // 509 drives the countdown while the measurement goes on, so it must not carry a stop.
  EXPECT_TRUE(RaCodeActionOf(509).countdown);
  EXPECT_FALSE(RaCodeActionOf(509).stops);
}

TEST(RaExitTest, FirstMatchingSituationWins) {
  struct Case {
    bool polling, autoEdit, tabChecked, autoRun;
    RaExit exit;
  };
  // With neither polling nor auto edit the display is refreshed, even when autoRun is set.
  // Otherwise an unchecked tab is dealt with before auto run or auto edit is left, and polling
  // alone on a checked tab stays unhandled.
  const Case cases[] = {
      {false, false, false, false, RaExit::RefreshDisplay},
      {false, false, true, true, RaExit::RefreshDisplay},
      {false, true, false, false, RaExit::CheckMeasurementTab},
      {true, false, false, false, RaExit::CheckMeasurementTab},
      {true, false, true, true, RaExit::LeaveAutoRun},
      {false, true, true, false, RaExit::LeaveAutoEdit},
      {true, true, true, false, RaExit::LeaveAutoEdit},
      {true, false, true, false, RaExit::NotHandled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RaExitOf(c.polling, c.autoEdit, c.tabChecked, c.autoRun), c.exit)
        << c.polling << c.autoEdit << c.tabChecked << c.autoRun;
  }
}

}  // namespace
}  // namespace earth

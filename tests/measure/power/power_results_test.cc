// The power record: every field group of MEASUREMENT_HEX as golden bytes,
// the run duration, and a save and load on a real database.
#include "measure/power/power_results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "instrument/run_control.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"

namespace power {
namespace {

using Bytes = std::map<int, std::uint8_t>;

// A field group: type byte at t, the float's four bytes, the format byte.
void Group(Bytes& b, int t, std::uint8_t type, std::array<std::uint8_t, 4> value, std::uint8_t format) {
  // A group fills t to t + 5, six bytes, while the groups below start seven apart. The byte
  // between two groups, such as 27 between those at 21 and 28, stays out of the map and so must be
  // zero.
  b[t] = type;
  for (int i = 0; i < 4; ++i) b[t + 1 + i] = value[i];
  b[t + 5] = format;
}

// The whole record is walked, not just the listed offsets, so a byte written outside the expected
// groups fails as well. EXPECT instead of ASSERT reports each wrong byte of a run in one pass.
void ExpectBytes(const PowerHex& hex, const Bytes& expected) {
  for (std::size_t i = 0; i < hex.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// Little-endian IEEE floats, lowest byte first: 195.0 is 0x43430000 and so stands as 00 00 43 43.
// The underscore in a name is the decimal point, as in k1_5 for 1.5.
constexpr std::array<std::uint8_t, 4> k195{0x00, 0x00, 0x43, 0x43}, k230{0x00, 0x00, 0x66, 0x43},
    k253{0x00, 0x00, 0x7D, 0x43}, k6{0x00, 0x00, 0xC0, 0x40}, k10{0x00, 0x00, 0x20, 0x41},
    k20{0x00, 0x00, 0xA0, 0x41}, k50{0x00, 0x00, 0x48, 0x42}, k1_5{0x00, 0x00, 0xC0, 0x3F},
    k5{0x00, 0x00, 0xA0, 0x40}, k999{0x00, 0xC0, 0x79, 0x44}, k2_5{0x00, 0x00, 0x20, 0x40},
    k0_5{0x00, 0x00, 0x00, 0x3F}, k0_75{0x00, 0x00, 0x40, 0x3F}, k1{0x00, 0x00, 0x80, 0x3F},
    k0_25{0x00, 0x00, 0x80, 0x3E}, k4{0x00, 0x00, 0x80, 0x40}, k2{0x00, 0x00, 0x00, 0x40},
    k77{0x00, 0x00, 0x9A, 0x42}, k19{0x00, 0x00, 0x98, 0x41};

// Every clamp of the layout in one run: limit 2000 VA, maximum 2500 VA shown
// as 2.50 kVA, voltages 180-260 V, 25 A, 6000 W, IPE from 0.0001 to 0.07 A
// shown last as 4.00 mA.
PowerValues EdgeRun() {
  PowerValues v;
  v.limitW = 2000.0f;
  v.limitWText = u"2.00 kVA";
  v.timerValue = 19;
  v.uln = 260.0f, v.ulnText = u"230 V", v.ulnMin = 180.0f, v.ulnAvg = 230.0f, v.ulnMax = 260.0f;
  v.il = 25.0f, v.ilText = u"20.0 A", v.ilMin = 6.0f, v.ilAvg = 10.0f, v.ilMax = 25.0f;
  // p is the number as shown, in kW, while wMin to wMax are in watts. The same split holds for
  // result, 2.5 beside a vaMax of 2500.
  v.p = 6.0f, v.pText = u">5.06 kW", v.wMin = 50.0f, v.wAvg = 1500.0f, v.wMax = 6000.0f;
  v.result = 2.5f, v.resultText = u"2.50 kVA", v.vaMin = 999.0f, v.vaAvg = 1500.0f, v.vaMax = 2500.0f;
  v.pf = 1.0f, v.pfText = u"1.00", v.pfMin = 0.5f, v.pfAvg = 0.75f, v.pfMax = 1.0f;
  // ipe is the shown number in mA, but its statistics are in amperes: ipeAvg 0.004 is the same 4
  // mA.
  v.ipe = 4.0f, v.ipeText = u"4.00 mA", v.ipeMin = 0.0001f, v.ipeAvg = 0.004f, v.ipeMax = 0.07f;
  return v;
}

TEST(PowerHexTest, EveryFieldGroupOfAnEdgeRun) {
  Bytes want;
  // The type byte follows the unit picked for the value: 2000 VA becomes 2.0 under type 41, while
  // 77 VA in the next test keeps its number under type 40.
  Group(want, 12, 41, k2, 0xA2);
  want[18] = 19;
  want[20] = 0xA0;
  // A value out of range is written at the bound it crossed, and the format byte says which: 180 V
  // becomes 195 with 0x08 added to 0xA0, and 260 V becomes 253 with 0x10 added.
  Group(want, 21, 12, k195, 0xA8);  // 180 V below the range
  Group(want, 28, 12, k230, 0xA0);
  Group(want, 35, 12, k253, 0xB0);  // 260 V above it
  // The fourth group of a quantity holds the shown value after minimum, average and maximum; here
  // it is uln, 260 V, and is clamped just like the maximum.
  Group(want, 42, 12, k253, 0xB0);
  Group(want, 49, 18, k6, 0xA1);
  Group(want, 56, 18, k10, 0xA1);
  Group(want, 63, 18, k20, 0xB1);  // 25 A
  Group(want, 70, 18, k20, 0xB1);
  Group(want, 77, 24, k50, 0xA2);
  // 1500 W moves to type 25 as 1.5, where the 50 W before it stays under type 24 in watts.
  Group(want, 84, 25, k1_5, 0xA2);
  Group(want, 91, 25, k5, 0xB2);  // 6000 W
  Group(want, 98, 24, k6, 0xA2);  // the shown 6.0 kW, by the board-unit rule
  Group(want, 133, 40, k999, 0xA2);
  Group(want, 140, 41, k1_5, 0xA2);
  // 2500 VA against a limit of 2000 VA changes the upper bits from 0xA0 to 0x60; the low 2 is
  // still the number of decimals.
  Group(want, 147, 41, k2_5, 0x62);  // above the limit: the fail kind
  Group(want, 154, 40, k2_5, 0xA2);  // 2.50 kVA as shown
  Group(want, 161, 0, k0_5, 0xA2);
  Group(want, 168, 0, k0_75, 0xA2);
  Group(want, 175, 0, k1, 0xA2);
  Group(want, 182, 0, k1, 0xA2);
  // 0.1 mA is raised to 0.25 mA. 0xAA is the usual 0xA2 with the below-range bit 0x08.
  Group(want, 217, 17, k0_25, 0xAA);  // 0.0001 A
  Group(want, 224, 17, k4, 0xA2);     // 0.004 A is 4 mA
  Group(want, 231, 17, k50, 0xB2);    // 0.07 A
  Group(want, 238, 17, k50, 0xB2);    // the shown 4.00 mA read in A
  // The duration is a bare float at 245 to 248 without a type byte, so Group cannot write it; its
  // format byte follows at 249.
  for (int i = 0; i < 4; ++i) want[245 + i] = k19[i];
  want[249] = 0xA0;
  ExpectBytes(BuildPowerHex(EdgeRun(), 19.0f), want);
}

TEST(PowerHexTest, SmallLimitAndAMaximumAtTheLimitOrAboveTheTopRange) {
  PowerValues v = EdgeRun();
  v.limitW = 77.0f;
  v.limitWText = u"77 VA";
  // A maximum equal to the limit is the boundary case: it must not count as exceeded.
  v.vaMax = 77.0f;
  PowerHex hex = BuildPowerHex(v, 1.0f);
  EXPECT_EQ(hex[12], 40);
  EXPECT_EQ((std::array<std::uint8_t, 4>{hex[13], hex[14], hex[15], hex[16]}), k77);
  EXPECT_EQ(hex[17], 0xA0);
  EXPECT_EQ(hex[147], 40);
  EXPECT_EQ(hex[152], 0x02) << "at the limit: the decimals alone";
  v.vaMax = 6000.0f;
  hex = BuildPowerHex(v, 1.0f);
  EXPECT_EQ(hex[147], 41);
  EXPECT_EQ((std::array<std::uint8_t, 4>{hex[148], hex[149], hex[150], hex[151]}), k5);
  EXPECT_EQ(hex[152], 0x62) << "no relation flag on the apparent power";
  // Back inside the range, the largest active power loses the 0x10 bit that 6000 W carried in the
  // edge run, so the flag belongs to the value and not to the field.
  v.wMax = 1500.0f;
  hex = BuildPowerHex(v, 1.0f);
  EXPECT_EQ(hex[91], 25);
  EXPECT_EQ((std::array<std::uint8_t, 4>{hex[92], hex[93], hex[94], hex[95]}), k1_5);
  EXPECT_EQ(hex[96], 0xA2);
}

// The largest apparent power of a run once failed in the record when it was
// above the limit but showed the limit's digits, which the page passes.
TEST(PowerHexTest, MaximumJudgedByTheDigitsItIsShownWith) {
  struct Case {
    float vaMax, limit;
    std::uint8_t kind;
  };
  // The pairs lie on both sides of a rounding step: 500.4 reads 500 and passes against 500, 500.6
  // reads 501 and fails. 5061 and 5060 would both round to 5.06 kVA, yet the first must fail, so
  // digits do not decide above the top range.
  const Case cases[] = {
      {2004.0f, 2000.0f, 0x00},  // shown 2.00 kVA
      {2010.0f, 2000.0f, 0x60},  // shown 2.01 kVA
      {1995.0f, 2000.0f, 0x00},
      {500.4f, 500.0f, 0x00},    // shown 500 VA
      {500.6f, 500.0f, 0x60},    // shown 501 VA
      {6.04f, 6.0f, 0x00},       // shown 6.0 VA
      {6.06f, 6.0f, 0x60},       // shown 6.1 VA
      {5061.0f, 5060.0f, 0x60},  // above the top range
      {-2.0f, 6.0f, 0x00},
  };
  for (const Case& c : cases) {
    PowerValues v = EdgeRun();
    v.vaMax = c.vaMax;
    v.limitW = c.limit;
    // The mask 0xE0 keeps the verdict bits and drops the decimals, which differ between the ranges
    // in the table.
    EXPECT_EQ(BuildPowerHex(v, 1.0f)[152] & 0xE0, c.kind) << c.vaMax << " VA against " << c.limit << " VA";
  }
}

TEST(PowerHexTest, RunDurationAfterStopOrTimeOut) {
  struct Case {
    int measured, timer;
    bool timedOut;
    float duration;
  };
  // A time-out gives the set time whatever was measured. Otherwise the measured count is taken as
  // a signed 16-bit number: 70000 - 65536 = 4464 is kept, while 40000 would be -25536, and the set
  // time 19 stands in for it.
  const Case cases[] = {{5, 19, false, 5.0f}, {5, 19, true, 19.0f}, {70000, 19, false, 4464.0f},
                        {40000, 19, false, 19.0f}, {1, 600, false, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(PowerRunDuration(c.measured, c.timer, c.timedOut), c.duration)
        << c.measured << " " << c.timer << " " << c.timedOut;
  }
}

class PowerRecordStoreTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up returns from that function alone; the wrapper makes it
    // end this one too, before a test runs without its database.
    ASSERT_NO_FATAL_FAILURE(RecordStoreTest::SetUp());
    // The flag is shared by the whole process, and one left set by an earlier test would put the
    // set time into the next record's duration.
    instrument::Run().RunTimedOut = false;
  }
};

TEST_F(PowerRecordStoreTest, RowStatisticsTextsBlobsAndLoadBack) {
  PowerValues v = EdgeRun();
  v.limitPe = 3.5f;
  v.limitPeText = u"3.5 mA";
  v.mode = 1;
  v.polarity = 1;
  v.modeText = u"00:19";
  v.polarityText = u"ON";
  POWERResults record(v, customer_);
  record.SetOutcome(0);
  // This must be set before Save, which reads the flag to choose between the measured and the set
  // time.
  instrument::Run().RunTimedOut = true;
  record.Save();

  EXPECT_FALSE(instrument::Run().RunTimedOut.load()) << "the writer takes the time-out flag";
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "5|181|0");
  EXPECT_EQ(One("SELECT Result_ID, PF, IPE, P, ULN, IL, Limit_W, Limit_PE, MODE, TIMER_VALUE, POLARITY "
                "FROM POWERResults"),
            "2.5|1.0|4.0|6.0|260.0|25.0|2000.0|3.5|1|19|1");
  // IPE_MAX is rounded in SQL because 0.07 held as a float does not convert back to exactly 0.07.
  EXPECT_EQ(One("SELECT VA_MIN, VA_AVG, VA_MAX, ULN_MIN, ULN_MAX, IL_MAX, W_MAX, PF_MIN, round(IPE_MAX, 2) "
                "FROM POWERResults"),
            "999.0|1500.0|2500.0|180.0|260.0|25.0|6000.0|0.5|0.07");
  EXPECT_EQ(One("SELECT Result_ID_TEXT, IPE_TEXT, P_TEXT, MODE_TEXT, Limit_W_TEXT, Limit_PE_TEXT, POLARITY_TEXT, "
                "TIMER_VALUE_TEXT, VA_MIN_T, IPE_MAX_T FROM POWERResults"),
            "2.50 kVA|4.00 mA|>5.06 kW|00:19|2.00 kVA|3.5 mA|ON|NULL|NULL|NULL");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  // 0xB5 is 181, the VISTORN_CODE that the Measurement row holds above.
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 0xB5);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 301u);
  // The length 4 is needed because the literal starts with zero bytes, at which a plain string
  // constructor would stop. The bytes are 19.0, although the run itself took almost no time.
  EXPECT_EQ(hex.substr(245, 4), std::string("\x00\x00\x98\x41", 4)) << "the set time after a time-out";

  // The record is read back through a new object made from the stored row, so the values below
  // come from the database and not from the object that was saved.
  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = POWERResults::ConstructFromRecord(*stored);
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(loaded->GetResultText(), u"2.50 kVA");
  EXPECT_FLOAT_EQ(loaded->GetResult(), 2.5f);
  EXPECT_FLOAT_EQ(loaded->GetIpe(), 4.0f);
  EXPECT_FLOAT_EQ(loaded->GetLimitW(), 2000.0f);
  EXPECT_FLOAT_EQ(loaded->GetLimitPe(), 3.5f);
  EXPECT_EQ(loaded->GetMode(), 1);
  EXPECT_EQ(loaded->GetTimerValue(), 19);
  EXPECT_FLOAT_EQ(loaded->Values().wAvg, 1500.0f);
  EXPECT_FLOAT_EQ(loaded->Values().ipeMin, 0.0001f);
  EXPECT_EQ(loaded->Values().polarityText, u"ON");
}

TEST_F(PowerRecordStoreTest, DurationAfterStopIsTheMeasuredTime) {
  POWERResults record(EdgeRun(), customer_);
  record.Save();
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 301u);
  const int measured = SelectInt("SELECT TIME_MEASURED FROM Measurement");
  float duration = 0;
  std::memcpy(&duration, hex.data() + 245, 4);
  // A measured time below one second is stored as 1, so a run as short as this one does not give a
  // duration of zero.
  EXPECT_EQ(duration, static_cast<float>(measured < 1 ? 1 : measured));
  // EdgeRun sets the timer to 19, so this shows that the set time was not used without a time-out.
  EXPECT_NE(duration, 19.0f);
}

}  // namespace
}  // namespace power

// The HV flash result record: MEASUREMENT_HEX layouts as golden bytes and a
// save and load on a real database.
#include "measure/insulation/hv_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"

namespace insulation {
namespace {

using Bytes = std::map<int, std::uint8_t>;

// Compares the 80-byte result block with sparse maps of expected bytes, then checks the database
// row, the blobs and the reload of a saved record. ExpectBytes treats an offset absent from the
// map as zero, so a stray write anywhere in the block fails too. Expectations are composed from
// shared slots with With, starting from the ManualApp values, and each test changes the few fields
// that matter to its mode. A value slot takes six bytes: a leading byte, a little-endian float and
// a format byte.
void ExpectBytes(const HvHex& hex, const Bytes& expected) {
  for (std::size_t i = 0; i < hex.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// Later entries win over earlier ones at the same offset, which lets a test replace a single
// format byte. The base is taken by value, so the shared constants stay unchanged.
Bytes With(Bytes base, const Bytes& more) {
  for (auto [k, v] : more) base[k] = v;
  return base;
}

// A passed MANUAL test with APP at 1000 V: limit 5 mA, 3.2 mA shown, 1.5 mA
// real current, 998 V measured, held 12.5 s.
HvValues ManualApp() {
  HvValues v;
  v.mode = 0;
  v.itchar = 0;
  v.limit = 5.0f;
  v.limitText = u"5 mA";
  v.result = 3.2f;
  v.resultText = u"3.2 mA";
  v.ileak = 1.5f;
  v.ileakText = u"1.5 mA";
  v.utestLimit = 1000.0f;
  v.utestLimitText = u"1000 V";
  v.utest = 998.0f;
  v.utestText = u"998 V";
  v.outcome = 1;
  v.vholdTime = 12.5f;
  // A manual test does not store this timer value in the block; the ramp tests expect it at byte
  // 27.
  v.timerValue = 30;
  v.modeText = u"MANUAL";
  v.itcharText = u"APP";
  // Set well apart from the measured 998 V so that a mix-up of the two voltages shows in the
  // bytes.
  v.v0 = 120.0f;
  v.vlast = 998.0f;
  return v;
}

// Slots with the values above.
const Bytes kAppLimit5 = {{0, 0x11}, {1, 0x00}, {2, 0x00}, {3, 0xA0}, {4, 0x40}, {5, 0xA0}};
// Same content as the APP limit, moved six bytes on: 5.0f is 0x40A00000, stored low byte first as
// 00 00 A0 40.
const Bytes kRealLimit5 = {{6, 0x11}, {7, 0x00}, {8, 0x00}, {9, 0xA0}, {10, 0x40}, {11, 0xA0}};
const Bytes kTestVoltage1000 = {{21, 0x0C}, {22, 0x00}, {23, 0x00}, {24, 0x7A}, {25, 0x44}, {26, 0xA0}};
const Bytes kVoltage998 = {{44, 0x0C}, {45, 0x00}, {46, 0x80}, {47, 0x79}, {48, 0x44}, {49, 0xA0}};
// 12.5 s is cut to 12 whole seconds.
const Bytes kHeld12 = {{51, 12}, {53, 0xA0}};

// The four value bytes are passed low byte first, so 3.2f, which is 0x404CCCCD, is written as CD
// CC 4C 40.
Bytes AppCurrent(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t format) {
  return {{30, 0x11}, {31, b0}, {32, b1}, {33, b2}, {34, b3}, {35, format}};
}
Bytes RealCurrent(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t format) {
  return {{37, 0x11}, {38, b0}, {39, b1}, {40, b2}, {41, b3}, {42, format}};
}

TEST(HvHex, ManualAppPassed) {
  Bytes expected = With(kAppLimit5, kTestVoltage1000);
  expected = With(expected, AppCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x01));  // 3.2, one decimal, no kind bits
  expected = With(expected, RealCurrent(0x00, 0x00, 0xC0, 0x3F, 0xE0));  // 1.5, then marked empty
  expected = With(With(expected, kVoltage998), kHeld12);
  // The 13 is the measured duration. A manual test ignores it and stores the hold time, so byte 51
  // is 12.
  ExpectBytes(BuildHvHex(ManualApp(), 13), expected);
}

TEST(HvHex, ManualRealTripped) {
  HvValues v = ManualApp();
  // Choosing REAL moves the limit to bytes 6 to 11 and the result to the slot at 37, while the
  // leakage current goes to the APP slot.
  v.itchar = 1;
  v.result = 5.0f;  // the limit after a trip
  v.resultText = u">5 mA";
  v.ileak = 5.0f;
  v.ileakText = u">5 mA";
  v.outcome = 0;
  Bytes expected = With(kRealLimit5, kTestVoltage1000);
  // 0x70 joins the 0x60 of a failed result with the 0x10 of the '>' sign; the text "5" has no
  // decimal, so the low digit stays 0.
  expected = With(expected, RealCurrent(0x00, 0x00, 0xA0, 0x40, 0x70));  // '>' and fail
  expected = With(expected, AppCurrent(0x00, 0x00, 0xA0, 0x40, 0xE0));   // 0xB0 replaced: not selected
  expected = With(With(expected, kVoltage998), kHeld12);
  ExpectBytes(BuildHvHex(v, 13), expected);
}

TEST(HvHex, Ramp75AppKeepsOnlyTheEmptyMarkOfTheRealSlot) {
  HvValues v = ManualApp();
  v.mode = 10;
  Bytes expected = With(kAppLimit5, kTestVoltage1000);
  // The ramp starts at 75% of the 1000 V test voltage. Byte 18 is the 5 s rising time of this mode
  // and byte 27 the timer value; of the REAL slot only its format byte 42 is set.
  expected = With(expected, {{12, 0x0C}, {13, 0x00}, {14, 0x80}, {15, 0x3B}, {16, 0x44}, {17, 0xA0},  // 750 V
                             {18, 5}, {20, 0xA0}, {27, 30}, {29, 0xA0}, {42, 0xE0}});
  expected = With(expected, AppCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x01));
  expected = With(With(expected, kVoltage998), kHeld12);
  ExpectBytes(BuildHvHex(v, 13), expected);
}

TEST(HvHex, RampRisingTimeNeedsAHoldOfOneSecond) {
  HvValues v = ManualApp();
  v.mode = 10;
  // 0.5 s is cut to 0 whole seconds, which also suppresses the rising time, while the format byte
  // at 20 is still written.
  v.vholdTime = 0.5f;
  const HvHex hex = BuildHvHex(v, 13);
  EXPECT_EQ(hex[18], 0) << "no measured time, no rising time";
  EXPECT_EQ(hex[20], 0xA0);
  EXPECT_EQ(hex[51], 0);
}

TEST(HvHex, Ramp50Real) {
  HvValues v = ManualApp();
  v.mode = 17;
  v.itchar = 1;
  Bytes expected = With(kRealLimit5, kTestVoltage1000);
  // Mode 17 starts at half of the test voltage and rises for 6 s, against 750 V and 5 s in mode
  // 10.
  expected = With(expected, {{12, 0x0C}, {13, 0x00}, {14, 0x00}, {15, 0xFA}, {16, 0x43}, {17, 0xA0},  // 500 V
                             {18, 6}, {20, 0xA0}, {27, 30}, {29, 0xA0}});
  expected = With(expected, RealCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x01));
  expected = With(expected, AppCurrent(0x00, 0x00, 0xC0, 0x3F, 0xE0));
  expected = With(With(expected, kVoltage998), kHeld12);
  ExpectBytes(BuildHvHex(v, 13), expected);
}

TEST(HvHex, Ramp50AppFillsTheRealSlotBeforeMarkingIt) {
  HvValues v = ManualApp();
  v.mode = 17;
  const HvHex hex = BuildHvHex(v, 13);
  EXPECT_EQ(hex[37], 0x11);
  // 0xC0 is the third byte of 1.5f, which shows that the leakage current is still in the slot.
  // Mode 10 leaves bytes 37 to 41 at zero instead.
  EXPECT_EQ(hex[40], 0xC0);
  EXPECT_EQ(hex[42], 0xE0);
}

TEST(HvHex, BurnStoresTheMeasuredTimeAndBothCurrents) {
  HvValues v = ManualApp();
  v.mode = 9;
  v.outcome = 0;
  Bytes expected = With(kAppLimit5, kTestVoltage1000);
  expected = With(expected, AppCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x61));
  // Burn keeps both currents valid: the leakage slot has format 0xA1 and not the empty mark 0xE0.
  expected = With(expected, RealCurrent(0x00, 0x00, 0xC0, 0x3F, 0xA1));
  // Byte 51 comes from the duration argument, 13, and not from the 12.5 s hold time.
  expected = With(With(expected, kVoltage998), {{51, 13}, {53, 0xA0}});
  ExpectBytes(BuildHvHex(v, 13), expected);
}

TEST(HvHex, PulseWithEachCharacteristic) {
  HvValues v = ManualApp();
  v.mode = 18;
  v.utestText = u"<10 V";
  v.v0 = 12.5f;
  // The voltage slot holds v0, 12.5 V, and not the 998 V of utest; its format 0xA8 goes with the
  // '<' text. No time bytes are expected in this mode.
  const Bytes voltageV0 = {{44, 0x0C}, {45, 0x00}, {46, 0x00}, {47, 0x48}, {48, 0x41}, {49, 0xA8}};
  Bytes app = With(With(kAppLimit5, kTestVoltage1000), voltageV0);
  app = With(app, AppCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x01));
  app = With(app, {{11, 0xE0}, {42, 0xE0}});
  ExpectBytes(BuildHvHex(v, 13), app);

  v.itchar = 1;
  Bytes real = With(With(kRealLimit5, kTestVoltage1000), voltageV0);
  real = With(real, RealCurrent(0xCD, 0xCC, 0x4C, 0x40, 0x01));
  // With REAL the empty marks change sides: bytes 5 and 35 of the APP slots, where the APP case
  // marks 11 and 42.
  real = With(real, {{5, 0xE0}, {35, 0xE0}});
  ExpectBytes(BuildHvHex(v, 13), real);
}

TEST(HvHex, ModeOutsideTheTableTakesTheGeneralLayout) {
  HvValues v = ManualApp();
  v.mode = 5;
  const HvHex hex = BuildHvHex(v, 13);
  EXPECT_EQ(hex[42], 0xA1) << "no empty mark outside modes 0, 10 and 17";
  EXPECT_EQ(hex[51], 13) << "the measured time";
}

class HvRecordStoreTest : public RecordStoreTest {};

TEST_F(HvRecordStoreTest, RowTextsBlobsAndLoad) {
  HvValues v = ManualApp();
  v.mode = 10;
  v.risingTime = 5;
  v.vholdTime = 31.0f;
  v.modeText = u"TIMER 00:30 75%";
  HVFlashResults record(v, customer_);
  record.Save();

  // 223 is the function code of a ramp with APP, the same value HvVistornCode gives for mode 10.
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "4|223|1");
  EXPECT_EQ(One("SELECT typeof(Measurement_ID) FROM HVFlashResults"), "integer");
  EXPECT_EQ(One("SELECT count(*) FROM HVFlashResults h JOIN Measurement m USING (Measurement_ID)"), "1");
  EXPECT_EQ(One("SELECT MODE, TIMER_VALUE, ITChar, ResultOutCome, RisingTime, Result_ID_TEXT, UTEST_LIMIT_TEXT, "
                "UTEST_TEXT, ILEAK_TEXT, MODE_TEXT, ITChar_TEXT, Limit_ID_TEXT FROM HVFlashResults"),
            "10|30|0|1|5|3.2 mA|1000 V|998 V|1.5 mA|TIMER 00:30 75%|APP|5 mA");
  EXPECT_EQ(One("SELECT TIMER_VALUE_TEXT, Measurement_ID_TEXT, TimeMeasured FROM HVFlashResults"), "NULL|NULL|NULL");
  // The result is rounded in the query because 3.2f widened to double is not exactly 3.2.
  EXPECT_EQ(One("SELECT round(Result_ID, 1), UTEST, ILEAK, UTEST_LIMIT, Limit_ID, Vlast, V0, VHoldTime "
                "FROM HVFlashResults"),
            "3.2|998.0|1.5|1000.0|5.0|998.0|120.0|31.0");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  // The function code takes two bytes, low byte first: 223 fits in the first, so the second is 0.
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 223);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  EXPECT_EQ(Blob("MEASUREMENT_HEX").size(), 80u);

  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = HVFlashResults::ConstructFromRecord(*stored);
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(loaded->GetResultText(), u"3.2 mA");
  // The getter gives the whole part of the result, 3, although the row keeps 3.2.
  EXPECT_EQ(loaded->GetResultID(), 3);
  EXPECT_FLOAT_EQ(loaded->GetUTest(), 998.0f);
  EXPECT_EQ(loaded->GetMode(), 10);
  EXPECT_EQ(loaded->GetTimerValue(), 30);
  EXPECT_EQ(loaded->GetITChar(), 0);
  EXPECT_FLOAT_EQ(loaded->Values().vlast, 998.0f);
  EXPECT_FLOAT_EQ(loaded->Values().v0, 120.0f);
  EXPECT_EQ(loaded->Values().risingTime, 5);
  EXPECT_EQ(loaded->Values().modeText, u"TIMER 00:30 75%");
}

TEST_F(HvRecordStoreTest, NegativeHoldTimeIsStoredAsZero) {
  HvValues v = ManualApp();
  v.vholdTime = -4.0f;
  HVFlashResults(v, customer_).Save();
  EXPECT_EQ(One("SELECT VHoldTime FROM HVFlashResults"), "0.0");
}

}  // namespace
}  // namespace insulation

// The RPE result records: function codes, MEASUREMENT_HEX layouts as golden
// bytes, and a save and load on a real database.
#include "measure/continuity/rpe_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "measure/continuity/rpe_limits.h"
#include "store/auto_test_link.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"

namespace continuity {
namespace {

// Every byte of the blob: the listed ones as given, all others zero.
template <std::size_t N>
void ExpectBytes(const std::array<std::uint8_t, N>& hex, const std::map<int, std::uint8_t>& expected) {
  // Bytes not listed must be zero, so a field written at a wrong offset, or one that does not
  // belong to the limit type, fails as surely as a wrong value.
  for (std::size_t i = 0; i < N; ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// The mode matters only for the standard limit, 121 manual and 122 timed. SET Z and SET L have one
// code each, and an unknown limit type gives 1.
TEST(RpeFunctionCodes, FourWireByModeAndLimitType) {
  EXPECT_EQ(Rpe4WireVistornCode(0, kStandardLimit), 121);
  EXPECT_EQ(Rpe4WireVistornCode(1, kStandardLimit), 122);
  EXPECT_EQ(Rpe4WireVistornCode(0, kSetZ), 126);
  EXPECT_EQ(Rpe4WireVistornCode(1, kSetZ), 126);
  EXPECT_EQ(Rpe4WireVistornCode(1, kSetL), 127);
  EXPECT_EQ(Rpe4WireVistornCode(0, 5), 1);
}

// At 200 mA the limit type is ignored: SET Z still gives 3. At 25 A it selects the code, and the
// mode counts only for the standard type, 124 or 125. An unknown range or limit type gives 1.
TEST(RpeFunctionCodes, TwoWireByRangeModeAndLimitType) {
  struct Case {
    int mode, range, limitType, code;
  };
  const Case cases[] = {{0, 0, kSetZ, 3},   {1, 0, kStandardLimit, 4}, {0, 1, kSetZ, 128}, {1, 1, kSetL, 129},
                        {0, 1, 2, 124},     {1, 1, 2, 125},            {0, 1, 7, 1},       {0, 2, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Rpe2WireVistornCode(c.mode, c.range, c.limitType), c.code)
        << "mode " << c.mode << " range " << c.range << " limit type " << c.limitType;
  }
}

// A passing sample shared by the tests below: 0.123 is under the limit of 1.0, and 24.8 A is above
// the 10 A threshold. Number and text are both filled in, since the blob takes the number of
// decimals from the text.
Rpe4WireValues StandardTimed() {
  Rpe4WireValues v;
  v.result = 0.123f;
  v.resultText = u"0.123 \u03A9";
  v.limit = 1.0f;
  v.limitText = u"1.00 \u03A9";
  v.currentIM = 24.8f;
  v.currentIMText = u"24.8 A";
  v.mode = 1;
  v.timerValue = 30;
  v.limitType = kStandardLimit;
  return v;
}

// The set time of 30 and the measured time of 31 differ on purpose, so exchanging the two fields
// would fail.
TEST(RpeFourWireHex, StandardLimitTimed) {
  ExpectBytes(BuildRpe4WireHex(StandardTimed(), 31),
              {{0, 0x4D}, {1, 0x00}, {2, 0x00}, {3, 0x80}, {4, 0x3F}, {5, 0xA2}, {6, 0x1E}, {8, 0xA0},
               {40, 0x4D}, {41, 0x6D}, {42, 0xE7}, {43, 0xFB}, {44, 0x3D}, {45, 0x03},
               {47, 0x12}, {48, 0x66}, {49, 0x66}, {50, 0xC6}, {51, 0x41}, {52, 0xA1},
               {61, 0x1F}, {63, 0xA0}});
}

// The limit is the one that B 16 A with a 0.1 ohm line gives at 230 V. Although the current is
// below 0.2 A, the failed result decides the verdict. The time 9 passed in leaves no trace, as the
// mode is manual.
TEST(RpeFourWireHex, FuseLimitClampsResultAndCurrent) {
  Rpe4WireValues v;
  v.limitType = kSetZ;
  v.mode = 0;
  v.fuseType = kFuseB;
  v.fuseIN = 16.0f;
  v.fuseINText = u"16 A";
  v.limitZ = 0.1f;
  v.limitZText = u"0.100 \u03A9";
  v.section = 1.5f;
  v.sectionText = u"1.5 mm2";
  v.limit = 1.1315744f;
  v.result = 25.3f;  // fails, stored as 20.0
  v.resultText = u"25.3 \u03A9";
  v.currentIM = 0.05f;  // stored as 0.2
  v.currentIMText = u"0.05 A";
  ExpectBytes(BuildRpe4WireHex(v, 9),
              {{9, 0x4D}, {10, 0xCD}, {11, 0xCC}, {12, 0xCC}, {13, 0x3D}, {14, 0xA3}, {15, 0x10},
               {16, 0x12}, {19, 0x80}, {20, 0x41}, {21, 0xA0},
               {22, 0x70}, {25, 0xC0}, {26, 0x3F}, {27, 0xA1},
               {40, 0x4D}, {43, 0xA0}, {44, 0x41}, {45, 0x61},
               {47, 0x12}, {48, 0xCD}, {49, 0xCC}, {50, 0x4C}, {51, 0x3E}, {52, 0xA2}});
}

// The values still carry the standard sample's limit and set time. The builder has to choose
// fields by limit type, not by which values happen to be filled in.
TEST(RpeFourWireHex, ConductorLimitMaterialAndFuseCodes) {
  Rpe4WireValues v = StandardTimed();
  v.limitType = kSetL;
  v.material = kAluminium;
  v.length = 2.0f;
  v.lengthText = u"2.0 m";
  const auto hex = BuildRpe4WireHex(v, 31);
  EXPECT_EQ(hex[28], 0x6F);
  EXPECT_EQ(hex[33], 0xA1);
  EXPECT_EQ(hex[34], 2) << "aluminium";
  EXPECT_EQ(hex[35], 0xA0);
  EXPECT_EQ(hex[0], 0) << "no standard limit field under SET L";
  EXPECT_EQ(hex[6], 0) << "no set time under SET L";
  EXPECT_EQ(hex[61], 31) << "but the measured time";

  // The stored fuse codes do not follow the order of the constants, so each one is checked. D and
  // K share a trip factor but keep separate codes, 0x13 and 0x12.
  v.limitType = kSetZ;
  const std::pair<int, std::uint8_t> fuses[] = {{kFuseB, 0x10}, {kFuseC, 0x11}, {kFuseD, 0x13}, {kFuseK, 0x12},
                                                {kFusegG, 0x01}, {kFusegM, 0x02}, {kFuseaM, 0x03}};
  for (auto [fuse, code] : fuses) {
    v.fuseType = fuse;
    EXPECT_EQ(BuildRpe4WireHex(v, 1)[15], code) << "fuse type " << fuse;
  }
}

// Only the text and the current change while the number stays 0.123, so the failure at 1.50 ohm
// must come from the text. The upper half of the byte is 0 for a pass, 2 for a pass under 0.2 A
// and 6 for a failure.
TEST(RpeFourWireHex, VerdictBitsFollowTheCurrentThreshold) {
  Rpe4WireValues v = StandardTimed();
  v.limitType = kSetZ;
  v.limit = 1.0f;
  struct Case {
    const char16_t* result;
    float current;
    std::uint8_t byte45;
  };
  const Case cases[] = {{u"0.50 \u03A9", 0.15f, 0x22}, {u"0.50 \u03A9", 0.25f, 0x02}, {u"1.50 \u03A9", 0.25f, 0x62}};
  for (const Case& c : cases) {
    v.resultText = c.result;
    v.currentIM = c.current;
    EXPECT_EQ(BuildRpe4WireHex(v, 1)[45], c.byte45) << "at " << c.current << " A";
  }
}

// In the 200 mA range, current 0, the measured current is held in milliamperes, whereas the 25 A
// range uses amperes.
Rpe2WireValues LowRangeManual() {
  Rpe2WireValues v;
  v.current = 0;
  v.mode = 0;
  v.limit = 5.0f;
  v.limitText = u"5.00 \u03A9";
  v.result = 0.85f;
  v.resultText = u"0.85 \u03A9";
  v.currentIM = 150.0f;
  v.currentIMText = u"150 mA";
  return v;
}

TEST(RpeTwoWireHex, LowRangeManualWithoutCompensation) {
  ExpectBytes(BuildRpe2WireHex(LowRangeManual(), 1),
              {{0, 0x4D}, {3, 0xA0}, {4, 0x40}, {5, 0xA2},
               {44, 0x4D}, {45, 0x9A}, {46, 0x99}, {47, 0x59}, {48, 0x3F}, {49, 0x22},
               {51, 0x11}, {52, 150}, {53, 0xA0}, {55, 0x4D}, {60, 0xA2}});
}

// The current fits one byte by rounding to whole milliamperes and keeping within 10 to 255: 8
// becomes 10, 300 becomes 255, 149.5 rounds up to 150 and 180.4 down to 180.
TEST(RpeTwoWireHex, LowRangeCurrentByteAndTimedFields) {
  Rpe2WireValues v = LowRangeManual();
  const std::pair<float, std::uint8_t> currents[] = {{8.0f, 10}, {300.0f, 255}, {149.5f, 150}, {180.4f, 180}};
  for (auto [ma, byte] : currents) {
    v.currentIM = ma;
    EXPECT_EQ(BuildRpe2WireHex(v, 1)[52], byte) << ma << " mA";
  }
  // Timed mode adds the set time and the measured time. The result of 250 is above the limit of
  // 5.00, so it is marked as failed, and the number is stored as 200.0, the top of its field.
  v.mode = 1;
  v.timerValue = 30;
  v.result = 250.0f;
  v.resultText = u"250 \u03A9";
  const auto hex = BuildRpe2WireHex(v, 12);
  EXPECT_EQ(hex[6], 0x1E);
  EXPECT_EQ(hex[8], 0xA0);
  EXPECT_EQ(hex[34], 12);
  EXPECT_EQ(hex[36], 0xA0);
  EXPECT_EQ(hex[47], 0x48) << "250 ohm is stored as 200.0";
  EXPECT_EQ(hex[48], 0x43);
  EXPECT_EQ(hex[49], 0x60) << "a failed result";
}

TEST(RpeTwoWireHex, HighRangeCarriesCompensationAt65) {
  Rpe2WireValues v;
  // Assigning through the base class copies the shared 4-wire fields and leaves the 2-wire ones at
  // their defaults, to be set below.
  static_cast<Rpe4WireValues&>(v) = StandardTimed();
  v.current = 1;
  v.compensation = 1;
  v.compensationValue = 0.12f;
  v.compensationValueText = u"0.120 \u03A9";
  const auto hex = BuildRpe2WireHex(v, 31);
  EXPECT_EQ(hex[5], 0xA2);
  EXPECT_EQ(hex[45], 0x03);
  EXPECT_EQ(hex[61], 31);
  EXPECT_EQ(hex[65], 0x4D);
  EXPECT_EQ(hex[66], 0x8F);
  EXPECT_EQ(hex[69], 0x3D);
  EXPECT_EQ(hex[70], 0xA3);
  EXPECT_EQ(hex[60], 0) << "the 200 mA compensation field stays empty at 25 A";

  // The value 0.12 is still in the record, so the zero bytes show that the flag decides whether
  // the compensation is written.
  v.compensation = 0;
  const auto off = BuildRpe2WireHex(v, 31);
  EXPECT_EQ(off[66] | off[67] | off[68] | off[69], 0);
  EXPECT_EQ(off[70], 0xA2);

  // The text "0.10" has two decimals and yields 0xA2; in the 4-wire test "0.100" yields 0xA3.
  v.limitType = kSetZ;
  v.limitZText = u"0.10 \u03A9";
  EXPECT_EQ(BuildRpe2WireHex(v, 31)[14], 0xA2) << "the 2-wire page takes the Z line's own decimals";
}

// The class adds nothing of its own; it gives these tests a suite name on top of the shared record
// store fixture.
class RpeRecordStoreTest : public RecordStoreTest {};

TEST_F(RpeRecordStoreTest, FourWireRowTextsBlobsAndLoad) {
  Rpe4WireValues v = StandardTimed();
  v.limitTypeText = u"STANDARD";
  RPE4WIREResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();

  // The three numbers are the 4-wire measurement type, the code for timed mode with the standard
  // limit, and the outcome set just before saving.
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "2|122|1");
  // In the row an underscore stands where the text had the ohm sign; loading below must turn it
  // back. Current_TEXT is NULL because the sample sets no such text.
  EXPECT_EQ(One("SELECT MODE, TIMER_VALUE, Result_TEXT, Limit_TEXT, CurrentIM_TEXT, Limit_Type_TEXT, "
                "Limit_Type, Current_TEXT FROM RPE4WIREResults"),
            "1|30|0.123 _|1.00 _|24.8 A|STANDARD|2|NULL");
  // Single-precision values such as 0.123 are not exact as database reals, so they are rounded
  // before the text comparison.
  EXPECT_EQ(One("SELECT round(Result_ID, 3), round(Limit_ID, 2), round(CurrentIM, 1) FROM RPE4WIREResults"),
            "0.123|1.0|24.8");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 122);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 100u);
  EXPECT_EQ(static_cast<std::uint8_t>(hex[40]), 0x4D);

  // Loading goes by way of the header: the measurement is found by id, a record is made from it,
  // and Load then fills in the values from the result row.
  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = RPE4WIREResults::CopyFromMeasurement(*stored);
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(loaded->Values().resultText, u"0.123 \u03A9") << "the ohm sign comes back";
  EXPECT_EQ(loaded->GetResultText(), u"0.123 \u03A9");
  EXPECT_FLOAT_EQ(loaded->GetResultID(), 0.123f);
  EXPECT_EQ(loaded->GetMode(), 1);
  EXPECT_EQ(loaded->GetTimerValue(), 30);
  EXPECT_EQ(loaded->Values().limitTypeText, u"STANDARD");
}

// The 2-wire record has type 1 and a blob of 110 bytes against 100 for the 4-wire one. Code 3 is
// the manual mode at 200 mA.
TEST_F(RpeRecordStoreTest, TwoWireRowIsTypeOneWithItsOwnBlobLength) {
  Rpe2WireValues v = LowRangeManual();
  v.currentText = u"200 mA";
  v.compensationValueText = u"0.00 \u03A9";
  RPE2WIREResults record(v, customer_);
  record.SetOutcome(3);
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "1|3|3");
  EXPECT_EQ(One("SELECT Current, Compensation, Current_TEXT, CompensationValue_TEXT FROM RPE2WIREResults"),
            "0|0|200 mA|0.00 _");
  EXPECT_EQ(Blob("MEASUREMENT_HEX").size(), 110u);

  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = RPE2WIREResults::CopyFromMeasurement(*stored);
  loaded->Load();
  EXPECT_EQ(loaded->GetCurrent(), 0);
  EXPECT_FLOAT_EQ(loaded->GetCurrentIM(), 150.0f);
  EXPECT_EQ(loaded->Values().compensationValueText, u"0.00 \u03A9");
}

// A text of 40 characters is shortened and still saved, not refused.
TEST_F(RpeRecordStoreTest, LongTextsAreCutToThirtyCharacters) {
  Rpe4WireValues v = StandardTimed();
  v.limitTypeText = std::u16string(40, u'x');
  RPE4WIREResults record(v, customer_);
  record.Save();
  EXPECT_EQ(One("SELECT length(Limit_Type_TEXT) FROM RPE4WIREResults"), "30");
}

TEST_F(RpeRecordStoreTest, BothRecordsLinkToTheRunningAutoTestStep) {
  int step = 0;
  // The source hands out a new step number at each call, so the two rows show which record asked
  // first and that each asked once.
  store::SetAutoTestLinkSource([&step](store::AutoTestLink* link) {
    link->testId = 5;
    link->instanceId = 8;
    link->stepId = ++step;
    return true;
  });
  AutoRunMode = true;
  RPE4WIREResults fourWire(StandardTimed(), customer_);
  fourWire.Save();
  Rpe2WireValues v = LowRangeManual();
  RPE2WIREResults twoWire(v, customer_);
  twoWire.Save();
  // Mode and link source are globals. The source holds a reference to the local step, so it must
  // be removed before this test returns.
  AutoRunMode = false;
  store::SetAutoTestLinkSource({});

  // Sorting by id gives the rows in the order of saving: the 4-wire record with step 1, then the
  // 2-wire record with step 2.
  EXPECT_EQ(Rows("SELECT Measurement_Type, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID FROM "
                 "Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"2|5|8|1", "1|5|8|2"}));
}

}  // namespace
}  // namespace continuity

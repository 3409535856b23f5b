// The insulation result record: MEASUREMENT_HEX layouts as golden bytes and
// a save and load on a real database.
#include "measure/insulation/riso_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "measure/insulation/hv_results.h"
#include "store/auto_test_link.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"

namespace insulation {
namespace {

// Every byte of the blob: the listed ones as given, all others zero.
template <std::size_t N>
void ExpectBytes(const std::array<std::uint8_t, N>& hex, const std::map<int, std::uint8_t>& expected) {
  // A byte missing from the map must be zero, so a nonzero value written at a wrong offset fails
  // where it landed as well as where it was expected.
  for (std::size_t i = 0; i < N; ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// Numbers and texts are separate fields, and the blob draws on both: for the measured voltage the
// float bytes follow uison, while the decimals in the byte after them follow uisonText. A test
// that changes one has to decide about the other. The timer value is 60 although mode 0 does not
// store it.
RisoValues Manual500V() {
  RisoValues v;
  v.mode = 0;
  v.voltageIndex = 2;
  v.voltageText = u"500 V";
  v.limit = 1.0f;
  v.limitText = u"1.00 M\u03A9";
  v.result = 25.3f;
  v.resultText = u"25.3 M\u03A9";
  v.uison = 512.0f;
  v.uisonText = u"512 V";
  v.vpn = 498.0f;
  v.vpnText = u"498 V";
  v.timerValue = 60;
  return v;
}

// The bytes every case shares (limit 1.0 with two decimals, 500 V, the
// measured time 12 and Vpn 498).
std::map<int, std::uint8_t> Common() {
  // Floats are stored as IEEE singles, low byte first: the limit 1.0 is 0x3F800000, so bytes 1-4
  // read 00 00 80 3F. In the same way 500 (0x43FA0000) fills bytes 10-13 and 498 (0x43F90000)
  // bytes 117-120. The byte after each float is 0xA0 plus the decimals of its text: "1.00" gives
  // 0xA2, "500 V" gives 0xA0.
  return {{0, 0x4F},   {1, 0x00},   {2, 0x00},   {3, 0x80},   {4, 0x3F},   {5, 0xA2},   {9, 0x0C},
          {10, 0x00},  {11, 0x00},  {12, 0xFA},  {13, 0x43},  {14, 0xA0},  {36, 0x4F},  {99, 12},
          {101, 0xA0}, {116, 0x0C}, {117, 0x00}, {118, 0x00}, {119, 0xF9}, {120, 0x43}, {121, 0xA0}};
}

// On a shared key the second map wins, which lets a case replace a single byte of a common set.
// The base is taken by value, so the shared constants stay unchanged.
std::map<int, std::uint8_t> Merged(std::map<int, std::uint8_t> base, const std::map<int, std::uint8_t>& more) {
  for (auto [k, v] : more) base[k] = v;
  return base;
}

// 512.0 is 0x44000000, low byte first in bytes 30-33; byte 34 holds no decimals for the text "512
// V".
const std::map<int, std::uint8_t> kVoltage512 = {{29, 0x0C}, {30, 0x00}, {31, 0x00}, {32, 0x00}, {33, 0x44},
                                                 {34, 0xA0}};
// 25.3 as a single is 0x41CA6666.
const std::map<int, std::uint8_t> kResult25_3 = {{37, 0x66}, {38, 0x66}, {39, 0xCA}, {40, 0x41}};

TEST(RisoHex, ManualPassedAtTheTestVoltage) {
  auto expected = Merged(Merged(Merged(Common(), kVoltage512), kResult25_3), {{41, 0x01}});
  ExpectBytes(BuildRisoHex(Manual500V(), 12, true), expected);
}

// The timer value stays 60 in all three passes, yet bytes 6 and 8 are filled for mode 1 alone. The
// text "512.0 V" has one decimal, so byte 34 becomes 0xA1 in place of the 0xA0 from kVoltage512.
TEST(RisoHex, OnlyTheTimedModeCarriesItsTime) {
  RisoValues v = Manual500V();
  v.uisonText = u"512.0 V";  // the voltage's decimals up to its blank
  for (int mode : {1, 2, 3}) {
    v.mode = mode;
    auto expected = Merged(Merged(Merged(Common(), kVoltage512), kResult25_3), {{34, 0xA1}, {41, 0x01}});
    if (mode == 1) expected = Merged(expected, {{6, 60}, {8, 0xA0}});
    ExpectBytes(BuildRisoHex(v, 12, true), expected);
  }
}

// With mode 7 all of bytes 29-34 stay zero, although uison still holds 512; the limit, the result
// and the verdict byte are written as usual.
TEST(RisoHex, ModeOutsideTheTableLeavesTheVoltageSlotEmpty) {
  RisoValues v = Manual500V();
  v.mode = 7;
  ExpectBytes(BuildRisoHex(v, 12, true), Merged(Merged(Common(), kResult25_3), {{41, 0x01}}));
}

// Beside the 0x01 of a plain pass, 0x20 marks a pass below the nominal voltage, and a failure sets
// 0x60. The first check fails at 512 V, above the nominal 500, and still gets 0x61, so 0x20 alone
// does not tell that the voltage was missed.
TEST(RisoHex, VerdictBits) {
  RisoValues v = Manual500V();
  EXPECT_EQ(BuildRisoHex(v, 12, false)[41], 0x61) << "failed";
  v.uison = 499.6f;  // shown as 500 V
  EXPECT_EQ(BuildRisoHex(v, 12, true)[41], 0x21) << "passed, voltage not reached";
  EXPECT_EQ(BuildRisoHex(v, 12, false)[41], 0x61) << "a failure is a failure whatever the voltage";
  v.voltageIndex = 3;
  v.uison = 998.0f;
  EXPECT_EQ(BuildRisoHex(v, 12, true)[41], 0x21) << "998 V of 1000";
}

// At index 2 the ceiling is 500, so 1500 is stored as 500.0 (0x43FA0000) and byte 41 is 0x10
// instead of the pass value 0x01.
TEST(RisoHex, ResistanceAboveTheCeilingIsStoredAsTheTestVoltageNumber) {
  RisoValues v = Manual500V();
  v.result = 1500.0f;
  v.resultText = u">500 M\u03A9";
  auto expected = Merged(Merged(Common(), kVoltage512), {{37, 0x00}, {38, 0x00}, {39, 0xFA}, {40, 0x43}, {41, 0x10}});
  ExpectBytes(BuildRisoHex(v, 12, true), expected);

  v.result = 1000.0f;  // the ceiling itself is kept
  v.voltageIndex = 3;
  v.voltageText = u"1000 V";
  // 1000.0 is 0x447A0000, which puts 7A and 44 in the two upper bytes of the result; the nominal
  // voltage has the same pattern in bytes 10-13.
  const RisoHex at = BuildRisoHex(v, 12, true);
  EXPECT_EQ(at[39], 0x7A);
  EXPECT_EQ(at[40], 0x44);
  EXPECT_EQ(at[12], 0x7A) << "1000 V nominal";
}

// An unknown index stores 1.0 as the nominal voltage, but its ceiling is 0: the result 1500 lies
// above it and bytes 37-40 stay zero. The measured 3.0 (0x40400000) is stored as it is, though its
// text says "0 V".
TEST(RisoHex, IndexOutsideTheTable) {
  RisoValues v = Manual500V();
  v.voltageIndex = 5;
  v.voltageText = u"";
  v.uison = 3.0f;  // counts as reached
  v.uisonText = u"0 V";
  v.result = 1500.0f;
  v.resultText = u">1000 M\u03A9";
  auto expected = Merged(Common(), {{10, 0x00}, {11, 0x00}, {12, 0x80}, {13, 0x3F},  // 1.0
                                  {29, 0x0C}, {30, 0x00}, {31, 0x00}, {32, 0x40}, {33, 0x40}, {34, 0xA0},
                                  {41, 0x10}});
  ExpectBytes(BuildRisoHex(v, 12, true), expected);
}

// The time takes two bytes, low one first: 300 is 0x012C, so byte 99 holds 0x2C and byte 100 holds
// 0x01. A time of 0 is raised to 1.
TEST(RisoHex, MeasuredTimeIsAtLeastOneSecond) {
  EXPECT_EQ(BuildRisoHex(Manual500V(), 0, true)[99], 1);
  const RisoHex hex = BuildRisoHex(Manual500V(), 300, true);
  EXPECT_EQ(hex[99], 0x2C);
  EXPECT_EQ(hex[100], 0x01);
}

class RisoRecordStoreTest : public RecordStoreTest {};

TEST_F(RisoRecordStoreTest, RowTextsBlobsAndLoad) {
  RisoValues v = Manual500V();
  v.mode = 1;
  v.modeText = u"TIMER 01:00";
  v.iisonText = u"";
  RISOResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "3|29|1");
  // The ohm sign is stored as an underscore in the text columns. An empty text such as IISON_TEXT
  // is stored as empty, while the two texts this record does not fill are NULL.
  EXPECT_EQ(One("SELECT Voltage, MODE, TIMER_VALUE, Result_ID_TEXT, Voltage_TEXT, Limit_ID_TEXT, MODE_TEXT, "
                "UISON_TEXT, IISON_TEXT, VPN_TEXT, TIMER_VALUE_TEXT, V0nom_TEXT FROM RISOResults"),
            "2|1|60|25.3 M_|500 V|1.00 M_|TIMER 01:00|512 V||498 V|NULL|NULL");
  // Rounded in the query because the values began as singles: 25.3 is really about 25.299999.
  EXPECT_EQ(One("SELECT round(Result_ID, 1), round(Limit_ID, 2), UISON, IISON, VPN, V0nom FROM RISOResults"),
            "25.3|1.0|512.0|0.0|498.0|0.0");
  EXPECT_EQ(One("SELECT count(*) FROM RISOResults r JOIN Measurement m USING (Measurement_ID)"), "1");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 29);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 161u);
  EXPECT_EQ(static_cast<std::uint8_t>(hex[6]), 60) << "timed: the set time";
  // No measured time is passed in on this path, so only the lower bound of one second can be
  // checked.
  EXPECT_GE(static_cast<std::uint8_t>(hex[99]), 1);

  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = RISOResults::RISOResultsForLoad(*stored);
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(loaded->Values().resultText, u"25.3 M\u03A9") << "the ohm sign comes back";
  EXPECT_EQ(loaded->GetResultText(), u"25.3 M\u03A9");
  EXPECT_EQ(loaded->Values().limitText, u"1.00 M\u03A9");
  EXPECT_FLOAT_EQ(loaded->GetResult(), 25.3f);
  EXPECT_FLOAT_EQ(loaded->GetLimitValue(), 1.0f);
  EXPECT_EQ(loaded->GetMode(), 1);
  EXPECT_EQ(loaded->GetTimerValue(), 60);
  EXPECT_EQ(loaded->GetVoltage(), 2);
  EXPECT_FLOAT_EQ(loaded->GetUison(), 512.0f);
  EXPECT_FLOAT_EQ(loaded->Values().vpn, 498.0f);
  EXPECT_EQ(loaded->Values().vpnText, u"498 V");
}

// Mode 1 with its code 29 is covered by the test above. Each pass adds a row to the same table, so
// the check relies on One giving the last row of the ordered result.
TEST_F(RisoRecordStoreTest, FunctionCodeFollowsTheMode) {
  const std::pair<int, int> cases[] = {{0, 20}, {2, 21}, {3, 24}};
  for (auto [mode, code] : cases) {
    RisoValues v = Manual500V();
    v.mode = mode;
    RISOResults(v, customer_).Save();
    EXPECT_EQ(One("SELECT VISTORN_CODE FROM Measurement ORDER BY Measurement_ID"), std::to_string(code));
  }
}


// Byte 41 of a stored result carries the minimum-limit check of the texts
// as shown: within half a unit of the last decimal passes.
TEST_F(RisoRecordStoreTest, VerdictBitsComeFromTheMinimumLimitCheckOfTheTexts) {
  // The number in result stays 25.3 in every case, so only the text decides. Against the limit
  // 1.00 the half unit is 0.005: 1.00 passes, while 0.99 lies below 0.995 and fails. Both
  // failures, 0x62 and 0x6A, contain the 0x60 of a failed result.
  const struct {
    const char16_t* result;
    std::uint8_t byte41;
  } cases[] = {{u"25.3 M\u03A9", 0x01}, {u"0.99 M\u03A9", 0x62}, {u"1.00 M\u03A9", 0x02},
               {u">500 M\u03A9", 0x10}, {u"<0.01 M\u03A9", 0x6A}};
  for (const auto& c : cases) {
    RisoValues v = Manual500V();
    v.resultText = c.result;
    RISOResults(v, customer_).Save();
    // The case number is a pointer difference, which works only while c is a reference into the
    // array and not a copy.
    EXPECT_EQ(static_cast<std::uint8_t>(Blob("MEASUREMENT_HEX")[41]), c.byte41) << "case " << (&c - cases);
  }
}

TEST_F(RisoRecordStoreTest, BothRecordsLinkToTheRunningAutoTest) {
  RISOResults(Manual500V(), customer_).Save();
  int step = 0;
  // The source holds a reference to the local step, so it must be cleared before this test
  // returns. The counter goes up with each call: steps 1 and 2 in the rows show that each save
  // asks once.
  store::SetAutoTestLinkSource([&step](store::AutoTestLink* link) {
    link->testId = 5;
    link->instanceId = 8;
    link->stepId = ++step;
    return true;
  });
  AutoRunMode = true;
  RISOResults(Manual500V(), customer_).Save();
  HvValues hv;
  hv.resultText = u"1 mA";
  HVFlashResults(hv, customer_).Save();
  // AutoRunMode is global and would carry over into later tests. With the mode off and the source
  // cleared, the last record is saved without a link, like the first.
  AutoRunMode = false;
  store::SetAutoTestLinkSource({});
  HVFlashResults(hv, customer_).Save();

  EXPECT_EQ(Rows("SELECT Measurement_Type, ifnull(AUTO_TEST_ID, -1), ifnull(AUTO_TEST_ID_INSTANCE, -1), "
                 "ifnull(AUTO_STEP_ID, -1) FROM Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"3|-1|-1|-1", "3|5|8|1", "4|5|8|2", "4|-1|-1|-1"}));
}

}  // namespace
}  // namespace insulation

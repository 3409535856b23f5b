// The loop result record: function and result codes, MEASUREMENT_HEX as
// golden bytes for each limit type and path, and a save and load on a real
// database.
#include "measure/loop/zline_results.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <string>

#include "controls/page_helpers.h"
#include "store/auto_test_link.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/setting_page.h"
#include "platform/core/hardware.h"

namespace loop {
namespace {

using Bytes = std::map<int, std::uint8_t>;

// A float field as the PC application reads it: IEEE single, low byte first.
void Float(Bytes& b, int pos, float value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The map is sparse: a position it does not hold must be zero in the record, so a byte written
// where none belongs fails as well as a wrong one.
void ExpectBytes(const ZlineHex& hex, const Bytes& expected, const char* what) {
  for (std::size_t i = 0; i < hex.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << what << ": byte " << i;
  }
}

TEST(ZlineCodes, FunctionAndResultCodesByModeAndLimitType) {
  struct Case {
    int mode, limitType, function, result;
  };
  // Modes come in pairs that share their codes: 4 and 11 count from 60, 5 and 12 from 64, 13 and
  // 14 from 68. The limit type is added, so mode 5 with limit type 2 gives 64 + 2 = 66. The result
  // code follows no such sum and has its own column. The last five rows hold a mode or limit type
  // outside the lists, which gives 0 for both codes.
  const Case cases[] = {
      {4, 0, 60, 1},  {4, 1, 61, 2},  {4, 2, 62, 2},  {4, 3, 63, 7},  {11, 0, 60, 1}, {11, 3, 63, 7},
      {5, 0, 64, 1},  {5, 1, 65, 4},  {5, 2, 66, 4},  {5, 3, 67, 8},  {12, 1, 65, 4}, {12, 3, 67, 8},
      {13, 0, 68, 1}, {13, 1, 69, 5}, {13, 2, 70, 5}, {13, 3, 71, 9}, {13, 4, 72, 9}, {14, 0, 68, 1},
      {14, 4, 72, 9}, {3, 0, 0, 0},   {0, 2, 0, 0},   {15, 1, 0, 0},  {5, 5, 0, 0},   {13, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZLINEResults::GetFunctionCode(c.mode, c.limitType), c.function)
        << "mode " << c.mode << " limit type " << c.limitType;
    EXPECT_EQ(ZlineHexResultCode(c.mode, c.limitType), c.result) << "mode " << c.mode << " limit type " << c.limitType;
  }
}

// A passing L-N result that the layout tests change to suit. Value and text are set together
// because the bytes draw on both: the float goes in as it is, while the text supplies the number
// of decimals and the k of the unit. A test that changes one has to change the other to match.
ZlineValues BoardLnOff() {
  ZlineValues v;
  v.mode = 5;
  v.limitType = 0;
  v.result = 0.52f;
  v.resultText = u"0.52 \u03A9";
  v.uln = v.ulpe = 230.0f;
  v.ulnText = v.ulpeText = u"230 V";
  v.ipsc = 442.0f;
  v.ipscText = u"442 A";
  v.loopR = 0.5f;
  v.loopX = 0.14f;
  v.freq = 50.0f;
  v.resultState = 1;
  return v;
}

// The bytes every result carries, for a board L-N result with OFF.
Bytes CommonBytes(const ZlineValues& v, int contact, int resultCode) {
  // Pairs of position and value. Bytes 51, 67 and 72 and the voltage blocks are left to the tests,
  // since they change with the texts, the verdict and the mode. The entries are starting values
  // that a test may overwrite, as happens to byte 0 for the adapter and byte 113 when conductors
  // are set.
  Bytes b = {{0, 1},      {1, 0xA0},  {40, contact}, {41, 0xA0}, {42, 5},    {43, 0xA0},
             {44, static_cast<std::uint8_t>(resultCode)}, {45, 0xA0}, {46, 0x4D}, {53, 0x4D}, {58, 0xE0},
             {60, 0x4D},  {65, 0xE0}, {102, 4},      {107, 0xA1}, {113, 0xE0}};
  Float(b, 47, v.result);
  Float(b, 54, v.loopR);
  Float(b, 61, v.loopX);
  Float(b, 68, v.ipsc);
  Float(b, 103, v.freq);
  return b;
}

// In mode 5 the voltage comes from uln and fills the block at 88 to 93. The second argument of
// BuildZlineHex selects the contact voltage in byte 40: 0 gives 25 here, and the tests below pass
// 1 and 7, which both give 50.
TEST(ZlineHexLayout, OffOnTheBoardLineToNeutral) {
  const ZlineValues v = BoardLnOff();
  Bytes b = CommonBytes(v, 25, 1);
  b[51] = 0xA2;  // "0.52": two decimals
  b[67] = 0x12;  // ampere
  b[72] = 0xA0;  // no decimals, OFF
  b[88] = 0x0C;
  Float(b, 89, 230.0f);
  b[93] = 0xA0;
  ExpectBytes(BuildZlineHex(v, 0), b, "OFF L-N");
  // The float fields in the bytes themselves: 0.52 and 442.
  const ZlineHex hex = BuildZlineHex(v, 0);
  // Spelled out instead of going through Float, so a byte order mistake shared by helper and
  // record would still show. 0.52f is 0x3F051EB8 and 442.0f is 0x43DD0000.
  EXPECT_EQ(hex[47], 0xB8);
  EXPECT_EQ(hex[48], 0x1E);
  EXPECT_EQ(hex[49], 0x05);
  EXPECT_EQ(hex[50], 0x3F);
  EXPECT_EQ(hex[68], 0x00);
  EXPECT_EQ(hex[69], 0x00);
  EXPECT_EQ(hex[70], 0xDD);
  EXPECT_EQ(hex[71], 0x43);
}

// Mode 4 puts ulpe into the block at 81 to 86. uln still holds 230 from BoardLnOff, and since the
// map has nothing at 88 to 93, the test also fails if that voltage is written.
TEST(ZlineHexLayout, BreakingCapacityOnTheBoardLineToLine) {
  ZlineValues v = BoardLnOff();
  v.mode = 4;
  v.limitType = 1;
  v.limitIb = 6.0f;
  v.limitIbText = u"6 kA";
  v.ulpe = 400.0f;
  v.ulpeText = u"400 V";
  Bytes b = CommonBytes(v, 50, 2);
  b[2] = 0x13;
  Float(b, 3, 6.0f);
  b[7] = 0xA0;
  b[51] = 0xA2;
  b[67] = 0x12;
  b[72] = 0x00;  // passed: no verdict bits
  b[81] = 0x0C;
  Float(b, 82, 400.0f);
  b[86] = 0xA0;
  ExpectBytes(BuildZlineHex(v, 1), b, "kA L-L");
}

TEST(ZlineHexLayout, CableEnergyThroughTheAdapterFailedInKiloampere) {
  ZlineValues v = BoardLnOff();
  v.mode = 12;
  v.limitType = 2;
  v.protType = 0;  // MCB B
  v.limitIn = 16.0f;
  v.limitInText = u"16 A";
  v.material = 1;
  v.materialType = 2;
  v.section = 2.5f;
  v.sectionText = u"2.5 mm2";
  v.conductors = 2.0f;
  // The current is held in the unit of its text, so 1.5 with "1.50 kA" is written as the float 1.5
  // and not as 1500. Byte 67 tells the units apart: 0x13 here, 0x12 for plain ampere.
  v.ipsc = 1.5f;
  v.ipscText = u"1.50 kA";
  v.resultState = 0;
  Bytes b = CommonBytes(v, 50, 4);
  b[0] = 2;  // the adapter
  b[8] = 0x12;
  Float(b, 9, 16.0f);
  b[13] = 0xA0;
  b[14] = 16;  // MCB B
  b[15] = 0xA0;
  // Material 1 is written as 2 and material type 2, at byte 30, as 3: one higher than the index.
  // In the tests without cable data both bytes are 0.
  b[22] = 2;  // Al
  b[23] = 0xA0;
  b[24] = 0x70;
  Float(b, 25, 2.5f);
  b[29] = 0xA1;
  b[30] = 3;  // XLPE/EPR
  b[31] = 0xA0;
  b[51] = 0xA2;
  b[67] = 0x13;         // "k" in the text
  b[72] = 0x02 | 0x60;  // two decimals, failed
  b[88] = 0x0C;
  Float(b, 89, 230.0f);
  b[93] = 0xA0;
  b[112] = 2;
  b[113] = 0xA0;
  ExpectBytes(BuildZlineHex(v, 7), b, "I2t adapter L-N");
}

TEST(ZlineHexLayout, TimeLimitsOnTheLineToEarthLoops) {
  // Limit types 3 and 4 must give the same bytes, down to result code 9; between the modes byte 0
  // differs, 2 for mode 13 and 1 for mode 14. ulpe is 229 while uln stays 230, so taking the wrong
  // voltage would show in the block at 95 to 100.
  for (int limitType : {3, 4}) {
    for (int mode : {13, 14}) {
      ZlineValues v = BoardLnOff();
      v.mode = mode;
      v.limitType = limitType;
      v.protType = 4;  // gG
      v.limitIn = 16.0f;
      v.limitInText = u"16 A";
      v.tTesIn = 2.0f;
      v.tSetText = u"0.4 s";
      v.ipsc = 850.0f;
      v.ipscText = u"850 A";
      v.ulpe = 229.0f;
      v.ulpeText = u"229 V";
      Bytes b = CommonBytes(v, 25, 9);
      b[0] = mode == 13 ? 2 : 1;
      b[8] = 0x12;
      Float(b, 9, 16.0f);
      b[13] = 0xA0;
      b[14] = 1;  // gG
      b[15] = 0xA0;
      b[34] = 0x65;
      Float(b, 35, 0.4f);
      b[39] = 0xA1;
      b[51] = 0xA2;
      b[67] = 0x12;
      b[72] = 0x00;
      b[95] = 0x0C;
      Float(b, 96, 229.0f);
      b[100] = 0xA0;
      ExpectBytes(BuildZlineHex(v, 0), b, limitType == 3 ? "trip current L-PE" : "Ut L-PE");
    }
  }
}

// Mode 3 belongs to none of the loop groups, so the result code and the three voltage blocks stay
// zero while the result, impedance and frequency fields are still written.
TEST(ZlineHexLayout, ModeOutsideTheListWritesNoVoltageAndNoCodes) {
  ZlineValues v = BoardLnOff();
  v.mode = 3;
  Bytes b = CommonBytes(v, 25, 0);
  b[51] = 0xA2;
  b[67] = 0x12;
  b[72] = 0xA0;
  ExpectBytes(BuildZlineHex(v, 0), b, "mode 3");
  // A time index outside 0-3 leaves the time value 0.
  v.mode = 14;
  v.limitType = 3;
  v.tTesIn = 7.0f;
  const ZlineHex hex = BuildZlineHex(v, 0);
  EXPECT_EQ(hex[34], 0x65);
  EXPECT_EQ(hex[35] | hex[36] | hex[37] | hex[38], 0);
}

class ZlineRecordStoreTest : public StoreTest {
 protected:
  // The records are created under customer_, so it is saved and loaded before a test runs. A
  // failed ASSERT here makes gtest skip the test body, which lets the tests use customer_
  // unchecked.
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    Customer c;
    ASSERT_EQ(c.Add(u"ACME"), kNameDone);
    customer_ = LoadLastSavedCustomer();
    ASSERT_TRUE(customer_);
  }
  void TearDown() override {
    SetPage(kContactVoltagePage, nullptr);
    StoreTest::TearDown();
  }
  // There is no ORDER BY and the last row read wins, so call it while Measurement holds a single
  // row. With no rows it returns an empty string.
  std::string Blob(const char* column) {
    Statement st(ResultsDatabase(), std::string("SELECT ") + column + " FROM Measurement");
    std::string last;
    while (st.Step()) last = st.ColumnBlob(0);
    return last;
  }
  static ZlineValues Full() {
    ZlineValues v = BoardLnOff();
    v.mode = 13;
    v.limitType = 3;
    v.modeText = u"TOLVA L-PE";
    v.limit = 1.0f;
    v.limitText = u"1.00 \u03A9";
    v.limitTypeText = u"TRIP CURR.";
    v.protType = 4;
    v.protTypeText = u"gG";
    v.limitIn = 16.0f;
    v.limitInText = u"16 A";
    v.limitIb = 6.0f;
    v.limitIbText = u"6 kA";
    v.tTesIn = 2.0f;
    v.tSetText = u"0.4 s";
    v.material = 1;
    v.materialText = u"Al";
    v.materialType = 1;
    v.materialTypeText = u"Butyl rubber";
    v.section = 2.5f;
    v.sectionText = u"2.5 mm2";
    v.freq = 49.9f;
    v.conductors = 3.0f;
    v.conductorsText = u"3";
    return v;
  }
  std::shared_ptr<Customer> customer_;
};

TEST_F(ZlineRecordStoreTest, SavesEveryColumnBothBlobsAndLoadsThemBack) {
  testing_support::PlaceSettingPage(kContactVoltagePage, 53, [] { return 1; });
  const std::uint64_t flushes = FlushFlashDiskCount();
  ZLINEResults record(Full(), customer_);
  record.Save();
  EXPECT_EQ(FlushFlashDiskCount(), flushes + 2) << "the Measurement row's save and the record's end flush";

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "9|71|1");
  // Read this way the ohm sign shows as an underscore, yet the load further down must return the
  // real sign. Length and its text are expected to be NULL.
  EXPECT_EQ(One("SELECT Mode, Mode_TEXT, Result_ID_TEXT, ULN_TEXT, ULPE_TEXT, IPSC_TEXT, Limit_ID_TEXT, "
                "Limit_Type, Limit_Type_TEXT, PROT_Type, PROT_Type_TEXT, Limit_IN_Text, Limit_IB_Text, "
                "T_SET_Text, Material, Material_TEXT, Material_TYPE, Material_TYPE_TEXT, Section_TEXT, "
                "Result_State, CONDUCTORS, CONDUCTORS_TEXT, Length, Length_Text FROM ZLINEResults"),
            "13|TOLVA L-PE|0.52 _|230 V|230 V|442 A|1.00 _|3|TRIP CURR.|4|gG|16 A|6 kA|0.4 s|1|Al|1|"
            "Butyl rubber|2.5 mm2|1|3|3|NULL|NULL");
  // 0.52, 49.9 and 0.14 have no exact float form and would print stray digits once widened to
  // double, hence round(); values such as 0.5 and 2.5 are exact.
  EXPECT_EQ(One("SELECT round(Result_ID, 2), ULN, ULPE, IPSC, Limit_ID, Limit_IN, Limit_IB, T_TES_IN, "
                "Section, round(FREQ, 1), LOOPR, round(LOOPX, 2) FROM ZLINEResults"),
            "0.52|230.0|230.0|442.0|1.0|16.0|6.0|2.0|2.5|49.9|0.5|0.14");
  const std::string header = Blob("SAFETY_HEADER");
  // Asserted before the bytes are read, because the indexes below would be out of range in an
  // empty blob.
  ASSERT_EQ(header.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 71);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), kZlineHexSize);
  EXPECT_EQ(static_cast<std::uint8_t>(hex[0]), 2);
  EXPECT_EQ(static_cast<std::uint8_t>(hex[40]), 50) << "ContactVoltage setting 1: 50 V";
  EXPECT_EQ(static_cast<std::uint8_t>(hex[44]), 9);

  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = ZLINEResults::CopyFromMeasurement(*stored);
  ASSERT_TRUE(loaded->Load());
  const ZlineValues& l = loaded->Values();
  const ZlineValues f = Full();
  EXPECT_EQ(l.resultText, u"0.52 \u03A9") << "the ohm sign comes back";
  EXPECT_EQ(loaded->GetResultText(), u"0.52 \u03A9");
  EXPECT_EQ(l.limitText, f.limitText);
  for (auto m : {&ZlineValues::ulnText, &ZlineValues::ulpeText, &ZlineValues::ipscText, &ZlineValues::modeText,
                 &ZlineValues::protTypeText, &ZlineValues::limitTypeText, &ZlineValues::limitInText,
                 &ZlineValues::limitIbText, &ZlineValues::tSetText, &ZlineValues::materialText,
                 &ZlineValues::materialTypeText, &ZlineValues::sectionText, &ZlineValues::conductorsText}) {
    EXPECT_EQ(l.*m, f.*m);
  }
  for (auto m : {&ZlineValues::result, &ZlineValues::uln, &ZlineValues::ulpe, &ZlineValues::ipsc,
                 &ZlineValues::limit, &ZlineValues::limitIn, &ZlineValues::limitIb, &ZlineValues::tTesIn,
                 &ZlineValues::section, &ZlineValues::freq, &ZlineValues::loopR, &ZlineValues::loopX,
                 &ZlineValues::conductors}) {
    EXPECT_FLOAT_EQ(l.*m, f.*m);
  }
  for (auto m : {&ZlineValues::mode, &ZlineValues::limitType, &ZlineValues::protType, &ZlineValues::material,
                 &ZlineValues::materialType, &ZlineValues::resultState}) {
    EXPECT_EQ(l.*m, f.*m);
  }
  EXPECT_FLOAT_EQ(loaded->GetResult(), 0.52f);
  EXPECT_FLOAT_EQ(loaded->GetLimit(), 1.0f);
  EXPECT_FLOAT_EQ(loaded->GetUln(), 230.0f);
  EXPECT_EQ(loaded->GetMode(), 13);

  // Deleting the Measurement row takes the result row with it.
  ExecNarrowSql("DELETE FROM Measurement");
  EXPECT_EQ(One("SELECT count(*) FROM ZLINEResults"), "0");
}

TEST_F(ZlineRecordStoreTest, CeddkSavesWithoutFlushAndTextsAreCut) {
  platform::SetCeddkHardware(true);
  ZlineValues v = Full();
  v.limitTypeText = std::u16string(40, u'x');
  const std::uint64_t flushes = FlushFlashDiskCount();
  ZLINEResults record(v, customer_);
  record.Save();
  EXPECT_EQ(FlushFlashDiskCount(), flushes);
  EXPECT_EQ(One("SELECT length(Limit_Type_TEXT), Mode FROM ZLINEResults"), "30|13");
  EXPECT_EQ(static_cast<std::uint8_t>(Blob("MEASUREMENT_HEX")[40]), 50) << "no ContactVoltage page: 50 V";
}

TEST_F(ZlineRecordStoreTest, LinksToTheRunningAutoTestStepOnlyInAnAutoRun) {
  // The source answers true for both saves, so the -1 ids of the first row come from AutoRunMode
  // being off and not from a missing link.
  store::SetAutoTestLinkSource([](store::AutoTestLink* link) {
    link->testId = 5;
    link->instanceId = 8;
    link->stepId = 3;
    return true;
  });
  ZLINEResults outside(Full(), customer_);
  outside.Save();
  AutoRunMode = true;
  ZLINEResults inRun(Full(), customer_);
  inRun.Save();
  AutoRunMode = false;
  store::SetAutoTestLinkSource({});
  EXPECT_EQ(Rows("SELECT Measurement_Type, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID FROM "
                 "Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"9|-1|-1|-1", "9|5|8|3"}));
}

}  // namespace
}  // namespace loop

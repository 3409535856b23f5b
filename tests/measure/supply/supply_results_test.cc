// The four result records of phase rotation, clamp current, residual voltage
// and leakage current: function codes, whole MEASUREMENT_HEX blobs as golden
// bytes, and saves and loads on a real database.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "instrument/run_control.h"
#include "measure/supply/clamp_results.h"
#include "measure/supply/leak_results.h"
#include "measure/supply/phase_results.h"
#include "measure/supply/ures_results.h"
#include "platform/core/clock.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"

namespace supply {
namespace {

using Bytes = std::map<int, std::vector<std::uint8_t>>;

// Every byte of the blob: the runs given from their offsets, all others zero.
template <std::size_t N>
void ExpectBlob(const std::array<std::uint8_t, N>& hex, const Bytes& runs, const std::string& what) {
  // Value-initialised, so an offset that no run names is expected to be zero. A stray byte
  // anywhere in the blob therefore fails the test, not just a wrong byte inside a listed run.
  std::array<std::uint8_t, N> want{};
  for (const auto& [at, run] : runs) {
    // There is no bounds check here: a run must end within N bytes. Runs are applied in ascending
    // offset order, so where two overlap, the one with the higher offset wins.
    for (std::size_t i = 0; i < run.size(); ++i) want[at + i] = run[i];
  }
  // EXPECT rather than ASSERT, so one run reports every differing byte of the case, which shows
  // whether a single value or a whole group has moved.
  for (std::size_t i = 0; i < N; ++i) EXPECT_EQ(hex[i], want[i]) << what << ": byte " << i;
}

// ---- Phase rotation ------------------------------------------------------------

TEST(PhaseHex, VoltagesAreHeldToTheBlobRangeAndTheSequenceIsCoded) {
  // A measured value takes six bytes: a tag, a little-endian float and a format byte. The three
  // voltages have their tags at 21, 28 and 35, their floats at 22, 29 and 36, and their format
  // bytes at 26, 33 and 40.
  struct Case {
    std::string what;
    PhaseValues v;
    Bytes bytes;
  };
  PhaseValues plain{.sequence = 1, .ul12 = 400, .ul23 = 400, .ul31 = 400, .reference = 0,
                    .resultText = u"1.2.3 ", .ul12Text = u"400 V", .ul23Text = u"400 V", .ul31Text = u"400 V"};
  // The numbers and the texts act separately. 0 V is raised to 360 (B4 43) and 500 V lowered to
  // 460 (E6 43), while the format byte follows the text: 0xA0 plain, 0xA8 for '<', 0xB0 for '>'
  // and 0xB8 for an empty text, even though that last voltage is a valid 400 V.
  PhaseValues missing{.sequence = 2, .ul12 = 0, .ul23 = 500, .ul31 = 400, .reference = 1,
                      .resultText = u"1.1.X ", .ul12Text = u"<360 V", .ul23Text = u">460 V", .ul31Text = u""};
  // Copies of the passing record in which just the sequence number changes, so byte 42 is the one
  // byte that may differ. The result text stays "1.2.3 ", which shows that the code follows the
  // number and not the text.
  PhaseValues wrong = plain;
  wrong.sequence = 0;
  PhaseValues unknown = plain;
  unknown.sequence = 7;
  // 400.0f is 0x43C80000, stored with the lowest byte first.
  const std::vector<std::uint8_t> v400 = {0x00, 0x00, 0xC8, 0x43};
  // Byte 42 does not hold the sequence number itself but a code for it: 1 gives 1, 0 gives 2, 2
  // gives 3, and the unlisted 7 gives 0.
  const Case cases[] = {
      {"passing sequence", plain,
       {{21, {12}}, {22, v400}, {26, {0xA0}}, {28, {12}}, {29, v400}, {33, {0xA0}}, {35, {12}}, {36, v400},
        {40, {0xA0}}, {42, {1, 0xA0}}}},
      {"a missing phase and out-of-range texts", missing,
       {{21, {12, 0x00, 0x00, 0xB4, 0x43, 0xA8}}, {28, {12, 0x00, 0x00, 0xE6, 0x43, 0xB0}},
        {35, {12}}, {36, v400}, {40, {0xB8}}, {42, {3, 0xA0}}}},
      {"wrong sequence", wrong,
       {{21, {12}}, {22, v400}, {26, {0xA0}}, {28, {12}}, {29, v400}, {33, {0xA0}}, {35, {12}}, {36, v400},
        {40, {0xA0}}, {42, {2, 0xA0}}}},
      {"a code no table lists", unknown,
       {{21, {12}}, {22, v400}, {26, {0xA0}}, {28, {12}}, {29, v400}, {33, {0xA0}}, {35, {12}}, {36, v400},
        {40, {0xA0}}, {42, {0, 0xA0}}}},
  };
  for (const Case& c : cases) ExpectBlob(BuildPhaseHex(c.v), c.bytes, c.what);
}

// ---- Clamp current -------------------------------------------------------------

TEST(ClampHex, RangesLimitsVerdictAndMeasuringTime) {
  // The seconds and the verdict are arguments of BuildClampHex beside the values, so a case can
  // combine a verdict with numbers that would not lead to it.
  struct Case {
    std::string what;
    ClampValues v;
    int seconds;
    bool passes;
    Bytes bytes;
  };
  // Groups of six bytes: the range's full scale at 0, the limit at 6, the result at 29. Tag 17
  // goes with range 0, whose texts are in mA, and 18 with the other ranges. In the result's format
  // byte the low bits count the decimals shown, 0x60 marks a failure and 0x10 a '>': "5.50 A"
  // failing is 0x62, ">1000 A" failing is 0x70. The time at 42 passes through a signed 16-bit
  // number, so 40000 s is expected as 40000 - 65536 = -25536. An unlisted range leaves its value
  // and format byte at zero.
  const Case cases[] = {
      {"range 0 passing", {12.3f, 100.0f, 0, u"12.3 mA", u"1000 mA", u"100 mA"}, 5, true,
       {{0, {17, 0x00, 0x00, 0x7A, 0x44, 0xA0}}, {6, {17, 0x00, 0x00, 0xC8, 0x42, 0xA0}},
        {29, {17, 0xCD, 0xCC, 0x44, 0x41, 0x01}}, {42, {0x00, 0x00, 0xA0, 0x40, 0xA0}}}},
      {"range 1 failing, one decimal in the range text", {5.5f, 3.5f, 1, u"5.50 A", u"100.0 A", u"3.5 A"}, 30, false,
       {{0, {18, 0x00, 0x00, 0xC8, 0x42, 0xA1}}, {6, {18, 0x00, 0x00, 0x60, 0x40, 0xA1}},
        {29, {18, 0x00, 0x00, 0xB0, 0x40, 0x62}}, {42, {0x00, 0x00, 0xF0, 0x41, 0xA0}}}},
      {"above the range", {1000.0f, 1000.0f, 2, u">1000 A", u"1000 A", u"1000 A"}, 40000, false,
       {{0, {18, 0x00, 0x00, 0x7A, 0x44, 0xA0}}, {6, {18, 0x00, 0x00, 0x7A, 0x44, 0xA0}},
        {29, {18, 0x00, 0x00, 0x7A, 0x44, 0x70}}, {42, {0x00, 0x80, 0xC7, 0xC6, 0xA0}}}},
      {"a range no table lists, empty limit text", {2.0f, 0.0f, 5, u"2.0 A", u"", u""}, 1, true,
       {{0, {18}}, {6, {18, 0x00, 0x00, 0x00, 0x00, 0xB8}}, {29, {18, 0x00, 0x00, 0x00, 0x40, 0x01}},
        {42, {0x00, 0x00, 0x80, 0x3F, 0xA0}}}},
  };
  for (const Case& c : cases) ExpectBlob(BuildClampHex(c.v, c.seconds, c.passes), c.bytes, c.what);
}

// ---- Residual voltage ----------------------------------------------------------

TEST(UresFunctionCode, ByModeAndConnection) {
  // Modes 7 and 8 with connections 0 and 1 cover the four codes. Mode 8 with connection 1 gives
  // 0xF2 = 242, the VISTORN_CODE that the saved row is checked for further down.
  EXPECT_EQ(UresFunctionCode(7, 0), 0xF1);
  EXPECT_EQ(UresFunctionCode(7, 1), 0xF3);
  EXPECT_EQ(UresFunctionCode(8, 0), 0xF0);
  EXPECT_EQ(UresFunctionCode(8, 1), 0xF2);
  EXPECT_EQ(UresFunctionCode(9, 3), 0xF2) << "any other mode counts as NONLINEAR, any other connection as internal";
}

// The time limit is at 6. The input voltage has its tag at 9 and its float at 10, the result its
// tag at 16 and its float at 17, each followed by a format byte.
TEST(UresHex, TimeLimitInputAndResult) {
  struct Case {
    std::string what;
    UresValues v;
    Bytes bytes;
  };
  // The base case for the time limit: limitT is 1, yet 1 s is expected because the connection is
  // 0. The next two records change one field at a time, first the connection (5 s), then limitT
  // (back to 1 s).
  UresValues plug{.result = 30.0f, .mode = 7, .limitT = 1.0f, .connection = 0, .resultText = u"30 V",
                  .inputText = u"230 V", .input = 230.0f, .verdict = 1};
  UresValues internalLong = plug;
  internalLong.connection = 1;
  UresValues internalShort = internalLong;
  internalShort.limitT = 0.0f;
  // Input and result are held to different ranges. Here the input 5 becomes 10 while the result
  // 500 becomes 460. The result's sign bits still come from its text "<10 V", so its format byte
  // is 0x60 for the failed verdict plus 0x08 for '<', 0x68.
  UresValues limits{.result = 500.0f, .mode = 8, .connection = 1, .resultText = u"<10 V", .inputText = u"",
                    .input = 5.0f, .verdict = 0};
  // The opposite ends: the input 700 is held to 650 (0x44228000) and the result 5 to 10. With '>'
  // in the text and a passing verdict the format byte is 0x10.
  UresValues above = limits;
  above.input = 700.0f;
  above.result = 5.0f;
  above.resultText = u">460 V";
  above.verdict = 1;
  // Bytes that are the same in all five cases: a group holding 60.0 at 0, and the fixed bytes at
  // 8, 9 and 16 around the input and the result.
  const Bytes head = {{0, {0x0C, 0x00, 0x00, 0x70, 0x42, 0xA0}}, {8, {0xA0, 0x0C}}, {16, {0x0C}}};
  // Map insert keeps an entry that already exists, so an extra run starting at 0, 8 or 16 would be
  // dropped silently. The cases use 6, 10 and 17.
  auto with = [&](Bytes extra) {
    Bytes b = head;
    b.insert(extra.begin(), extra.end());
    return b;
  };
  const Case cases[] = {
      {"plug connection: 1 s whatever Limit_t holds", plug,
       with({{6, {1, 0}}, {10, {0x00, 0x00, 0x66, 0x43, 0xA0}}, {17, {0x00, 0x00, 0xF0, 0x41, 0x00}}})},
      {"internal, index 1: 5 s", internalLong,
       with({{6, {5, 0}}, {10, {0x00, 0x00, 0x66, 0x43, 0xA0}}, {17, {0x00, 0x00, 0xF0, 0x41, 0x00}}})},
      {"internal, index 0: 1 s", internalShort,
       with({{6, {1, 0}}, {10, {0x00, 0x00, 0x66, 0x43, 0xA0}}, {17, {0x00, 0x00, 0xF0, 0x41, 0x00}}})},
      {"held to the lower limits, '<' and a failed verdict", limits,
       with({{6, {1, 0}}, {10, {0x00, 0x00, 0x20, 0x41, 0xA0}}, {17, {0x00, 0x00, 0xE6, 0x43, 0x68}}})},
      {"held to the upper limits, '>'", above,
       with({{6, {1, 0}}, {10, {0x00, 0x80, 0x22, 0x44, 0xA0}}, {17, {0x00, 0x00, 0x20, 0x41, 0x10}}})},
  };
  for (const Case& c : cases) ExpectBlob(BuildUresHex(c.v), c.bytes, c.what);
}

// ---- Leakage current -----------------------------------------------------------

TEST(LeakFunctionCode, ByMode) {
  // 143 is checked again as byte 1 of the saved socket record's header. A mode without a code
  // gives 0.
  EXPECT_EQ(LeakFunctionCode(15), 142);
  EXPECT_EQ(LeakFunctionCode(16), 143);
  EXPECT_EQ(LeakFunctionCode(9), 0);
}

// Mode 15 fills the range at 0, the limit at 6 and the result at 31. The bytes that mode 16 uses
// at 15 and 50 must stay zero here.
TEST(LeakHex, ClampLayoutByRange) {
  struct Case {
    std::string what;
    LeakValues v;
    bool passes;
    Bytes bytes;
  };
  // Tags and format bytes work as in the clamp blob: "12.3 mA" failing is 0x60 plus one decimal,
  // 0x61. The unlisted range 4 again gives tag 18 with a zero value, and the empty limit text
  // gives 0xB8.
  const Case cases[] = {
      {"1000 mA range", {.result = 12.3f, .limit = 10.0f, .range = 0, .mode = 15, .resultText = u"12.3 mA",
                         .rangeText = u"1000 mA", .limitText = u"10.0 mA"}, false,
       {{0, {17, 0x00, 0x00, 0x7A, 0x44, 0xA0}}, {6, {17, 0x00, 0x00, 0x20, 0x41, 0xA1}},
        {31, {17, 0xCD, 0xCC, 0x44, 0x41, 0x61}}}},
      {"100.0 A range", {.result = 5.5f, .limit = 100.0f, .range = 1, .mode = 15, .resultText = u"5.50 A",
                         .rangeText = u"100.0 A", .limitText = u"100 A"}, true,
       {{0, {18, 0x00, 0x00, 0xC8, 0x42, 0xA1}}, {6, {18, 0x00, 0x00, 0xC8, 0x42, 0xA0}},
        {31, {18, 0x00, 0x00, 0xB0, 0x40, 0x02}}}},
      {"a range no table lists, empty limit text", {.result = 2.0f, .range = 4, .mode = 15,
                                                     .resultText = u"2.0 A"}, true,
       {{0, {18}}, {6, {18, 0, 0, 0, 0, 0xB8}}, {31, {18, 0x00, 0x00, 0x00, 0x40, 0x01}}}},
  };
  for (const Case& c : cases) ExpectBlob(BuildLeakHex(c.v, c.passes, false), c.bytes, c.what);
}

// Mode 16 has no range group, so bytes 0 to 5 stay zero. It adds the polarity at 15 and the
// voltage at 50.
TEST(LeakHex, SocketLayoutConvertsTheResultToTheBlobUnits) {
  struct Case {
    std::string what;
    float result;
    std::u16string text;
    std::uint8_t tag;
    std::vector<std::uint8_t> value;
    std::uint8_t format;
  };
  // The unit is read from the text, then the value is brought to mA or A and held to 0.25 mA at
  // the bottom and 10 A at the top. 1500 mA becomes 1.5 with tag 18, 12000 mA becomes 10 rather
  // than 12, and 0.12 A becomes 120 with tag 17. The format byte still counts the decimals of the
  // text as shown, so "0.12 A" keeps 0x02 although 120 is written.
  const Case cases[] = {
      {"mA as shown", 3.5f, u"3.50 mA", 17, {0x00, 0x00, 0x60, 0x40}, 0x02},
      {"below 0.25 mA", 0.1f, u"0.10 mA", 17, {0x00, 0x00, 0x80, 0x3E}, 0x02},
      {"above 1000 (in mA)", 1500.0f, u"1500 mA", 18, {0x00, 0x00, 0xC0, 0x3F}, 0x00},
      {"above 10000 (in mA)", 12000.0f, u"12000 mA", 18, {0x00, 0x00, 0x20, 0x41}, 0x00},
      {"0.12 A shown in A is 120 mA", 0.12f, u"0.12 A", 17, {0x00, 0x00, 0xF0, 0x42}, 0x02},
      {"2.5 A shown in A", 2.5f, u"2.5 A", 18, {0x00, 0x00, 0x20, 0x40}, 0x01},
  };
  for (const Case& c : cases) {
    // Limit, polarity and voltage are the same in each case, so a difference at 31 to 36 can come
    // from the result alone.
    LeakValues v{.result = c.result, .limit = 3.5f, .mode = 16, .polarity = 0, .voltage = 230.0f,
                 .resultText = c.text, .limitText = u"3.5 mA", .voltageText = u"230 V"};
    // Puts the result's six-byte group together in blob order: tag, four float bytes, format byte.
    std::vector<std::uint8_t> result = {c.tag};
    result.insert(result.end(), c.value.begin(), c.value.end());
    result.push_back(c.format);
    ExpectBlob(BuildLeakHex(v, true, false), 
               {{6, {17, 0x00, 0x00, 0x60, 0x40, 0xA1}}, {15, {2, 0xA0}}, {31, result},
                {50, {12, 0x00, 0x00, 0x66, 0x43, 0xA0}}},
               c.what);
  }
}

TEST(LeakHex, SocketPolarityVariantVoltageAndVerdict) {
  // Polarity 1 is written as 1 at byte 15, where polarity 0 gave 2. The third argument of
  // BuildLeakHex, the phase-to-phase variant, turns byte 16 from 0xA0 into 0xE0. The voltage 180
  // is raised to 195 (0x43430000), but its format byte stays 0xA0 because the text has no '<'.
  LeakValues v{.result = 5.0f, .limit = 3.5f, .mode = 16, .polarity = 1, .voltage = 180.0f,
               .resultText = u"5.00 mA", .limitText = u"3.5 mA", .voltageText = u"180 V"};
  ExpectBlob(BuildLeakHex(v, false, true),
             {{6, {17, 0x00, 0x00, 0x60, 0x40, 0xA1}}, {15, {1, 0xE0}}, {31, {17, 0x00, 0x00, 0xA0, 0x40, 0x62}},
              {50, {12, 0x00, 0x00, 0x43, 0x43, 0xA0}}},
             "negative polarity on a phase-to-phase supply, failing, low voltage");
  // Now the upper end: 260 is held to 253 (0x437D0000) in bytes 51 to 54, and the '>' in the text
  // turns the format byte at 55 into 0xB0.
  v.voltage = 260.0f;
  v.voltageText = u">253 V";
  EXPECT_EQ(BuildLeakHex(v, true, false)[55], 0xB0);
  const LeakHex high = BuildLeakHex(v, true, false);
  EXPECT_EQ(std::vector<std::uint8_t>(high.begin() + 51, high.begin() + 55),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x7D, 0x43}));
}

// ---- Saving and loading --------------------------------------------------------

class SupplyRecordStoreTest : public RecordStoreTest {
 protected:
  // The cast matters where char is signed: 0xA8 would otherwise compare as a negative number. at()
  // throws on an index past the end instead of reading beyond a blob that is too short.
  static int Byte(const std::string& blob, int i) { return static_cast<std::uint8_t>(blob.at(i)); }
  // Takes the highest Measurement_ID as the record just saved, so call it before saving another
  // one.
  static std::unique_ptr<SaveMeasurement> Stored() {
    return LoadMeasurementById(SelectInt("SELECT MAX(Measurement_ID) FROM Measurement"));
  }
};

TEST_F(SupplyRecordStoreTest, PhaseRowBlobsAndLoad) {
  // ul31 is 0 with the text "<360 V", so that the row and the blob must differ: the row keeps 0.0
  // and the blob takes the held value.
  PhaseValues v{.sequence = 1, .ul12 = 398.5f, .ul23 = 401.0f, .ul31 = 0.0f, .reference = 1,
                .resultText = u"1.2.3 ", .ul12Text = u"399 V", .ul23Text = u"401 V", .ul31Text = u"<360 V",
                .referenceText = u"2.1.3"};
  PHASEROTResults record(v, customer_);
  // The outcome has to be set before Save, which writes it to MEAS_PASSED.
  record.SetOutcome(1);
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "12|260|1");
  // Result_ID holds the sequence number as a real, while Limit1 and Limit_TEXT hold the reference
  // and its text. The voltages are compared without rounding because 398.5 and 401 are exact as
  // floats.
  EXPECT_EQ(One("SELECT Result_ID, Result_UL12, Result_UL23, Result_UL31, Limit1, Result_ID_TEXT, "
                "Result_UL12_TEXT, Result_UL23_TEXT, Result_UL31_TEXT, Limit_TEXT FROM PHASEROTResults"),
            "1.0|398.5|401.0|0.0|1|1.2.3 |399 V|401 V|<360 V|2.1.3");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  // Bytes 1 and 2 are the VISTORN_CODE, low byte first: 260 = 0x0104 gives 0x04, 0x01. Bytes 4 and
  // 5 hold the counter in the same order, 1 for this first save.
  EXPECT_EQ(std::vector<int>({Byte(header, 0), Byte(header, 1), Byte(header, 2), Byte(header, 3), Byte(header, 4),
                              Byte(header, 5)}),
            std::vector<int>({0x33, 0x04, 0x01, 1, 1, 0}));
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 80u);
  EXPECT_EQ(Byte(hex, 40), 0xA8) << "0 V is stored as such but blobbed as 360 with '<'";

  // The copy starts from the base measurement, and Load then brings in the values of the result
  // row. The getters are therefore checked after Load.
  auto loaded = PHASEROTResults::CopyFromMeasurement(*Stored());
  ASSERT_TRUE(loaded->Load());
  EXPECT_FLOAT_EQ(loaded->GetResult(), 1.0f);
  EXPECT_EQ(loaded->GetLimit(), 1);
  EXPECT_FLOAT_EQ(loaded->Values().ul12, 398.5f);
  EXPECT_EQ(loaded->Values().ul31Text, u"<360 V");
  EXPECT_EQ(loaded->Values().referenceText, u"2.1.3");
  EXPECT_EQ(loaded->GetResultText(), u"1.2.3 ");
}

TEST_F(SupplyRecordStoreTest, ClampRowAndTheAutoTestCustomersHeader) {
  ClampValues v{12.3f, 100.0f, 0, u"12.3 mA", u"1000 mA", u"100 mA"};
  CLAMPResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "6|280|1");
  // 12.3f is not exactly 12.3 once widened to the database's double, so the query rounds it before
  // the text comparison.
  EXPECT_EQ(One("SELECT round(Result_ID, 1), Limit_ID, Range, Result_ID_TEXT, Range_TEXT, Limit_ID_TEXT "
                "FROM CLAMPResults"),
            "12.3|100.0|0|12.3 mA|1000 mA|100 mA");
  std::string header = Blob("SAFETY_HEADER");
  // The code 280 is 0x0118, so the header holds 0x18, 0x01. The counter of this first save is 1.
  EXPECT_EQ(std::vector<int>({Byte(header, 1), Byte(header, 2), Byte(header, 4), Byte(header, 5)}),
            std::vector<int>({0x18, 0x01, 1, 0}));
  EXPECT_EQ(Blob("MEASUREMENT_HEX").size(), 120u);

  auto loaded = CLAMPResults::CopyFromMeasurement(*Stored());
  ASSERT_TRUE(loaded->Load());
  EXPECT_FLOAT_EQ(loaded->GetResult(), 12.3f);
  EXPECT_FLOAT_EQ(loaded->GetLimit(), 100.0f);
  EXPECT_EQ(loaded->Values().rangeText, u"1000 mA");
  EXPECT_EQ(loaded->GetResultText(), u"12.3 mA");

  std::shared_ptr<Customer> autoCustomer = LoadAutoCustomer();
  ASSERT_TRUE(autoCustomer);
  CLAMPResults autoRecord(v, autoCustomer);
  // A second save with the same values and another customer. The header must be read again
  // afterwards, since the string above still belongs to the first record.
  autoRecord.Save();
  const int id = SelectInt("SELECT MAX(Measurement_ID) FROM Measurement");
  header = Blob("SAFETY_HEADER");
  // Bytes 4 and 5 take the low 16 bits of the id, low byte first.
  EXPECT_EQ(Byte(header, 4), id & 0xFF) << "the Measurement_ID in place of the counter";
  EXPECT_EQ(Byte(header, 5), (id >> 8) & 0xFF);
}

// Under the auto-test customer the phase rotation and leakage headers keep
// the counter the base save left, -1: 0xFF 0xFF in bytes 4-5 (the clamp
// header puts its Measurement_ID there instead).
TEST_F(SupplyRecordStoreTest, UnderTheAutoTestCustomerTheHeaderHoldsCounterMinusOne) {
  std::shared_ptr<Customer> autoCustomer = LoadAutoCustomer();
  ASSERT_TRUE(autoCustomer);
  struct Case {
    const char* what;
    std::function<void()> save;
  };
  // The lambdas hold autoCustomer by reference and build their records when called, so nothing is
  // saved until the loop runs each case.
  const Case cases[] = {
      {"phase rotation",
       [&] { PHASEROTResults(PhaseValues{.sequence = 1, .resultText = u"1.2.3 "}, autoCustomer).Save(); }},
      {"leakage current",
       [&] { LEAKResults(LeakValues{.mode = 15, .resultText = u"1.0 mA"}, autoCustomer).Save(); }},
  };
  for (const Case& c : cases) {
    c.save();
    // The first case's row is still there during the second, so the newest id has to be picked
    // explicitly.
    EXPECT_EQ(One("SELECT Measurement_Counter FROM Measurement ORDER BY Measurement_ID DESC LIMIT 1"), "-1")
        << c.what;
    const std::string header = Blob("SAFETY_HEADER");
    ASSERT_EQ(header.size(), 300u) << c.what;
    EXPECT_EQ(std::vector<int>({Byte(header, 4), Byte(header, 5)}), std::vector<int>({0xFF, 0xFF})) << c.what;
  }
}

TEST_F(SupplyRecordStoreTest, UresRowKeepsIndicesAndOneLimitText) {
  // limitUText and limitTText differ on purpose. The row gets "5 s" in both Limit_U_TEXT and
  // Limit_t_TEXT, so "other" is not stored and a loaded record returns "5 s" for limitTText.
  UresValues v{.result = 31.0f, .mode = 8, .limitU = 0.0f, .limitT = 1.0f, .connection = 1,
               .resultText = u"31 V", .modeText = u"NONLINEAR", .limitUText = u"5 s", .limitTText = u"other",
               .connectionText = u"INTERNAL", .triggerText = u"215 V", .inputText = u"231 V", .trigger = 215.0f,
               .input = 231.0f, .unitText = u"V", .verdict = 1};
  URESResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "7|242|1");
  // URES and TRES are expected as 0.0 and their texts as empty, which gives the run of three bars
  // in the result. ResState holds the verdict.
  EXPECT_EQ(One("SELECT Result_ID, URES, TRES, Mode, Limit_U, Limit_t, Connection, ResState, Result_ID_TEXT, "
                "Mode_TEXT, URES_TEXT, TRES_TEXT, Limit_U_TEXT, Limit_t_TEXT, Connection_TEXT, UTRIGGER_TEXT, "
                "UINPUT_TEXT, Utrigger, UInput, URES_UNIT FROM URESResults"),
            "31.0|0.0|0.0|8.0|0.0|1.0|1|1|31 V|NONLINEAR|||5 s|5 s|INTERNAL|215 V|231 V|215.0|231.0|V");
  EXPECT_EQ(Blob("MEASUREMENT_HEX").size(), 50u);
  // Connection 1 with limitT 1 gives 5 s, the same rule as in the blob test above.
  EXPECT_EQ(Byte(Blob("MEASUREMENT_HEX"), 6), 5);

  auto loaded = URESResults::CopyFromMeasurement(*Stored());
  ASSERT_TRUE(loaded->Load());
  EXPECT_FLOAT_EQ(loaded->GetResultValue(), 31.0f);
  EXPECT_EQ(loaded->GetMode(), 8);
  EXPECT_EQ(loaded->GetConnection(), 1);
  EXPECT_EQ(loaded->Values().limitTText, u"5 s");
  EXPECT_EQ(loaded->Values().inputText, u"231 V");
  EXPECT_EQ(loaded->GetResultText(), u"31 V");
}

TEST_F(SupplyRecordStoreTest, LeakRowHeaderWithoutVistornCodeAndLoad) {
  // The result is in A and the limit in mA. The row and the loaded record must keep 0.12 as given;
  // the conversion to 120 mA belongs to the blob alone.
  LeakValues v{.result = 0.12f, .limit = 3.5f, .range = 0, .mode = 16, .polarity = 1, .voltage = 229.0f,
               .modeText = u"SOCKET", .resultText = u"0.12 A", .rangeText = u"1000 mA", .limitText = u"3.50 mA",
               .polarityText = u"NEG", .voltageText = u"229 V", .phaseToPhase = true};
  LEAKResults record(v, customer_);
  record.SetOutcome(0);
  record.Save();
  // Phase, clamp and residual voltage rows carry their code in VISTORN_CODE, but this one keeps
  // -1.
  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "11|-1|0") << "the leakage code goes into the header only";
  EXPECT_EQ(One("SELECT round(Result_ID, 2), Limit_ID, MODE, Range, POLARITY, voltage, TEXT_MODE, Result_ID_TEXT, "
                "Range_TEXT, Limit_ID_TEXT, POLARITY_TEXT, voltage_TEXT FROM LEAKResults"),
            "0.12|3.5|16|0|1|229.0|SOCKET|0.12 A|1000 mA|3.50 mA|NEG|229 V");
  const std::string header = Blob("SAFETY_HEADER");
  // 143 fits in one byte, so byte 2 is 0. Byte 3 is 1 although the outcome is 0, so it must not be
  // read as the verdict.
  EXPECT_EQ(std::vector<int>({Byte(header, 0), Byte(header, 1), Byte(header, 2), Byte(header, 3)}),
            std::vector<int>({0x33, 143, 0, 1}));
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 120u);
  // Byte 16 shows that phaseToPhase set in the values reaches the blob builder through Save.
  EXPECT_EQ(Byte(hex, 16), 0xE0) << "the reduced variant is in the blob";
  EXPECT_EQ(Byte(hex, 31), 17) << "0.12 A is written as 120 mA";

  auto loaded = LEAKResults::ConstructFromRecord(*Stored());
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(loaded->GetType(), 11);
  EXPECT_FLOAT_EQ(loaded->GetResult(), 0.12f);
  EXPECT_EQ(loaded->GetMode(), 16);
  EXPECT_EQ(loaded->Values().polarity, 1);
  EXPECT_EQ(loaded->Values().voltageText, u"229 V");
  EXPECT_EQ(loaded->GetResultText(), u"0.12 A");
}

// The verdict bits of the stored blobs come from the shown texts, judged as
// a maximum: at the limit (within the last shown decimal), below, above,
// and for the leakage blob across units.
TEST_F(SupplyRecordStoreTest, BlobVerdictsAtBelowAndAboveTheLimit) {
  struct Case {
    const char* what;
    bool leakage;
    std::u16string result, limit;
    std::uint8_t format;  // the result's format byte
  };
  // 0x60 is present when the result exceeds the limit, and the low bits count the result's
  // decimals. "10.0 mA" against "10.0 mA" passes with 0x01. Across units both sides are compared
  // in one unit: 0.12 A is 120 mA, which fails against 100 mA and passes against 150 mA.
  const Case cases[] = {
      {"clamp at the limit", false, u"10.0 mA", u"10.0 mA", 0x01},
      {"clamp below", false, u"9.9 mA", u"10.0 mA", 0x01},
      {"clamp above", false, u"10.1 mA", u"10.0 mA", 0x61},
      {"clamp above the range", false, u">1000 mA", u"1000 mA", 0x70},
      {"leakage at the limit", true, u"3.50 mA", u"3.50 mA", 0x02},
      {"leakage below", true, u"3.49 mA", u"3.50 mA", 0x02},
      {"leakage above", true, u"3.51 mA", u"3.50 mA", 0x62},
      {"leakage in A above a limit in mA", true, u"0.12 A", u"100 mA", 0x62},
      {"leakage in A below a limit in mA", true, u"0.12 A", u"150 mA", 0x02},
  };
  for (const Case& c : cases) {
    if (c.leakage) {
      // Result and limit are both 1 in every case, so the numbers cannot tell the cases apart and
      // the differing verdicts must come from the texts.
      LEAKResults(LeakValues{.result = 1, .limit = 1, .mode = 16, .resultText = c.result, .limitText = c.limit},
                  customer_)
          .Save();
    } else {
      CLAMPResults(ClampValues{1, 1, 0, c.result, u"1000 mA", c.limit}, customer_).Save();
    }
    const std::string hex = Blob("MEASUREMENT_HEX");
    ASSERT_EQ(hex.size(), 120u) << c.what;
    // The format byte is the sixth of the result's group: 29 + 5 = 34 in the clamp blob, 31 + 5 =
    // 36 in the leakage blob.
    EXPECT_EQ(Byte(hex, c.leakage ? 36 : 34), c.format) << c.what;
  }
}

TEST_F(SupplyRecordStoreTest, LoadWithoutAResultRowGivesZerosAndEmptyTexts) {
  ClampValues c{12.3f, 100.0f, 2, u"12.3 A", u"1000 A", u"100 A"};
  CLAMPResults record(c, customer_);
  record.Save();
  const int id = SelectInt("SELECT MAX(Measurement_ID) FROM Measurement");
  // Loaded before the delete. Just the result row is removed, so the base measurement stays valid
  // and serves all four record types below.
  auto stored = Stored();
  ASSERT_TRUE(stored);
  ExecNarrowSql("DELETE FROM CLAMPResults");
  auto clamp = CLAMPResults::CopyFromMeasurement(*stored);
  // Load returns true without a result row, so callers cannot use its return value to tell that
  // the values are missing.
  EXPECT_TRUE(clamp->Load());
  EXPECT_EQ(clamp->GetResult(), 0.0f);
  EXPECT_EQ(clamp->Values().range, 0);
  EXPECT_EQ(clamp->Values().limitText, u"");
  // This measurement was saved as a clamp record, so the other three types have no row for its id.
  // Their loads take the same path without a delete.
  auto phase = PHASEROTResults::CopyFromMeasurement(*stored);
  EXPECT_TRUE(phase->Load());
  EXPECT_EQ(phase->GetLimit(), 0);
  EXPECT_EQ(phase->Values().ul12Text, u"");
  auto ures = URESResults::CopyFromMeasurement(*stored);
  EXPECT_TRUE(ures->Load());
  EXPECT_EQ(ures->GetConnection(), 0);
  auto leak = LEAKResults::ConstructFromRecord(*stored);
  EXPECT_TRUE(leak->Load());
  EXPECT_EQ(leak->GetResultText(), u"");
  // The id comes from the base measurement and survives even though no result row was found.
  EXPECT_EQ(leak->GetId(), id);
}

// Past the last measurement number the base save refuses: each record waits
// 2 s (on the virtual clock) and writes no result row and no blob.
TEST_F(SupplyRecordStoreTest, RefusedBaseSaveWaitsAndWritesNothing) {
  platform::VirtualClock clock;
  struct Case {
    const char* table;
    std::function<void()> save;
  };
  const Case cases[] = {
      {kPhaseTable, [&] { PHASEROTResults(PhaseValues{.resultText = u"1.2.3 "}, customer_).Save(); }},
      {kClampTable, [&] { CLAMPResults(ClampValues{.resultText = u"1.0 mA"}, customer_).Save(); }},
      {kUresTable, [&] { URESResults(UresValues{.resultText = u"30 V"}, customer_).Save(); }},
      {kLeakTable, [&] { LEAKResults(LeakValues{.mode = 15, .resultText = u"1.0 mA"}, customer_).Save(); }},
  };
  for (const Case& c : cases) {
    // Set again for each case, so a case does not depend on what the save before it left in the
    // counter.
    SaveStoredCountSetting(999);
    // Read after the setting is stored, so the difference covers the save alone. The clock counts
    // in milliseconds: 2 s is 2000.
    const std::uint64_t before = clock.Now();
    c.save();
    EXPECT_GE(clock.Now() - before, 2000u) << c.table;
    // The earlier cases wrote nothing either, so a plain count of the whole table is enough and no
    // id is needed.
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + c.table), "0") << c.table;
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "0") << c.table;
  }
}

}  // namespace
}  // namespace supply

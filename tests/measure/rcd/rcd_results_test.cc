// The RCD result record: function codes, trip-time limits, MEASUREMENT_HEX
// of the single-test and AUTO layouts as golden bytes (floats written as
// their IEEE single bit patterns), and a save and load on a real database.
#include "measure/rcd/rcd_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "controls/page_helpers.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"
#include "tests/support/setting_page.h"

namespace rcd {
namespace {

using Bytes = std::map<int, std::uint8_t>;

// The four bytes of a float given by its bit pattern, low byte first.
void Float(Bytes& b, int pos, std::uint32_t bits) {
  // Goes through the map's index operator, so a second call at the same position replaces the
  // earlier bytes; tests rely on this to adjust a shared frame. For 0x41f00000 at position 9,
  // bytes 9 and 10 become 0, byte 11 becomes 0xF0 and byte 12 becomes 0x41.
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// A position missing from the map must be zero in the record, so a stray write outside the listed
// bytes fails the test too. Tests therefore list only the non-zero bytes, or a zero where it makes
// a passing verdict visible.
void ExpectBytes(const RcdHex& hex, const Bytes& expected) {
  for (std::size_t i = 0; i < hex.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// Bytes 0-21 of type 1 (A general) at 30 mA, positive, 25 V.
Bytes CommonTypeA30() {
  Bytes b{{0, 1}, {1, 0xA0}, {7, 0xE0}, {8, 0x11}, {13, 0xA0}, {14, 2}, {15, 0xA0}, {16, 1},
          {17, 0xA0}, {18, 25}, {19, 0xA0}, {20, 5}, {21, 0xA0}};
  // Tests of another type, current or polarity overwrite single entries of this map rather than
  // building their own.
  Float(b, 9, 0x41f00000);  // 30 mA
  return b;
}

// The voltages and frequency of the single-test layout: 229 V, 230 V, 50 Hz.
void SingleTail(Bytes& b) {
  // Each value is followed directly by its format byte: 44-47 then 48, 51-54 then 55, 58-61 then
  // 62. The clamping test changes just those format bytes and the floats before them.
  b[41] = 0xE0;
  b[43] = 0x0C;
  Float(b, 44, 0x43650000);
  b[48] = 0xA0;
  b[50] = 0x0C;
  Float(b, 51, 0x43660000);
  b[55] = 0xA0;
  b[57] = 0x04;
  Float(b, 58, 0x42480000);
  b[62] = 0xA1;
}

// The defaults match SingleTail: resultUc (229) lands at byte 44, resultRe (230) at 51 and freq at
// 58. Changing a default here means changing the bytes there.
RcdValues SingleTypeA(int mode, float result, std::u16string text) {
  RcdValues v;
  v.type = 1;
  v.idn = 1;
  v.mode = mode;
  v.resultId = result;
  v.resultIdText = std::move(text);
  v.resultState = 1;
  v.resultUc = 229;
  v.resultUcText = u"229 V";
  v.resultRe = 230;
  v.resultReText = u"230 V";
  v.freq = 50;
  return v;
}

TEST(RcdFunctionCodes, ByModeAndTypeB) {
  struct Case {
    int mode, type, code;
  };
  // The type matters only at mode 3 in these cases: types 2 and 5 give 43, while type 1 gives 44.
  // Modes on either side of 0-5 give 0.
  const Case cases[] = {{0, 1, 42}, {1, 1, 41}, {2, 1, 40}, {3, 2, 43}, {3, 5, 43},
                        {3, 1, 44}, {4, 0, 45}, {5, 1, 46}, {6, 1, 0},  {-1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(RcdFunctionCode(c.mode, c.type), c.code) << "mode " << c.mode;
}

TEST(RcdTripTimeLimit, ByTypeKindAndBound) {
  struct Case {
    int type, kind, lower, upper;
  };
  const Case cases[] = {{3, 2, 130, 500}, {4, 5, 50, 150}, {5, 3, 130, 500}, {5, 4, 60, 200}, {2, 2, 0, 300},
                        {2, 5, 0, 150},   {0, 4, 0, 40},   {6, 3, 0, 300},   {8, 5, 0, 40},   {7, 4, 0, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(RCDResults::GetTripTimeLimit(c.type, c.kind, 0), c.lower) << "type " << c.type << " kind " << c.kind;
    EXPECT_EQ(RCDResults::GetTripTimeLimit(c.type, c.kind, 1), c.upper) << "type " << c.type << " kind " << c.kind;
  }
  // An unknown kind or type answers -1 rather than 0, because 0 is a genuine lower limit for
  // several types.
  EXPECT_EQ(RCDResults::GetTripTimeLimit(1, 1, 0), -1);
  EXPECT_EQ(RCDResults::GetTripTimeLimit(1, 6, 1), -1);
  EXPECT_EQ(RCDResults::GetTripTimeLimit(9, 2, 1), -1);
}

TEST(RcdSingleTestHex, TripTimePassed) {
  Bytes b = CommonTypeA30();
  b[22] = 0x64;
  // The trip time fills bytes 23-26 and byte 27 holds its verdict, where 0x00 is a pass.
  Float(b, 23, 0x420c0000);  // 35 ms
  b[27] = 0x00;
  SingleTail(b);
  ExpectBytes(BuildRcdHex(SingleTypeA(1, 35, u"35 ms"), false), b);
}

TEST(RcdSingleTestHex, EachModeKeepsItsTimeAndVerdict) {
  for (int mode : {0, 2, 3}) {
    RcdValues v = SingleTypeA(mode, 40, u"40 ms");
    v.resultState = mode == 3 ? 1 : 0;
    if (mode == 2) v.resultIdText = u">1000 ms";
    Bytes b = CommonTypeA30();
    b[22] = 0x64;
    Float(b, 23, 0x42200000);
    // Two independent parts are combined: 0x10 comes from the ">" text and 0x60 from a failed
    // state. Mode 0 gives 0x60, mode 2 gives 0x70 and mode 3 gives 0x00. The number itself stays
    // 40 even when the text reads >1000 ms.
    b[27] = (mode == 2 ? 0x10 : 0x00) | (mode == 3 ? 0x00 : 0x60);
    SingleTail(b);
    SCOPED_TRACE("mode " + std::to_string(mode));
    ExpectBytes(BuildRcdHex(v, false), b);
  }
}

TEST(RcdSingleTestHex, SelectiveFailClampsVoltagesAtBothEnds) {
  RcdValues v = SingleTypeA(0, 45, u"45 ms");
  v.type = 3;
  v.idn = 6;
  v.polarity = 1;
  v.resultState = 0;
  v.resultUc = 265;
  v.resultUcText = u">264 V";
  v.resultRe = 99;
  v.resultReText = u"<100 V";
  Bytes b = CommonTypeA30();
  // Type 3 changes bytes 0 and 14, polarity 1 changes byte 16, and the true passed to BuildRcdHex
  // turns the 25 V of byte 18 into 50 V.
  b[0] = 2;
  b[14] = 1;
  b[16] = 2;
  b[18] = 50;
  Float(b, 9, 0x44228000);  // 650 mA
  b[22] = 0x64;
  Float(b, 23, 0x42340000);
  b[27] = 0x60;
  SingleTail(b);
  // An out-of-range voltage is stored as the limit, not as measured: 265 becomes 253 and 99
  // becomes 100. The format byte records the direction, 0xB0 for above and 0xA8 for below, in
  // place of the usual 0xA0.
  Float(b, 44, 0x437d0000);  // 253 V
  b[48] = 0xB0;
  Float(b, 51, 0x42c80000);  // 100 V
  b[55] = 0xA8;
  ExpectBytes(BuildRcdHex(v, true), b);
}

TEST(RcdSingleTestHex, DelayedTypeCarriesItsDelay) {
  RcdValues v = SingleTypeA(1, 300, u"300 ms");
  v.type = 6;
  v.delay = 200;
  v.delayText = u"200 ms";
  Bytes b = CommonTypeA30();
  b[0] = 3;
  // The delay takes bytes 2-6, which are zero for an undelayed type, and its format byte 7 changes
  // from 0xE0 to 0xA0. Byte 27 is left out of the map, so a passing verdict is still required.
  b[2] = 0x64;
  Float(b, 3, 0x43480000);
  b[7] = 0xA0;
  b[22] = 0x64;
  Float(b, 23, 0x43960000);
  SingleTail(b);
  ExpectBytes(BuildRcdHex(v, false), b);
}

TEST(RcdSingleTestHex, RampWithAndWithoutTrip) {
  RcdValues v = SingleTypeA(4, 18.4f, u"18.4 mA");
  v.type = 0;
  // This value only decides whether a trip time is written; it never appears in the bytes itself.
  // At -1000 the time at 23-26 stays zero and byte 27 is 0xB8, although resultTKIdeln holds 28.
  // The ramp current goes to bytes 30-33 either way.
  v.tripOutValue = -1000.0f;
  v.resultTKIdeln = 28;
  v.resultTKIdelnText = u"28 ms";
  Bytes b = CommonTypeA30();
  b[14] = 1;
  b[22] = 0x64;
  b[27] = 0xB8;
  b[29] = 0x11;
  Float(b, 30, 0x41933333);
  b[34] = 0x01;
  SingleTail(b);
  ExpectBytes(BuildRcdHex(v, false), b);

  // With a trip, the 28 ms of resultTKIdeln appears at 23-26 and byte 27 turns to 0xA0. The rest
  // of the frame must stay as it was, so b is reused.
  v.tripOutValue = 5.0f;
  Float(b, 23, 0x41e00000);
  b[27] = 0xA0;
  ExpectBytes(BuildRcdHex(v, false), b);
}

// An AUTO sequence of type 1 at 30 mA; every field's presence text set.
RcdValues Auto(float r1, float r2, float r3, float r4, float r5, float r6) {
  // The arguments follow the order of the six steps, not the field names. In this mode resultRe
  // and resultUc hold the first two trip times, so the voltages move to resultId (230) and
  // resultTUc (229). A time of -1 means no trip.
  RcdValues v;
  v.type = 1;
  v.idn = 1;
  v.mode = 5;
  v.resultRe = r1;
  v.resultUc = r2;
  v.resultIdeln = r3;
  v.resultIdel = r4;
  v.resultT05Ideln = r5;
  v.resultTKIdeln = r6;
  v.resultUcText = u"NO TRIP";
  v.resultIdelnText = u"NO TRIP";
  v.resultIdelText = u"20 ms";
  v.resultT05IdelnText = u"28 ms";
  v.resultTKIdelnText = u"15 ms";
  v.idelnText = u"12 ms";
  v.resultId = 230;
  v.resultReText = u"230 V";
  v.resultTUc = 229;
  v.resultTUcText = u"229 V";
  v.freq = 50;
  return v;
}

Bytes AutoFrame(int bHead = 5) {
  Bytes b = CommonTypeA30();
  b[22] = static_cast<std::uint8_t>(bHead);
  b[23] = 0xA0;
  // Six slots lie seven bytes apart: a tag, four float bytes, a format byte and a zero. The format
  // 0xB8 marks a step that was not stored, so a sequence ending early leaves it in the later
  // slots.
  for (int tag : {24, 31, 38, 45, 52, 59}) b[tag + 5] = 0xB8;
  b[24] = 0x64;
  // This byte lies inside the third slot's float (39-42), so it survives only while that step has
  // no value.
  b[41] = 0xE0;
  b[71] = 0xE0;
  b[73] = 0x0C;
  // The order is the reverse of the single-test layout: 230 V comes first here and 229 V second.
  Float(b, 74, 0x43660000);
  b[78] = 0xA0;
  b[80] = 0x0C;
  Float(b, 81, 0x43650000);
  b[85] = 0xA0;
  b[87] = 0x04;
  Float(b, 88, 0x42480000);
  b[92] = 0xA1;
  return b;
}

// Call it after AutoFrame, since it must replace the 0xB8 the frame puts in the format byte.
void Field(Bytes& b, int tag, std::uint32_t bits, std::uint8_t format) {
  b[tag] = 0x64;
  Float(b, tag + 1, bits);
  b[tag + 5] = format;
}

TEST(RcdAutoHex, WholeSequencePassedOverwritesByte41) {
  Bytes b = AutoFrame();
  // No trip is the desired outcome of the first two steps, so -1 is stored as 1000 ms with 0x10,
  // which carries no failure bits.
  Field(b, 24, 0x447a0000, 0x10);
  Field(b, 31, 0x447a0000, 0x10);
  Field(b, 38, 0x41a00000, 0x00);  // 20 ms: bytes 39-42, byte 41 = 0xA0
  Field(b, 45, 0x41e00000, 0x00);
  Field(b, 52, 0x41700000, 0x00);
  Field(b, 59, 0x41400000, 0x00);
  ExpectBytes(BuildRcdHex(Auto(-1, -1, 20, 28, 15, 12), false), b);
}

TEST(RcdAutoHex, TripAtEachStep) {
  {
    SCOPED_TRACE("a trip during the first half-IΔn test ends the sequence");
    Bytes b = AutoFrame();
    // The frame already holds the tag at 24, so only the value and verdict change. The passing
    // times given for the later steps must not show up.
    Float(b, 25, 0x41b40000);
    b[29] = 0x60;
    ExpectBytes(BuildRcdHex(Auto(22.5f, -1, 20, 28, 15, 12), false), b);
  }
  {
    SCOPED_TRACE("a trip during the second half-IΔn test");
    Bytes b = AutoFrame();
    Field(b, 24, 0x447a0000, 0x10);
    Field(b, 31, 0x41b40000, 0x60);
    ExpectBytes(BuildRcdHex(Auto(-1, 22.5f, 20, 28, 15, 12), false), b);
  }
  {
    SCOPED_TRACE("trips outside their windows fail and go on");
    Bytes b = AutoFrame();
    Field(b, 24, 0x447a0000, 0x10);
    Field(b, 31, 0x447a0000, 0x10);
    // 400 ms exceeds the 300 ms limit and 45 ms the 40 ms limit, while 300 and 40 themselves pass,
    // so the upper limits are inclusive.
    Field(b, 38, 0x43c80000, 0x60);  // 400 ms
    Field(b, 45, 0x43960000, 0x00);  // 300 ms
    Field(b, 52, 0x42340000, 0x60);  // 45 ms
    Field(b, 59, 0x42200000, 0x00);  // 40 ms
    ExpectBytes(BuildRcdHex(Auto(-1, -1, 400, 300, 45, 40), false), b);
  }
}

TEST(RcdAutoHex, NoTripAtOneTimesEndsTheSequence) {
  Bytes b = AutoFrame();
  Field(b, 24, 0x447a0000, 0x10);
  Field(b, 31, 0x447a0000, 0x10);
  // At this step a missing trip is a failure, hence 0x70, which is 0x10 for no trip plus 0x60 for
  // failed. Compare the plain 0x10 of the two steps before it.
  Field(b, 38, 0x447a0000, 0x70);
  ExpectBytes(BuildRcdHex(Auto(-1, -1, -1, 28, 15, 12), false), b);
}

TEST(RcdAutoHex, NoTripAtFiveTimesStoresTheTypesFallback) {
  struct Case {
    int type;
    bool atR6;
    std::uint32_t bits;
  };
  // The fallback replaces the 1000 ms used in earlier steps: 50 ms for types 0 and 1, 150 ms for 3
  // and 4, 200 ms for 2 and 250 ms for 5. atR6 puts the missing trip in the sixth step instead of
  // the fifth, so both slots are covered.
  const Case cases[] = {{1, false, 0x42480000}, {0, true, 0x42480000}, {3, false, 0x43160000},
                        {4, true, 0x43160000},  {2, true, 0x43480000},  {5, false, 0x437a0000}};
  for (const Case& c : cases) {
    RcdValues v = Auto(-1, -1, 200, 200, c.atR6 ? 45 : -1, -1);
    v.type = c.type;
    const bool selective = c.type >= 3;
    // Types 2 and 5 put 4 in byte 22 where the others put 5, and they share the value 3 in byte
    // 14.
    Bytes b = AutoFrame(c.type == 2 || c.type == 5 ? 4 : 5);
    b[0] = selective ? 2 : 1;
    b[14] = c.type == 0 || c.type == 3 ? 1 : (c.type == 2 || c.type == 5 ? 3 : 2);
    Field(b, 24, 0x447a0000, 0x10);
    Field(b, 31, 0x447a0000, 0x10);
    Field(b, 38, 0x43480000, selective ? 0x00 : 0x00);  // 200 ms passes 0-300 and 130-500
    Field(b, 45, 0x43480000, 0x00);
    if (c.atR6) {
      // 45 ms at 5 × IΔn: within 0-150 (type 2), 50-150 fails, 0-40 fails.
      Field(b, 52, 0x42340000, c.type == 2 ? 0x00 : 0x60);
      // Reaching this slot also shows that a 45 ms failure in the fifth step does not stop the
      // sequence, whereas a missing trip there does.
      Field(b, 59, c.bits, 0x70);
    } else {
      Field(b, 52, c.bits, 0x70);
    }
    SCOPED_TRACE("type " + std::to_string(c.type));
    ExpectBytes(BuildRcdHex(v, false), b);
  }
}

TEST(RcdAutoHex, AnEmptyTextEndsTheSequenceBeforeItsField) {
  RcdValues v = Auto(-1, -1, 20, 28, 15, 12);
  v.resultUcText.clear();
  Bytes b = AutoFrame();
  Field(b, 24, 0x447a0000, 0x10);
  // The tag of the second slot is written before the empty text stops the sequence, so it stands
  // alone with a zero value and 0xB8.
  b[31] = 0x64;
  ExpectBytes(BuildRcdHex(v, false), b);

  // The second field tests the first AUTO result's text, not its own.
  v = Auto(-1, -1, 20, 28, 15, 12);
  v.resultIdelnText.clear();
  EXPECT_EQ(BuildRcdHex(v, false)[36], 0x10) << "R2 is written though its own text is empty";
  v.resultIdelText.clear();
  const RcdHex hex = BuildRcdHex(v, false);
  EXPECT_EQ(hex[38], 0x64);
  EXPECT_EQ(hex[43], 0xB8);
  // The third slot's float was not written, so the frame's own byte 41 is still visible.
  EXPECT_EQ(hex[41], 0xE0);
}

class RcdRecordStoreTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside the base SetUp returns only from that function; the wrapper makes
    // this one stop as well instead of going on without a working store.
    ASSERT_NO_FATAL_FAILURE(RecordStoreTest::SetUp());
    SetContactVoltage(0);
  }
  void TearDown() override {
    // Takes the page placed by SetContactVoltage away again, so that the choice does not carry
    // over into another test.
    SetPage(kContactVoltagePage, nullptr);
    StoreTest::TearDown();
  }
  static void SetContactVoltage(int choice) {
    // The choice is captured by value because the callback is invoked after this function has
    // returned.
    testing_support::PlaceSettingPage(kContactVoltagePage, 53, [choice] { return choice; });
  }
};

TEST_F(RcdRecordStoreTest, SingleTestRowBlobsAndLoad) {
  RcdValues v = SingleTypeA(1, 35, u"35 ms");
  v.typeText = u"A";
  v.modeText = u"t/IΔN";
  v.polarityText = u"POS";
  v.delayText = u"100 ms";
  v.delay = 100;
  v.tripOutValue = 0;
  RCDResults record(v, customer_);
  record.SetOutcome(1);
  SetContactVoltage(1);  // the choice when the save writes, not of the run
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE FROM Measurement"), "8|41");
  // Fields the single test leaves unset are stored as 0.0, and their texts below as empty strings,
  // which show as adjacent bars.
  EXPECT_EQ(One("SELECT Result_ID, Result_RE, Result_UC, Result_IDELN, Result_IDEL, Result_T05IDELN, "
                "Result_tKIDELN, Result_tUC, Type, IDELN, MODE, Polarity, RCD_RESULT_STATE, FREQ, Delay, "
                "TripOutValue FROM RCDResults"),
            "35.0|230.0|229.0|0.0|0.0|0.0|0.0|0.0|1|1|1|0|1|50.0|100.0|0.0");
  EXPECT_EQ(One("SELECT Result_ID_TEXT, Result_RE_TEXT, Result_UC_TEXT, Result_IDELN_TEXT, Result_tUC_TEXT, "
                "Type_TEXT, IDELN_TEXT, MODE_TEXT, Polarity_TEXT, Delay_TEXT FROM RCDResults"),
            "35 ms|230 V|229 V|||A||t/IΔN|POS|100 ms");
  EXPECT_EQ(One("SELECT count(*) FROM RCDResults WHERE Measurement_ID = (SELECT Measurement_ID FROM Measurement)"),
            "1");
  const std::string header = Blob("SAFETY_HEADER");
  // The size is asserted fatally because the indexing below needs those bytes to exist.
  ASSERT_EQ(header.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 41);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 100u);
  EXPECT_EQ(static_cast<std::uint8_t>(hex[18]), 50) << "the contact voltage at the time of writing";

  // Loading starts from the Measurement id alone, so the values checked below have been through
  // the database and do not come from the record that was saved.
  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = RCDResults::CopyFromMeasurement(*stored);
  EXPECT_EQ(loaded->Load(), 1);
  EXPECT_EQ(loaded->GetResultText(), u"35 ms");
  EXPECT_FLOAT_EQ(loaded->GetResultValue(), 35.0f);
  EXPECT_EQ(loaded->GetType(), 1);
  EXPECT_EQ(loaded->GetIdn(), 1);
  EXPECT_EQ(loaded->GetMode(), 1);
  const RcdValues& l = loaded->Values();
  EXPECT_FLOAT_EQ(l.resultRe, 230.0f);
  EXPECT_FLOAT_EQ(l.resultUc, 229.0f);
  EXPECT_FLOAT_EQ(l.freq, 50.0f);
  EXPECT_FLOAT_EQ(l.delay, 100.0f);
  EXPECT_EQ(l.resultState, 1);
  EXPECT_EQ(l.modeText, u"t/IΔN");
  EXPECT_EQ(l.polarityText, u"POS");
  EXPECT_EQ(l.delayText, u"100 ms");
  EXPECT_EQ(l.resultUcText, u"229 V");
}

TEST_F(RcdRecordStoreTest, AutoRowAndCascadeDelete) {
  RcdValues v = Auto(-1, -1, 20, 28, 15, 12);
  v.resultIdText = u"PASS";
  RCDResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();
  EXPECT_EQ(One("SELECT VISTORN_CODE FROM Measurement"), "46");
  // The row keeps the raw -1 of the first two steps, while the hex layout turns it into 1000 ms.
  // IDELN_TEXT carries the sixth step's text in this mode, not a current.
  EXPECT_EQ(One("SELECT Result_ID, Result_RE, Result_UC, Result_IDELN, Result_tKIDELN, Result_tUC, MODE, "
                "Polarity_TEXT, IDELN_TEXT FROM RCDResults"),
            "230.0|-1.0|-1.0|20.0|12.0|229.0|5||12 ms");
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 100u);
  // 0xA0 here is part of the 20 ms float, which shows that the third step reached the stored blob.
  // The cast is needed because a plain char may be signed, and 0xA0 would then compare as
  // negative.
  EXPECT_EQ(static_cast<std::uint8_t>(hex[41]), 0xA0);

  ExecNarrowSql("DELETE FROM Measurement");
  EXPECT_EQ(One("SELECT count(*) FROM RCDResults"), "0") << "the row goes with its Measurement row";
}

TEST_F(RcdRecordStoreTest, NullColumnsLoadAsZeroAndEmptyAndStayNull) {
  RCDResults record(SingleTypeA(1, 35, u"35 ms"), customer_);
  record.Save();
  // A row another program wrote only in part.
  ExecNarrowSql("UPDATE RCDResults SET Result_RE = NULL, FREQ = NULL, Type_TEXT = NULL");
  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  auto loaded = RCDResults::CopyFromMeasurement(*stored);
  // NULL columns do not make the load fail; the result is the same 1 as for a complete row.
  EXPECT_EQ(loaded->Load(), 1);
  EXPECT_FLOAT_EQ(loaded->Values().resultRe, 0.0f);
  EXPECT_FLOAT_EQ(loaded->Values().freq, 0.0f);
  EXPECT_EQ(loaded->Values().typeText, u"");
  EXPECT_FLOAT_EQ(loaded->GetResultValue(), 35.0f);
  // quote() renders NULL as the word NULL, which tells it apart from 0 and from an empty string.
  // The check proves that loading did not write its substitutes back to the row.
  EXPECT_EQ(One("SELECT quote(Result_RE), quote(FREQ), quote(Type_TEXT) FROM RCDResults"), "NULL|NULL|NULL");
}

}  // namespace
}  // namespace rcd

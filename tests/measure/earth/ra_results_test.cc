// The earth resistance record: MEASUREMENT_HEX as golden bytes, and a save,
// load and delete on a real database.
#include "measure/earth/ra_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "controls/page_helpers.h"
#include "shell/page_ids.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"
#include "tests/support/record_store_test.h"
#include "tests/support/setting_page.h"
#include "platform/core/hardware.h"

namespace earth {
namespace {

// Starts with a space, so it is appended directly to a number's text.
constexpr char16_t kOhm[] = u" \u03A9";

// Bytes that are not listed are expected to be 0, so a stray write anywhere in the record fails as
// well.
void ExpectBytes(const RaHex& hex, const std::map<int, std::uint8_t>& expected) {
  for (std::size_t i = 0; i < hex.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    const std::uint8_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(hex[i], want) << "byte " << i;
  }
}

// A 30 mA result at UL 25 V: limit 833.33 ohm shown as "833 Ω".
RaValues ThirtyMilliampere(float ra, std::u16string raText) {
  // The number and its text come in separately because the record uses both: the number is written
  // as the value, while the text decides the decimals and the comparison with the limit.
  RaValues v;
  v.result = ra;
  v.resultText = raText + kOhm;
  v.uc = 12.3f;
  v.ucText = u"12.3 V";
  v.ulpe = 230.0f;
  v.ulpeText = u"230 V";
  // The limit keeps the full quotient of 833.33 while its text says 833, so tests can tell a
  // comparison of raw values from one of shown digits.
  v.limit = 25.0f / 0.03f;
  v.limitText = std::u16string(u"833") + kOhm;
  v.nominalCurrent = 1;
  v.nominalCurrentText = u"30 mA";
  return v;
}

// The fixed bytes of every blob, with the given nominal current and UL.
std::map<int, std::uint8_t> Frame(std::array<std::uint8_t, 4> current, std::uint8_t ul) {
  // Tests add their result bytes with insert, which does not replace existing keys. Bytes 11 to 15
  // and 39 to 43 are therefore left out here.
  return {{0, 0x11}, {1, current[0]}, {2, current[1]}, {3, current[2]}, {4, current[3]},
          {5, 0xA0}, {6, ul},         {7, 0xA0},       {8, 5},          {9, 0xA0},
          {10, 0x4D}, {38, 0x0C},     {52, 0x0C},      {53, 0x00},      {54, 0x00},
          {55, 0x66}, {56, 0x43},     {57, 0xA0},      {59, 0x04},      {62, 0x48},
          {63, 0x42}, {64, 0xA1}};
}

TEST(RaHexTest, PassingResultAtTheLimitsShownResolution) {
  // The second argument of BuildRaHex is the index of the contact voltage limit: 0 puts 25 into
  // byte 6, and 1 puts 50 there.
  auto want = Frame({0x00, 0x00, 0xF0, 0x41}, 25);
  // 833.4 ohm shown as 833 passes against 833.33.
  want.insert({{11, 0x9A}, {12, 0x59}, {13, 0x50}, {14, 0x44}, {15, 0xA0},
                {39, 0xCD}, {40, 0xCC}, {41, 0x44}, {42, 0x41}, {43, 0x01}});
  ExpectBytes(BuildRaHex(ThirtyMilliampere(833.4f, u"833"), 0), want);
}

TEST(RaHexTest, FailingResultSetsTheFailBitsBesideUcsDecimals) {
  // UL 50 V changes byte 6 only. The verdict still uses the limit in the values: 834 is above 833,
  // so byte 43 is 0x01 with the fail bits 0x60 added.
  auto want = Frame({0x00, 0x00, 0xF0, 0x41}, 50);
  // 833.6 ohm shown as 834 fails.
  want.insert({{11, 0x66}, {12, 0x66}, {13, 0x50}, {14, 0x44}, {15, 0xA0},
               {39, 0xCD}, {40, 0xCC}, {41, 0x44}, {42, 0x41}, {43, 0x61}});
  ExpectBytes(BuildRaHex(ThirtyMilliampere(833.6f, u"834"), 1), want);
}

TEST(RaHexTest, ResultAboveTheBoxIsWrittenAs2000AndFails) {
  // The limit is raised to 2500 so that it equals the raw result. The failure then comes from
  // leaving the box's range and not from exceeding the limit.
  RaValues v = ThirtyMilliampere(2500.0f, u">2000");
  v.nominalCurrent = 0;
  v.limit = 2500.0f;
  v.limitText = std::u16string(u"2500") + kOhm;
  auto want = Frame({0x00, 0x00, 0x20, 0x41}, 25);
  want.insert({{11, 0x00}, {12, 0x00}, {13, 0xFA}, {14, 0x44}, {15, 0xA0},
               {39, 0xCD}, {40, 0xCC}, {41, 0x44}, {42, 0x41}, {43, 0x61}});
  ExpectBytes(BuildRaHex(v, 0), want);
}

// A result of 0, or one under the range, carried the fail bits though the
// page, the viewer and the printout pass it.
TEST(RaHexTest, ZeroOrUnderRangeResultPassesLikeOnThePage) {
  const struct {
    // The value under the range is written as it is, -5, although its text is only "<0.0".
    float ohm;
    const char16_t* text;
    std::uint8_t resultByte0, resultByte1, resultByte2, resultByte3;
  } cases[] = {{0.0f, u"0.0", 0x00, 0x00, 0x00, 0x00}, {-5.0f, u"<0.0", 0x00, 0x00, 0xA0, 0xC0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ohm);
    RaValues v = ThirtyMilliampere(c.ohm, c.text);
    // With Uc at 0 its value bytes are 0 too, so they need no entry in the expected map; byte 43
    // still carries the one decimal of "0.0 V".
    v.uc = 0.0f;
    v.ucText = u"0.0 V";
    auto want = Frame({0x00, 0x00, 0xF0, 0x41}, 25);
    want.insert({{11, c.resultByte0}, {12, c.resultByte1}, {13, c.resultByte2}, {14, c.resultByte3},
                 {15, 0xA1}, {43, 0x01}});
    ExpectBytes(BuildRaHex(v, 0), want);
  }
}

TEST(RaHexTest, NominalCurrentByIndexAndDecimalsOfEachText) {
  struct Case {
    int index;
    std::array<std::uint8_t, 4> bytes;
  };
  // Indexes 7 and -1 lie outside the list on either side and have to give four zero bytes.
  const Case cases[] = {{0, {0x00, 0x00, 0x20, 0x41}}, {5, {0x00, 0x00, 0x7A, 0x44}},
                        {6, {0x00, 0x80, 0x22, 0x44}}, {7, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    RaValues v = ThirtyMilliampere(12.34f, u"12.3");
    v.nominalCurrent = c.index;
    const RaHex hex = BuildRaHex(v, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hex[1 + i], c.bytes[i]) << "index " << c.index << " byte " << 1 + i;
    EXPECT_EQ(hex[15], 0xA1) << "RA shown with one decimal";
  }
  RaValues v = ThirtyMilliampere(12.34f, u"12.3");
  // Only the text changes and the number stays 230, which shows that the format byte follows the
  // decimals of the text: 0xA0 for "230 V", 0xA1 for "230.5 V".
  v.ulpeText = u"230.5 V";
  v.frequency = 49.9f;
  const RaHex hex = BuildRaHex(v, 0);
  EXPECT_EQ(hex[57], 0xA1);
  EXPECT_EQ(hex[60], 0x9A);
  EXPECT_EQ(hex[63], 0x42);
  EXPECT_EQ(hex[64], 0xA1) << "the frequency's format byte is fixed";
  EXPECT_EQ(hex[43], 0x01) << "12.3 passes 833";
}

// Adds to the record store the two things an earth resistance record needs when it is saved: a
// contact voltage page to take UL from, and the registered save function.
class RaRecordStoreTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RecordStoreTest::SetUp());
    testing_support::PlaceSettingPage(kContactVoltagePage, 53, [this] { return ul_; });
    RegisterRaRecordSave();
  }
  void TearDown() override {
    // The page's getter captures this fixture and must not outlive it.
    SetPage(kContactVoltagePage, nullptr);
    StoreTest::TearDown();
  }
  int ul_ = 1;
};

TEST_F(RaRecordStoreTest, RowColumnsBlobsAndLoadBack) {
  RaValues v = ThirtyMilliampere(12.34f, u"12.3");
  v.ipscText = u"";
  v.frequency = 49.9f;
  RAResults record(v, customer_);
  record.SetOutcome(1);
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED FROM Measurement"), "10|80|1");
  // The ohm sign is stored as an underscore and turned back when the record is loaded. The empty
  // IPSC text stays an empty string, whereas the mode columns are NULL.
  EXPECT_EQ(One("SELECT Result_ID_TEXT, ULN_TEXT, ULPE_TEXT, IPSC_TEXT, Limit_ID_TEXT, nominalCurrent, "
                "nominalCurrent_TEXT, Mode, Mode_TEXT FROM RAResults"),
            "12.3 _|12.3 V|230 V||833 _|1|30 mA|NULL|NULL");
  // The values pass through single precision, so the query rounds them before they are compared as
  // text.
  EXPECT_EQ(One("SELECT round(Result_ID, 2), round(ULN, 1), ULPE, IPSC, round(Limit_ID, 2), round(FREQ, 1) "
                "FROM RAResults"),
            "12.34|12.3|230.0|0.0|833.33|49.9");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(header[1]), 80);
  EXPECT_EQ(static_cast<std::uint8_t>(header[2]), 0);
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 80u);
  // The fixture's ul_ is 1, hence 50. The limit of 833 ohm belongs to 25 V, so this byte cannot
  // have been derived from the record's own values.
  EXPECT_EQ(static_cast<std::uint8_t>(hex[6]), 50) << "UL of the contact-voltage page";

  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  // Goes from the generic measurement row to the typed record; Load() then has to succeed before
  // the values are read.
  auto loaded = RAResults::ConstructFromRecord(*stored);
  ASSERT_TRUE(loaded->Load());
  const RaValues& l = loaded->Values();
  EXPECT_EQ(l.resultText, u"12.3 \u03A9") << "the ohm sign comes back";
  EXPECT_EQ(loaded->GetResultText(), u"12.3 \u03A9");
  EXPECT_EQ(l.limitText, u"833 \u03A9");
  EXPECT_FLOAT_EQ(loaded->GetResult(), 12.34f);
  EXPECT_FLOAT_EQ(loaded->GetLimit(), 25.0f / 0.03f);
  EXPECT_FLOAT_EQ(l.uc, 12.3f);
  EXPECT_FLOAT_EQ(l.ulpe, 230.0f);
  EXPECT_FLOAT_EQ(l.frequency, 49.9f);
  EXPECT_EQ(l.nominalCurrent, 1);
  EXPECT_EQ(l.nominalCurrentText, u"30 mA");
  EXPECT_EQ(l.ucText, u"12.3 V");
}

TEST_F(RaRecordStoreTest, DeletingTheMeasurementTakesItsRowAlong) {
  RAResults record(ThirtyMilliampere(12.34f, u"12.3"), customer_);
  record.Save();
  ASSERT_EQ(One("SELECT count(*) FROM RAResults"), "1");
  auto stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM Measurement"));
  ASSERT_TRUE(stored);
  // Deletes through the generic measurement, not through RAResults, and still has to remove the
  // row in the RAResults table.
  ASSERT_TRUE(stored->Delete());
  EXPECT_EQ(One("SELECT count(*) FROM RAResults"), "0");
  EXPECT_EQ(One("SELECT count(*) FROM Measurement"), "0");
}

TEST_F(RaRecordStoreTest, CeddkSaveSkipsTheFlashFlush) {
  struct Case {
    bool ceddk;
    bool flushed;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    platform::SetCeddkHardware(c.ceddk);
    // The counter keeps running across saves, so only its change around this one save says whether
    // a flush took place.
    const auto before = FlushFlashDiskCount();
    RAResults record(ThirtyMilliampere(12.34f, u"12.3"), customer_);
    record.Save();
    EXPECT_EQ(FlushFlashDiskCount() > before, c.flushed) << "ceddk " << c.ceddk;
  }
  // The hardware flag is process-wide and would otherwise affect later tests.
  platform::SetCeddkHardware(false);
  // Both records must be in the database: skipping the flush does not skip the save.
  EXPECT_EQ(One("SELECT count(*) FROM RAResults"), "2");
}

}  // namespace
}  // namespace earth

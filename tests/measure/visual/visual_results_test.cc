// The visual inspection's record: its MEASUREMENT_HEX as golden bytes, and
// saves and loads on a real database.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "measure/visual/visual_results.h"
#include "platform/core/clock.h"
#include "store/levels.h"
#include "store/settings.h"
#include "tests/support/record_store_test.h"

namespace visual {
namespace {

using Bytes = std::map<int, std::vector<std::uint8_t>>;

// The name field from byte 91: each character big-endian, blanks (00 20)
// after the name, the last character cut after its first byte.
std::vector<std::uint8_t> NameField(const std::vector<std::uint16_t>& units) {
  // Each character takes two bytes, high byte first: 'L' is 0x004C and gives 00 4C. Thirty
  // characters make 60 bytes, and dropping the last leaves 59, which fill bytes 91 to 149, the end
  // of the 150-byte record. Units past the thirtieth are ignored.
  std::vector<std::uint8_t> field;
  for (int i = 0; i < 30; ++i) {
    const std::uint16_t u = i < static_cast<int>(units.size()) ? units[i] : 0x0020;
    field.push_back(static_cast<std::uint8_t>(u >> 8));
    field.push_back(static_cast<std::uint8_t>(u & 0xFF));
  }
  field.pop_back();
  return field;
}

TEST(VisualHex, VerdictAndPartNameLayout) {
  struct Case {
    std::string what;
    int result1;
    std::u16string name;
    Bytes bytes;
  };
  // These bytes are expected at 1 to 4 for verdict 1. The fail cases list nothing there, so the
  // same bytes must be zero.
  const std::vector<std::uint8_t> pass = {0x00, 0x00, 0x80, 0x3F};
  // Each case lists only the runs of bytes that differ from zero, keyed by their position. In the
  // wide-character case the run at 147 overlays the name field: the 29th character starts at 91 +
  // 28 * 2 = 147 and takes 00 78, and byte 149 keeps 03, the high byte of 0x03A9.
  const Case cases[] = {
      {"pass, empty name", 1, u"", {{1, pass}, {91, NameField({})}}},
      {"fail, short name blank-padded", 0, u"Lid 2", {{91, NameField({'L', 'i', 'd', ' ', '2'})}}},
      {"30 characters: the last one's second byte is not stored", 1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
       {{1, pass},
        {91, NameField({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
                        'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '3'})}}},
      {"characters outside ASCII", 0, u"\u00D6l \u03A9", {{91, NameField({0x00D6, 'l', ' ', 0x03A9})}}},
      {"a wide 30th character keeps its high byte", 1,
       std::u16string(29, u'x') + u"\u03A9",
       {{1, pass}, {91, NameField(std::vector<std::uint16_t>(29, 'x'))}, {147, {0x00, 0x78, 0x03}}}},
      {"beyond 30 characters nothing more is stored", 0, std::u16string(40, u'y'),
       {{91, NameField(std::vector<std::uint16_t>(30, 'y'))}}},
  };
  for (const Case& c : cases) {
    const VisualHex hex = BuildVisualHex(c.result1, c.name);
    // Starting from zeros makes the comparison cover the whole record: a byte written where no
    // case expects one fails as well.
    std::array<std::uint8_t, kVisualHexSize> want{};
    // The map is walked in ascending position, so a later run such as the one at 147 overwrites
    // part of the field at 91 and not the reverse.
    for (const auto& [at, run] : c.bytes) {
      for (std::size_t i = 0; i < run.size(); ++i) want[at + i] = run[i];
    }
    for (std::size_t i = 0; i < kVisualHexSize; ++i) EXPECT_EQ(hex[i], want[i]) << c.what << ": byte " << i;
  }
}

// ---- Saving and loading --------------------------------------------------------

class VisualRecordTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    // Texts 282 and 283 are what GetResultText is expected to return, so they get readable words
    // here.
    ASSERT_NO_FATAL_FAILURE(UseLanguageTexts({{282, "PASS"}, {283, "FAIL"}}));
  }
  // A char may be signed, so without the cast 0x80 could read as -128 instead of 128. An index
  // past the end throws through at().
  static int Byte(const std::string& blob, int i) { return static_cast<std::uint8_t>(blob.at(i)); }
  // Reads the newest measurement back and builds the record from it, so the tests check what the
  // database holds and not the object they saved. The checks are EXPECT because ASSERT needs a
  // function that returns void.
  static std::unique_ptr<VISUAL_INSPResults> Loaded() {
    auto stored = LoadMeasurementById(SelectInt("SELECT MAX(Measurement_ID) FROM Measurement"));
    EXPECT_TRUE(stored);
    auto record = VISUAL_INSPResults::ConstructFromRecord(*stored);
    EXPECT_TRUE(record->Load());
    return record;
  }
};

TEST_F(VisualRecordTest, RowBlobsAndLoadOfAPass) {
  VISUAL_INSPResults record(1, customer_, u"Pump's 100% lid");
  // The verdict is given twice, to the constructor and as the outcome; the rows must show it in
  // both RESULT_1 and MEAS_PASSED.
  record.SetOutcome(1);
  record.Save();

  EXPECT_EQ(One("SELECT Measurement_Type, VISTORN_CODE, MEAS_PASSED, Customer_ID FROM Measurement"),
            "50|320|1|" + std::to_string(customer_->GetId()));
  // The result columns this inspection does not use must stay NULL, and the last term is 1 only if
  // the row points to the saved measurement.
  EXPECT_EQ(One("SELECT RESULT_1, NAME, RESULT_2 IS NULL, RESULT_3 IS NULL, RESULT_F_1 IS NULL, "
                "Measurement_ID = (SELECT Measurement_ID FROM Measurement) FROM VISUAL_INSPResults"),
            "1|Pump's 100% lid|1|1|1|1");
  const std::string header = Blob("SAFETY_HEADER");
  ASSERT_EQ(header.size(), 300u);
  // Low byte first, the two make 0x0140 = 320, the same number as VISTORN_CODE above.
  EXPECT_EQ(std::vector<int>({Byte(header, 1), Byte(header, 2)}), std::vector<int>({0x40, 0x01}));
  const std::string hex = Blob("MEASUREMENT_HEX");
  ASSERT_EQ(hex.size(), 150u);
  // The name starts at 91 with the high byte of 'P', so the low byte of character i is at 92 + 2 *
  // i. Byte 100 is thus character 4, the apostrophe in "Pump's".
  EXPECT_EQ(std::vector<int>({Byte(hex, 3), Byte(hex, 4), Byte(hex, 91), Byte(hex, 92), Byte(hex, 100)}),
            std::vector<int>({0x80, 0x3F, 0x00, 'P', '\''}));

  auto loaded = Loaded();
  EXPECT_EQ(loaded->GetResult1(), 1);
  EXPECT_EQ(loaded->GetName(), u"Pump's 100% lid");
  EXPECT_EQ(loaded->GetResultText(), u"PASS");
  EXPECT_EQ(loaded->GetMeasPassed(), 1);
  EXPECT_EQ(loaded->GetType(), 50);
}

TEST_F(VisualRecordTest, FailLoadsAsTextFailAndALongNameIsCutToItsColumn) {
  // The name has 34 characters: 29 times n, one outside ASCII and "tail". The cut counts
  // characters and not bytes, so the thirtieth survives whole and only "tail" is lost.
  VISUAL_INSPResults record(0, customer_, std::u16string(29, u'n') + u"\u00C4tail");
  record.SetOutcome(0);
  record.Save();
  EXPECT_EQ(One("SELECT MEAS_PASSED, RESULT_1, length(NAME) FROM Measurement, VISUAL_INSPResults"), "0|0|30");
  auto loaded = Loaded();
  EXPECT_EQ(loaded->GetName(), std::u16string(29, u'n') + u"\u00C4");
  EXPECT_EQ(loaded->GetResultText(), u"FAIL");
  EXPECT_EQ(loaded->GetMeasPassed(), 0);
}

// A stored verdict other than 0 reads as a pass in the result text and is
// kept as the outcome (the viewer decides its own look from it).
TEST_F(VisualRecordTest, AnyStoredVerdictButZeroGivesThePassText) {
  VISUAL_INSPResults record(1, customer_, u"x");
  record.Save();
  // Only RESULT_1 is changed. That GetMeasPassed then returns 7 shows that loading takes the
  // outcome from this column and not from MEAS_PASSED.
  ExecNarrowSql("UPDATE VISUAL_INSPResults SET RESULT_1 = 7");
  auto loaded = Loaded();
  EXPECT_EQ(loaded->GetResultText(), u"PASS");
  EXPECT_EQ(loaded->GetMeasPassed(), 7);
}

TEST_F(VisualRecordTest, RefusedBaseSaveWaitsAndWritesNothing) {
  // The virtual clock must exist before the save, so that the wait is counted on it and can be
  // measured without real delay.
  platform::VirtualClock clock;
  // With the stored count at 999 the base save is refused. The result row must then be missing
  // too, as it would have no measurement to belong to.
  SaveStoredCountSetting(999);
  const std::uint64_t before = clock.Now();
  VISUAL_INSPResults(1, customer_, u"lid").Save();
  EXPECT_GE(clock.Now() - before, 2000u);
  EXPECT_EQ(One("SELECT COUNT(*) FROM VISUAL_INSPResults"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "0");
}

TEST_F(VisualRecordTest, DeletingTheMeasurementRemovesTheResultRow) {
  VISUAL_INSPResults record(1, customer_, u"lid");
  record.Save();
  // Without this check the zero at the end would also be met by a save that never wrote a row.
  ASSERT_EQ(One("SELECT COUNT(*) FROM VISUAL_INSPResults"), "1");
  auto stored = LoadMeasurementById(SelectInt("SELECT MAX(Measurement_ID) FROM Measurement"));
  ASSERT_TRUE(stored);
  // Delete is called on the base measurement alone; the result row has to go with it.
  stored->Delete();
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM VISUAL_INSPResults"), "0");
}

}  // namespace
}  // namespace visual

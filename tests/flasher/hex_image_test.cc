/*
 * Checks the Intel HEX loader at two levels, without a chip or a serial line. Parse feeds text
 * straight to ParseHexImage on a fresh job, so the tests see the loader's own result codes and the
 * exact image length. The HexFiles fixture goes through LoadImageFiles instead, with a real file
 * under a temporary root, where the length is rounded up, a debug copy may be written and failures
 * come back as plain 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flasher/flasher.h"
#include "hex_test_util.h"
#include "tests/support/temp_root.h"

namespace flasher {
namespace {

using testing::HexEnd;
using testing::HexImage;
using testing::HexRecord;

struct Loaded {
  int rc;
  std::unique_ptr<FlasherJob> job;
  // The job's buffer reaches beyond the loaded data, so only the first imageLength bytes count as
  // the image.
  std::vector<std::uint8_t> Bytes() const {
    return {job->image.begin(), job->image.begin() + job->imageLength};
  }
};

Loaded Parse(const std::string& text) {
  auto job = std::make_unique<FlasherJob>();
  job->build = &kDravikQ57;
  int rc = ParseHexImage(*job, text);
  return {rc, std::move(job)};
}

// The highest record starts at 16 and holds 3 bytes, so the length is 19 whatever the record
// order. Bytes 2 to 15 keep the erased value 0xFF, and no rounding to four happens at this level.
TEST(HexImage, DataRecordsInAnyOrderLandAtTheirOffsetsWithGapsErased) {
  auto l = Parse(HexRecord(0, 0x0010, {1, 2, 3}) + HexRecord(0, 0x0000, {9, 8}) + HexEnd());
  ASSERT_EQ(l.rc, 0);
  std::vector<std::uint8_t> expected(19, 0xFF);
  expected[0] = 9;
  expected[1] = 8;
  expected[16] = 1;
  expected[17] = 2;
  expected[18] = 3;
  EXPECT_EQ(l.Bytes(), expected);
  EXPECT_EQ(l.job->imageBase, 0u);
  EXPECT_EQ(l.job->startAddress, 0u);
}

TEST(HexImage, AddressRecordsSetBaseAndStart) {
  auto linear = Parse(HexRecord(4, 0, {0x1A, 0x00}) + HexRecord(0, 0x0004, {0xAA}) +
                      HexRecord(5, 0, {0x1A, 0x00, 0x01, 0x23}) + HexEnd());
  ASSERT_EQ(linear.rc, 0);
  EXPECT_EQ(linear.job->imageBase, 0x1A000000u);
  EXPECT_EQ(linear.job->imageLength, 5u);
  EXPECT_EQ(linear.job->image[4], 0xAA);
  EXPECT_EQ(linear.job->startAddress, 0x1A000123u);

  // A segment value is shifted by four bits: 0x1234 becomes 0x12340, the data byte lands at
  // 0x12341 and the length is 0x12342. Unlike the linear record above, it leaves the image base at
  // 0.
  auto segment = Parse(HexRecord(2, 0, {0x12, 0x34}) + HexRecord(0, 0x0001, {0x55}) +
                       HexRecord(3, 0, {0x12, 0x34, 0x00, 0x10}) + HexEnd());
  ASSERT_EQ(segment.rc, 0);
  EXPECT_EQ(segment.job->imageBase, 0u);
  EXPECT_EQ(segment.job->imageLength, 0x12342u);
  EXPECT_EQ(segment.job->image[0x12341], 0x55);
  EXPECT_EQ(segment.job->image[0x12340], 0xFF);
  EXPECT_EQ(segment.job->startAddress, 0x12340u + 0x10u);
}

TEST(HexImage, LinearRecordAfterDataMustStayInTheWindow) {
  // These bytes fix the base at 0. Upper half 0x0040 then means 0x400000, the first address past
  // the 4 MB window, and is refused though no data follows it; 0x0001 means 0x10000, which fits.
  std::string data = HexRecord(0, 0, {1, 2, 3, 4});
  EXPECT_EQ(Parse(data + HexRecord(4, 0, {0x00, 0x40}) + HexEnd()).rc, kLoadOutsideWindow);
  auto inside = Parse(data + HexRecord(4, 0, {0x00, 0x01}) + HexRecord(0, 0, {7}) + HexEnd());
  ASSERT_EQ(inside.rc, 0);
  EXPECT_EQ(inside.job->imageLength, 0x10001u);
  EXPECT_EQ(inside.job->image[0x10000], 7);
}

// The loader must never write below its buffer: a record below the image
// base used to index the image with a negative offset.
TEST(HexImage, RecordBelowTheImageBaseIsRefused) {
  // Segment 0x0010 is address 0x100, far below the base 0x1A000000 set by the first record.
  std::string text = HexRecord(4, 0, {0x1A, 0x00}) + HexRecord(0, 0x0100, {1, 2, 3, 4}) +
                     HexRecord(2, 0, {0x00, 0x10}) + HexRecord(0, 0, {5}) + HexEnd();
  EXPECT_EQ(Parse(text).rc, kLoadOutsideWindow);
}

TEST(HexImage, MalformedInputIsRefused) {
  std::string good = HexRecord(0, 0, {1, 2, 3, 4});
  std::string badChecksum = good;
  // The last checksum digit sits just before the CR and LF. Swapping it for 0, or for 1 when it is
  // 0 already, makes the checksum wrong whatever its value.
  badChecksum[badChecksum.size() - 3] = badChecksum[badChecksum.size() - 3] == '0' ? '1' : '0';
  // Empty text lacks both data and an end record, and the expected code shows that missing data is
  // the one reported.
  const std::pair<std::string, int> cases[] = {
      {badChecksum + HexEnd(), kLoadMalformed},
      {":0400000001020304\r\n", kLoadMalformed},    // no checksum
      {":04000000010203\r\n" + HexEnd(), kLoadMalformed},  // short data field
      {":040000", kLoadMalformed},                  // text ends inside the header
      {" " + good + HexEnd(), kLoadMalformed},      // blank before the colon
      {"\t" + good, kLoadMalformed},
      {good + "x" + HexEnd(), kLoadMalformed},
      {":04000000010G0304F2\r\n", kLoadMalformed},  // not a hex digit
      {HexRecord(6, 0, {1}) + HexEnd(), kLoadBadType},
      // Cut short, or nothing to program.
      {good, kLoadNoEndRecord},
      {good.substr(0, good.size() - 2), kLoadNoEndRecord},
      {"", kLoadNoData},
      {HexEnd(), kLoadNoData},
      {HexRecord(0, 0, {}) + HexEnd(), kLoadNoData},
  };
  for (const auto& [text, rc] : cases) EXPECT_EQ(Parse(text).rc, rc) << text;
}

TEST(HexImage, LenientFormsAreRead) {
  // Lower-case digits, LF-only line ends, no final line end.
  auto l = Parse(":0400000001020304f2\n:02000800aabb91\n:00000001ff");
  ASSERT_EQ(l.rc, 0);
  EXPECT_EQ(l.Bytes(), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB}));
}

TEST(HexImage, TextAfterTheEndRecordIsNotRead) {
  auto l = Parse(HexRecord(0, 0, {1}) + HexEnd() + "garbage");
  EXPECT_EQ(l.rc, 0);
  EXPECT_EQ(l.job->imageLength, 1u);
}

TEST(HexImage, DataBeyondTheFourMegabyteWindowIsRefused) {
  // The record starts at 0x3FFFFE, so its first two bytes fit and the third would fall on
  // 0x400000.
  EXPECT_EQ(Parse(HexRecord(4, 0, {0x00, 0x3F}) + HexRecord(0, 0xFFFE, {1, 2, 3}) + HexEnd()).rc,
            kLoadOutsideWindow);
}

class HexFiles : public ::testing::Test {
 protected:
  testing_support::TempRoot root;

  void WriteImage(const std::string& text) {
    // Job names the image c:\duzevaz.hex, but this is the place the loads below find it.
    root.Write("FlashDisk/Melkaris/update/duzevaz.hex", text);
  }
  std::unique_ptr<FlasherJob> Job(int images) {
    auto job = std::make_unique<FlasherJob>();
    job->build = &kDravikQ57;
    for (int i = 0; i < images; ++i) AddHexImageFile(*job, "c:\\duzevaz.hex");
    return job;
  }
};

TEST_F(HexFiles, LengthIsRaisedToAMultipleOfFourAndTheDebugCopyWritten) {
  // The linear record says 0x10000, yet the base stays 0, so the single byte lies at 0x1FFFC.
  WriteImage(HexRecord(4, 0, {0x00, 0x01}) + HexRecord(0, 0xFFFC, {1}) + HexEnd());
  auto job = Job(1);
  job->debugLevel = 4;
  ASSERT_EQ(LoadImageFiles(*job), 0);
  EXPECT_EQ(job->imageBase, 0u);
  EXPECT_EQ(job->imageLength, 0x20000u);  // 1FFFD raised
  std::ifstream debug(root.path() + "/debugout.bin", std::ios::binary);
  std::string copy((std::istreambuf_iterator<char>(debug)), {});
  ASSERT_EQ(copy.size(), 0x20000u);
  EXPECT_EQ(static_cast<std::uint8_t>(copy[0x1FFFC]), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(copy[0x1FFFD]), 0xFF);
}

TEST_F(HexFiles, TwoEntriesLoadTheSameImageAsOne) {
  WriteImage(HexImage(testing::Pattern(100)));
  auto once = Job(1);
  auto twice = Job(2);
  ASSERT_EQ(LoadImageFiles(*once), 0);
  ASSERT_EQ(LoadImageFiles(*twice), 0);
  EXPECT_EQ(twice->imageLength, once->imageLength);
  EXPECT_TRUE(std::equal(once->image.begin(), once->image.begin() + once->imageLength, twice->image.begin()));
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/debugout.bin")) << "debug level 2 writes no copy";
}

TEST_F(HexFiles, MissingOrBadFileEndsWithCodeOne) {
  auto job = Job(1);
  // The single-file call gives the specific reason, which LoadImageFiles reduces to 1. Both run
  // before the fixture has written an image.
  EXPECT_EQ(LoadImageFile(*job, kDravikQ57.imagePath), kLoadCannotOpen);
  EXPECT_EQ(LoadImageFiles(*job), 1);
  WriteImage(HexRecord(7, 0, {}) + HexEnd());
  EXPECT_EQ(LoadImageFiles(*Job(1)), 1);
  EXPECT_EQ(LoadImageFiles(*Job(0)), 1) << "an empty image list has nothing to program";
}

}  // namespace
}  // namespace flasher

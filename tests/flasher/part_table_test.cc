/*
 * Checks the table of LPC parts: lookup by one or two identification words, the layout stored in
 * each row, and the RAM addresses derived from a part's family. FindLpcPart returns an index into
 * LpcPartTable, with 0 meaning not found, so row 0 is a placeholder and real parts start at row 1.
 */
#include <gtest/gtest.h>

#include "flasher/part_table.h"

namespace flasher {
namespace {

struct Expect {
  std::uint32_t id1;
  std::uint32_t id2;  // 0 for one-word parts
  const char* name;
  std::uint32_t flashKb, ramKb, sectors, maxCopy, family;
  std::uint32_t sector0, lastSector;  // sizes of sector 0 and of the last programmed sector
};

// One row per family and per sector-size table, checked against the
// published part data.
TEST(LpcParts, LookupGivesTheRowsLayout) {
  const Expect cases[] = {
      {33024, 0, "810M021FN8", 4, 1, 4, 256, 7, 1024, 1024},
      {620761368, 0, "1751", 32, 8, 8, 4096, 4, 4096, 4096},
      {637615927, 0, "1768", 512, 64, 30, 4096, 4, 4096, 32768},
      {4293984255u, 0, "2106", 128, 64, 15, 8192, 2, 8192, 8192},
      {327441, 0, "2103", 32, 8, 8, 4096, 2, 4096, 4096},
      {33685249, 0, "2109", 64, 8, 8, 4096, 2, 8192, 8192},
      {16908051, 0, "2124", 256, 16, 17, 8192, 2, 8192, 8192},
      {196389, 0, "2138", 512, 32, 27, 4096, 2, 4096, 4096},
      {402718517, 0, "2388", 512, 98, 28, 4096, 2, 4096, 4096},
      {624955435, 0, "1114.../302", 32, 8, 8, 4096, 6, 4096, 4096},
      {405803051, 0, "1313/01", 32, 8, 8, 4096, 5, 4096, 4096},
      {4026653232u, 68, "1833", 512, 32, 11, 8192, 3, 8192, 65536},
      {4026653232u, 0, "1837", 1024, 32, 15, 8192, 3, 8192, 65536},
      {2684471344u, 251002880, "4357", 1024, 512, 15, 4096, 1, 8192, 65536},
      {2684471856u, 68, "4333", 512, 512, 11, 4096, 1, 8192, 65536},
  };
  for (const Expect& e : cases) {
    std::uint32_t row = FindLpcPart(e.id1);
    ASSERT_NE(row, 0u) << e.name;
    // The first word alone may fit several rows, so parts marked twoWordId need a second lookup.
    // 4026653232 is the 1833 with second word 68 and the 1837 with 0.
    if (LpcPartTable[row].twoWordId) row = FindLpcPart(e.id1, e.id2);
    ASSERT_NE(row, 0u) << e.name;
    const LpcPartRecord& r = LpcPartTable[row];
    EXPECT_STREQ(r.name, e.name);
    EXPECT_EQ(r.flashKb, e.flashKb) << e.name;
    EXPECT_EQ(r.ramKb, e.ramKb) << e.name;
    EXPECT_EQ(r.sectorCount, e.sectors) << e.name;
    EXPECT_EQ(r.maxCopySize, e.maxCopy) << e.name;
    EXPECT_EQ(r.family, e.family) << e.name;
    EXPECT_EQ(r.sectorSizes[0], e.sector0) << e.name;
    // sectorCount may be larger than the number of sizes stored, so the smaller of the two bounds
    // the index.
    EXPECT_EQ(r.sectorSizes[std::min(r.sectorCount, r.sectorTableEntries) - 1], e.lastSector) << e.name;
    // Only families 1 and 3 are identified by two words. The condition groups as (1 or 3) before
    // the question mark.
    EXPECT_EQ(r.twoWordId, e.family == 1 || e.family == 3 ? 1u : 0u) << e.name;
  }
}

TEST(LpcParts, FlashSizeMatchesTheProgrammedSectors) {
  // A typo in a row shows as sectors that do not fit its flash. Most rows
  // program exactly their flash; flashless rows and a few large parts
  // program less.
  int matching = 0;
  // Row 0 is left out because its family is 0, which the range check would refuse.
  for (std::size_t row = 1; row < kLpcPartRows; ++row) {
    const LpcPartRecord& r = LpcPartTable[row];
    ASSERT_GE(r.family, 1u);
    ASSERT_LE(r.family, 7u);
    if (r.sectorCount > r.sectorTableEntries) continue;  // rows whose count overruns their table
    std::uint64_t sum = 0;
    for (std::uint32_t k = 0; k < std::min(r.sectorCount, r.sectorTableEntries); ++k) sum += r.sectorSizes[k];
    // Sizes are in bytes and flashKb in units of 1024: 32 gives 32768, which eight sectors of 4096
    // fill exactly.
    if (sum == std::uint64_t{r.flashKb} * 1024) ++matching;
    EXPECT_LE(sum, std::uint64_t{r.flashKb} * 1024) << r.name;
  }
  // Without this floor the test would still pass if every row were skipped or fell short of its
  // flash.
  EXPECT_GT(matching, 80);
}

TEST(LpcParts, LastRowWinsForSharedIds) {
  // When several rows carry the same id, the lookup returns the one furthest down the table, so
  // reordering rows can change which part is reported.
  EXPECT_STREQ(LpcPartTable[FindLpcPart(4293984255u)].name, "2106");
  EXPECT_STREQ(LpcPartTable[FindLpcPart(2684471344u, 0)].name, "4357");
  EXPECT_EQ(LpcPartTable[FindLpcPart(2684471344u, 0)].id2, 0u);
  // An id that no row holds gives row 0.
  EXPECT_EQ(FindLpcPart(12345), 0u);
  EXPECT_EQ(LpcPartTable[0].family, 0u);
}

TEST(LpcParts, RamAddressesByFamily) {
  // Indexed by family number, so entry 0 is only filler.
  const std::uint32_t starts[] = {0, 0x10000000, 0x40000000, 0x10000000, 0x10000000, 0x10000000, 0x10000000,
                                  0x10000000};
  // The buffer lies above the start of RAM by 0x200 for families 1 to 4, 0x300 for 5 and 6, and
  // 0x270 for 7.
  const std::uint32_t buffers[] = {0, 0x10000200, 0x40000200, 0x10000200, 0x10000200, 0x10000300, 0x10000300,
                                   0x10000270};
  for (std::uint32_t f = 1; f <= 7; ++f) {
    EXPECT_EQ(LpcRamStartOfFamily(f), starts[f]);
    EXPECT_EQ(LpcRamBufferOfFamily(f), buffers[f]);
  }
  // Family numbers outside 1 to 7 give a result that tests as false.
  EXPECT_FALSE(LpcRamStartOfFamily(0));
  EXPECT_FALSE(LpcRamBufferOfFamily(8));
}

}  // namespace
}  // namespace flasher

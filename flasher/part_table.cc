/*
 * Holds the constant data that leads from a part's identification number to its flash and RAM
 * layout. Sector sizes are expanded at compile time from short run lists, and the part rows share
 * the resulting tables by pointer. A lookup with FindLpcPart gives a row index, with 0 for an
 * unknown part; the family in that row is then the key for LpcRamStartOfFamily and
 * LpcRamBufferOfFamily. Nothing here changes at run time, so concurrent lookups need no locking.
 */
#include "flasher/part_table.h"

#include <array>

namespace flasher {
namespace {

// Sector-size tables, one 32-bit size in bytes per sector from sector 0 on.
template <std::size_t N>
struct Sectors {
  // Zero-filled, so a sector that no run covers would show up with size 0.
  std::array<std::uint32_t, N> sizes{};
};

constexpr std::uint32_t KB = 1024;

// Expands pairs of count and size in order, so the first run describes the lowest sectors. The
// counts should add up to N: fewer leave zero sizes at the end, while more would write outside the
// array, which the compiler rejects because the tables below are constexpr.
template <std::size_t N>
constexpr Sectors<N> Layout(std::initializer_list<std::pair<std::size_t, std::uint32_t>> runs) {
  Sectors<N> s;
  std::size_t i = 0;
  for (auto [count, size] : runs) {
    for (std::size_t k = 0; k < count; ++k) s.sizes[i++] = size;
  }
  return s;
}

// 16 sectors of 1 KB, 16 KB in all. A smaller part uses only the first entries of its table: the 4
// KB row of this table has a sector count of 4.
constexpr auto kTableA = Layout<16>({{16, 1 * KB}});
// 16 x 4 KB + 14 x 32 KB = 512 KB. A sector count of 18 therefore means 64 + 2 x 32 = 128 KB, and
// 22 means 64 + 6 x 32 = 256 KB, as in the 1754 and 1756 rows.
constexpr auto kTableB = Layout<30>({{16, 4 * KB}, {14, 32 * KB}});
// 8 x 8 KB + 7 x 64 KB = 512 KB. In the rows with flash that use this table, the sector count
// covers half of flashKb: 15 sectors make 512 of 1024 KB, and 11 sectors make 64 + 3 x 64 = 256 of
// 512 KB. Adding up sector sizes does not give the whole flash there.
constexpr auto kTableC = Layout<15>({{8, 8 * KB}, {7, 64 * KB}});
constexpr auto kTableD = Layout<8>({{8, 4 * KB}});
// 15 x 8 KB = 120 KB, which is 8 KB less than the 128 KB in the rows with flash that use it. Take
// the end of the sectors from these sizes and not from flashKb.
constexpr auto kTableE = Layout<15>({{15, 8 * KB}});
constexpr auto kTableF = Layout<8>({{8, 8 * KB}});
// 64 + 128 + 56 = 248 KB, again 8 KB short of the 256 KB in its rows. The sizes go up and then
// down again, so a sector number cannot be worked out from an address with one division.
constexpr auto kTableG = Layout<17>({{8, 8 * KB}, {2, 64 * KB}, {7, 8 * KB}});
// 32 + 448 + 24 = 504 KB over 28 sectors. A count of 9 gives 32 + 32 = 64 KB, and 11 gives 32 + 3
// x 32 = 128 KB.
constexpr auto kTableH = Layout<28>({{8, 4 * KB}, {14, 32 * KB}, {6, 4 * KB}});

// Keeps the length beside the pointer, because the pointer alone no longer tells N; entries is the
// bound for indexing sizes.
struct TableRef {
  const std::uint32_t* sizes;
  std::uint32_t entries;
};

// Stores a pointer into s without copying, so s must outlive the result. The tables above have
// static storage, which makes that hold for the whole run.
template <std::size_t N>
constexpr TableRef Ref(const Sectors<N>& s) {
  return {s.sizes.data(), static_cast<std::uint32_t>(N)};
}

constexpr TableRef kA = Ref(kTableA);
constexpr TableRef kB = Ref(kTableB);
constexpr TableRef kC = Ref(kTableC);
constexpr TableRef kD = Ref(kTableD);
constexpr TableRef kE = Ref(kTableE);
constexpr TableRef kF = Ref(kTableF);
constexpr TableRef kG = Ref(kTableG);
constexpr TableRef kH = Ref(kTableH);

// Takes the table as one argument and splits it into the record's pointer and entry count, so the
// two cannot be mixed up in a row. The record is filled by position, with family between them:
// reordering the fields of LpcPartRecord means changing this line too, and two swapped 32-bit
// numbers would still compile.
constexpr LpcPartRecord Row(std::uint32_t id1, std::uint32_t id2, std::uint32_t twoWord, const char* name,
                            std::uint32_t flashKb, std::uint32_t ramKb, std::uint32_t sectors,
                            std::uint32_t maxCopy, TableRef table, std::uint32_t family) {
  return {id1, id2, twoWord, name, flashKb, ramKb, sectors, maxCopy, table.sizes, family, table.entries};
}

}  // namespace

// Row 0 is blank and stands for an unknown part. kLpcPartRows has to match the number of rows: too
// many do not compile, too few leave blank records at the end. Neither id1 nor the name is unique,
// and among equal ids the lowest row in the list wins a lookup, so order matters when adding one.
// Rows with flashKb 0 also have 0 sectors but still point at a table. twoWord is 1 just in
// families 1 and 3, the only ones with a nonzero id2.
const LpcPartRecord LpcPartTable[kLpcPartRows] = {
    LpcPartRecord{},
    Row(33024u, 0u, 0, "810M021FN8", 4, 1, 4, 256, kA, 7),
    Row(33040u, 0u, 0, "811M001FDH16", 8, 2, 8, 1024, kA, 7),
    Row(33056u, 0u, 0, "812M101FDH16", 16, 4, 16, 1024, kA, 7),
    Row(33057u, 0u, 0, "812M101FD20", 16, 4, 16, 1024, kA, 7),
    Row(33058u, 0u, 0, "812M101FDH20", 16, 4, 16, 1024, kA, 7),
    Row(620761131u, 0u, 0, "1102", 32, 8, 8, 4096, kB, 6),
    Row(168235051u, 0u, 0, "1110.../002", 4, 1, 1, 1024, kB, 6),
    Row(436670507u, 0u, 0, "1110.../002", 4, 1, 1, 1024, kB, 6),
    Row(169267243u, 0u, 0, "1111.../002", 8, 2, 2, 1024, kB, 6),
    Row(437702699u, 0u, 0, "1111.../002", 8, 2, 2, 1024, kB, 6),
    Row(69095467u, 0u, 0, "1111.../101", 8, 2, 2, 1024, kB, 6),
    Row(622252075u, 0u, 0, "1111.../102", 8, 2, 2, 1024, kB, 6),
    Row(68571179u, 0u, 0, "1111.../201", 8, 4, 2, 1024, kB, 6),
    Row(622235691u, 0u, 0, "1111.../202", 8, 4, 2, 1024, kB, 6),
    Row(70078507u, 0u, 0, "1112.../101", 16, 2, 4, 1024, kB, 6),
    Row(623169579u, 0u, 0, "1112.../102", 16, 2, 4, 1024, kB, 6),
    Row(170168363u, 0u, 0, "1112.../102", 16, 4, 4, 1024, kB, 6),
    Row(438603819u, 0u, 0, "1112.../102", 16, 4, 4, 1024, kB, 6),
    Row(69554219u, 0u, 0, "1112.../201", 16, 4, 4, 1024, kB, 6),
    Row(623153195u, 0u, 0, "1112.../202", 16, 4, 4, 1024, kB, 6),
    Row(70537259u, 0u, 0, "1113.../201", 24, 4, 6, 1024, kB, 6),
    Row(624070699u, 0u, 0, "1113.../202", 24, 4, 6, 1024, kB, 6),
    Row(70520875u, 0u, 0, "1113.../301", 24, 8, 6, 4096, kB, 6),
    Row(624037931u, 0u, 0, "1113.../302", 24, 8, 6, 4096, kB, 6),
    Row(172003371u, 0u, 0, "1114.../102", 32, 4, 8, 1024, kB, 6),
    Row(440438827u, 0u, 0, "1114.../102", 32, 4, 8, 1024, kB, 6),
    Row(71585835u, 0u, 0, "1114.../201", 32, 4, 8, 1024, kB, 6),
    Row(624988203u, 0u, 0, "1114.../202", 32, 4, 8, 1024, kB, 6),
    Row(71569451u, 0u, 0, "1114.../301", 32, 8, 8, 4096, kB, 6),
    Row(624955435u, 0u, 0, "1114.../302", 32, 8, 8, 4096, kB, 6),
    Row(262210u, 0u, 0, "1114.../203", 32, 8, 8, 4096, kB, 6),
    Row(262208u, 0u, 0, "1114.../303", 32, 8, 8, 4096, kB, 6),
    Row(262240u, 0u, 0, "1114.../323", 32, 8, 8, 4096, kB, 6),
    Row(262256u, 0u, 0, "1114.../333", 32, 8, 8, 4096, kB, 6),
    Row(327808u, 0u, 0, "1115.../303", 64, 8, 16, 4096, kB, 6),
    Row(337711147u, 0u, 0, "11C12.../301", 16, 8, 4, 4096, kB, 6),
    Row(339742763u, 0u, 0, "11C14.../301", 32, 8, 8, 4096, kB, 6),
    Row(338759723u, 0u, 0, "11C22.../301", 16, 8, 4, 4096, kB, 6),
    Row(338694187u, 0u, 0, "11C24.../301", 32, 8, 8, 4096, kB, 6),
    Row(56885291u, 0u, 0, "1224.../101", 32, 8, 4, 2048, kB, 6),
    Row(56893483u, 0u, 0, "1224.../121", 48, 12, 32, 4096, kB, 6),
    Row(56950827u, 0u, 0, "1225.../301", 64, 16, 32, 4096, kB, 6),
    Row(56959019u, 0u, 0, "1225.../321", 80, 20, 32, 4096, kB, 6),
    Row(57016363u, 0u, 0, "1226", 96, 24, 32, 4096, kB, 6),
    Row(57081899u, 0u, 0, "1227", 128, 32, 32, 4096, kB, 6),
    Row(742543403u, 0u, 0, "1311", 8, 4, 2, 1024, kB, 5),
    Row(404131883u, 0u, 0, "1311/01", 8, 4, 2, 1024, kB, 5),
    Row(742395947u, 0u, 0, "1313", 32, 8, 8, 4096, kB, 5),
    Row(405803051u, 0u, 0, "1313/01", 32, 8, 8, 4096, kB, 5),
    Row(1023492139u, 0u, 0, "1342", 16, 4, 4, 1024, kB, 5),
    Row(1023410219u, 0u, 0, "1343", 32, 8, 8, 4096, kB, 5),
    Row(620761368u, 0u, 0, "1751", 32, 8, 8, 4096, kB, 4),
    Row(620761377u, 0u, 0, "1752", 64, 16, 16, 4096, kB, 4),
    Row(620828450u, 0u, 0, "1754", 128, 32, 18, 4096, kB, 4),
    Row(620828451u, 0u, 0, "1756", 256, 32, 22, 4096, kB, 4),
    Row(620838711u, 0u, 0, "1758", 512, 64, 30, 4096, kB, 4),
    Row(621885239u, 0u, 0, "1759", 512, 64, 30, 4096, kB, 4),
    Row(637606178u, 0u, 0, "1764", 128, 32, 18, 4096, kB, 4),
    Row(637613875u, 0u, 0, "1765", 256, 64, 22, 4096, kB, 4),
    Row(637615923u, 0u, 0, "1766", 256, 64, 22, 4096, kB, 4),
    Row(637610039u, 0u, 0, "1767", 512, 64, 30, 4096, kB, 4),
    Row(637615927u, 0u, 0, "1768", 512, 64, 30, 4096, kB, 4),
    Row(638664503u, 0u, 0, "1769", 512, 64, 30, 4096, kB, 4),
    Row(654381362u, 0u, 0, "1774", 128, 40, 18, 4096, kB, 4),
    Row(655957827u, 0u, 0, "1776", 256, 80, 22, 4096, kB, 4),
    Row(655963975u, 0u, 0, "1777", 512, 96, 30, 4096, kB, 4),
    Row(655966023u, 0u, 0, "1778", 512, 96, 30, 4096, kB, 4),
    Row(672995139u, 0u, 0, "1785", 256, 80, 22, 4096, kB, 4),
    Row(672997187u, 0u, 0, "1786", 256, 80, 22, 4096, kB, 4),
    Row(673003335u, 0u, 0, "1787", 512, 96, 30, 4096, kB, 4),
    Row(673005383u, 0u, 0, "1788", 512, 96, 30, 4096, kB, 4),
    Row(4027259711u, 0u, 1, "1810", 0, 32, 0, 8192, kC, 3),
    Row(4027226940u, 0u, 1, "1820", 0, 32, 0, 8192, kC, 3),
    Row(4026571312u, 0u, 1, "1830", 0, 32, 0, 8192, kC, 3),
    Row(4026653232u, 68u, 1, "1833", 512, 32, 11, 8192, kC, 3),
    Row(4026653232u, 0u, 1, "1837", 1024, 32, 15, 8192, kC, 3),
    Row(4026570800u, 0u, 1, "1850", 0, 32, 0, 8192, kC, 3),
    Row(4026652720u, 68u, 1, "1853", 512, 32, 11, 8192, kC, 3),
    Row(4026652720u, 0u, 1, "1857", 1024, 32, 15, 8192, kC, 3),
    Row(327441u, 0u, 0, "2103", 32, 8, 8, 4096, kD, 2),
    Row(4293984255u, 0u, 0, "2104", 128, 16, 15, 8192, kE, 2),
    Row(4293984255u, 0u, 0, "2105", 128, 32, 15, 8192, kE, 2),
    Row(4293984255u, 0u, 0, "2106", 128, 64, 15, 8192, kE, 2),
    Row(33685249u, 0u, 0, "2109", 64, 8, 8, 4096, kF, 2),
    Row(16908050u, 0u, 0, "2114", 128, 16, 15, 8192, kE, 2),
    Row(33685266u, 0u, 0, "2119", 128, 16, 15, 8192, kE, 2),
    Row(16908051u, 0u, 0, "2124", 256, 16, 17, 8192, kG, 2),
    Row(33685267u, 0u, 0, "2129", 256, 16, 17, 8192, kG, 2),
    Row(196353u, 0u, 0, "2131", 32, 8, 8, 4096, kH, 2),
    Row(196369u, 0u, 0, "2132", 64, 16, 9, 4096, kH, 2),
    Row(196370u, 0u, 0, "2134", 128, 16, 11, 4096, kH, 2),
    Row(196387u, 0u, 0, "2136", 256, 32, 15, 4096, kH, 2),
    Row(196389u, 0u, 0, "2138", 512, 32, 27, 4096, kH, 2),
    Row(67305217u, 0u, 0, "2141", 32, 8, 8, 4096, kH, 2),
    Row(67305233u, 0u, 0, "2142", 64, 16, 9, 4096, kH, 2),
    Row(67305234u, 0u, 0, "2144", 128, 16, 11, 4096, kH, 2),
    Row(67305251u, 0u, 0, "2146", 256, 40, 15, 4096, kH, 2),
    Row(67305253u, 0u, 0, "2148", 512, 40, 27, 4096, kH, 2),
    Row(50462483u, 0u, 0, "2194", 256, 16, 17, 8192, kG, 2),
    Row(50462482u, 0u, 0, "2210", 0, 16, 0, 8192, kE, 2),
    Row(67239698u, 0u, 0, "2212", 128, 16, 15, 8192, kE, 2),
    Row(100794131u, 0u, 0, "2214", 256, 16, 17, 8192, kG, 2),
    Row(67239699u, 0u, 0, "2292", 256, 16, 17, 8192, kG, 2),
    Row(84016915u, 0u, 0, "2294", 256, 16, 17, 8192, kG, 2),
    Row(369161985u, 0u, 0, "2361", 128, 34, 11, 4096, kH, 2),
    Row(369164066u, 0u, 0, "2362", 128, 34, 11, 4096, kH, 2),
    Row(100924162u, 0u, 0, "2364", 128, 34, 11, 4096, kH, 2),
    Row(369162498u, 0u, 0, "2364", 128, 34, 11, 4096, kH, 2),
    Row(369158179u, 0u, 0, "2365", 256, 58, 15, 4096, kH, 2),
    Row(100924195u, 0u, 0, "2366", 256, 58, 15, 4096, kH, 2),
    Row(369162531u, 0u, 0, "2366", 256, 58, 15, 4096, kH, 2),
    Row(369158181u, 0u, 0, "2367", 512, 58, 15, 4096, kH, 2),
    Row(100924197u, 0u, 0, "2368", 512, 58, 28, 4096, kH, 2),
    Row(369162533u, 0u, 0, "2368", 512, 58, 28, 4096, kH, 2),
    Row(385935397u, 0u, 0, "2377", 512, 58, 28, 4096, kH, 2),
    Row(117702437u, 0u, 0, "2378", 512, 58, 28, 4096, kH, 2),
    Row(369163557u, 0u, 0, "2378", 512, 58, 28, 4096, kH, 2),
    Row(385940773u, 0u, 0, "2378", 512, 58, 28, 4096, kH, 2),
    Row(385941301u, 0u, 0, "2387", 512, 98, 28, 4096, kH, 2),
    Row(402716981u, 0u, 0, "2387", 512, 98, 28, 4096, kH, 2),
    Row(402718517u, 0u, 0, "2388", 512, 98, 28, 4096, kH, 2),
    Row(352386869u, 0u, 0, "2458", 512, 98, 28, 4096, kH, 2),
    Row(369164080u, 0u, 0, "2460", 0, 98, 0, 4096, kH, 2),
    Row(369164085u, 0u, 0, "2468", 512, 98, 28, 4096, kH, 2),
    Row(386006832u, 0u, 0, "2470", 0, 98, 0, 4096, kH, 2),
    Row(386006837u, 0u, 0, "2478", 512, 98, 28, 4096, kH, 2),
    Row(2685045567u, 0u, 1, "4310", 0, 168, 0, 4096, kC, 1),
    Row(2684390204u, 0u, 1, "4320", 0, 200, 0, 4096, kC, 1),
    Row(2684357168u, 0u, 1, "4330", 0, 264, 0, 4096, kC, 1),
    Row(2684471856u, 68u, 1, "4333", 512, 512, 11, 4096, kC, 1),
    Row(2684471856u, 0u, 1, "4337", 1024, 512, 15, 4096, kC, 1),
    Row(2684356656u, 0u, 1, "4350", 0, 264, 0, 4096, kC, 1),
    Row(2684471344u, 68u, 1, "4353", 512, 512, 11, 4096, kC, 1),
    Row(2684471344u, 0u, 1, "4357", 1024, 512, 15, 4096, kC, 1),
    Row(2684471344u, 251002880u, 1, "4357", 1024, 512, 15, 4096, kC, 1),
};

// Searches from the last row up, so the last of several equal ids is found: 4293984255 is shared
// by 2104, 2105 and 2106 and gives 2106. Likewise 4026653232 gives 1837 and not 1833, which only
// the second word tells apart.
std::uint32_t FindLpcPart(std::uint32_t id1) {
  // Stops before row 0, which keeps the blank record from matching an id of 0 and the unsigned
  // counter from wrapping.
  for (std::uint32_t row = kLpcPartRows - 1; row >= 1; --row) {
    if (LpcPartTable[row].id1 == id1) return row;
  }
  return 0;
}

// Both words must match, with no fallback to id1 alone: 4026653232 with 68 finds 1833, with 0
// finds 1837, and with another second word gives 0. For a part with one word, pass 0 as id2.
std::uint32_t FindLpcPart(std::uint32_t id1, std::uint32_t id2) {
  for (std::uint32_t row = kLpcPartRows - 1; row >= 1; --row) {
    if (LpcPartTable[row].id1 == id1 && LpcPartTable[row].id2 == id2) return row;
  }
  return 0;
}

namespace {

// start is the first RAM address of the family and buffer the address from which RAM is free for
// data. Decimal 268435968, as it would appear in a command, is 0x10000200. In family 7 the offset
// 0x270 is 624 bytes, so the 810 row with 1 KB of RAM keeps 400 bytes, enough for its maxCopy of
// 256.
struct FamilyRam {
  std::uint32_t start;
  std::uint32_t buffer;
};

// Indexed by family; the buffer leaves room below it for the boot loader's
// own use of RAM.
constexpr FamilyRam kFamilyRam[8] = {
    {0, 0},
    {0x10000000, 0x10000200},  // 1: 43xx
    {0x40000000, 0x40000200},  // 2: 21xx to 24xx
    {0x10000000, 0x10000200},  // 3: 18xx
    {0x10000000, 0x10000200},  // 4: 17xx
    {0x10000000, 0x10000300},  // 5: 13xx
    {0x10000000, 0x10000300},  // 6: 11xx, 11Cxx, 12xx
    {0x10000000, 0x10000270},  // 7: 8xx
};

}  // namespace

std::optional<std::uint32_t> LpcRamStartOfFamily(std::uint32_t family) {
  // Family 0 has an entry only to keep the index equal to the family number; it yields no value
  // instead of address 0. Numbers above 7 would read past the array, so a new family needs an
  // entry and a wider check both here and in LpcRamBufferOfFamily.
  if (family < 1 || family > 7) return std::nullopt;
  return kFamilyRam[family].start;
}

// Returns an absolute address, not an offset from the start of RAM. An empty result has to be
// handled before use, since the blank row of an unknown part has no valid family.
std::optional<std::uint32_t> LpcRamBufferOfFamily(std::uint32_t family) {
  if (family < 1 || family > 7) return std::nullopt;
  return kFamilyRam[family].buffer;
}

}  // namespace flasher

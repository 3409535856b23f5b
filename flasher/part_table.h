// The NXP LPC parts the flasher knows, by the part id their boot loader gives
// after "J", with the flash layout and the family that decides RAM addresses,
// checksum word, data encoding and start command.
//
// Row 0 is all zero and stands for a part id no other row has. The table is
// read-only; a RAM image works on its own copy of the selected row (see
// ProgramDevice). Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace flasher {

struct LpcPartRecord {
  std::uint32_t id1 = 0;
  std::uint32_t id2 = 0;
  std::uint32_t twoWordId = 0;
  const char* name = nullptr;
  std::uint32_t flashKb = 0;
  std::uint32_t ramKb = 0;
  std::uint32_t sectorCount = 0;
  std::uint32_t maxCopySize = 0;
  const std::uint32_t* sectorSizes = nullptr;
  std::uint32_t family = 0;
  // Entries of sectorSizes. A few rows program more sectors than their table
  // lists; the sequence never reads past this count.
  std::uint32_t sectorTableEntries = 0;
};

constexpr std::size_t kLpcPartRows = 136;
extern const LpcPartRecord LpcPartTable[kLpcPartRows];

// Rows are searched from the last to row 1; the first match wins, none gives
// row 0. With id2 given, both words must match (second search of two-word
// parts).
std::uint32_t FindLpcPart(std::uint32_t id1);
std::uint32_t FindLpcPart(std::uint32_t id1, std::uint32_t id2);

// RAM start and write buffer of a family; nullopt for a family outside 1-7
// (the caller ends the run with exit code 1).
std::optional<std::uint32_t> LpcRamStartOfFamily(std::uint32_t family);
std::optional<std::uint32_t> LpcRamBufferOfFamily(std::uint32_t family);

}  // namespace flasher

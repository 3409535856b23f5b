// Builds Intel HEX text for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace flasher::testing {

// Builds Intel HEX text from raw bytes. HexImage cuts a byte vector into records through
// HexRecord, which adds the checksum, and closes with HexEnd; Pattern supplies repeatable bytes to
// feed it. Nothing is shared between calls, so equal arguments give equal text.
inline std::string HexRecord(std::uint8_t type, std::uint16_t offset, const std::vector<std::uint8_t>& data) {
  std::string r = ":";
  char buf[16];
  unsigned sum = static_cast<unsigned>(data.size()) + (offset >> 8) + (offset & 0xFF) + type;
  std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(data.size()), offset, type);
  r += buf;
  for (std::uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    r += buf;
    sum += b;
  }
  // Two's complement of the low byte, so all bytes of a record add up to 0 modulo 256. For type 4
  // with data 00 00 the sum is 2 + 4 = 6, giving FA.
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  r += buf;
  return r + "\r\n";
}

inline std::string HexEnd() { return ":00000001FF\r\n"; }

// Data records of 16 bytes for `bytes` placed at `address` (linear records
// as needed), then an end record.
inline std::string HexImage(const std::vector<std::uint8_t>& bytes, std::uint32_t address = 0,
                            std::uint32_t start = 0) {
  std::string text;
  // No 32-bit address shifted right by 16 can equal this, so the first row emits a linear record
  // even at address 0.
  std::uint32_t upper = 0xFFFFFFFF;
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    std::uint32_t a = address + static_cast<std::uint32_t>(i);
    if ((a >> 16) != upper) {
      upper = a >> 16;
      text += HexRecord(4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
    }
    std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
    text += HexRecord(0, static_cast<std::uint16_t>(a & 0xFFFF),
                      std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
  }
  // Zero means no start record.
  if (start != 0) {
    text += HexRecord(5, 0, {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
                             static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)});
  }
  return text + HexEnd();
}

// A recognisable, mostly non-blank pattern.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : v) {
    x = x * 1103515245u + 12345;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

}  // namespace flasher::testing

// Pure pieces of the boot loader's UART programming protocol, over bytes:
// answer normalisation, return codes, the line counting of a receive, the
// uuencoded data lines and the vector-table checksum. No port, no clock.
//
// Answers are zero-terminated texts in the original buffers; here they are
// string_views that end before the first zero byte (see CText).
//
//   command   "W 268435968 1080\r\n"
//   answer    "W 268435968 1080\r\n0\r\n"     echo, then the return code
//   stripped  "W 268435968 1080\n0\n"         every run of CR/LF is one LF
//
// Data line: "M" (45 + 32), then each three bytes as four 6-bit values
// (bits 23-18, 17-12, 11-6, 5-0 of the big-endian 24-bit number), value 0
// written as '`' and 1-63 as value + 32; then CR LF.
//
// Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// The text of a zero-terminated buffer: up to its first zero byte.
std::string_view CText(const char* buffer, std::size_t size);

// Every run of CR and LF bytes becomes one LF; a run at the very start is
// dropped. "\r\nK\r\n0\r\n" gives "K\n0\n".
std::string StripIspAnswer(std::string_view source);

// The decimal number that starts right after the first LF, low 8 bits; 255
// when there is no LF or no digit follows it.
int GetIspReturnCode(std::string_view answer);

// True when the answer, stripped, is the stripped command followed by
// exactly "0\n".
bool IsIspCommandAccepted(std::string_view command, std::string_view answer);

// Line counting of one receive: LF right after CR ends a line; any other byte
// right after CR ends one too (and stays in the next line); a byte of 0x80 or
// more stops the receive. The split point is behind the last line end at
// which the count had reached `wanted`; bytes from there on belong to the next
// answer. -1 while there is none.
struct IspLineScan {
  int lines = 0;
  bool afterCr = false;
  bool stop = false;
  long split = -1;
};
void ScanIspBytes(IspLineScan& scan, const char* bytes, std::size_t from, std::size_t to, int wanted);

constexpr std::size_t kUuLineBytes = 45;
constexpr std::size_t kUuGroupBytes = 4 * kUuLineBytes;

// One data line of 45 bytes (61 characters and CR LF); adds every byte to
// *checksum.
std::string UuencodeIspLine(const std::uint8_t* bytes45, std::uint32_t* checksum);

// Sets the 32-bit little-endian word `word` of bytes 0-31 so that the eight
// words add up to 0 (mod 2^32). The image holds at least 32 bytes.
void SetVectorChecksum(std::vector<std::uint8_t>& image, int word);

}  // namespace flasher

/*
 * Handles the text and bytes of a UART boot loader's protocol without touching a port.
 * ScanIspBytes finds where an answer ends, with IspLineScan carrying its state from one chunk to
 * the next. StripIspAnswer then normalises line ends, so that the echo and the return code can be
 * picked out by a single LF. On the sending side, SetVectorChecksum has to patch the image before
 * UuencodeIspLine encodes its first bytes.
 */
#include "flasher/isp_protocol.h"

#include <cstring>

namespace flasher {

// The view borrows the buffer, and covers all size bytes when no zero byte is found.
std::string_view CText(const char* buffer, std::size_t size) {
  const void* zero = std::memchr(buffer, 0, size);
  return {buffer, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : size};
}

std::string StripIspAnswer(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  bool inRun = false;
  for (char c : source) {
    if (c == '\r' || c == '\n') {
      inRun = true;
      continue;
    }
    // The LF is held back until an ordinary byte ends the run; while out is still empty the run
    // was a leading one and is dropped.
    if (inRun && !out.empty()) out.push_back('\n');
    inRun = false;
    out.push_back(c);
  }
  if (inRun && !out.empty()) out.push_back('\n');
  return out;
}

int GetIspReturnCode(std::string_view answer) {
  std::size_t lf = answer.find('\n');
  if (lf == std::string_view::npos || lf + 1 >= answer.size()) return 255;
  std::size_t i = lf + 1;
  if (answer[i] < '0' || answer[i] > '9') return 255;
  unsigned value = 0;
  while (i < answer.size() && answer[i] >= '0' && answer[i] <= '9') {
    // Long numbers wrap modulo 2^32, which leaves the low 8 bits right: 257 gives 1.
    value = value * 10 + static_cast<unsigned>(answer[i] - '0');
    ++i;
  }
  return static_cast<int>(value & 0xFF);
}

bool IsIspCommandAccepted(std::string_view command, std::string_view answer) {
  std::string echo = StripIspAnswer(command);
  std::string stripped = StripIspAnswer(answer);
  // An answer shorter than the echo compares unequal here, so substr below cannot start past the
  // end.
  if (stripped.compare(0, echo.size(), echo) != 0) return false;
  return std::string_view(stripped).substr(echo.size()) == "0\n";
}

// afterCr lives in scan because CR and LF may arrive in separate calls. With wanted 1, the bytes
// 0, CR, LF, A end a line at index 2, so split becomes 3 and A is left over.
void ScanIspBytes(IspLineScan& scan, const char* bytes, std::size_t from, std::size_t to, int wanted) {
  for (std::size_t i = from; i < to; ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    bool ended = false;
    if (c == '\n') {
      ended = scan.afterCr;
      scan.afterCr = false;
    } else if (c == '\r') {
      scan.afterCr = true;
    } else if (c >= 0x80) {
      scan.stop = true;
      scan.afterCr = false;
    } else if (scan.afterCr) {
      // The byte that ends the line this way stays with it.
      ended = true;
      scan.afterCr = false;
    }
    if (ended) {
      ++scan.lines;
      if (scan.lines >= wanted) scan.split = static_cast<long>(i + 1);
    }
  }
}

namespace {

char UuChar(std::uint32_t value) { return value == 0 ? '`' : static_cast<char>(value + 32); }

}  // namespace

// Reads 45 bytes in every case, so a shorter tail must be padded by the caller, and *checksum is
// added to, not reset. Bytes 1, 2, 3 become the values 0, 16, 8, 3.
std::string UuencodeIspLine(const std::uint8_t* bytes, std::uint32_t* checksum) {
  std::string line;
  line.reserve(63);
  line.push_back(static_cast<char>(kUuLineBytes + 32));
  for (std::size_t i = 0; i < kUuLineBytes; i += 3) {
    std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    line.push_back(UuChar((v >> 18) & 0x3F));
    line.push_back(UuChar((v >> 12) & 0x3F));
    line.push_back(UuChar((v >> 6) & 0x3F));
    line.push_back(UuChar(v & 0x3F));
    *checksum += std::uint32_t{bytes[i]} + bytes[i + 1] + bytes[i + 2];
  }
  line += "\r\n";
  return line;
}

void SetVectorChecksum(std::vector<std::uint8_t>& image, int word) {
  auto at = [&](int w) { return static_cast<std::size_t>(w) * 4; };
  // Cleared first so that the old value stays out of the sum; word must be 0 to 7. If the other
  // seven words add up to 0x10000000, 0xF0000000 is stored.
  for (int k = 0; k < 4; ++k) image[at(word) + k] = 0;
  std::uint32_t sum = 0;
  for (int w = 0; w < 8; ++w) {
    std::size_t o = at(w);
    sum += std::uint32_t{image[o]} | (std::uint32_t{image[o + 1]} << 8) | (std::uint32_t{image[o + 2]} << 16) |
           (std::uint32_t{image[o + 3]} << 24);
  }
  std::uint32_t value = 0u - sum;
  for (int k = 0; k < 4; ++k) image[at(word) + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace flasher

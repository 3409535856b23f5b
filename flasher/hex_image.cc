// Intel HEX reader: one contiguous image from the job's image files.
//
//   :LLAAAATT<data>CC   LL bytes at offset AAAA, record type TT, checksum CC
//   00 data, 01 end, 02 segment base (x16), 03 start CS:IP, 04 linear base
//   (<<16), 05 start address
//
// Bytes no record covers read 0xFF (erased flash), so gaps cost nothing to
// program and the blank-sector test still sees them as blank.
//
// A file must hold at least one data byte and end in its end record: a file
// without one was cut short, and the run must stop before the board is
// erased, not program part of an image.
#include <cstdio>
#include <string>

#include "flasher/flasher.h"
#include "platform/fs/path.h"

namespace flasher {
namespace {

constexpr std::uint32_t kWindowMask = 0xFFC00000u;
constexpr std::uint32_t kWindowSize = 0x00400000u;

class HexCursor {
 public:
  explicit HexCursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  void Advance() { ++pos_; }

  // Reads `digits` hex digits as one number (wrapping at 32 bits); false at
  // a character that is not a hex digit or at the end of the text.
  bool Number(std::size_t digits, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      if (AtEnd()) return false;
      int d = HexDigitToValue(text_[pos_]);
      if (d < 0) return false;
      v = (v << 4) | static_cast<std::uint32_t>(d);
      ++pos_;
    }
    *value = v;
    return true;
  }

  void SkipPastLineFeed() {
    while (!AtEnd() && text_[pos_] != '\n') ++pos_;
    if (!AtEnd()) ++pos_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void WriteDebugCopy(const FlasherJob& job) {
  if (job.debugLevel < 4) return;
  auto path = platform::MapPath(std::string_view("debugout.bin"));
  if (!path) return;
  std::FILE* f = std::fopen(path->c_str(), "wb");
  if (!f) return;
  if (job.imageLength > 0) std::fwrite(job.image.data(), 1, job.imageLength, f);
  std::fclose(f);
}

// Stores one data record. The record must lie inside the image's 4 MB window.
int StoreData(FlasherJob& job, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  if (address < job.imageBase) return kLoadOutsideWindow;
  const std::uint64_t end = std::uint64_t{address} - job.imageBase + bytes.size();
  if (end > kWindowSize) return kLoadOutsideWindow;
  if (end > job.image.size()) {
    try {
      std::size_t capacity = job.image.size() ? job.image.size() : 4096;
      while (capacity < end) capacity *= 2;
      job.image.resize(capacity, 0xFF);
    } catch (const std::bad_alloc&) {
      return kLoadNoMemory;
    }
  }
  const std::size_t at = address - job.imageBase;
  for (std::size_t i = 0; i < bytes.size(); ++i) job.image[at + i] = bytes[i];
  if (end > job.imageLength) job.imageLength = static_cast<std::uint32_t>(end);
  return 0;
}

}  // namespace

int HexDigitToValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int ParseHexImage(FlasherJob& job, std::string_view text) {
  HexCursor in(text);
  std::uint32_t base = 0;
  bool dataSeen = false;
  bool bytesSeen = false;
  std::vector<std::uint8_t> data;

  while (!in.AtEnd()) {
    char c = in.Peek();
    if (c == '\r' || c == '\n') {
      in.Advance();
      continue;
    }
    if (c != ':') return kLoadMalformed;
    in.Advance();

    std::uint32_t count = 0, offset = 0, type = 0;
    if (!in.Number(2, &count) || !in.Number(4, &offset) || !in.Number(2, &type)) return kLoadMalformed;
    // The data field is kept both as bytes and, for the address records, as
    // one number.
    data.clear();
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t b = 0;
      if (!in.Number(2, &b)) return kLoadMalformed;
      data.push_back(static_cast<std::uint8_t>(b));
      number = (number << 8) | b;
    }
    // A corrupted record would otherwise be programmed into the board as is.
    std::uint32_t checksum = 0;
    if (!in.Number(2, &checksum)) return kLoadMalformed;
    std::uint32_t sum = count + (offset >> 8) + (offset & 0xFF) + type + checksum;
    for (std::uint8_t b : data) sum += b;
    if ((sum & 0xFF) != 0) return kLoadMalformed;

    switch (type) {
      case 0x00: {
        dataSeen = true;
        bytesSeen = bytesSeen || !data.empty();
        int rc = StoreData(job, base + offset, data);
        if (rc != 0) return rc;
        break;
      }
      case 0x01:
        if (!bytesSeen) return kLoadNoData;
        WriteDebugCopy(job);
        return 0;
      case 0x02:
        base = number * 16;
        break;
      case 0x03:
        job.startAddress = (number >> 16) * 16 + (number & 0xFFFF);
        break;
      case 0x04:
        base = number << 16;
        if (!dataSeen) {
          job.imageBase = base & kWindowMask;
        } else if ((base & kWindowMask) != job.imageBase) {
          return kLoadOutsideWindow;
        }
        break;
      case 0x05:
        job.startAddress = number;
        break;
      default:
        return kLoadBadType;
    }
    in.SkipPastLineFeed();
  }
  return bytesSeen ? kLoadNoEndRecord : kLoadNoData;
}

int LoadImageFile(FlasherJob& job, const std::string& devicePath) {
  auto hostPath = platform::MapPath(std::string_view(devicePath));
  if (!hostPath) return kLoadCannotOpen;
  std::FILE* f = std::fopen(hostPath->c_str(), "rb");
  if (!f) return kLoadCannotOpen;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return kLoadNoSize;
  }
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return kLoadNoMemory;
  }
  std::size_t got = size > 0 ? std::fread(text.data(), 1, text.size(), f) : 0;
  std::fclose(f);
  text.resize(got);
  return ParseHexImage(job, text);
}

int LoadImageFiles(FlasherJob& job) {
  // An empty list has nothing to program; it fails like a missing image.
  if (job.images.empty()) return kExitBadInput;
  for (const std::string& path : job.images) {
    if (LoadImageFile(job, path) != 0) return kExitBadInput;
  }
  if (job.imageLength % 4 != 0) {
    job.imageLength = (job.imageLength + 3) & ~3u;
    if (job.image.size() < job.imageLength) job.image.resize(job.imageLength, 0xFF);
  }
  WriteDebugCopy(job);
  return 0;
}

}  // namespace flasher

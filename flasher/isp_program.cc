// The programming sequence over the boot loader's protocol: synchronise, give
// the crystal, unlock, identify the part, fix the vector checksum, erase,
// write every non-blank sector through RAM and copy it to flash (sector 0
// last, so a board interrupted half-way never boots a half-written image),
// then start the program.
#include <algorithm>
#include <cstring>
#include <string>

#include "flasher/flasher.h"
#include "flasher/isp_protocol.h"

namespace flasher {
namespace {

constexpr std::size_t kAnswerSize = 128;
constexpr std::size_t kReceiveLimit = 127;
constexpr int kMaxLinesPerBlock = 20;
constexpr int kChecksumTries = 3;
constexpr std::size_t kRawChunk = 256;
// Bytes the RAM-loaded image keeps below the write buffer.
constexpr std::uint32_t kRamImageSkip = 512;

std::string Dec(std::uint64_t v) { return std::to_string(v); }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Decimal digits at the start of text, as the boot loader prints ids.
std::uint32_t LeadingDecimal(std::string_view text) {
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

// What follows the line of the first part-id word in "J\n0\n<id1>\n<id2>\n".
std::string SecondWord(const std::string& stripped) {
  std::size_t at = 4;
  while (at < stripped.size() && stripped[at] >= '0' && stripped[at] <= '9') ++at;
  if (at < stripped.size() && stripped[at] == '\n') ++at;
  return at < stripped.size() ? stripped.substr(at) : std::string();
}

int ReturnCodeOf(const char* answer) { return GetIspReturnCode(CText(answer, kAnswerSize)); }

struct Run {
  FlasherJob& job;
  char answer[kAnswerSize] = {};
  std::uint32_t ramBuffer = 0;
  bool forFlash = true;
  bool bankSuffix = false;  // families 1 and 3 name flash bank 0

  std::string Range(char letter, std::uint32_t first, std::uint32_t last) const {
    std::string c(1, letter);
    c += " " + Dec(first) + " " + Dec(last);
    if (bankSuffix) c += " 0";
    return c + "\r\n";
  }

  bool Command(const std::string& text) { return SendIspCommand(job, text, answer, sizeof answer); }

  std::string Receive(int lines, std::uint32_t ms) {
    std::size_t n = ReceiveIspLines(job, answer, kReceiveLimit, lines, ms);
    return StripIspAnswer(CText(answer, n));
  }

  // Image bytes from offset `at`; bytes past the image read as erased flash.
  void ImageBytes(std::uint64_t at, std::uint8_t* out, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t o = at + i;
      out[i] = o < job.imageLength && o < job.image.size() ? job.image[o] : 0xFF;
    }
  }

  // Sends the block checksum until the boot loader takes it; the kept lines
  // go again after each refusal.
  bool ChecksumAccepted(std::uint32_t checksum, const std::vector<std::string>& kept) {
    const std::string text = Dec(checksum) + "\r\n";
    const std::string expected = Dec(checksum) + "\nOK\n";
    for (int attempt = 1; attempt <= kChecksumTries; ++attempt) {
      SendIspText(job, text);
      if (Receive(2, 5000) == expected) return true;
      if (attempt == kChecksumTries) break;
      for (const std::string& line : kept) {
        SendIspText(job, line);
        ReceiveIspLines(job, answer, kReceiveLimit, 1, 5000);
      }
    }
    return false;
  }

  int SendUuencoded(std::uint64_t from, std::uint32_t length) {
    std::uint32_t checksum = 0;
    std::vector<std::string> kept;
    const std::uint64_t source = forFlash ? from : from + kRamImageSkip;
    // Every group of the written length goes, past the image's end too: the
    // chip waits for all of them, and those bytes read as erased flash.
    for (std::uint64_t group = from; group < from + length; group += kUuGroupBytes) {
      for (std::size_t k = 0; k < 4; ++k) {
        std::uint8_t bytes[kUuLineBytes];
        ImageBytes(source + (group - from) + k * kUuLineBytes, bytes, kUuLineBytes);
        std::string line = UuencodeIspLine(bytes, &checksum);
        SendIspText(job, line);
        if (!StartsWith(Receive(1, 5000), StripIspAnswer(line))) return kIspDataNotEchoed;
        kept.push_back(std::move(line));
        if (static_cast<int>(kept.size()) == kMaxLinesPerBlock) {
          if (!ChecksumAccepted(checksum, kept)) return kIspBlockChecksumRefused;
          kept.clear();
          checksum = 0;
        }
      }
    }
    if (!kept.empty() && !ChecksumAccepted(checksum, kept)) return kIspLastChecksumRefused;
    return 0;
  }

  int SendRaw(std::uint64_t from, std::uint32_t length) {
    std::uint8_t sent[kRawChunk];
    std::uint8_t echoed[kRawChunk];
    for (std::uint32_t done = 0; done < length;) {
      const std::size_t n = std::min<std::size_t>(kRawChunk, length - done);
      ImageBytes(from + done, sent, n);
      SendIspBytes(job, sent, n);
      if (ReceiveIspBytes(job, echoed, n, 10000) || std::memcmp(sent, echoed, n) != 0) return kIspDataNotEchoed;
      done += static_cast<std::uint32_t>(n);
    }
    return 0;
  }

  int Synchronise() {
    for (std::int32_t attempt = 0; attempt < job.syncTries; ++attempt) {
      SendIspText(job, "?");
      std::memset(answer, 0, sizeof answer);
      std::size_t n = ReceiveIspLines(job, answer, kReceiveLimit, 1, 100);
      std::size_t skip = 0;
      while (skip < n && (answer[skip] == '?' || answer[skip] == '\0')) ++skip;
      if (StripIspAnswer(CText(answer + skip, n - skip)) == "Synchronized\n") return 0;
      // A line that holds the request back holds every later one too.
      if (job.link.held) break;
      ResetBoard(job, 0);
    }
    return kIspNoSync;
  }

  int Identify() {
    SendIspText(job, "J\r\n");
    std::size_t n = ReceiveIspLines(job, answer, kReceiveLimit, 3, 5000);
    std::string stripped = StripIspAnswer(CText(answer, n));
    if (!StartsWith(stripped, "J\n")) return kIspNoPartId;
    std::uint32_t id1 = StartsWith(stripped, "J\n0\n") ? LeadingDecimal(std::string_view(stripped).substr(4)) : 0;
    job.partIndex = FindLpcPart(id1);
    if (LpcPartTable[job.partIndex].twoWordId) {
      // The second word follows on the next line: already here when the
      // whole answer came at once, otherwise it is one more line.
      std::string rest = SecondWord(stripped);
      if (rest.empty() || rest.back() != '\n') {
        std::size_t more = ReceiveIspLines(job, answer + n, kReceiveLimit - n, 1, 100);
        rest = SecondWord(StripIspAnswer(CText(answer, n + more)));
      }
      if (rest.empty() || rest[0] == '\n') return kIspNoPartId;
      job.partIndex = FindLpcPart(id1, LeadingDecimal(rest));
    }
    job.part = LpcPartTable[job.partIndex];
    return 0;
  }

  int Finish() {
    const std::uint32_t family = job.part.family;
    if (family == 1 || family == 3) {
      if (!Command("S 0\r\n")) return kIspBankRefused + ReturnCodeOf(answer);
    }
    if (job.doNotStart) return 0;
    std::string go;
    if (family == 2) {
      go = "G " + Dec(job.startAddress) + " A";
    } else if (family == 7) {
      go = "G 0 T";
    } else {
      go = "G " + Dec(job.startAddress & ~1u) + " T";
    }
    SendIspText(job, go + "\r\n");
    if (!forFlash) return 0;
    std::size_t n = ReceiveIspLines(job, answer, kReceiveLimit, 2, 5000);
    // The new program may already be talking on the line.
    while (n > 0 && static_cast<std::uint8_t>(answer[n - 1]) >= 0x80) answer[--n] = '\0';
    std::string stripped = StripIspAnswer(CText(answer, n));
    std::memcpy(answer, stripped.c_str(), stripped.size() + 1);
    if (stripped.empty() || !StartsWith(stripped, go + "\n0")) return kIspGoRefused + ReturnCodeOf(answer);
    return 0;
  }

  int Handshake();
  void FitImageToPart();
  int CopyToFlash(std::uint32_t k, std::uint64_t at, std::uint32_t copy);
  int WriteSector(std::uint32_t k, std::uint64_t start, std::uint64_t sectorSize);
  int ProgramSectors();
  int Execute();
};

// Synchronised, crystal given, unlocked, and the boot loader's version read.
int Run::Handshake() {
  if (int rc = Synchronise()) return rc;

  SendIspText(job, "Synchronized\r\n");
  if (Receive(2, 1000) != "Synchronized\nOK\n") return kIspSyncNotConfirmed;

  const std::string crystal(CText(job.crystal, sizeof job.crystal));
  SendIspText(job, crystal + "\r\n");
  if (Receive(2, 1000) != crystal + "\nOK\n") return kIspCrystalNotConfirmed;

  if (!Command("U 23130\r\n")) return kIspUnlockRefused + ReturnCodeOf(answer);

  SendIspText(job, "K\r\n");
  if (!StartsWith(Receive(4, 5000), "K\n")) return kIspNoVersion;
  return 0;
}

// The vector checksum patched into the image, the RAM buffer of the part's
// family, and an image that lies wholly in RAM made one sector of the RAM
// left above the buffer.
void Run::FitImageToPart() {
  LpcPartRecord& part = job.part;
  if (!job.detectOnly) {
    // Too short for a vector table: the missing words read as erased flash.
    if (job.imageLength < 32) {
      job.imageLength = 32;
      if (job.image.size() < 32) job.image.resize(32, 0xFF);
    }
    SetVectorChecksum(job.image, part.family == 2 ? 5 : 7);
  }

  const std::uint32_t ramStart = *LpcRamStartOfFamily(part.family);
  ramBuffer = *LpcRamBufferOfFamily(part.family);
  const std::uint64_t ramEnd = std::uint64_t{ramStart} + std::uint64_t{part.ramKb} * 1024;
  forFlash = job.imageBase < ramStart || job.imageBase >= ramEnd;
  if (job.imageBase >= ramStart && std::uint64_t{job.imageBase} + job.imageLength <= ramEnd) {
    part.sectorCount = 1;
    part.maxCopySize = part.ramKb * 1024 - (ramBuffer - ramStart);
    job.ramImageSector[0] = part.maxCopySize;
    part.sectorSizes = job.ramImageSector;
    part.sectorTableEntries = 1;
  }
}

// Bytes one copy command moves for a piece of `length` bytes of a sector.
std::uint32_t CopySize(std::uint32_t length, std::uint64_t sectorSize, std::uint32_t maxCopySize) {
  std::uint32_t copy;
  if (length < 512) {
    copy = 512;
  } else if (sectorSize < 1024) {
    copy = 1024;
  } else if (sectorSize < 4096) {
    copy = 4096;
  } else {
    copy = 8192;
  }
  return std::min(copy, maxCopySize);
}

// Copies `copy` bytes of the RAM buffer to flash at image offset `at` of
// sector k, and compares them when asked to verify.
int Run::CopyToFlash(std::uint32_t k, std::uint64_t at, std::uint32_t copy) {
  if (!Command(Range('P', k, k))) return kIspCopyPrepareRefused + ReturnCodeOf(answer);
  const std::string c = "C " + Dec(job.imageBase + at) + " " + Dec(ramBuffer) + " " + Dec(copy) + "\r\n";
  if (!Command(c)) return kIspCopyRefused + ReturnCodeOf(answer);
  if (!job.verify) return 0;
  std::string m;
  if (at >= 64) {
    m = "M " + Dec(at) + " " + Dec(ramBuffer) + " " + Dec(copy) + "\r\n";
  } else {
    // The vector table was patched on its way in; its 64 bytes are never
    // compared.
    const std::uint64_t d = 64 - at;
    m = "M 64 " + Dec(ramBuffer + d) + " " + Dec(copy - d) + "\r\n";
  }
  if (!Command(m)) return kIspCopyRefused + ReturnCodeOf(answer);
  return 0;
}

// Sector k, from image offset `start`, in pieces the RAM buffer holds.
int Run::WriteSector(std::uint32_t k, std::uint64_t start, std::uint64_t sectorSize) {
  const LpcPartRecord& part = job.part;
  for (std::uint64_t P = 0; P < sectorSize;) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectorSize - P, part.maxCopySize));
    const auto whole = [&](std::uint32_t n) {
      return part.family != 7 && n % kUuGroupBytes != 0 ? n + kUuGroupBytes - n % kUuGroupBytes : n;
    };
    std::uint32_t L = whole(piece);
    const std::uint32_t copy = CopySize(L, sectorSize, part.maxCopySize);
    // A copy moves whole blocks: when the image ends inside one, the RAM
    // buffer past the written length would still hold an earlier sector's
    // bytes and put them into flash after the image. The write covers the
    // whole block, erased-flash bytes after the image.
    if (forFlash && L < copy) L = whole(copy);

    if (!Command("W " + Dec(ramBuffer) + " " + Dec(L) + "\r\n")) return kIspWriteRefused + ReturnCodeOf(answer);
    int rc = part.family == 7 ? SendRaw(start + P, L) : SendUuencoded(start + P, L);
    if (rc) return rc;
    if (forFlash) {
      if (int copyRc = CopyToFlash(k, start + P, copy)) return copyRc;
    }
    P += piece;
  }
  return 0;
}

// Erases, then writes every non-blank sector from sector 1 on and sector 0
// last.
int Run::ProgramSectors() {
  const LpcPartRecord& part = job.part;
  const std::uint32_t* sizes = part.sectorSizes;
  std::uint32_t k = 0;
  std::uint64_t S = 0;
  if (part.sectorTableEntries > 0 && sizes[0] < job.imageLength) {
    k = 1;
    S = sizes[0];
  }

  // An image the part cannot hold is refused before the old firmware is
  // erased, not when the walk reaches the sector that is not there.
  std::uint64_t capacity = 0;
  for (std::uint32_t s = 0; s < part.sectorCount && s < part.sectorTableEntries; ++s) capacity += sizes[s];
  if (job.imageLength > capacity) return kIspImageTooLarge;

  const std::uint32_t lastErase = job.wipe ? (part.sectorCount > 0 ? part.sectorCount - 1 : 0) : 0;
  if (!Command(Range('P', 0, lastErase))) return kIspPrepareRefused + ReturnCodeOf(answer);
  if (!Command(Range('E', 0, lastErase))) return kIspEraseRefused + ReturnCodeOf(answer);

  for (;;) {
    // Some rows program more sectors than their size table lists.
    if (k >= part.sectorCount || k >= part.sectorTableEntries) return kIspImageTooLarge;
    if (forFlash) {
      if (!Command(Range('P', k, k))) return kIspPrepareRefused + ReturnCodeOf(answer);
      if (!job.wipe && k != 0) {
        if (!Command(Range('E', k, k))) return kIspEraseRefused + ReturnCodeOf(answer);
      }
    }
    const std::uint64_t sectorSize = std::min<std::uint64_t>(sizes[k], job.imageLength - S);

    bool blank = true;
    for (std::uint64_t i = 0; i < sectorSize && blank; ++i) blank = job.image[S + i] == 0xFF;
    if (!blank) {
      if (int rc = WriteSector(k, S, sectorSize)) return rc;
    }

    if (S + sectorSize >= job.imageLength && k != 0) {
      k = 0;
      S = 0;
    } else if (k == 0) {
      return 0;
    } else {
      S += sizes[k];
      ++k;
    }
  }
}

int Run::Execute() {
  if (int rc = Handshake()) return rc;
  if (int rc = Identify()) return rc;
  if (job.part.family < 1 || job.part.family > 7) return kExitBadInput;
  bankSuffix = job.part.family == 1 || job.part.family == 3;

  FitImageToPart();
  if (job.detectOnly) return 0;

  if (job.part.family == 7) {
    if (int rc = SetIspXonXoff(job, false)) return rc;
  }
  if (int rc = ProgramSectors()) return rc;
  return Finish();
}

}  // namespace

int ProgramDevice(FlasherJob& job) {
  Run run{job};
  return run.Execute();
}

}  // namespace flasher

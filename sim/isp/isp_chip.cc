/*
 * Plays the chip's side of the boot-loader dialogue one byte at a time, against flash and RAM held
 * as byte vectors. Receive hands each byte to Byte, which gathers lines for Line; there the state
 * decides whether a line belongs to the handshake, to an upload or to a command for Execute. The
 * handlers return a code and leave further reply lines in extra, which Line sends after the code.
 * Programming needs U once, then W to fill RAM, P to mark sectors and C to copy; erase and copy
 * both use up the marks.
 */
#include "sim/isp/isp_chip.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>
#include <utility>

namespace sim {
namespace {

constexpr std::uint32_t KB = 1024;
constexpr int kLinesPerBlock = 20;

// Expands runs into one size per sector in address order, so a sector number indexes the result:
// {16, 4 KB}, {14, 32 KB} gives 30 entries.
std::vector<std::uint32_t> Sectors(std::initializer_list<std::pair<int, std::uint32_t>> runs) {
  std::vector<std::uint32_t> v;
  for (auto [n, size] : runs) v.insert(v.end(), n, size);
  return v;
}

std::vector<IspChipModel> Catalogue() {
  std::vector<IspChipModel> c;
  // LPC8xx: 1 KB sectors, raw data.
  c.push_back({"LPC810", 33024, {}, 0, Sectors({{4, 1 * KB}}), 0x10000000, 1 * KB, true, false});
  c.push_back({"LPC812", 33058, {}, 0, Sectors({{16, 1 * KB}}), 0x10000000, 4 * KB, true, false});
  c.push_back({"LPC1114", 624955435, {}, 0, Sectors({{8, 4 * KB}}), 0x10000000, 8 * KB, false, false});
  c.push_back({"LPC1313", 405803051, {}, 0, Sectors({{8, 4 * KB}}), 0x10000000, 8 * KB, false, false});
  c.push_back({"LPC1768", 637615927, {}, 0, Sectors({{16, 4 * KB}, {14, 32 * KB}}), 0x10000000, 64 * KB, false,
               false});
  // LPC18xx/43xx: flash bank A at 0x1A000000, bank numbers, two-word ids.
  c.push_back({"LPC1833", 4026653232u, 68, 0x1A000000, Sectors({{8, 8 * KB}, {3, 64 * KB}}), 0x10000000, 32 * KB,
               false, true});
  // The second id word is 0 but present, so J still answers two lines; {} would give one.
  c.push_back({"LPC4357", 2684471344u, 0, 0x1A000000, Sectors({{8, 8 * KB}, {7, 64 * KB}}), 0x10000000, 512 * KB,
               false, true});
  // LPC2xxx: RAM at 0x40000000.
  c.push_back({"LPC2106", 4293984255u, {}, 0, Sectors({{15, 8 * KB}}), 0x40000000, 64 * KB, false, false});
  // The sizes add up to 32 + 448 + 20 = 500 KB. Small sectors at both ends are why SectorOf walks
  // the list instead of dividing.
  c.push_back({"LPC2148", 67305253, {}, 0, Sectors({{8, 4 * KB}, {14, 32 * KB}, {5, 4 * KB}}), 0x40000000,
               32 * KB, false, false});
  return c;
}

// Takes decimal digits only, no sign or blanks. Ten digits cannot overflow the 64-bit sum, so one
// range check at the end is enough: 4294967295 passes, 4294967296 does not. *v is untouched on
// failure.
bool ParseNumber(const std::string& s, std::uint32_t* v) {
  if (s.empty() || s.size() > 10) return false;
  std::uint64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (x > 0xFFFFFFFFu) return false;
  *v = static_cast<std::uint32_t>(x);
  return true;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// One uuencoded line to bytes; false when it is not one.
bool Uudecode(const std::string& line, std::vector<std::uint8_t>* bytes) {
  if (line.empty()) return false;
  // Characters 32 to 96 carry six bits; the mask makes a blank (32) and a backquote (96) both mean
  // 0.
  auto six = [](char c, std::uint32_t* v) {
    if (c < 32 || c > 96) return false;
    *v = static_cast<std::uint32_t>(c - 32) & 0x3F;
    return true;
  };
  std::uint32_t count = 0;
  if (!six(line[0], &count)) return false;
  // Three bytes travel as four characters and the last group is padded: a count of 4 needs two
  // groups, so a line of 9 characters.
  const std::size_t groups = (count + 2) / 3;
  if (line.size() != 1 + groups * 4) return false;
  bytes->clear();
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint32_t s = 0;
      if (!six(line[1 + g * 4 + k], &s)) return false;
      v = (v << 6) | s;
    }
    // The count keeps padding out of the data: with a count of 4 the second group yields only its
    // top byte.
    for (int k = 2; k >= 0 && bytes->size() < count; --k) bytes->push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return true;
}

}  // namespace

std::uint32_t IspChipModel::FlashBytes() const {
  std::uint32_t n = 0;
  for (std::uint32_t s : sectorSizes) n += s;
  return n;
}

std::optional<IspChipModel> FindIspChipModel(std::string_view name) {
  for (auto& m : Catalogue()) {
    if (m.name == name) return m;
  }
  return std::nullopt;
}

std::vector<std::string> IspChipModelNames() {
  std::vector<std::string> names;
  for (auto& m : Catalogue()) names.push_back(m.name);
  return names;
}

// model_ is declared before the memories, so their sizes can be taken from it here. Flash starts
// erased, and the state starts as Unsynced, so a chip whose reset line is not driven listens at
// once.
IspChip::IspChip(IspChipModel model, IspFaults faults)
    : model_(std::move(model)),
      faults_(faults),
      flash_(model_.FlashBytes(), 0xFF),
      ram_(model_.ramBytes, 0),
      prepared_(model_.sectorSizes.size(), false) {}

void IspChip::HoldReset() {
  state_ = State::Off;
  line_.clear();
}

// Each entry starts locked with no sector prepared, so the host must repeat U and P. Flash, RAM,
// the command list and the counters survive a reset.
void IspChip::ReleaseReset(bool bootLoader) {
  state_ = bootLoader ? State::Unsynced : State::Off;
  line_.clear();
  unlocked_ = false;
  std::fill(prepared_.begin(), prepared_.end(), false);
  if (bootLoader) ++bootEntries_;
}

std::string IspChip::Receive(std::string_view bytes) {
  std::string out;
  // The bytes are dropped before they reach any state, so SyncRequests and Commands do not grow
  // either.
  if (faults_.silent) return out;
  // On a half-duplex line a host that does not wait for each byte's echo
  // talks over the chip: only the first byte of a burst is heard.
  if (faults_.halfDuplex && bytes.size() > 1 && state_ != State::Off && state_ != State::Unsynced) {
    // The rest of the burst is lost, not queued: "J\r\n" in one call adds just the J to line_ and
    // echoes one byte.
    bytes = bytes.substr(0, 1);
  }
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), out);
  return out;
}

void IspChip::Byte(std::uint8_t b, std::string& out) {
  switch (state_) {
    case State::Off:
      return;
    case State::Unsynced:
      if (b == '?') {
        ++syncRequests_;
        // With ignoreSyncs 2 the third "?" is the first one answered. The count runs on across
        // resets, so a later entry is answered at once.
        if (syncRequests_ > faults_.ignoreSyncs) {
          out += "Synchronized\r\n";
          state_ = State::SyncWord;
          line_.clear();
        }
      }
      return;
    // Raw data may contain CR and LF, so it must not reach the line handling below. WriteToRam has
    // checked that the range lies in RAM and that the count is not 0, which keeps the index in
    // bounds and the countdown from wrapping.
    case State::RawData:
      out.push_back(static_cast<char>(b));
      ram_[writeAt_ - model_.ramStart] = b;
      ++writeAt_;
      if (--writeLeft_ == 0) state_ = State::Command;
      return;
    default:
      break;
  }
  // Echo is on from synchronisation on.
  out.push_back(static_cast<char>(b));
  if (b == '\n') {
    std::string line = line_;
    line_.clear();
    // The CR is optional: a bare LF ends a line as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Line(line, out);
  } else if (line_.size() < 256) {
    // Bytes past 256 are echoed but not kept, so line_ stays bounded when no LF comes.
    line_.push_back(static_cast<char>(b));
  }
}

void IspChip::Line(const std::string& line, std::string& out) {
  switch (state_) {
    case State::SyncWord:
      if (line == "Synchronized") {
        out += "OK\r\n";
        state_ = State::Crystal;
      } else {
        state_ = State::Unsynced;
      }
      return;
    case State::Crystal: {
      std::uint32_t khz = 0;
      // The frequency only has to be a number above 0; its value is not kept.
      if (ParseNumber(line, &khz) && khz > 0) {
        out += "OK\r\n";
        state_ = State::Command;
      } else {
        state_ = State::Unsynced;
      }
      return;
    }
    case State::UuData:
      UuLine(line, out);
      return;
    case State::Command:
      break;
    default:
      return;
  }
  if (line.empty()) return;
  // Recorded before it runs, so refused and unknown commands are listed too.
  commands_.push_back(line);
  std::vector<std::string> args = Split(line);
  std::string extra;
  // An injected failure replaces the handler, so it has none of its effects: a failed W does not
  // switch to data and a failed P marks nothing.
  int rc = faults_.failCommand != 0 && args[0].size() == 1 && args[0][0] == faults_.failCommand
               ? faults_.failCode
               : Execute(args, extra);
  out += std::to_string(rc) + "\r\n";
  if (rc == kCmdSuccess) {
    out += extra;
  } else if (rc == kCompareError) {
    out += extra;
  }
  // The code for G is already in out when the chip goes Off; bytes after it are ignored until the
  // next ReleaseReset into the boot loader.
  if (rc == kCmdSuccess && args[0] == "G") {
    started_ = true;
    state_ = State::Off;
  }
}

// Decoded lines wait in block_ and reach RAM only when their checksum line matches. After RESEND
// writeAt_ and writeLeft_ are unchanged, so the repeated block lands in the same place.
void IspChip::UuLine(const std::string& line, std::string& out) {
  if (awaitChecksum_) {
    std::uint32_t sum = 0;
    std::uint32_t expected = 0;
    for (std::uint8_t b : block_) expected += b;
    bool good = ParseNumber(line, &sum) && sum == expected;
    // Only correct checksums use up the refusals; a host's own wrong sums do not count.
    if (good && checksumsRefused_ < faults_.refuseChecksums) {
      ++checksumsRefused_;
      good = false;
    }
    if (good) {
      std::memcpy(&ram_[writeAt_ - model_.ramStart], block_.data(), block_.size());
      writeAt_ += static_cast<std::uint32_t>(block_.size());
      writeLeft_ -= static_cast<std::uint32_t>(block_.size());
      out += "OK\r\n";
      if (writeLeft_ == 0) state_ = State::Command;
    } else {
      out += "RESEND\r\n";
    }
    block_.clear();
    blockLines_ = 0;
    awaitChecksum_ = false;
    return;
  }
  std::vector<std::uint8_t> bytes;
  // A line that does not decode gets no answer beyond its echo and does not count towards the
  // block.
  if (!Uudecode(line, &bytes)) return;
  // writeLeft_ falls only when a checksum is accepted, so it still includes the bytes waiting in
  // block_. Cutting to the room left keeps the later copy inside the range W checked.
  const std::size_t room = writeLeft_ - block_.size();
  if (bytes.size() > room) bytes.resize(room);
  block_.insert(block_.end(), bytes.begin(), bytes.end());
  ++blockLines_;
  // With 45 bytes a line, W of 1000 bytes expects a checksum after 20 lines (900 bytes) and
  // another after 3 more lines (100 bytes).
  if (blockLines_ == kLinesPerBlock || block_.size() == writeLeft_) awaitChecksum_ = true;
}

bool IspChip::SectorRange(const std::vector<std::string>& args, std::uint32_t* first, std::uint32_t* last,
                          int* rc) const {
  // The command word counts too: "P 0 3" has three words, "P 0 3 0" with a bank has four. Bank 0
  // is the only one accepted.
  const std::size_t want = model_.bankNumbers ? 4 : 3;
  std::uint32_t bank = 0;
  if (args.size() != want || !ParseNumber(args[1], first) || !ParseNumber(args[2], last) ||
      (model_.bankNumbers && (!ParseNumber(args[3], &bank) || bank != 0))) {
    *rc = kParamError;
    return false;
  }
  // Past this check both numbers index sectorSizes and prepared_. An LPC1768 has sectors 0 to 29,
  // so "E 0 30" is refused.
  if (*first > *last || *last >= model_.sectorSizes.size()) {
    *rc = kInvalidSector;
    return false;
  }
  return true;
}

// Offset 70000 on an LPC1768 lies past the 16 small sectors (65536 bytes) and below 98304, so it
// is in sector 16.
std::uint32_t IspChip::SectorOf(std::uint32_t offset) const {
  std::uint32_t start = 0;
  for (std::uint32_t k = 0; k < model_.sectorSizes.size(); ++k) {
    if (offset < start + model_.sectorSizes[k]) return k;
    start += model_.sectorSizes[k];
  }
  return static_cast<std::uint32_t>(model_.sectorSizes.size());
}

std::uint8_t* IspChip::Memory(std::uint32_t address, std::uint32_t n, bool* isFlash) {
  // The sum is 64 bits wide so that an address near the top of the range cannot wrap and pass the
  // checks.
  const std::uint64_t end = std::uint64_t{address} + n;
  const std::uint32_t flashSize = static_cast<std::uint32_t>(flash_.size());
  if (address >= model_.flashBase && end <= std::uint64_t{model_.flashBase} + flashSize) {
    *isFlash = true;
    return flash_.data() + (address - model_.flashBase);
  }
  // The shadow and the real base lead into the same flash_, so a change through one address shows
  // at the other.
  if (model_.flashBase != 0 && end <= flashSize) {
    *isFlash = true;
    return flash_.data() + address;
  }
  if (address >= model_.ramStart && end <= std::uint64_t{model_.ramStart} + ram_.size()) {
    *isFlash = false;
    return ram_.data() + (address - model_.ramStart);
  }
  return nullptr;
}

namespace {

// The `count` decimal arguments after the command word into n[1..count];
// false unless there are exactly that many and each is a number.
bool Numbers(const std::vector<std::string>& args, std::size_t count, std::vector<std::uint32_t>* n) {
  if (args.size() != count + 1) return false;
  // Slot 0 stands for the command word, so n[i] matches args[i].
  n->assign(args.size(), 0);
  for (std::size_t i = 1; i <= count; ++i) {
    if (!ParseNumber(args[i], &(*n)[i])) return false;
  }
  return true;
}

}  // namespace

int IspChip::Execute(const std::vector<std::string>& args, std::string& extra) {
  using Handler = int (IspChip::*)(const std::vector<std::string>&, std::string&);
  // Words match whole and by case, so "u" is an invalid command. A new command needs a handler of
  // this signature and an entry here.
  static constexpr std::pair<std::string_view, Handler> kCommands[] = {
      {"U", &IspChip::Unlock},      {"K", &IspChip::ReadBootCode}, {"J", &IspChip::ReadPartId},
      {"P", &IspChip::Prepare},     {"E", &IspChip::Erase},        {"W", &IspChip::WriteToRam},
      {"C", &IspChip::CopyToFlash}, {"M", &IspChip::Compare},      {"S", &IspChip::SelectBank},
      {"G", &IspChip::Go},
  };
  for (const auto& [name, handler] : kCommands) {
    if (args[0] == name) return (this->*handler)(args, extra);
  }
  return kInvalidCommand;
}

int IspChip::Unlock(const std::vector<std::string>& args, std::string&) {
  std::vector<std::uint32_t> n;
  if (!Numbers(args, 1, &n)) return kParamError;
  // A wrong code leaves an earlier unlock in force.
  if (n[1] != 23130) return kInvalidCode;
  unlocked_ = true;
  return kCmdSuccess;
}

int IspChip::ReadBootCode(const std::vector<std::string>&, std::string& extra) {
  extra = "2\r\n13\r\n";
  return kCmdSuccess;
}

int IspChip::ReadPartId(const std::vector<std::string>&, std::string& extra) {
  extra = std::to_string(model_.id1) + "\r\n";
  if (model_.id2) extra += std::to_string(*model_.id2) + "\r\n";
  return kCmdSuccess;
}

// Marks add up over several P commands and need no unlock; they last until an erase, a copy or a
// ReleaseReset.
int IspChip::Prepare(const std::vector<std::string>& args, std::string&) {
  std::uint32_t first = 0, last = 0;
  int rc = kCmdSuccess;
  if (!SectorRange(args, &first, &last, &rc)) return rc;
  for (std::uint32_t k = first; k <= last; ++k) prepared_[k] = true;
  return kCmdSuccess;
}

int IspChip::Erase(const std::vector<std::string>& args, std::string&) {
  std::uint32_t first = 0, last = 0;
  int rc = kCmdSuccess;
  if (!SectorRange(args, &first, &last, &rc)) return rc;
  if (!unlocked_) return kCmdLocked;
  // The whole range is checked before the first byte changes, so a refused erase leaves flash as
  // it was.
  for (std::uint32_t k = first; k <= last; ++k) {
    if (!prepared_[k]) return kSectorNotPrepared;
  }
  std::uint32_t start = 0;
  // The start is summed from sector 0 because sizes differ: sector 17 of an LPC1768 begins at 16 *
  // 4 + 32 = 96 KB.
  for (std::uint32_t k = 0; k <= last; ++k) {
    if (k >= first) std::fill(flash_.begin() + start, flash_.begin() + start + model_.sectorSizes[k], 0xFF);
    start += model_.sectorSizes[k];
  }
  std::fill(prepared_.begin(), prepared_.end(), false);
  return kCmdSuccess;
}

int IspChip::WriteToRam(const std::vector<std::string>& args, std::string&) {
  std::vector<std::uint32_t> n;
  if (!Numbers(args, 2, &n)) return kParamError;
  if (!unlocked_) return kCmdLocked;
  if (n[1] % 4 != 0) return kAddrError;
  if (n[2] % 4 != 0 || n[2] == 0) return kCountError;
  bool isFlash = false;
  if (!Memory(n[1], n[2], &isFlash) || isFlash) return kAddrError;
  writeAt_ = n[1];
  writeLeft_ = n[2];
  // A reset can cut an upload short, and its leftovers must not join this one.
  block_.clear();
  blockLines_ = 0;
  awaitChecksum_ = false;
  state_ = model_.rawData ? State::RawData : State::UuData;
  return kCmdSuccess;
}

int IspChip::CopyToFlash(const std::vector<std::string>& args, std::string&) {
  std::vector<std::uint32_t> n;
  if (!Numbers(args, 3, &n)) return kParamError;
  if (!unlocked_) return kCmdLocked;
  const std::uint32_t count = n[3];
  if (count != 256 && count != 512 && count != 1024 && count != 4096 && count != 8192) return kCountError;
  bool isFlash = false;
  std::uint8_t* dst = Memory(n[1], count, &isFlash);
  if (!dst || !isFlash || n[1] % 256 != 0) return kDstAddrError;
  std::uint8_t* src = Memory(n[2], count, &isFlash);
  if (!src || isFlash) return kSrcAddrError;
  const auto offset = static_cast<std::uint32_t>(dst - flash_.data());
  // A copy can span sectors: 8192 bytes at offset 0 of an LPC1768 need sectors 0 and 1 prepared.
  // The - 1 keeps a copy that ends on a boundary from asking for the next sector.
  for (std::uint32_t k = SectorOf(offset); k <= SectorOf(offset + count - 1); ++k) {
    if (!prepared_[k]) return kSectorNotPrepared;
  }
  // 0xF0 copied over 0x3C leaves 0x30.
  for (std::uint32_t i = 0; i < count; ++i) dst[i] &= src[i];
  std::fill(prepared_.begin(), prepared_.end(), false);
  return kCmdSuccess;
}

// Works while locked, on flash or RAM for either side. The offset reported is that of the first
// differing byte, not of its word.
int IspChip::Compare(const std::vector<std::string>& args, std::string& extra) {
  std::vector<std::uint32_t> n;
  if (!Numbers(args, 3, &n)) return kParamError;
  if (n[1] % 4 != 0 || n[2] % 4 != 0 || n[3] % 4 != 0) return kAddrError;
  bool isFlash = false;
  std::uint8_t* a = Memory(n[1], n[3], &isFlash);
  std::uint8_t* b = Memory(n[2], n[3], &isFlash);
  if (!a || !b) return kAddrError;
  for (std::uint32_t i = 0; i < n[3]; ++i) {
    if (a[i] != b[i]) {
      extra = std::to_string(i) + "\r\n";
      return kCompareError;
    }
  }
  return kCmdSuccess;
}

int IspChip::SelectBank(const std::vector<std::string>& args, std::string&) {
  if (!model_.bankNumbers) return kInvalidCommand;
  std::vector<std::uint32_t> n;
  if (!Numbers(args, 1, &n) || n[1] != 0) return kParamError;
  return kCmdSuccess;
}

int IspChip::Go(const std::vector<std::string>& args, std::string&) {
  std::uint32_t address = 0;
  if (args.size() != 3 || !ParseNumber(args[1], &address) || (args[2] != "T" && args[2] != "A")) return kParamError;
  if (!unlocked_) return kCmdLocked;
  // Nothing is run; the command is kept with single blanks between its words, and Line sets
  // started_ once it sees success.
  goCommand_ = args[0] + " " + args[1] + " " + args[2];
  return kCmdSuccess;
}

}  // namespace sim

// A model of an NXP LPC microcontroller's UART boot loader, as the board
// flasher meets it: byte stream in, byte stream out, with the chip's flash
// and RAM. No port and no clock here; IspSimulator puts it on a line.
//
// Protocol, as the chip sees it:
//   "?"                      -> "Synchronized\r\n" (no echo before this point)
//   "Synchronized\r\n"       -> echo, "OK\r\n"
//   "<crystal kHz>\r\n"      -> echo, "OK\r\n"
//   then commands, every byte echoed, each answered "<rc>\r\n":
//   U 23130 | K | J | P a b [bank] | E a b [bank] | W ram n | C flash ram n |
//   M a b n | S bank | G addr T|A
//   K adds two version lines, J the part id (two lines for two-word parts),
//   M a mismatch's offset. After W come n bytes: raw, or uuencoded lines
//   with a decimal block checksum after every 20 lines and after the last,
//   answered "OK\r\n" or "RESEND\r\n" (the block is then sent again).
//
// Flash programming clears bits only (as NOR flash does): a copy onto flash
// that was not erased leaves the AND of old and new.
//
// Not thread-safe; IspSimulator serialises access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct IspChipModel {
  std::string name;
  std::uint32_t id1 = 0;
  std::optional<std::uint32_t> id2;  // second part-id word (LPC18xx/43xx)
  std::uint32_t flashBase = 0;       // also mirrored at 0 when not 0 (boot shadow)
  std::vector<std::uint32_t> sectorSizes;
  std::uint32_t ramStart = 0;
  std::uint32_t ramBytes = 0;
  bool rawData = false;      // W data as raw bytes (LPC8xx) instead of uuencoded lines
  bool bankNumbers = false;  // P, E take a flash bank; S exists (LPC18xx/43xx)
  std::uint32_t FlashBytes() const;
};

// Parts of the catalogue by name: "LPC810", "LPC812", "LPC1114", "LPC1313",
// "LPC1768", "LPC1833", "LPC2106", "LPC2148", "LPC4357". nullopt otherwise.
std::optional<IspChipModel> FindIspChipModel(std::string_view name);
std::vector<std::string> IspChipModelNames();

struct IspFaults {
  int ignoreSyncs = 0;        // no answer to the first N "?"
  int refuseChecksums = 0;    // answer RESEND to the first k block checksums
  char failCommand = 0;       // this command letter is answered with failCode
  int failCode = 0;
  bool silent = false;        // never answers anything
  bool halfDuplex = false;    // bytes that arrive together collide: only the first is heard
};

// Return codes of the boot loader.
enum IspRc : int {
  kCmdSuccess = 0,
  kInvalidCommand = 1,
  kSrcAddrError = 2,
  kDstAddrError = 3,
  kCountError = 6,
  kInvalidSector = 7,
  kSectorNotPrepared = 9,
  kCompareError = 10,
  kParamError = 12,
  kAddrError = 13,
  kCmdLocked = 15,
  kInvalidCode = 16,
};

class IspChip {
 public:
  IspChip(IspChipModel model, IspFaults faults);

  // Bytes from the host, as one arrival; returns the chip's reply bytes.
  std::string Receive(std::string_view bytes);

  // Reset line: while held, the chip ignores the line. Released with the
  // boot-select line high it enters the boot loader, low it runs its program.
  void HoldReset();
  void ReleaseReset(bool bootLoader);
  bool InBootLoader() const { return state_ != State::Off; }

  const IspChipModel& Model() const { return model_; }
  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  const std::vector<std::uint8_t>& Ram() const { return ram_; }
  // Every command line executed, in order (without CR LF).
  const std::vector<std::string>& Commands() const { return commands_; }
  int SyncRequests() const { return syncRequests_; }
  int BootLoaderEntries() const { return bootEntries_; }
  bool Started() const { return started_; }
  const std::string& GoCommand() const { return goCommand_; }
  int ChecksumsRefused() const { return checksumsRefused_; }

 private:
  enum class State { Off, Unsynced, SyncWord, Crystal, Command, UuData, RawData };

  void Byte(std::uint8_t b, std::string& out);
  void Line(const std::string& line, std::string& out);
  void UuLine(const std::string& line, std::string& out);
  // One command line split into words: the return code, and in `extra` the
  // lines that follow it. One handler per command word.
  int Execute(const std::vector<std::string>& args, std::string& extra);
  int Unlock(const std::vector<std::string>& args, std::string& extra);
  int ReadBootCode(const std::vector<std::string>& args, std::string& extra);
  int ReadPartId(const std::vector<std::string>& args, std::string& extra);
  int Prepare(const std::vector<std::string>& args, std::string& extra);
  int Erase(const std::vector<std::string>& args, std::string& extra);
  int WriteToRam(const std::vector<std::string>& args, std::string& extra);
  int CopyToFlash(const std::vector<std::string>& args, std::string& extra);
  int Compare(const std::vector<std::string>& args, std::string& extra);
  int SelectBank(const std::vector<std::string>& args, std::string& extra);
  int Go(const std::vector<std::string>& args, std::string& extra);
  bool SectorRange(const std::vector<std::string>& args, std::uint32_t* first, std::uint32_t* last, int* rc) const;
  // Memory at an address: flash (or its shadow at 0) or RAM; null when
  // [address, address + n) is not wholly in one of them.
  std::uint8_t* Memory(std::uint32_t address, std::uint32_t n, bool* isFlash);
  std::uint32_t SectorOf(std::uint32_t flashOffset) const;

  IspChipModel model_;
  IspFaults faults_;
  State state_ = State::Unsynced;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> ram_;
  std::vector<bool> prepared_;
  bool unlocked_ = false;
  std::string line_;
  // Write to RAM in progress.
  std::uint32_t writeAt_ = 0;
  std::uint32_t writeLeft_ = 0;
  std::vector<std::uint8_t> block_;
  int blockLines_ = 0;
  bool awaitChecksum_ = false;

  std::vector<std::string> commands_;
  int syncRequests_ = 0;
  int bootEntries_ = 0;
  int checksumsRefused_ = 0;
  bool started_ = false;
  std::string goCommand_;
};

}  // namespace sim

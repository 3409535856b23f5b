// Dravik, the board flasher: programs the flash of a measurement board's NXP
// LPC microcontroller from an Intel HEX image through the chip's UART boot
// loader on "COM1:", driving the board's reset, boot-select and
// target-select lines.
//
// The program is built four times from one source (two hardware
// configurations, two target boards); a FlasherBuild holds what differs.
// RunFlasher is the whole program as a function: it returns the full exit
// code (0, 1, 2, 3, -1, or 4097 and up for a failed programming step). Where
// the device's program ends the process at once, these functions return the
// code instead and every caller passes it straight up, so nothing runs after
// a failure that would not have run on the device (the final release of the
// lines in particular).
//
// One thread. A job is owned by one RunFlasher call; nothing is shared
// between calls, so tests may run the flasher repeatedly in one process
// (one run at a time per device root).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flasher/part_table.h"
#include "platform/gpio/gpio.h"

namespace platform {
class SerialPort;
}

namespace flasher {

enum class GpioAccess { Q57Library, CeddkDriver };

struct FlasherBuild {
  const char* programName;  // the build's target in build/bin
  const char* installedAs;  // the device's file name
  GpioAccess gpio;
  const char* imagePath;  // device path of the image, built in
  int selectLevel;        // target-select level while programming
  std::uint32_t bootPin;
  std::uint32_t resetPin;
  std::uint32_t selectPin;
  bool resetPulseAtStart;  // the Q57 builds pulse reset before the run
};

extern const FlasherBuild kDravikQ57;          // duzevaz.hex, select low
extern const FlasherBuild kDravikVariacQ57;    // variac.hex, select high
extern const FlasherBuild kDravikCeddk;        // duzevaz.hex, select low
extern const FlasherBuild kDravikVariacCeddk;  // variac.hex, select high

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;  // arguments, image, unknown part
constexpr int kExitPortOpen = 2;
constexpr int kExitPortSetup = 3;
constexpr int kExitOtherTarget = -1;  // "-ADARM"

// Failure codes of the programming sequence (exit codes as they are).
constexpr int kIspNoSync = 4097;
constexpr int kIspSyncNotConfirmed = 4098;
constexpr int kIspCrystalNotConfirmed = 4099;
constexpr int kIspNoVersion = 4100;
constexpr int kIspNoPartId = 4101;
constexpr int kIspDataNotEchoed = 4102;
constexpr int kIspBlockChecksumRefused = 4103;
constexpr int kIspLastChecksumRefused = 4104;
constexpr int kIspImageTooLarge = 4105;
constexpr int kIspUnlockRefused = 4352;     // + rc
constexpr int kIspPrepareRefused = 4608;    // + rc
constexpr int kIspEraseRefused = 4864;      // + rc
constexpr int kIspWriteRefused = 5120;      // + rc
constexpr int kIspCopyPrepareRefused = 5376;  // + rc
constexpr int kIspCopyRefused = 5632;       // + rc (copy or compare)
constexpr int kIspGoRefused = 5888;         // + rc
constexpr int kIspBankRefused = 6144;       // + rc

// Image load codes (LoadImageFile). Any of them ends the run with exit 1.
constexpr int kLoadMalformed = 1;  // a byte or digit out of place, a short record, a bad checksum
constexpr int kLoadBadType = 55;
constexpr int kLoadCannotOpen = 61;
constexpr int kLoadNoSize = 62;
constexpr int kLoadNoMemory = 63;
constexpr int kLoadOutsideWindow = 69;  // leaves the 4 MB window of the image base, or lies below it
// A file that ends without its end record was cut short (a copy that did not
// finish): what it holds is part of an image, and programming it would leave
// the board with a mix of new and old firmware.
constexpr int kLoadNoEndRecord = 70;
// A file without a data byte: programming it would erase the board's first
// sector and put nothing in its place.
constexpr int kLoadNoData = 71;

// Bytes the boot-loader link keeps between calls (one port, one run).
struct IspLinkState {
  char echo[257] = {};       // half duplex: bytes read back while sending
  std::size_t echoRead = 0;  // read position in echo
  char leftover[128] = {};   // bytes after the last line end a receive counted
  // A send the line held back past kHeldSendMs (XOFF that never lifts, a
  // peer that does not read): nothing sent since reached the boot loader,
  // so no answer is waited for either.
  bool held = false;
};

struct FlasherJob {
  FlasherJob();
  ~FlasherJob();
  FlasherJob(const FlasherJob&) = delete;
  FlasherJob& operator=(const FlasherJob&) = delete;

  const FlasherBuild* build = nullptr;

  std::int32_t targetKind = 0;  // 0 NXP ARM, 1 "-ADARM" (not programmed)
  std::int32_t hexFormat = 1;
  std::uint8_t program = 1;
  std::uint8_t controlLines = 0;
  std::uint8_t controlSwap = 0;    // read by nothing
  std::uint8_t controlInvert = 0;  // read by nothing
  std::uint8_t logFile = 0;        // read by nothing
  // Image paths in the order they were added (loaded in this order).
  std::vector<std::string> images;
  std::int32_t syncTries = 10;
  std::int32_t doNotStart = 0;
  std::int32_t bootHold = 0;
  std::string portWord;  // kept, unused: the port is always "COM1:"
  std::uint8_t halfDuplex = 0;
  std::uint8_t detectOnly = 0;
  std::uint8_t wipe = 0;
  std::uint8_t verify = 0;
  std::uint32_t partIndex = 0;
  std::string baudWord;  // kept, unused: the rate is always 115200
  char crystal[6] = {};

  // Bytes of the image; image[i] belongs at imageBase + i. Holds at least
  // imageLength bytes; bytes no record covers are 0xFF.
  std::vector<std::uint8_t> image;
  std::uint32_t imageLength = 0;
  std::uint32_t imageBase = 0;
  std::uint32_t startAddress = 0;

  std::unique_ptr<platform::SerialPort> port;
  std::uint32_t deadline = 0;

  int debugLevel = 2;
  platform::GpioHandle gpio = platform::kInvalidGpio;

  // The selected part-table row; a RAM image changes this copy.
  LpcPartRecord part;
  std::uint32_t ramImageSector[1] = {};

  IspLinkState link;
};

// The program. argv[0] is the program itself.
int RunFlasher(const FlasherBuild& build, int argc, const char* const* argv);

// Command line. Returns 0, or 1 for fewer than four words after the program
// name. Writes the "-try" complaint to standard error.
int ParseFlasherOptions(FlasherJob& job, int argc, const char* const* argv);
// Adds the build's image path, whatever the word says. Returns 0.
int AddHexImageFile(FlasherJob& job, std::string_view word);

// Control lines (see RunFlasher for the order of a run).
int ProgramBoard(FlasherJob& job);
void ResetBoard(FlasherJob& job, int mode);
void SetIspControlLines(FlasherJob& job, int resetLevel, int bootLevel);
void DriveLine(FlasherJob& job, std::uint32_t pin, int level);

// Image loader. LoadImageFiles returns 0 or exit code 1; LoadImageFile and
// ParseHexImage return 0 or a load code.
int LoadImageFiles(FlasherJob& job);
int LoadImageFile(FlasherJob& job, const std::string& devicePath);
int ParseHexImage(FlasherJob& job, std::string_view text);
// 0-15, or -1 for a character that is not a hex digit.
int HexDigitToValue(char c);

// Transport over "COM1:". OpenIspPort and SetIspXonXoff return 0 or the exit
// code (2 open, 3 set-up).
int OpenIspPort(FlasherJob& job);
void PurgeIspPort(FlasherJob& job);
void CloseIspPort(FlasherJob& job);
int SetIspXonXoff(FlasherJob& job, bool on);
void SendIspText(FlasherJob& job, std::string_view text);
void SendIspBytes(FlasherJob& job, const void* bytes, std::size_t count);
std::size_t ReadIspPort(FlasherJob& job, char* buffer, std::size_t limit);
// Collects an answer of `wanted` lines into buffer (always zero-terminated);
// returns its length. A time-out is not an error: the caller gets what came.
// After a held send (IspLinkState::held) every time-out has run out.
std::size_t ReceiveIspLines(FlasherJob& job, char* buffer, std::size_t limit, int wanted, std::uint32_t ms);
bool SendIspCommand(FlasherJob& job, std::string_view command, char* answer, std::size_t size);
// True (failure) when fewer than `count` bytes arrived within the time.
bool ReceiveIspBytes(FlasherJob& job, std::uint8_t* buffer, std::size_t count, std::uint32_t ms);
void StartIspTimeout(FlasherJob& job, std::uint32_t ms);
bool IspTimeoutExpired(const FlasherJob& job);
void TickIspTimeout(FlasherJob& job);

// Longest a half-duplex send waits for the read-back of one byte before it
// gives up the rest of the send; the receive that follows then sees a
// missing echo.
constexpr std::uint32_t kHalfDuplexEchoWaitMs = 1000;

// Longest one send waits while the line holds it back (XON/XOFF pacing):
// as long as the longest answer wait of a command. A send held longer ends
// the step as a line that does not answer does, with that step's code.
constexpr std::uint32_t kHeldSendMs = 5000;

// The programming sequence. Returns 0 or a failure code (1 for a part the
// table lacks).
int ProgramDevice(FlasherJob& job);

}  // namespace flasher

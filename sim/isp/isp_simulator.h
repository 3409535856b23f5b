// The boot-loader simulator on a line: an IspChip behind a pseudo-terminal
// linked as $KALVOR_ROOT/dev/<port>, served by a thread of its own.
//
// Optional parts of the model:
// - Wire rate: with baud > 0 every byte takes 10 bit times on the line in
//   each direction, so a run takes as long as it would on a real UART.
// - Control lines: with watchGpio the chip follows the reset and
//   boot-select pins in dev/gpio (reset high holds it; releasing reset with
//   boot-select high enters the boot loader, low runs the program), looked
//   at once a millisecond. Bytes the host sent before it changed a line
//   reach the chip before the change does. A missing bank reads as all lines
//   high. Without watchGpio the chip sits in its boot loader from the start.
// - Transcript: with record, every batch of bytes read from the host and the
//   count of bytes sent back before the next batch, so that a benchmark can
//   replay the same exchanges.
//
// Threads: Start and Stop from one thread; the accessors are safe from any
// thread while the simulator runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/common/pty_peer.h"
#include "sim/isp/isp_chip.h"

namespace sim {

struct IspControlPins {
  std::uint32_t reset = 47;
  std::uint32_t boot = 43;
};

// How the line behaves instead of carrying the chip's bytes (the chip
// stays deaf to the host unless said otherwise):
// - XoffOnce: answers the host's first bytes with XOFF, then only reads.
// - XoffThenXon: answers the host's first bytes with XOFF and sends XON
//   xonAfterMs later; from then on the chip is on the line as usual.
// - RandomReplies: answers every batch from the host with 1 to 16 random
//   bytes (any value, XON and XOFF included).
// - Flood: sends random bytes without pause and never reads the host; no
//   XON among them, so the first XOFF holds the host's output for good.
enum class IspLineFault { None, XoffOnce, XoffThenXon, RandomReplies, Flood };

struct IspSimOptions {
  IspChipModel chip;
  IspFaults faults;
  std::string port = "COM1";
  std::uint32_t baud = 0;  // 0: bytes pass at once
  std::optional<IspControlPins> watchGpio;
  bool record = false;
  IspLineFault line = IspLineFault::None;
  std::uint32_t xonAfterMs = 1000;
  std::uint32_t seed = 1;  // of the random bytes
};

// Bytes the host sent in one batch, and how many the chip sent back after it.
struct IspExchange {
  std::string fromHost;
  std::size_t toHost = 0;
};

class IspSimulator {
 public:
  IspSimulator() = default;
  ~IspSimulator();  // Stop()
  IspSimulator(const IspSimulator&) = delete;
  IspSimulator& operator=(const IspSimulator&) = delete;

  bool Start(const IspSimOptions& options, std::string* error = nullptr);
  void Stop();

  std::vector<std::uint8_t> Flash() const;
  std::vector<std::uint8_t> Ram() const;
  std::vector<std::string> Commands() const;
  int SyncRequests() const;
  int BootLoaderEntries() const;
  int ChecksumsRefused() const;
  bool Started() const;
  std::string GoCommand() const;
  bool InBootLoader() const;
  std::uint64_t BytesFromHost() const { return fromHost_.load(); }
  std::uint64_t BytesToHost() const { return toHost_.load(); }
  std::vector<IspExchange> Transcript() const;

 private:
  void Serve();
  struct Lines {
    int reset = 0;
    bool boot = false;
  };
  // Reads the watched pins; true when reset differs from what the chip has.
  bool ReadLines(Lines* lines) const;
  void ApplyLines(const Lines& lines);
  // Bytes read from the host; bytes written to it. Called with mutex_ held.
  void Record(std::string_view fromHost);
  void Sent(std::size_t count);

  IspSimOptions options_;
  PtyPeer peer_;
  mutable std::mutex mutex_;  // guards chip_
  std::unique_ptr<IspChip> chip_;
  std::vector<IspExchange> transcript_;  // guarded by mutex_
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> fromHost_{0};
  std::atomic<std::uint64_t> toHost_{0};
  std::string gpioPath_;
  int lastReset_ = -1;
};

}  // namespace sim

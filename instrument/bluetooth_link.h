// The Bluetooth module on "COM2:" and the bytes it brings.
//
// Every start the bring-up thread opens the module's port, pulses its reset
// line and probes it with "$" until it answers "CMD"; the receiver then leads
// it through its settings, one per "AOK":
//
//   "$" every 100 ms ... "CMD" -> "SA,1\n" -> "SF,1\n" -> "SA,0\n"
//   -> "SN,MELKARIS3\n" -> "---\n"   (then the module relays the PC peer)
//
// Each test looks at the first bytes of one read: an answer split over two
// reads does not match, and the dialogue has no time-out. "Z" is answered
// "ECHO\r\n" at any time. Everything else on the port goes to the PC data
// link (pc_link.h): each whole request frame in a read (its type, length and
// closing 0x0A right) is acknowledged with 0x06, answered 50 ms later and
// the request buffer is cleared; bytes that start no whole frame are dropped
// unanswered, and the port is read until it is empty.
//
// A radio link may bring one request in two reads: the start of a request
// that a read cut short is kept for kPcPieceKeepMs and the next read joined
// to it (unless that read starts a whole request itself); older pieces are
// dropped. A PC application sends one request and waits for its answer, so
// at most kPcMaxRequestsPerRead requests of one read are answered, the rest
// dropped. When the module's connection-state input changes (a PC left or
// came), what is still queued belongs to a peer that is gone: the rest of
// the read, the kept piece and the port's unread bytes are dropped.
//
// Threads: ModuleReady and ModuleSetupStep are written by the link's listener
// thread and read by the bring-up thread. The bring-up thread is detached
// and sleeps on the platform clock, so the program's end never waits for it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "instrument/pc_link.h"
#include "instrument/serial_link.h"
#include "platform/gpio/gpio.h"

namespace instrument {

// Set when the module reports its command mode.
extern std::atomic<int> ModuleReady;
// The module's "AOK" answers so far.
extern std::atomic<int> ModuleSetupStep;

inline constexpr std::uint32_t kBringUpStartWaitMs = 30000;
inline constexpr std::uint32_t kBringUpResetWaitMs = 2000;
inline constexpr std::uint32_t kResetPulseHalfMs = 100;
inline constexpr std::uint32_t kProbePeriodMs = 100;
inline constexpr int kProbeCount = 100;
inline constexpr std::uint32_t kBluetoothResetPin = 63;       // Q57
inline constexpr std::uint32_t kCeddkBluetoothResetPin = 65;  // CEDDK driver
inline constexpr std::uint32_t kBluetoothLinkPin = 65;        // Q57, 1 = connected
inline constexpr std::uint32_t kCeddkBluetoothLinkPin = 94;   // CEDDK driver
inline constexpr std::uint32_t kPcPieceKeepMs = 100;
inline constexpr std::size_t kPcMaxRequestsPerRead = 4;

// The COM2 branch of the receive handler: the module dialogue, "Z", and the
// PC data link's requests with the 2048-byte request buffer.
class BluetoothReceiver : public LinkReceiver {
 public:
  bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) override;

 private:
  void HandleRequests(SerialLink& link, const std::uint8_t* block, std::size_t n);
  void AnswerRequest(SerialLink& link, const PcRequest& request);
  // True when the connection-state input differs from what was last seen
  // (remembered); an input that cannot be read never counts as a change.
  bool ConnectionChanged();
  // Drops what the gone peer left queued: the kept piece and the port's
  // unread bytes.
  void DropQueued(SerialLink& link);

  std::mutex mutex_;  // one block at a time; guards the fields below
  std::array<std::uint8_t, kPcBufferSize> requestBuffer_{};
  std::vector<std::uint8_t> piece_;  // the start of a request cut short
  std::uint64_t pieceAtMs_ = 0;      // when it came (platform clock)
  int connection_ = -1;              // last connection state seen; -1 none yet
};

// The CEDDK GPIO driver handle the reset pulse drives on the CEDDK hardware;
// kInvalidGpio (the default) makes the pulse drive nothing there.
void SetBluetoothResetDriver(platform::GpioHandle handle);
// High, 100 ms, low, 100 ms, high on the module's reset line.
void PulseBluetoothReset();

// The bring-up on `link`: waits 30 s, opens "COM2:" at 115200 8N1 with the
// Bluetooth receiver, waits 2 s, pulses the reset, waits 2 s, then sends "$"
// every 100 ms, at most 100 times, while ModuleReady is clear. The results
// of opening and setting up the port are not tested. Returns 0.
int RunBluetoothBringUp(SerialLink& link);
// The thread routine: the bring-up on the program's own link (kept for the
// life of the program).
int BluetoothBringUp();
// Starts BluetoothBringUp on a detached thread (once per program).
void StartBluetoothBringUp();
// The program's Bluetooth link, or null before the bring-up created it.
SerialLink* BluetoothLink();

}  // namespace instrument

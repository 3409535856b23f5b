// The PC application's side of the PC data link, for the run command and
// tests: it connects to the Bluetooth module simulator's socket
// (dev/COM2.pc) and speaks the link's frames.
//
//   request:  0x01, L, command, arguments, checksum, 0x0A     (L = n + 4)
//   answer:   0x06, then a short frame 0x01, L, payload, checksum, 0x0A
//             or a long frame 0x02, L low, L high, payload, checksum, 0x0A
//
// The checksum completes type + 0x0A + the length byte(s) + the payload
// bytes to a multiple of 256 (written 0 rather than 256).
//
// Waits are bounded and on the host's clock. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::pc {

using Bytes = std::vector<std::uint8_t>;

// A request frame of type 0x01 around the payload (command and arguments).
Bytes RequestFrame(const Bytes& payload);
// The checksum over a frame's type, length bytes and payload.
std::uint8_t FrameChecksum(const Bytes& headAndPayload);

struct Reply {
  bool ok = false;
  std::string error;  // a sentence when !ok
  bool longFrame = false;
  Bytes frame;        // every byte of the frame
  Bytes payload;
};

class PcPeer {
 public:
  PcPeer() = default;
  ~PcPeer();
  PcPeer(const PcPeer&) = delete;
  PcPeer& operator=(const PcPeer&) = delete;

  // Connects to the module's socket (a host path).
  bool Connect(const std::string& socketPath, std::string* error = nullptr);
  void Close();
  bool Connected() const { return fd_ >= 0; }

  bool Send(const Bytes& bytes);
  // Sends a request and reads its answer.
  Reply Ask(const Bytes& payload, int timeoutMs = 5000);
  // Waits for 0x06 and then one whole frame, checking its type, its length,
  // its checksum and its closing 0x0A.
  Reply ReadReply(int timeoutMs = 5000);
  // Whatever arrives within timeoutMs.
  Bytes ReadAny(int timeoutMs);

 private:
  // Exactly n bytes before the deadline (host ms); false otherwise.
  bool ReadExactly(std::size_t n, std::uint64_t deadline, Bytes* out);

  int fd_ = -1;
};

}  // namespace sim::pc

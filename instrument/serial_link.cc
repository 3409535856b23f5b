/*
 * Layers bookkeeping over a platform serial port. Outgoing text is recorded and logged before it
 * reaches the port's write; incoming bytes are drained by OnEvent through Read and handed up to
 * the installed receiver. One mutex covers the port name, the last text and the receiver pointer,
 * and it is held just long enough to copy or assign them. Port calls and receiver callbacks run
 * outside it, so a receiver can send or replace itself from inside its own callback without
 * deadlocking on it.
 */
#include "instrument/serial_link.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/debug.h"
#include "platform/core/text.h"

namespace instrument {
ReceiveKind ReceiveKindFor(std::string_view portName, bool ceddkHardware) {
  if (portName == "COM2:") return ReceiveKind::Bluetooth;
  // The match is exact, colon included; with ceddkHardware set, "COM6:" falls through to Board, as
  // "COM0:" does without it.
  if (portName == (ceddkHardware ? "COM0:" : "COM6:")) return ReceiveKind::LoopAdapter;
  return ReceiveKind::Board;
}

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() { Close(); }

std::uint32_t SerialLink::Open(std::string_view portName, std::uint32_t inQueue, std::uint32_t outQueue) {
  const std::uint32_t rc = platform::SerialPort::Open(portName, inQueue, outQueue, true);
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> lock(mutex_);
  portName_ = std::string(portName);
  return 0;
}

// The stored name survives closing, so PortName still returns the last port opened.
std::uint32_t SerialLink::Close() { return platform::SerialPort::Close(); }

std::string SerialLink::PortName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return portName_;
}

std::uint32_t SerialLink::SetLine(std::uint32_t baud, int dataBits, int parity, int stopBits) {
  return Setup(baud, dataBits, parity, stopBits);
}

std::uint32_t SerialLink::SetEventCharacter(std::uint8_t ch, bool addToMask) {
  return SetEventChar(ch, addToMask);
}

std::uint32_t SerialLink::SetEventMask(std::uint32_t mask) { return SetMask(mask); }

std::uint32_t SerialLink::SendText(const char* text) {
  return SendText(text ? std::string_view(text) : std::string_view());
}

std::uint32_t SerialLink::SendText(std::string_view text) {
  if (auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  // Only the record is shortened: a 300-character text is kept as 255 but written in full.
  const std::string_view kept = text.substr(0, kLastSentTextSize - 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the write, so a text whose write fails still becomes the last one.
    lastSentText_ = std::string(kept);
  }
  // Sent texts may carry stored text a user or a PC wrote.
  platform::DebugOutA(platform::EscapeBytes(kept));
  return WriteBytes(text.data(), text.size());
}

std::uint32_t SerialLink::WriteBytes(const void* buffer, std::size_t n) {
  return platform::SerialPort::Write(buffer, n);
}

std::uint32_t SerialLink::Read(void* buffer, std::size_t n, std::size_t* got,
                               std::vector<platform::SerialPort::Arrival>* arrivals) {
  std::memset(buffer, FillerByte, n);
  std::size_t count = 0;
  const std::uint32_t rc = platform::SerialPort::Read(buffer, n, &count, arrivals);
  if (got) *got = count;
  return rc;
}

std::string SerialLink::LastSentText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastSentText_;
}

void SerialLink::SetReceiver(std::shared_ptr<LinkReceiver> receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_ = std::move(receiver);
}

void SerialLink::OnEvent(std::uint32_t /*event*/, std::uint32_t /*errors*/) {
  std::shared_ptr<LinkReceiver> receiver;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copied pointer keeps this receiver alive until the loop ends, even if SetReceiver
    // replaces it meanwhile.
    receiver = receiver_;
  }
  // One block per call of this handler, so two links never share it.
  std::array<std::uint8_t, kReceiveBlockSize> block;
  std::vector<platform::SerialPort::Arrival> arrivals;
  for (;;) {
    block.fill(0);
    std::size_t n = 0;
    Read(block.data(), block.size(), &n, &arrivals);
    // Whatever a peer sends, the log stays text a terminal can show.
    platform::DebugOutA("PREJETO:" + platform::EscapeBytes({reinterpret_cast<const char*>(block.data()), n}));
    if (n > 0 && receiver && !receiver->OnTimedBlock(*this, block.data(), n, arrivals)) return;
    // A full block may mean more is waiting: 1000 bytes arrive as 400, 400 and 200, while exactly
    // 800 need a third, empty read to finish.
    if (n != block.size()) return;
  }
}

}  // namespace instrument

// The program's serial link: a platform serial port with the kept port name,
// the text send with its record of the last text sent, reads that fill the
// unused part of the buffer with FillerByte, and a receive handler that reads
// what the port holds in blocks of 400 bytes and hands each block to the
// link's receiver.
//
// Results are the port's system error codes: 0 success, 6 on a closed link
// (nothing is written or read), 1247 on a second open (the first stays in
// force). The last sent text and the receive block belong to the link, so
// traffic on one port never shows up in another's.
//
// Threads: every operation may be called from any thread; writes on one link
// are serialised by the port. The receiver runs on the link's listener
// thread. Close waits for the listener; from the listener itself it does not
// wait (the thread ends after the handler returns).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_port.h"

namespace instrument {

class SerialLink;

inline constexpr std::uint8_t FillerByte = 0xDC;
inline constexpr std::size_t kReceiveBlockSize = 400;
inline constexpr std::size_t kLastSentTextSize = 256;  // 255 characters and a zero byte

// What the link's received bytes are, by its port name: "COM2:" the Bluetooth
// module, "COM6:" the loop adapter ("COM0:" on the CEDDK hardware), any other
// port the measurement board.
enum class ReceiveKind { Board, Bluetooth, LoopAdapter };
ReceiveKind ReceiveKindFor(std::string_view portName, bool ceddkHardware);

// Takes the blocks a link reads. Runs on the link's listener thread.
class LinkReceiver {
 public:
  virtual ~LinkReceiver() = default;
  // `block` holds kReceiveBlockSize bytes: the n received ones, then
  // FillerByte. Returns false to end the handling of this event at once,
  // without a further read.
  virtual bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) = 0;
  // The same block with when its bytes came off the line (see
  // platform::SerialPort::Arrival); a receiver that does not ask when takes
  // the block alone.
  virtual bool OnTimedBlock(SerialLink& link, const std::uint8_t* block, std::size_t n,
                            const std::vector<platform::SerialPort::Arrival>& arrivals) {
    (void)arrivals;
    return OnBlock(link, block, n);
  }
};

class SerialLink : public platform::SerialPort {
 public:
  SerialLink();
  // Closes the link first, so the listener never runs into a half-destroyed
  // object.
  ~SerialLink() override;

  // Opens the port by device name ("COM1:") and starts its listener. Queue
  // sizes are accepted and ignored. The port name is kept only on success.
  std::uint32_t Open(std::string_view portName, std::uint32_t inQueue = 0, std::uint32_t outQueue = 0);
  // Stops the listener (waiting for it) and closes the port; 0 when closed.
  std::uint32_t Close();
  std::string PortName() const;

  // Line set-up: parity 0 is none, stop bits 0 one stop bit.
  std::uint32_t SetLine(std::uint32_t baud, int dataBits, int parity, int stopBits);
  std::uint32_t SetEventCharacter(std::uint8_t ch, bool addToMask);
  // 2 (EV_RXFLAG) wakes the listener only when the event character arrives.
  std::uint32_t SetEventMask(std::uint32_t mask);

  // Keeps the first 255 characters as the link's last text, echoes them to
  // the debug output, then writes the text up to its first zero byte (all of
  // it, blocking). Returns the write's result; a null text is empty.
  std::uint32_t SendText(const char* text);
  std::uint32_t SendText(std::string_view text);
  // Writes exactly n bytes, zero bytes included, blocking.
  std::uint32_t WriteBytes(const void* buffer, std::size_t n);
  // Fills all n bytes with FillerByte, then reads what the port holds, up to
  // n bytes, without waiting; *got is the count read.
  std::uint32_t Read(void* buffer, std::size_t n, std::size_t* got,
                     std::vector<platform::SerialPort::Arrival>* arrivals = nullptr);

  // The last text sent on this link (at most 255 characters).
  std::string LastSentText() const;

  // The receiver of the link's blocks; may be replaced at any time (a block
  // already being handled finishes with the old one). Null drops the bytes.
  void SetReceiver(std::shared_ptr<LinkReceiver> receiver);

 protected:
  // The receive handler: reads blocks of 400 bytes while the port fills
  // them, logs each as "PREJETO:" and its bytes, and hands non-empty ones to
  // the receiver.
  void OnEvent(std::uint32_t event, std::uint32_t errors) override;

 private:
  mutable std::mutex mutex_;  // guards the three fields below
  std::string portName_;
  std::string lastSentText_;
  std::shared_ptr<LinkReceiver> receiver_;
};

}  // namespace instrument

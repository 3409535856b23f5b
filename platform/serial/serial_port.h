// A serial port opened by its device name ("COM1:" is $KALVOR_ROOT/dev/COM1, a
// link to a terminal), with the operations, results and listener thread of the
// device's serial-port kit.
//
// Results are system error codes: 0 success, 6 (ERROR_INVALID_HANDLE) for an
// operation on a closed port (getters then return -1), 1247 when this object
// is already open (the first open stays in force), the system's code when the
// device is missing (2) or held by another process (32). A port whose peer has
// gone fails reads and writes with an error, never a signal.
//
// Threads: every operation may be called from any thread; writes on one port
// are serialised inside the port. OnEvent runs on the port's listener thread.
// Close from the listener thread itself skips the join (the thread ends after
// OnEvent returns) instead of deadlocking. A class that overrides OnEvent must
// Close in its own destructor: by the time the base destructor closes the
// port, the override is gone.
//
// Other codes: 5 when the device may not be opened, 31 once the line has hung
// up (the peer closed its end; bytes received before stay readable), 1 when
// line settings are applied to something that is not a terminal, 87 for an
// unsupported setting, 995 for a read or write ended by Purge's abort flags,
// 1460 for a write the line held back past its write time-out.
//
// A receiving thread of the port reads the line into the port's receive
// queue as bytes arrive, beside the listener that hands on the events
// (64 KiB; bytes beyond are dropped and reported as CE_RXOVER with the next
// event). A freshly opened port starts with empty queues, as the device's
// driver does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SerialPort {
 public:
  // Event mask bits.
  static constexpr std::uint32_t EV_RXCHAR = 0x0001;
  static constexpr std::uint32_t EV_RXFLAG = 0x0002;  // the event character arrived
  static constexpr std::uint32_t EV_TXEMPTY = 0x0004;
  static constexpr std::uint32_t EV_BREAK = 0x0040;
  static constexpr std::uint32_t EV_ERR = 0x0080;
  static constexpr std::uint32_t kDefaultMask = EV_RXCHAR | EV_BREAK | EV_ERR;

  // Line errors handed to OnEvent.
  static constexpr std::uint32_t CE_RXOVER = 0x0001;

  // Handshaking modes.
  static constexpr int kHandshakeOff = 0;
  static constexpr int kHandshakeHardware = 1;  // RTS/CTS
  static constexpr int kHandshakeSoftware = 2;  // XON/XOFF both ways

  // Read time-out value meaning "maximum".
  static constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

  // Purge flags.
  static constexpr std::uint32_t PURGE_TXABORT = 0x1;
  static constexpr std::uint32_t PURGE_RXABORT = 0x2;
  static constexpr std::uint32_t PURGE_TXCLEAR = 0x4;
  static constexpr std::uint32_t PURGE_RXCLEAR = 0x8;

  // Full line state, read and applied whole.
  struct State {
    std::uint32_t baud = 9600;
    int dataBits = 8;
    int parity = 0;    // 0 none, 1 odd, 2 even
    int stopBits = 0;  // 0 one, 2 two
    bool dtr = false;
    bool rts = false;
    bool ctsFlow = false;
    bool dsrFlow = false;
    bool xonOut = false;
    bool xonIn = false;
    bool keepNull = true;
  };

  SerialPort();
  virtual ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens for reading and writing, exclusive across processes, with the
  // default event mask and reads that never wait. Queue sizes are ignored.
  // With startListener the listener thread runs until Close.
  std::uint32_t Open(std::string_view deviceName, std::uint32_t inQueue = 0, std::uint32_t outQueue = 0,
                     bool startListener = true);
  // Stops the listener (waiting for it), closes the port; 0 on a closed port.
  std::uint32_t Close();
  bool IsOpen() const;
  const std::string& DeviceName() const;

  // Raw line set-up: every terminal default is cleared, so all 256 byte values
  // pass unchanged. Applying settings to something that is not a terminal
  // fails.
  std::uint32_t Setup(std::uint32_t baud, int dataBits, int parity, int stopBits);
  // 0 = no handshaking: no RTS/CTS, DTR and RTS off, no DSR, no XON/XOFF.
  std::uint32_t SetHandshaking(int mode);
  std::uint32_t SetMask(std::uint32_t mask);
  std::uint32_t SetEventChar(std::uint8_t ch, bool addToMask);
  std::uint32_t GetState(State* state);
  std::uint32_t SetState(const State& state);
  // Read time-outs as the device has them. (max, max, c) makes a read return
  // at once with what arrived, or wait at most c ms for the first byte.
  // (max, 0, 0), the default, never waits. Any other form waits for all n
  // bytes, at most multiplier * n + constant ms in all (no limit when both
  // are 0) and at most `interval` ms between two bytes (0: no limit).
  std::uint32_t SetReadTimeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constantMs);
  // Write time-outs as the device has them: a write of n bytes that the line
  // holds back (the peer does not read, or XOFF stops output) gives up after
  // multiplier * n + constant ms with 1460 (ERROR_TIMEOUT), the bytes it
  // could not hand over dropped. (0, 0), the default, waits without limit.
  std::uint32_t SetWriteTimeouts(std::uint32_t multiplier, std::uint32_t constantMs);

  long GetBaudRate();
  long GetDataBits();
  long GetParity();
  long GetStopBits();
  long GetHandshaking();
  long GetEventMask();
  long GetEventChar();

  // At most n bytes of what the port holds; *got = count (0 when none). The
  // read time-outs above decide whether it waits.
  std::uint32_t Read(void* buffer, std::size_t n, std::size_t* got);
  // When bytes came off the line, measured as the port takes them in: the
  // byte at `offset` of a read and those after it up to the next arrival
  // came at `ms` (platform::MonotonicMs). A port takes in what the line
  // holds as it arrives, on a thread of its own, whatever the event handler
  // is doing and whether or not an event character came.
  struct Arrival {
    std::size_t offset;
    std::uint64_t ms;
  };
  // The same read, with the arrivals of the bytes read (the first at offset
  // 0; none when nothing was read).
  std::uint32_t Read(void* buffer, std::size_t n, std::size_t* got, std::vector<Arrival>* arrivals);
  // Blocks until exactly n bytes are written (zero bytes included), or until
  // the write time-out runs out.
  std::uint32_t Write(const void* buffer, std::size_t n);
  std::uint32_t Purge(std::uint32_t flags = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

  std::uint32_t LastError() const;
  // Bytes this port has written, over all its opens: what a test compares
  // with what the far end has read to tell whether the line is quiet.
  std::uint64_t BytesWritten() const;

 protected:
  // Called on the listener thread for every port event of the mask. With mask
  // EV_RXFLAG the listener wakes once per event character received; the bytes
  // stay in the port until read. With EV_RXCHAR it wakes once for each batch
  // of bytes taken from the line (or-ed into the first event-character wake
  // of the same batch). EV_TXEMPTY follows each completed Write. `errors` are
  // the line errors (CE_RXOVER), cleared. The default does nothing.
  virtual void OnEvent(std::uint32_t event, std::uint32_t errors);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

// The loop adapter simulator: a pseudo-terminal in raw mode linked as
// $KALVOR_ROOT/dev/<device> ("COM6", "COM0" for the CEDDK hardware) whose far
// end speaks the adapter's byte protocol (see README.md): it checks every
// frame it receives and refuses a bad one with 0x15, acknowledges every
// request with 0x06, answers the voltage request with the mains voltage and
// the start command, after the measuring time, with the status and the three
// loop values. Knobs set the voltage, the result, the status, the measuring
// time, silence, a refusal and the stop signal.
//
// Threads: Start and Stop from one owning thread; everything else from any
// thread. The measuring time runs on the platform clock.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/common/pty_peer.h"

namespace sim::loop {

inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kStopSignal = 0x10;
inline constexpr std::uint8_t kVoltageRequest = 0x71;
inline constexpr std::uint8_t kStartCommand = 0x7A;

// 0x01, L, data, checksum, 0x0A, 0x04 with L = n + 4 and the checksum
// 256 - ((0x01 + 0x0A + L + data) mod 256), 0 for 256.
std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& data);
// A value as three bytes a, b, c meaning (a x 256 + b) x 10^c: the smallest
// exponent from -2 up whose mantissa fits in 16 bits.
std::array<std::uint8_t, 3> EncodeValue(float value);

struct Knobs {
  float volts = 230.0f;
  // Loop impedance, resistance and reactance in ohm (sent in milliohm).
  float z = 0.52f, r = 0.50f, x = 0.14f;
  int status = 0;
  int measuringMs = 1500;
  bool silent = false;      // take requests, answer nothing
  bool nakNext = false;     // refuse the next request with 0x15
  bool stopSignal = false;  // answer the next start with the stop signal 0x10
};

class LoopAdapterSim {
 public:
  explicit LoopAdapterSim(Knobs knobs = Knobs());
  ~LoopAdapterSim();  // Stop()
  LoopAdapterSim(const LoopAdapterSim&) = delete;
  LoopAdapterSim& operator=(const LoopAdapterSim&) = delete;

  // Creates dev/<device> and starts answering; false (with *error) when the
  // line cannot be made.
  bool Start(std::string_view device = "COM6", std::string* error = nullptr);
  // Stops answering (a measurement in progress is cut short) and removes the
  // line, as pulling the adapter out.
  void Stop();

  Knobs GetKnobs() const;
  void SetKnobs(const Knobs& knobs);
  void SetVoltage(float volts);
  void SetResult(float z, float r, float x);
  void SetStatus(int status);
  void SetMeasuringTime(int ms);
  void SetSilent(bool silent);
  void NakNext();
  void StopSignalNext();
  // Applies one control line ("voltage 266", "result 0.5 0.4 0.1",
  // "status 3", "measuring 800", "silent on|off", "nak", "stop"); false for
  // an unknown one.
  bool Control(std::string_view line);

  // Every byte received, as it came.
  std::string ReceivedBytes() const;
  // The valid frames' data received, in order, and the count of single 0x06
  // acknowledgements and of refused (bad) frames.
  std::vector<std::vector<std::uint8_t>> Requests() const;
  int Acks() const;
  int BadFrames() const;
  // Waits (real time) until the count of requests whose first data byte is
  // `command` reaches n; true when it did within timeoutMs.
  bool WaitForRequests(std::uint8_t command, std::size_t n, int timeoutMs) const;
  std::size_t CountRequests(std::uint8_t command) const;
  bool WaitForAcks(int n, int timeoutMs) const;
  // Every byte written to the system (Send included).
  std::size_t WrittenBytes() const;
  // False from reading bytes until they are handled and answered, except
  // while the simulator waits out its measuring time on the platform clock
  // (until that time has come). Tests move a virtual clock only while this
  // holds and the bytes of both directions have arrived.
  bool Idle() const;

  // Receives a line for each event: "RX 01 05 71 7F 0A 04" (a valid frame),
  // "ACK" (a single 0x06), "BAD <bytes>" (refused), "TX <bytes>" (sent).
  // Called on the simulator's thread; set before Start.
  void SetTrace(std::function<void(const std::string&)> trace);

  // Writes raw bytes to the system at once.
  bool Send(std::string_view bytes);
  const std::string& LinkPath() const { return peer_.LinkPath(); }

 private:
  void Run();
  // Takes the complete frames and acknowledgements out of `buffer_`.
  void Parse();
  void Answer(const std::vector<std::uint8_t>& data, const Knobs& knobs);
  void Write(const std::vector<std::uint8_t>& bytes);
  void Trace(const char* what, const std::uint8_t* bytes, std::size_t n);
  // Waits on the platform clock; false when stopping cut it short.
  bool Wait(int ms);

  PtyPeer peer_;
  std::function<void(const std::string&)> trace_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;  // guards everything below, wakes waits and waiters
  mutable std::condition_variable cv_;
  Knobs knobs_;
  std::string bytes_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::vector<std::uint8_t>> requests_;
  int acks_ = 0;
  int bad_ = 0;
  std::size_t written_ = 0;
  bool handling_ = false;
  bool measuring_ = false;
  std::uint64_t measuredAtMs_ = 0;  // the measuring wait's end
};

}  // namespace sim::loop

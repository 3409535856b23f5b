/*
 * Plays the far end of a serial line from one thread: Run collects the bytes read from the
 * pseudo-terminal in `buffer_`, Parse cuts them into acknowledgements and checked frames, and
 * Answer writes the reply. Whatever other threads set or read sits behind `mutex_`. Parse copies
 * the knobs when it accepts a frame, so a change made later leaves that answer as it was. `cv_`
 * serves both callers waiting for requests or acknowledgements and the measuring wait that Stop
 * cuts short.
 */
#include "sim/loop/loop_adapter_sim.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/core/clock.h"

namespace sim::loop {
namespace {

// Run looks at `stopping_` between reads, so a longer slice makes Stop slower on a quiet line.
constexpr int kReadSliceMs = 50;
constexpr std::uint8_t kStart = 0x01;
constexpr std::uint8_t kEnd1 = 0x0A;
constexpr std::uint8_t kEnd2 = 0x04;
// Data bytes of the two answers: the voltage answer makes 12 bytes with the
// leading 0x06, the measurement answer 46.
constexpr std::size_t kVoltageData = 6;
constexpr std::size_t kMeasurementData = 40;
// Counts the whole frame from the start byte on, so the largest length byte accepted is 63.
constexpr std::size_t kLongestFrame = 64;

// The outer modulo turns 256 into 0. For the voltage request, 0x01 + 0x0A + 0x05 + 0x71 is 129,
// and 256 - 129 gives 0x7F.
std::uint8_t Checksum(std::uint8_t length, const std::uint8_t* data, std::size_t n) {
  unsigned sum = kStart + kEnd1 + length;
  for (std::size_t i = 0; i < n; ++i) sum += data[i];
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

void Append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, 3>& v) {
  out.insert(out.end(), v.begin(), v.end());
}

}  // namespace

// The length byte counts itself, the data, the checksum and both end bytes but not the start byte,
// so a frame is length + 1 bytes long. It must fit in one byte, which limits the data to 251
// bytes.
std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& data) {
  const auto length = static_cast<std::uint8_t>(data.size() + 4);
  std::vector<std::uint8_t> frame{kStart, length};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Checksum(length, data.data(), data.size()));
  frame.push_back(kEnd1);
  frame.push_back(kEnd2);
  return frame;
}

// Tries the finest exponent first to keep the most digits. 230 gives 23000 at exponent -2, sent as
// 59 D8 FE; 1000 would need 100000 there, so it goes out as 10000 at exponent -1, 27 10 FF.
// Negative values become 0.
std::array<std::uint8_t, 3> EncodeValue(float value) {
  if (value < 0) value = 0;
  for (int exponent = -2; exponent <= 5; ++exponent) {
    const double mantissa = std::round(static_cast<double>(value) / std::pow(10.0, exponent));
    if (mantissa <= 65535.0) {
      const auto m = static_cast<unsigned>(mantissa);
      return {static_cast<std::uint8_t>(m >> 8), static_cast<std::uint8_t>(m & 0xFF),
              static_cast<std::uint8_t>(static_cast<std::int8_t>(exponent))};
    }
  }
  // Values too large for exponent 5 end here as the largest code; so do infinity and NaN, for
  // which the comparison above fails every time.
  return {0xFF, 0xFF, 5};
}

LoopAdapterSim::LoopAdapterSim(Knobs knobs) : knobs_(knobs) {}

LoopAdapterSim::~LoopAdapterSim() { Stop(); }

bool LoopAdapterSim::Start(std::string_view device, std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "simulator already running";
    return false;
  }
  if (!peer_.Open(device, error)) return false;
  // Cleared before the thread exists, since after an earlier Stop the flag is still set and Run
  // would return at once. Counts and recorded requests carry over from the earlier run.
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void LoopAdapterSim::Stop() {
  {
    // Setting the flag under the mutex keeps the notification from falling between Wait's check of
    // the flag and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Joined before the peer is closed, because the thread reads and writes through it. The check
  // lets the destructor call Stop again.
  if (thread_.joinable()) thread_.join();
  peer_.Close();
}

Knobs LoopAdapterSim::GetKnobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return knobs_;
}

// Replaces the one-off knobs as well, so a pending refusal or stop signal is lost unless `knobs`
// carries it.
void LoopAdapterSim::SetKnobs(const Knobs& knobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_ = knobs;
}

void LoopAdapterSim::SetVoltage(float volts) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.volts = volts;
}

void LoopAdapterSim::SetResult(float z, float r, float x) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.z = z;
  knobs_.r = r;
  knobs_.x = x;
}

void LoopAdapterSim::SetStatus(int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.status = status;
}

void LoopAdapterSim::SetMeasuringTime(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.measuringMs = ms;
}

void LoopAdapterSim::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.silent = silent;
}

// Used up by the next valid frame whatever its command, even if `silent` keeps the refusal from
// being sent.
void LoopAdapterSim::NakNext() {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.nakNext = true;
}

// Survives voltage requests and is used up by the next valid start command, including one that is
// refused or met with silence.
void LoopAdapterSim::StopSignalNext() {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_.stopSignal = true;
}

// Arguments are parsed in full before a setter is called, so a false return leaves the knobs
// unchanged. Words after the expected arguments are ignored.
bool LoopAdapterSim::Control(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word;
  if (!(in >> word)) return false;
  if (word == "voltage") {
    float v;
    if (!(in >> v)) return false;
    SetVoltage(v);
  } else if (word == "result") {
    float z, r, x;
    if (!(in >> z >> r >> x)) return false;
    SetResult(z, r, x);
  } else if (word == "status") {
    int s;
    if (!(in >> s)) return false;
    SetStatus(s);
  } else if (word == "measuring") {
    int ms;
    if (!(in >> ms)) return false;
    SetMeasuringTime(ms);
  } else if (word == "silent") {
    std::string on;
    if (!(in >> on) || (on != "on" && on != "off")) return false;
    SetSilent(on == "on");
  } else if (word == "nak") {
    NakNext();
  } else if (word == "stop") {
    StopSignalNext();
  } else {
    return false;
  }
  return true;
}

std::string LoopAdapterSim::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

std::vector<std::vector<std::uint8_t>> LoopAdapterSim::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int LoopAdapterSim::Acks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return acks_;
}

int LoopAdapterSim::BadFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bad_;
}

std::size_t LoopAdapterSim::CountRequests(std::uint8_t command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : requests_) n += (!r.empty() && r[0] == command) ? 1 : 0;
  return n;
}

// Counts all requests recorded so far, not just those arriving after the call. A request is
// recorded before it is answered, so true does not mean the answer has been written.
bool LoopAdapterSim::WaitForRequests(std::uint8_t command, std::size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    std::size_t count = 0;
    for (const auto& r : requests_) count += (!r.empty() && r[0] == command) ? 1 : 0;
    return count >= n;
  });
}

bool LoopAdapterSim::WaitForAcks(int n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return acks_ >= n; });
}

std::size_t LoopAdapterSim::WrittenBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

// Once the measuring time has come this turns false even if the thread has not woken yet, so a
// test does not move the clock on before the result is written.
bool LoopAdapterSim::Idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handling_) return true;
  return measuring_ && platform::MonotonicMs() < measuredAtMs_;
}

bool LoopAdapterSim::Send(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the write, so the total never lags behind what the host has received. The
    // lock is dropped first so that a slow write does not hold up the accessors.
    written_ += bytes.size();
  }
  return peer_.Write(bytes);
}

// Takes no lock: the simulator's thread reads `trace_` unguarded, which is why it has to be set
// before that thread starts.
void LoopAdapterSim::SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

// Parse calls this with `mutex_` held, so the callback must not call a method that locks it, such
// as Acks or SetKnobs; it would deadlock.
void LoopAdapterSim::Trace(const char* what, const std::uint8_t* bytes, std::size_t n) {
  if (!trace_) return;
  std::string line = what;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; ++i) {
    line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 15];
  }
  trace_(line);
}

void LoopAdapterSim::Write(const std::vector<std::uint8_t>& bytes) {
  Trace("TX", bytes.data(), bytes.size());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ += bytes.size();
  }
  peer_.Write(bytes.data(), bytes.size());
}

// Deadline and flag change under one lock, so Idle never pairs the flag with an old deadline. The
// thread reads nothing meanwhile; bytes sent during a measurement are handled after it.
bool LoopAdapterSim::Wait(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  measuredAtMs_ = platform::MonotonicMs() + static_cast<std::uint64_t>(ms);
  measuring_ = true;
  platform::WaitUntil(lock, cv_, measuredAtMs_, [this] { return stopping_.load(); });
  measuring_ = false;
  return !stopping_;
}

void LoopAdapterSim::Run() {
  char chunk[512];
  while (!stopping_) {
    const std::size_t n = peer_.Read(chunk, sizeof chunk, kReadSliceMs);
    if (n == 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(chunk, n);
      buffer_.insert(buffer_.end(), chunk, chunk + n);
      // Set in the same locked section that stores the bytes, so Idle cannot report true while
      // newly stored bytes await Parse. A partial frame left in `buffer_` afterwards counts as
      // idle.
      handling_ = true;
    }
    cv_.notify_all();
    Parse();
    std::lock_guard<std::mutex> lock(mutex_);
    handling_ = false;
  }
}

// Each round takes one item off the front of `buffer_` under the lock, then answers with the lock
// released, because Write and Wait lock `mutex_` themselves. An incomplete frame stays in place
// until Run has read more.
void LoopAdapterSim::Parse() {
  for (;;) {
    std::vector<std::uint8_t> request;
    Knobs knobs;
    bool refuse = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (buffer_.empty()) return;
      const std::uint8_t first = buffer_[0];
      // Reached only between frames; a 0x06 inside a complete frame is removed along with that
      // frame.
      if (first == kAck) {
        ++acks_;
        buffer_.erase(buffer_.begin());
        if (trace_) trace_("ACK");
        cv_.notify_all();
        continue;
      }
      if (first != kStart) {
        // Noise: dropped up to the next possible frame or acknowledgement,
        // and refused once.
        std::size_t i = 1;
        while (i < buffer_.size() && buffer_[i] != kStart && buffer_[i] != kAck) ++i;
        // 55 55 01 drops two bytes and keeps the 01. Noise split over two reads is refused once
        // for each part.
        Trace("BAD", buffer_.data(), i);
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(i));
        ++bad_;
        refuse = true;
      } else {
        if (buffer_.size() < 2) return;
        const std::size_t length = buffer_[1];
        // Length 5 means one data byte, so an accepted request is never empty and `request[0]`
        // below exists.
        if (length < 5 || length + 1 > kLongestFrame) {
          // No frame can start here: dropped up to the next possible start.
          std::size_t i = 1;
          while (i < buffer_.size() && buffer_[i] != kStart && buffer_[i] != kAck) ++i;
          Trace("BAD", buffer_.data(), i);
          buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(i));
          ++bad_;
          refuse = true;
        } else {
          const std::size_t total = length + 1;
          if (buffer_.size() < total) return;
          const std::size_t n = length - 4;
          const std::uint8_t* data = buffer_.data() + 2;
          // With length 5, n is 1: data at index 2, checksum at 3, end bytes at 4 and 5.
          const bool good = buffer_[2 + n] == Checksum(static_cast<std::uint8_t>(length), data, n) &&
                            buffer_[3 + n] == kEnd1 && buffer_[4 + n] == kEnd2;
          Trace(good ? "RX" : "BAD", buffer_.data(), total);
          if (good) {
            // Copied before the erase below, since `data` points into `buffer_`.
            request.assign(data, data + n);
            requests_.push_back(request);
            // The knobs as they stand when the request arrives; the one-off
            // ones are used up by it.
            knobs = knobs_;
            knobs_.nakNext = false;
            if (request[0] == kStartCommand) knobs_.stopSignal = false;
          } else {
            ++bad_;
            refuse = true;
          }
          buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
        }
      }
    }
    cv_.notify_all();
    if (refuse) {
      Write({kNak});
      continue;
    }
    Answer(request, knobs);
    if (stopping_) return;
  }
}

// Silence takes precedence over a refusal, and a refusal over the command itself.
void LoopAdapterSim::Answer(const std::vector<std::uint8_t>& data, const Knobs& k) {
  if (k.silent) return;
  if (k.nakNext || data.empty()) {
    Write({kNak});
    return;
  }
  if (data[0] == kVoltageRequest) {
    std::vector<std::uint8_t> answer{kAck};
    std::vector<std::uint8_t> payload;
    Append(payload, EncodeValue(k.volts));
    payload.resize(kVoltageData, 0);
    const auto frame = Frame(payload);
    answer.insert(answer.end(), frame.begin(), frame.end());
    Write(answer);
    return;
  }
  if (data[0] == kStartCommand) {
    // Acknowledged before the measuring time; the result later carries a second acknowledgement in
    // front of its frame.
    Write({kAck});
    if (!Wait(k.measuringMs)) return;
    if (k.stopSignal) {
      Write({kStopSignal});
      return;
    }
    std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(k.status)};
    Append(payload, EncodeValue(k.z * 1000.0f));
    Append(payload, EncodeValue(k.r * 1000.0f));
    Append(payload, EncodeValue(k.x * 1000.0f));
    // Status and three values fill 10 bytes; the other 30 are zero.
    payload.resize(kMeasurementData, 0);
    std::vector<std::uint8_t> answer{kAck};
    const auto frame = Frame(payload);
    answer.insert(answer.end(), frame.begin(), frame.end());
    Write(answer);
    return;
  }
  // An unknown command in a valid frame is refused but still listed in `requests_`, and it does
  // not add to `bad_`.
  Write({kNak});
}

}  // namespace sim::loop

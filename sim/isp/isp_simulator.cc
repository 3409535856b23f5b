#include "sim/isp/isp_simulator.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>

#include "platform/core/root.h"

namespace sim {
namespace {

std::uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// A thread woken by a timer reaches the processor some tens of
// microseconds late, more on a busy machine. The host waits for the last
// byte of each answer, so for this long before that byte falls due the
// thread stays awake instead of waiting. (Staying awake after it as well, for
// the host's next command, made the host later: the terminal's delivery of
// the answer and the host's thread queued behind it.)
constexpr std::uint64_t kAwakeNs = 100000;

// Waits for input on fd until the deadline (ns), at most 1 ms so the
// control lines are looked at often enough.
void WaitInput(int fd, std::uint64_t untilNs) {
  const std::uint64_t now = NowNs();
  std::uint64_t wait = untilNs > now ? untilNs - now : 0;
  if (wait > 1000000) wait = 1000000;
  timespec ts{static_cast<time_t>(wait / 1000000000ull), static_cast<long>(wait % 1000000000ull)};
  pollfd p{fd, POLLIN, 0};
  ::ppoll(&p, 1, &ts, nullptr);
}

}  // namespace

IspSimulator::~IspSimulator() { Stop(); }

bool IspSimulator::Start(const IspSimOptions& options, std::string* error) {
  Stop();
  options_ = options;
  chip_ = std::make_unique<IspChip>(options.chip, options.faults);
  if (options.watchGpio) {
    gpioPath_ = platform::DevPath("gpio");
    lastReset_ = -1;
    chip_->HoldReset();
    Lines lines;
    if (ReadLines(&lines)) ApplyLines(lines);
  }
  transcript_.clear();
  if (!peer_.Open(options.port, error)) return false;
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void IspSimulator::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  peer_.Close();
}

bool IspSimulator::ReadLines(Lines* lines) const {
  std::FILE* f = std::fopen(gpioPath_.c_str(), "rb");
  std::uint8_t bank[256];
  std::size_t n = 0;
  if (f) {  // a missing bank reads as all lines high
    n = std::fread(bank, 1, sizeof bank, f);
    std::fclose(f);
  }
  const auto level = [&](std::uint32_t pin) { return pin < n ? bank[pin] != 0 : true; };
  lines->reset = level(options_.watchGpio->reset) ? 1 : 0;
  lines->boot = level(options_.watchGpio->boot);
  return lines->reset != lastReset_;
}

void IspSimulator::ApplyLines(const Lines& lines) {
  if (lines.reset) {
    chip_->HoldReset();
  } else if (lastReset_ == 1) {
    chip_->ReleaseReset(lines.boot);
  }
  lastReset_ = lines.reset;
}

void IspSimulator::Record(std::string_view fromHost) {
  if (!options_.record) return;
  if (transcript_.empty() || transcript_.back().toHost != 0) transcript_.emplace_back();
  transcript_.back().fromHost.append(fromHost);
}

void IspSimulator::Sent(std::size_t count) {
  toHost_ += count;
  if (options_.record && !transcript_.empty()) transcript_.back().toHost += count;
}

std::vector<IspExchange> IspSimulator::Transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transcript_;
}

void IspSimulator::Serve() {
  // A byte's time on the wire is some tens of microseconds; the default
  // timer slack of the waits (50 us) would hand the host each answer late.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // The chip is hardware that never waits for a processor: a short time
  // slice lets the thread, woken when a byte falls due, take the processor
  // from a busy machine's long-running work instead of queueing behind it.
  // Kernels without the setting keep the default.
  struct {  // the kernel's struct sched_attr, version 1
    std::uint32_t size, policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
    std::uint32_t utilMin, utilMax;
  } attr{};
  attr.size = sizeof attr;
  attr.policy = SCHED_OTHER;
  attr.runtime = 100000;  // ns
  ::syscall(SYS_sched_setattr, 0, &attr, 0U);
  const int fd = peer_.MasterFd();
  const std::uint64_t byteNs = options_.baud ? 10ull * 1000000000ull / options_.baud : 0;
  struct Timed {
    char byte;
    std::uint64_t at;
  };
  std::deque<Timed> incoming;  // on the wire towards the chip
  std::deque<Timed> outgoing;  // on the wire towards the host
  std::uint64_t rxFree = 0, txFree = 0;
  char buf[4096];

  std::mt19937 random(options_.seed);
  const auto randomBytes = [&](std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
  };
  bool xoffSent = false;
  std::uint64_t xonDue = 0;  // ns; 0 once XON went (or none is due)

  // Bytes from the host go to the chip at once, or onto the wire model.
  const auto take = [&](std::size_t got, std::uint64_t now) {
    fromHost_ += got;
    if (got == 0) return;
    Record(std::string_view(buf, got));
    switch (options_.line) {
      case IspLineFault::None:
      case IspLineFault::Flood:
        break;
      case IspLineFault::XoffOnce:
      case IspLineFault::XoffThenXon:
        if (!xoffSent) {
          xoffSent = true;
          if (peer_.Write(std::string_view("\x13", 1), 0)) Sent(1);
          if (options_.line == IspLineFault::XoffThenXon) xonDue = now + options_.xonAfterMs * 1000000ull;
        }
        if (options_.line == IspLineFault::XoffOnce || xonDue != 0) return;
        break;
      case IspLineFault::RandomReplies: {
        const std::string reply = randomBytes(1 + random() % 16);
        if (peer_.Write(reply, 0)) Sent(reply.size());
        return;
      }
    }
    if (byteNs == 0) {
      std::string reply = chip_->Receive(std::string_view(buf, got));
      if (!reply.empty() && peer_.Write(reply)) Sent(reply.size());
      return;
    }
    for (std::size_t i = 0; i < got; ++i) {
      rxFree = std::max(rxFree, now) + byteNs;
      incoming.push_back({buf[i], rxFree});
    }
  };
  // Hands the chip the bytes on the wire that have arrived by `until`.
  const auto arrive = [&](std::uint64_t until) {
    while (!incoming.empty() && incoming.front().at <= until) {
      const Timed t = incoming.front();
      incoming.pop_front();
      for (char c : chip_->Receive(std::string_view(&t.byte, 1))) {
        txFree = std::max(txFree, t.at) + byteNs;
        outgoing.push_back({c, txFree});
      }
    }
  };

  // The bank is a file: opening it on every byte's wake-up would cost the
  // wire model more than the byte's time at the higher rates.
  std::uint64_t linesDue = 0;
  while (!stop_) {
    if (options_.line == IspLineFault::Flood) {
      std::string bytes = randomBytes(256);
      std::replace(bytes.begin(), bytes.end(), '\x11', '\x13');
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (peer_.Write(bytes, 0)) Sent(bytes.size());
      }
      ::usleep(1000);
      continue;
    }
    const std::uint64_t before = NowNs();
    // The line falls quiet with the last byte of the answer to everything
    // the chip has heard: the byte the host is waiting for.
    const std::uint64_t quietAt = incoming.empty() && !outgoing.empty() ? outgoing.back().at : 0;
    if (quietAt == 0 || quietAt > before + kAwakeNs) {
      std::uint64_t next = before + 1000000;
      if (!incoming.empty()) next = std::min(next, incoming.front().at);
      if (!outgoing.empty()) next = std::min(next, outgoing.front().at);
      if (quietAt != 0) next = std::min(next, quietAt - kAwakeNs);
      WaitInput(fd, next);
    }

    std::lock_guard<std::mutex> lock(mutex_);
    if (xonDue != 0 && NowNs() >= xonDue) {
      xonDue = 0;
      if (peer_.Write(std::string_view("\x11", 1), 0)) Sent(1);
    }
    // Bytes are on the wire from when they were read, not before: the
    // clock is read after the terminal.
    const std::size_t got = peer_.Read(buf, sizeof buf, 0);
    take(got, NowNs());
    // The bytes due go first: the host may be waiting for them, and looking
    // at the lines opens a file.
    const std::uint64_t now = NowNs();
    arrive(now);
    std::string due;
    while (!outgoing.empty() && outgoing.front().at <= now) {
      due.push_back(outgoing.front().byte);
      outgoing.pop_front();
    }
    if (!due.empty() && peer_.Write(due)) Sent(due.size());

    Lines lines;
    const bool lookAtLines = options_.watchGpio && now >= linesDue;
    if (lookAtLines) linesDue = now + 1000000;
    if (lookAtLines && ReadLines(&lines)) {
      // A chip hears every byte the host sent before it moved a line, even
      // when the host moves it right after its last command (the reset after
      // a go). The terminal may hand such bytes over only after the change
      // is visible, so everything it holds is taken first: a read that finds
      // nothing waits for the bytes still on their way through it. The wire
      // model's bytes count as sent, since the host's write has finished.
      while (std::size_t got = peer_.Read(buf, sizeof buf, 0)) take(got, NowNs());
      arrive(UINT64_MAX);
      ApplyLines(lines);
    }
  }
}

std::vector<std::uint8_t> IspSimulator::Flash() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->Flash() : std::vector<std::uint8_t>{};
}
std::vector<std::uint8_t> IspSimulator::Ram() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->Ram() : std::vector<std::uint8_t>{};
}
std::vector<std::string> IspSimulator::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->Commands() : std::vector<std::string>{};
}
int IspSimulator::SyncRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->SyncRequests() : 0;
}
int IspSimulator::BootLoaderEntries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->BootLoaderEntries() : 0;
}
int IspSimulator::ChecksumsRefused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->ChecksumsRefused() : 0;
}
bool IspSimulator::Started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ && chip_->Started();
}
std::string IspSimulator::GoCommand() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ ? chip_->GoCommand() : std::string();
}
bool IspSimulator::InBootLoader() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chip_ && chip_->InBootLoader();
}

}  // namespace sim

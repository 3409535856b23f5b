#include "sim/isp/isp_simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>

#include "platform/core/root.h"

namespace sim {
namespace {

// A thread woken by a timer reaches the processor some tens of microseconds
// late, more on a machine that idles its processors deeply: the wait for a
// frame ends this much early and the rest is spent awake, so the frame
// leaves on time.
constexpr std::uint64_t kSpinNs = 60000;

// A byte on the wire model's line towards the host, and when its last bit
// has left.
struct WireByte {
  char byte;
  std::uint64_t at;
};

std::uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Waits for input on fd, or a word on wakeFd, until the deadline (ns;
// UINT64_MAX: no deadline).
void WaitInput(int fd, int wakeFd, std::uint64_t untilNs) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (untilNs == UINT64_MAX) {
    ::ppoll(p, 2, nullptr, nullptr);
    return;
  }
  const std::uint64_t now = NowNs();
  const std::uint64_t wait = untilNs > now ? untilNs - now : 0;
  timespec ts{static_cast<time_t>(wait / 1000000000ull), static_cast<long>(wait % 1000000000ull)};
  ::ppoll(p, 2, &ts, nullptr);
}

// The index of the last byte of the first frame on the wire: a line end, or
// the last byte before the line falls quiet (a gap, or nothing more yet).
std::size_t FrameEnd(const std::deque<WireByte>& wire, std::uint64_t byteNs) {
  for (std::size_t i = 0; i + 1 < wire.size(); ++i) {
    if (wire[i].byte == '\n' || wire[i + 1].at != wire[i].at + byteNs) return i;
  }
  return wire.size() - 1;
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
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    if (error) *error = "no event descriptor for the simulator's thread";
    peer_.Close();
    return false;
  }
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void IspSimulator::Stop() {
  stop_ = true;
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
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
  // slice lets the thread, when its frame falls due, take the processor from
  // a busy machine's long-running work instead of queueing behind it. Kernels
  // without the setting keep the default.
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
  std::deque<WireByte> outgoing;  // on the wire towards the host
  std::uint64_t rxFree = 0, txFree = 0;
  char buf[4096];

  // Bytes from the host reach the chip as soon as they are read, one by one
  // as a UART hands them over; with a wire rate, each of its answer bytes
  // leaves when the line would have carried it, counted from the time its
  // cause arrived. The chip is a pure function of the bytes, so hearing
  // them early changes no answer, only saves a wake-up per byte.
  const auto take = [&](std::size_t got, std::uint64_t now) {
    fromHost_ += got;
    if (got == 0) return;
    Record(std::string_view(buf, got));
    if (byteNs == 0) {
      std::string reply = chip_->Receive(std::string_view(buf, got));
      if (!reply.empty() && peer_.Write(reply)) Sent(reply.size());
      return;
    }
    for (std::size_t i = 0; i < got; ++i) {
      rxFree = std::max(rxFree, now) + byteNs;
      for (char c : chip_->Receive(std::string_view(&buf[i], 1))) {
        txFree = std::max(txFree, rxFree) + byteNs;
        outgoing.push_back({c, txFree});
      }
    }
  };

  // The bank is a file: opening it on every wake-up would cost more than a
  // byte's time at the higher rates.
  std::uint64_t linesDue = 0;
  while (!stop_) {
    const std::uint64_t linesNext = options_.watchGpio ? linesDue : UINT64_MAX;
    if (outgoing.empty()) {
      WaitInput(fd, wakeFd_, linesNext);
    } else {
      const std::uint64_t frameDue = outgoing[FrameEnd(outgoing, byteNs)].at;
      if (frameDue <= NowNs() + kSpinNs && frameDue <= linesNext) {
        while (NowNs() < frameDue) {
        }
      } else {
        WaitInput(fd, wakeFd_, std::min(linesNext, frameDue - kSpinNs));
      }
    }

    std::lock_guard<std::mutex> lock(mutex_);
    take(peer_.Read(buf, sizeof buf, 0), NowNs());
    Lines lines;
    const bool lookAtLines = options_.watchGpio && NowNs() >= linesDue;
    if (lookAtLines) linesDue = NowNs() + 1000000;
    if (lookAtLines && ReadLines(&lines)) {
      // A chip hears every byte the host sent before it moved a line, even
      // when the host moves it right after its last command (the reset after
      // a go). The terminal may hand such bytes over only after the change
      // is visible, so everything it holds is taken first: a read that finds
      // nothing waits for the bytes still on their way through it.
      while (std::size_t got = peer_.Read(buf, sizeof buf, 0)) take(got, NowNs());
      ApplyLines(lines);
      if (lines.reset) {
        // A chip held in reset falls silent at once: what its UART had
        // on the line by now reaches the host, the rest never leaves.
        const std::uint64_t now = NowNs();
        std::string out;
        for (; !outgoing.empty() && outgoing.front().at <= now; outgoing.pop_front()) {
          out.push_back(outgoing.front().byte);
        }
        outgoing.clear();
        if (!out.empty() && peer_.Write(out)) Sent(out.size());
      }
    }
    // Whole frames only: a host waits for the end of a line, or of what the
    // chip says in one go, so handing it the bytes before would only wake
    // it for nothing.
    const std::uint64_t now = NowNs();
    std::string due;
    while (!outgoing.empty()) {
      const std::size_t end = FrameEnd(outgoing, byteNs);
      if (outgoing[end].at > now) break;
      for (std::size_t i = 0; i <= end; ++i) due.push_back(outgoing[i].byte);
      outgoing.erase(outgoing.begin(), outgoing.begin() + static_cast<std::ptrdiff_t>(end + 1));
    }
    if (!due.empty() && peer_.Write(due)) Sent(due.size());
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

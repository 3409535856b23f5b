#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/result.h"
#include "platform/core/root.h"

namespace platform {
namespace {

constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorOperationAborted = 995;

constexpr std::size_t kQueueLimit = 64 * 1024;
// Slice for waits that have no descriptor to be woken through (writes, reads
// without a listener): they look at the stop and abort flags this often.
constexpr int kSliceMs = 50;

struct BaudEntry {
  std::uint32_t baud;
  speed_t speed;
};
constexpr BaudEntry kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(std::uint32_t baud, speed_t* speed) {
  for (const auto& e : kBauds) {
    if (e.baud == baud) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

std::uint32_t BaudFor(speed_t speed) {
  for (const auto& e : kBauds) {
    if (e.speed == speed) return e.baud;
  }
  return 9600;
}

std::uint32_t OpenErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// "COM1:" -> "COM1". Anything that could name a path outside dev/ is refused.
bool EntryName(std::string_view deviceName, std::string* entry) {
  std::string_view n = deviceName;
  if (!n.empty() && n.back() == ':') n.remove_suffix(1);
  if (n.empty() || n == "." || n == ".." || n.find('/') != std::string_view::npos ||
      n.find('\0') != std::string_view::npos) {
    return false;
  }
  *entry = std::string(n);
  return true;
}

}  // namespace

namespace serial_session {  // named: SerialPort::Impl holds a Session

// One open of the port. The listener thread holds its own reference, so a
// Close from inside OnEvent (which cannot join) leaves it valid until the
// thread has finished.
struct Session {
  int fd = -1;
  int wakeFd = -1;  // eventfd: wakes the listener
  bool isTerminal = false;
  std::atomic<bool> stopping{false};
  std::atomic<bool> listening{false};
  std::thread::id listenerId;
  std::thread listener;
  std::thread pump;  // takes the line's bytes in while the listener hands on events

  // Held shared by every operation that uses fd, exclusively by Close before
  // it closes the descriptors.
  std::shared_mutex opLock;
  std::mutex writeMutex;  // one writer at a time

  std::mutex mutex;  // guards everything below
  std::condition_variable cv;  // receive queue grew, line hung up, stop or abort
  std::string queue;
  // When the queued bytes came off the line: one mark per batch, by the
  // batch's first byte counted over the open (queuedTotal counts every byte
  // ever queued, takenTotal every byte read). The front mark covers the
  // queue's first byte.
  struct Mark {
    std::uint64_t index;
    std::uint64_t ms;
  };
  std::deque<Mark> marks;
  std::uint64_t queuedTotal = 0;
  std::uint64_t takenTotal = 0;
  std::size_t flagEvents = 0;
  bool rxEvent = false;
  bool txEmpty = false;
  std::uint32_t errors = 0;
  bool gone = false;  // the line hung up
  std::uint64_t rxAbort = 0;
  std::uint64_t txAbort = 0;
  std::uint32_t mask = SerialPort::kDefaultMask;
  std::uint8_t eventChar = 0;
  int handshaking = SerialPort::kHandshakeOff;
  SerialPort::State state;
  std::uint32_t rtInterval = SerialPort::kMaxTimeout;
  std::uint32_t rtMultiplier = 0;
  std::uint32_t rtConstant = 0;
  std::uint32_t wtMultiplier = 0;
  std::uint32_t wtConstant = 0;

  void Wake() {
    if (wakeFd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wakeFd, &one, sizeof one);
  }

  // Moves what the line holds into the queue and counts the events it
  // carries. Called with `mutex` held.
  void Pump() {
    if (gone || fd < 0) return;
    bool grew = false;
    for (;;) {
      char chunk[4096];
      ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got > 0) {
        const std::uint64_t at = MonotonicMs();
        if (marks.empty() || marks.back().ms != at) marks.push_back({queuedTotal, at});
        for (ssize_t i = 0; i < got; ++i) {
          std::uint8_t b = static_cast<std::uint8_t>(chunk[i]);
          if (b == 0 && !state.keepNull) continue;
          if (queue.size() >= kQueueLimit) {
            errors |= SerialPort::CE_RXOVER;
            continue;
          }
          queue.push_back(static_cast<char>(b));
          ++queuedTotal;
          if ((mask & SerialPort::EV_RXFLAG) && b == eventChar) ++flagEvents;
        }
        if (mask & SerialPort::EV_RXCHAR) rxEvent = true;
        grew = true;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // End of file or EIO: the other end has closed the line. It never comes
      // back on this descriptor, so the listener stops watching it.
      gone = true;
      grew = true;
      break;
    }
    if (grew) cv.notify_all();
  }

  // Takes the queue's first `take` bytes to the end of `out`, with the
  // arrival of each batch among them (offsets in `out`) when asked.
  void Take(std::size_t take, std::string* out, std::vector<SerialPort::Arrival>* arrivals) {
    const std::uint64_t from = takenTotal, to = takenTotal + take;
    if (arrivals) {
      // Every mark but the front one starts after the bytes read before.
      for (const Mark& m : marks) {
        if (m.index >= to) break;
        arrivals->push_back({out->size() + static_cast<std::size_t>(m.index > from ? m.index - from : 0), m.ms});
      }
    }
    out->append(queue, 0, take);
    queue.erase(0, take);
    takenTotal = to;
    while (marks.size() > 1 && marks[1].index <= takenTotal) marks.pop_front();
    if (queue.empty()) marks.clear();
  }

  void ClearQueue() {
    queue.clear();
    marks.clear();
    takenTotal = queuedTotal;
  }

  // Whether there are events to deliver. Called with `mutex` held.
  bool HasEvents() const {
    return ((mask & SerialPort::EV_RXFLAG) && flagEvents > 0) || (rxEvent && (mask & SerialPort::EV_RXCHAR)) ||
           (txEmpty && (mask & SerialPort::EV_TXEMPTY)) || (errors && (mask & SerialPort::EV_ERR));
  }

  // Events to deliver, taken under `mutex`.
  std::vector<std::uint32_t> TakeEvents(std::uint32_t* errs) {
    std::vector<std::uint32_t> events;
    std::uint32_t extra = 0;
    if (rxEvent && (mask & SerialPort::EV_RXCHAR)) extra |= SerialPort::EV_RXCHAR;
    if (txEmpty && (mask & SerialPort::EV_TXEMPTY)) extra |= SerialPort::EV_TXEMPTY;
    if (errors && (mask & SerialPort::EV_ERR)) extra |= SerialPort::EV_ERR;
    if (mask & SerialPort::EV_RXFLAG) {
      for (std::size_t i = 0; i < flagEvents; ++i) events.push_back(SerialPort::EV_RXFLAG);
    }
    if (!events.empty()) {
      events.front() |= extra;
    } else if (extra) {
      events.push_back(extra);
    }
    flagEvents = 0;
    rxEvent = false;
    txEmpty = false;
    *errs = errors;
    if (!events.empty()) errors = 0;
    return events;
  }
};

}  // namespace serial_session
using serial_session::Session;

struct SerialPort::Impl {
  std::mutex mutex;  // guards session and name
  std::shared_ptr<Session> session;
  std::string name;
  std::atomic<std::uint32_t> lastError{0};
  std::atomic<std::uint64_t> written{0};

  std::shared_ptr<Session> Current() {
    std::lock_guard<std::mutex> lock(mutex);
    return session;
  }
};

namespace {

std::uint32_t ApplyState(Session& s, const SerialPort::State& st);

// Takes the line's bytes into the receive queue as they arrive, on a thread
// of its own, so that what the handlers do never delays when the bytes are
// taken in (and stamped), and wakes the listener for the events they carry.
void PumpMain(const std::shared_ptr<Session>& s) {
  while (!s->stopping.load()) {
    bool gone;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      gone = s->gone;
    }
    pollfd fds[2] = {{s->wakeFd, POLLIN, 0}, {s->fd, POLLIN, 0}};
    // A hung-up line stays readable for ever; watching it would spin.
    int r = ::poll(fds, gone ? 1 : 2, -1);
    if (r < 0 && errno != EINTR) {
      ::usleep(kSliceMs * 1000);
      continue;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(s->wakeFd, &count, sizeof count);
    }
    if (s->stopping.load()) break;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->Pump();
    if (!gone && !s->gone && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[1].revents & POLLIN)) {
      s->gone = true;
    }
    s->cv.notify_all();
  }
}

// Hands the port's events to OnEvent, one call per event.
void ListenerMain(const std::shared_ptr<Session>& s, SerialPort* owner, void (*deliver)(SerialPort*, std::uint32_t, std::uint32_t)) {
  for (;;) {
    std::vector<std::uint32_t> events;
    std::uint32_t errors = 0;
    {
      std::unique_lock<std::mutex> lock(s->mutex);
      s->cv.wait(lock, [&] { return s->stopping.load() || s->HasEvents(); });
      if (s->stopping.load()) break;
      events = s->TakeEvents(&errors);
    }
    for (std::uint32_t ev : events) {
      if (s->stopping.load()) break;
      deliver(owner, ev, errors);
      errors = 0;
    }
  }
}

}  // namespace

SerialPort::SerialPort() : impl_(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::IsOpen() const { return impl_->Current() != nullptr; }

const std::string& SerialPort::DeviceName() const { return impl_->name; }

std::uint32_t SerialPort::LastError() const { return impl_->lastError.load(); }

std::uint64_t SerialPort::BytesWritten() const { return impl_->written.load(); }

void SerialPort::OnEvent(std::uint32_t, std::uint32_t) {}

std::uint32_t SerialPort::Open(std::string_view deviceName, std::uint32_t, std::uint32_t, bool startListener) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto fail = [this](std::uint32_t code) {
    impl_->lastError = code;
    return code;
  };
  if (impl_->session) return fail(ERROR_ALREADY_INITIALIZED);
  std::string entry;
  if (!EntryName(deviceName, &entry)) return fail(ERROR_FILE_NOT_FOUND);
  std::string path = DevPath(entry);

  // No controlling terminal, so a hang-up never sends SIGHUP; close-on-exec,
  // so a started program does not inherit the port and its lock.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(OpenErrorFromErrno(errno));
  // flock, unlike TIOCEXCL, also holds against root, and it is per open file
  // description: a second open in this same process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : OpenErrorFromErrno(err));
  }
  auto s = std::make_shared<Session>();
  s->fd = fd;
  s->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wakeFd < 0) {
    ::close(fd);
    return fail(kErrorNotEnoughMemory);
  }
  termios t{};
  s->isTerminal = ::tcgetattr(fd, &t) == 0;
  if (s->isTerminal) {
    s->state.baud = BaudFor(cfgetospeed(&t));
    ::tcflush(fd, TCIOFLUSH);
  }
  impl_->session = s;
  impl_->name = std::string(deviceName);
  if (s->isTerminal) {
    // Raw from the start: whoever never calls Setup still gets every byte.
    std::uint32_t r = ApplyState(*s, s->state);
    if (r != 0) {
      impl_->session.reset();
      ::close(s->wakeFd);
      ::close(fd);
      return fail(r);
    }
  }
  if (startListener) {
    try {
      s->listening = true;
      s->pump = std::thread([s] {
        try {
          PumpMain(s);
        } catch (...) {
          DebugOutA("serial: receiver ended by an exception\n");
        }
      });
      s->listener = std::thread([s, this] {
        try {
          ListenerMain(s, this, [](SerialPort* port, std::uint32_t ev, std::uint32_t errs) {
            try {
              port->OnEvent(ev, errs);
            } catch (...) {
              DebugOutA("serial: exception in an event handler\n");
            }
          });
        } catch (...) {
          DebugOutA("serial: listener ended by an exception\n");
        }
      });
      s->listenerId = s->listener.get_id();
    } catch (...) {
      s->stopping = true;
      s->Wake();
      if (s->pump.joinable()) s->pump.join();
      impl_->session.reset();
      ::close(s->wakeFd);
      ::close(fd);
      return fail(kErrorNotEnoughMemory);
    }
  }
  return fail(ERROR_SUCCESS);
}

std::uint32_t SerialPort::Close() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    s = std::move(impl_->session);
  }
  impl_->lastError = ERROR_SUCCESS;
  if (!s) return ERROR_SUCCESS;
  s->stopping = true;
  s->Wake();
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->cv.notify_all();
  }
  if (s->pump.joinable()) s->pump.join();
  if (s->listener.joinable()) {
    if (s->listener.get_id() == std::this_thread::get_id()) {
      // Called from OnEvent: the thread ends by itself once the handler
      // returns; it holds its own reference to the session.
      s->listener.detach();
    } else {
      s->listener.join();
    }
  }
  std::unique_lock<std::shared_mutex> ops(s->opLock);
  std::lock_guard<std::mutex> lock(s->mutex);
  ::close(s->fd);
  ::close(s->wakeFd);
  s->fd = -1;
  s->wakeFd = -1;
  return ERROR_SUCCESS;
}

std::uint32_t SerialPort::GetState(State* state) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  if (!state) return impl_->lastError = ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(s->mutex);
  if (!s->isTerminal) return impl_->lastError = kErrorInvalidFunction;
  *state = s->state;
  return impl_->lastError = ERROR_SUCCESS;
}

namespace {

// Applies a whole line state. Called with s.mutex held and s.fd open.
std::uint32_t ApplyState(Session& s, const SerialPort::State& st) {
  speed_t speed;
  if (!SpeedFor(st.baud, &speed) || st.dataBits < 5 || st.dataBits > 8 || st.parity < 0 || st.parity > 4 ||
      (st.stopBits != 0 && st.stopBits != 1 && st.stopBits != 2)) {
    return ERROR_INVALID_PARAMETER;
  }
  termios t{};
  if (::tcgetattr(s.fd, &t) != 0) return kErrorInvalidFunction;
  // Start from nothing: whatever the terminal had (echo, canonical mode,
  // CR/LF mapping, stripping) would change bytes on the way.
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[st.dataBits - 5];
  if (st.parity != 0) {
    t.c_cflag |= PARENB;
    t.c_iflag |= INPCK;
    if (st.parity == 1 || st.parity == 3) t.c_cflag |= PARODD;
    if (st.parity >= 3) t.c_cflag |= CMSPAR;
  }
  if (st.stopBits != 0) t.c_cflag |= CSTOPB;
  if (st.ctsFlow) t.c_cflag |= CRTSCTS;
  if (st.xonOut) t.c_iflag |= IXON;
  if (st.xonIn) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // VMIN 1 lets a non-blocking read tell "nothing yet" (EAGAIN) from a hung
  // up line (0).
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (::tcsetattr(s.fd, TCSANOW, &t) != 0) {
    return errno == ENOTTY ? kErrorInvalidFunction : ERROR_GEN_FAILURE;
  }
  // Modem lines: a pseudo-terminal has none, so failures here are ignored.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(s.fd, st.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(s.fd, st.rts ? TIOCMBIS : TIOCMBIC, &rts);
  s.state = st;
  return ERROR_SUCCESS;
}

}  // namespace

std::uint32_t SerialPort::SetState(const State& st) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->fd < 0) return impl_->lastError = ERROR_INVALID_HANDLE;
  return impl_->lastError = ApplyState(*s, st);
}

std::uint32_t SerialPort::Setup(std::uint32_t baud, int dataBits, int parity, int stopBits) {
  State st;
  std::uint32_t r = GetState(&st);
  if (r != 0) return r;
  st.baud = baud;
  st.dataBits = dataBits;
  st.parity = parity;
  st.stopBits = stopBits;
  return SetState(st);
}

std::uint32_t SerialPort::SetHandshaking(int mode) {
  State st;
  std::uint32_t r = GetState(&st);
  if (r != 0) return r;
  if (mode < kHandshakeOff || mode > kHandshakeSoftware) return impl_->lastError = ERROR_INVALID_PARAMETER;
  st.dtr = false;
  st.rts = mode == kHandshakeHardware;
  st.ctsFlow = mode == kHandshakeHardware;
  st.dsrFlow = false;
  st.xonOut = st.xonIn = mode == kHandshakeSoftware;
  r = SetState(st);
  if (r == 0) {
    auto s = impl_->Current();
    if (s) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->handshaking = mode;
    }
  }
  return r;
}

std::uint32_t SerialPort::SetMask(std::uint32_t mask) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  // Keeps Close from closing the wake descriptor under Wake.
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->mask = mask;
  }
  s->Wake();
  return impl_->lastError = ERROR_SUCCESS;
}

std::uint32_t SerialPort::SetEventChar(std::uint8_t ch, bool addToMask) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  // Keeps Close from closing the wake descriptor under Wake.
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->eventChar = ch;
    if (addToMask) s->mask |= EV_RXFLAG;
  }
  s->Wake();
  return impl_->lastError = ERROR_SUCCESS;
}

std::uint32_t SerialPort::SetReadTimeouts(std::uint32_t interval, std::uint32_t multiplier, std::uint32_t constantMs) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(s->mutex);
  s->rtInterval = interval;
  s->rtMultiplier = multiplier;
  s->rtConstant = constantMs;
  return impl_->lastError = ERROR_SUCCESS;
}

std::uint32_t SerialPort::SetWriteTimeouts(std::uint32_t multiplier, std::uint32_t constantMs) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(s->mutex);
  s->wtMultiplier = multiplier;
  s->wtConstant = constantMs;
  return impl_->lastError = ERROR_SUCCESS;
}

namespace {
template <typename F>
long Getter(const std::shared_ptr<Session>& s, std::atomic<std::uint32_t>& lastError, F f) {
  if (!s) {
    lastError = ERROR_INVALID_HANDLE;
    return -1;
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  lastError = ERROR_SUCCESS;
  return f(*s);
}
}  // namespace

long SerialPort::GetBaudRate() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.state.baud); });
}
long SerialPort::GetDataBits() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.state.dataBits); });
}
long SerialPort::GetParity() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.state.parity); });
}
long SerialPort::GetStopBits() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.state.stopBits); });
}
long SerialPort::GetHandshaking() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.handshaking); });
}
long SerialPort::GetEventMask() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.mask); });
}
long SerialPort::GetEventChar() {
  return Getter(impl_->Current(), impl_->lastError, [](Session& s) { return static_cast<long>(s.eventChar); });
}

std::uint32_t SerialPort::Read(void* buffer, std::size_t n, std::size_t* got) {
  return Read(buffer, n, got, nullptr);
}

std::uint32_t SerialPort::Read(void* buffer, std::size_t n, std::size_t* got, std::vector<Arrival>* arrivals) {
  if (got) *got = 0;
  if (arrivals) arrivals->clear();
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  if (n > 0 && !buffer) return impl_->lastError = ERROR_INVALID_PARAMETER;
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  std::unique_lock<std::mutex> lock(s->mutex);
  if (s->fd < 0) return impl_->lastError = ERROR_INVALID_HANDLE;

  // How long this read may wait, from the port's read time-outs.
  const std::uint64_t start = HostMonotonicMs();
  bool waitAll = true;          // wait for all n bytes (else: for the first)
  std::uint64_t deadline = 0;   // 0: no overall limit
  std::uint32_t interval = 0;   // 0: no limit between bytes
  if (s->rtInterval == kMaxTimeout && s->rtMultiplier == 0 && s->rtConstant == 0) {
    deadline = start;  // never waits
    waitAll = false;
  } else if (s->rtInterval == kMaxTimeout && s->rtMultiplier == kMaxTimeout && s->rtConstant != 0 &&
             s->rtConstant != kMaxTimeout) {
    deadline = start + s->rtConstant;
    waitAll = false;
  } else {
    std::uint64_t total = static_cast<std::uint64_t>(s->rtMultiplier) * n + s->rtConstant;
    if (total != 0) deadline = start + total;
    if (s->rtInterval != kMaxTimeout) interval = s->rtInterval;
  }

  const std::uint64_t rxAbort = s->rxAbort;
  std::string out;
  std::uint64_t lastByte = 0;
  std::uint32_t result = ERROR_SUCCESS;
  for (;;) {
    s->Pump();
    if (!s->queue.empty() && out.size() < n) {
      std::size_t take = std::min(n - out.size(), s->queue.size());
      s->Take(take, &out, arrivals);
      lastByte = HostMonotonicMs();
    }
    if (out.size() >= n) break;
    if (!waitAll && !out.empty()) break;
    if (s->gone) {
      if (out.empty()) result = ERROR_GEN_FAILURE;
      break;
    }
    if (s->stopping.load() || s->rxAbort != rxAbort) {
      if (s->rxAbort != rxAbort) result = kErrorOperationAborted;
      break;
    }
    std::uint64_t now = HostMonotonicMs();
    std::uint64_t until = now + kSliceMs;
    if (deadline != 0) {
      if (now >= deadline) break;
      until = std::min(until, deadline);
    }
    if (interval != 0 && !out.empty()) {
      if (now >= lastByte + interval) break;
      until = std::min(until, lastByte + interval);
    }
    int waitMs = static_cast<int>(until - now);
    if (s->listening.load()) {
      s->cv.wait_for(lock, std::chrono::milliseconds(waitMs));
    } else {
      // No listener to pump the line: wait on the descriptor itself.
      lock.unlock();
      pollfd p{s->fd, POLLIN, 0};
      ::poll(&p, 1, waitMs);
      lock.lock();
    }
  }
  if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
  if (got) *got = out.size();
  return impl_->lastError = result;
}

std::uint32_t SerialPort::Write(const void* buffer, std::size_t n) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  if (n > 0 && !buffer) return impl_->lastError = ERROR_INVALID_PARAMETER;
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  std::lock_guard<std::mutex> writer(s->writeMutex);
  if (s->fd < 0) return impl_->lastError = ERROR_INVALID_HANDLE;
  std::uint64_t txAbort;
  std::uint64_t deadline = 0;  // 0: no limit
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    txAbort = s->txAbort;
    const std::uint64_t total = static_cast<std::uint64_t>(s->wtMultiplier) * n + s->wtConstant;
    if (total != 0) deadline = HostMonotonicMs() + total;
  }
  const char* p = static_cast<const char*>(buffer);
  std::uint32_t result = ERROR_SUCCESS;
  while (n > 0) {
    ssize_t put = ::write(s->fd, p, n);
    if (put > 0) {
      impl_->written += static_cast<std::uint64_t>(put);
      p += put;
      n -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // EIO: the line hung up. Sends never raise a signal on a terminal.
      result = ERROR_GEN_FAILURE;
      std::lock_guard<std::mutex> lock(s->mutex);
      s->gone = true;
      s->cv.notify_all();
      break;
    }
    if (s->stopping.load()) {
      result = ERROR_INVALID_HANDLE;
      break;
    }
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->txAbort != txAbort) {
        result = kErrorOperationAborted;
        break;
      }
    }
    // The line is full (the peer does not read, or XOFF holds output).
    int waitMs = kSliceMs;
    if (deadline != 0) {
      const std::uint64_t now = HostMonotonicMs();
      if (now >= deadline) {
        result = ERROR_TIMEOUT;
        break;
      }
      waitMs = static_cast<int>(std::min<std::uint64_t>(kSliceMs, deadline - now));
    }
    pollfd pf{s->fd, POLLOUT, 0};
    ::poll(&pf, 1, waitMs);
  }
  if (result == ERROR_SUCCESS && s->listening.load()) {
    bool tell;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      tell = (s->mask & EV_TXEMPTY) != 0;
      if (tell) s->txEmpty = true;
    }
    if (tell) s->Wake();
  }
  return impl_->lastError = result;
}

std::uint32_t SerialPort::Purge(std::uint32_t flags) {
  auto s = impl_->Current();
  if (!s) return impl_->lastError = ERROR_INVALID_HANDLE;
  std::shared_lock<std::shared_mutex> ops(s->opLock);
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->fd < 0) return impl_->lastError = ERROR_INVALID_HANDLE;
  if (flags & PURGE_RXCLEAR) {
    if (s->isTerminal) ::tcflush(s->fd, TCIFLUSH);
    s->ClearQueue();
    s->flagEvents = 0;
    s->rxEvent = false;
  }
  if ((flags & PURGE_TXCLEAR) && s->isTerminal) ::tcflush(s->fd, TCOFLUSH);
  if (flags & PURGE_RXABORT) ++s->rxAbort;
  if (flags & PURGE_TXABORT) ++s->txAbort;
  s->cv.notify_all();
  return impl_->lastError = ERROR_SUCCESS;
}

}  // namespace platform

/*
 * Plays the far end of a serial line through a pseudo-terminal whose terminal side is linked under
 * a device name for a client to open. Open makes the pair, sets raw mode and puts the link in
 * place; Close undoes this. Reads go through a shared buffer that Fill tops up from the
 * non-blocking master, while writes go straight to it. Reading and writing have separate mutexes,
 * so a waiting read does not hold up a write.
 */
#include "sim/common/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/root.h"

namespace sim {
namespace {

std::uint64_t DeadlineAfter(int timeoutMs) { return platform::HostMonotonicMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0)); }

// The cap keeps the value within poll's int. Longer waits still work, because callers loop and ask
// again; 0 means the deadline has passed.
int RemainingMs(std::uint64_t deadlineMs) {
  std::uint64_t now = platform::HostMonotonicMs();
  if (now >= deadlineMs) return 0;
  return static_cast<int>(std::min<std::uint64_t>(deadlineMs - now, 1000000));
}

// Reads errno, so it has to run before any clean-up call that could change it.
void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

// Without raw mode the terminal would echo the peer's own bytes back to it, translate line ends
// and hold input until a line is complete.
bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IMAXBEL | IUTF8);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

PtyPeer::~PtyPeer() { Close(); }

bool PtyPeer::Open(std::string_view name, std::string* error) {
  if (IsOpen()) {
    if (error) *error = "peer already open";
    return false;
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    SetError(error, "posix_openpt");
    return false;
  }
  char path[128] = {};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
    SetError(error, "pseudo-terminal set-up");
    ::close(master);
    return false;
  }
  // Kept open until Close, so that the master sees no hang-up when a client closes the terminal,
  // and the raw settings last from one client to the next.
  int hold = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (hold < 0) {
    SetError(error, std::string("open ") + path);
    ::close(master);
    return false;
  }
  if (!MakeRaw(hold)) {
    SetError(error, "raw mode");
    ::close(hold);
    ::close(master);
    return false;
  }
  int flags = fcntl(master, F_GETFL);
  // Non-blocking reads and writes leave the waiting to poll, which is how timeouts are kept.
  fcntl(master, F_SETFL, flags | O_NONBLOCK);

  // The link is made under a temporary name and renamed over the real one, so
  // a stale link is replaced at once and a client never sees a missing entry.
  std::string link = platform::DevPath(name);
  // The process id keeps simulators in different processes from using the same temporary name.
  std::string temp = link + ".pty" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (::symlink(path, temp.c_str()) != 0 || ::rename(temp.c_str(), link.c_str()) != 0) {
    SetError(error, "link " + link);
    ::unlink(temp.c_str());
    ::close(hold);
    ::close(master);
    return false;
  }
  // Members are set only after the last step that can fail; until then each error path closes the
  // local descriptors itself.
  master_ = master;
  terminalHold_ = hold;
  name_ = std::string(name);
  terminal_ = path;
  link_ = link;
  {
    std::lock_guard<std::mutex> lock(readMutex_);
    buffered_.clear();
  }
  return true;
}

void PtyPeer::Close() {
  if (!IsOpen()) return;
  // Another peer may have taken the name since; its link stays.
  std::vector<char> target(terminal_.size() + 2);
  // The spare room exposes a longer target: with "/dev/pts/1" as ours, "/dev/pts/12" reads as 11
  // characters, not as a cut-off match of 10.
  ssize_t len = ::readlink(link_.c_str(), target.data(), target.size());
  if (len == static_cast<ssize_t>(terminal_.size()) && terminal_.compare(0, terminal_.size(), target.data(), len) == 0) {
    ::unlink(link_.c_str());
  }
  {
    // Taking both mutexes waits for calls in progress, so no descriptor is closed under a running
    // read or write.
    std::lock_guard<std::mutex> wlock(writeMutex_);
    std::lock_guard<std::mutex> rlock(readMutex_);
    ::close(terminalHold_);
    ::close(master_);
    terminalHold_ = -1;
    master_ = -1;
    buffered_.clear();
  }
}

// The caller must hold readMutex_. It reads before looking at the deadline, so a timeout of 0
// still fetches bytes already waiting. True means that at least one byte was added.
bool PtyPeer::Fill(std::uint64_t deadlineMs) {
  if (master_ < 0) return false;
  for (;;) {
    char chunk[4096];
    ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got > 0) {
      buffered_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    int wait = RemainingMs(deadlineMs);
    if (wait == 0) return false;
    pollfd p{master_, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
    // A hang-up with input still pending is no end yet; the loop goes on to read what is left.
    if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) return false;
  }
}

std::size_t PtyPeer::TakeBuffered(void* buffer, std::size_t n) {
  std::size_t take = std::min(n, buffered_.size());
  std::memcpy(buffer, buffered_.data(), take);
  buffered_.erase(0, take);
  return take;
}

std::size_t PtyPeer::Available() {
  std::lock_guard<std::mutex> lock(readMutex_);
  if (master_ < 0) return 0;
  int pending = 0;
  if (::ioctl(master_, FIONREAD, &pending) != 0) pending = 0;
  return buffered_.size() + static_cast<std::size_t>(std::max(pending, 0));
}

std::size_t PtyPeer::Read(void* buffer, std::size_t n, int timeoutMs) {
  if (n == 0) return 0;
  std::lock_guard<std::mutex> lock(readMutex_);
  // Waits only when nothing is buffered, so the result may be shorter than n; 0 means timeout,
  // error or a closed peer.
  if (buffered_.empty()) {
    Fill(DeadlineAfter(timeoutMs));
  }
  return TakeBuffered(buffer, n);
}

std::string PtyPeer::ReadSome(std::size_t max, int timeoutMs) {
  std::string out(max, '\0');
  // Read takes readMutex_ itself, so this method must not hold it.
  out.resize(Read(out.data(), max, timeoutMs));
  return out;
}

std::string PtyPeer::ReadUntil(std::uint8_t terminator, int timeoutMs, std::size_t max) {
  std::uint64_t deadline = DeadlineAfter(timeoutMs);
  std::lock_guard<std::mutex> lock(readMutex_);
  // Remembers how far the search got, so bytes already checked are not looked at again after each
  // Fill.
  std::size_t scanned = 0;
  for (;;) {
    std::size_t limit = std::min(buffered_.size(), max);
    for (; scanned < limit; ++scanned) {
      if (static_cast<std::uint8_t>(buffered_[scanned]) == terminator) {
        std::string out = buffered_.substr(0, scanned + 1);
        buffered_.erase(0, scanned + 1);
        return out;
      }
    }
    if (scanned >= max || !Fill(deadline)) break;
  }
  // No terminator came in time or within max: the bytes so far are handed out and leave the
  // buffer, so callers should check the last byte.
  std::size_t take = std::min(buffered_.size(), max);
  std::string out = buffered_.substr(0, take);
  buffered_.erase(0, take);
  return out;
}

std::string PtyPeer::ReadExactly(std::size_t n, int timeoutMs) {
  std::uint64_t deadline = DeadlineAfter(timeoutMs);
  std::lock_guard<std::mutex> lock(readMutex_);
  // On timeout or error the loop ends early and a shorter string is returned.
  while (buffered_.size() < n && Fill(deadline)) {
  }
  std::size_t take = std::min(buffered_.size(), n);
  std::string out = buffered_.substr(0, take);
  buffered_.erase(0, take);
  return out;
}

void PtyPeer::DiscardInput() {
  std::lock_guard<std::mutex> lock(readMutex_);
  buffered_.clear();
  if (master_ < 0) return;
  char chunk[4096];
  // Ends when the non-blocking read finds nothing more.
  while (::read(master_, chunk, sizeof chunk) > 0) {
  }
}

// The timeout covers the whole block, not each piece. False can come after part of the data has
// already gone out.
bool PtyPeer::Write(const void* data, std::size_t n, int timeoutMs) {
  std::uint64_t deadline = DeadlineAfter(timeoutMs);
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (master_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = ::write(master_, p, n);
    if (put > 0) {
      p += put;
      n -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    int wait = RemainingMs(deadline);
    if (wait == 0) return false;
    pollfd pf{master_, POLLOUT, 0};
    if (::poll(&pf, 1, wait) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace sim

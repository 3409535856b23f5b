/*
 * Wraps loopback TCP calls and turns socket readiness into callbacks. AsyncSelect starts a
 * detached watcher thread that polls one socket and calls notify; after a callback the watcher
 * stays quiet until Accept or Receive on that socket rearms it. A mutex-guarded table ties these
 * calls together by descriptor number, and Close ends the watcher before it gives the descriptor
 * back for reuse. Calls that fail through Fail keep errno in a per-thread slot, so LastSocketError
 * must be asked on the thread that made the call.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"

namespace platform::net {
namespace {

thread_local int gLastError = 0;

// The -1 doubles as kInvalidSocket, and the bool calls write Fail() == 0 to save errno and yield
// false in one expression. Call it before anything else can change errno.
int Fail() {
  gLastError = errno;
  return -1;
}

// One watcher per socket; replaced or ended by the next AsyncSelect.
struct Watch {
  std::atomic<bool> stop{false};
  // Starts true so the first event is reported without a prior accept or receive.
  std::atomic<bool> rearm{true};
  // The watcher's end, so that a close waits until it no longer touches the
  // socket: a descriptor closed under a poll or a peek may already be
  // another socket's by the time the watcher looks at it.
  std::mutex m;
  std::condition_variable ended;
  bool done = false;
  std::thread::id thread;
};
std::mutex gWatchMutex;
std::map<Socket, std::shared_ptr<Watch>> gWatches;

// The wait comes after gWatchMutex is released: a callback still running may call Accept or
// Receive, which take that mutex in Rearm, and could otherwise never finish. The local shared_ptr
// keeps the Watch alive once its table entry is gone.
void EndWatch(Socket s) {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> lock(gWatchMutex);
    auto it = gWatches.find(s);
    if (it == gWatches.end()) return;
    watch = it->second;
    watch->stop = true;
    gWatches.erase(it);
  }
  std::unique_lock<std::mutex> lock(watch->m);
  // A notification that closes its own socket runs on the watcher itself.
  if (watch->thread == std::this_thread::get_id()) return;
  watch->ended.wait(lock, [&] { return watch->done; });
}

void Rearm(Socket s) {
  std::lock_guard<std::mutex> lock(gWatchMutex);
  auto it = gWatches.find(s);
  if (it != gWatches.end()) it->second->rearm = true;
}

bool IsListening(Socket s) {
  int value = 0;
  socklen_t len = sizeof value;
  return getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &value, &len) == 0 && value;
}

}  // namespace

int Startup(std::uint16_t /*requested*/, std::uint16_t* version) {
  if (version) *version = 0x0202;
  return 0;
}

int Cleanup() { return 0; }

Socket TcpSocket() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail();
  return s;
}

bool BindLoopback(Socket s, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fail() == 0;
  return true;
}

bool Listen(Socket s, int backlog) { return ::listen(s, backlog) == 0 || Fail() == 0; }

Socket Accept(Socket s, std::string* peer) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  const int c = ::accept4(s, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  // Rearmed on failure too, or a client that left before the accept would keep the watcher silent
  // about the next one.
  Rearm(s);
  if (c < 0) return Fail();
  if (peer) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    *peer = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
  }
  return c;
}

int Receive(Socket s, void* buffer, std::size_t n, bool wait) {
  const ssize_t got = ::recv(s, buffer, n, wait ? 0 : MSG_DONTWAIT);
  Rearm(s);
  if (got < 0) return Fail();
  return static_cast<int>(got);
}

int Send(Socket s, const void* data, std::size_t n) {
  const ssize_t sent = ::send(s, data, n, MSG_NOSIGNAL);
  if (sent < 0) return Fail();
  return static_cast<int>(sent);
}

bool SendAllWithin(Socket s, const void* data, std::size_t n, int timeoutMs) {
  const auto* bytes = static_cast<const char*>(data);
  // A negative timeout counts as 0. The deadline is looked at only after a send would have
  // blocked, so with 0 the bytes that fit still go out before ETIMEDOUT is reported.
  const std::uint64_t deadline = HostMonotonicMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  std::size_t at = 0;
  while (at < n) {
    // Never blocks: the wait is the poll's, bounded by what is left.
    const ssize_t sent = ::send(s, bytes + at, n - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      at += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      Fail();
      return false;
    }
    const std::uint64_t now = HostMonotonicMs();
    if (now >= deadline) {
      errno = ETIMEDOUT;
      Fail();
      return false;
    }
    pollfd p{s, POLLOUT, 0};
    // A timeout, an interruption or a hang-up all lead back to the send above, which makes
    // progress, reports the real error or meets the deadline check.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, INT_MAX)));
    if (ready < 0 && errno != EINTR) {
      Fail();
      return false;
    }
  }
  return true;
}

void Close(Socket s) {
  if (s < 0) return;
  EndWatch(s);
  // A watcher still polling holds the socket open past close(); shutdown
  // stops a listening socket taking connections at once.
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

int LastSocketError() { return gLastError; }

std::uint16_t LocalPort(Socket s) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

Socket ConnectLoopback(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Fail();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved before the close, which may set errno itself.
    Fail();
    ::close(s);
    return kInvalidSocket;
  }
  return s;
}

// The earlier watcher is ended first, whatever the new arguments are, so a mask of 0 cancels and
// an empty notify with a non-zero mask returns false with the old watch already gone.
bool AsyncSelect(Socket s, Notify notify, std::uint32_t mask) {
  if (s < 0) return false;
  EndWatch(s);
  if (mask == 0) return true;
  if (!notify) return false;
  auto watch = std::make_shared<Watch>();
  {
    std::lock_guard<std::mutex> lock(gWatchMutex);
    gWatches[s] = watch;
  }
  std::thread([s, watch, notify = std::move(notify), mask] {
    {
      std::lock_guard<std::mutex> lock(watch->m);
      watch->thread = std::this_thread::get_id();
    }
    const bool listening = IsListening(s);
    while (!watch->stop) {
      pollfd p{s, POLLIN, 0};
      // The 50 ms limit bounds how long a stop goes unnoticed on an idle socket, and so how long
      // EndWatch waits for it.
      const int r = ::poll(&p, 1, 50);
      if (watch->stop) break;
      if (r <= 0 || !watch->rearm) continue;
      std::uint32_t event;
      if (listening) {
        event = FD_ACCEPT;
      } else {
        char probe;
        // The peek leaves the byte queued for Receive. Zero bytes mean that the peer closed.
        const ssize_t n = ::recv(s, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        event = n == 0 || (p.revents & (POLLHUP | POLLERR)) ? FD_CLOSE : FD_READ;
      }
      if (!(mask & event)) continue;
      // Cleared before the callback: a Receive or Accept inside notify sets it again, and clearing
      // it afterwards would lose that.
      watch->rearm = false;
      notify(s, event, 0);
    }
    // Set under the mutex EndWatch waits with, so the wake-up cannot be missed. The thread does
    // not touch the socket after this.
    std::lock_guard<std::mutex> lock(watch->m);
    watch->done = true;
    watch->ended.notify_all();
  }).detach();
  return true;
}

}  // namespace platform::net

#include "sim/remote/remote_api_host.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/heap.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/fs/path.h"
#include "platform/net/socket.h"
#include "platform/registry/registry.h"

namespace sim::remote {

namespace {

constexpr char16_t kLibraryPath[] = u"\\Windows\\Lunetra.dll";
// How long a request may take to arrive whole once its length came.
constexpr int kRequestBodyTimeoutMs = 5000;

bool PcCallsAdmitted() {
  platform::RegistryKey key;
  if (key.Open(u"Security\\Policies\\Policies", platform::RegistryKey::Access::Read) != platform::ERROR_SUCCESS) {
    return false;
  }
  std::uint32_t value = 0;
  return key.QueryDword(u"00001001", &value) == platform::ERROR_SUCCESS && value == 1;
}

void Debug(const std::string& line) { platform::DebugOutA("remote-api-host: " + line + "\n"); }

// A reply the caller does not take within the idle time closes it, as
// silence does: a caller that sends requests and never reads would hold its
// place (and its thread) for good, and enough of them every other caller
// out. timeoutMs 0 sends only what fits at once.
bool SendReply(int fd, const Reply& reply, int timeoutMs) {
  const std::string bytes = EncodeReply(reply);
  if (platform::net::SendAllWithin(fd, bytes.data(), bytes.size(), timeoutMs)) return true;
  if (platform::net::LastSocketError() == ETIMEDOUT && timeoutMs > 0) {
    Debug(platform::Format("closed a connection that took no reply within %d ms", timeoutMs));
  }
  return false;
}

// The n bytes, all of them within timeoutMs (a deadline, so bytes that
// trickle in one by one cannot stretch it).
bool ReadWithin(int fd, char* out, std::size_t n, int timeoutMs) {
  const std::uint64_t deadline = platform::HostMonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  std::size_t got = 0;
  while (got < n) {
    const std::uint64_t now = platform::HostMonotonicMs();
    if (now >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(deadline - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

bool RemoteApiHost::Start() {
  socketPath_ = platform::DevPath(kSocketEntry);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  ::unlink(socketPath_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  // Owner-only before anyone can connect: listen comes after the chmod.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void RemoteApiHost::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  ::unlink(socketPath_.c_str());
  std::list<Connection> connections;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (Connection& c : connections_) ::shutdown(c.fd, SHUT_RDWR);
    connections.swap(connections_);
  }
  for (Connection& c : connections) {
    if (c.thread.joinable()) c.thread.join();
    ::close(c.fd);
  }
}

void RemoteApiHost::AcceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The waiting client stays queued; retrying at once would spin.
        Debug(platform::Format("cannot accept a connection: %s", std::strerror(errno)));
        ::poll(nullptr, 0, kAcceptBackoffMs);
        continue;
      }
      return;
    }
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    // Connections that ended are joined here, so a long-running host does
    // not keep one finished thread per client.
    std::size_t live = 0;
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->fd < 0) {
        it->thread.join();
        it = connections_.erase(it);
      } else {
        ++live;
        ++it;
      }
    }
    if (live >= kMaxConnections) {
      Debug(platform::Format("refused a connection: %zu are served already", live));
      // Never waited for: the acceptor serves every caller.
      SendReply(fd, {Status::Refused, {}}, 0);
      ::close(fd);
      continue;
    }
    connections_.push_back({fd, std::thread()});
    Connection* c = &connections_.back();
    c->thread = std::thread([this, c, fd] {
      ServeConnection(fd);
      std::lock_guard<std::mutex> done(connectionsMutex_);
      if (!stopping_) {
        ::close(fd);
        c->fd = -1;
      }
    });
  }
}

void RemoteApiHost::ServeConnection(int fd) {
  for (;;) {
    // A caller that says nothing would hold one of the served places for
    // good, and kMaxConnections of them would shut every other caller out.
    char head[4];
    if (!ReadWithin(fd, head, sizeof head, idleTimeoutMs_.load())) {
      Debug(platform::Format("closed a connection that sent no whole length within %d ms", idleTimeoutMs_.load()));
      return;
    }
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])) << (8 * i);
    std::string request(n <= kMaxRequestBytes ? n : 0, '\0');
    if (n > kMaxRequestBytes) {
      Debug(platform::Format("refused a request of %u bytes (at most %u)", n, kMaxRequestBytes));
      SendReply(fd, {Status::Refused, {}}, idleTimeoutMs_.load());
      return;
    }
    if (!ReadWithin(fd, request.data(), n, kRequestBodyTimeoutMs)) {
      Debug(platform::Format("refused a request announced as %u bytes: fewer arrived", n));
      SendReply(fd, {Status::Refused, {}}, idleTimeoutMs_.load());
      return;
    }
    if (!SendReply(fd, Serve(request), idleTimeoutMs_.load())) return;
  }
}

RemoteApiHost::Entry RemoteApiHost::CurrentEntry() {
  const auto path = platform::MapPath(kLibraryPath);
  struct stat st;
  if (!path || ::stat(path->c_str(), &st) != 0) {
    Debug("library \\Windows\\Lunetra.dll is missing");
    entry_ = nullptr;
    loaded_ = {};
    return nullptr;
  }
  const FileIdentity now{st.st_dev, st.st_ino, st.st_size,
                         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  if (entry_ != nullptr && now == loaded_) return entry_;

  entry_ = nullptr;
  loaded_ = now;
  // A private copy per load: the loader would hand back the mapping it
  // already holds for an unchanged path name.
  const std::string copy = platform::DevPath(platform::Format(".remote-api-lib-%d-%u.so", getpid(), ++loads_));
  std::error_code ec;
  std::filesystem::copy_file(*path, copy, std::filesystem::copy_options::overwrite_existing, ec);
  void* handle = ec ? nullptr : ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  const char* why = handle == nullptr ? ::dlerror() : nullptr;
  ::unlink(copy.c_str());
  if (handle == nullptr) {
    Debug(std::string("library \\Windows\\Lunetra.dll does not load: ") + (why ? why : "copy failed"));
    return nullptr;
  }
  entry_ = reinterpret_cast<Entry>(::dlsym(handle, "elaboraMessaggio"));
  if (entry_ == nullptr) Debug("library \\Windows\\Lunetra.dll has no export elaboraMessaggio");
  ::dlclose(handle);  // RTLD_NODELETE keeps it mapped
  return entry_;
}

Reply RemoteApiHost::Serve(std::string_view request) {
  if (!PcCallsAdmitted()) {
    Debug("refused a request: PC calls are not admitted (Security\\Policies\\Policies 00001001 is not 1)");
    return {Status::Refused, {}};
  }
  std::lock_guard<std::mutex> lock(callMutex_);
  const Entry entry = CurrentEntry();
  if (entry == nullptr) return {Status::Refused, {}};
  std::uint32_t size = 0;
  std::uint8_t* block = nullptr;
  entry(static_cast<std::uint32_t>(request.size()), reinterpret_cast<const std::uint8_t*>(request.data()), &size,
        &block, nullptr);
  Reply reply{Status::Empty, {}};
  if (block != nullptr) {
    reply = {Status::Served, std::string(reinterpret_cast<const char*>(block), size)};
    platform::LocalFree(block);
  }
  return reply;
}

}  // namespace sim::remote

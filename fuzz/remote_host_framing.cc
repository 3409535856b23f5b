// The remote-API host's length framing: the input is what one PC connection
// sends (length prefixes and request bodies, back to back), written to the
// host's socket and followed by the end of the connection; every reply the
// host sends back is read to the connection's end. PC calls are not admitted
// here, so each whole request is answered with a refusal and no library
// call: the bytes under test are the framing's, not the requests'.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sim/remote/remote_api_host.h"

namespace {

sim::remote::RemoteApiHost& Host() {
  static sim::remote::RemoteApiHost* host = [] {
    fuzz::DeviceRoot();
    auto* h = new sim::remote::RemoteApiHost();
    if (!h->Start()) __builtin_trap();
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Host().SocketPath();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) __builtin_trap();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) __builtin_trap();
  // The host reads while this writes: an input longer than the socket's
  // buffer never blocks for good, since a refusal ends the connection.
  std::size_t at = 0;
  while (at < size) {
    const ssize_t n = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char reply[4096];
  std::size_t got = 0;
  for (ssize_t n; (n = ::recv(fd, reply, sizeof reply, 0)) > 0;) got += static_cast<std::size_t>(n);
  fuzz::Touch(&got, sizeof got);
  ::close(fd);
  return 0;
}

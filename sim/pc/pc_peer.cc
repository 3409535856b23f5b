/*
 * Frames requests, sends them over a Unix stream socket and reads back one checked answer. A
 * connection has to be made before bytes can move; Ask then runs a whole exchange by joining
 * RequestFrame, Send and ReadReply. ReadReply pulls the answer through ReadExactly under a single
 * deadline and ends with ReadAny to see that the line stays quiet. The socket descriptor is the
 * only state kept between calls, and it is -1 while closed.
 */
#include "sim/pc/pc_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/core/clock.h"

namespace sim::pc {

std::uint8_t FrameChecksum(const Bytes& headAndPayload) {
  // The sum starts with the frame's closing 0x0A, which callers leave out. For the payload 0x49
  // the bytes 01 05 49 sum to 89 with it, so the checksum is 167 (0xA7). The outer % 256 turns 256
  // into 0 when the sum is already a multiple of 256.
  unsigned sum = 0x0A;
  for (std::uint8_t b : headAndPayload) sum += b;
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

Bytes RequestFrame(const Bytes& payload) {
  // The one length byte holds the payload's size + 4: a longer payload would
  // wrap it and frame a different request (such frames are sent raw).
  if (payload.size() > 251) throw std::length_error("a request payload of more than 251 bytes has no short frame");
  Bytes frame;
  frame.reserve(payload.size() + 4);
  frame.push_back(0x01);
  frame.push_back(static_cast<std::uint8_t>(payload.size() + 4));
  frame.insert(frame.end(), payload.begin(), payload.end());
  // Type and length must already be in the frame, since the checksum covers them too.
  frame.push_back(FrameChecksum(frame));
  frame.push_back(0x0A);
  return frame;
}

PcPeer::~PcPeer() { Close(); }

bool PcPeer::Connect(const std::string& socketPath, std::string* error) {
  Close();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An equal size is refused as well, because the copy below needs room for the terminating zero.
  if (socketPath.size() >= sizeof(addr.sun_path)) {
    if (error) *error = "the socket path is too long: " + socketPath;
    return false;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    // The message is built before Close, which could overwrite errno.
    if (error) *error = "cannot connect to " + socketPath + ": " + std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

// Can be called repeatedly: the -1 keeps a descriptor from being closed twice.
void PcPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PcPeer::Send(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A stream socket may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL
    // makes a vanished peer an error return instead of a SIGPIPE that would end the process.
    const ssize_t w = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Appends to out as bytes arrive, so after a failure out keeps those that came.
bool PcPeer::ReadExactly(std::size_t n, std::uint64_t deadline, Bytes* out) {
  while (n > 0) {
    const std::uint64_t now = platform::HostMonotonicMs();
    if (now >= deadline) return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(deadline - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    std::uint8_t buffer[4096];
    // Asking for no more than n leaves later bytes in the socket, where ReadReply's final ReadAny
    // can find them.
    const ssize_t got = ::recv(fd_, buffer, n < sizeof buffer ? n : sizeof buffer, 0);
    if (got <= 0) return false;
    out->insert(out->end(), buffer, buffer + got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

Reply PcPeer::ReadReply(int timeoutMs) {
  Reply reply;
  // One deadline covers the acknowledge and the whole frame; the steps do not get timeoutMs each.
  const std::uint64_t deadline = platform::HostMonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  Bytes ack;
  if (!ReadExactly(1, deadline, &ack)) {
    reply.error = "no acknowledge (0x06) came within " + std::to_string(timeoutMs) + " ms";
    return reply;
  }
  if (ack[0] != 0x06) {
    reply.error = "the answer began with " + std::to_string(ack[0]) + " instead of the acknowledge 0x06";
    return reply;
  }
  Bytes& f = reply.frame;
  if (!ReadExactly(1, deadline, &f)) {
    reply.error = "no reply frame came after the acknowledge";
    return reply;
  }
  if (f[0] != 0x01 && f[0] != 0x02) {
    reply.error = "the reply frame has the type " + std::to_string(f[0]) + ", neither 1 nor 2";
    return reply;
  }
  reply.longFrame = f[0] == 0x02;
  // The bytes before the payload: the type and one or two length bytes.
  const std::size_t head = reply.longFrame ? 3 : 2;
  if (!ReadExactly(head - 1, deadline, &f)) {
    reply.error = "the reply frame ended inside its length";
    return reply;
  }
  const std::size_t length = reply.longFrame ? (f[1] | (f[2] << 8)) : f[1];
  // The length counts the whole frame, so the least is 4 for a short and 5 for a long one. This
  // check also keeps length - head from wrapping and the indexes length - 1 and length - 2 inside
  // the frame.
  if (length < head + 2) {
    reply.error = "the reply frame's length " + std::to_string(length) + " is shorter than a frame";
    return reply;
  }
  if (!ReadExactly(length - head, deadline, &f)) {
    reply.error = "the reply frame has fewer than its length of " + std::to_string(length) + " bytes";
    return reply;
  }
  if (f[length - 1] != 0x0A) {
    reply.error = "the reply frame does not end in 0x0A";
    return reply;
  }
  const Bytes summed(f.begin(), f.begin() + static_cast<long>(length - 2));
  if (FrameChecksum(summed) != f[length - 2]) {
    reply.error = "the reply frame's checksum " + std::to_string(f[length - 2]) + " should be " +
                  std::to_string(FrameChecksum(summed));
    return reply;
  }
  // Nothing may follow the frame's 0x0A.
  const Bytes extra = ReadAny(100);
  // A good reply takes up to 100 ms longer for this, outside timeoutMs, unless the other side
  // closes first.
  if (!extra.empty()) {
    reply.error = std::to_string(extra.size()) + " bytes came after the reply frame's 0x0A";
    return reply;
  }
  reply.payload.assign(f.begin() + static_cast<long>(head), f.begin() + static_cast<long>(length - 2));
  reply.ok = true;
  return reply;
}

Reply PcPeer::Ask(const Bytes& payload, int timeoutMs) {
  if (!Send(RequestFrame(payload))) {
    Reply r;
    r.error = "the request could not be sent";
    return r;
  }
  return ReadReply(timeoutMs);
}

// Collects until the deadline and does not return at the first bytes; only a closed connection or
// an error ends it sooner.
Bytes PcPeer::ReadAny(int timeoutMs) {
  Bytes out;
  const std::uint64_t deadline = platform::HostMonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    const std::uint64_t now = platform::HostMonotonicMs();
    if (now >= deadline) break;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(deadline - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

}  // namespace sim::pc

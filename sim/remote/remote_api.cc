/*
 * Frames remote-API messages, moves them over a local stream socket and converts bytes to and from
 * hex text. Call makes one connection per request: it writes the frame from EncodeRequest, reads a
 * five-byte head (status, then length), reads the body that head announces and closes the socket.
 * ReadExactly and WriteAll hide short transfers and interrupted system calls from it. No function
 * here keeps state between calls.
 */
#include "sim/remote/remote_api.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace sim::remote {

namespace {

void PutLength(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::uint32_t GetLength(const char* p) {
  std::uint32_t n = 0;
  // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over the higher
  // bytes. E8 03 00 00 gives 0xE8 + 0x03 * 256 = 1000.
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return n;
}

// Returns 0 to 15, or -1 for any other character. toupper needs the unsigned char cast, since a
// negative char is outside its domain.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeRequest(std::string_view bytes) {
  std::string out;
  PutLength(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
  return out;
}

std::string EncodeReply(const Reply& reply) {
  std::string out(1, static_cast<char>(reply.status));
  const bool served = reply.status == Status::Served;
  // Bytes held by a reply that is not Served are dropped, so Refused goes out as 02 00 00 00 00.
  PutLength(out, served ? static_cast<std::uint32_t>(reply.bytes.size()) : 0);
  if (served) out.append(reply.bytes);
  return out;
}

bool ReadExactly(int fd, char* out, std::size_t n) {
  std::size_t got = 0;
  // One recv may deliver only part of the data, so the loop asks for the rest. With n of 0 it
  // returns true without touching the socket, which is how a reply with an empty body succeeds in
  // Call.
  while (got < n) {
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t w = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    sent += static_cast<std::size_t>(w);
  }
  return true;
}

std::optional<Reply> Call(const std::string& socketPath, std::string_view request, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<Reply> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("cannot make a socket: ") + std::strerror(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The >= leaves room for the terminating NUL, which the memcpy below copies too.
  if (socketPath.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return fail("the socket path is too long: " + socketPath);
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved first because close may overwrite errno before strerror reads it.
    const int err = errno;
    ::close(fd);
    return fail("cannot connect to " + socketPath + ": " + std::strerror(err) +
                " (the remote-API host does not run on this device root)");
  }
  std::optional<Reply> reply;
  char head[5];
  // A host serving all the clients it may answers a new one with a refusal
  // and closes it unread, so sending can fail with the refusal waiting to
  // be read: the reply is read whether or not the request went out.
  (void)WriteAll(fd, EncodeRequest(request));
  if (ReadExactly(fd, head, sizeof head)) {
    Reply r;
    r.status = static_cast<Status>(head[0]);
    r.bytes.resize(GetLength(head + 1));
    if (r.bytes.size() <= (1u << 20) && ReadExactly(fd, r.bytes.data(), r.bytes.size())) reply = r;
  }
  ::close(fd);
  if (!reply) return fail("no answer from " + socketPath + ": the host closed the connection");
  return reply;
}

std::optional<std::string> ParseHex(std::string_view text) {
  std::string bytes;
  // The first digit of a pair waits here; -1 means none is waiting. Separators are skipped even
  // inside a pair, so "4 9" is one byte, 4 * 16 + 9 = 73.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == ',') continue;
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + d));
      high = -1;
    }
  }
  // A digit left without a partner rejects the whole text. Empty text passes and gives an empty
  // request, not nullopt.
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that both halves index kDigits within 0 to 15: EA splits into 14 and 10.
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace sim::remote

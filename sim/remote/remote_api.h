// The remote-API transport between a PC-side client and the remote-API host:
// a local stream socket, $KALVOR_ROOT/dev/remote-api (README.md here).
//
//   request: length N (4 bytes, low byte first, at most kMaxRequestBytes),
//            then N bytes
//   reply:   status (1 byte: Served 0, Empty 1, Refused 2), length M
//            (4 bytes, low byte first; 0 unless Served), then M bytes
//
// Pure helpers and a blocking client; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim::remote {

constexpr std::uint32_t kMaxRequestBytes = 4096;
constexpr char kSocketEntry[] = "remote-api";

enum class Status : std::uint8_t { Served = 0, Empty = 1, Refused = 2 };

struct Reply {
  Status status = Status::Refused;
  std::string bytes;
};

std::string EncodeRequest(std::string_view bytes);
std::string EncodeReply(const Reply& reply);

// Sends one request on a new connection to the socket at `socketPath` and
// reads the whole reply; nullopt when the host cannot be reached or the
// connection ends before a whole reply, with the reason in *why (which of
// the two, and the system's error).
std::optional<Reply> Call(const std::string& socketPath, std::string_view request, std::string* why = nullptr);

// "01 06 49" or "010649" (blanks anywhere) to bytes; nullopt for anything
// that is not pairs of hexadecimal digits.
std::optional<std::string> ParseHex(std::string_view text);
// Bytes as upper-case hex pairs separated by blanks.
std::string ToHex(std::string_view bytes);

// Reads exactly n bytes from a stream socket; false at its end or an error.
bool ReadExactly(int fd, char* out, std::size_t n);
// Writes all bytes without raising SIGPIPE; false when the peer is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace sim::remote

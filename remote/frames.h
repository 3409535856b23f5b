// Requests a PC application sends through the remote-API service, and the
// reply frames that go back. Pure functions over bytes.
//
// Request kinds, by the first input byte:
//   'A' (0x41) end the main program      reply "Q57", no frame
//   'B' (0x42) start the main program    no reply
//   'C' (0x43) start the updater         no reply
//   0x01       framed command request    short or long frame (or none)
//   0x02       customer insert request   short frame
//   0x15, any other byte, no byte at all  no reply
//
// Framed command request:
//   +0 0x01  +1 L  +2 payload (L - 4 bytes: command byte, parameters)
//   +L-2 two bytes that are never examined (no checksum test on requests)
// Only bytes that arrived are read: the payload is min(L - 4, size - 2)
// bytes, none when L <= 4 or the length byte is missing.
//
// Customer insert request:
//   +0 0x02  +1..3 -  +4 command (0xCA)  +5 list type  +6 -  +7 count
//   +8 -  +9 names, 24 bytes each
//
// Short reply frame, payload of n <= 251 bytes (n + 6 bytes):
//   06 01 L=n+4 payload... checksum 0A 04
// Long reply frame, payload of n <= 2041 bytes (n + 7 bytes):
//   06 02 Llow Lhigh (L = n + 5) payload... checksum 0A 04
// Checksum: S = type + 0x0A + low byte of L + every payload byte; the
// checksum is (256 - S mod 256) mod 256. The leading 06, the trailing 04 and
// the long frame's high length byte are not summed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lunetra {

enum class RequestKind { None, EndMainProgram, StartMainProgram, StartUpdater, Command, Insert };

// None for an empty input, 0x15 and every byte not in the table above.
RequestKind KindOf(const std::uint8_t* input, std::size_t size);

// The framed request's payload size as the input holds it (at most 251).
std::size_t FramedPayloadSize(const std::uint8_t* input, std::size_t size);

constexpr std::size_t kMaxShortPayload = 251;
constexpr std::size_t kMaxLongPayload = 2041;
constexpr std::size_t kFrameBufferSize = 2048;

enum class FrameKind { Short, Long };

std::uint8_t FrameChecksum(std::uint8_t type, std::uint8_t lengthLow, const std::uint8_t* payload,
                           std::size_t n);

// Write the frame into `frame` (room for n + 7 bytes) and return its length:
// n + 6 for the short frame, n + 7 for the long one. The caller keeps n
// within kMaxShortPayload or kMaxLongPayload.
std::size_t BuildShortReply(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame);
std::size_t BuildLongReply(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame);

// The reply block for a frame of this kind around n payload bytes: the short
// frame's block is its n + 6 bytes; the long frame's block is one byte longer
// than its n + 7 bytes, that byte staying 0.
std::size_t ReplyBlockSize(FrameKind kind, std::size_t n);
std::size_t ReplySize(FrameKind kind, std::size_t n);

}  // namespace lunetra

/*
 * Classifies request bytes and lays out reply frames, keeping no state between calls. KindOf looks
 * at the first byte alone, and FramedPayloadSize limits a request's payload to what arrived. The
 * two builders place the payload behind a header and take the byte after it from FrameChecksum;
 * neither tests n or the room in the output.
 */
#include "remote/frames.h"

#include <algorithm>

namespace lunetra {

namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEnd = 0x04;
constexpr std::uint8_t kShortType = 0x01;
constexpr std::uint8_t kLongType = 0x02;

struct KindRow {
  std::uint8_t first;
  RequestKind kind;
};
constexpr KindRow kKinds[] = {
    {0x41, RequestKind::EndMainProgram}, {0x42, RequestKind::StartMainProgram},
    {0x43, RequestKind::StartUpdater},   {0x01, RequestKind::Command},
    {0x02, RequestKind::Insert},
};

}  // namespace

RequestKind KindOf(const std::uint8_t* input, std::size_t size) {
  if (size == 0 || input == nullptr) return RequestKind::None;
  for (const KindRow& row : kKinds) {
    if (row.first == input[0]) return row.kind;
  }
  return RequestKind::None;
}

// The length byte is at most 255, so the result never exceeds 251. With L = 10 and only 5 bytes
// received, min(6, 3) gives 3.
std::size_t FramedPayloadSize(const std::uint8_t* input, std::size_t size) {
  if (size < 2) return 0;
  std::size_t length = input[1];
  if (length <= 4) return 0;
  return std::min(length - 4, size - 2);
}

// One payload byte 0x10 in a short frame has L = 5: 1 + 10 + 5 + 16 = 32, so the checksum is 224
// (0xE0). The outer modulo turns 256 into 0 when the sum is a multiple of 256.
std::uint8_t FrameChecksum(std::uint8_t type, std::uint8_t lengthLow, const std::uint8_t* payload,
                           std::size_t n) {
  unsigned sum = type + kLineFeed + lengthLow;
  for (std::size_t i = 0; i < n; ++i) sum += payload[i];
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::size_t BuildShortReply(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame) {
  // The limit of 251 comes from this byte: 251 + 4 = 255, and one more would wrap to 0.
  const auto length = static_cast<std::uint8_t>(n + 4);
  frame[0] = kAck;
  frame[1] = kShortType;
  frame[2] = length;
  std::copy(payload, payload + n, frame + 3);
  frame[3 + n] = FrameChecksum(kShortType, length, payload, n);
  frame[4 + n] = kLineFeed;
  frame[5 + n] = kEnd;
  return n + 6;
}

std::size_t BuildLongReply(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame) {
  const auto length = static_cast<std::uint16_t>(n + 5);
  const auto low = static_cast<std::uint8_t>(length & 0xFF);
  frame[0] = kAck;
  frame[1] = kLongType;
  frame[2] = low;
  frame[3] = static_cast<std::uint8_t>(length >> 8);
  std::copy(payload, payload + n, frame + 4);
  frame[4 + n] = FrameChecksum(kLongType, low, payload, n);
  frame[5 + n] = kLineFeed;
  frame[6 + n] = kEnd;
  return n + 7;
}

std::size_t ReplyBlockSize(FrameKind kind, std::size_t n) { return kind == FrameKind::Short ? n + 6 : n + 8; }

std::size_t ReplySize(FrameKind kind, std::size_t n) { return kind == FrameKind::Short ? n + 6 : n + 7; }

}  // namespace lunetra

// The PC data link: a PC application asks over the Bluetooth module for the
// tester's identity, its customers and their stored measurements.
//
//   request:  0x01, L, command, arguments..., checksum, 0x0A   (L = payload + 4)
//   reply:    the byte 0x06, then 50 ms later one frame:
//             short  0x01, L, payload, checksum, 0x0A          (L = n + 4)
//             long   0x02, L low, L high, payload, checksum, 0x0A (L = n + 5)
//
// The checksum completes type + 0x0A + every length byte + every payload
// byte to a multiple of 256 (0 rather than 256). A request's checksum is
// not examined (PC applications differ in what they send there). A type 0x02
// frame is recognised and never answered; any other type is no request.
//
// Peer lengths are checked: a request's payload is taken from this read's
// bytes only, at most L - 4 and at most 127 bytes, into a cleared buffer; no
// reply carries bytes of an earlier request, and reply lists are capped so
// their length fields hold (251 ids, 1021 counters, blobs up to 2042 bytes).
//
// Pure functions except Dispatch and IdentityRecord::FromSettings, which read
// the results database. Safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace instrument {

inline constexpr std::size_t kPcBufferSize = 2048;
inline constexpr std::size_t kPcMaxRequestPayload = 127;
inline constexpr std::size_t kPcMaxShortPayload = 251;   // L = n + 4 fits one byte
inline constexpr std::size_t kPcMaxLongPayload = 2042;   // frame and its 0x04 fit the buffer
inline constexpr std::size_t kPcMaxCustomerIds = 251;
inline constexpr std::size_t kPcMaxCounters = 1021;
inline constexpr std::size_t kPcHeaderReplySize = 300;
inline constexpr std::uint8_t kPcAck = 0x06;
inline constexpr std::uint32_t kPcReplyDelayMs = 50;

enum PcCommandByte : std::uint8_t {
  kPcIdentity = 0x49,
  kPcCustomerIds = 0xB3,
  kPcCustomerName = 0xB4,
  kPcCounters = 0xC5,
  kPcHeader = 0xC6,
  kPcData = 0xC7,
  kPcCount = 0xC8,
};

// The 36-byte payload of the identity command.
struct IdentityRecord {
  std::array<std::uint8_t, 36> bytes{};

  // "MELKRIS3", the tester text in 8 bytes over "12345678", the firmware
  // text in 14 bytes over "00000000000000", "10624" and 0. A text shorter
  // than its field is followed by one zero byte; a longer one is cut. No
  // text (no row) leaves the initial text whole.
  static IdentityRecord Make(const std::optional<std::string>& tester, const std::optional<std::string>& firmware);
  // From the settings: 70 (72 when 70 has no row) and 71.
  static IdentityRecord FromSettings();
};

// A request's payload: command byte, then its arguments; bytes that did not
// arrive read 0.
struct PcRequest {
  std::array<std::uint8_t, kPcMaxRequestPayload> payload{};
  std::size_t length = 0;  // 0: the frame carried no command byte
};

// What Dispatch answers: nothing (unknown or missing command), or a payload
// for the short or the long frame.
struct PcReply {
  bool send = false;
  bool longFrame = false;
  std::vector<std::uint8_t> payload;
};

class PcLinkCommand {
 public:
  // The n bytes of one read. True for a type 0x01 request, whose payload
  // (at most L - 4 bytes, at most 127, never beyond the n bytes) goes to
  // *request, cleared first. False for type 0x02 and any other type.
  static bool UnpackRequest(const std::uint8_t* received, std::size_t n, PcRequest* request);
  // The length L of the whole request frame at the start of the n bytes:
  // type 0x01, L of at least 4 and at most n, and its last byte 0x0A; its
  // checksum byte is not examined. 0 when the bytes start no whole frame
  // (noise, a frame cut short or damaged), which the link drops unanswered.
  static std::size_t WholeRequestLength(const std::uint8_t* received, std::size_t n);
  // Whether the n bytes could be the start of a request that more bytes
  // would complete: 0x01 alone, or 0x01 and an L of at least 4 beyond n.
  static bool StartsRequest(const std::uint8_t* received, std::size_t n);
  // Answers a request from the results database; writes the command's debug
  // name first. Returns true when the reply needs the long frame.
  static bool Dispatch(const PcRequest& request, PcReply* reply);
  // Lay out a frame in `frame` (kPcBufferSize bytes) and store 0x04 after
  // its 0x0A; return L, the count of bytes to write. The payload is at most
  // kPcMaxShortPayload (short) or kPcMaxLongPayload (long) bytes.
  static std::size_t BuildShortFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame);
  static std::size_t BuildLongFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame);
  // Swaps the two bytes of every 16-bit unit in [start, end).
  static void SwapTextByteOrder(std::uint8_t* buffer, std::size_t start, std::size_t end);
  // The checksum of a laid-out frame of L bytes (its checksum byte not read).
  static std::uint8_t Checksum(const std::uint8_t* frame, std::size_t length);
};

// Payload builders of the commands, from already read values.
std::vector<std::uint8_t> CustomerIdsPayload(const std::vector<int>& ids);
std::vector<std::uint8_t> CustomerNamePayload(std::u16string_view name);
std::vector<std::uint8_t> CountersPayload(const std::vector<int>& counters);
std::vector<std::uint8_t> HeaderPayload(const std::optional<std::string>& header);
std::vector<std::uint8_t> CountPayload(int count);

}  // namespace instrument

/*
 * Answers a PC's requests from the results database. The bytes of a read are judged by
 * WholeRequestLength and StartsRequest, and UnpackRequest copies the payload into a cleared
 * PcRequest. Dispatch then picks a payload builder by the command byte, fed through the read
 * functions that GetStoreReads hands out. BuildShortFrame or BuildLongFrame wraps the result. No
 * state is kept here between two requests.
 */
#include "instrument/pc_link.h"

#include <algorithm>
#include <cstring>

#include "platform/core/debug.h"
#include "instrument/store_reads.h"

namespace instrument {
namespace {

void Debug(std::string_view text) { platform::DebugOutA(text); }

// A text over the field's initial text: its characters, one zero byte when
// it is shorter than the field, the initial text after it; cut at the field.
void PutText(std::uint8_t* field, std::size_t size, const std::optional<std::string>& text) {
  // No value and an empty text differ: no value changes nothing, an empty text still puts a zero
  // byte at field[0]. "42" over "12345678" gives "42", 0, "45678".
  if (!text) return;
  const std::size_t n = std::min(text->size(), size);
  std::memcpy(field, text->data(), n);
  if (n < size) field[n] = 0;
}

// Low byte first: 0x1234 goes out as 34 12. Bits above the lowest 16 are dropped, and -1 becomes
// FF FF.
void PutLe16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Arguments 1 and 2, low byte first, read as a signed 16-bit number: FF FF is -1. Arguments that
// did not arrive count as 0, because the payload was cleared.
int SignedCounter(const PcRequest& r) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(r.payload[1] | (r.payload[2] << 8)));
}

// The store's reads as the program handed them down; unset ones answer as an
// empty database.
template <class R, class F, class... A>
R Read(const F& read, R empty, A... args) {
  return read ? read(args...) : empty;
}

}  // namespace

IdentityRecord IdentityRecord::Make(const std::optional<std::string>& tester,
                                    const std::optional<std::string>& firmware) {
  IdentityRecord r;
  std::memcpy(r.bytes.data(), "MELKRIS3", 8);
  // The fields lie back to back at 0, 8, 16, 30 and 35, so 8 + 8 + 14 + 5 + 1 bytes fill the 36.
  // The initial texts must be in place before PutText, which leaves their tail standing.
  std::memcpy(r.bytes.data() + 8, "12345678", 8);
  std::memcpy(r.bytes.data() + 16, "00000000000000", 14);
  PutText(r.bytes.data() + 8, 8, tester);
  PutText(r.bytes.data() + 16, 14, firmware);
  std::memcpy(r.bytes.data() + 30, "10624", 5);
  r.bytes[35] = 0;
  return r;
}

IdentityRecord IdentityRecord::FromSettings() {
  const StoreReads reads = GetStoreReads();
  const auto setting = [&](int id) { return Read(reads.pcSettingText, std::optional<std::string>(), id); };
  std::optional<std::string> tester = setting(70);
  // Only a missing 70 falls back to 72; a 70 that is present but empty is kept.
  if (!tester) tester = setting(72);
  return Make(tester, setting(71));
}

bool PcLinkCommand::UnpackRequest(const std::uint8_t* received, std::size_t n, PcRequest* request) {
  *request = PcRequest{};
  if (n == 0 || received[0] != 0x01) return false;
  // A lone type byte has no length byte to read and counts as length 0, so it gives a request
  // without a command.
  const std::size_t frameLength = n > 1 ? received[1] : 0;
  if (frameLength <= 4) return true;  // no command byte
  std::size_t count = std::min(frameLength - 4, kPcMaxRequestPayload);
  // The length byte is the peer's claim, so the bytes that really came bound the copy too: L = 7
  // with only 4 bytes received gives min(3, 2) = 2, and the third payload byte stays 0.
  count = std::min(count, n > 2 ? n - 2 : 0);
  std::memcpy(request->payload.data(), received + 2, count);
  request->length = count;
  return true;
}

std::size_t PcLinkCommand::WholeRequestLength(const std::uint8_t* received, std::size_t n) {
  if (n < 4 || received[0] != 0x01) return 0;
  const std::size_t length = received[1];
  // More bytes than L are accepted, since another frame may follow; the returned length tells
  // where this one ends.
  if (length < 4 || length > n) return 0;
  // The checksum byte is not looked at: PC applications send what they
  // like there, and one that is refused is never answered. The closing 0x0A
  // still marks where a frame ends, so a frame cut short is not taken.
  if (received[length - 1] != 0x0A) return 0;
  return length;
}

bool PcLinkCommand::StartsRequest(const std::uint8_t* received, std::size_t n) {
  if (n == 0 || received[0] != 0x01) return false;
  // The n == 1 test comes first because received[1] does not exist then. An L that is already
  // covered by n gives false: more bytes cannot mend such a frame.
  return n == 1 || (received[1] >= 4 && received[1] > n);
}

std::uint8_t PcLinkCommand::Checksum(const std::uint8_t* frame, std::size_t length) {
  // The sum starts with the closing 0x0A, so that byte need not be in the frame yet. For 01 05 49
  // the sum is 10 + 1 + 5 + 73 = 89 and the checksum 167 (A7). The outer remainder turns 256 into
  // 0.
  unsigned sum = 0x0A;
  for (std::size_t i = 0; i + 2 < length; ++i) sum += frame[i];
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::size_t PcLinkCommand::BuildShortFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame) {
  const std::size_t length = n + 4;
  frame[0] = 0x01;
  frame[1] = static_cast<std::uint8_t>(length);
  if (n) std::memcpy(frame + 2, payload, n);
  // The checksum reads type, length and payload, so it has to come after them.
  frame[length - 2] = Checksum(frame, length);
  frame[length - 1] = 0x0A;
  // This byte lies beyond the returned length, so the buffer needs length + 1 bytes.
  frame[length] = 0x04;
  return length;
}

std::size_t PcLinkCommand::BuildLongFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* frame) {
  // The largest payload gives 2042 + 5 = 2047, and the 0x04 behind it takes the last of the 2048
  // buffer bytes.
  const std::size_t length = n + 5;
  frame[0] = 0x02;
  frame[1] = static_cast<std::uint8_t>(length & 0xFF);
  frame[2] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
  if (n) std::memcpy(frame + 3, payload, n);
  frame[length - 2] = Checksum(frame, length);
  frame[length - 1] = 0x0A;
  frame[length] = 0x04;
  return length;
}

void PcLinkCommand::SwapTextByteOrder(std::uint8_t* buffer, std::size_t start, std::size_t end) {
  // An odd byte at the end has no partner and stays as it is.
  for (std::size_t i = start; i + 1 < end; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

std::vector<std::uint8_t> CustomerIdsPayload(const std::vector<int>& ids) {
  std::vector<std::uint8_t> out;
  const std::size_t n = std::min(ids.size(), kPcMaxCustomerIds);
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(ids[i] & 0xFF));
  // A single id is followed by a zero byte: {7} gives 07 00, while {7, 9} gives 07 09 and an empty
  // list gives nothing.
  if (ids.size() == 1) out.push_back(0);
  return out;
}

std::vector<std::uint8_t> CustomerNamePayload(std::u16string_view name) {
  std::vector<std::uint8_t> out = {1, 0, 12};
  // The name always fills 12 units, cut or padded with spaces, so the payload is 3 + 24 = 27 bytes
  // long.
  std::u16string padded(name.substr(0, 12));
  padded.resize(12, u' ');
  // Laid out in the machine's order, then swapped to big-endian units.
  const std::size_t start = out.size();
  out.resize(start + 24);
  for (std::size_t i = 0; i < 12; ++i) {
    // 'A' is stored as 41 00 here and leaves as 00 41 after the swap.
    out[start + 2 * i] = static_cast<std::uint8_t>(padded[i] & 0xFF);
    out[start + 2 * i + 1] = static_cast<std::uint8_t>(padded[i] >> 8);
  }
  PcLinkCommand::SwapTextByteOrder(out.data(), start, out.size());
  return out;
}

std::vector<std::uint8_t> CountersPayload(const std::vector<int>& counters) {
  std::vector<std::uint8_t> out;
  // 1021 counters of two bytes make 2042, just the largest long payload.
  const std::size_t n = std::min(counters.size(), kPcMaxCounters);
  for (std::size_t i = 0; i < n; ++i) PutLe16(out, counters[i]);
  return out;
}

std::vector<std::uint8_t> HeaderPayload(const std::optional<std::string>& header) {
  // The size is fixed: a missing header gives 300 zero bytes, a shorter one is followed by zeros.
  std::vector<std::uint8_t> out(kPcHeaderReplySize, 0);
  if (header) std::memcpy(out.data(), header->data(), std::min(header->size(), out.size()));
  return out;
}

std::vector<std::uint8_t> CountPayload(int count) {
  std::vector<std::uint8_t> out;
  PutLe16(out, count);
  return out;
}

bool PcLinkCommand::Dispatch(const PcRequest& request, PcReply* reply) {
  *reply = PcReply{};
  if (request.length == 0) {
    Debug("PC request without a command byte\r");
    return false;
  }
  const int customer = request.payload[1];  // unsigned, 0 to 255
  const StoreReads reads = GetStoreReads();
  // Set ahead of the switch for the known commands; the default branch takes it back.
  reply->send = true;
  switch (request.payload[0]) {
    case kPcIdentity: {
      Debug("VistornSerialNumberMessage\r");
      const IdentityRecord r = IdentityRecord::FromSettings();
      reply->payload.assign(r.bytes.begin(), r.bytes.end());
      break;
    }
    case kPcCustomerIds:
      Debug("GetNumbersForLevel1\r");
      reply->payload = CustomerIdsPayload(Read(reads.customerIds, std::vector<int>()));
      break;
    case kPcCustomerName:
      Debug("GetLevel1Name\r");
      reply->payload = CustomerNamePayload(Read(reads.customerName, std::u16string(), customer));
      break;
    case kPcCounters:
      Debug("GetLevelMeasurementCounters\r");
      reply->payload = CountersPayload(Read(reads.measurementCounters, std::vector<int>(), customer));
      reply->longFrame = true;
      break;
    case kPcHeader:
      Debug("GetMeasurementHeader\r");
      reply->payload = HeaderPayload(Read(reads.safetyHeader, std::optional<std::string>(), SignedCounter(request)));
      reply->longFrame = true;
      break;
    case kPcData: {
      Debug("GetMeasurementData\r");
      const std::optional<std::string> hex = Read(reads.measurementHex, std::optional<std::string>(), SignedCounter(request));
      // A text that is too long is still answered, with an empty short frame, just as a missing
      // one is.
      if (hex && hex->size() > kPcMaxLongPayload) {
        Debug("MEASUREMENT_HEX too long for a reply, sent empty\r");
      } else if (hex) {
        reply->payload.assign(hex->begin(), hex->end());
        // 251 characters still go in a short frame, 252 need the long one.
        reply->longFrame = hex->size() > kPcMaxShortPayload;
      }
      break;
    }
    case kPcCount:
      Debug("GetLevelMeasurements\r");
      reply->payload = CountPayload(Read(reads.measurementCount, 0, customer));
      break;
    default:
      reply->send = false;
      Debug("PC request with an unknown command byte\r");
      return false;
  }
  // False also stands for requests that get no answer, so the caller has to look at reply->send as
  // well.
  return reply->longFrame;
}

}  // namespace instrument

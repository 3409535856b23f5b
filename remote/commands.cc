/*
 * Answers the commands of a framed request by looking up the request's first byte in a table and
 * running the handler found there, which fills the reply buffer from the database or the clock.
 * The handler's byte count becomes the reply length, and the row, or for 0xC7 that count, decides
 * between a short and a long frame. The unframed insert request enters separately but ends in the
 * same customer insert. No state is kept between calls, and the handlers do not check the reply
 * buffer's size, so the caller must supply it at full size.
 */
#include "remote/commands.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/fs/files.h"
#include "remote/frames.h"

namespace lunetra {

namespace {

// These values leave DispatchCommand as its result, so they must stay in step with what its caller
// expects.
constexpr int kShort = 0;
constexpr int kLong = 1;
constexpr int kNoReply = -1;

// Twelve UTF-16 characters of two bytes, used for names in both directions.
constexpr std::size_t kNameEntryBytes = 24;
constexpr std::size_t kNamesOffset = 9;
constexpr std::size_t kCountOffset = 7;
constexpr std::uint8_t kInsertCommand = 0xCA;

// Only the low 16 bits survive: 300 goes out as 2C 01, and 65537 as 01 00.
void PutUint16LittleEndian(std::uint8_t* out, long long value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The id is a single unsigned byte, so a request can name customers 0 to 255 only.
int CustomerIdParam(const std::uint8_t* request) { return request[1]; }
// The cast makes the value signed: 34 12 gives 0x1234, while FF FF gives -1 rather than 65535.
int CounterParam(const std::uint8_t* request) {
  return static_cast<std::int16_t>(request[1] | (request[2] << 8));
}

// Writes a blob when it fits a long frame; a longer one is answered empty.
int PutBlob(const std::optional<std::string>& blob, std::uint8_t* out, std::FILE* log) {
  // A missing blob and one too long both give length 0, so the reply alone does not tell them
  // apart; only the second is logged.
  if (!blob) return 0;
  if (blob->size() > kMaxLongPayload) {
    LogText(log, "blob of %zu bytes does not fit a frame\n", blob->size());
    return 0;
  }
  std::memcpy(out, blob->data(), blob->size());
  return static_cast<int>(blob->size());
}

// Gives the table's handlers one common signature. It borrows everything it points to and lives
// for one dispatch.
struct Call {
  const std::uint8_t* request;
  std::size_t arrived;
  std::uint8_t* out;
  std::FILE* log;
  sql::Connection& db;
};

struct CommandRow {
  std::uint8_t code;
  int frame;  // kShort or kLong; 0xC7 chooses by its payload
  int (*handler)(Call&);
};

// The first row with a matching code wins, so codes must stay unique. Handlers that return nothing
// get their fixed length through the comma operator.
const CommandRow kCommands[] = {
    // VistornSerialNumberMessage
    {0x49, kShort, [](Call& c) { return BuildIdentityRecord(c.db, c.out), int{kIdentityRecordSize}; }},
    // GetDateTime
    {0x74, kShort, [](Call& c) { return ReadDateTime(c.out), 6; }},
    // GetNumbersForLevel1
    {0xB3, kShort, [](Call& c) { return ReadCustomerIds(c.db, c.out); }},
    // GetLevel1Name
    {0xB4, kShort, [](Call& c) { return ReadCustomerName(c.db, CustomerIdParam(c.request), c.out); }},
    // GetLevelMeasurementCounters
    {0xC5, kLong, [](Call& c) { return ReadMeasurementCounters(c.db, CustomerIdParam(c.request), c.out); }},
    // GetMeasurementHeader
    {0xC6, kLong, [](Call& c) { return ReadSafetyHeader(c.db, CounterParam(c.request), c.out, c.log); }},
    // GetMeasurementData
    {0xC7, kShort, [](Call& c) { return ReadMeasurementHex(c.db, CounterParam(c.request), c.out, c.log); }},
    // GetLevelMeasurements
    {0xC8, kShort, [](Call& c) { return CountCustomerMeasurements(c.db, CustomerIdParam(c.request), c.out); }},
    // GetLevelNames
    {0xC9, kLong, [](Call& c) { return ReadLevelNames(c.db, c.request[1], c.out); }},
    // AddLevel1Names
    {0xCA, kShort,
     [](Call& c) {
       // The insert's result is dropped: the reply is one zero byte whether or not any name was
       // stored.
       InsertCustomers(c.db, c.request, c.arrived, c.request[1]);
       c.out[0] = 0x00;
       return 1;
     }},
};

}  // namespace

void LogText(std::FILE* log, const char* format, ...) {
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log, format, args);
  va_end(args);
}

int DispatchCommand(const std::uint8_t* request, std::size_t arrived, std::uint8_t* reply,
                    std::int32_t* replyLength, std::FILE* log, sql::Connection& db) {
  // Read without looking at arrived, so the buffer must hold at least this byte; the parameter
  // readers likewise count on the zero-filled rest.
  const std::uint8_t command = request[0];
  LogText(log, "comm = 0x%x \n ", command);
  for (const CommandRow& row : kCommands) {
    if (row.code != command) continue;
    Call call{request, arrived, reply, log, db};
    const int n = row.handler(call);
    *replyLength = n;
    // A blob of 251 bytes still goes short and one of 252 goes long; an empty answer is short too.
    if (command == 0xC7) return static_cast<std::size_t>(n) <= kMaxShortPayload ? kShort : kLong;
    return row.frame;
  }
  LogText(log, "default: ERROR nothing asked! X\n");
  *replyLength = 0;
  return kNoReply;
}

int HandleInsertRequest(const std::uint8_t* input, std::size_t size, std::uint8_t* reply,
                        std::int32_t* replyLength, std::FILE*, sql::Connection& db) {
  // Here the command sits at byte 4 and the list type at byte 5. On any other input the reply and
  // its length are left untouched, though the result is still 0.
  if (size > 4 && input[4] == kInsertCommand) {
    const int listType = size > 5 ? input[5] : 0;
    // The whole input is passed, so the count at byte 7 and the names from byte 9 are measured
    // from the start of the input, not from the command byte.
    InsertCustomers(db, input, size, listType);
    reply[0] = 0x00;
    *replyLength = 1;
  }
  return 0;
}

void IdentityRecordBytes(const std::optional<std::u16string>& setting70,
                         const std::optional<std::u16string>& setting72,
                         const std::optional<std::u16string>& setting71, std::uint8_t* out) {
  struct Field {
    std::size_t at;
    const char* fallback;
    std::size_t width;
  };
  // One byte past each field takes the zero after a text that fills it.
  auto put = [out](const Field& f, const std::optional<std::u16string>& text) {
    // Must exceed the widest field, 14 bytes, by at least one for the closing zero.
    std::uint8_t field[16];
    std::memcpy(field, f.fallback, f.width);
    if (text) {
      const std::string narrow = platform::WideToAnsi(*text);
      const std::size_t n = std::min(narrow.size(), f.width);
      std::memcpy(field, narrow.data(), n);
      // A short text leaves the default's tail behind its zero: "AB" in the serial field gives
      // 'A', 'B', 00, then "45678". For a text that fills the field, the zero falls past the width
      // and is not sent.
      field[n] = 0;
    }
    std::memcpy(out + f.at, field, f.width);
  };
  std::memcpy(out, "MELKRIS3", 8);
  put({8, "12345678", 8}, setting70 ? setting70 : setting72);
  put({16, "00000000000000", 14}, setting71);
  std::memcpy(out + 30, "10624", 5);
  out[35] = 0x00;
}

void BuildIdentityRecord(sql::Connection& db, std::uint8_t* out) {
  auto serial = sql::SettingText(db, 70);
  std::optional<std::u16string> fallback;
  // Setting 72 is queried only when 70 has no row.
  if (!serial) fallback = sql::SettingText(db, 72);
  IdentityRecordBytes(serial, fallback, sql::SettingText(db, 71), out);
  // The serial text as the record took it, for whoever reads the device.
  if (auto file = platform::OpenFile("vorel.txt", "w+")) {
    const std::string text = platform::WideToAnsi(serial ? *serial : fallback.value_or(u""));
    std::fwrite(text.data(), 1, text.size(), file.get());
  }
}

void ReadDateTime(std::uint8_t* out) {
  const platform::SystemTime now = platform::GetLocalTime();
  // The year travels as an offset from 2000, so 2024 is sent as 24; the values are plain binary.
  out[0] = static_cast<std::uint8_t>(now.year - 2000);
  out[1] = static_cast<std::uint8_t>(now.month);
  out[2] = static_cast<std::uint8_t>(now.day);
  out[3] = static_cast<std::uint8_t>(now.hour);
  out[4] = static_cast<std::uint8_t>(now.minute);
  out[5] = static_cast<std::uint8_t>(now.second);
}

int ReadCustomerIds(sql::Connection& db, std::uint8_t* out) {
  const auto ids = sql::CustomerIds(db);
  const std::size_t n = std::min(ids.size(), kMaxCustomerIds);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(ids[i] & 0xFF);
  // A lone id, and no id, travel as two bytes: the id (or 0) and a 0x00.
  if (n <= 1) {
    // A single id 7 is sent as 07 00, so two bytes are written even when the list is shorter.
    out[1] = 0x00;
    if (n == 0) out[0] = 0x00;
    return 2;
  }
  return static_cast<int>(n);
}

void PutFieldText(std::u16string_view text, std::size_t width, std::uint8_t* out) {
  for (std::size_t i = 0; i < width; ++i) {
    const char16_t c = i < text.size() ? text[i] : u' ';
    out[2 * i] = static_cast<std::uint8_t>(c & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
  }
  // The loop stores the low byte first and this swap turns it round: 'A' becomes 41 00, then 00
  // 41.
  SwapTextByteOrder(out, 0, 2 * width);
}

int ReadCustomerName(sql::Connection& db, int customerId, std::uint8_t* out) {
  out[0] = 0x01;
  out[1] = 0x00;
  out[2] = 0x19;
  PutFieldText(sql::CustomerName(db, customerId).value_or(u""), 25, out + 3);
  // Three header bytes plus 25 characters of two bytes; an unknown customer gives the same length,
  // filled with blanks.
  return 53;
}

int ReadMeasurementCounters(sql::Connection& db, int customerId, std::uint8_t* out) {
  const auto counters = sql::MeasurementCounters(db, customerId);
  // The cap of 1020 counters makes 2040 bytes, which fits the 2048-byte reply buffer.
  const std::size_t n = std::min(counters.size(), kMaxCounters);
  for (std::size_t i = 0; i < n; ++i) PutUint16LittleEndian(out + 2 * i, counters[i]);
  return static_cast<int>(2 * n);
}

int ReadSafetyHeader(sql::Connection& db, int counter, std::uint8_t* out, std::FILE* log) {
  return PutBlob(sql::MeasurementBlob(db, sql::Blob::SafetyHeader, counter), out, log);
}

int ReadMeasurementHex(sql::Connection& db, int counter, std::uint8_t* out, std::FILE* log) {
  return PutBlob(sql::MeasurementBlob(db, sql::Blob::MeasurementHex, counter), out, log);
}

int CountCustomerMeasurements(sql::Connection& db, int customerId, std::uint8_t* out) {
  PutUint16LittleEndian(out, sql::CountMeasurements(db, customerId));
  return 2;
}

int ReadLevelNames(sql::Connection& db, int level, std::uint8_t* out) {
  const std::uint8_t header[6] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x18};
  std::memcpy(out, header, sizeof header);
  const auto names = sql::LevelNames(db, level);
  const std::size_t n = std::min(names.size(), kMaxLevelNames);
  for (std::size_t i = 0; i < n; ++i) PutFieldText(names[i], 12, out + 6 + kNameEntryBytes * i);
  // Overwrites header byte 3 with the number of names sent, after the cap. At 84 names the reply
  // is 6 + 24 * 84 = 2022 bytes.
  out[3] = static_cast<std::uint8_t>(n);
  return static_cast<int>(6 + kNameEntryBytes * n);
}

std::u16string ReceivedName(const std::uint8_t* entry) {
  std::uint8_t units[kNameEntryBytes];
  // The swap works in place, so it is done on a copy and the request stays unchanged.
  std::memcpy(units, entry, sizeof units);
  SwapNameByteOrder(units, 0, sizeof units);
  std::u16string name;
  for (std::size_t i = 0; i < 12; ++i) {
    const auto c = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

int InsertCustomers(sql::Connection& db, const std::uint8_t* request, std::size_t arrived, int listType) {
  if (listType != 1 || arrived <= kCountOffset) return 1;
  // The count is read as signed, so a byte of 0x80 or above is negative and inserts nothing.
  const int count = static_cast<std::int8_t>(request[kCountOffset]);
  for (int i = 0; i < count; ++i) {
    const std::size_t at = kNamesOffset + kNameEntryBytes * static_cast<std::size_t>(i);
    // With a count of 2, the second entry starts at 33 and needs 57 arrived bytes; with 56 only
    // the first name is inserted.
    if (at + kNameEntryBytes > arrived) break;
    sql::InsertCustomer(db, ReceivedName(request + at));
  }
  return 1;
}

void SwapNameByteOrder(std::uint8_t* buffer, std::size_t start, std::size_t count) {
  SwapTextByteOrder(buffer, start, start + count);
}

void SwapTextByteOrder(std::uint8_t* buffer, std::size_t from, std::size_t to) {
  // The bound i + 1 < to leaves the last byte of an odd range where it is.
  for (std::size_t i = from; i + 1 < to; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

void WriteSpacedHeader(std::uint8_t* buffer) {
  const std::uint8_t header[4] = {0x01, 0x20, 0x02, 0x20};
  std::memcpy(buffer, header, sizeof header);
}

void WriteEmptyListHeader(std::uint8_t* buffer) {
  buffer[0] = 0x01;
  buffer[1] = 0x00;
}

// '0' has no branch of its own and gets its value from the final return.
int HexCharValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The caller provides at least text.size() / 2 bytes; "1A2" writes the single byte 0x1A.
std::size_t HexTextToBytes(std::string_view text, std::uint8_t* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out[n++] = static_cast<std::uint8_t>(HexCharValue(text[i]) * 16 + HexCharValue(text[i + 1]));
  }
  return n;
}

void PutUint32BigEndian(std::uint8_t* buffer, std::size_t at, std::uint32_t value) {
  // The shift runs 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04.
  for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void PutUint16BigEndian(std::uint8_t* buffer, std::size_t at, std::uint16_t value) {
  buffer[at] = static_cast<std::uint8_t>(value >> 8);
  buffer[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

int ScanAfterDot(std::string_view text) {
  const auto dot = text.find('.');
  return dot != std::string_view::npos && dot <= 32 && text.size() > 32 ? 32 : 0;
}

std::uint8_t StatusTypeBits(int type) {
  constexpr std::uint8_t kBits[] = {0x20, 0x80, 0x60, 0x80, 0xA0, 0xE0};
  return type >= 1 && type <= 6 ? kBits[type - 1] : 0;
}

// Bits are only set, never cleared, and other modes leave the byte as it was.
void AddModeBit(std::uint8_t& byte, int mode) {
  if (mode == 0) byte |= 0x10;
  if (mode == 1) byte |= 0x08;
}

void AddTypeBit(std::uint8_t& byte, int type) {
  // Types 1, 2 and 3 set 0x01, 0x02 and 0x04; the range check also keeps the shift count from
  // going negative.
  if (type >= 1 && type <= 3) byte |= static_cast<std::uint8_t>(1 << (type - 1));
}

}  // namespace lunetra

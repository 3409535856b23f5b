// The PC command set: the commands inside a framed request, their records
// and the customer insert. Each handler writes its reply payload at the start
// of the reply payload buffer (kReplyPayloadSize bytes, zero-filled by the
// caller) and returns the payload length.
//
// Request payload (byte 0 the command):
//   0x49 VistornSerialNumberMessage  -                 IdentityRecord, 36   short
//   0x74 GetDateTime                 -                 clock, 6              short
//   0xB3 GetNumbersForLevel1         -                 ids, 1 byte each      short
//   0xB4 GetLevel1Name               1: customer id    01 00 19 + 25 chars   short
//   0xC5 GetLevelMeasurementCounters 1: customer id    counters, 2 bytes     long
//   0xC6 GetMeasurementHeader        1-2: counter      SAFETY_HEADER         long
//   0xC7 GetMeasurementData          1-2: counter      MEASUREMENT_HEX       short up to 251, else long
//   0xC8 GetLevelMeasurements        1: customer id    count, 2 bytes        short
//   0xC9 GetLevelNames               1: level          6 header + 24/name    long
//   0xCA AddLevel1Names              1: list type, 7: count, 9: names  00    short
// 16-bit numbers travel low byte first; reply texts are UTF-16 high byte
// first; the IdentityRecord's texts are 8-bit.
//
// IdentityRecord:
//   +0 "MELKRIS3"  +8 serial (setting 70, else 72; default "12345678")
//   +16 setting 71 (default fourteen '0')  +30 "10624"  +35 0x00
// A text is written over its field's default from the first byte and
// followed by one zero byte; the field goes out at its width.
//
// Lists are capped so that their frame's length fields hold: 0xB3 at most
// 251 ids, 0xC5 at most 1020 counters, 0xC9 at most 84 names. A blob longer
// than a long frame holds is answered empty (and logged), never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "remote/remote_sql.h"

namespace lunetra {

constexpr std::size_t kRequestPayloadSize = 256;
constexpr std::size_t kReplyPayloadSize = 2048;
constexpr std::size_t kIdentityRecordSize = 36;
constexpr std::size_t kMaxCustomerIds = 251;
constexpr std::size_t kMaxCounters = 1020;
constexpr std::size_t kMaxLevelNames = 84;

// Appends printf-formatted text to the log; a null log is skipped.
void LogText(std::FILE* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Serves a framed request's payload, of which `arrived` bytes came with the
// request (the rest of the zero-filled buffer reads as 0). Returns 0 for a
// short frame, 1 for a long frame, -1 for no reply.
int DispatchCommand(const std::uint8_t* request, std::size_t arrived, std::uint8_t* reply,
                    std::int32_t* replyLength, std::FILE* log, sql::Connection& db);

// Serves the 0x02 customer insert request of `size` input bytes. Returns 0.
int HandleInsertRequest(const std::uint8_t* input, std::size_t size, std::uint8_t* reply,
                        std::int32_t* replyLength, std::FILE* log, sql::Connection& db);

// The handlers.
void BuildIdentityRecord(sql::Connection& db, std::uint8_t* out);
void ReadDateTime(std::uint8_t* out);
int ReadCustomerIds(sql::Connection& db, std::uint8_t* out);
int ReadCustomerName(sql::Connection& db, int customerId, std::uint8_t* out);
int ReadMeasurementCounters(sql::Connection& db, int customerId, std::uint8_t* out);
int ReadSafetyHeader(sql::Connection& db, int counter, std::uint8_t* out, std::FILE* log);
int ReadMeasurementHex(sql::Connection& db, int counter, std::uint8_t* out, std::FILE* log);
int CountCustomerMeasurements(sql::Connection& db, int customerId, std::uint8_t* out);
int ReadLevelNames(sql::Connection& db, int level, std::uint8_t* out);
// `request` holds the count at byte 7 and the names from byte 9; only names
// whose 24 bytes lie within the `arrived` bytes are inserted. Returns 1.
int InsertCustomers(sql::Connection& db, const std::uint8_t* request, std::size_t arrived, int listType);

// Pure record rules the handlers use.
// The IdentityRecord from the three setting texts (nullopt: no row).
void IdentityRecordBytes(const std::optional<std::u16string>& setting70,
                         const std::optional<std::u16string>& setting72,
                         const std::optional<std::u16string>& setting71, std::uint8_t* out);
// `text` left-aligned in `width` characters (blanks after, cut after width)
// as UTF-16 high byte first: 2 * width bytes.
void PutFieldText(std::u16string_view text, std::size_t width, std::uint8_t* out);
// The name of a 24-byte received entry (UTF-16 high byte first): up to its
// first zero character or 12 characters.
std::u16string ReceivedName(const std::uint8_t* entry);

// Exchange the bytes of every 16-bit unit: `count` bytes from `start`, or
// the bytes from `from` up to (not including) `to`.
void SwapNameByteOrder(std::uint8_t* buffer, std::size_t start, std::size_t count);
void SwapTextByteOrder(std::uint8_t* buffer, std::size_t from, std::size_t to);

// Built for the command set but called by none of its commands.
void WriteSpacedHeader(std::uint8_t* buffer);
void WriteEmptyListHeader(std::uint8_t* buffer);
// Pairs of hexadecimal characters to bytes, high digit first; returns the
// number of bytes written (a trailing odd character is ignored).
std::size_t HexTextToBytes(std::string_view text, std::uint8_t* out);
// 1-9 for "1"-"9", 10-15 for "A"-"F"; 0 for anything else ("0" and lower
// case included).
int HexCharValue(char c);
void PutUint32BigEndian(std::uint8_t* buffer, std::size_t at, std::uint32_t value);
void PutUint16BigEndian(std::uint8_t* buffer, std::size_t at, std::uint16_t value);
// 32 when the text has a '.' at or before index 32 and is longer than 32
// characters, 0 otherwise.
int ScanAfterDot(std::string_view text);
std::uint8_t StatusTypeBits(int type);
void AddModeBit(std::uint8_t& byte, int mode);
void AddTypeBit(std::uint8_t& byte, int type);

}  // namespace lunetra

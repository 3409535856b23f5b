// The two fixed-size blobs stored with every measurement, SAFETY_HEADER (300
// bytes) and MEASUREMENT_HEX (100 bytes), and the encoders every result
// record builds them with.
//
// Both blobs are read byte for byte by the PC application (over Bluetooth,
// through the remote library and as exported .HED/.DAT files): positions,
// byte order and padding here are an external format.
//
// SAFETY_HEADER layout (byte positions from 0; texts UTF-16 big-endian,
// blank-padded, not terminated; 16-bit numbers low byte first):
//   0        0x34 for a customer created from a barcode, else 0x33
//   1-2      function code for the PC application
//   3        1
//   4-5      Measurement_Counter
//   6-25     "MELKRIS3" as "%-20s"          26-41   "MELKRIS3" as "%-16s"
//   42-57    tester identity (SettingID 70) 58-85   firmware text (SettingID 71)
//   86       tester year + 48 (low byte)    87      tester month   88  tester day
//   91-150   comment "%-60s"
//   151-155  year-2000, month, day, hour, minute of the save
//   156      Customer_ID (low byte)
//   157-180  customer name; a barcode customer's as 8-bit characters,
//            zero-padded and not swapped
//   181      MARKER_2_ID, 182-205 level-2 text (both 0 without a level-2 text)
//   206      Department_ID of the level-3 text (0xFF when no such row),
//            207-230 level-3 text (both 0 without a level-3 text)
//   231      1
//   232-255  operator
//   everything else 0
//
// MEASUREMENT_HEX is built by each record from six-byte value fields (tag
// letter, float little-endian, format byte) with the functions below. The
// format byte: bits 0-2 decimals, 0x08 text starts with '<', 0x10 with '>',
// 0x18 empty text, bits 5-7 the value kind.
//
// Pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/clock.h"

constexpr std::size_t kSafetyHeaderSize = 300;
constexpr std::size_t kMeasurementHexSize = 100;

using SafetyHeader = std::array<std::uint8_t, kSafetyHeaderSize>;
using MeasurementHex = std::array<std::uint8_t, kMeasurementHexSize>;

// Swaps each byte pair from `first` over `length` bytes (length even).
void SwapBytePairs(std::uint8_t* buffer, std::size_t first, std::size_t length);
// The 4 bytes of the float (IEEE single, low byte first) at `position`.
void PutHexValue(std::uint8_t* buffer, std::size_t position, float value);
// 2 bytes, low byte first.
void PutHexShort(std::uint8_t* buffer, std::size_t position, std::uint16_t value);
// Zeroes the bytes from first to last, both included.
void ZeroHexBytes(std::uint8_t* buffer, std::size_t first, std::size_t last);

// Type-code byte: 0->16, 1->17, 2->19, 3->18, 5->2, 6->3, other->1.
std::uint8_t HexTypeCode(int type);
// Kind bits: 0->0, 1->0x20, 3/4->0x60, 5->0x80, 6->0xA0, 7->0xE0, other->1.
std::uint8_t HexKindFlagOfType(int kind);
// ORs the kind bits of 1, 3, 4, 5, 6, 7 into the format byte; 0, 2 and any
// other kind leave it unchanged.
void SetHexKindFlags(std::uint8_t& format, int kind);
// ORs 0x60 when the value was not evaluated (flag 0).
void SetHexKindIfNotEvaluated(std::uint8_t& format, int evaluated);
// ORs 0x10 for a text starting with '>', 0x08 for '<', 0x18 for an empty one.
void SetHexRelationFlags(std::uint8_t& format, std::u16string_view valueText);
void SetHexRelationFlagByChar(std::uint8_t& format, char16_t c);

// Decimals of a displayed value: from the last '.', up to the first blank
// after it, else to the end of the text; 0 without a point.
int CountDecimalsOfText(std::u16string_view valueText);
// From the first '.' up to the first blank after it; 0 without a point or
// without a blank after it.
int CountDecimalsToBlank(std::u16string_view valueText);
// ORs CountDecimalsOfText into bits 0-2 when it is 0 to 7.
void SetHexDecimals(std::uint8_t& format, std::u16string_view valueText);
// ORs the count into bits 0-2 when it is 1 to 5.
void SetHexDecimalsByCount(std::uint8_t& format, int count);

// A header text field: the text left-aligned and blank-padded to `width`
// characters, of which the first fieldBytes/2 characters are stored
// big-endian from `position`.
void PutHeaderText(std::uint8_t* buffer, std::size_t position, std::size_t fieldBytes, int width,
                   std::u16string_view text);

// Everything a SAFETY_HEADER holds, gathered by the record's header writer.
struct SafetyHeaderFields {
  bool barcodeCustomer = false;
  int functionCode = 0;
  int counter = 0;
  std::u16string testerIdentity;  // SettingID 70
  std::u16string firmwareText;    // SettingID 71
  int testerDay = 0;              // SettingID 74
  int testerMonth = 0;            // SettingID 75
  int testerYear = 0;             // SettingID 76
  std::u16string comment;
  platform::SystemTime time;
  int customerId = 0;
  std::u16string customerName;
  int marker2Id = 0;
  std::u16string level2Text;
  int departmentId = -1;  // of the row named like level3Text, -1 when none
  std::u16string level3Text;
  std::u16string operatorName;
};

SafetyHeader BuildSafetyHeader(const SafetyHeaderFields& fields);

// Rewrites the comment field (bytes 91-150) of a stored header in place;
// a header shorter than 151 bytes is left as it is.
void PutHeaderComment(std::string& header, std::u16string_view comment);

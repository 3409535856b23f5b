/*
 * Turns measured values, display texts and record fields into the bytes of the two stored blobs.
 * The small setters each OR their own bits into one format byte, so the caller starts from a
 * cleared byte and runs each setter once per value; nothing here clears a bit. BuildSafetyHeader
 * fills a zeroed array field by field, sending its UTF-16 texts through PutHeaderText and its
 * 16-bit numbers through PutHexShort. PutHeaderComment later rewrites one of those fields in a
 * stored header, so both must agree on its position and size.
 */
#include "store/blobs.h"

#include <algorithm>
#include <cstring>

#include "platform/core/text.h"

void SwapBytePairs(std::uint8_t* buffer, std::size_t first, std::size_t length) {
  // With an odd length the last byte has no partner inside the range and stays where it is.
  for (std::size_t i = first; i + 1 < first + length; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

void PutHexValue(std::uint8_t* buffer, std::size_t position, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting the bit pattern fixes the byte order whatever the host is: 1.0 is 0x3F800000 and is
  // stored as 00 00 80 3F.
  for (int i = 0; i < 4; ++i) buffer[position + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void PutHexShort(std::uint8_t* buffer, std::size_t position, std::uint16_t value) {
  buffer[position] = static_cast<std::uint8_t>(value & 0xFF);
  buffer[position + 1] = static_cast<std::uint8_t>(value >> 8);
}

void ZeroHexBytes(std::uint8_t* buffer, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i <= last; ++i) buffer[i] = 0;
}

std::uint8_t HexTypeCode(int type) {
  switch (type) {
    case 0: return 16;
    case 1: return 17;
    case 2: return 19;
    case 3: return 18;
    case 5: return 2;
    case 6: return 3;
    default: return 1;
  }
}

std::uint8_t HexKindFlagOfType(int kind) {
  switch (kind) {
    case 0: return 0;
    case 1: return 0x20;
    case 3:
    case 4: return 0x60;
    case 5: return 0x80;
    case 6: return 0xA0;
    case 7: return 0xE0;
    default: return 1;
  }
}

// Kinds are listed here because HexKindFlagOfType answers 1 for an unknown kind, and that bit
// would be read as one decimal.
void SetHexKindFlags(std::uint8_t& format, int kind) {
  switch (kind) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: format |= HexKindFlagOfType(kind); break;
    default: break;
  }
}

void SetHexKindIfNotEvaluated(std::uint8_t& format, int evaluated) {
  // Merges with kind bits already set: 0x20 becomes 0x60, but 0x80 becomes 0xE0, the code of kind
  // 7.
  if (evaluated == 0) format |= 0x60;
}

void SetHexRelationFlags(std::uint8_t& format, std::u16string_view valueText) {
  if (valueText.empty()) {
    format |= 0x18;
  } else {
    SetHexRelationFlagByChar(format, valueText.front());
  }
}

void SetHexRelationFlagByChar(std::uint8_t& format, char16_t c) {
  if (c == u'>') format |= 0x10;
  if (c == u'<') format |= 0x08;
}

int CountDecimalsOfText(std::u16string_view t) {
  std::size_t point = t.rfind(u'.');
  if (point == std::u16string_view::npos) return 0;
  std::size_t blank = t.find(u' ', point + 1);
  std::size_t end = blank == std::u16string_view::npos ? t.size() : blank;
  // "12.50 V" has its point at 2 and the blank at 5, which gives 2 decimals; a text ending in the
  // point gives 0.
  return static_cast<int>(end - point - 1);
}

int CountDecimalsToBlank(std::u16string_view t) {
  std::size_t point = t.find(u'.');
  if (point == std::u16string_view::npos) return 0;
  std::size_t blank = t.find(u' ', point + 1);
  // Here a number without a blank after it counts as having no decimals: "0.35" gives 0, where
  // CountDecimalsOfText gives 2.
  if (blank == std::u16string_view::npos) return 0;
  return static_cast<int>(blank - point - 1);
}

void SetHexDecimals(std::uint8_t& format, std::u16string_view valueText) {
  int n = CountDecimalsOfText(valueText);
  // A count of 8 would set 0x08, the mark for a text starting with '<'.
  if (n >= 0 && n <= 7) format |= static_cast<std::uint8_t>(n);
}

void SetHexDecimalsByCount(std::uint8_t& format, int count) {
  if (count >= 1 && count <= 5) format |= static_cast<std::uint8_t>(count);
}

void PutHeaderText(std::uint8_t* buffer, std::size_t position, std::size_t fieldBytes, int width,
                   std::u16string_view text) {
  std::u16string padded(text);
  if (padded.size() < static_cast<std::size_t>(width)) padded.resize(width, u' ');
  // Longer texts are cut without a mark. A 20-byte field takes 10 characters, so "MELKRIS3" is
  // followed by two blanks there.
  std::size_t chars = std::min(fieldBytes / 2, padded.size());
  // Laid down in host order and then swapped, as every header writer does, so
  // that the field reads big-endian whatever the host is.
  for (std::size_t i = 0; i < chars; ++i) {
    buffer[position + 2 * i] = static_cast<std::uint8_t>(padded[i] & 0xFF);
    buffer[position + 2 * i + 1] = static_cast<std::uint8_t>(padded[i] >> 8);
  }
  SwapBytePairs(buffer, position, chars * 2);
}

SafetyHeader BuildSafetyHeader(const SafetyHeaderFields& f) {
  // Zeroed first, so that gaps such as bytes 89-90 and the level fields skipped below read 0.
  SafetyHeader h{};
  std::uint8_t* b = h.data();
  b[0] = f.barcodeCustomer ? 0x34 : 0x33;
  PutHexShort(b, 1, static_cast<std::uint16_t>(f.functionCode));
  b[3] = 1;
  PutHexShort(b, 4, static_cast<std::uint16_t>(f.counter));
  PutHeaderText(b, 6, 20, 20, u"MELKRIS3");
  PutHeaderText(b, 26, 16, 16, u"MELKRIS3");
  PutHeaderText(b, 42, 16, 16, f.testerIdentity);
  PutHeaderText(b, 58, 28, 28, f.firmwareText);
  b[86] = static_cast<std::uint8_t>(f.testerYear + 48);
  b[87] = static_cast<std::uint8_t>(f.testerMonth);
  b[88] = static_cast<std::uint8_t>(f.testerDay);
  PutHeaderText(b, 91, 60, 60, f.comment);
  // Adding 48 makes the low byte count from 2000: 2024 + 48 is 2072, which is 8 * 256 + 24, so 24
  // is stored.
  b[151] = static_cast<std::uint8_t>(f.time.year + 48);
  b[152] = static_cast<std::uint8_t>(f.time.month);
  b[153] = static_cast<std::uint8_t>(f.time.day);
  b[154] = static_cast<std::uint8_t>(f.time.hour);
  b[155] = static_cast<std::uint8_t>(f.time.minute);
  b[156] = static_cast<std::uint8_t>(f.customerId);
  if (f.barcodeCustomer) {
    std::string narrow = platform::WideToAnsi(f.customerName);
    // One byte per character lets the same 24 bytes hold twice as many characters as the UTF-16
    // form; the rest stays zero.
    std::size_t n = std::min<std::size_t>(narrow.size(), 24);
    std::memcpy(b + 157, narrow.data(), n);
  } else {
    PutHeaderText(b, 157, 24, 24, f.customerName);
  }
  if (!f.level2Text.empty()) {
    b[181] = static_cast<std::uint8_t>(f.marker2Id);
    PutHeaderText(b, 182, 24, 24, f.level2Text);
  }
  if (!f.level3Text.empty()) {
    // The -1 of a missing department becomes 0xFF in this cast.
    b[206] = static_cast<std::uint8_t>(f.departmentId);
    PutHeaderText(b, 207, 24, 24, f.level3Text);
  }
  b[231] = 1;
  PutHeaderText(b, 232, 24, 24, f.operatorName);
  return h;
}

void PutHeaderComment(std::string& header, std::u16string_view comment) {
  // The comment field ends at byte 150, so 151 bytes is the shortest header that holds all of it.
  if (header.size() < 151) return;
  PutHeaderText(reinterpret_cast<std::uint8_t*>(header.data()), 91, 60, 60, comment);
}

// The SAFETY_HEADER layout and the MEASUREMENT_HEX encoders, as known bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/blobs.h"

namespace {

// Each byte becomes two digits, high nibble first, in memory order, so digit 2*i of the result
// belongs to byte i. That makes byte order visible: a 16-bit 300 stored low byte first prints as
// 2c01.
std::string Hex(const std::uint8_t* b, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// The values feed both the golden table and the offset checks below, so a change here means
// updating those too. 300 needs two bytes, which shows the counter's byte order.
SafetyHeaderFields Fixture() {
  SafetyHeaderFields f;
  f.functionCode = 126;
  f.counter = 300;
  f.testerIdentity = u"SN4711";
  f.firmwareText = u"B03.M01.V01";
  f.testerDay = 22;
  f.testerMonth = 4;
  f.testerYear = 2013;
  f.comment = u"Pump room";
  // The third number is the weekday, as in the Windows SYSTEMTIME order, so this is 7 March 2024,
  // 09:05:41. Bytes 151 to 155 hold 18 03 07 09 05: year less 2000, month, day, hour and minute.
  f.time = platform::SystemTime{2024, 3, 4, 7, 9, 5, 41, 0};
  f.customerId = 5;
  f.customerName = u"ACME";
  f.marker2Id = 2;
  f.level2Text = u"Hall";
  f.departmentId = 7;
  f.level3Text = u"Lathe";
  f.operatorName = u"Ann";
  return f;
}

// The header of Fixture(), 30 bytes a line.
const char kGoldenHeader[] =
    "337e00012c01004d0045004c004b005200490053003300200020004d0045"  // 0-29
    "004c004b00520049005300330053004e0034003700310031002000200042"  // 30-59
    "00300033002e004d00300031002e0056003000310020002000200d041600"  // 60-89
    "0000500075006d007000200072006f006f006d0020002000200020002000"  // 90-119
    "200020002000200020002000200020002000200020002000200020002000"  // 120-149
    "2018030709050500410043004d0045002000200020002000200020002000"  // 150-179
    "200200480061006c006c0020002000200020002000200020002007004c00"  // 180-209
    "610074006800650020002000200020002000200020010041006e006e0020"  // 210-239
    "002000200020002000200020002000200000000000000000000000000000"  // 240-269
    "000000000000000000000000000000000000000000000000000000000000"  // 270-299
    ;

TEST(SafetyHeader, GoldenBytesForAFixedFixture) {
  SafetyHeader h = BuildSafetyHeader(Fixture());
  EXPECT_EQ(Hex(h.data(), h.size()), kGoldenHeader);
  // Spot checks a reader can follow without the table.
  EXPECT_EQ(Hex(h.data() + 4, 2), "2c01");  // counter 300, low byte first
  EXPECT_EQ(h[86], 13);                     // tester year 2013
  EXPECT_EQ(h[151], 24);                    // saved in 2024
  EXPECT_EQ(Hex(h.data() + 157, 4), "0041" "0043");  // 'A','C' big-endian
}

// Byte 0 tells how the name in bytes 157 to 180 is stored. With 0x34 the 24 bytes hold 24
// characters, with 0x33 they hold 12 wide ones, so the same name is cut at X or at L.
TEST(SafetyHeader, BarcodeCustomerNameIsEightBitAndLongTextsAreCut) {
  SafetyHeaderFields f = Fixture();
  f.barcodeCustomer = true;
  f.customerName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // 30 characters
  f.level2Text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  SafetyHeader h = BuildSafetyHeader(f);
  EXPECT_EQ(h[0], 0x34);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data() + 157), 24),
            "ABCDEFGHIJKLMNOPQRSTUVWX");
  // Wide fields keep their first 12 characters, high byte first.
  EXPECT_EQ(Hex(h.data() + 182, 4), "00410042");
  // The twelfth and last wide character, L, fills bytes 204 and 205; byte 206 already belongs to
  // the department.
  EXPECT_EQ(Hex(h.data() + 204, 2), "004c");

  f.barcodeCustomer = false;
  h = BuildSafetyHeader(f);
  EXPECT_EQ(h[0], 0x33);
  EXPECT_EQ(Hex(h.data() + 157, 2), "0041");
  EXPECT_EQ(Hex(h.data() + 179, 2), "004c");
}

TEST(SafetyHeader, EmptyLevelTextsLeaveTheirFieldsZeroAndAMissingDepartmentIsFF) {
  SafetyHeaderFields f = Fixture();
  f.level2Text.clear();
  f.departmentId = -1;
  SafetyHeader h = BuildSafetyHeader(f);
  // Byte 181 held marker2Id, still 2 in the fields: an empty text clears the id along with the 24
  // text bytes.
  for (std::size_t i = 181; i <= 205; ++i) EXPECT_EQ(h[i], 0) << "byte " << i;
  EXPECT_EQ(h[206], 0xFF);
  // The department is still -1, yet byte 206 now becomes 0 instead of FF, because the empty text
  // takes precedence over the missing id.
  f.level3Text.clear();
  h = BuildSafetyHeader(f);
  for (std::size_t i = 206; i <= 230; ++i) EXPECT_EQ(h[i], 0) << "byte " << i;
  for (std::size_t i = 256; i < 300; ++i) EXPECT_EQ(h[i], 0) << "byte " << i;
}

// The field is 30 wide characters, 60 bytes. Comparing both sides of it shows that a rewrite in a
// stored blob shifts or alters nothing else.
TEST(SafetyHeader, CommentRewriteTouchesOnlyBytes91To150) {
  SafetyHeader h = BuildSafetyHeader(Fixture());
  std::string blob(reinterpret_cast<const char*>(h.data()), h.size());
  std::string before = blob;
  PutHeaderComment(blob, u"Kept");
  EXPECT_EQ(blob.substr(0, 91), before.substr(0, 91));
  EXPECT_EQ(blob.substr(151), before.substr(151));
  EXPECT_EQ(Hex(reinterpret_cast<const std::uint8_t*>(blob.data()) + 91, 10), "004b006500700074" "0020");
}

TEST(MeasurementHex, NumbersAreLittleEndian) {
  std::uint8_t b[8] = {};
  PutHexValue(b, 1, 1.5f);  // 0x3FC00000
  EXPECT_EQ(Hex(b, 8), "000000c03f000000");
  PutHexShort(b, 5, 0x1234);
  EXPECT_EQ(Hex(b, 8), "000000c03f341200");
  // The last argument is an inclusive index, not a count: bytes 3, 4 and 5 are cleared and the 12
  // at byte 6 survives.
  ZeroHexBytes(b, 3, 5);
  EXPECT_EQ(Hex(b, 8), "0000000000001200");
  std::uint8_t s[6] = {1, 2, 3, 4, 5, 6};
  // Bytes 2-3 and 4-5 trade places within their pairs, while bytes 0-1 stay as they were.
  SwapBytePairs(s, 2, 4);
  EXPECT_EQ(Hex(s, 6), "010204030605");
}

TEST(MeasurementHex, TypeCodesAndKindFlags) {
  struct Case { int code; int typeCode; int kindOfType; int kindFlags; };
  const Case cases[] = {
      {0, 16, 0x00, 0x00}, {1, 17, 0x20, 0x20}, {2, 19, 0x01, 0x00}, {3, 18, 0x60, 0x60},
      {4, 1, 0x60, 0x60},  {5, 2, 0x80, 0x80},  {6, 3, 0xA0, 0xA0},  {7, 1, 0xE0, 0xE0},
      {8, 1, 0x01, 0x00},  {-1, 1, 0x01, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexTypeCode(c.code), c.typeCode) << c.code;
    EXPECT_EQ(HexKindFlagOfType(c.code), c.kindOfType) << c.code;
    // The starting 0x02 must survive, since the low three bits carry the decimal count. For codes
    // 2, 8 and -1 the type's 0x01 is therefore not copied into the format; it would turn a count
    // of 2 into 3.
    std::uint8_t format = 0x02;
    SetHexKindFlags(format, c.code);
    EXPECT_EQ(format, 0x02 | c.kindFlags) << c.code;
  }
  std::uint8_t format = 0;
  SetHexKindIfNotEvaluated(format, 1);
  EXPECT_EQ(format, 0);
  SetHexKindIfNotEvaluated(format, 0);
  EXPECT_EQ(format, 0x60);
}

TEST(MeasurementHex, RelationFlags) {
  struct Case { std::u16string text; int flags; };
  // An empty text sets both relation bits, 0x10 | 0x08 = 0x18, and a plain reading sets neither.
  const Case cases[] = {{u">999 M\u03A9", 0x10}, {u"<0.01 \u03A9", 0x08}, {u"", 0x18}, {u"12.5 V", 0}};
  for (const Case& c : cases) {
    std::uint8_t format = 0x01;
    SetHexRelationFlags(format, c.text);
    EXPECT_EQ(format, 0x01 | c.flags);
  }
  std::uint8_t format = 0;
  SetHexRelationFlagByChar(format, u'>');
  SetHexRelationFlagByChar(format, u'x');
  EXPECT_EQ(format, 0x10);
}

// The two counts differ on odd texts. In "1.2.345 mA" the first counts the 3 digits after the last
// point, the second the 5 characters between the first point and the blank. Without a blank, as in
// "0.50", the second gives 0.
TEST(MeasurementHex, DecimalCounts) {
  struct Case { std::u16string text; int ofText; int toBlank; };
  const Case cases[] = {
      {u"12.5 V", 1, 1},      {u"0.50", 2, 0},          {u"230 V", 0, 0},
      {u"", 0, 0},            {u"1.2.345 mA", 3, 5},    {u"0.12345678", 8, 0},
      {u"<0.010 \u03A9", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountDecimalsOfText(c.text), c.ofText);
    EXPECT_EQ(CountDecimalsToBlank(c.text), c.toBlank);
  }
  std::uint8_t format = 0x10;
  SetHexDecimals(format, u"0.123 A");
  EXPECT_EQ(format, 0x13);
  format = 0;
  SetHexDecimals(format, u"0.12345678");  // eight decimals do not fit three bits
  EXPECT_EQ(format, 0);
  // Three bits could hold 6, but this setter leaves the format alone for it, as for 0 and -1; 5 is
  // still accepted.
  for (int count : {0, 6, -1}) {
    format = 0;
    SetHexDecimalsByCount(format, count);
    EXPECT_EQ(format, 0) << count;
  }
  format = 0;
  SetHexDecimalsByCount(format, 5);
  EXPECT_EQ(format, 5);
}

}  // namespace

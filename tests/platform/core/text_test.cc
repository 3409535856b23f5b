/*
 * Pins text formatting, number parsing and conversion between narrow, wide, UTF-8 and big-endian
 * UTF-16 text. Most tests are tables of input and expected output, run in a loop that names the
 * failing row. Several tests feed one function into another: the wide number parsers get their
 * input from AnsiToWide, and the code page test sends its bytes there and back, so a fault in
 * AnsiToWide shows up in the parsing tests too. Formatting and parsing must not depend on the
 * process locale, which one test switches to check.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/comma_locale.h"

namespace platform {
namespace {

// The result is stored as a value, so every Format call has run by the time the first row is
// compared.
struct NarrowCase {
  const char* what;
  std::string got;
  std::string want;
};

// The float row holds exact ties, which go to the even digit: 0.125 gives 0.12 and -3.25 gives
// -3.2.
TEST(Format, NarrowConversionsAsTheDeviceWritesThem) {
  const std::vector<NarrowCase> cases = {
      {"integers", Format("%d %i %u %ld", -42, 7, 4000000000u, -1234567890L),
       "-42 7 4000000000 -1234567890"},
      {"hex", Format("%x %X %04x", 255, 255, 10), "ff FF 000a"},
      {"date fields", Format("%02d.%02d.%04d %02d:%02d:%02d.%03d", 9, 2, 2024, 7, 5, 3, 42),
       "09.02.2024 07:05:03.042"},
      {"left-aligned columns", Format("[%-16s][%-20s]", "Name", "Location"),
       "[Name            ][Location            ]"},
      {"wide columns", Format("[%-24s][%-60s]", "x", "y"),
       "[x" + std::string(23, ' ') + "][y" + std::string(59, ' ') + "]"},
      {"longer than the column", Format("[%-4s]", "abcdef"), "[abcdef]"},
      {"right-aligned", Format("[%5s]", "ab"), "[   ab]"},
      {"floats in SQL", Format("%f %.2f %.1f %0.f", 1.5, 0.125, -3.25, 7.0), "1.500000 0.12 -3.2 7"},
      {"char and percent", Format("%c%c 100%%", 'O', 'K'), "OK 100%"},
      {"narrow %s", Format("INSERT INTO T VALUES('%s')", "abc"), "INSERT INTO T VALUES('abc')"},
      {"wide argument through %S", Format("%S|", u"Ohm\u00e9"), "Ohm\xe9|"},
      {"wide argument through %ls", Format("%ls", u"xy"), "xy"},
      {"precision cuts a string", Format("%.3s", "abcdef"), "abc"},
      {"null string", Format("%s", static_cast<const char*>(nullptr)), "(null)"},
      {"star width", Format("[%*d]", 5, 42), "[   42]"},
      {"64-bit", Format("%lld %I64d", 1LL << 40, -(1LL << 40)), "1099511627776 -1099511627776"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

struct WideCase {
  const char* what;
  std::u16string got;
  std::u16string want;
};

// Here %s and %S swap the widths they have in the narrow Format, while %hs and %ls name the width
// outright. Narrow arguments go through the code page, so byte 0x80 arrives as the euro sign.
TEST(Format, WideFormatsTakeWideForPercentSAndNarrowForCapitalS) {
  const std::vector<WideCase> cases = {
      {"%s is wide", FormatW(u"<%s>", u"R\u03a9 \u20ac"), u"<R\u03a9 \u20ac>"},
      {"%S is narrow (code page)", FormatW(u"<%S>", "caf\xe9 \x80"), u"<caf\u00e9 \u20ac>"},
      {"%hs is narrow", FormatW(u"%hs", "ab"), u"ab"},
      {"%ls is wide", FormatW(u"%ls", u"cd"), u"cd"},
      {"%c is wide", FormatW(u"%c%c", u'\u03a9', u'x'), u"\u03a9x"},
      {"columns count code units", FormatW(u"[%-6s]", u"\u03a9\u03a9"), u"[\u03a9\u03a9    ]"},
      {"numbers", FormatW(u"%d %u %ld %x %03d", -1, 2u, 3L, 0xab, 7), u"-1 2 3 ab 007"},
      {"floats", FormatW(u"%.2f %0.f %f", 230.456, 12.0, 0.5), u"230.46 12 0.500000"},
      {"percent", FormatW(u"50%%"), u"50%"},
      {"null wide string", FormatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Format, BoundedFormsCutAndAlwaysTerminate) {
  // A 200-byte statement buffer keeps 199 bytes and the terminator.
  char statement[200];
  // Filling the buffer first means the terminator found below must have been written by the call.
  std::memset(statement, 'Z', sizeof statement);
  std::string longText(300, 'a');
  // The result is the count kept, 199, not the 300 that snprintf would report for the uncut text.
  EXPECT_EQ(FormatBounded(statement, sizeof statement, "%s", longText.c_str()), 199u);
  EXPECT_EQ(std::string(statement), std::string(199, 'a'));

  char small[6];
  // "12-345" has six characters; a buffer of six keeps five and the terminator, so the last digit
  // goes.
  EXPECT_EQ(FormatBounded(small, sizeof small, "%d-%d", 12, 345), 5u);
  EXPECT_STREQ(small, "12-34");
  EXPECT_EQ(FormatBounded(small, sizeof small, "%s", "ok"), 2u);
  EXPECT_STREQ(small, "ok");

  char untouched[2] = {'Q', 'Q'};
  // Size 0 must not touch the buffer at all, while size 1 leaves room for the terminator only.
  // Both return 0.
  EXPECT_EQ(FormatBounded(untouched, 0, "%s", "x"), 0u);
  EXPECT_EQ(untouched[0], 'Q');
  EXPECT_EQ(FormatBounded(untouched, 1, "%s", "x"), 0u);
  EXPECT_EQ(untouched[0], '\0');

  char16_t wide[8];
  // The size counts char16_t units, not bytes: 8 leaves seven of the eleven units of
  // "Riso=123456".
  EXPECT_EQ(FormatBoundedW(wide, 8, u"%s=%d", u"Riso", 123456), 7u);
  EXPECT_EQ(std::u16string(wide), u"Riso=12");
}

using testing_support::CommaLocale;

TEST(Format, NumbersKeepTheDecimalPointInACommaLocale) {
  CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no comma-decimal locale (de_DE) is available or can be built";
  char plain[32];
  std::snprintf(plain, sizeof plain, "%.2f", 2.5);
  // Proves through the C library that the comma is in force; without this the checks below could
  // pass in a point locale.
  ASSERT_STREQ(plain, "2,50") << "the locale switch did not take effect";

  EXPECT_EQ(Format("%.2f|%f|%0.f", 2.5, 0.25, 3.0), "2.50|0.250000|3");
  EXPECT_EQ(FormatW(u"%.1f", 1234.5), u"1234.5");
  EXPECT_DOUBLE_EQ(TextToDouble("2.75"), 2.75);
  EXPECT_DOUBLE_EQ(TextToDouble(u"-0.5"), -0.5);
  // The comma ends the number, so the fraction is dropped even where the locale would accept it.
  EXPECT_DOUBLE_EQ(TextToDouble("2,75"), 2.0);
}

// Reading stops at the first character that doesn't fit, and no digits gives 0. The sign must
// touch its digits, so "- 5" is 0. Values out of range stop at the limits of long instead of
// wrapping.
TEST(TextToNumber, IntegersTakeBlanksSignAndDigits) {
  const struct {
    std::string text;
    long want;
  } cases[] = {
      {"123", 123},        {"  -45x", -45},    {"+7", 7},       {"\t\n 8", 8},
      {"", 0},             {"abc", 0},         {"-", 0},        {"- 5", 0},
      {"0042", 42},        {"12.9", 12},       {"1 2", 1},      {"99999999999999999999", LONG_MAX},
      {"-99999999999999999999", LONG_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(c.text), c.want) << "narrow \"" << c.text << "\"";
    EXPECT_EQ(TextToInt(AnsiToWide(c.text)), c.want) << "wide \"" << c.text << "\"";
  }
}

// Narrower than strtod: "inf" is 0, and "0x10" stops at the x. An exponent without digits is left
// out, so "7e" is 7.
TEST(TextToNumber, DoublesReadADecimalNumberWithAPoint) {
  const struct {
    std::string text;
    double want;
  } cases[] = {
      {"1.5", 1.5},   {" -0.25", -0.25}, {"3", 3.0},     {".5", 0.5},    {"5.", 5.0},
      {"1e3", 1000},  {"2.5E-1x", 0.25}, {"7e", 7.0},    {"", 0.0},      {"x1", 0.0},
      {".", 0.0},     {"0x10", 0.0},     {"inf", 0.0},   {"+12.5 V", 12.5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TextToDouble(c.text), c.want) << "narrow \"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(TextToDouble(AnsiToWide(c.text)), c.want) << "wide \"" << c.text << "\"";
  }
}

// The row with an embedded zero gives its length explicitly, as both directions must go by length,
// not by terminator.
TEST(TextConversion, Utf8AndWide) {
  const struct {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"MELKARIS 1.0", u"MELKARIS 1.0"},
      {"\xc3\xa9\xe2\x82\xac", u"\u00e9\u20ac"},
      {"\xce\xa9", u"\u03a9"},
      {"\xf0\x9d\x84\x9e", u"\U0001D11E"},  // outside the BMP: a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
  }
  // Broken input never throws and never swallows the text after it.
  EXPECT_EQ(Utf8ToWide("a\xff" "b"), u"a\ufffd" u"b");
  // A lead byte cut off by the end of the text gives one replacement character.
  EXPECT_EQ(Utf8ToWide("a\xc3"), u"a\ufffd");
  // Neither byte is valid, so each gets its own replacement and no slash comes out.
  EXPECT_EQ(Utf8ToWide("\xc0\xaf"), u"\ufffd\ufffd");  // overlong '/'
  // A surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
}

TEST(TextConversion, AnsiIsWindows1252OneByteToOneUnit) {
  EXPECT_EQ(AnsiToWide("\x80\x8a\x9f\xa0\xe9\xff"), u"\u20ac\u0160\u0178\u00a0\u00e9\u00ff");
  EXPECT_EQ(WideToAnsi(u"\u20ac\u2122 caf\u00e9"), "\x80\x99 caf\xe9");
  // Unmappable characters become '?'.
  EXPECT_EQ(WideToAnsi(u"\u03a9\u4e2d."), "??.");
  // Every byte, the five undefined ones included, survives the round trip.
  std::string all;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = AnsiToWide(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(WideToAnsi(wide), all);
}

TEST(TextConversion, Utf16BigEndianBlobs) {
  // The length is spelled out because the first byte is zero and would end a plain C string.
  EXPECT_EQ(WideToUtf16BE(u"A\u20ac"), std::string("\x00\x41\x20\xac", 4));
  EXPECT_EQ(Utf16BEToWide(std::string("\x00\x41\x20\xac", 4)), u"A\u20ac");
  EXPECT_EQ(Utf16BEToWide(std::string("\x00\x41\x00", 3)), u"A");  // a trailing odd byte is dropped
}

TEST(WideText, LengthCopyAndCompare) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u"abc"), 3u);

  char16_t buf[4] = {u'x', u'x', u'x', u'x'};
  // The size includes the terminator, so 4 units hold "abc".
  WideCopy(buf, 4, u"abcdef");
  EXPECT_EQ(std::u16string(buf), u"abc");
  WideCopy(buf, 4, u"z");
  EXPECT_EQ(std::u16string(buf), u"z");
  // With size 0 not even a terminator is written, so the earlier "z" stays.
  WideCopy(buf, 0, u"q");
  EXPECT_EQ(buf[0], u'z');

  EXPECT_EQ(WideCompareNoCase(u"-TRY", u"-try"), 0);
  // Only folding makes this less: unfolded, 'a' (0x61) sorts after 'A' (0x41). Folded, c against D
  // decides.
  EXPECT_LT(WideCompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_GT(WideCompareNoCase(u"abcd", u"ABC"), 0);
  EXPECT_NE(WideCompareNoCase(u"\u00e9", u"\u00c9"), 0);  // only ASCII letters fold
  EXPECT_EQ(NarrowCompareNoCase("COM1", "com1"), 0);
  EXPECT_LT(NarrowCompareNoCase("a", "b"), 0);
}

}  // namespace
}  // namespace platform

namespace {

// Carriage return and line feed pass through unchanged, while a tab becomes \x09. The explicit
// length of 9 keeps the trailing zero byte in the input.
TEST(EscapeBytes, WritesEveryByteOutsidePrintableAsciiInHex) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {">10RA03:1:000\r\n", ">10RA03:1:000\r\n"},
      {std::string("\x1b[31mred\x00", 9), "\\x1b[31mred\\x00"},
      {"\x7f\x80\xff\t", "\\x7f\\x80\\xff\\x09"},
      {" ~", " ~"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::EscapeBytes(c.bytes), c.text) << c.text;
}

}  // namespace

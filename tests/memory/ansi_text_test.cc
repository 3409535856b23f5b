/*
 * Checks how a narrow string is widened into a caller's buffer: a text that fits together with its
 * terminating null is stored, one that does not leaves an empty string, and a size of zero or less
 * leaves the buffer untouched.
 */
#include "memory/ansi_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

struct AnsiCase {
  const char* label;
  std::string text;
  int size;
  int result;
  std::u16string want;  // the buffer's text afterwards
};

TEST(AnsiToWide, FitsOrEmptiesByBufferSize) {
  const AnsiCase cases[] = {
      {"39 characters in 40", std::string(39, 'a'), 40, 1, std::u16string(39, u'a')},
      {"40 characters in 40", std::string(40, 'b'), 40, 1, u""},
      {"empty text", "", 1, 1, u""},
      {"one character in 1", "x", 1, 1, u""},
      {"code page bytes", "\x80\xe9Z", 4, 1, u"\u20ac\u00e9Z"},
  };
  for (const AnsiCase& c : cases) {
    std::array<char16_t, 64> buffer;
    // No null is left in the filled buffer, so the comparison below depends on the call writing
    // its own terminator.
    buffer.fill(u'#');
    EXPECT_EQ(AnsiToWide(c.text.c_str(), buffer.data(), c.size), c.result) << c.label;
    EXPECT_EQ(std::u16string(buffer.data()), c.want) << c.label;
  }
}

TEST(AnsiToWide, SizeZeroWritesNothing) {
  std::array<char16_t, 4> buffer = {u'k', u'e', u'p', 0};
  EXPECT_EQ(AnsiToWide("text", buffer.data(), 0), 0);
  EXPECT_EQ(AnsiToWide("text", buffer.data(), -3), 0);
  EXPECT_EQ(std::u16string(buffer.data()), u"kep");
}

}  // namespace

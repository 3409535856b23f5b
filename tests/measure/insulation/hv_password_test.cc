// The HV password entry and the access code read from a real registry file.
#include "measure/insulation/hv_password.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace insulation {
namespace {

// Exercises the two halves of the HV unlock: an entry that collects up to four digits and compares
// them with a code, and the reader that turns the registry number into such a code. Digit and
// Backspace report refusal by returning false and leave the entry as it was. Compare also ends the
// entry, so each attempt has to be typed afresh.
TEST(PasswordEntry, DigitsShowMaskedAndAFifthIsRefused) {
  PasswordEntry e;
  EXPECT_EQ(e.Masked(), u"****");
  for (char16_t d : {u'1', u'2', u'3'}) EXPECT_TRUE(e.Digit(d));
  EXPECT_EQ(e.Masked(), u"\u2022\u2022\u2022*") << "typed digits never show in clear";
  EXPECT_TRUE(e.Digit(u'4'));
  EXPECT_FALSE(e.Digit(u'5')) << "the entry holds four digits";
  EXPECT_EQ(e.Index(), 4);
  EXPECT_TRUE(e.Compare(u"1234")) << "the fifth digit changed nothing";
}

TEST(PasswordEntry, BackspaceOnAnEmptyEntryIsRefused) {
  PasswordEntry e;
  EXPECT_FALSE(e.Backspace());
  EXPECT_EQ(e.Index(), 0);
  e.Digit(u'9');
  e.Digit(u'8');
  EXPECT_TRUE(e.Backspace());
  EXPECT_EQ(e.Masked(), u"\u2022***");
  // The backspace freed the second place, so 7, 6 and 5 fill places two to four and the code
  // becomes 9765, without the 8.
  e.Digit(u'7');
  e.Digit(u'6');
  e.Digit(u'5');
  EXPECT_TRUE(e.Compare(u"9765"));
}

TEST(PasswordEntry, EveryComparisonStartsTheEntryOver) {
  const struct {
    const char16_t* typed;
    const char16_t* code;
    bool same;
  } cases[] = {
      {u"1234", u"1234", true},   {u"1235", u"1234", false}, {u"123", u"1234", false},  // "123*"
      {u"", u"1234", false},      {u"1234", u"12345", false},  // a code of five digits never matches
      {u"0042", u"0042", true},   {u"1234", u"", false},
  };
  for (const auto& c : cases) {
    PasswordEntry e;
    // Typing goes through Digit one character at a time; an empty string leaves the entry
    // untouched before the comparison.
    for (const char16_t* d = c.typed; *d; ++d) e.Digit(*d);
    EXPECT_EQ(e.Compare(c.code), c.same) << "case " << (&c - cases);
    EXPECT_EQ(e.Index(), 0);
    EXPECT_EQ(e.Masked(), u"****");
    EXPECT_FALSE(e.Compare(c.code)) << "a bare Enter after a comparison never unlocks";
  }
}

class AccessCodeTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { temp_.MakeDir("dev"); }
};

TEST_F(AccessCodeTest, TheRegistryValueAsFourDigits) {
  EXPECT_FALSE(ReadAccessCode().has_value()) << "no key: no code";
  platform::RegistryKey key;
  ASSERT_EQ(key.Create(kAccessCodeKey), 0u);
  EXPECT_FALSE(ReadAccessCode().has_value()) << "a key without the value: no code";
  // Short numbers are padded with zeros to four digits, so 42 matches a typed 0042. Longer ones
  // are not cut: 12345 keeps five digits, which a four-digit entry cannot match.
  const std::pair<std::uint32_t, const char16_t*> cases[] = {{1234, u"1234"}, {42, u"0042"}, {12345, u"12345"}};
  for (auto [value, text] : cases) {
    ASSERT_EQ(key.SetDword(kAccessCodeValue, value), 0u);
    ASSERT_TRUE(ReadAccessCode().has_value());
    // The value is overwritten on each pass, so the reader has to fetch it again and not keep an
    // earlier result.
    EXPECT_EQ(*ReadAccessCode(), text);
  }
}

}  // namespace
}  // namespace insulation

/*
 * Keeps the entry as a fixed four-character text whose first index_ places are typed and the rest
 * '*', and turns a registry DWORD into the text it is compared with. A partial entry such as
 * "12**" therefore never equals a code made of digits.
 */
#include "measure/insulation/hv_password.h"

#include <atomic>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "platform/registry/registry.h"

namespace insulation {

bool PasswordEntry::Digit(char16_t digit) {
  if (index_ >= kLength) return false;
  text_[index_++] = digit;
  return true;
}

bool PasswordEntry::Backspace() {
  if (index_ == 0) return false;
  text_[--index_] = u'*';
  return true;
}

bool PasswordEntry::Compare(std::u16string_view code) {
  const bool same = text_ == code;
  Clear();
  return same;
}

void PasswordEntry::Clear() {
  text_ = u"****";
  index_ = 0;
}

std::u16string PasswordEntry::Masked() const {
  std::u16string shown(kLength, u'*');
  for (int i = 0; i < index_; ++i) shown[i] = u'\u2022';
  return shown;
}

std::optional<std::u16string> ReadAccessCode() {
  static std::atomic<bool> reported{false};
  platform::RegistryKey key;
  std::uint32_t value = 0;
  if (key.Open(kAccessCodeKey, platform::RegistryKey::Access::Read) != 0 ||
      key.QueryDword(kAccessCodeValue, &value) != 0) {
    if (!reported.exchange(true)) platform::DebugOutA("HV access code: none configured\n");
    return std::nullopt;
  }
  // Pads with zeros, so 42 gives "0042"; a value above 9999 gives five digits, which no
  // four-character entry can equal.
  return platform::FormatW(u"%04u", value);
}

}  // namespace insulation

// The HV page's password lock: the entry typed on its keypad and the access
// code it is compared with.
//
// The access code is a value of the device, not of the program: a DWORD in
// the device registry (HKEY_LOCAL_MACHINE "Software\Melkaris\Safety",
// "AccessCode"), compared as its four-digit text. It is read afresh for each
// comparison and never written to any log.
//
// Threads: a PasswordEntry belongs to the page, whose keypad handlers run on
// the UI and key threads one at a time; ReadAccessCode is safe from any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace insulation {

class PasswordEntry {
 public:
  static constexpr int kLength = 4;

  // A digit at the next position; false (nothing changes) when the entry
  // is full.
  bool Digit(char16_t digit);
  // Back one position, which shows '*' again; false (nothing changes) when
  // the entry is empty.
  bool Backspace();
  // Whether the entry equals the code as whole texts. The entry starts over
  // afterwards, right or wrong, so a later Enter cannot reuse it.
  bool Compare(std::u16string_view code);
  // Starts over: "****", position 0.
  void Clear();
  // What the keypad shows: each typed digit as a bullet (U+2022), the
  // untyped positions as '*'.
  std::u16string Masked() const;
  int Index() const { return index_; }

 private:
  std::u16string text_ = u"****";
  int index_ = 0;
};

inline constexpr char16_t kAccessCodeKey[] = u"Software\\Melkaris\\Safety";
inline constexpr char16_t kAccessCodeValue[] = u"AccessCode";

// The configured access code ("%04u" of the registry value); nothing when
// the key or the value is missing, which the debug output says once.
std::optional<std::u16string> ReadAccessCode();

}  // namespace insulation

/*
 * Maps language buttons to database files and builds the firmware text, without keeping state.
 */
#include "settings/settings_rules.h"

#include <string>

#include "store/language.h"

namespace settings {

namespace {
// The position is the button index: 0 gives ENGLISH.db, 4 gives SPANISH.db.
constexpr const char16_t* kLanguageFiles[] = {u"ENGLISH.db", u"GERMAN.db", u"ITALIAN.db", u"FRENCH.db",
                                              u"SPANISH.db"};
}  // namespace

std::u16string_view LanguageFileOfButton(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kLanguageFiles))) return {};
  return kLanguageFiles[index];
}

std::optional<std::u16string> LanguagePathOfButton(int index) {
  const std::u16string_view file = LanguageFileOfButton(index);
  // An index outside 0 to 4 arrives as an empty name and becomes nullopt, so no path is built from
  // it.
  if (file.empty()) return std::nullopt;
  return LanguageFilePath(file);
}

std::u16string StartupFirmwareText(int buildNumber) {
  std::u16string text = u"B";
  // The digits are ASCII and widen one to one: 123 gives "B123.MXX.VXXNS".
  for (char c : std::to_string(buildNumber)) text.push_back(static_cast<char16_t>(c));
  text += u".MXX.VXXNS";
  return text;
}

}  // namespace settings

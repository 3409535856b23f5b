/*
 * Checks the fixed rules behind the settings pages without any page, window or database: which
 * value a voltage button stores, which language file a button index leads to, and how the start-up
 * firmware text is built. The expected values are written out in tables and compared with what the
 * rules return. The language rule also depends on a hardware switch shared by the whole process,
 * so that test sets it for each case and puts it back.
 */
#include <gtest/gtest.h>

#include <set>

#include "settings/settings_rules.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"

namespace {

TEST(SettingsRules, NominalVoltageButtonsStoreTheirValues) {
  struct Case {
    const char16_t* element;
    int value;
  };
  const Case cases[] = {{u"NominalVoltage230V", 0}, {u"NominalVoltage240V", 1}, {u"NominalVoltage110V", 2},
                        {u"NominalVoltage115V", 3}, {u"NominalVoltage120V", 4}, {u"NominalVoltage133V", 5},
                        {u"NominalVoltage220V", 6}};
  std::set<int> seen;
  for (const Case& c : cases) {
    // No button stores -1, so an element name missing from the table fails the comparison.
    int found = -1;
    for (const auto& button : settings::kNominalVoltageButtons) {
      if (std::u16string_view(button.element) == c.element) found = button.value;
    }
    EXPECT_EQ(found, c.value) << platform::WideToUtf8(c.element);
    seen.insert(found);
  }
  // Seven different values were seen, so the table must hold seven buttons; an eighth one without
  // a case here would fail.
  EXPECT_EQ(seen.size(), std::size(settings::kNominalVoltageButtons));
}

// SettingID 82 holds the button index (GERMAN is 1); the file follows the
// button, on each hardware's storage root.
TEST(SettingsRules, LanguageButtonsNameTheirFilesOnEachHardware) {
  struct Case {
    bool ceddk;
    int index;
    const char* path;  // "" for no file
  };
  const Case cases[] = {
      {false, 0, "\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db"}, {false, 1, "\\FlashDisk\\Melkaris\\Lang\\GERMAN.db"},
      {false, 2, "\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db"}, {false, 3, "\\FlashDisk\\Melkaris\\Lang\\FRENCH.db"},
      {false, 4, "\\FlashDisk\\Melkaris\\Lang\\SPANISH.db"}, {false, 5, ""},
      {false, -1, ""},
      {true, 0, "\\Mounted_Volume\\Lang\\ENGLISH.db"},        {true, 1, "\\Mounted_Volume\\Lang\\GERMAN.db"},
      {true, 4, "\\Mounted_Volume\\Lang\\SPANISH.db"},        {true, 5, ""},
  };
  for (const Case& c : cases) {
    platform::SetCeddkHardware(c.ceddk);
    const auto path = settings::LanguagePathOfButton(c.index);
    // An index without a language, such as 5 or -1, gives an empty optional, which is compared as
    // "".
    EXPECT_EQ(path ? platform::WideToUtf8(*path) : std::string(), c.path) << "index " << c.index;
  }
  platform::SetCeddkHardware(false);
}

TEST(SettingsRules, StartupFirmwareTextCarriesTheBuildNumberAndTwoOpenPairs) {
  EXPECT_EQ(settings::StartupFirmwareText(), u"B45.MXX.VXXNS");
  // The argument replaces the default build number of 45.
  EXPECT_EQ(settings::StartupFirmwareText(43), u"B43.MXX.VXXNS");
  // The board's numbers go where the "XX" pairs stand (5-6 and 9-10 from 0).
  const std::u16string text = settings::StartupFirmwareText();
  EXPECT_EQ(text.substr(5, 2), u"XX");
  EXPECT_EQ(text.substr(9, 2), u"XX");
}

}  // namespace

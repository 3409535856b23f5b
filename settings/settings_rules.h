// The plain rules of the settings pages, apart from any element: which
// button stands for which stored value, the language files in the language
// page's order, and the start-up firmware text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The nominal-voltage page's buttons and the value each stores in SettingID
// 54 (0 230 V, 1 240 V, 2 110 V, 3 115 V, 4 120 V, 5 133 V, 6 220 V).
struct NominalVoltageButton {
  const char16_t* element;
  int value;
};
inline constexpr NominalVoltageButton kNominalVoltageButtons[] = {
    {u"NominalVoltage110V", 2}, {u"NominalVoltage115V", 3}, {u"NominalVoltage120V", 4},
    {u"NominalVoltage133V", 5}, {u"NominalVoltage220V", 6}, {u"NominalVoltage230V", 0},
    {u"NominalVoltage240V", 1},
};

// The language page's buttons in their index order (the index stored in
// SettingID 82): Lang1 ENGLISH, Lang2 GERMAN, Lang3 ITALIAN, Lang4 FRENCH,
// Lang5 SPANISH, Lang6 (no file: the stored path stays).
inline constexpr int kLanguageButtons = 6;
// The language file of button index 0-4 ("GERMAN.db"); empty for any other.
std::u16string_view LanguageFileOfButton(int index);
// The device path SettingID 44 takes for button index 0-4 on the running
// hardware ("\FlashDisk\Melkaris\Lang\GERMAN.db", or under
// "\Mounted_Volume\Lang\" on the CEDDK hardware); nullopt for any other.
std::optional<std::u16string> LanguagePathOfButton(int index);

// The firmware text every start stores in SettingID 71 until the board's
// version report completes it: "B%d.MXX.VXX" with the build number, then
// "NS".
inline constexpr int kBuildNumber = 45;
std::u16string StartupFirmwareText(int buildNumber = kBuildNumber);

// The tap rule of a list: the index selected when the entry was pressed and
// the one selected 20 ms later are equal when the pressed entry was the
// selected one, which confirms it.
inline bool TapConfirms(int indexAtPress, int indexAfter) { return indexAtPress == indexAfter; }

}  // namespace settings

// The voltage, language, SAFETY and sound pages on their real XAML: what a
// click stores, what the page then holds for its readers, and where it goes.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_navigation.h"
#include "controls/page_helpers.h"
#include "shell/page_switch.h"
#include "shell/key_actions.h"
#include "shell/program_flags.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/ui_support.h"
#include "measure/earth/ra_function.h"
#include "measure/rcd/rcd_function.h"

namespace settings_test {
namespace {

using platform::ui::RadioButton;

// Shows a settings page, clicks a button by its element name and compares the stored row, the
// value the page holds, the page shown next and effects such as a pin level or a caption. The
// pages keep their own record of a setting, so several tests write the row directly with
// UpdateIntSettingAlways to tell the record from the table. Checked answers false for a name it
// can't find, so an EXPECT_FALSE on it doesn't prove that the button exists.
bool Checked(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<RadioButton>(name);
  return button && button->IsChecked();
}

TEST_F(SettingsTest, ContactVoltageStoresTheChoiceAndTellsTheUcLimitsBeforeTheSetupMenu) {
  // Small pages with a UcLimit text block stand in the earth-resistance and
  // RCD slots.
  auto ra = testing_support::LoadPanelPage(*app_, 291, "RaStandIn", "Grid", "<TextBlock x:Name=\"UcLimit\" Text=\"\"/>");
  auto rcd = testing_support::LoadPanelPage(*app_, 292, "RcdStandIn", "Grid", "<TextBlock x:Name=\"UcLimit\" Text=\"\"/>");
  SetPage(kRaPage, ra);
  SetPage(kRcdPage, rcd);
  std::vector<std::string> seenAtSetupShow;
  // Takes its snapshot while the setup menu is being shown. Limits or a row written only after the
  // page switch would still have their old values here.
  setup_->onShowing = [&] {
    seenAtSetupShow = {Utf8(ra->FindName<platform::ui::TextBlock>(u"UcLimit")->Text()),
                       Utf8(rcd->FindName<platform::ui::TextBlock>(u"UcLimit")->Text()), Stored(53)};
  };

  struct Case {
    const char16_t* button;
    int value;
    const char* text;
  };
  // The second case proves that a click changes something: the row must go from 0 to 1 and both
  // limits from T294 to T295, so a snapshot left over from the first case fails.
  for (const Case& c : {Case{u"ContactVoltage25V", 0, "T294"}, Case{u"ContactVoltage50V", 1, "T295"}}) {
    ShowContactVoltage();
    ASSERT_TRUE(Click(*contact_, c.button));
    EXPECT_EQ(seenAtSetupShow, (std::vector<std::string>{c.text, c.text, std::to_string(c.value)}));
    EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
    EXPECT_EQ(Stored(53), std::to_string(c.value));
    EXPECT_EQ(Controls().PageSetting(kContactVoltagePage, 53), c.value);
  }
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, 291);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, 292);
}

TEST_F(SettingsTest, NominalVoltageButtonsStoreTheirValues) {
  struct Case {
    const char16_t* button;
    int value;
  };
  // The stored number is an index, not a voltage, and doesn't follow the voltage order: 110 V is 2
  // while 220 V is 6.
  const Case cases[] = {{u"NominalVoltage230V", 0}, {u"NominalVoltage240V", 1}, {u"NominalVoltage110V", 2},
                        {u"NominalVoltage115V", 3}, {u"NominalVoltage120V", 4}, {u"NominalVoltage133V", 5},
                        {u"NominalVoltage220V", 6}};
  for (const Case& c : cases) {
    ShowNominalVoltage();
    ASSERT_TRUE(Click(*nominal_, c.button)) << Utf8(c.button);
    EXPECT_EQ(Stored(54), std::to_string(c.value)) << Utf8(c.button);
    EXPECT_EQ(Controls().PageSetting(kNominalVoltagePage, 54), c.value);
    EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
    // The next visit marks the choice.
    ShowNominalVoltage();
    EXPECT_TRUE(Checked(*nominal_, c.button)) << Utf8(c.button);
  }
}

TEST_F(SettingsTest, ExitOnTheVoltagePagesStoresTheUnchangedValue) {
  for (PageId page : {kContactVoltagePage, kNominalVoltagePage}) {
    const int setting = page == kContactVoltagePage ? 53 : 54;
    // The pages already exist and hold this value, so it is what EXIT has to write back over the
    // 5. If EXIT stored nothing, the row would still read 5.
    const std::string before = Stored(setting);
    // A row that differs from the page's record shows that EXIT writes it.
    UpdateIntSettingAlways(Setting(setting, 5));
    page == kContactVoltagePage ? ShowContactVoltage() : ShowNominalVoltage();
    ExitKeyPressed();
    EXPECT_EQ(Stored(setting), before) << "page " << page;
    EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
  }
}

// Writes the row before the pages are created. They read their setting once, so a write in the
// test body would come too late to reach the page. The value 7 is one past the highest index, 6
// for 220 V.
class UnknownNominalVoltageTest : public SettingsTest {
 protected:
  void BeforePages() override { UpdateIntSettingAlways(Setting(54, 7)); }
};

TEST_F(UnknownNominalVoltageTest, AStoredValueOfSevenChecksNoButton) {
  ShowNominalVoltage();
  // The unknown value must not keep the page from opening; it only leaves the buttons unmarked.
  EXPECT_EQ(CurrentPageId.load(), kNominalVoltagePage);
  for (const auto& button : settings::kNominalVoltageButtons) EXPECT_FALSE(Checked(*nominal_, button.element));
}

// The pages read their setting once; a reader that still went to the
// Settings table would see the rows written afterwards.
TEST_F(SettingsTest, ReadersGetThePagesRecordsNotTheStoredRows) {
  struct Case {
    PageId page;
    int setting;
  };
  const Case cases[] = {{kSelectProbeModePage, 48}, {kContactVoltagePage, 53}, {kNominalVoltagePage, 54},
                        {kSelectLangPage, 82}, {kSoundMenuPage, 83}};
  for (const Case& c : cases) {
    const int held = std::stoi(Stored(c.setting));
    // Always makes the row differ from the held value: 0 becomes 1, and anything else, such as 3,
    // becomes 0.
    UpdateIntSettingAlways(Setting(c.setting, held == 0 ? 1 : 0));
    EXPECT_EQ(Controls().PageSetting(c.page, c.setting), held) << "setting " << c.setting;
    EXPECT_EQ(PageSettingValue(c.page, c.setting), held) << "setting " << c.setting;
    // Asking a page for a setting it doesn't own, such as 148 on the page of 48, gives -1 instead
    // of falling back to the table.
    EXPECT_EQ(Controls().PageSetting(c.page, c.setting + 100), -1) << "another SettingID has no record there";
  }
  // Row 48 was overwritten in the loop. With a held mode of 0 it now reads 1, so the 0 comes from
  // the page's record.
  EXPECT_EQ(safety_->GetSafetyMode(), 0);
}

TEST_F(SettingsTest, SafetyChoicesStoreAndSwitchTheHvLockAtOnce) {
  struct Case {
    const char16_t* button;
    int value;
    bool unlocked;
  };
  // The order 1, 0, 1 makes every click a real change, starting from a held 0, and tests locking
  // again after an unlock.
  for (const Case& c : {Case{u"SafetyEnabled", 1, false}, Case{u"SafetyDisabled", 0, true},
                        Case{u"SafetyEnabled", 1, false}}) {
    // Starts the flag at the opposite of the expected result, so a click that leaves it alone
    // fails.
    HvUnlocked = !c.unlocked;
    ShowSetupMenu();
    ASSERT_TRUE(Click(*setup_, u"SafetyMenu"));
    ASSERT_EQ(CurrentPageId.load(), kSelectProbeModePage);
    // The mark is still that of the previous choice: before the click on SafetyDisabled the page
    // holds 1 and SafetyEnabled is marked.
    EXPECT_EQ(Checked(*safety_, u"SafetyEnabled"), c.value == 0) << "the page marks the choice it holds";
    ASSERT_TRUE(Click(*safety_, c.button));
    EXPECT_EQ(Stored(48), std::to_string(c.value));
    EXPECT_EQ(HvUnlocked.load(), c.unlocked);
    EXPECT_EQ(safety_->GetSafetyMode(), c.value);
    EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
  }
}

TEST_F(SettingsTest, SoundOffSwitchesTheSpeakerAfterTheClickAndOnAfterTheMenu) {
  // Pin 45 starts high, so the 0 expected after the OFF click has to come from that click.
  platform::SetPinLevel(45, 1);
  ShowSoundMenu();
  EXPECT_TRUE(Checked(*sound_, u"SoundONButton"));
  // The result is dropped on purpose: it takes away sounds recorded so far, leaving just the OFF
  // click for the comparison below.
  Sounds();
  ASSERT_TRUE(Click(*sound_, u"SoundOFFButton"));
  EXPECT_EQ(Stored(83), "0");
  EXPECT_EQ(platform::GetPinLevel(45), 0);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);

  // The page's menu switch happens before the speaker is switched on.
  int levelAtMenu = -1;
  mainMenu_->onShowing = [&] { levelAtMenu = platform::GetPinLevel(45); };
  ShowSoundMenu();
  EXPECT_TRUE(Checked(*sound_, u"SoundOFFButton"));
  ASSERT_TRUE(Click(*sound_, u"SoundONButton"));
  EXPECT_EQ(Stored(83), "1");
  EXPECT_EQ(levelAtMenu, 0);
  EXPECT_EQ(platform::GetPinLevel(45), 1);
}

TEST_F(SettingsTest, SecondStartTurnsTheSoundOnThroughTheSoundPage) {
  ShowSoundMenu();
  ASSERT_TRUE(Click(*sound_, u"SoundOFFButton"));
  ASSERT_EQ(sound_->Value(), 0);
  // The key is pressed with the main menu current, so the sound page has to take the new value
  // while it isn't shown. Its record, the row and the pin must all follow.
  ShowPage(kMainMenuPage);
  SecondStartKeyPressed();
  EXPECT_EQ(sound_->Value(), 1);
  EXPECT_EQ(Stored(83), "1");
  EXPECT_EQ(platform::GetPinLevel(45), 1);
  ShowSoundMenu();
  EXPECT_TRUE(Checked(*sound_, u"SoundONButton"));
}

// Two language files with texts of their own: a click applies the new one to
// every page at once, shown or not.
TEST_F(SettingsTest, LanguageChoiceStoresBothOrdersAndAppliesTheTextsEverywhere) {
  const std::string folder = root_ + "/FlashDisk/Melkaris/Lang/";
  // The helper uses fatal assertions, which end only the helper itself; this wrapper ends the test
  // too if the file can't be written.
  ASSERT_NO_FATAL_FAILURE(testing_support::WriteLanguageFile(folder + "GERMAN.db", {{15, "EINSTELLUNG"}, {58, "E"}}));
  ASSERT_NO_FATAL_FAILURE(testing_support::WriteLanguageFile(folder + "SPANISH.db", {{15, "AJUSTES"}, {58, "I"}}));
  struct Case {
    const char16_t* button;
    int index;
    const char* file;
    int languageIndex;
    const char* setupCaption;
  };
  // Setting 82 counts the buttons from 0, while LanguageIndex follows the file. Lang2 tells them
  // apart, with 1 against 2 for GERMAN.db; for Lang5 both are 4.
  const Case cases[] = {{u"Lang2", 1, "GERMAN.db", 2, "EINSTELLUNG"}, {u"Lang5", 4, "SPANISH.db", 4, "AJUSTES"}};
  for (const Case& c : cases) {
    ShowSelectLang();
    ASSERT_TRUE(Click(*lang_, c.button));
    EXPECT_EQ(Stored(82), std::to_string(c.index));
    // The row keeps the device's path with backslashes, while the test wrote the same file under
    // root_ with forward slashes.
    EXPECT_EQ(Stored(44), std::string("\\FlashDisk\\Melkaris\\Lang\\") + c.file);
    EXPECT_EQ(LanguageIndex.load(), c.languageIndex) << "the path's order, not the button's";
    EXPECT_EQ(Utf8(mainMenu_->FindName<platform::ui::Button>(u"ButtonSetup")->Content()), c.setupCaption)
        << "the settings menu, not shown during the click, has its new caption";
    EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
    ShowSelectLang();
    EXPECT_TRUE(Checked(*lang_, c.button));
  }
}

TEST_F(SettingsTest, OnTheCeddkHardwareTheLanguageFilesLieOnItsVolume) {
  std::filesystem::create_directories(root_ + "/Mounted_Volume/Lang");
  ASSERT_NO_FATAL_FAILURE(
      testing_support::WriteLanguageFile(root_ + "/Mounted_Volume/Lang/GERMAN.db", {{15, "EINSTELLUNG"}}));
  // The destructor clears the hardware flag even when a failed ASSERT leaves the test early, so
  // later tests don't run with it set.
  struct CeddkFor {
    CeddkFor() { platform::SetCeddkHardware(true); }
    ~CeddkFor() { platform::SetCeddkHardware(false); }
  } ceddk;
  ShowSelectLang();
  ASSERT_TRUE(Click(*lang_, u"Lang2"));
  // Only the folder differs from the FlashDisk case: the same button still gives GERMAN.db, 1 in
  // setting 82 and LanguageIndex 2.
  EXPECT_EQ(Stored(44), "\\Mounted_Volume\\Lang\\GERMAN.db");
  EXPECT_EQ(Stored(82), "1");
  EXPECT_EQ(LanguageIndex.load(), 2);
  EXPECT_EQ(Utf8(mainMenu_->FindName<platform::ui::Button>(u"ButtonSetup")->Content()), "EINSTELLUNG");
}

TEST_F(SettingsTest, AMissingLanguageFileIsStoredAndLeavesTheTextsEmpty) {
  ShowSelectLang();
  // No FRENCH.db was written, yet the choice is stored, the language index changes and the main
  // menu opens as for a file that exists.
  ASSERT_TRUE(Click(*lang_, u"Lang4"));
  EXPECT_EQ(Stored(82), "3");
  EXPECT_EQ(Stored(44), "\\FlashDisk\\Melkaris\\Lang\\FRENCH.db");
  EXPECT_EQ(LanguageIndex.load(), 3);
  // Texts of the previous language must not remain: the lookup gives an empty string.
  EXPECT_EQ(Utf8(GetText(15)), "");
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
  ShowSelectLang();
  EXPECT_TRUE(Checked(*lang_, u"Lang4"));
}

// Lang6 is never shown: its index keeps the file and marks no button.
TEST_F(SettingsTest, TheHiddenSixthLanguageKeepsThePathAndMarksNothing) {
  const std::string path = Stored(44);
  // Called directly because the button is hidden. Index 5 is stored in setting 82, while the path
  // in setting 44 stays that of the previous language.
  lang_->SetLanguage(5);
  EXPECT_EQ(Stored(44), path);
  EXPECT_EQ(Stored(82), "5");
  lang_->ShowSelection();
  for (const char16_t* b : {u"Lang1", u"Lang2", u"Lang3", u"Lang4", u"Lang5", u"Lang6"}) EXPECT_FALSE(Checked(*lang_, b));
}

TEST_F(SettingsTest, TheLanguageButtonsCarryTheirTexts) {
  // The captions don't run in button order: Lang2 has T60 and Lang3 has T59.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"Lang1", "T58"}, {u"Lang2", "T60"}, {u"Lang3", "T59"}, {u"Lang4", "T61"}, {u"Lang5", "T62"}};
  for (const auto& [button, text] : cases) {
    EXPECT_EQ(Utf8(lang_->FindName<RadioButton>(button)->Content()), text) << Utf8(button);
  }
  // Lang6 is still an element of the page and can be found by name; it is only not visible.
  EXPECT_FALSE(lang_->FindElement(u"Lang6")->IsVisible());
}

}  // namespace
}  // namespace settings_test

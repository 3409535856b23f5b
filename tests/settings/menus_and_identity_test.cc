// The settings and setup menus, the factory reset, the tester information
// page, and the classes the program carries but never shows.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/registration.h"
#include "settings/unshown_pages.h"
#include "shell/auto_run.h"
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "shell/shell_state.h"
#include "platform/ui/control_class.h"
#include "platform/ui/resources.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/ui_support.h"

namespace settings_test {
namespace {

// The auto-test menu as the main menu asks it: its check answers as the test
// says.
class RefusingAutoMenu : public ShellPage, public AutoMenuSteps {
 public:
  // The call goes straight to `check`, so a test must set `check` before the page is shown;
  // calling an empty std::function throws std::bad_function_call.
  bool PrepareCheckedShow() override { return check(); }
  std::function<bool()> check;
};

using platform::ui::Button;

// Each row starts again from the main menu, because the click of the row before has left it for
// another page.
TEST_F(SettingsTest, EachMainMenuButtonLeadsToItsPageWithAClick) {
  struct Case {
    const char16_t* button;
    PageId page;
  };
  const Case cases[] = {{u"ButtoMemory", kMemoryMenuPage}, {u"ButtonLanguage", kSelectLangPage},
                        {u"ButtonSetup", kSetupMenuPage},  {u"ButtonDateOperator", kSelectOperatorPage},
                        {u"ButtonTesterInfo", kTesterInfoPage}, {u"SoundMenu", kSoundMenuPage}};
  for (const Case& c : cases) {
    ShowMainMenu();
    // The result is dropped on purpose: reading the sounds moves the log position past what
    // showing the menu logged, so the first sound read below belongs to the click.
    Sounds();
    ASSERT_TRUE(Click(*mainMenu_, c.button)) << Utf8(c.button);
    EXPECT_EQ(CurrentPageId.load(), c.page) << Utf8(c.button);
    EXPECT_EQ(Sounds().front(), "click") << Utf8(c.button);
  }
}

// The fake page takes the auto-test menu's slot in the page table, and its check looks at the mode
// flags at the very moment it is asked. That shows the order of steps: edit mode goes on and run
// mode goes off before the question, and the refusal then takes edit mode back while the main menu
// stays the current page.
TEST_F(SettingsTest, AutoTestTurnsBackWhenTheAutoMenuRefuses) {
  // The auto-test menu is not built yet: a row of its own refuses the show.
  bool asked = false;
  auto refusing = std::make_shared<RefusingAutoMenu>();
  refusing->check = [&] {
    asked = true;
    EXPECT_TRUE(AutoEditMode.load()) << "the edit mode is on when the menu is asked";
    EXPECT_FALSE(AutoRunMode.load());
    return false;
  };
  SetPage(kAutoMenuPage, refusing);
  // Run mode is raised first so that finding it false later proves the click cleared it; started
  // from false, the checks would pass without any work done.
  AutoRunMode = true;
  ShowMainMenu();
  ASSERT_TRUE(Click(*mainMenu_, u"ButtonAUTOTest"));
  EXPECT_TRUE(asked) << "OpenAutoMenu never asked the auto-test menu";
  EXPECT_FALSE(AutoEditMode.load());
  EXPECT_FALSE(AutoRunMode.load());
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, 293);
}

// The table covers the buttons a user can reach. The four names after it must exist in the layout,
// since the result of the lookup is dereferenced, but they must not be visible.
TEST_F(SettingsTest, SetupButtonsLeadToTheirPagesAndTheHiddenOnesStayHidden) {
  const std::pair<const char16_t*, PageId> cases[] = {{u"ButtonLevelNames", kLevelNamesPage},
                                                      {u"SetDate", kSetDateTimePage},
                                                      {u"NominalVoltage", kNominalVoltagePage},
                                                      {u"ContactVoltage", kContactVoltagePage},
                                                      {u"SafetyMenu", kSelectProbeModePage}};
  for (const auto& [button, page] : cases) {
    ShowSetupMenu();
    ASSERT_TRUE(Click(*setup_, button)) << Utf8(button);
    EXPECT_EQ(CurrentPageId.load(), page) << Utf8(button);
  }
  for (const char16_t* hidden : {u"System127", u"BarCodeMode", u"ProbesButton", u"SpareButton"}) {
    EXPECT_FALSE(setup_->FindElement(hidden)->IsVisible()) << Utf8(hidden);
  }
  // The collapsed set works as the first set when called directly.
  Sounds();
  setup_->ShowSafetyPage();
  EXPECT_EQ(CurrentPageId.load(), kSelectProbeModePage);
  setup_->ShowSoundPage();
  EXPECT_EQ(CurrentPageId.load(), kSoundMenuPage);
  // Comparing the whole list, and not just its front, shows that the two direct calls make one
  // click sound each and nothing more.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click"}));
}

// Each case opens a page directly, without the menus on the way, so the target of EXIT follows
// from the page itself and not from how it was reached. For example, the contact voltage page goes
// back to the setup menu, while the language page goes back to the main menu.
TEST_F(SettingsTest, ExitFollowsEachSettingsPagesWay) {
  struct Case {
    PageId page;
    PageId after;
  };
  const Case cases[] = {{kMainMenuPage, kBootScreenPage}, {kSetupMenuPage, kMainMenuPage},
                        {kSelectLangPage, kMainMenuPage}, {kTesterInfoPage, kMainMenuPage},
                        {kSoundMenuPage, kMainMenuPage},  {kSelectProbeModePage, kSetupMenuPage},
                        {kContactVoltagePage, kSetupMenuPage}, {kNominalVoltagePage, kSetupMenuPage},
                        {kSelectOperatorPage, kMainMenuPage}};
  for (const Case& c : cases) {
    ShowPage(c.page);
    Sounds();
    ExitKeyPressed();
    EXPECT_EQ(CurrentPageId.load(), c.after) << "EXIT on page " << c.page;
    // EXIT on the main menu still leads to the boot screen, but its first sound is the refusal
    // sound; the sounds of the other pages are left unchecked.
    if (c.page == kMainMenuPage) {
      EXPECT_EQ(Sounds().front(), "disabled");
    }
  }
}

// The whole Settings table is read before and after the question, so a change to a row that no
// other check names would show as well. ORDER BY keeps the two readings comparable row by row.
TEST_F(SettingsTest, FactoryResetNoChangesNothing) {
  const auto before = testing_support::Rows("SELECT * FROM Settings ORDER BY SettingID");
  ShowSetupMenu();
  ASSERT_TRUE(Click(*setup_, u"Reset"));
  ASSERT_TRUE(question_->IsVisible());
  EXPECT_EQ(Utf8(question_->MessageText()->Text()), "T298");
  EXPECT_TRUE(MessageShown.load());
  ASSERT_TRUE(ClickElement(question_->NoButton()));
  EXPECT_FALSE(question_->IsVisible());
  // The flag is shared by the whole program, so an answer has to lower it as well as hide the box.
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(testing_support::Rows("SELECT * FROM Settings ORDER BY SettingID"), before);
}

TEST_F(SettingsTest, FactoryResetYesWritesTheDefaultsAndLeavesTheMessageForGood) {
  // The value 3 differs from each default expected below (500, 1, 1, 0 and 0), so a row that the
  // reset skipped cannot pass by chance.
  for (int id : {23, 48, 53, 54, 83}) UpdateIntSettingAlways(Setting(id, 3));
  UpdateIntSettingAlways(Setting(81, 57));
  // One timer row is put in so that the empty table after the reset proves a deletion.
  ExecNarrowSql("INSERT INTO StandardTimers VALUES (1, 60, 1, 1, 0, 0)");
  // The sound page reads its setting when it is created. Its value is kept here to show that the
  // reset changes the rows and not the pages that already exist.
  const int soundBefore = sound_->Value();
  ShowSetupMenu();
  ASSERT_TRUE(Click(*setup_, u"Reset"));
  ASSERT_TRUE(ClickElement(question_->YesButton()));
  EXPECT_EQ(Message(), "T299");
  EXPECT_TRUE(MessageShown.load());
  // The message must offer no visible OK button. The first half of the condition lets a layout
  // without such an element pass and keeps the second half from using a null element.
  EXPECT_FALSE(warning_->FindElement(u"OKButton") && warning_->FindElement(u"OKButton")->IsVisible());
  EXPECT_EQ(Stored(23), "500");
  EXPECT_EQ(Stored(83), "1");
  EXPECT_EQ(Stored(53), "1");
  EXPECT_EQ(Stored(54), "0");
  EXPECT_EQ(Stored(48), "0");
  // This setting comes back as text with six decimals, so the check is on that exact form and not
  // on the number.
  EXPECT_EQ(Stored(24), "5.000000");
  EXPECT_EQ(Stored(81), "57") << "the measurement counter is kept";
  // Stored gives "" both for a missing row and for an empty text, so this line accepts either.
  EXPECT_EQ(Stored(29), "");
  EXPECT_TRUE(testing_support::Rows("SELECT * FROM StandardTimers").empty());
  EXPECT_TRUE(testing_support::Rows("SELECT * FROM StandardLimits").empty());
  EXPECT_EQ(sound_->Value(), soundBefore) << "the pages keep what they read at start-up";
  // Keys are refused from now on.
  Sounds();
  MenuKeyPressed();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
}

// The first checks run before the body has done anything, so what they see was put there while
// SetUp created the pages. The later steps then follow the firmware text in three places that
// change at different times: the stored row, the button and the loaded text.
TEST_F(SettingsTest, TesterInfoOnANewDatabaseStoresItsPlaceholdersAndTheStartupFirmware) {
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"SerialNumber")->Content()), "xxxxxxxxx");
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"HardWare")->Content()), "xx");
  EXPECT_EQ(Stored(70), "xxxxxxxxx");
  EXPECT_EQ(Stored(72), "xx");
  EXPECT_EQ(Stored(71), "B45.MXX.VXXNS");
  EXPECT_EQ(Utf8(testerInfo_->LoadedFirmwareText()), "B03.M01.V01");
  EXPECT_EQ(Utf8(TheRunShell().HardwareVersion()), "xx");

  // The board's version report completes the text, V last shows it.
  TheDispatchHooks()->SetFirmwareMPart(3);
  EXPECT_EQ(Stored(71), "B45.M03.VXXNS");
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"FirmWare")->Content()), "B45.MXX.VXXNS");
  TheDispatchHooks()->SetFirmwareVPart(12);
  EXPECT_EQ(Stored(71), "B45.M03.V12NS");
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"FirmWare")->Content()), "B45.M03.V12NS");
  EXPECT_EQ(Utf8(testerInfo_->LoadedFirmwareText()), "B03.M01.V01") << "the headers of this run keep the loaded text";

  // The SAFETY_HEADER takes the page's identity, not the rows.
  UpdateStringSetting(Setting::SettingWideText(70, u"CHANGED"));
  SaveMeasurement record;
  const SafetyHeaderFields f = record.GatherSafetyHeaderFields(1);
  EXPECT_EQ(Utf8(f.testerIdentity), "xxxxxxxxx");
  EXPECT_EQ(Utf8(f.firmwareText), "B03.M01.V01");
  EXPECT_EQ(f.testerDay, 22);
  EXPECT_EQ(f.testerMonth, 4);
  EXPECT_EQ(f.testerYear, 2013);
}

// The rows have to be written in BeforePages, because the pages read their settings once, on
// creation; written in the test body they would come too late for the buttons.
class LongIdentityTest : public SettingsTest {
 protected:
  void BeforePages() override {
    // This text has 45 digits, six more than the 39 the page is expected to show.
    UpdateStringSetting(Setting::SettingWideText(73, u"123456789012345678901234567890123456789012345"));
    UpdateStringSetting(Setting::SettingWideText(71, u"B03"));
    UpdateStringSetting(Setting::SettingWideText(70, u"SN1"));
  }
};

TEST_F(LongIdentityTest, CatalogNumberIsCutTo39AndAShortFirmwareTextIsPatchedWithoutOverrun) {
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"CatNumber")->Content()), "123456789012345678901234567890123456789");
  EXPECT_EQ(Utf8(testerInfo_->FindName<Button>(u"SerialNumber")->Content()), "SN1") << "a serial number stays";
  EXPECT_EQ(Stored(70), "SN1");
  // The row is written again right before the call, so the patch starts from the three-character
  // text whatever the creation of the page did to it.
  UpdateStringSetting(Setting::SettingWideText(71, u"B03"));
  testerInfo_->SetFirmwareVPart(7);
  const std::string patched = Stored(71);
  EXPECT_EQ(patched.substr(0, 3), "B03");
  // Positions 9 and 10 lie past the end of "B03", so the text must have been lengthened before 7
  // could be written there as "07". If it were shorter than nine characters, substr would throw.
  EXPECT_EQ(patched.substr(9, 2), "07");
  EXPECT_LE(patched.size(), TesterInfo::kFirmwareMax);
}

// ---- Element lookups ----------------------------------------------------------

std::string ReadXaml(const std::string& cls) {
  // A file that cannot be opened gives an empty string here; the failure then shows in Without,
  // which does not find the name it looks for.
  std::ifstream in(std::string(KALVOR_SOURCE_DIR) + "/xaml/" + cls + ".xaml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The layout without the element of that name (its opening tag renamed, so
// the lookup misses it and the layout stays well formed).
std::string Without(std::string xaml, const std::string& name) {
  // The closing quote is part of the search text, so a longer name that merely starts the same way
  // is not hit. For "Enter", x:Name="Enter" becomes x:Name="EnterGone", and only the first match
  // is changed.
  const std::string tag = "x:Name=\"" + name + "\"";
  const std::size_t at = xaml.find(tag);
  EXPECT_NE(at, std::string::npos) << name;
  if (at != std::string::npos) xaml.replace(at, tag.size(), "x:Name=\"" + name + "Gone\"");
  return xaml;
}

// Loads a page from a layout that lacks one element and returns what OnLoaded answers. The steps
// are done by hand, as attach, load and OnLoaded, so that the half-bound page can be handed out;
// the program's own create operation is then run on the same layout and must fail with the same
// code. The id must be free, because the layout is registered under it and removed at the end.
template <class T>
platform::HResult LoadWithout(platform::ui::Application& app, const std::string& cls, std::uint16_t id,
                              const std::string& missing, Ref<T>* out) {
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, id, Without(ReadXaml(cls), missing), cls + "Test.xaml");
  auto page = std::make_shared<T>();
  EXPECT_EQ(page->Attach(std::make_shared<platform::ui::ControlBase>(platform::Utf8ToWide(cls))), platform::S_OK);
  EXPECT_EQ(app.LoadXaml(platform::ui::XamlSource{2, platform::ui::ProgramModule(), u"SLWE_XAML", id}, *page),
            platform::S_OK)
      << platform::ui::LastLoadError();
  *out = page;
  const platform::HResult hr = page->OnLoaded();
  // The program's create operation drops a control whose set-up failed, so
  // its page slot stays empty.
  Ref<UserControl> created;
  EXPECT_EQ(platform::ui::MakeCreate<T>(id)(std::make_shared<platform::ui::ControlBase>(platform::Utf8ToWide(cls)),
                                            &created),
            hr);
  EXPECT_FALSE(created);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, id);
  return hr;
}

// Each page is loaded with a different element taken away and must answer E_FAIL. Two of the
// half-bound pages are then clicked, to show that buttons found before the failing lookup keep
// their handlers.
TEST_F(SettingsTest, AMissingElementFailsTheLookupAndTheFoundButtonsStillWork) {
  constexpr platform::HResult kFail = platform::E_FAIL;
  Ref<ContactVoltage> contact;
  EXPECT_EQ(LoadWithout(*app_, "ContactVoltage", 294, "ContactVoltage50V", &contact), kFail);
  ASSERT_TRUE(contact);
  host_->PostClick(contact->FindElement(u"ContactVoltage25V"));
  Pump();
  EXPECT_EQ(Stored(53), "0") << "the 25 V button of the half-bound page still stores";

  Ref<NominalVoltage> nominal;
  EXPECT_EQ(LoadWithout(*app_, "NominalVoltage", 295, "HeaderText", &nominal), kFail);
  Ref<SelectLang> lang;
  EXPECT_EQ(LoadWithout(*app_, "SelectLang", 296, "Lang6", &lang), kFail);
  Ref<SelectProbeMode> safety;
  EXPECT_EQ(LoadWithout(*app_, "SelectProbeMode", 297, "SafetyHeader", &safety), kFail);
  Ref<SoundMenu> sound;
  EXPECT_EQ(LoadWithout(*app_, "SoundMenu", 298, "HeaderText", &sound), kFail);
  Ref<TesterInfo> info;
  EXPECT_EQ(LoadWithout(*app_, "TesterInfo", 299, "LayoutRoot", &info), kFail);
  Ref<SelectOperaterName> ops;
  EXPECT_EQ(LoadWithout(*app_, "SelectOperaterName", 300, "Space", &ops), kFail);
  Ref<SetupMenu> setup;
  EXPECT_EQ(LoadWithout(*app_, "SetupMenu", 301, "BarCodeMode", &setup), kFail);
  Ref<MainMenuxaml> menu;
  EXPECT_EQ(LoadWithout(*app_, "MainMenuxaml", 302, "ButtonTesterInfo", &menu), kFail);
  // The boot screen is shown first, so arriving on the setup menu can only come from the click.
  // The click goes to the half-bound copy, but the page it opens is looked up in the shared page
  // table, where the fixture's pages stand.
  ShowPage(kBootScreenPage);
  host_->PostClick(menu->FindElement(u"ButtonSetup"));
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage) << "the found menu buttons still lead on";
}

// ---- The classes carried but never shown ----------------------------------------

template <class T>
Ref<UserControl> CreateUnshown(const std::u16string& name) {
  Ref<UserControl> out;
  const platform::HResult hr = platform::ui::MakeCreate<T>(T::kXamlId)(std::make_shared<platform::ui::ControlBase>(name), &out);
  EXPECT_EQ(hr, platform::S_OK) << Utf8(name) << ": " << platform::ui::LastLoadError();
  return out;
}

TEST_F(SettingsTest, TheUnshownClassesLoadFromTheirResourcesAndAnswerAsPlaceholders) {
  EXPECT_TRUE(CreateUnshown<LevelSearchPage>(u"LevelSearchPage"));
  EXPECT_TRUE(CreateUnshown<Level2EntryPage>(u"Level2EntryPage"));
  EXPECT_TRUE(CreateUnshown<Level3EntryPage>(u"Level3EntryPage"));
  auto position = std::dynamic_pointer_cast<MemoryPositionPage>(CreateUnshown<MemoryPositionPage>(u"MemoryPositionPage"));
  ASSERT_TRUE(position);
  platform::ui::EventArgs args;
  // With a sender and arguments the handlers answer "not implemented"; a null for either one gives
  // "invalid argument" instead, so the arguments are checked first.
  EXPECT_EQ(position->OnCustomerClick(position.get(), args), platform::E_NOTIMPL);
  EXPECT_EQ(position->OnNumberClick(nullptr, args), platform::E_INVALIDARG);
  EXPECT_EQ(PlaceholderHandler(position.get(), nullptr), platform::E_INVALIDARG);
  EXPECT_EQ(PlaceholderHandler(position.get(), &args), platform::E_NOTIMPL);

  Ref<Level2EntryPage> entry;
  EXPECT_EQ(LoadWithout(*app_, "Level2EntryPage", 303, "Enter", &entry), platform::E_FAIL);
  Ref<LevelSearchPage> search;
  EXPECT_EQ(LoadWithout(*app_, "LevelSearchPage", 304, "SearchRes", &search), platform::E_FAIL);

  for (const ControlRegistration& row : ControlRegistrationTable()) {
    for (const char16_t* unshown : {u"LevelSearchPage", u"Level2EntryPage", u"Level3EntryPage", u"MemoryPositionPage"}) {
      // The string_view makes this a comparison of the characters and not of two pointers.
      EXPECT_NE(row.name, std::u16string_view(unshown));
    }
  }
  EXPECT_EQ(FindControlInfo(u"LevelSearchPage"), nullptr);
}

}  // namespace
}  // namespace settings_test

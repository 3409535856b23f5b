/*
 * Builds and takes down the world in which the settings page tests run. SetUp works from the
 * bottom up: program state and folders, then the databases, the UI runtime with its host window,
 * the two overlays and at last the settings pages. Each page is created hidden, hung into the
 * host's grid and entered in the page table, which is where the page switches find it. TearDown
 * lets go of the pages and the window before it closes the runtime and the databases. The
 * remaining helpers click elements and read back sounds, messages and stored rows.
 */
#include <chrono>
#include <thread>

#include "shell/program_reset.h"
#include "app/registration.h"
#include "controls/page_helpers.h"
#include "shell/host_window.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/device_logs.h"
#include "tests/support/ui_support.h"

namespace settings_test {

namespace {

// Tests add layouts of their own under other ids, so this one must stay apart from them.
constexpr std::uint16_t kRootXaml = 290;

}  // namespace

// Creates the control by its registered name, as the program does. If the class behind that name
// is not a T, the cast gives null, which the callers' ASSERT_TRUE catches.
template <class T>
Ref<T> SettingsTest::MakePage(PageId id, std::u16string_view className) {
  Ref<UserControl> c;
  EXPECT_EQ(CreateControl(className, &c), platform::S_OK) << platform::ui::LastLoadError();
  if (!c) return nullptr;
  c->SetVisibility(Visibility::Collapsed);
  hostGrid_->AddChild(c);
  SetPage(id, c);
  return std::dynamic_pointer_cast<T>(c);
}

// Creates the watching subclass directly, since the registered name would give the plain page, and
// then places it just as MakePage does.
template <class T>
Ref<testing_support::ShowWatchedPage<T>> SettingsTest::PlaceWatched(PageId id, std::u16string_view className) {
  auto page = testing_support::CreateAs<testing_support::ShowWatchedPage<T>>(className);
  if (!page) return nullptr;
  page->SetVisibility(Visibility::Collapsed);
  hostGrid_->AddChild(page);
  SetPage(id, page);
  return page;
}

void SettingsTest::SetUp() {
  ResetProgramState();
  temp_.MakeDir("FlashDisk/Melkaris/Sounds");
  temp_.MakeDir("dev");
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  std::vector<int> ids;
  // The language database gets the texts T1 to T420, so a test can tell from a shown text which id
  // was asked for.
  for (int id = 1; id <= 420; ++id) ids.push_back(id);
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, testing_support::IdTexts(ids)));
  SetCurrentOperator(LoadCurrentOperator());
  LoadLevelCaptions();

  using namespace platform::ui;
  ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  ASSERT_NO_FATAL_FAILURE(testing_support::StartShellHost(*app_, kRootXaml, "SettingsRoot", &host_, &hostGrid_));
  warning_ = MakePage<WarningMessage>(kWarningMessagePage, u"WarningMessage");
  question_ = MakePage<YesNoMeassageBox>(kYesNoMessagePage, u"YesNoMeassageBox");
  ASSERT_TRUE(warning_ && question_);
  InstallPageSwitchActions();
  // The hook has to stand between the opening of the database and the creation of the pages, or
  // the rows it writes would not be read.
  BeforePages();
  CreatePages();
  // Starting at 0 means that the first call of Sounds also returns what was logged during SetUp,
  // which is why many tests call it once and drop the result.
  debugSeen_ = 0;
}

void SettingsTest::CreatePages() {
  mainMenu_ = PlaceWatched<MainMenuxaml>(kMainMenuPage, u"MainMenuxaml");
  setup_ = PlaceWatched<SetupMenu>(kSetupMenuPage, u"SetupMenu");
  operators_ = MakePage<SelectOperaterName>(kSelectOperatorPage, u"SelectOperaterName");
  lang_ = MakePage<SelectLang>(kSelectLangPage, u"SelectLang");
  testerInfo_ = MakePage<TesterInfo>(kTesterInfoPage, u"TesterInfo");
  safety_ = MakePage<SelectProbeMode>(kSelectProbeModePage, u"SelectProbeMode");
  contact_ = MakePage<ContactVoltage>(kContactVoltagePage, u"ContactVoltage");
  nominal_ = MakePage<NominalVoltage>(kNominalVoltagePage, u"NominalVoltage");
  sound_ = MakePage<SoundMenu>(kSoundMenuPage, u"SoundMenu");
  ASSERT_TRUE(mainMenu_ && setup_ && operators_ && lang_ && testerInfo_ && safety_ && contact_ && nominal_ && sound_);
  // Comes last, when all the pages exist to take their texts.
  ApplyLanguage();
}

void SettingsTest::TearDown() {
  // A refusal's warning hides itself 2 s later, with a click, on a thread of
  // its own: left running, it clicked into the next test of the process.
  testing_support::WaitForOverlayThreads();
  // SetUp may have stopped before there was a host window.
  if (host_) host_->PumpMessages();
  sqlErrors_.Verify();
  mainMenu_.reset();
  setup_.reset();
  operators_.reset();
  lang_.reset();
  testerInfo_.reset();
  safety_.reset();
  contact_.reset();
  nominal_.reset();
  sound_.reset();
  warning_.reset();
  question_.reset();
  hostGrid_.reset();
  host_.reset();
  app_.reset();
  // The page table, the program state and the identity source outlive the fixture object, so they
  // are cleared here for the next test in the same process.
  ResetPageTable();
  ResetProgramState();
  SetTesterIdentitySource({});
  platform::ui::XamlRuntimeUninitialize();
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kRootXaml);
  CloseLanguageDatabase();
  CloseResultsDatabase();
}

// Returns false for a null element or a click that the host does not take. A click is only queued
// by PostClick, so the messages are pumped before the caller looks at the result.
bool SettingsTest::ClickElement(const Ref<platform::ui::Element>& element) {
  if (!element || !host_->PostClick(element)) return false;
  Pump();
  return true;
}

bool SettingsTest::Click(const UserControl& page, std::u16string_view name) {
  return ClickElement(page.FindElement(name));
}

std::vector<std::string> SettingsTest::Sounds() {
  static const testing_support::SoundLines kLines = {
      {"BeepEnabled_\n", "click"}, {"BeepDisabled_\n", "disabled"}, {"PlayError_\n", "error"},
  };
  // Times are stripped so that the log lines can match the fixed texts above, and debugSeen_ moves
  // forward so that no sound is returned twice.
  return testing_support::SoundsSince(testing_support::WithoutTimes(temp_.Read("dev/debug.log")), &debugSeen_, kLines);
}

std::string SettingsTest::Message() const {
  if (!warning_->IsVisible()) return "";
  return Utf8(warning_->MessageText()->Text());
}

std::string SettingsTest::Stored(int settingId) {
  const auto rows = testing_support::Rows("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(settingId));
  return rows.empty() ? std::string() : rows.back();
}

std::vector<std::string> SettingsTest::ListRows(const platform::ui::ListBox& list) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < list.ItemCount(); ++i) rows.push_back(Utf8(list.ItemAt(i)->ContentText()));
  return rows;
}

}  // namespace settings_test

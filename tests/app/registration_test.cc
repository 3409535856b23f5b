// Registration of the program's user-control classes, creation by class id,
// the host window's parameters, and page creation at start-up when a page
// cannot be made.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "controls/recall_screen.h"
#include "measure/continuity/rpe_pages.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "platform/core/text.h"
#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/timers/timers.h"
#include "store/program_state.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/page_traits.h"
#include "measure/continuity/rpe2wire_function.h"

namespace shell_test {
namespace {

using platform::ui::ResourceType;

// The program's RPE 2-wire page, noting the stored last function when it is
// entered.
class EnteredRpe2Wire : public continuity::Rpe2WireUI {
 public:
  void OnPageEntered() override {
    storedWhenEntered = GetIntSetting(33)->GetValue();
    Rpe2WireUI::OnPageEntered();
  }
  static inline std::atomic<int> storedWhenEntered{-1};
};

class RegistrationTest : public ShellTest {
 protected:
  // Replaces a class's XAML for the test; the program's own comes back after.
  void ReplaceXaml(std::uint16_t id, const std::string& text) {
    auto original = platform::ui::FindResource(platform::ui::ProgramModule(), ResourceType::Xaml, id);
    ASSERT_TRUE(original) << "no XAML resource " << id;
    saved_.emplace_back(id, std::string(original->bytes), original->fileName);
    platform::ui::AddResource(ResourceType::Xaml, id, text, "replaced.xaml");
  }
  void TearDown() override {
    for (auto& [id, bytes, file] : saved_) platform::ui::AddResource(ResourceType::Xaml, id, bytes, file);
    ShellTest::TearDown();
  }
  std::vector<std::tuple<std::uint16_t, std::string, std::string>> saved_;
};

TEST_F(RegistrationTest, CatalogueGivesEachClassItsOwnResourceAndPage) {
  std::set<std::u16string_view> names;
  std::set<int> xamlIds, pageIds;
  for (const ControlInfo& info : ControlCatalogue()) {
    EXPECT_TRUE(names.insert(info.name).second);
    EXPECT_TRUE(xamlIds.insert(info.xamlId).second);
    EXPECT_GE(info.xamlId, 101);
    EXPECT_LE(info.xamlId, 181);
    if (info.pageId != kNoPage) {
      EXPECT_TRUE(pageIds.insert(PageSlot(info.pageId)).second) << info.pageId;
    }
  }
  EXPECT_EQ(names.size(), 75u);
  // Pages 0 to 50 and the overlays 52 to 55; 51 stays empty.
  std::set<int> expected;
  for (int id = 0; id <= 55; ++id) {
    if (id != 51) expected.insert(id);
  }
  EXPECT_EQ(pageIds, expected);
}

TEST_F(RegistrationTest, EveryStoredTypeHasTheViewerRendererOfItsFunction) {
  // A function registered without its renderer would have its stored results
  // recalled as the header rows alone.
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 49, 50}) {
    const RecallRendererRow* row = FindRecallRenderer(type);
    ASSERT_NE(row, nullptr) << "no recall renderer for type " << type;
    EXPECT_NE(row->render, nullptr) << type;
    // Only the loop header names the shown mode, so it alone follows.
    EXPECT_EQ(row->headerAfter, type == 9) << type;
  }
  EXPECT_EQ(FindRecallRenderer(51), nullptr);
}

TEST_F(RegistrationTest, TableRowsAreBuiltClassesInRegistrationOrder) {
  int last = -1;
  for (const ControlRegistration& row : ControlRegistrationTable()) {
    const ControlInfo* info = FindControlInfo(row.name);
    ASSERT_NE(info, nullptr) << "a row names a class the program does not know";
    const int position = static_cast<int>(info - ControlCatalogue().data());
    EXPECT_GT(position, last) << "rows out of the registration order";
    last = position;
  }
}

TEST_F(RegistrationTest, EveryBuiltClassIsRegisteredUnderItsNameAndCreatedById) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (const ControlRegistration& row : ControlRegistrationTable()) {
    const ControlInfo* info = FindControlInfo(row.name);
    // The name and the id are taken: registering either again fails.
    EXPECT_EQ(app_->RegisterUserControl(ClassIdFor(info->xamlId), u"Other", platform::ui::kMelkarisNamespace,
                                        platform::ui::MakeCreate<ShellTestPage>(kTestPageXaml)),
              platform::ui::E_ALREADY_REGISTERED);
    EXPECT_EQ(app_->RegisterUserControl({7, info->xamlId}, row.name, platform::ui::kMelkarisNamespace,
                                        platform::ui::MakeCreate<ShellTestPage>(kTestPageXaml)),
              platform::ui::E_ALREADY_REGISTERED);
    Ref<UserControl> control;
    ASSERT_EQ(app_->CreateUserControl(ClassIdFor(info->xamlId), &control), platform::S_OK)
        << "creating " << std::string(row.name.begin(), row.name.end()) << ": " << platform::ui::LastLoadError();
    EXPECT_EQ(control->ClassName(), row.name);
  }
}

TEST_F(RegistrationTest, TheSettingsPagesAreRegisteredUnderTheirPagesAndResources) {
  struct Case {
    const char16_t* name;
    int xamlId;
    int pageId;
  };
  const Case cases[] = {{u"MainMenuxaml", 122, 24},   {u"SetupMenu", 133, 26},      {u"SelectOperaterName", 109, 34},
                        {u"SelectLang", 131, 36},     {u"TesterInfo", 135, 37},     {u"SelectProbeMode", 132, 39},
                        {u"ContactVoltage", 119, 40}, {u"NominalVoltage", 130, 41}, {u"SoundMenu", 134, 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.name));
    EXPECT_TRUE(IsClassBuilt(c.name));
    const ControlInfo* info = FindControlInfo(c.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->xamlId, c.xamlId);
    EXPECT_EQ(PageSlot(info->pageId), c.pageId);
  }
}

// Every page gets its texts in the program's fixed order, the settings pages
// among the first.
TEST_F(RegistrationTest, ApplyLanguageWalksThePagesInTheirFixedOrder) {
  for (int slot = 0; slot <= 55; ++slot) {
    AddPage(PageAtSlot(slot));
    RecordHooks(PageAtSlot(slot));
  }
  ApplyLanguage();
  auto order = std::make_shared<std::vector<int>>();
  for (const std::string& call : log_->calls) {
    if (call.ends_with(":texts")) order->push_back(std::stoi(call));
  }
  const std::vector<int> expected = {0,  24, 25, 23, 29, 26, 27, 28, 35, 34, 37, 40, 41, 36, 11,
                                     6,  12, 5,  7,  10, 9,  8,  4,  3,  2,  1,  14, 15, 16, 22,
                                     13, 17, 18, 39, 53, 54, 55, 47, 49, 45, 42, 50, 43};
  EXPECT_EQ(*order, expected);
}

// What the shell does on a key or a switch follows the traits the shown page
// declares: each of the program's pages declares those its slot's stand-ins
// in the shell's tests answer with.
TEST_F(RegistrationTest, EveryPageDeclaresTheTraitsOfItsSlot) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (const ControlInfo& info : ControlCatalogue()) {
    if (info.pageId == kNoPage) continue;
    Ref<UserControl> control;
    ASSERT_EQ(app_->CreateUserControl(ClassIdFor(info.xamlId), &control), platform::S_OK)
        << platform::ui::LastLoadError();
    const auto page = std::dynamic_pointer_cast<ShellPage>(control);
    const ShellPage::Traits traits = page ? page->PageTraits() : ShellPage::Traits{};
    EXPECT_EQ(testing_support::DescribeTraits(traits),
              testing_support::DescribeTraits(testing_support::ProgramPageTraits(info.pageId)))
        << info.pageId;
  }
}

TEST_F(RegistrationTest, CreationRunsTheInitAfterLoad) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  Ref<UserControl> control;
  ASSERT_EQ(CreateControl(u"MainPage", &control), platform::S_OK);
  auto main = std::dynamic_pointer_cast<MainPage>(control);
  ASSERT_TRUE(main && main->HostGrid());
  EXPECT_EQ(main->HostGrid()->Margin(), (platform::ui::Thickness{0, -1, 0, 1}));
}

TEST_F(RegistrationTest, MissingRequiredElementFailsTheCreation) {
  ReplaceXaml(171, R"(<UserControl x:Class="Melkaris.MainPage"
      xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
      xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"><Grid x:Name="LayoutRoot"/></UserControl>)");
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  Ref<UserControl> control;
  EXPECT_EQ(CreateControl(u"MainPage", &control), static_cast<platform::HResult>(0x80004005u));
  EXPECT_FALSE(control);
}

TEST_F(RegistrationTest, FailedRegistrationEndsTheWalk) {
  constexpr ControlRegistration table[] = {
      ControlRow<StatusIcon>(u"StatusIcon"),
      ControlRow<WarningMessage>(u"WarningMessage"),
      ControlRow<MainPage>(u"MainPage"),
  };
  // WarningMessage's name is taken already.
  ASSERT_EQ(app_->RegisterUserControl({9, 9}, u"WarningMessage", platform::ui::kMelkarisNamespace,
                                      platform::ui::MakeCreate<ShellTestPage>(kTestPageXaml)),
            platform::S_OK);
  EXPECT_EQ(RegisterUserControls(table), platform::ui::E_ALREADY_REGISTERED);
  EXPECT_NE(ReadFile(platform::DevPath("debug.log")).find("RegisterUserControls failed."), std::string::npos);
  EXPECT_EQ(Register(table[0]), platform::ui::E_ALREADY_REGISTERED) << "the rows before were registered";
  EXPECT_EQ(Register(table[2]), platform::S_OK) << "the rows after were not";
}

TEST_F(RegistrationTest, WindowParameters) {
  App app;
  EXPECT_EQ(app.GetWindowParameters(nullptr), platform::E_INVALIDARG);
  WindowParameters params;
  ASSERT_EQ(app.GetWindowParameters(&params), platform::S_OK);
  EXPECT_EQ(params.style, 0x10000000u);
  EXPECT_EQ(params.exStyle, 8u);
  EXPECT_EQ(params.title, u"Kalvor");
  EXPECT_EQ(params.left, 0);
  EXPECT_EQ(params.top, 0);
  EXPECT_EQ(params.width, 0);
  EXPECT_EQ(params.hook, &HostWindowProc);
  EXPECT_EQ(params.hookContext, &app);
  EXPECT_TRUE(params.allowMultipleThreads);
}

TEST_F(RegistrationTest, PageThatCannotBeCreatedLeavesItsSlotEmptyAndStartUpGoesOn) {
  // The warning page's XAML lacks its required elements.
  ReplaceXaml(138, R"(<UserControl x:Class="Melkaris.WarningMessage"
      xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
      xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"><Grid x:Name="LayoutRoot"/></UserControl>)");
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  MakeHost();
  CreatePages();  // takes the board greeting's 3.2 s
  instrument::ResetRunControl();
  EXPECT_FALSE(IsPageSlotFilled(kWarningMessagePage));
  for (const ControlRegistration& row : ControlRegistrationTable()) {
    const ControlInfo* info = FindControlInfo(row.name);
    if (PageSlot(info->pageId) > 0 && info->pageId != kWarningMessagePage) {
      Ref<UserControl> page = GetPage(info->pageId);
      ASSERT_TRUE(page) << info->pageId << " was not created";
      EXPECT_EQ(page->Name(), platform::Utf8ToWide(std::to_string(PageSlot(info->pageId))));
      EXPECT_EQ(page->Parent(), PageHost()) << info->pageId << " is not in HostGrid";
    }
  }
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage) << "start-up went on to the start page";
}

// A new device's last function (55 as shipped, no function page) starts on
// RPE 2-wire and is stored as such. The correction is part of the start-up's
// one commit inside the greeting's wait, so showing the first page writes
// nothing (another process writing to the disk can make that write's
// flushes take a second).
TEST_F(RegistrationTest, ANewDevicesStartPageIsStoredBeforeTheFirstPageIsShown) {
  UpdateIntSettingAlways(Setting(33, 55));
  std::vector<ControlRegistration> table(ControlRegistrationTable().begin(), ControlRegistrationTable().end());
  for (ControlRegistration& row : table) {
    if (row.name == u"Rpe2WireUI") row = ControlRow<EnteredRpe2Wire>(u"Rpe2WireUI");
  }
  ASSERT_EQ(RegisterUserControls(table), platform::S_OK);
  std::atomic<int>& storedWhenEntered = EnteredRpe2Wire::storedWhenEntered;
  storedWhenEntered = -1;
  MakeHost();
  CreatePages();  // takes the board greeting's 3.2 s
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);
  EXPECT_EQ(storedWhenEntered.load(), 1) << "the start page was stored only when it was shown";
  EXPECT_EQ(GetIntSetting(33)->GetValue(), 1);
}

// The HV password lock at start-up follows SAFETY as the SAFETY page holds
// it for this run: the page reads the stored row when it is made, and a
// change of the row after that (here during the board greeting) is not
// this run's SAFETY.
TEST_F(RegistrationTest, StartUpLocksTheHvTestBySafetyAsTheSafetyPageHoldsIt) {
  platform::VirtualClock clock;
  UpdateIntSettingAlways(Setting(48, 1));
  HvUnlocked = true;
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  MakeHost();
  std::atomic<bool> created{false};
  std::atomic<bool> pageHeldSafety{false};
  // Creation cannot pass the greeting's sleeps without this thread's clock
  // steps, so the row changes before start-up reads SAFETY.
  std::thread greeting([&] {
    while (!created) {
      if (!pageHeldSafety && PageSettingValue(kSelectProbeModePage, 48) == 1) {
        UpdateIntSettingAlways(Setting(48, 0));
        pageHeldSafety = true;
      }
      clock.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  CreatePages();
  created = true;
  greeting.join();
  instrument::ResetRunControl();
  ASSERT_TRUE(pageHeldSafety) << "the SAFETY page never answered SAFETY on during start-up";
  EXPECT_EQ(GetIntSetting(48)->GetValue(), 0) << "the stored row was changed after the page was made";
  EXPECT_FALSE(HvUnlocked.load()) << "start-up unlocked the HV test although the SAFETY page holds SAFETY on";
}

// The start-up's timers outlived the main page that held the pages: its
// watchdog fired after the pages had gone and showed the BootScreen in
// whatever ran next, and its sound gate opened the sounds there.
TEST_F(RegistrationTest, TheStartUpTimersEndWithTheMainPage) {
  platform::VirtualClock clock;
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  MakeHost();
  StartPageShown = false;
  std::atomic<bool> created{false};
  // The greeting's sleeps need this thread's clock steps; they stop once the
  // start page is chosen, so no start-up timer is due before the main page
  // has gone.
  std::thread greeting([&] {
    while (!created && !StartPageShown) {
      clock.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  CreatePages();
  created = true;
  greeting.join();
  ASSERT_EQ(CurrentPageId.load(), kRpe2WirePage);
  ASSERT_FALSE(SoundsAllowed.load()) << "the sound gate opened before the main page went";

  host_.reset();  // the host window and its MainPage
  // What the next test's reset leaves: no start page chosen, no message.
  StartPageShown = false;
  MessageShown = false;
  // Armed after the watchdog with the watchdog's delay, so it fires after it.
  std::atomic<bool> later{false};
  platform::TimeSetEvent(5000, 10, [&](platform::TimerId) { later = true; }, platform::TimerKind::OneShot);
  clock.Advance(5000);
  ASSERT_TRUE(later.load()) << "a 5 s timer armed after the main page went never fired";
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage) << "the watchdog showed the BootScreen after its main page had gone";
  EXPECT_FALSE(MessageShown.load()) << "the watchdog's warning came after its main page had gone";
  EXPECT_FALSE(SoundsAllowed.load()) << "the sound gate opened after its main page had gone";
}

}  // namespace
}  // namespace shell_test

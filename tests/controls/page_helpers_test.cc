// The shared page helpers, and the controls' default host reaching the real
// shell: the gated button sounds under the HV warning loop, the message
// overlay of page 52, the shown page.
#include <atomic>
#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "tests/controls/limits_fixture.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/supply/leak_function.h"

namespace limits_test {
namespace {

using platform::ui::RadioButton;

// Exercises the caption helpers on bare radio buttons, then the controls' default host against the
// global page table. The fixture's SetUp installs a recording host, so tests that want the real
// shell call SetControlsHost(nullptr); Controls() then answers from the page that SetPage last put
// in a slot. The table outlives a test, so tests that fill it empty it before the UI runtime goes
// down.
class PageHelpersTest : public LimitsTest {};

// Both buttons start each case at "old", so a state without a caption can be told from one that
// gives an empty text. State 5 is a gap in the selector's list: 4 gives "K", 5 keeps the old
// caption, 6 gives "gL".
TEST_F(PageHelpersTest, CaptionsComeFromTheirTextsAndUnknownStatesKeepTheOldOne) {
  const struct {
    int state;
    const char* selector;
    const char* toggle;
  } cases[] = {
      {0, "gG", "Cu"}, {1, "B", "Al"}, {2, "C", "old"}, {3, "D", "old"}, {4, "K", "old"},
      {5, "old", "old"}, {6, "gL", "old"}, {7, "old", "old"}, {-1, "old", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto selector = std::make_shared<RadioButton>();
    auto toggle = std::make_shared<RadioButton>();
    selector->SetContent(u"old");
    toggle->SetContent(u"old");
    SetSelectorCaption(selector, c.state);
    SetToggleCaption(toggle, c.state);
    EXPECT_EQ(Narrow(selector->Content()), c.selector);
    EXPECT_EQ(Narrow(toggle->Content()), c.toggle);
  }
  SetSelectorCaption(nullptr, 0);
  SetToggleCaption(nullptr, 1);

  auto current = std::make_shared<RadioButton>();
  SetRpeCurrentCaption(0, current);
  EXPECT_EQ(Narrow(current->Content()), "200 mA");
  SetRpeCurrentCaption(1, current);
  EXPECT_EQ(Narrow(current->Content()), "25 A");

  current->SetIsChecked(true);
  UncheckRadioButton(current);
  EXPECT_FALSE(current->IsChecked());
}

// The device's sound log: the files played, in order.
std::vector<std::string> Played(const std::string& root) {
  // A log line counts as a play when it holds both " play " and a backslash, and the name kept is
  // what follows the last backslash. A log not yet written gives an empty list, as getline fails
  // at once.
  std::vector<std::string> files;
  std::ifstream in(root + "/dev/sound.log");
  for (std::string line; std::getline(in, line);) {
    auto slash = line.rfind('\\');
    if (line.find(" play ") != std::string::npos && slash != std::string::npos) files.push_back(line.substr(slash + 1));
    if (line.find(" stop") != std::string::npos) files.push_back("stop");
  }
  return files;
}

TEST_F(PageHelpersTest, TheHvWarningLoopSilencesTheControlsButtonSoundsUntilItStops) {
  SetControlsHost(nullptr);  // the shell's own sounds
  platform::VirtualClock clock;
  SoundsAllowed = true;
  SoundReady = true;
  auto limit = Create<SetLimit>(SetLimit::kXamlId);
  auto preset = limit->FindName<RadioButton>(u"StandardLimit2");

  StartHvWarningSound();
  preset->Click().Raise(preset.get(), {});
  EXPECT_EQ(Played(root_), std::vector<std::string>{"HV warning.wav"}) << "a click must not cut the warning off";
  StopHvWarningSound();
  EXPECT_FALSE(HvWarningPlaying.load());
  preset->Click().Raise(preset.get(), {});
  // The click made during the warning leaves no entry: after the warning and its stop comes just
  // the second click's sound.
  EXPECT_EQ(Played(root_), (std::vector<std::string>{"HV warning.wav", "stop", "buttonenabled.wav"}));
  clock.Advance(200);  // the sound gap
  SoundsAllowed = false;
}

TEST_F(PageHelpersTest, TheDefaultHostShowsTheKeypadsWarningOnTheMessageOverlay) {
  SetControlsHost(nullptr);
  Register<WarningMessage>(u"WarningMessage", 138);
  auto message = Create<WarningMessage>(138);
  ASSERT_TRUE(message);
  // Collapsed first, so that the visibility checked below can only come from the keypad's warning.
  message->SetVisibility(platform::ui::Visibility::Collapsed);
  SetPage(kWarningMessagePage, message);
  auto keypad = Create<UILimit>(UILimit::kXamlId);
  keypad->Configure(0.0f, 10.0f, 0, 1.0f, 0, nullptr);
  // 11 lies above the 10 given to Configure, so pressing the toggle makes the keypad ask the host
  // for its message.
  keypad->FindName<platform::ui::TextBox>(u"LimitValue")->SetText(u"11");
  auto toggle = keypad->FindName<platform::ui::Button>(u"KeyToggle");
  toggle->Click().Raise(toggle.get(), {});
  EXPECT_TRUE(message->IsVisible());
  EXPECT_EQ(Narrow(message->MessageText()->Text()), "OUT OF RANGE");

  // The table would otherwise keep the message alive past the app's teardown.
  ResetPageTable();
}

// A page in the table as the controls meet it: its mode and records are
// what it answers through its page interface, and its timer controls are
// the elements of its XAML. Its going is written to `gone`.
class AnsweringPage : public ShellPage {
 public:
  static constexpr std::uint16_t kXamlId = 4101;
  ~AnsweringPage() override {
    if (gone) *gone = true;
  }
  platform::HResult OnLoaded() { return platform::S_OK; }
  int MeasuringMode() override { return mode.load(); }
  int SettingValue(int settingId) override { return setting ? setting(settingId) : -1; }

  std::atomic<int> mode{0};
  std::function<int(int)> setting;
  // Shared with the test, since the flag is written in the destructor and read after the page is
  // gone.
  std::shared_ptr<std::atomic<bool>> gone;
};

class DefaultHostTest : public PageHelpersTest {
 protected:
  // The base SetUp must come first, as it starts the UI runtime and fills app_, which Register
  // uses. The recording host it installs is taken off last.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageHelpersTest::SetUp());
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, AnsweringPage::kXamlId, R"(<UserControl
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:local="clr-namespace:Melkaris">
  <Grid x:Name="LayoutRoot">
    <local:SetTimerButton x:Name="Ramp50Button"/>
  </Grid>
</UserControl>)", "AnsweringPage.xaml");
    Register<AnsweringPage>(u"AnsweringPage", AnsweringPage::kXamlId);
    SetControlsHost(nullptr);
  }
  void TearDown() override {
    // Pages leave the table while the runtime that made them still stands; the base TearDown ends
    // it.
    ResetPageTable();
    PageHelpersTest::TearDown();
  }

  // A new page in slot id answering the records through setting.
  Ref<AnsweringPage> PlacePage(PageId id, std::function<int(int)> setting = nullptr) {
    Ref<AnsweringPage> page = Create<AnsweringPage>(AnsweringPage::kXamlId);
    // EXPECT with an early return, because a gtest ASSERT can't be used in a function that returns
    // a value.
    EXPECT_TRUE(page) << "the page did not load: " << platform::ui::LastLoadError();
    if (!page) return page;
    // Set before SetPage, so the page can't be reached through the table without its answers.
    page->setting = std::move(setting);
    SetPage(id, page);
    return page;
  }
};

TEST_F(DefaultHostTest, AsksThePagesInTheTable) {
  auto limit = Create<SetLimit>(SetLimit::kXamlId);
  limit->SetPolicy(std::make_shared<LeakagePagePolicy>());
  // The same stored 50 is read three times: 50 with no page, 50 / 1000 = 0.05 in mode 16, and 50
  // again in mode 15. The policy therefore has to be asked at each GetValue, not once when it is
  // set.
  limit->SetValue(50.0f);
  CurrentPageId = kLeakagePage;
  EXPECT_EQ(Controls().PageMode(kLeakagePage), -1) << "no leakage page yet";
  EXPECT_FLOAT_EQ(limit->GetValue(), 50.0f);

  Ref<AnsweringPage> leakage = PlacePage(kLeakagePage);
  ASSERT_TRUE(leakage);
  leakage->mode = 16;
  EXPECT_FLOAT_EQ(limit->GetValue(), 0.05f) << "the leakage page's mode 16 reads in thousandths";
  leakage->mode = 15;
  EXPECT_FLOAT_EQ(limit->GetValue(), 50.0f);

  Ref<AnsweringPage> hv = PlacePage(kHvPage);
  ASSERT_TRUE(hv);
  hv->mode = 10;
  PlacePage(kRpe2WirePage, [](int id) { return id == 59 ? 2 : -1; });
  EXPECT_EQ(Controls().PageMode(kHvPage), 10);
  const Ref<SetTimerButton> timer = Controls().PageTimerControl(kHvPage, u"Ramp50Button");
  EXPECT_TRUE(timer);
  EXPECT_EQ(timer, hv->FindName<SetTimerButton>(u"Ramp50Button"));
  EXPECT_EQ(Controls().PageTimerControl(kHvPage, u"TimerButtonButton"), nullptr);
  EXPECT_EQ(Controls().PageSetting(kRpe2WirePage, 59), 2);
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1);

  for (PageId page : {kRpe2WirePage, kHvPage, kLeakagePage}) SetPage(page, nullptr);
  EXPECT_EQ(Controls().PageMode(kHvPage), -1);
  EXPECT_EQ(Controls().PageSetting(kRpe2WirePage, 59), -1);
}

// The page a slot holds now answers; one replaced or taken away is asked no
// more.
TEST_F(DefaultHostTest, ThePageInTheSlotNowIsTheOneAsked) {
  auto answering = [](int value) { return [value](int) { return value; }; };
  PlacePage(kRpe4WirePage, answering(1));
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 1);
  PlacePage(kRpe4WirePage, answering(2));
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 2) << "the replaced page still answered";
  SetPage(kRpe4WirePage, nullptr);
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1) << "a page taken away still answered";
}

// A page taken from the table while a control is calling into it lives
// until that call has returned.
TEST_F(DefaultHostTest, APageTakenAwayLivesThroughTheCallAlreadyInIt) {
  std::promise<void> entered, release;
  auto gone = std::make_shared<std::atomic<bool>>(false);
  // Starts true, so the test fails if the page's function never runs to overwrite it.
  bool goneDuringCall = true;
  {
    // The block ends the test's own reference and leaves the table as the page's owner; otherwise
    // the page would outlive SetPage(nullptr) for the wrong reason.
    Ref<AnsweringPage> page = PlacePage(kRpe4WirePage, [&](int) {
      entered.set_value();
      release.get_future().wait();
      goneDuringCall = gone->load();
      return 7;
    });
    ASSERT_TRUE(page);
    page->gone = gone;
  }
  std::thread control([&] { EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 7); });
  // The order is the point of the test: the call is known to be inside the page, then the slot is
  // emptied, and after that the call is let go.
  entered.get_future().wait();
  SetPage(kRpe4WirePage, nullptr);
  release.set_value();
  // goneDuringCall is a plain bool written during the call; the join puts that write before the
  // read below.
  control.join();
  EXPECT_FALSE(goneDuringCall) << "the page went while a control was still calling into it";
  EXPECT_TRUE(gone->load()) << "the page outlived the call and the table";
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1);
}

}  // namespace
}  // namespace limits_test

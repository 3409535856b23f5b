// The shared page helpers, and the controls' default host reaching the real
// shell: the gated button sounds under the HV warning loop, the message
// overlay of page 52, the shown page.
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "shell/pages.h"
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

class PageHelpersTest : public LimitsTest {};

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
  EXPECT_EQ(Played(root_), (std::vector<std::string>{"HV warning.wav", "stop", "buttonenabled.wav"}));
  clock.Advance(200);  // the sound gap
  SoundsAllowed = false;
}

TEST_F(PageHelpersTest, TheDefaultHostShowsTheKeypadsWarningOnTheMessageOverlay) {
  SetControlsHost(nullptr);
  Register<WarningMessage>(u"WarningMessage", 138);
  auto message = Create<WarningMessage>(138);
  ASSERT_TRUE(message);
  message->SetVisibility(platform::ui::Visibility::Collapsed);
  SetPage(kWarningMessagePage, message);
  auto keypad = Create<UILimit>(UILimit::kXamlId);
  keypad->Configure(0.0f, 10.0f, 0, 1.0f, 0, nullptr);
  keypad->FindName<platform::ui::TextBox>(u"LimitValue")->SetText(u"11");
  auto toggle = keypad->FindName<platform::ui::Button>(u"KeyToggle");
  toggle->Click().Raise(toggle.get(), {});
  EXPECT_TRUE(message->IsVisible());
  EXPECT_EQ(Narrow(message->MessageText()->Text()), "OUT OF RANGE");

  ResetPageTable();
}

TEST_F(PageHelpersTest, TheDefaultHostReadsWhatThePagesInstalled) {
  SetControlsHost(nullptr);
  auto limit = Create<SetLimit>(SetLimit::kXamlId);
  limit->SetPolicy(std::make_shared<LeakagePagePolicy>());
  limit->SetValue(50.0f);
  CurrentPageId = kLeakagePage;
  EXPECT_EQ(Controls().PageMode(kLeakagePage), -1) << "no leakage page yet";
  EXPECT_FLOAT_EQ(limit->GetValue(), 50.0f);

  int mode = 16;
  SetPageControlState(kLeakagePage, PageControlState{[&] { return mode; }, nullptr, nullptr});
  EXPECT_FLOAT_EQ(limit->GetValue(), 0.05f) << "the leakage page's mode 16 reads in thousandths";
  mode = 15;
  EXPECT_FLOAT_EQ(limit->GetValue(), 50.0f);

  auto timer = Create<SetTimerButton>(SetTimerButton::kXamlId);
  SetPageControlState(kHvPage, PageControlState{[] { return 10; }, nullptr, [&](std::u16string_view name) {
                                            return name == u"Ramp50Button" ? timer : nullptr;
                                          }});
  SetPageControlState(kRpe2WirePage, PageControlState{nullptr, [](int id) { return id == 59 ? 2 : -1; }, nullptr});
  EXPECT_EQ(Controls().PageMode(kHvPage), 10);
  EXPECT_EQ(Controls().PageTimerControl(kHvPage, u"Ramp50Button"), timer);
  EXPECT_EQ(Controls().PageTimerControl(kHvPage, u"TimerButtonButton"), nullptr);
  EXPECT_EQ(Controls().PageSetting(kRpe2WirePage, 59), 2);
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1);

  for (PageId page : {kRpe2WirePage, kHvPage, kLeakagePage}) SetPageControlState(page, {});
  EXPECT_EQ(Controls().PageMode(kHvPage), -1);
  ResetPageTable();
}

// A page holds its row; the row must not call into a page that is gone, nor
// may a page that goes take a newer page's row with it.
TEST_F(PageHelpersTest, AHeldRowGoesWithItsHolderAndLeavesANewerRow) {
  SetControlsHost(nullptr);
  auto answering = [](int value) {
    return PageControlState{nullptr, [value](int) { return value; }, nullptr};
  };
  {
    PageControlRow page;
    page.Install(kRpe4WirePage, answering(1));
    EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 1);
  }
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1) << "the row outlived its page";

  auto older = std::make_unique<PageControlRow>();
  older->Install(kRpe4WirePage, answering(1));
  PageControlRow newer;
  newer.Install(kRpe4WirePage, answering(2));
  older.reset();
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 2) << "the older page took the newer page's row";
  newer.Install(kRpe4WirePage, answering(3));
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 3) << "a second install replaces the first";
  newer.Remove();
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1);
}

TEST_F(PageHelpersTest, AGoingRowWaitsForTheCallAlreadyInIt) {
  SetControlsHost(nullptr);
  std::promise<void> entered, release;
  std::atomic<bool> pageGone{false};
  bool goneDuringCall = true;
  auto page = std::make_unique<PageControlRow>();
  page->Install(kRpe4WirePage, PageControlState{nullptr, [&](int) {
                                       entered.set_value();
                                       release.get_future().wait();
                                       goneDuringCall = pageGone.load();
                                       return 7;
                                     }, nullptr});
  std::thread control([&] { EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), 7); });
  entered.get_future().wait();
  std::thread going([&] {
    page.reset();
    pageGone = true;
  });
  release.set_value();
  control.join();
  going.join();
  EXPECT_FALSE(goneDuringCall) << "the row went while a control was still calling into it";
  EXPECT_EQ(Controls().PageSetting(kRpe4WirePage, 56), -1);
}

}  // namespace
}  // namespace limits_test

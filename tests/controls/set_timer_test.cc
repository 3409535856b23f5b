// The measuring-time controls from their real XAML on a real database: the
// stored presets, hold timing on the virtual clock, the editor's states, the
// progress countdown and the time text.
#include <algorithm>
#include <climits>

#include "tests/controls/limits_fixture.h"
#include "measure/insulation/hv_function.h"

namespace limits_test {
namespace {

using platform::ui::Button;
using platform::ui::ProgressBar;
using platform::ui::RadioButton;
using platform::ui::TextBlock;

// Minutes are not carried over into hours: 3600 s reads "60:00", the longest time the editor
// takes. 599 is 9 * 60 + 59 and checks the last second before a tenth minute.
TEST(FormatMinutesSeconds, ShowsWholeMinutesAndTheRemainingSeconds) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {5, "00:05"}, {65, "01:05"}, {599, "09:59"}, {3600, "60:00"}};
  for (const auto& c : cases) EXPECT_EQ(Narrow(FormatMinutesSeconds(c.seconds)), c.text) << c.seconds;
}

// Gives each test a newly created editor that has no range, menu id or presets yet. A test either
// calls SetUpRpeEditor or makes those calls itself, because the hold timing and the stored rows
// depend on them.
class SetTimerTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    editor_ = Create<UISetTimer>(UISetTimer::kXamlId);
    ASSERT_TRUE(editor_);
  }

  // The RPE 2-wire editor as its page sets it up.
  void SetUpRpeEditor(const Ref<UISetTimer>& editor) {
    // The menu id is the MenuID of the stored rows, so it is set before the default presets. The
    // speed list reads as repeat count from, repeat count to, interval in ms and seconds a step.
    // The hold test sees this as 28 intervals of 150 ms with 1 s steps, then 185 ms with 10 s
    // steps.
    editor->SetRange(2, 3600);
    editor->SetMenuId(1);
    editor->SetDefaultPresets(3, 10, 1800, 3600);
    editor->AddThreadSpeed(0, 27, 150, 1);
    editor->AddThreadSpeed(27, 60, 185, 10);
    editor->AddThreadSpeed(60, 120, 185, 10);
    editor->AddThreadSpeed(120, INT_MAX, 185, 10);
  }
  // The index counts from 0 like the ButtonID column, while the XAML names count from 1: i = 2
  // finds "StandardTimer3", whose row has ButtonID 2.
  Ref<RadioButton> PresetButton(const Ref<UISetTimer>& editor, int i) {
    return editor->FindName<RadioButton>(u"StandardTimer" + std::u16string(1, u'1' + i));
  }
  // Raises the pointer event alone, without a click. The hold it starts goes on until Release or
  // until a bound ends it.
  void Press(const char16_t* name) {
    auto b = editor_->FindName<Button>(name);
    b->PointerPressed().Raise(b.get(), {});
  }
  void Release(const char16_t* name) {
    auto b = editor_->FindName<Button>(name);
    b->PointerReleased().Raise(b.get(), {});
  }
  // A row comes back as its columns joined by '|': "1|10|0" is button 1 with 10 s, not the last
  // selected.
  static std::vector<std::string> Timers(int menuId) {
    return Rows("SELECT ButtonID, TimerValue, Last_Selected FROM StandardTimers WHERE MenuID = " +
                std::to_string(menuId) + " ORDER BY ButtonID");
  }
  // Reads the label on the preset button, whereas GetSeconds gives the editor's current time. The
  // hold tests use both, so a label that lags behind the value is noticed.
  std::string Shown(int i) { return Narrow(PresetButton(editor_, i)->Content()); }

  Ref<UISetTimer> editor_;
};

TEST_F(SetTimerTest, FirstUseStoresTheDefaultsAndALaterStartKeepsTheUsersTimes) {
  EXPECT_FALSE(editor_->IsVisible()) << "the editor waits collapsed for its button";
  // The count is taken before the set-up, so the difference below covers just what the set-up
  // writes.
  std::uint32_t commits = FileCommits();
  SetUpRpeEditor(editor_);
  EXPECT_EQ(Timers(1), (std::vector<std::string>{"0|3|1", "1|10|0", "2|1800|0", "3|3600|0"}));
  EXPECT_EQ(FileCommits() - commits, 1u) << "the defaults and their selection are one commit";
  EXPECT_EQ(editor_->GetSeconds(), 3) << "the first start measures with the remembered default";
  editor_->SelectSavedPreset();
  EXPECT_EQ(Shown(0), "00:03");
  EXPECT_EQ(Shown(2), "30:00");
  EXPECT_EQ(Shown(3), "60:00");
  EXPECT_EQ(editor_->GetSeconds(), 3);

  // Moves the selection from button 0 to button 1 behind the editor's back. Two updates are needed
  // so that a single row stays marked as last selected.
  Exec("UPDATE StandardTimers SET TimerValue = 20, Last_Selected = 1 WHERE MenuID = 1 AND ButtonID = 1");
  Exec("UPDATE StandardTimers SET Last_Selected = 0 WHERE MenuID = 1 AND ButtonID = 0");
  auto again = Create<UISetTimer>(UISetTimer::kXamlId);
  // Counted again after the two updates, which would otherwise show up as commits of the second
  // start. That start passes the default of 10 s for button 1 again, yet the stored 20 s must win.
  commits = FileCommits();
  SetUpRpeEditor(again);
  EXPECT_EQ(FileCommits(), commits) << "a later start wrote the stored times again";
  EXPECT_EQ(Timers(1), (std::vector<std::string>{"0|3|0", "1|20|1", "2|1800|0", "3|3600|0"}));
  EXPECT_EQ(again->GetSeconds(), 20) << "the remembered preset's time is current";
  EXPECT_EQ(again->GetSelectedButton(), 1);
  EXPECT_EQ(Narrow(PresetButton(again, 1)->Content()), "00:20");
}

TEST_F(SetTimerTest, HoldingPlusOnTheRpeEditorSpeedsUpToTenSecondStepsAndStopsAtTheMaximum) {
  // The clock stands still except for Advance, so each delay can be checked to the millisecond on
  // both sides of its limit.
  platform::VirtualClock clock;
  SetUpRpeEditor(editor_);
  editor_->SetPresetValue(0, 5);
  // Drops what the set-up and SetPresetValue recorded, so events[0] is the click of the press.
  host_.ClearEvents();

  Press(u"TimerIncrement");
  EXPECT_EQ(Shown(0), "00:06") << "one step at once";
  // The first repeat waits 700 ms: nothing at 699, the second step one millisecond later.
  clock.Advance(699);
  EXPECT_EQ(editor_->GetSeconds(), 6);
  clock.Advance(1);
  EXPECT_EQ(editor_->GetSeconds(), 7);
  // 28 intervals of 150 ms take the time from 7 s to 35 s. With the repeat at 700 ms that makes
  // the 29 steps of one second.
  clock.Advance(150 * 28);
  EXPECT_EQ(editor_->GetSeconds(), 35) << "29 steps of 1 s, 150 ms apart";
  clock.Advance(184);
  EXPECT_EQ(editor_->GetSeconds(), 35);
  clock.Advance(1);
  EXPECT_EQ(editor_->GetSeconds(), 45) << "then 10 s steps, 185 ms apart";
  clock.Advance(185);
  EXPECT_EQ(editor_->GetSeconds(), 55);
  // From 55 s it takes 354 steps of 10 s to reach 3595 s, and the next one is cut to 3600 s. 400
  // intervals therefore run well past the maximum.
  clock.Advance(185 * 400);
  EXPECT_EQ(Shown(0), "60:00");
  // The button is still down here, so it was the bound that ended the hold, not a release.
  EXPECT_FALSE(editor_->IsHolding());
  const auto events = host_.Events();
  // Stops the test before the fixed indexes below could read past the end of a short list.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "click");
  EXPECT_EQ(events[1], "click");
  EXPECT_EQ(events.back(), "refuse") << "the maximum ends the hold with the refusal";
  // A release after the hold has already ended must still put the step back from 10 s to 1 s, or
  // the next single press would jump.
  Release(u"TimerIncrement");
  EXPECT_EQ(editor_->StepSeconds(), 1);
  EXPECT_EQ(editor_->Preset(0), 3600);
}

// The minimum is 2 s, so the press itself still makes a valid step from 3 to 2. The repeat after
// 700 ms finds no room: it records a click and the refusal, leaves the value alone and ends the
// hold.
TEST_F(SetTimerTest, MinusAtTheMinimumRefusesOnTheFirstRepeat) {
  platform::VirtualClock clock;
  SetUpRpeEditor(editor_);
  editor_->SetPresetValue(0, 3);
  host_.ClearEvents();
  Press(u"TimerDecrement");
  EXPECT_EQ(Shown(0), "00:02");
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"click"});
  clock.Advance(700);
  EXPECT_EQ(host_.Events(), (std::vector<std::string>{"click", "click", "refuse"}));
  EXPECT_FALSE(editor_->IsHolding());
  EXPECT_EQ(editor_->GetSeconds(), 2);
  Release(u"TimerDecrement");
}

TEST_F(SetTimerTest, WithoutASpeedListTheIntervalShortensAtFixedRepeatCounts) {
  platform::VirtualClock clock;
  // No AddThreadSpeed call is made here, which leaves the editor on its built-in intervals.
  editor_->SetRange(1, 600);
  editor_->SetMenuId(4);
  editor_->SetDefaultPresets(10, 30, 60, 600);
  editor_->SetPresetValue(0, 10);
  Press(u"TimerIncrement");
  // The press gives 11, the repeat at 700 ms gives 12, and ten more at 80 ms give 22.
  clock.Advance(700 + 80 * 10);
  EXPECT_EQ(editor_->GetSeconds(), 22) << "80 ms apart until ten repeats";
  clock.Advance(59);
  EXPECT_EQ(editor_->GetSeconds(), 22);
  clock.Advance(1);
  EXPECT_EQ(editor_->GetSeconds(), 23) << "then 60 ms";
  // Nine more steps complete the ten at 60 ms, from 22 to 32. The 49 and 1 ms after them find the
  // change to 50 ms.
  clock.Advance(60 * 9);
  EXPECT_EQ(editor_->GetSeconds(), 32);
  clock.Advance(49);
  EXPECT_EQ(editor_->GetSeconds(), 32);
  clock.Advance(1);
  EXPECT_EQ(editor_->GetSeconds(), 33) << "then 50 ms, always one second a step";
  Release(u"TimerIncrement");
  clock.Advance(1000);
  EXPECT_EQ(editor_->GetSeconds(), 33) << "no step after the release";
}

TEST_F(SetTimerTest, AnAutoTestChangesPresetsInMemoryOnly) {
  SetUpRpeEditor(editor_);
  const auto before = Timers(1);
  // This flag is global, so it is set back at the end for the tests that follow. The checks in
  // between are EXPECTs, which let the test run on to that line after a failure.
  AutoRunMode = true;
  PresetButton(editor_, 2)->SetIsChecked(true);
  EXPECT_EQ(editor_->GetSelectedButton(), 2);
  EXPECT_TRUE(editor_->StepDown());
  editor_->SetPresetValue(3, 42);
  // Storing must not reach the table, and loading must not replace the changed times with the
  // stored ones. Preset 2 therefore stays at 1800 - 1 = 1799 and preset 3 at 42.
  editor_->StorePresets();
  editor_->LoadPresets();
  EXPECT_EQ(editor_->Preset(2), 1799);
  EXPECT_EQ(editor_->Preset(3), 42);
  EXPECT_EQ(Timers(1), before);
  AutoRunMode = false;
}

// The stored limits are 0 and 3600 s, not the editor's own range: -5 becomes 0 although the range
// starts at 2. The selection mark also moves to button 2, the last preset given a value.
TEST_F(SetTimerTest, StoredTimesAreClampedToAnHour) {
  SetUpRpeEditor(editor_);
  editor_->SetPresetValue(1, 4000);
  editor_->SetPresetValue(2, -5);
  editor_->StorePresets();
  EXPECT_EQ(Timers(1), (std::vector<std::string>{"0|3|0", "1|3600|0", "2|0|1", "3|3600|0"}));
}

// Adds the value button that opens the editor, with a bare progress bar and text block in place of
// the page's own. Init ties the four together before the editor gets its range and presets.
class SetTimerButtonTest : public SetTimerTest {
 protected:
  void SetUp() override {
    SetTimerTest::SetUp();
    button_ = Create<SetTimerButton>(SetTimerButton::kXamlId);
    ASSERT_TRUE(button_);
    progress_ = std::make_shared<ProgressBar>();
    timerText_ = std::make_shared<TextBlock>();
    button_->Init(nullptr, editor_, progress_, timerText_);
    SetUpRpeEditor(editor_);
  }
  // A user's press on the value button: checked first, then the click.
  void ClickValue(const Ref<SetTimerButton>& b) {
    // ActiveButton is the timer button, or the ramp button once ShowRampAt50 has been called, so
    // the helper serves both forms of the control.
    auto v = b->ActiveButton();
    v->SetIsChecked(true);
    v->Click().Raise(v.get(), {});
  }

  Ref<SetTimerButton> button_;
  Ref<ProgressBar> progress_;
  Ref<TextBlock> timerText_;
};

TEST_F(SetTimerButtonTest, TheFirstPressChecksTheSecondOpensTheEditor) {
  int pageClicks = 0;
  button_->SetClickHandler(platform::ui::Delegate::Make(&pageClicks, [&](platform::ui::Element*, const auto&) {
    ++pageClicks;
    return platform::S_OK;
  }));
  // Starts out checked, so that arming the value button has something to uncheck.
  auto option = std::make_shared<RadioButton>();
  option->SetIsChecked(true);
  button_->AddGroupButton(option);
  button_->ApplyEditorValue();
  EXPECT_EQ(Narrow(button_->TimerButton()->Content()), "00:03");

  ClickValue(button_);
  EXPECT_FALSE(option->IsChecked()) << "the group's buttons are unchecked";
  EXPECT_EQ(button_->State(), SetTimerButton::kArmed);
  EXPECT_FALSE(button_->IsEditorOpen());
  ClickValue(button_);
  EXPECT_TRUE(button_->IsEditorOpen());
  EXPECT_TRUE(PresetButton(editor_, 0)->IsChecked()) << "the editor opens on the saved preset";
  // With the editor open, a pointer press on the value button reaches the page's handler. The
  // count of 1 shows that the two value clicks before it did not.
  auto press = button_->TimerButton();
  press->PointerPressed().Raise(press.get(), {});
  EXPECT_EQ(pageClicks, 1);

  // Choosing 1800 s and applying it closes the editor, and the new time goes to the timer and ramp
  // buttons alike, whichever of them is showing.
  PresetButton(editor_, 2)->SetIsChecked(true);
  button_->ApplyEditorValue();
  EXPECT_FALSE(button_->IsEditorOpen());
  EXPECT_EQ(Narrow(button_->TimerButton()->Content()), "30:00");
  EXPECT_EQ(Narrow(button_->RampButton()->Content()), "30:00");
  EXPECT_EQ(Rows("SELECT ButtonID FROM StandardTimers WHERE MenuID = 1 AND Last_Selected = 1"),
            std::vector<std::string>{"2"});

  // After the apply the control can be armed again without a click. CloseEditor, in contrast to
  // ApplyEditorValue, is checked for leaving it unchecked and idle.
  button_->CheckActive();
  EXPECT_EQ(button_->State(), SetTimerButton::kArmed);
  button_->OpenEditor();
  button_->CloseEditor();
  EXPECT_FALSE(button_->TimerButton()->IsChecked());
  EXPECT_FALSE(button_->IsEditorOpen());
  EXPECT_EQ(button_->State(), SetTimerButton::kIdle);
  const auto events = host_.Events();
  // Opening the editor checks the saved preset from code, and that adds no click to the count.
  EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 3) << "two value clicks and the third preset";
}

TEST_F(SetTimerButtonTest, TheTimerBoxCountsDownTheEditorsTime) {
  PresetButton(editor_, 1)->SetIsChecked(true);  // 10 s
  button_->ShowTimerBox();
  EXPECT_TRUE(progress_->IsVisible());
  EXPECT_EQ(Narrow(timerText_->Text()), "00:10");
  EXPECT_EQ(button_->State(), SetTimerButton::kArmed);
  // Takes the full length from the editor's time. Each StepProgress then returns the seconds left
  // after its step, so ten steps from 10 give 9 down to 0.
  button_->ResetProgress();
  EXPECT_EQ(progress_->Maximum(), 10);
  std::vector<float> left;
  for (int i = 0; i < 10; ++i) left.push_back(button_->StepProgress());
  EXPECT_EQ(left, (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  button_->HideTimerBox();
  EXPECT_FALSE(progress_->IsVisible());
  EXPECT_FALSE(timerText_->IsVisible());
  EXPECT_EQ(button_->State(), SetTimerButton::kIdle);
}

// The high-voltage page's rule as that page hands it to its timer controls:
// its mode picks the other control whose editor closes.
class HvEditorsPolicy : public SetTimerButtonPolicy {
 public:
  explicit HvEditorsPolicy(RecordingHost& host) : host_(host) {}
  // Null means that no editor has to close, which is the answer in modes other than 10 and 17. The
  // host is held by reference and must outlive the policy.
  Ref<SetTimerButton> EditorToClose() override {
    if (host_.PageMode(kHvPage) == 10) return host_.PageTimerControl(kHvPage, u"Ramp50Button");
    if (host_.PageMode(kHvPage) == 17) return host_.PageTimerControl(kHvPage, u"TimerButtonButton");
    return nullptr;
  }

 private:
  RecordingHost& host_;
};

TEST_F(SetTimerButtonTest, OnTheHvPageCheckingOneTimerClosesTheOtherEditor) {
  auto rampEditor = Create<UISetTimer>(UISetTimer::kXamlId);
  rampEditor->SetRange(1, 600);
  // A menu id of its own keeps this editor's rows apart from those the fixture's editor stores
  // under menu 1.
  rampEditor->SetMenuId(781125);
  rampEditor->SetDefaultPresets(10, 30, 60, 600);
  auto ramp = Create<SetTimerButton>(SetTimerButton::kXamlId);
  ramp->Init(nullptr, rampEditor, nullptr, nullptr);
  ramp->ShowRampAt50();
  EXPECT_EQ(Narrow(ramp->RampButton()->Text()), "RAMP 50%");
  EXPECT_FALSE(ramp->TimerButton()->IsVisible());
  EXPECT_EQ(ramp->ActiveButton(), ramp->RampButton());
  ramp->OpenEditor();
  ASSERT_TRUE(ramp->IsEditorOpen());
  {
    // The map of page controls is shared through the host and is changed under the host's mutex.
    std::lock_guard<std::mutex> g(host_.mutex);
    host_.hvTimers[u"Ramp50Button"] = ramp;
  }
  button_->AddGroupButton(std::make_shared<RadioButton>());
  button_->SetPolicy(std::make_shared<HvEditorsPolicy>(host_));

  host_.page = kHvPage;
  host_.hvMode = 17;  // the other mode closes the other control
  ClickValue(button_);
  EXPECT_TRUE(ramp->IsEditorOpen());
  // Unchecks the button so that the next ClickValue checks it anew. Left checked, it would take
  // the click as the second press, which opens its own editor.
  button_->TimerButton()->SetIsChecked(false);
  host_.hvMode = 10;
  ClickValue(button_);
  EXPECT_FALSE(ramp->IsEditorOpen()) << "the timed mode closes the 50% ramp's editor";
}

}  // namespace
}  // namespace limits_test

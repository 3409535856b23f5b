// The limit keypad by direct calls and element events: the standard-value
// cycle, stepping and its window timers, typing and the range refusal, the
// preset hold on the virtual clock, the protected preset, and the stored
// protected-row insert.
#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

using platform::ui::Button;
using platform::ui::RadioButton;

// Gives each test a newly loaded keypad and the helpers that raise one element event each. Press,
// Click and Release are separate so that a test sets their order itself, which matters for the
// preset hold.
class UILimitTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    // Both flags are globals and would carry a press or a running repeat over from an earlier
    // test, so they are cleared before the keypad is created.
    LimitKeyHeld = false;
    LimitRepeatRunning = false;
    keypad_ = Create<UILimit>(UILimit::kXamlId);
    ASSERT_TRUE(keypad_);
  }
  void TearDown() override {
    // The keypad goes before the base fixture takes down what it was created on.
    keypad_.reset();
    LimitsTest::TearDown();
  }

  // Reports a missing element by its name, since the failed check alone would not tell which
  // button was asked for.
  Ref<Button> ButtonNamed(const std::u16string& name) {
    auto b = keypad_->FindName<Button>(name);
    EXPECT_TRUE(b) << Narrow(name);
    return b;
  }
  void Click(const std::u16string& name) {
    auto b = ButtonNamed(name);
    b->Click().Raise(b.get(), {});
  }
  void Press(const std::u16string& name) {
    auto b = ButtonNamed(name);
    b->PointerPressed().Raise(b.get(), {});
  }
  void Release(const std::u16string& name) {
    auto b = ButtonNamed(name);
    b->PointerReleased().Raise(b.get(), {});
  }
  std::string ValueText() { return Narrow(keypad_->FindName<platform::ui::TextBox>(u"LimitValue")->Text()); }
  // Sets the text directly, without key messages. The keypad's Value does not follow until the
  // text is taken by the toggle key or by holding a preset.
  void Type(const std::u16string& text) { keypad_->FindName<platform::ui::TextBox>(u"LimitValue")->SetText(text); }

  Ref<UILimit> keypad_;
};

TEST_F(UILimitTest, TheStandardButtonTakesTheNextGreaterValueAndWrapsToTheFirst) {
  // The arguments begin with minimum, maximum, decimals and step. Zero decimals give the text "20"
  // below, and the 0 after the step goes with the unit " V".
  keypad_->Configure(0.0f, 100.0f, 0, 1.0f, 0, nullptr);
  for (float v : {10.0f, 20.0f, 50.0f}) keypad_->AddStandardValue(v);
  const struct {
    float from, expected;
  } cases[] = {{20.0f, 50.0f}, {50.0f, 10.0f}, {70.0f, 10.0f}, {5.0f, 10.0f}, {10.0f, 20.0f}};
  // The next value must be strictly greater: 10 leads to 20, not to itself. 50 and 70 have nothing
  // above them and wrap to 10, while 5, which is not in the list, goes up to 10.
  for (const auto& c : cases) {
    keypad_->SetValue(c.from);
    Click(u"LimitSTD");
    EXPECT_FLOAT_EQ(keypad_->Value(), c.expected) << "from " << c.from;
  }
  EXPECT_EQ(ValueText(), "20");
  EXPECT_EQ(Narrow(keypad_->FindName<platform::ui::TextBlock>(u"LimitUnit")->Text()), " V");
}

TEST_F(UILimitTest, StepsStopAtTheBoundsAndTheMinimumSwitchesTheIndicatorOn) {
  keypad_->Configure(1.0f, 5.0f, 1, 0.5f, 0, nullptr);
  EXPECT_FLOAT_EQ(keypad_->Value(), 5.0f) << "Configure starts at 5.0";
  // With a step of 0.5 the sum would be 5.3, so the press also shows that a step is cut at the
  // maximum of 5.0 and not dropped.
  keypad_->SetValue(4.8f);
  Press(u"LimitMinusRight");  // the right-hand button of a pair increases
  Release(u"LimitMinusRight");
  EXPECT_FLOAT_EQ(keypad_->Value(), 5.0f);
  Press(u"LimitPlusRight");
  Release(u"LimitPlusRight");
  EXPECT_FLOAT_EQ(keypad_->Value(), 5.0f) << "at the maximum nothing changes";
  EXPECT_EQ(ValueText(), "5.0");

  // 1.2 - 0.5 = 0.7 lies below the minimum and becomes 1.0. The second press, on the left button
  // of the other pair, finds the value already there.
  keypad_->SetValue(1.2f);
  Press(u"LimitMinusLeft");
  EXPECT_FLOAT_EQ(keypad_->Value(), 1.0f);
  Press(u"LimitPlusLeft");
  EXPECT_FLOAT_EQ(keypad_->Value(), 1.0f);
  // This covers the whole test: the presses at the maximum record nothing, and the two at the
  // minimum leave one indicator event between them.
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"indicator 2"});
}

TEST_F(UILimitTest, APressSetsItsWindowTimerOnTheHostAndTheReleaseKillsIt) {
  // The host exists before the keypad loads, as on the device.
  Ref<platform::ui::VisualHost> host;
  auto root = Create<ResultBox>(ResultBox::kXamlId);
  ASSERT_EQ(app_->CreateHost(platform::ui::HostParameters{}, root, &host), platform::S_OK);
  // A keypad of its own is needed, because the fixture's keypad_ was loaded before this host
  // existed.
  auto keypad = Create<UILimit>(UILimit::kXamlId);
  keypad->Configure(0.0f, 100.0f, 0, 1.0f, 0, nullptr);
  const auto hwnd = host->ContainerWindow();
  auto plus = keypad->FindName<Button>(u"LimitMinusRight");
  plus->PointerPressed().Raise(plus.get(), {});
  // The increasing button uses timer 1043 and the decreasing one 1044. The exact list also shows
  // that no second timer runs beside it.
  EXPECT_EQ(platform::ui::RunningTimers(hwnd), std::vector<std::uintptr_t>{1043});
  plus->PointerReleased().Raise(plus.get(), {});
  EXPECT_TRUE(platform::ui::RunningTimers(hwnd).empty());
  auto minus = keypad->FindName<Button>(u"LimitMinusLeft");
  minus->PointerPressed().Raise(minus.get(), {});
  EXPECT_EQ(platform::ui::RunningTimers(hwnd), std::vector<std::uintptr_t>{1044});
  // Called directly in place of the window timer's expiry. It must kill that timer, or the two
  // would both go on during one hold.
  keypad->StartRepeatDown();
  EXPECT_TRUE(platform::ui::RunningTimers(hwnd).empty()) << "the repeat takes over from the window timer";
  // Ends the repeat while the keypad still exists. After that the keypad is dropped before the
  // host whose window it set its timers on.
  minus->PointerReleased().Raise(minus.get(), {});
  keypad.reset();
  host.reset();
}

TEST_F(UILimitTest, TheRepeatStepsAfter100MsThenEvery150MsUntilTheRelease) {
  platform::VirtualClock clock;
  keypad_->Configure(0.0f, 100.0f, 0, 1.0f, 0, nullptr);
  keypad_->SetValue(10.0f);
  Press(u"LimitMinusRight");
  EXPECT_FLOAT_EQ(keypad_->Value(), 11.0f);
  // The press has made its own step from 10 to 11. The repeat adds one after 100 ms and three more
  // in the next 450 ms, which makes 15.
  keypad_->StartRepeatUp();
  clock.Advance(99);
  EXPECT_FLOAT_EQ(keypad_->Value(), 11.0f);
  clock.Advance(1);
  EXPECT_FLOAT_EQ(keypad_->Value(), 12.0f);
  clock.Advance(150 * 3);
  EXPECT_FLOAT_EQ(keypad_->Value(), 15.0f);
  Release(u"LimitMinusRight");
  clock.Advance(1000);
  EXPECT_FLOAT_EQ(keypad_->Value(), 15.0f) << "no step after the release";
}

TEST_F(UILimitTest, TypedKeysAreSentToTheFocusedBoxAndAValueOutsideTheLimitsIsRefused) {
  keypad_->Configure(0.0f, 10.0f, 1, 1.0f, 0, nullptr);
  keypad_->ShowEntryMode();
  EXPECT_EQ(Narrow(ButtonNamed(u"KeyToggle")->Content()), "BACK");
  // The key names are one off from their digits: Key1 types 0, Key2 types 1 and Key0 types 9. The
  // expected messages below follow the labels, not the names.
  EXPECT_EQ(Narrow(ButtonNamed(u"Key1")->Content()), "0");
  EXPECT_EQ(Narrow(ButtonNamed(u"Key0")->Content()), "9");
  // Empties the log so that it holds the input of the five clicks below and nothing from switching
  // to the entry mode.
  platform::ui::ClearInputLog();
  Click(u"Key2");
  Click(u"LeftArrow");
  Click(u"Key0");
  Click(u"RightArrow");
  Click(u"KeyBackspace");
  // LeftArrow types the decimal point here. RightArrow and KeyBackspace together add a single
  // backspace, sent as key down and key up, where the digits go as characters.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {platform::ui::WM_CHAR, u'1'},
      {platform::ui::WM_CHAR, u'.'},
      {platform::ui::WM_CHAR, u'9'},
      {platform::ui::WM_KEYDOWN, platform::ui::VK_BACK},
      {platform::ui::WM_KEYUP, platform::ui::VK_BACK},
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
  for (const auto& r : platform::ui::InputLog()) sent.emplace_back(r.msg, r.code);
  EXPECT_EQ(sent, expected);

  // 12.5 is above the maximum of 10. The refusal keeps the keypad in entry mode, mode 0, so
  // another value can be typed at once.
  Type(u"12.5");
  Click(u"KeyToggle");
  EXPECT_EQ(ValueText(), "") << "a refused value is emptied";
  EXPECT_EQ(keypad_->Mode(), 0);
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"code 1000"});

  // A value inside the limits is taken over and leads to mode 1, where the selection replaces the
  // keyboard and the arrow keys are hidden. The same key then leads back.
  Type(u"7.5");
  Click(u"KeyToggle");
  EXPECT_EQ(keypad_->Mode(), 1);
  EXPECT_FLOAT_EQ(keypad_->Value(), 7.5f);
  EXPECT_EQ(Narrow(ButtonNamed(u"KeyToggle")->Content()), "SET");
  EXPECT_FALSE(keypad_->FindElement(u"KeyboardGrid")->IsVisible());
  EXPECT_TRUE(keypad_->FindElement(u"LimitSelection")->IsVisible());
  EXPECT_FALSE(ButtonNamed(u"LeftArrow")->IsVisible());

  Click(u"KeyToggle");
  EXPECT_EQ(keypad_->Mode(), 0);
  EXPECT_TRUE(keypad_->FindElement(u"KeyboardGrid")->IsVisible());
  EXPECT_TRUE(ButtonNamed(u"LeftArrow")->IsVisible());
}

TEST_F(UILimitTest, HoldingAPresetForASecondStoresTheTypedValueAndSelectsIt) {
  platform::VirtualClock clock;
  auto tab = std::make_shared<RadioButton>();
  keypad_->Configure(0.0f, 100.0f, 1, 1.0f, 0, nullptr);
  keypad_->SetLinkedRadioButton(tab);
  keypad_->SetMenuId(4);
  EXPECT_EQ(Narrow(ButtonNamed(u"Limit3Value")->Content()), "Hold to save");

  Type(u"42.5");
  Press(u"Limit3Value");
  // One millisecond short of the hold time. The 2000 ms after the release show that the hold was
  // cancelled and not merely late.
  clock.Advance(999);
  Release(u"Limit3Value");
  clock.Advance(2000);
  EXPECT_TRUE(Rows("SELECT * FROM StandardLimits").empty()) << "a release before a second stores nothing";
  Click(u"Limit3Value");
  // 5.0 is the value Configure started with, so neither the typed 42.5 nor the click on the empty
  // slot has changed it.
  EXPECT_FLOAT_EQ(keypad_->Value(), 5.0f) << "an empty slot selects nothing";
  EXPECT_FALSE(tab->IsChecked());

  Type(u"42.5");
  Press(u"Limit3Value");
  clock.Advance(1000);
  // The click comes before the release, while the hold has already stored the value. The slot is
  // no longer empty at that point, so the click selects it.
  Click(u"Limit3Value");
  Release(u"Limit3Value");
  // Limit3Value is stored as ButtonID 2, counted from 0. Last_Selected is still 0 although the
  // click has selected the preset.
  EXPECT_EQ(Rows("SELECT LimitValue, MenuID, ButtonID, Last_Selected, Protected FROM StandardLimits"),
            std::vector<std::string>{"42.5|4|2|0|0"});
  EXPECT_EQ(Narrow(ButtonNamed(u"Limit3Value")->Content()), "42.5 V");
  EXPECT_FLOAT_EQ(keypad_->Value(), 42.5f);
  EXPECT_TRUE(tab->IsChecked()) << "the click after the hold selects the preset";
}

TEST_F(UILimitTest, AProtectedPresetRefusesTheHoldAndTheFollowingClick) {
  platform::VirtualClock clock;
  // The last column marks the row as protected, and ButtonID 0 belongs to Limit1Value. The row
  // goes in before SetMenuId, so it is there when the keypad turns to menu 4.
  Exec("INSERT INTO StandardLimits VALUES (NULL, 1000.0, 4, 0, 0, 1)");
  auto tab = std::make_shared<RadioButton>();
  keypad_->Configure(0.0f, 5000.0f, 0, 1.0f, 0, nullptr);
  keypad_->SetLinkedRadioButton(tab);
  keypad_->SetMenuId(4);
  Type(u"1500");
  Press(u"Limit1Value");
  clock.Advance(1000);
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"code 1001"});
  // The refused hold leaves this mark for the click that follows. That click takes the stored 1000
  // instead of the typed 1500 but does not check the tab, and the mark is gone afterwards.
  EXPECT_TRUE(keypad_->HoldConsumed());
  Click(u"Limit1Value");
  Release(u"Limit1Value");
  EXPECT_FALSE(tab->IsChecked()) << "the click after a refused hold does not select";
  EXPECT_FALSE(keypad_->HoldConsumed());
  EXPECT_FLOAT_EQ(keypad_->Value(), 1000.0f) << "the protected value is still chosen";
  EXPECT_EQ(Rows("SELECT LimitValue FROM StandardLimits"), std::vector<std::string>{"1000.0"});
}

}  // namespace
}  // namespace limits_test

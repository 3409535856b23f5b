// The date and time page from its real XAML in the host, on the virtual
// clock (the device clock stands still unless a test moves it): keypad
// sequences, the arrows of its navigation button, SET against the platform
// clock, the warning, EXIT and the keys of an external keyboard.
#include "shell/keyboard_input.h"
#include "platform/core/clock.h"
#include "platform/ui/host.h"
#include "tests/controls/keys_fixture.h"

namespace keys_test {
namespace {

class SetDateTimeTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    clock_ = std::make_unique<platform::VirtualClock>();
    ASSERT_TRUE(platform::SetLocalTime(kOpening));
    page_ = AddPage<SetDateTime>(kSetDateTimePage, u"SetDateTime");
    ASSERT_TRUE(page_);
    Open();
  }
  void TearDown() override {
    KeysTest::TearDown();
    clock_.reset();
  }

  // What the setup menu does: fill from the clock, then show the page.
  void Open() {
    page_->ShowCurrentDateTime();
    ShowPage(kSetDateTimePage);
    Sounds();
  }
  Ref<Button> Key(std::u16string_view name) {
    auto key = page_->FindName<Button>(name);
    EXPECT_TRUE(key) << "the page has no element " << Utf8(name);
    return key;
  }
  Ref<NavigationButton> Nav() { return page_->FindName<NavigationButton>(u"NavBut"); }

  // Runs the keys of a sequence as a user clicks them: digits on the
  // keypad, R and L the arrows, B the "<-" key, S the SET button.
  void Press(std::string_view keys) {
    for (char k : keys) {
      if (k >= '0' && k <= '9') {
        Click(Key(std::u16string(u"Key") + static_cast<char16_t>(k)));
      } else if (k == 'R') {
        Click(Nav()->RightNavigation());
      } else if (k == 'L') {
        Click(Nav()->LeftNavigation());
      } else if (k == 'B') {
        Click(Key(u"KeyAMD"));
      } else if (k == 'S') {
        Click(Key(u"SetDT"));
      }
    }
  }

  // "D3" / "T7": the box that the caret state designates (date position 10
  // is the time box's first digit) and the character it highlights.
  std::string Highlight() const {
    const bool date = page_->ActiveBox() == SetDateTime::kActiveDate &&
                      page_->CaretPosition() < SetDateTime::kCaretFirstTimeDigit;
    const Ref<TextBox>& box = date ? page_->DateBox() : page_->TimeBox();
    const std::string name = date ? "D" : "T";
    if (box->SelectionLength() != 1) return name + "(no highlight)";
    return name + std::to_string(box->SelectionStart());
  }
  // "D" or "T" for the box with the keyboard focus.
  std::string Focused() const {
    auto focused = platform::ui::FocusedElement();
    return focused == page_->DateBox() ? "D" : focused == page_->TimeBox() ? "T" : "neither box";
  }
  std::string Date() const { return Utf8(page_->DateBox()->Text()); }
  std::string Time() const { return Utf8(page_->TimeBox()->Text()); }
  static std::string Clock() {
    const platform::SystemTime t = platform::GetLocalTime();
    return Utf8(platform::FormatW(u"%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                                  t.second));
  }

  static constexpr platform::SystemTime kOpening{2024, 3, 0, 15, 10, 20, 30, 0};
  std::unique_ptr<platform::VirtualClock> clock_;
  Ref<SetDateTime> page_;
};

using Sequence = std::vector<std::string>;

TEST_F(SetDateTimeTest, OpeningShowsTheClockWithTheFirstDateDigitHighlighted) {
  EXPECT_EQ(Date(), "15.03.2024");
  EXPECT_EQ(Time(), "10:20:30");
  EXPECT_EQ(Highlight(), "D0");
  EXPECT_EQ(CurrentPageId.load(), kSetDateTimePage);
}

TEST_F(SetDateTimeTest, TheCaretWalksTheDigitsAndRefusesImpossibleLeadingDigits) {
  struct Case {
    std::string keys;
    std::string date, time, highlight;
    std::size_t refusals;
  };
  const Case cases[] = {
      {"4", "15.03.2024", "10:20:30", "D0", 1},   // day tens above 3
      {"39", "39.03.2024", "10:20:30", "D3", 0},  // skips the separator
      {"392", "39.03.2024", "10:20:30", "D3", 1},  // month tens above 1
      {"39121", "39.12.2024", "10:20:30", "D6", 1},  // year thousands other than 2
      {"01012025", "01.01.2025", "10:20:30", "T0", 0},  // the first time digit is next
      {"010120253", "01.01.2025", "10:20:30", "T0", 1},  // hour tens above 2
      {"0101202529", "01.01.2025", "29:20:30", "T3", 0},
      {"01012025235", "01.01.2025", "23:50:30", "T4", 0},
      {"0101202523596", "01.01.2025", "23:59:30", "T6", 1},  // second tens above 5
      {"01012025235959", "01.01.2025", "23:59:59", "D0", 0},  // the last digit wraps
      {"RRRRRRRR", "15.03.2024", "10:20:30", "T0", 0},
      {"RRRRRRRRR", "15.03.2024", "10:20:30", "T1", 0},  // from 10 straight to the second hour digit
      {"RRRRRRRRRRRRRR", "15.03.2024", "10:20:30", "D0", 0},
      {"L", "15.03.2024", "10:20:30", "T7", 0},
      {"LLLLLLR", "15.03.2024", "10:20:30", "T1", 0},
      {"LLLLLLL", "15.03.2024", "10:20:30", "D9", 0},
      {"B", "15.03.2024", "10:20:30", "D0", 0},  // no wrap at the first date digit
      {"RRB", "15.03.2024", "10:20:30", "D1", 0},  // separator skipped backwards
      {"LLLLLLB", "15.03.2024", "10:20:30", "D9", 0},  // first time digit back to the last year digit
      {"RRRRRRRRB", "15.03.2024", "10:20:30", "D9", 0},
      {"LB", "15.03.2024", "10:20:30", "T6", 0},
  };
  for (const Case& c : cases) {
    Open();
    Press(c.keys);
    EXPECT_EQ(Date(), c.date) << c.keys;
    EXPECT_EQ(Time(), c.time) << c.keys;
    EXPECT_EQ(Highlight(), c.highlight) << c.keys;
    auto sounds = Sounds();
    EXPECT_EQ(static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), "disabled")), c.refusals)
        << c.keys;
    EXPECT_EQ(sounds.size(), c.keys.size()) << c.keys << ": one sound per key";
  }
}

TEST_F(SetDateTimeTest, SetWithARealDateSetsTheClockAndShowsTheSetupMenu) {
  Press("29022028174500");
  ASSERT_EQ(Date(), "29.02.2028");
  ASSERT_EQ(Time(), "17:45:00");
  Press("S");
  EXPECT_EQ(Clock(), "29.02.2028 17:45:00");
  EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
  EXPECT_FALSE(warning_->IsVisible());
}

TEST_F(SetDateTimeTest, ImpossibleDatesAndTimesAreRefusedWithTheWarning) {
  struct Case {
    std::string keys;
  };
  const Case cases[] = {
      {"39022024"},    // 39.02.2024
      {"29022025"},    // not a leap year
      {"0119"},        // month 19
      {"00"},          // day 00
      {"RRRRRRRR29"},  // 29:20:30
  };
  for (const Case& c : cases) {
    warning_->SetVisibility(Visibility::Collapsed);
    Open();
    Press(c.keys);
    Press("S");
    EXPECT_EQ(Clock(), "15.03.2024 10:20:30") << c.keys << ": the clock must stay";
    EXPECT_EQ(CurrentPageId.load(), kSetDateTimePage) << c.keys;
    ASSERT_TRUE(warning_->IsVisible()) << c.keys << ": no warning for a refused time";
    EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "T293");
    EXPECT_EQ(Utf8(warning_->Header()->Text()), "T284");
  }
}

TEST_F(SetDateTimeTest, TheWarningHidesAfterTwoSecondsOrItsOkAndGivesTheHighlightBack) {
  Press("39R");  // date caret on the second month digit
  Press("S");
  ASSERT_TRUE(warning_->IsVisible());
  EXPECT_FALSE(warning_->OkButton()->IsVisible()) << "this warning shows no OK button";
  // The OK handler the page gave the box, as the box would call it.
  warning_->OkButton()->Click().Raise(warning_->OkButton().get(), {});
  EXPECT_EQ(Highlight(), "D0") << "OK puts the highlight on the first date digit";
  EXPECT_EQ(Focused(), "D");
  EXPECT_EQ(page_->CaretPosition(), 4) << "the caret itself stays";

  Press("S");
  ASSERT_TRUE(warning_->IsVisible());
  page_->TimeBox()->Focus();
  clock_->Advance(WarningMessage::kAutoHideMs);
  ASSERT_TRUE(host_->PumpUntil([&] { return !warning_->IsVisible(); }, 100))
      << "the warning never hid itself";
  EXPECT_TRUE(host_->PumpUntil([&] { return Highlight() == "D4" && Focused() == "D"; }, 100))
      << "the auto-hide did not put the highlight back on the caret; it is " << Highlight();
}

TEST_F(SetDateTimeTest, ExitLeavesWithoutSettingAndReopeningStartsFromTheClock) {
  Press("2812");
  page_->OnBack();
  EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
  EXPECT_EQ(Clock(), "15.03.2024 10:20:30");
  clock_->Advance(61 * 1000);
  Open();
  EXPECT_EQ(Date(), "15.03.2024");
  EXPECT_EQ(Time(), "10:21:31");
  EXPECT_EQ(Highlight(), "D0");
  EXPECT_EQ(page_->ActiveBox(), SetDateTime::kActiveDate);
}

TEST_F(SetDateTimeTest, TheBoxesDoNotFollowTheRunningClock) {
  clock_->Advance(60 * 1000);
  Press("S");
  EXPECT_EQ(Clock(), "15.03.2024 10:20:30") << "SET without typing sets the time shown at opening";
}

TEST_F(SetDateTimeTest, ExternalKeysReachThePageAsTheKeyRoutingSendsThem) {
  // Right and Left move, a digit types, a letter and Backspace type nothing;
  // after every key but the arrows and Enter, SET holds the focus until the
  // highlight comes back 5 ms later.
  page_->OnExternalKey(116, std::nullopt);
  page_->OnExternalKey(107, std::nullopt);
  page_->OnExternalKey(0x1E, u'2');
  EXPECT_EQ(Date(), "25.03.2024");
  EXPECT_EQ(platform::ui::FocusedElement(), Key(u"SetDT")) << "SET takes the focus after a typed key";
  clock_->Advance(5);
  ASSERT_TRUE(host_->PumpUntil([&] { return Highlight() == "D1" && Focused() == "D"; }, 100))
      << "the highlight never came back to the caret; it is " << Highlight() << " in " << Focused();
  Sounds();

  page_->OnExternalKey(0x1C, u'A');
  page_->OnExternalKey(102, std::nullopt);  // Backspace translates to nothing
  EXPECT_EQ(Sounds(), Sequence{"disabled"});
  EXPECT_EQ(page_->CaretPosition(), 1);
  EXPECT_EQ(Date(), "25.03.2024");
  clock_->Advance(5);
  ASSERT_TRUE(host_->PumpUntil([&] { return Highlight() == "D1"; }, 100))
      << "the highlight never came back after a letter; it is " << Highlight();

  page_->OnExternalKey(90, std::nullopt);  // Enter is SET
  EXPECT_EQ(Clock(), "25.03.2024 10:20:30");
  EXPECT_EQ(CurrentPageId.load(), kSetupMenuPage);
}

TEST_F(SetDateTimeTest, TheShellsKeyRoutingDrivesThePage) {
  ResetKeyboardInput();
  OnKeyDown(0x1E);  // "2"
  OnKeyDown(0x1C);  // "A"
  OnKeyDown(102);   // Backspace
  OnKeyDown(116);   // Right
  EXPECT_EQ(Date(), "25.03.2024");
  EXPECT_EQ(page_->CaretPosition(), 3);
  EXPECT_EQ(Sounds(), (Sequence{"click", "disabled", "click"}));
  OnKeyDown(90);  // Enter
  EXPECT_EQ(Clock(), "25.03.2024 10:20:30");
  clock_->Advance(5);
  Pump();
  ResetKeyboardInput();
}

TEST_F(SetDateTimeTest, TheHighlightReturnsToTheFirstTimeDigitAfterTheLastDateDigit) {
  // At date position 10 the time box holds the first time digit; a key of
  // the external keyboard must not move the highlight past the date's end.
  for (char16_t c : std::u16string(u"15032024")) page_->OnExternalKey(0, c);
  clock_->Advance(5);
  ASSERT_TRUE(host_->PumpUntil([&] { return Highlight() == "T0" && Focused() == "T"; }, 100))
      << "after the last date digit the time box should hold the focus on the first hour digit; it is "
      << Highlight() << " with the focus in " << Focused();
  page_->OnExternalKey(0, u'1');
  EXPECT_EQ(Time(), "10:20:30");
  EXPECT_EQ(page_->CaretPosition(), 1);
}

TEST_F(SetDateTimeTest, TouchesOnTheBoxesAndCaptionsDoNothing) {
  for (auto name : {u"OstanekTexta", u"timeBox", u"NameTextBox", u"NameTextBox_Copy"}) {
    auto e = page_->FindElement(name);
    ASSERT_TRUE(e) << Utf8(name);
    EXPECT_FALSE(e->IsHitTestVisible()) << Utf8(name);
  }
  int x = 0, y = 0;
  ASSERT_TRUE(host_->CentreOf(page_->TimeBox(), &x, &y));
  host_->PostTap(x, y);
  Pump();
  EXPECT_EQ(Highlight(), "D0");
  EXPECT_NE(Focused(), "T") << "a touch on the time box must not give it the focus";
}

TEST_F(SetDateTimeTest, TheLanguageRoutineSetsTheCaptions) {
  ApplyLanguage();
  EXPECT_EQ(Utf8(page_->FindName<TextBlock>(u"HeaderText")->Text()), "T26");
  EXPECT_EQ(Utf8(Key(u"NameTextBox")->Text()), "T35");
  EXPECT_EQ(Utf8(Key(u"NameTextBox_Copy")->Text()), "T36");
  EXPECT_EQ(Utf8(Key(u"SetDT")->Content()), "T37");
}

// --- NavigationButton --------------------------------------------------------------------

TEST_F(SetDateTimeTest, NavigationButtonGivesEachArrowItsHandler) {
  Ref<UserControl> made;
  ASSERT_EQ(CreateControl(u"NavigationButton", &made), platform::S_OK);
  auto nav = std::dynamic_pointer_cast<NavigationButton>(made);
  ASSERT_TRUE(nav);
  std::string calls;
  nav->SetClickHandlers(platform::ui::Delegate::Make(&calls, [&](platform::ui::Element*, const platform::ui::EventArgs&) {
                          calls += "L";
                          return platform::S_OK;
                        }),
                        platform::ui::Delegate::Make(&made, [&](platform::ui::Element*, const platform::ui::EventArgs&) {
                          calls += "R";
                          return platform::S_OK;
                        }));
  nav->SetVisibility(Visibility::Visible);
  hostGrid_->AddChild(nav);
  page_->SetVisibility(Visibility::Collapsed);
  Click(nav->LeftNavigation());
  Click(nav->RightNavigation());
  Click(nav->RightNavigation());
  EXPECT_EQ(calls, "LRR");
}

TEST_F(SetDateTimeTest, RequiredElementsOfThePageAndTheArrowPair) {
  struct Case {
    std::uint16_t resource;
    std::string name;
    platform::HResult expected;
  };
  const Case cases[] = {
      {110, "SetDT", platform::E_FAIL},         {110, "Key7", platform::E_FAIL},
      {110, "LayoutRoot", platform::E_FAIL},    {110, "NavBut", platform::S_OK},
      {110, "KeyAMD", platform::S_OK},          {110, "timeBox", platform::S_OK},
      {114, "LeftNavigation", platform::E_FAIL}, {114, "RightNavigation", platform::E_FAIL},
  };
  std::uint16_t id = 260;
  for (const Case& c : cases) {
    auto resource = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml,
                                               c.resource);
    ASSERT_TRUE(resource);
    std::string variant(resource->bytes);
    const std::string from = "x:Name=\"" + c.name + "\"";
    auto at = variant.find(from);
    ASSERT_NE(at, std::string::npos) << c.name;
    variant.replace(at, from.size(), "x:Name=\"" + c.name + "Gone\"");
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, id, variant, "variant.xaml");
    const platform::ui::ClassId classId{0x6B657973ull, 1000u + id};
    const std::u16string name = u"Variant" + platform::Utf8ToWide(c.name);
    platform::ui::CreateOperation create = c.resource == 110 ? platform::ui::MakeCreate<SetDateTime>(id)
                                                             : platform::ui::MakeCreate<NavigationButton>(id);
    ASSERT_EQ(app_->RegisterUserControl(classId, name, platform::ui::kMelkarisNamespace, create), platform::S_OK);
    Ref<UserControl> made;
    EXPECT_EQ(app_->CreateUserControl(classId, &made), c.expected) << "without " << c.name;
    ++id;
  }
}

}  // namespace
}  // namespace keys_test

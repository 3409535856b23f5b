#include "shell/warning_message.h"

#include <atomic>

#include "shell/lead_compensation.h"
#include "shell/status_icon.h"
#include "instrument/run_control.h"
#include "tests/shell/overlays_fixture.h"
#include "measure/insulation/riso_function.h"

namespace overlays_test {
namespace {

using platform::ui::Thickness;

// Run control's view of the shell for the starts an ended message makes:
// the residual-voltage page (7) is shown; each start is counted.
class CountingShell : public instrument::RunShell {
 public:
  int CurrentPageId() override { return 7; }
};

class WarningMessageTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    box_ = Create<WarningMessage>(u"WarningMessage");
    ASSERT_NE(box_, nullptr);
    box_->SetVisibility(Visibility::Collapsed);
    instrument::SetRunShell(&shell_);
    starts_ = 0;
    instrument::RegisterRunRoutines(7, {[this] { return ++starts_, true; }, {}, {}, {}, {}, {}});
  }
  void TearDown() override {
    clock_.RunUntilIdle();
    instrument::UnregisterRunRoutines(7);
    instrument::SetRunShell(nullptr);
    instrument::Run().MeasurementRunning = false;
    box_.reset();
    OverlayTest::TearDown();
  }
  // What a caller does after preparing the box.
  void Display() { box_->SetVisibility(Visibility::Visible); }
  // The wrapper ShowWarning of the pages: OK hidden, text, shown, auto-hide.
  void ShowWarning(std::u16string_view text) {
    box_->HideOkButton();
    box_->SetText(text);
    Display();
    MessageShown = true;
    box_->StartAutoHide();
  }
  // A message the user must acknowledge.
  void ShowWithOk(std::u16string_view text) {
    box_->SetWarningHeaderNoAutoHide();
    box_->SetText(text);
    box_->ShowOkButton();
    Display();
    MessageShown = true;
  }
  void ClickOk(const Ref<platform::ui::Button>& button) { button->Click().Raise(button.get(), {}); }
  std::size_t Clicks() const {
    std::size_t n = 0;
    for (auto& p : Plays()) n += p.find("buttonenabled.wav") != std::string::npos;
    return n;
  }

  platform::VirtualClock clock_;
  CountingShell shell_;
  std::atomic<int> starts_{0};
  Ref<WarningMessage> box_;
};

TEST_F(WarningMessageTest, ShellMessageShowsItsTextAndHidesAfterTwoSecondsWithAClick) {
  AllowSounds();
  box_->Show(13, 1522, u"NO PRINTER");
  Display();
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "NO PRINTER");
  EXPECT_EQ(Utf8(box_->Header()->Text()), "T284");
  EXPECT_TRUE(MessageShown);
  EXPECT_FALSE(Visible(box_->OkButton()));
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_NE(Plays()[0].find("result BAD.wav"), std::string::npos) << "the error sound comes with the text";

  clock_.Advance(1999);
  EXPECT_TRUE(box_->IsVisible()) << "the message went before its 2 s";
  EXPECT_TRUE(MessageShown);
  clock_.Advance(1);
  EXPECT_FALSE(box_->IsVisible()) << "the message never hid itself";
  EXPECT_FALSE(MessageShown);
  EXPECT_EQ(Clicks(), 1u);
}

TEST_F(WarningMessageTest, KindsZeroAndOneStartTheAutoHideTwiceAndBothEndTheMessage) {
  box_->Show(1, 0, u"OPEN");
  Display();
  clock_.Advance(2000);
  EXPECT_FALSE(box_->IsVisible());
  // Both hiders click; the second falls in the gap of the first and is only
  // traced.
  EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), 2u);
}

TEST_F(WarningMessageTest, MessagesThatStay) {
  struct Case {
    const char* name;
    std::function<void()> show;
    bool messageShownAfter;
  };
  const std::vector<Case> cases = {
      {"lead compensation (type 1, kind 18)", [this] { box_->Show(1, 18, u"COMPENSATE"); }, false},
      {"a message with OK", [this] { ShowWithOk(u"CHECK THE PROBE"); }, true},
      {"the header without auto-hide", [this] { box_->SetWarningHeaderNoAutoHide(); box_->SetText(u"X"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageShown = false;
    c.show();
    Display();
    clock_.Advance(5000);
    EXPECT_TRUE(box_->IsVisible()) << "the message hid itself";
    EXPECT_EQ(MessageShown.load(), c.messageShownAfter);
    box_->SetVisibility(Visibility::Collapsed);
  }
  EXPECT_TRUE(Compensation().Requested());
  EXPECT_FALSE(box_->KeepShown) << "the kept message's auto-hide must clear KeepShown";
}

TEST_F(WarningMessageTest, AnUnlistedPairSetsTheHeaderButKeepsThePreviousText) {
  box_->SetText(u"BEFORE");
  box_->Header()->SetText(u"");
  box_->Show(4, 700, u"AFTER");
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "BEFORE");
  EXPECT_EQ(Utf8(box_->Header()->Text()), "T284");
  EXPECT_TRUE(MessageShown);
}

TEST_F(WarningMessageTest, NarrowTextsOfThirtyNineCharactersPassAndLongerOnesShowEmpty) {
  const std::string fits(39, 'A');
  box_->SetTextNarrow(fits);
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), fits);
  box_->SetTextNarrow(std::string(40, 'B'));
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "");
  // The device's 8-bit code page, one byte to one character.
  box_->SetTextNarrow("\xB0" "C");
  EXPECT_EQ(box_->MessageText()->Text(), u"\u00B0C");
}

TEST_F(WarningMessageTest, TextMarginFollowsTheLineBreaksWhileOkIsShown) {
  box_->RefreshOkButton();
  EXPECT_FALSE(Visible(box_->OkButton())) << "refresh leaves the button hidden";
  box_->ShowOkButton();
  box_->SetText(u"ONE LINE");
  EXPECT_EQ(box_->MessageText()->Margin(), (Thickness{0, 20, 0, 32}));
  box_->SetText(u"TWO\nLINES");
  EXPECT_EQ(box_->MessageText()->Margin(), (Thickness{0, 0, 0, 24}));
}

TEST_F(WarningMessageTest, PlainTextHidesOkPlaysNothingAndSetsItsMarginByLineFeeds) {
  AllowSounds();
  const struct {
    const char16_t* text;
    Thickness margin;
  } cases[] = {
      {u"", {0, 36, 0, 48}},
      {u"STARTS IN 5 s", {0, 36, 0, 48}},
      {u"RCD AUTO\nSTARTS IN 4 s", {0, 21, 0, 35}},
      {u"ONE\nTWO\nTHREE", {0, 0, 0, 0}},
      {u"\n\n\n", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    box_->ShowOkButton();
    box_->SetPlainText(c.text);
    EXPECT_FALSE(Visible(box_->OkButton()));
    EXPECT_EQ(box_->MessageText()->Text(), c.text);
    EXPECT_EQ(box_->MessageText()->Margin(), c.margin);
  }
  // SetText plays the error sound: it is the only play in the log.
  box_->SetText(u"AFTER");
  ASSERT_EQ(Plays().size(), 1u) << "a plain text played a sound";
  EXPECT_NE(Plays()[0].find("result BAD.wav"), std::string::npos);
}

// A countdown refreshed while an earlier message's auto-hide is pending must
// not be taken down by it.
TEST_F(WarningMessageTest, APlainTextIsALaterMessageForAnEarlierAutoHide) {
  ShowWarning(u"FIRST");
  clock_.Advance(1500);
  box_->SetPlainText(u"COUNTDOWN 3");
  clock_.Advance(1000);
  EXPECT_TRUE(box_->IsVisible()) << "the first message's auto-hide took the plain text down";
  EXPECT_TRUE(MessageShown);
}

TEST_F(WarningMessageTest, OkButtonShowsTheTextWithOkAndItsClickRestoresTheSmallLayout) {
  AllowSounds();
  ShowWithOk(u"PRESS OK");
  EXPECT_EQ(Utf8(box_->MessageTextWithOk()->Text()), "PRESS OK");
  EXPECT_TRUE(Visible(box_->OkButton()));
  EXPECT_TRUE(Visible(box_->FindElement(u"WithOk")));
  EXPECT_FALSE(Visible(box_->FindElement(u"NoOk")));
  clock_.Advance(200);

  ClickOk(box_->OkButton());
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(MessageShown);
  EXPECT_EQ(Clicks(), 1u);
  EXPECT_FALSE(Visible(box_->FindElement(u"WithOk")));
  EXPECT_TRUE(Visible(box_->FindElement(u"NoOk")));
  EXPECT_TRUE(Visible(box_->FindElement(u"SmallWarningGrid")));
}

TEST_F(WarningMessageTest, FullScreenLayoutOfStartUpAndItsOk) {
  // Start-up's warning when the database has no backup.
  box_->ShowFullHeader();
  box_->SetFullText(u"NO BACKUP");
  box_->ShowFullOkButton();
  box_->ShowFullLayout();
  Display();
  MessageShown = true;
  EXPECT_FALSE(Visible(box_->FindElement(u"SmallWarningGrid")));
  EXPECT_TRUE(Visible(box_->FindElement(u"FullWarningGrid")));
  EXPECT_EQ(Utf8(box_->FindName<platform::ui::TextBlock>(u"MessageBox1Full")->Text()), "NO BACKUP");
  EXPECT_EQ(Utf8(box_->FindName<platform::ui::TextBlock>(u"HeaderTextFull")->Text()), "T284");
  EXPECT_TRUE(Visible(box_->FullOkButton()));
  EXPECT_FALSE(Visible(box_->FindElement(u"NoOkFull")));
  EXPECT_FALSE(Visible(box_->FindElement(u"ErrorFull")));

  ClickOk(box_->FullOkButton());
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(MessageShown);
  EXPECT_TRUE(Visible(box_->FindElement(u"SmallWarningGrid")));
  EXPECT_FALSE(Visible(box_->FindElement(u"FullWarningGrid")));
}

TEST_F(WarningMessageTest, StartAfterOkStartsTheMeasurementOnceUnderConcurrentHiders) {
  // Two auto-hides and the user's OK end one message together.
  box_->StartAfterOk = WarningMessage::kStartMeasurementAfterOk;
  box_->SetWarningHeader();
  box_->SetText(u"RESTART");
  box_->ShowOkButton();
  Display();
  clock_.Advance(1999);
  std::thread user([this] { ClickOk(box_->OkButton()); });
  clock_.Advance(1);
  user.join();
  clock_.RunUntilIdle();
  EXPECT_EQ(starts_.load(), 1);
  EXPECT_EQ(box_->StartAfterOk.load(), -1);
}

TEST_F(WarningMessageTest, AutoHideWithStartAfterOkStartsTheMeasurement) {
  box_->StartAfterOk = WarningMessage::kStartMeasurementAfterOk;
  ShowWarning(u"WAIT");
  clock_.Advance(2000);
  EXPECT_EQ(starts_.load(), 1);
  EXPECT_EQ(box_->StartAfterOk.load(), -1);
}

// Fault: the auto-hide of an earlier message hid a later message at the
// earlier one's 2 s and cleared its MessageShown.
TEST_F(WarningMessageTest, AnEarlierAutoHideNeverHidesALaterMessage) {
  ShowWarning(u"FIRST");
  clock_.Advance(1500);
  ShowWithOk(u"SECOND");
  clock_.Advance(1000);
  EXPECT_TRUE(box_->IsVisible()) << "the first message's auto-hide took the second one down";
  EXPECT_TRUE(MessageShown);
  EXPECT_EQ(Utf8(box_->MessageTextWithOk()->Text()), "SECOND");

  // A later message with its own auto-hide lives its own 2 s.
  box_->SetVisibility(Visibility::Collapsed);
  ShowWarning(u"THIRD");
  clock_.Advance(1000);
  box_->Show(13, 1522, u"FOURTH");
  clock_.Advance(1500);
  EXPECT_TRUE(box_->IsVisible()) << "the third message's auto-hide took the fourth one down";
  clock_.Advance(500);
  EXPECT_FALSE(box_->IsVisible()) << "the fourth message never hid itself";
  EXPECT_FALSE(MessageShown);
}

// Fault: a message prepared while the box was down and taken down by its page
// (HideWarning, a page's own hide) left its auto-hide current, so it cut the
// next message short.
TEST_F(WarningMessageTest, AMessageTakenDownByItsPageLeavesTheNextItsOwnTwoSeconds) {
  const auto showHeaderWarning = [this](std::u16string_view text) {
    box_->ShowWarningHeaderAutoHide();
    box_->HideOkButton();
    box_->SetText(text);
    Display();
    MessageShown = true;
  };
  showHeaderWarning(u"FIRST");
  clock_.Advance(500);
  box_->Hide();
  showHeaderWarning(u"SECOND");
  clock_.Advance(1500);
  EXPECT_TRUE(box_->IsVisible()) << "the first message's auto-hide took the second one down";
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "SECOND");
  clock_.Advance(500);
  EXPECT_FALSE(box_->IsVisible()) << "the second message never hid itself";
  EXPECT_FALSE(MessageShown);
}

// Fault: a message's own steps lying more than 100 ms apart (a board code's
// header starting the auto-hide, its text later on a loaded machine) made
// its auto-hide stale, and the message stayed up for good.
TEST_F(WarningMessageTest, AMessageWhoseTextComesLateAfterItsHeaderStillHidesItself) {
  box_->HideOkButton();
  box_->SetWarningHeader();
  clock_.Advance(500);
  box_->SetText(u"LATE");
  Display();
  MessageShown = true;
  clock_.Advance(1500);
  EXPECT_FALSE(box_->IsVisible()) << "the message never hid itself";
  EXPECT_FALSE(MessageShown);

  // The same over a message still up: the later one hides at its own 2 s.
  ShowWarning(u"FIRST");
  clock_.Advance(500);
  box_->SetWarningHeader();
  clock_.Advance(500);
  box_->SetText(u"SECOND");
  Display();
  clock_.Advance(1000);
  EXPECT_TRUE(box_->IsVisible()) << "the first message's auto-hide took the second one down";
  clock_.Advance(500);
  EXPECT_FALSE(box_->IsVisible()) << "the second message never hid itself";
  EXPECT_FALSE(MessageShown);
}

std::atomic<platform::ui::UserControl*> gRestoredOn{nullptr};

TEST_F(WarningMessageTest, AutoHideOnTheDateAndTimePageHandsItsSelectionBack) {
  SetRestoreSelectionHook([](platform::ui::UserControl& page) { gRestoredOn = &page; });
  auto dateTimePage = Create<StatusIcon>(u"StatusIcon");  // any control serves as the page
  SetPage(kSetDateTimePage, dateTimePage);
  CurrentPageId = kSetDateTimePage;
  ShowWarning(u"INVALID DATE");
  clock_.Advance(2000);
  EXPECT_EQ(gRestoredOn.load(), dateTimePage.get()) << "the date page never got its selection back";
  gRestoredOn = nullptr;
  CurrentPageId = kRisoPage;
  ShowWarning(u"ELSEWHERE");
  clock_.Advance(2000);
  EXPECT_EQ(gRestoredOn.load(), nullptr);
  SetRestoreSelectionHook(nullptr);
}

// A START pressed as soon as an auto-hidden message was gone was refused: the
// keys stayed blocked until the hiding thread had finished its later steps.
std::atomic<bool> gShownWhileRestoring{true};
TEST_F(WarningMessageTest, TheKeysAreFreeOnceTheAutoHiddenMessageIsGone) {
  SetRestoreSelectionHook([](platform::ui::UserControl&) { gShownWhileRestoring = MessageShown.load(); });
  auto dateTimePage = Create<StatusIcon>(u"StatusIcon");  // any control serves as the page
  SetPage(kSetDateTimePage, dateTimePage);
  CurrentPageId = kSetDateTimePage;
  ShowWarning(u"INVALID DATE");
  clock_.Advance(2000);
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(gShownWhileRestoring.load()) << "the message was gone from the screen but still blocked the keys";
  SetRestoreSelectionHook(nullptr);
}

TEST_F(WarningMessageTest, CodeMessagesAndTheOkHandler) {
  box_->ShowCodeMessage(1000, {});
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "T308");
  box_->ShowCodeMessage(1001, {});
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "T309");
  EXPECT_FALSE(Visible(box_->OkButton()));

  int runs = 0;
  int key = 0;
  auto handler = platform::ui::Delegate::Make(&key, [&](platform::ui::Element*, const platform::ui::EventArgs&) {
    ++runs;
    return platform::S_OK;
  });
  box_->SetOkHandler(handler);
  box_->SetOkHandler(handler);
  ShowWithOk(u"X");
  ClickOk(box_->OkButton());
  EXPECT_EQ(runs, 1) << "a handler set twice must run once";
  box_->SetOkHandler({});
  ClickOk(box_->FullOkButton());
  EXPECT_EQ(runs, 2) << "an empty handler detaches nothing";
}

TEST_F(WarningMessageTest, LoadFailsWhenAnElementIsMissing) {
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 250,
                            "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
                            " xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
                            "<Grid x:Name=\"LayoutRoot\"/></UserControl>",
                            "Broken.xaml");
  platform::HResult hr = platform::S_OK;
  EXPECT_EQ(Create<WarningMessage>(u"WarningMessage", 250, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

}  // namespace
}  // namespace overlays_test

/*
 * Drives a StatusIcon through its show and hide operations and compares the pictures and sounds
 * that result. The fixture creates the control, and its two helpers turn the visible images and
 * the played files into strings that the tables can state directly. Whether a verdict sounds
 * depends on the globals CurrentPageId and AutoRunMode, while the pictures do not. Verdicts that
 * should each be heard need 200 ms of virtual time between them, or the gap after one sound
 * silences the next.
 */
#include "shell/status_icon.h"

#include <functional>
#include <map>

#include "tests/shell/overlays_fixture.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/insulation/riso_function.h"

namespace overlays_test {
namespace {

class StatusIconTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    icon_ = Create<StatusIcon>(u"StatusIcon");
    ASSERT_NE(icon_, nullptr);
    AllowSounds();
  }
  // The control is released first, while what the base fixture set up still exists.
  void TearDown() override {
    icon_.reset();
    OverlayTest::TearDown();
  }
  // The images shown, in the control's order.
  std::string Shown() const {
    std::string s;
    // The list fixes the order of the names in the result, whatever the order of the operations,
    // so ShowOks after ShowNotOk reads "OKS NOTOK".
    for (const char16_t* n : {u"Warning", u"PleaseWait", u"Danger", u"OKS", u"OK", u"NOTOKS", u"NOTOK"}) {
      if (Visible(icon_->FindElement(n))) s += (s.empty() ? "" : " ") + Utf8(n);
    }
    return s;
  }
  // Sounds since the start, by file name.
  std::string VerdictSounds() const {
    // Reads the whole sound log, so a test that compares several runs has to empty the log in
    // between.
    std::string s;
    for (auto& p : Plays()) s += (s.empty() ? "" : ",") + p.substr(p.rfind('\\') + 1);
    return s;
  }

  platform::VirtualClock clock_;
  Ref<StatusIcon> icon_;
};

// An empty string means that all seven images are hidden after loading, though the control itself
// is visible.
TEST_F(StatusIconTest, LoadHidesTheWarningAndWaitSigns) {
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(icon_->IsVisible());
}

TEST_F(StatusIconTest, OperationTable) {
  struct Case {
    const char* name;
    std::vector<void (StatusIcon::*)()> ops;
    std::string shown;
  };
  // ShowOk and ShowNotOk replace each other, but ShowOks adds its picture beside a NOTOK already
  // there. The last two rows show that the two hide operations work on separate groups: one leaves
  // the verdict, the other the wait sign.
  const std::vector<Case> cases = {
      {"ok", {&StatusIcon::ShowOk}, "OK"},
      {"not ok", {&StatusIcon::ShowNotOk}, "NOTOK"},
      {"ok after not ok", {&StatusIcon::ShowNotOk, &StatusIcon::ShowOk}, "OK"},
      {"not ok after ok", {&StatusIcon::ShowOk, &StatusIcon::ShowNotOk}, "NOTOK"},
      {"second pass after not ok", {&StatusIcon::ShowNotOk, &StatusIcon::ShowOks}, "OKS NOTOK"},
      {"wait and danger", {&StatusIcon::ShowPleaseWait, &StatusIcon::ShowDanger}, "PleaseWait Danger"},
      {"wait and danger hidden, verdict kept",
       {&StatusIcon::ShowOk, &StatusIcon::ShowPleaseWait, &StatusIcon::ShowDanger, &StatusIcon::HideWaitAndDanger},
       "OK"},
      {"verdicts hidden, wait kept",
       {&StatusIcon::ShowPleaseWait, &StatusIcon::ShowNotOk, &StatusIcon::ShowOks, &StatusIcon::HideVerdictIcons},
       "PleaseWait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One control serves all rows, so both groups are cleared first. Collapsing it as well means
    // that it can be visible at the end only because an operation made it so.
    icon_->HideVerdictIcons();
    icon_->HideWaitAndDanger();
    icon_->SetVisibility(Visibility::Collapsed);
    for (auto op : c.ops) ((*icon_).*op)();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_TRUE(icon_->IsVisible()) << "every show operation shows the control";
  }
}

// Hiding must not count as showing: the wait sign goes, but the control is not brought back as a
// show operation would do.
TEST_F(StatusIconTest, HidingWaitAndDangerLeavesACollapsedControlCollapsed) {
  icon_->ShowPleaseWait();
  icon_->SetVisibility(Visibility::Collapsed);
  icon_->HideWaitAndDanger();
  EXPECT_FALSE(icon_->IsVisible());
  EXPECT_EQ(Shown(), "");
}

TEST_F(StatusIconTest, VerdictSoundsAreSilentWhileReviewedOrInAnAutoTestRun) {
  struct Case {
    PageId page;
    bool autoRun;
    std::string sounds;
  };
  // The first row gives the files in call order: not OK, OK, then OKS, which shares the file of
  // OK. The next three rows are silent because of the page, and the last is a function page with
  // AutoRunMode set.
  const std::vector<Case> cases = {
      {kRisoPage, false, "result BAD.wav,rsult OK.wav,rsult OK.wav"},
      {kRecallMenuPage, false, ""},
      {kViewerPage, false, ""},
      {kAutoMenuPage, false, ""},
      {kRpe2WirePage, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(PageSlot(c.page)) + (c.autoRun ? " in an auto-test run" : ""));
    // Emptied for each row, or the three sounds of the first would show up in the silent rows too.
    temp_.Write("dev/sound.log", "");
    CurrentPageId = c.page;
    AutoRunMode = c.autoRun;
    icon_->ShowNotOk();
    // Without this step ShowOk would fall into the gap left by ShowNotOk, and the first row would
    // lose its second sound for a reason this test is not about.
    clock_.Advance(200);
    icon_->ShowOk();
    clock_.Advance(200);
    icon_->ShowOks();
    clock_.Advance(200);
    // These two come before the sounds are compared, so the first row also shows that the wait and
    // danger signs play nothing.
    icon_->ShowPleaseWait();
    icon_->ShowDanger();
    EXPECT_EQ(VerdictSounds(), c.sounds);
    // NOTOK is absent because ShowOk replaced it, and OKS then joined OK.
    EXPECT_EQ(Shown(), "PleaseWait Danger OKS OK") << "silence must not change the pictures";
  }
}

TEST_F(StatusIconTest, OnlyLayoutRootWarningAndPleaseWaitAreRequired) {
  auto xaml = [](const std::string& images) {
    return "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
           " xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"><Grid x:Name=\"LayoutRoot\">" +
           images + "</Grid></UserControl>";
  };
  // Holds just the required names, with no verdict picture and no Danger, and must still load.
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 251,
                            xaml("<Image x:Name=\"Warning\"/><Image x:Name=\"PleaseWait\"/>"), "NoVerdicts.xaml");
  // Lacks PleaseWait but has an optional picture, so the failure comes from the missing name and
  // not from an empty layout.
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 252,
                            xaml("<Image x:Name=\"Warning\"/><Image x:Name=\"NOTOKS\"/>"), "NoWait.xaml");
  platform::HResult hr = platform::E_FAIL;
  auto bare = Create<StatusIcon>(u"StatusIcon", 251, &hr);
  EXPECT_EQ(hr, platform::S_OK);
  ASSERT_NE(bare, nullptr);
  bare->ShowOk();  // missing pictures are skipped
  EXPECT_EQ(Create<StatusIcon>(u"StatusIcon", 252, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

}  // namespace
}  // namespace overlays_test

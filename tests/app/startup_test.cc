// The choice of the first page at start-up: the last function, the auto-test
// menu with and without stored tests, and a protective-earth fault that the
// board reported before the choice.
#include "measure/continuity/rpe2wire_function.h"
#include "measure/visual/visual_function.h"
#include "platform/core/clock.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

class StartPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeHost();
    for (PageId id : {kBootScreenPage, kRpe2WirePage, kAutoMenuPage, kVisualInspectionPage}) AddPage(id);
    SoundsAllowed = false;
    MessageShown = false;
  }
  void TearDown() override {
    // The start-up's sound gates fire 2.5 s after the choice; let them go off
    // here rather than in a later test.
    clock_.Advance(2700);
    instrument::Run().BoardStatusError = false;
    SoundsAllowed = false;
    SoundReady = false;
    MessageShown = false;
    ShellTest::TearDown();
  }

  platform::VirtualClock clock_;
};

TEST_F(StartPageTest, AutoMenuWithoutStoredTestsGivesTheBootScreen) {
  UpdateIntSettingAlways(Setting(33, 49));
  ShowStartPage();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  EXPECT_TRUE(GetPage(kBootScreenPage)->IsVisible());
  EXPECT_FALSE(GetPage(kAutoMenuPage)->IsVisible());
  EXPECT_FALSE(AutoRunMode);
}

TEST_F(StartPageTest, AutoMenuWithAStoredTestOpensInRunMode) {
  ExecNarrowSql("INSERT INTO AUTOTest (NAME) VALUES ('Daily')");
  AutoEditMode = true;
  UpdateIntSettingAlways(Setting(33, 49));
  ShowStartPage();
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(AutoRunMode);
  EXPECT_FALSE(AutoEditMode);
}

// The fault arrives while start-up waits after its greeting, before the
// start page is chosen; it must still decide the page.
TEST_F(StartPageTest, FaultReportedBeforeTheChoiceShowsTheBootScreen) {
  UpdateIntSettingAlways(Setting(33, 50));
  instrument::Run().BoardStatusError = true;
  ShowStartPage();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  EXPECT_TRUE(GetPage(kBootScreenPage)->IsVisible());
  EXPECT_FALSE(GetPage(kVisualInspectionPage)->IsVisible());
  EXPECT_TRUE(SoundsAllowed) << "the board's warning may sound";
  EXPECT_TRUE(MessageShown) << "the board's warning stays in front";
  EXPECT_TRUE(StartPageShown);
}

// The listener thread may set the fault while the first page is being shown;
// the page's on-show hook stands in for it here.
TEST_F(StartPageTest, FaultReportedWhileTheFirstPageIsShownStillGivesTheBootScreen) {
  UpdateIntSettingAlways(Setting(33, 50));
  std::dynamic_pointer_cast<ShellTestPage>(GetPage(kVisualInspectionPage))->onShow = [] {
    instrument::Run().BoardStatusError = true;
  };
  ShowStartPage();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  EXPECT_TRUE(GetPage(kBootScreenPage)->IsVisible());
  EXPECT_FALSE(GetPage(kVisualInspectionPage)->IsVisible()) << "the first page stayed over the BootScreen";
  EXPECT_TRUE(MessageShown) << "the board's warning stays in front";
  EXPECT_TRUE(SoundsAllowed) << "the board's warning may sound";
}

TEST_F(StartPageTest, NoFaultShowsTheLastFunction) {
  UpdateIntSettingAlways(Setting(33, 50));
  ShowStartPage();
  EXPECT_EQ(CurrentPageId.load(), kVisualInspectionPage);
  EXPECT_FALSE(SoundsAllowed) << "sounds wait 2.5 s after the first page";
  clock_.Advance(2500);
  EXPECT_TRUE(testing_support::WaitFor([] { return SoundsAllowed.load(); }, 5000))
      << "sounds were never allowed after the start page";
}

}  // namespace
}  // namespace shell_test

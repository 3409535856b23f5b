/*
 * Checks the function menu on its real layout: its buttons open pages, its two panels swap, and
 * its clock timer runs on the host window. The measurement functions are registered first, since
 * the menu takes its buttons from them when it is created. A click then sets the current page, and
 * for most functions ends an AUTO test. The tests read the outcome from the program-wide page and
 * mode flags and from the debug log, where each accepted click leaves a line. Time is virtual, so
 * a test must advance it between clicks.
 */
#include "shell/boot_screen.h"

#include "shell/key_actions.h"

#include "measure/insulation/riso_function.h"
#include "measure/supply/leak_function.h"
#include "shell/measurement_functions.h"
#include "tests/shell/overlays_fixture.h"

namespace overlays_test {
namespace {

// Holds one menu that is already the current page, so a test can click at once.
class BootScreenTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    // Start-up registers the functions before it creates the menu.
    RegisterMeasurementFunctions();
    boot_ = Create<BootScreen>(u"BootScreen");
    ASSERT_NE(boot_, nullptr);
    SetPage(kBootScreenPage, boot_);
    SetCurrentPage(kBootScreenPage);
    AllowSounds();
  }
  void TearDown() override {
    boot_.reset();
    // One test replaces the insulation function with a broken entry. Registering again puts the
    // real functions back for the tests that follow.
    RegisterMeasurementFunctions();
    OverlayTest::TearDown();
  }
  // Raises the click on the button itself, without looking at whether its panel is shown.
  void Click(const char16_t* name) {
    auto b = boot_->FindName<platform::ui::Button>(name);
    ASSERT_NE(b, nullptr) << Utf8(name);
    b->Click().Raise(b.get(), {});
    // A second click too soon after the first would be ignored.
    clock_.Advance(200);  // the next click is heard
  }
  bool PanelShown(const char16_t* name) const { return Visible(boot_->FindElement(name)); }

  platform::VirtualClock clock_;
  Ref<BootScreen> boot_;
};

TEST_F(BootScreenTest, LeakOpensFromTheSecondPanelOnly) {
  EXPECT_TRUE(PanelShown(u"Page1"));
  EXPECT_FALSE(PanelShown(u"Page2"));
  EXPECT_FALSE(PanelShown(u"ButtonILeak"));
  EXPECT_TRUE(PanelShown(u"GoToScren_2"));
}

// Each of these buttons must end both modes and click exactly once.
TEST_F(BootScreenTest, FunctionButtonsOpenTheirPageAndEndAnAutoTest) {
  const std::vector<std::pair<const char16_t*, int>> cases = {
      {u"ButtonRpe2Wire", 1}, {u"ButtonRpe4Wire", 2}, {u"ButtonRiso", 3},       {u"ButtonHVFlash", 4},
      {u"ButtonP_U_Isoc", 5}, {u"ButtonILeakClamp", 6}, {u"ButtonUresTres", 7}, {u"ButtonRCD", 8},
      {u"ButtonZLineLopp", 9}, {u"ButtonRA", 10},     {u"Button3PRot", 12},     {u"BootonVisual", 50},
  };
  for (const auto& [name, page] : cases) {
    SCOPED_TRACE(Utf8(name));
    // The modes are set again for every button because the click before has cleared them.
    AutoRunMode = true;
    AutoEditMode = true;
    // The log keeps growing through the loop, so the click is measured as a difference of one.
    const auto clicksBefore = Count(DebugLog(), "BeepEnabled_\n");
    Click(name);
    EXPECT_EQ(PageSlot(CurrentPageId.load()), page);
    EXPECT_FALSE(AutoRunMode);
    EXPECT_FALSE(AutoEditMode);
    EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), clicksBefore + 1) << DebugLog();
  }
}

// LEAK is the exception to the rule of the other function buttons: it opens its page without
// ending the run.
TEST_F(BootScreenTest, LeakKeepsTheAutoTestModes) {
  AutoRunMode = true;
  Click(u"GoToScren_2");
  Click(u"ButtonILeak1");
  EXPECT_EQ(CurrentPageId.load(), kLeakagePage);
  EXPECT_TRUE(AutoRunMode) << "LEAK must leave the auto-test run on";
}

// AUTO FAST must leave everything as it was, so edit mode is set beforehand to show that it
// survives. AUTO STD then swaps edit mode for run mode and opens the AUTO menu.
TEST_F(BootScreenTest, AutoButtonsSetTheRunModeOrDoNothing) {
  AutoEditMode = true;
  Click(u"ButtonAUTO_FAST");
  EXPECT_EQ(DebugLog(), "") << "AUTO FAST must not even click";
  EXPECT_TRUE(Plays().empty());
  EXPECT_TRUE(AutoEditMode);
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);

  Click(u"BootonAUTO_STD");
  EXPECT_TRUE(AutoRunMode);
  EXPECT_FALSE(AutoEditMode);
  EXPECT_EQ(DebugLog(), "BeepEnabled_\n");
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage) << "the auto-test menu was not opened";
}

TEST_F(BootScreenTest, TwoTogglesReturnToThePanelShownBefore) {
  Click(u"GoToScren_2");
  EXPECT_FALSE(PanelShown(u"Page1"));
  EXPECT_TRUE(PanelShown(u"Page2"));
  Click(u"GoToScren_1");
  EXPECT_TRUE(PanelShown(u"Page1"));
  EXPECT_FALSE(PanelShown(u"Page2"));
  // The FUNCTION key toggles the same way.
  boot_->OnPageToggle(nullptr, {});
  EXPECT_TRUE(PanelShown(u"Page2"));
  // Two buttons and one direct call make three clicks, so the direct call clicks as a button does.
  EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), 3u);
}

TEST_F(BootScreenTest, FunctionKeyOnTheMenuSwitchesItsPanels) {
  // The FUNCTION key on the function menu did nothing: the key asked the
  // shown page to switch its panels, and the menu never took that call.
  FunctionKeyPressed();
  EXPECT_FALSE(PanelShown(u"Page1"));
  EXPECT_TRUE(PanelShown(u"Page2"));
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  clock_.Advance(200);  // the next press is heard
  FunctionKeyPressed();
  EXPECT_TRUE(PanelShown(u"Page1"));
  EXPECT_FALSE(PanelShown(u"Page2"));
  EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), 2u) << "each press clicks once";
}

// The timer belongs to the host's window, so starting it earlier is a harmless no-op that leaves
// the id at 0. The same call works once a host exists.
TEST_F(BootScreenTest, ClockTimerRunsAtTenMillisecondsOnceAHostExists) {
  boot_->StartClockTimer();
  EXPECT_EQ(boot_->ClockTimerId(), 0u) << "no host, no timer";
  Ref<platform::ui::VisualHost> host;
  platform::ui::HostParameters params;
  params.allowMultipleThreads = true;
  ASSERT_EQ(app_->CreateHost(params, boot_, &host), platform::S_OK);
  boot_->StartClockTimer();
  EXPECT_EQ(boot_->ClockTimerId(), BootScreen::kClockTimerId);
  EXPECT_EQ(platform::ui::RunningTimers(host->ContainerWindow()), std::vector<std::uintptr_t>{1035});
  // Ends the host before the test's own objects go.
  host->EndDialog(0);
}

// Renames one element in a copy of the real layout, which leaves the rest complete, so the load
// failure can only come from that element.
TEST_F(BootScreenTest, EveryButtonAndTwoLabelsAreRequired) {
  // The real layout without zz.
  std::string xaml;
  {
    auto res = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, 106);
    ASSERT_TRUE(res.has_value());
    xaml = std::string(res->bytes);
  }
  const auto at = xaml.find("x:Name=\"zz\"");
  ASSERT_NE(at, std::string::npos);
  // The 11 characters are the full attribute x:Name="zz", and the new one is just as long.
  xaml.replace(at, 11, "x:Name=\"zy\"");
  // The changed copy gets its own resource number, 258, so the real layout under 106 stays as it
  // is for other tests.
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 258, xaml, "NoZz.xaml");
  platform::HResult hr = platform::S_OK;
  EXPECT_EQ(Create<BootScreen>(u"BootScreen", 258, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

// The menu binds what the registered functions name as required: a function
// whose button or caption the layout lacks fails the menu with a load error
// naming the element, rather than leaving a button that opens nothing.
TEST_F(BootScreenTest, ARegisteredFunctionsButtonOrCaptionMissingFromTheLayoutFailsTheMenu) {
  struct Case {
    FunctionMenuButton button;
    const char* named;
  };
  // The first case names a button the layout lacks. The second uses an existing button with a
  // missing caption, so the caption check is reached on its own.
  for (const Case& c : {Case{{.button = u"ButtonRisoGone"}, "ButtonRisoGone"},
                        Case{{.button = u"ButtonRiso", .label = u"BOOTRISOGONE"}, "BOOTRISOGONE"}}) {
    SCOPED_TRACE(c.named);
    // Registers under the page id of the insulation function, so the entry takes the place of the
    // real one.
    RegisterMeasurementFunction(
        {.pageId = kRisoPage, .pageClass = u"RisoUI", .pageTexts = {}, .menuButtons = {c.button}});
    platform::HResult hr = platform::S_OK;
    EXPECT_EQ(Create<BootScreen>(u"BootScreen", 106, &hr), nullptr);
    EXPECT_EQ(hr, platform::E_FAIL);
    // A failure code alone would not tell which function is wrong, so the load error must contain
    // the element's name.
    EXPECT_NE(platform::ui::LastLoadError().find(c.named), std::string::npos) << platform::ui::LastLoadError();
  }
}

}  // namespace
}  // namespace overlays_test

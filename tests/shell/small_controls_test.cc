// LNMeas, Printer and TabRadioButton: the small controls with little more
// than their layout.
#include "shell/ln_meas.h"
#include "shell/printer.h"
#include "shell/tab_radio_button.h"
#include "tests/shell/overlays_fixture.h"
#include "tests/shell/small_controls_fixture.h"

namespace overlays_test {
namespace {

using SmallControlsTest = OverlayTest;

// Values() hands out a reference to the control's own storage. What is written through v must
// therefore be read back by a fresh call to Values(), as happens when one part of the program
// writes and another reads. 230.5 and 0.25 have exact float forms, so rounding plays no part.
TEST_F(SmallControlsTest, LnMeasStartsWithNoAMessagesAndKeepsTheBoardValues) {
  auto ln = Create<LNMeas>(u"LNMeas");
  ASSERT_NE(ln, nullptr);
  auto& v = ln->Values();
  EXPECT_EQ(v.count.load(), 0);
  v.value0 = 230.5f;
  v.value1 = 0.25f;
  v.value2 = 3;
  v.status3 = true;
  v.fuseStatus4 = false;
  v.count = 5;
  EXPECT_FLOAT_EQ(ln->Values().value0.load(), 230.5f);
  EXPECT_TRUE(ln->Values().status3.load());
  EXPECT_EQ(ln->Values().count.load(), 5);
  platform::HResult hr = platform::S_OK;
  // A layout whose Grid has no name gives the class nothing to find as its root. Creation must
  // then return null, and hr, set to S_OK before, must be overwritten with the failure.
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 255, ControlXaml("<Grid/>"), "NoRoot.xaml");
  EXPECT_EQ(Create<LNMeas>(u"LNMeas", 255, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

// The click is raised on the button, which proves that the handler is wired to it. The handler is
// called directly only at the end: its result is not looked at when the event is raised, and a
// sound from this extra call can no longer disturb the count. 0x80004001 is E_NOTIMPL.
TEST_F(SmallControlsTest, PrinterClickOnlyClicksAndIsNotImplemented) {
  auto printer = Create<Printer>(u"Printer");
  ASSERT_NE(printer, nullptr);
  AllowSounds();
  auto button = printer->PrintButton();
  ASSERT_NE(button, nullptr);
  button->Click().Raise(button.get(), {});
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0], "play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\buttonenabled.wav");
  EXPECT_EQ(DebugLog(), "BeepEnabled_\n");
  EXPECT_EQ(printer->OnPrintClick(button.get(), {}), static_cast<platform::HResult>(0x80004001u));
}

TEST_F(SmallControlsTest, PrinterRequiresLayoutRootAndPrinttButNotTheButton) {
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 256,
                            ControlXaml("<Grid x:Name=\"LayoutRoot\"><TextBlock x:Name=\"Printt\"/></Grid>"),
                            "NoButton.xaml");
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 257,
                            ControlXaml("<Grid x:Name=\"LayoutRoot\"><Button x:Name=\"PrintButton\"/></Grid>"),
                            "NoPrintt.xaml");
  // hr starts as the opposite of the result expected, here and again before the second creation,
  // so a Create that left it untouched would be noticed.
  platform::HResult hr = platform::E_FAIL;
  EXPECT_NE(Create<Printer>(u"Printer", 256, &hr), nullptr);
  EXPECT_EQ(hr, platform::S_OK);
  EXPECT_EQ(Create<Printer>(u"Printer", 257, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

TEST_F(SmallControlsTest, TabRadioButtonLooksFollowItsCheckedState) {
  auto tab = Create<TabRadioButton>(u"TabRadioButton");
  ASSERT_NE(tab, nullptr);
  // Joins the names of the visible elements in the order of this list. One string comparison thus
  // covers all five elements, those that must be hidden as well as those shown.
  auto shown = [&] {
    std::string s;
    for (const char16_t* n : {u"Checkedimg", u"UnCheckedimg", u"ModeName", u"ModeValue", u"ModeNameChecked"}) {
      if (Visible(tab->FindElement(n))) s += (s.empty() ? "" : " ") + Utf8(n);
    }
    return s;
  };
  EXPECT_EQ(shown(), "UnCheckedimg ModeName ModeValue");
  tab->Tab()->SetIsChecked(true);
  EXPECT_EQ(shown(), "Checkedimg ModeNameChecked");
  // Unchecking must undo the whole change, bringing ModeValue back and not just swapping the two
  // images.
  tab->Tab()->SetIsChecked(false);
  EXPECT_EQ(shown(), "UnCheckedimg ModeName ModeValue");
}

}  // namespace
}  // namespace overlays_test

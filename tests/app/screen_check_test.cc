// Every page of the catalogue laid out from its real XAML with the English
// table, as a user first sees it, and checked from the layout's geometry: no
// text cut, broken inside a word or drawn over another text or picture, no
// image id without a picture, no element that takes touches covered by
// another. The checker itself is shown to find each kind of defect on a small
// page made to have it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "autotest/auto_menu.h"
#include "autotest/auto_navigation.h"
#include "autotest/on_finish.h"
#include "instrument/serial_link.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_ui.h"
#include "measure/loop/loop_limits.h"
#include "measure/loop/zline_page.h"
#include "measure/power/power_page.h"
#include "measure/supply/supply_pages.h"
#include "memory/memory_navigation.h"
#include "memory/recall_containers.h"
#include "memory/recall_menu.h"
#include "memory/recall_printing.h"
#include "memory/recall_select_customer.h"
#include "memory/recall_viewer.h"
#include "memory/select_level.h"
#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"
#include "platform/ui/resources.h"
#include "settings/select_operator.h"
#include "shell/auto_run.h"
#include "shell/auto_steps.h"
#include "shell/measurement_functions.h"
#include "shell/board_link.h"
#include "shell/brushes.h"
#include "shell/page_switch.h"
#include "shell/message_boxes.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "controls/set_limit.h"
#include "shell/lead_compensation.h"
#include "shell/warning_message.h"
#include "store/auto_tests.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/list_touch.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/screen_check.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using platform::ui::DrawnItem;
using testing_support::ScreenDefects;

class ScreenCheckTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(testing_support::UseBuiltEnglish(root_));
  }

  // The defects of the screen the control draws, laid out at the screen's size.
  std::vector<std::string> Defects(const Ref<UserControl>& control) {
    platform::draw::Canvas canvas(480, 272);
    std::vector<DrawnItem> drawn;
    platform::ui::DrawTree(control, canvas, &drawn);
    return AllDefects(control, canvas, drawn);
  }

  // The geometry's defects of the drawn items and the contrast of the texts
  // of `read` (by default all of them) against the tree of `root` drawn
  // again without texts.
  static std::vector<std::string> AllDefects(const Ref<platform::ui::Element>& root, platform::draw::Canvas& canvas,
                                             const std::vector<DrawnItem>& drawn,
                                             const std::vector<DrawnItem>* read = nullptr) {
    std::vector<std::string> defects = ScreenDefects(drawn);
    for (auto rule : {testing_support::UnevenSetDefects, testing_support::FrameDefects, testing_support::RowDefects,
                      testing_support::UnitGapDefects, testing_support::ApartDefects}) {
      for (std::string& d : rule(drawn)) defects.push_back(std::move(d));
    }
    platform::draw::Canvas bare(canvas.Width(), canvas.Height());
    platform::ui::DrawTree(root, bare, nullptr, platform::ui::DrawTexts::No);
    for (std::string& d : testing_support::ContrastDefects(read ? *read : drawn, canvas, bare)) {
      defects.push_back(std::move(d));
    }
    return defects;
  }

  // A page of the test class with this XAML (its LayoutRoot's content).
  Ref<UserControl> TestPage(const std::string& content) {
    const std::string xaml = R"(<UserControl x:Class="Melkaris.ShellTestPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="LayoutRoot" Background="#FF000000">)" + content + R"(</Grid>
</UserControl>)";
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, kTestPageXaml, xaml, "ShellTestPage.xaml");
    Ref<UserControl> page;
    EXPECT_EQ(app_->CreateUserControl(kTestPageId, &page), platform::S_OK) << platform::ui::LastLoadError();
    return page;
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

TEST_F(ScreenCheckTest, TheCheckerFindsEachKindOfDefect) {
  const std::string kTop = R"( HorizontalAlignment="Left" VerticalAlignment="Top")";
  const struct {
    const char* what;
    std::string xaml;
    std::string defect;  // empty: the page is clean
  } cases[] = {
      {"a clean page",
       R"(<TextBlock x:Name="T" Text="INSULATION" Margin="10,10,0,0" Width="200" Height="30" FontSize="20" Foreground="#FFFFFFFF")" + kTop +
           R"(/><Button x:Name="B" Content="EARTH RESISTANCE" Margin="10,60,0,0" Width="120" Height="60")" + kTop +
           "/>",
       ""},
      {"a text wider than its box",
       R"(<TextBlock x:Name="T" Text="I NOMINAL" Margin="10,10,0,0" Width="40" Height="30" FontSize="20")" + kTop +
           "/>",
       "T \"I NOMINAL\" is cut"},
      {"a text taller than its box",
       R"(<TextBlock x:Name="T" Text="OK" Margin="10,10,0,0" Width="200" Height="10" FontSize="30")" + kTop + "/>",
       "T \"OK\" is cut"},
      {"a label that does not fit its button",
       R"(<Button x:Name="B" Content="NOMINAL VOLTAGE OF THE SUPPLY" Margin="10,10,0,0" Width="90" Height="30")" +
           kTop + "/>",
       "B \"NOMINAL VOLTAGE OF THE SUPPLY\" is cut to"},
      {"two texts over each other",
       R"(<TextBlock x:Name="A" Text="RPE 4-WIRE" Margin="10,10,0,0" Width="200" Height="30" FontSize="20")" +
           kTop + R"(/><TextBlock x:Name="S" Text=" 25A" Margin="60,10,0,0" Width="100" Height="30" FontSize="20")" +
           kTop + "/>",
       "A \"RPE 4-WIRE\" and S \" 25A\" are drawn over each other"},
      {"a picture over a text",
       R"(<TextBlock x:Name="V" Text="123.4" Margin="10,10,0,0" Width="200" Height="40" FontSize="36")" + kTop +
           R"(/><Image x:Name="Wait" Source="312" Margin="80,0,0,0" Width="56" Height="56")" + kTop + "/>",
       "V \"123.4\" and picture 312"},
      {"a word too wide for a wrapping box (cut, never broken inside)",
       R"(<TextBlock x:Name="W" Text="RESISTANCE" TextWrapping="Wrap" Margin="10,10,0,0" Width="40" Height="200" FontSize="20")" +
           kTop + "/>",
       "W \"RESISTANCE\" is cut"},
      {"an image id without a picture",
       R"(<Image x:Name="P" Source="999" Margin="10,10,0,0" Width="60" Height="60")" + kTop + "/>",
       "image 999 of P has no picture"},
      {"a button covered by another element",
       R"(<Button x:Name="Enter" Content="ENTER" Margin="10,10,0,0" Width="100" Height="40")" + kTop +
           R"(/><Grid x:Name="Keys" Margin="0,0,0,0" Width="200" Height="100" Background="#FF202020")" + kTop +
           "/>",
       "Enter takes touches but is covered"},
      // Contrast is read from the drawn pixels: black on the dark-blue tab
      // colour is 1.97:1; a bold 20 px text needs 3:1, a 14 px one 4.5:1.
      {"black text on dark blue",
       R"(<Grid Margin="10,10,0,0" Width="200" Height="40" Background="#FF1E3C78")" + kTop +
           R"(><TextBlock x:Name="T" Text="0.000" FontSize="20" Foreground="#FF000000"/></Grid>)",
       "T \"0.000\" is too faint: #000000 on #1E3C78 is 1.97:1"},
      {"a bold 20 px text at 3.3:1",
       R"(<Grid Margin="10,10,0,0" Width="200" Height="40" Background="#FF5F5F5F")" + kTop +
           R"(><TextBlock x:Name="T" Text="PASS" FontSize="20" FontWeight="Bold" Foreground="#FF000000"/></Grid>)",
       ""},
      {"a 14 px text at 3.3:1",
       R"(<Grid Margin="10,10,0,0" Width="200" Height="40" Background="#FF5F5F5F")" + kTop +
           R"(><TextBlock x:Name="T" Text="PASS" FontSize="14" Foreground="#FF000000"/></Grid>)",
       "T \"PASS\" is too faint"},
      // A row's label, colon and value are read as one line: a smaller
      // colon, top-aligned beside them, hangs above their baseline.
      {"a colon smaller than the label and value beside it",
       R"(<Grid Margin="10,10,0,0" Width="300" Height="24")" + kTop +
           R"(><TextBlock x:Name="N" Text="RESULT" Width="100" FontSize="22" HorizontalAlignment="Left"/>)" +
           R"(<TextBlock x:Name="C" Text=":" Margin="104,0,0,0" Width="8" FontSize="16" HorizontalAlignment="Left"/>)" +
           R"(<TextBlock x:Name="V" Text="OK" Margin="116,0,0,0" Width="100" FontSize="22" HorizontalAlignment="Left"/></Grid>)",
       "stand side by side on different baselines"},
      {"a label, colon and value at one size",
       R"(<Grid Margin="10,10,0,0" Width="300" Height="24")" + kTop +
           R"(><TextBlock x:Name="N" Text="RESULT" Width="100" FontSize="22" HorizontalAlignment="Left"/>)" +
           R"(<TextBlock x:Name="C" Text=":" Margin="104,0,0,0" Width="8" FontSize="22" HorizontalAlignment="Left"/>)" +
           R"(<TextBlock x:Name="V" Text="OK" Margin="116,0,0,0" Width="100" FontSize="22" HorizontalAlignment="Left"/></Grid>)",
       ""},
      // A tab whose value another element lays over it: the tab shows its
      // caption as its label, the value stands apart from it.
      {"a tab's value laid over it from outside",
       R"(<RadioButton x:Name="Tab" Text="TYPE" Margin="10,10,0,0" Width="96" Height="52" FontSize="16")" + kTop +
           R"(/><Grid Margin="10,10,0,0" Width="96" Height="52")" + kTop +
           R"(><TextBlock x:Name="Value" Text="AC" FontSize="16" VerticalAlignment="Bottom" TextAlignment="Center"/></Grid>)",
       "Value \"AC\" is laid over button Tab"},
      // Labels of one set side by side at one size: one that shrank to fit
      // stands out; one reaching into its frame touches it; a row's text
      // sits in the middle of its row.
      {"labels of one menu at two sizes",
       R"(<Button x:Name="A" Content="INSULATION" Margin="10,10,0,0" Width="80" Height="60" FontSize="20")" + kTop +
           R"(/><Button x:Name="B" Content="RCD" Margin="100,10,0,0" Width="80" Height="60" FontSize="20")" + kTop + "/>",
       "A \"INSULATION\" is drawn at"},
      // Labels of data that shrink to fit their buttons (runs of their own
      // sizes) shrink together, to the size the widest of them needs.
      {"labels of one menu that shrink to fit",
       R"(<RadioButton x:Name="A" Style="{StaticResource LimitPressButton}" Margin="10,10,0,0" Width="113" Height="94")" + kTop +
           R"(><TextBlock x:Name="TA" Foreground="#FFFFFFFF"><Run Text="R" FontSize="36"/><Run Text="PE-4WIRE 25A" FontSize="26"/></TextBlock></RadioButton>)" +
           R"(<RadioButton x:Name="B" Style="{StaticResource LimitPressButton}" Margin="130,10,0,0" Width="113" Height="94")" + kTop +
           R"(><TextBlock x:Name="TB" Foreground="#FFFFFFFF"><Run Text="Z" FontSize="36"/><Run Text="" FontSize="26"/></TextBlock></RadioButton>)",
       ""},
      {"a label reaching into its button's frame",
       R"(<Button x:Name="B" HorizontalContentAlignment="Left" Margin="10,10,0,0" Width="150" Height="60")" + kTop +
           R"(><TextBlock x:Name="T" Text="AUTO FAST" FontSize="20" Margin="-3,0,0,0"/></Button>)",
       "T \"AUTO FAST\" touches the frame of its button"},
      {"a row's text at the top of its row",
       R"(<ListBox x:Name="L" Margin="10,10,0,0" Width="300" Height="100" ItemContainerStyle="{StaticResource ListBoxItemStyle1}")" +
           kTop + R"(><ListBoxItem><TextBlock x:Name="T" Text="OPERATOR 1" FontSize="20" VerticalAlignment="Top"/></ListBoxItem></ListBox>)",
       "T \"OPERATOR 1\" sits"},
      {"a value far from its unit",
       R"(<TextBlock x:Name="V" Text="150" Margin="10,10,0,0" Width="80" Height="26" FontSize="18")" + kTop +
           R"(/><TextBlock x:Name="U" Text="mA" Margin="92,10,0,0" Width="40" Height="26" FontSize="18")" + kTop + "/>",
       "V \"150\" stands"},
      {"a value right-aligned to its unit",
       R"(<TextBlock x:Name="V" Text="150" TextAlignment="Right" Margin="10,10,0,0" Width="80" Height="26" FontSize="18")" +
           kTop + R"(/><TextBlock x:Name="U" Text="mA" Margin="96,10,0,0" Width="40" Height="26" FontSize="18")" + kTop +
           "/>",
       ""},
      {"a value touching its unit",
       R"(<TextBlock x:Name="V" Text="1000" TextAlignment="Right" Margin="10,10,0,0" Width="80" Height="26" FontSize="18")" +
           kTop + R"(/><TextBlock x:Name="U" Text="V" Margin="91,10,0,0" Width="40" Height="26" FontSize="18")" + kTop +
           "/>",
       "V \"1000\" stands 1 px from its unit U \"V\", too close"},
      // Rows that do not fit whole stay out of view instead of being drawn
      // over the rows above them.
      {"a list of 40 px rows holding more rows than fit",
       R"(<ListBox x:Name="L" Margin="10,10,0,0" Width="300" Height="100" ItemContainerStyle="{StaticResource ListBoxItemStyle1}")" +
           kTop + R"(><ListBoxItem Content="FIRST ROW"/><ListBoxItem Content="SECOND ROW"/>)" +
           R"(<ListBoxItem Content="THIRD ROW"/><ListBoxItem Content="FOURTH ROW"/></ListBox>)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<UserControl> page = TestPage(c.xaml);
    ASSERT_TRUE(page);
    const std::vector<std::string> defects = Defects(page);
    if (c.defect.empty()) {
      EXPECT_TRUE(defects.empty()) << Joined(defects);
      continue;
    }
    bool found = false;
    for (const auto& d : defects) found = found || d.find(c.defect) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << c.defect << "\ngot:" << Joined(defects);
  }
}

// A text a page keeps in view is not covered in any part by an opaque
// element drawn after it (the loop page's title lay under its white
// parameter views); a text the page draws nowhere is named too.
TEST_F(ScreenCheckTest, TheCheckerFindsAKeptTextCoveredByALaterPanel) {
  const std::string kTop = R"( HorizontalAlignment="Left" VerticalAlignment="Top")";
  Ref<UserControl> page = TestPage(
      R"(<TextBlock x:Name="Title" Text="LOOP L-N" Margin="10,10,0,0" Width="200" Height="30" FontSize="18")" + kTop +
      R"(/><Grid x:Name="View" Margin="0,20,0,0" Width="480" Height="100" Background="#FFFFFFFF")" + kTop +
      R"(/><TextBlock x:Name="Date" Text="01.01.2024" Margin="300,10,0,0" Width="150" Height="20" FontSize="16")" + kTop +
      "/>");
  ASSERT_TRUE(page);
  platform::draw::Canvas canvas(480, 272);
  std::vector<DrawnItem> drawn;
  platform::ui::DrawTree(page, canvas, &drawn);
  EXPECT_NE(testing_support::NotInView(drawn, "Title").find("Title \"LOOP L-N\" is covered by View"), std::string::npos)
      << testing_support::NotInView(drawn, "Title");
  EXPECT_EQ(testing_support::NotInView(drawn, "Date"), "");
  EXPECT_EQ(testing_support::NotInView(drawn, "Time"), "Time is not drawn");
}

// A checked button's frame, drawn in its white text colour, vanished on the
// loop page's white parameter views: the frame reads against the page
// around the button, white on black and dark on white.
TEST_F(ScreenCheckTest, ACheckedButtonsFrameStandsOutFromThePageAroundIt) {
  for (const auto& [page, name] : {std::pair{0xFFFFFFu, "white"}, std::pair{0x000000u, "black"}}) {
    SCOPED_TRACE(name);
    char colour[16];
    std::snprintf(colour, sizeof colour, "#FF%06X", page);
    Ref<UserControl> control = TestPage(std::string(R"(<Grid Background=")") + colour +
                                        R"("><RadioButton x:Name="B" GroupName="G" Content="MCB C" IsChecked="True" )" +
                                        R"(Margin="40,40,0,0" Width="145" Height="56" HorizontalAlignment="Left" )" +
                                        R"(VerticalAlignment="Top" Foreground="#FFFFFFFF" Background="#FF1E3C78"/></Grid>)");
    ASSERT_TRUE(control);
    platform::draw::Canvas canvas(480, 272);
    platform::ui::DrawTree(control, canvas);
    // The frame lies inside the button's edge, next to the page.
    const std::uint32_t frame = canvas.Pixel(41, 68);
    EXPECT_GE(testing_support::ContrastRatio(frame, page), 3.0)
        << testing_support::Hex(frame) << " on " << testing_support::Hex(page);
  }
}

// An icon drawn on an opaque black surface sits in a black square on any
// other background: every picture's corner shows the page under it (the tab
// faces 192 and 193 aside, which fill their tab whole).
TEST_F(ScreenCheckTest, IconsShowThePageAroundTheirShape) {
  using platform::ui::ResourceType;
  for (int id : {228, 294, 299, 300, 301, 302, 312, 313, 314, 315, 316, 317}) {
    SCOPED_TRACE(id);
    auto data = platform::ui::FindResource(platform::ui::ProgramModule(), ResourceType::Image,
                                           static_cast<std::uint16_t>(id));
    ASSERT_TRUE(data) << "no picture for image " << id;
    auto picture = platform::draw::Picture::FromPng(data->bytes);
    ASSERT_TRUE(picture);
    platform::draw::Canvas canvas(picture->Width(), picture->Height());
    canvas.Clear(platform::draw::Colour::Argb(0xFF336699));
    canvas.Image({0, 0, double(picture->Width()), double(picture->Height())}, *picture,
                 platform::draw::Stretch::None);
    EXPECT_EQ(canvas.Pixel(0, 0), 0x336699u) << "the corner is drawn over";
    EXPECT_EQ(canvas.Pixel(picture->Width() - 1, picture->Height() - 1), 0x336699u);
  }
}

// A page in a state its code puts it in, with what must stay clear in it.
struct PageState {
  const char* what;
  const char16_t* page;
  // Sets the elements as the page's code does in that state.
  std::function<void(UserControl&)> enter;
  // Parts of defect lines that must not appear.
  std::vector<std::string> clear;
};

void Show(const UserControl& scope, std::u16string_view name, bool shown) {
  platform::ui::ShowElement(scope.FindElement(name), shown);
}
void ShowIcon(const UserControl& page, std::u16string_view icon, std::u16string_view picture) {
  auto control = page.FindName<UserControl>(icon);
  ASSERT_TRUE(control) << "no status icon " << platform::WideToUtf8(icon);
  Show(*control, picture, true);
}
void ShowValue(const UserControl& page, std::u16string_view text) {
  auto box = page.FindName<UserControl>(u"rezultat");
  ASSERT_TRUE(box);
  box->FindName<platform::ui::TextBlock>(u"textBlock")->SetText(text);
}

// Gives the text block runs of these texts and sizes, as the auto-test menu
// builds a step row's lines.
void SetRuns(const UserControl& page, std::u16string_view name,
             const std::vector<std::pair<std::u16string, double>>& runs) {
  auto block = page.FindName<platform::ui::TextBlock>(name);
  ASSERT_TRUE(block) << "no text block " << platform::WideToUtf8(name);
  block->ClearInlines();
  for (const auto& [text, size] : runs) {
    auto run = std::make_shared<platform::ui::Run>();
    run->SetText(text);
    run->SetFontSize(size);
    block->AddInline(run);
  }
}

// The wait icon covered the last digit of the insulation value and, by the
// margin the verdict gives it, the HV value; the recall customer page's
// ENTER lay under the keyboard of its search view; an auto-test step's
// result (36 px in a box 30 high) and long parameter line ran off their
// boxes.
TEST_F(ScreenCheckTest, PagesInTheirRunAndSearchStatesKeepValuesAndButtonsClear) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  const PageState states[] = {
      {"insulation page during a run", u"RisoUI",
       [](UserControl& p) {
         ShowValue(p, u"1234.5");
         p.FindElement(u"statusicon")->SetMargin({150, 7, 0, 0});
         ShowIcon(p, u"statusicon", u"PleaseWait");
         ShowIcon(p, u"VoltageIcon", u"Danger");
       },
       {"picture 312", "picture 228"}},
      {"HV page during a run", u"HVFlashUI",
       [](UserControl& p) {
         ShowValue(p, u"1.234");
         p.FindElement(u"statusicon")->SetMargin({158, 7, 0, 0});
         ShowIcon(p, u"statusicon", u"PleaseWait");
       },
       {"picture 312"}},
      {"HV page with its verdict", u"HVFlashUI",
       [](UserControl& p) {
         ShowValue(p, u"1.234");
         dynamic_cast<insulation::HVFlashUI&>(p).PlaceStatusIconForVerdict();
         Show(*p.FindName<UserControl>(u"statusicon"), u"PleaseWait", false);
         ShowIcon(p, u"statusicon", u"OK");
       },
       {"picture 302"}},
      {"recall customer page searching", u"RecallSelectCustomer",
       [](UserControl& p) {
         for (auto name : {u"Print", u"Enter", u"LevelNamesGrid", u"NavBut"}) Show(p, name, false);
         for (auto name : {u"AddNewCustomer", u"QWERTYKeyboard", u"NewRecord", u"TNameTextBox", u"OstanekTexta"}) {
           Show(p, name, true);
         }
       },
       {"Confirm", "NewRecord"}},
      {"auto-test step list during a run", u"AUTOMenu",
       [](UserControl& p) {
         Show(p, u"AutoTESTSelectGrid", false);
         Show(p, u"AutoSTEPSelectGrid", true);
         ASSERT_NO_FATAL_FAILURE(SetRuns(p, u"ItemResultSTEP1", {{u">999.9 M\u03A9", 36}, {u"", 26}}));
         ASSERT_NO_FATAL_FAILURE(SetRuns(p, u"ItemSubSTEP1",
                                         {{u"I NOMINAL:10 A,MODE:MANUAL,LIMIT:0.30 \u03A9,L=2 m A=1.5 mm2", 22},
                                          {u"", 16}, {u"", 22}, {u"", 16}, {u"", 22}, {u"", 16}}));
       },
       {"ItemResultSTEP1", "ItemSubSTEP1"}},
  };
  for (const PageState& state : states) {
    SCOPED_TRACE(state.what);
    Ref<UserControl> control;
    ASSERT_EQ(CreateControl(state.page, &control), platform::S_OK) << platform::ui::LastLoadError();
    const ControlInfo* info = FindControlInfo(state.page);
    ASSERT_NE(info, nullptr);
    if (info->pageId != kNoPage) ApplyPageTexts(info->pageId, *control);
    ASSERT_NO_FATAL_FAILURE(state.enter(*control));
    std::vector<std::string> found;
    for (const std::string& d : Defects(control)) {
      for (const std::string& part : state.clear) {
        if (d.find(part) != std::string::npos) found.push_back(d);
      }
    }
    EXPECT_TRUE(found.empty()) << Joined(found);
  }
}

// What a page as written shows on purpose, by class: a part of a defect line
// and why it is meant.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& Meant() {
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> meant = {
      // The two pages of data rows share one place; the viewer shows one at a time.
      {"RecallDataContainer", {{"are drawn over each other", "rows 1-9 and 10-18 are shown in turn"}}},
      // The one-page viewer (page 48) is created with the pages but never shown.
      {"RecallMenu", {{"Param4Name \"PARAM\" and ResultName1", "never shown"}}},
  };
  return meant;
}

TEST_F(ScreenCheckTest, EveryCataloguedClassAsFirstShownDrawsWhole) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (const ControlRegistration& row : ControlRegistrationTable()) {
    const std::string name = platform::WideToUtf8(row.name);
    SCOPED_TRACE(name);
    Ref<UserControl> control;
    ASSERT_EQ(CreateControl(row.name, &control), platform::S_OK) << platform::ui::LastLoadError();
    const ControlInfo* info = FindControlInfo(row.name);
    ASSERT_NE(info, nullptr);
    if (info->pageId != kNoPage) ApplyPageTexts(info->pageId, *control);
    std::vector<std::string> defects = Defects(control);
    auto meant = Meant().find(name);
    std::erase_if(defects, [&](const std::string& d) {
      if (meant == Meant().end()) return false;
      for (const auto& [part, why] : meant->second) {
        if (d.find(part) != std::string::npos) return true;
      }
      return false;
    });
    EXPECT_TRUE(defects.empty()) << name << ":" << Joined(defects);
  }
}


// ---- Every page in each state a user reaches ----------------------------------

using platform::ui::Element;
using platform::ui::RadioButton;

// Texts a page keeps in view in every state it shows without a message over
// it, as no opaque element may cover them: the page's class, the element and why.
struct KeptInView {
  const char* page;
  const char* element;
  const char* why;
};
const std::vector<KeptInView>& KeptInViewRows() {
  static const std::vector<KeptInView> rows = {
      {"ZlineLoopUI", "ZloopMainText",
       "the title names the loop mode; over a parameter view it turns black and moves up to be read there"},
  };
  return rows;
}

// Every element of the tree of `root` that satisfies `pick`, in tree order.
template <class T>
std::vector<Ref<T>> AllOf(const Ref<Element>& root, const std::function<bool(const T&)>& pick) {
  std::vector<Ref<T>> out;
  std::function<void(const Ref<Element>&)> walk = [&](const Ref<Element>& e) {
    if (!e) return;
    if (auto t = std::dynamic_pointer_cast<T>(e); t && pick(*t)) out.push_back(t);
    for (std::size_t i = 0; i < e->VisualChildCount(); ++i) walk(e->VisualChild(i));
  };
  walk(root);
  return out;
}

// Whether the element and all its ancestors are shown and it takes touches.
bool ShownAndEnabled(const Element& e) { return e.IsShown() && e.IsEffectivelyEnabled(); }

// A run of a function page: what the board says to make the page ready, and
// what ends the run with a pass and with a fail. Each step is board lines
// handed to the page or a call of the page's own code. A page run in more
// than one way has a recipe for each, named by its variant and set up by
// what the user chooses on the page before START.
struct RunRecipe {
  PageId page;
  std::vector<std::string> ready;
  std::function<void(UserControl&)> pass;
  std::function<void(UserControl&)> fail;
  std::function<void(UserControl&)> choose = nullptr;
  std::string variant = "";
};

class PageStatesTest : public ScreenCheckTest {
 protected:
  // Adds a customer and makes it the one RECALL opens; its id (0 when it
  // could not be added).
  int AddRecallCustomer(const std::string& name) {
    Customer c;
    if (c.Add(platform::Utf8ToWide(name)) != kNameDone) return 0;
    const int id = std::stoi(
        testing_support::Rows("SELECT Customer_ID FROM Customer WHERE Customer_name = '" + name + "'")[0]);
    ExecNarrowSql("UPDATE Customer SET last_recall = (Customer_ID = ?)", {id});
    return id;
  }

  // The viewer opened from the recall page on the record the recall
  // customer's mark names, as RECALL and a second touch open it; null when
  // it did not open.
  std::shared_ptr<STDRecallMeasurement> OpenViewerOfTheMarkedRecord() {
    ShowFresh(kMainMenuPage);
    ShowRecallPage();
    auto menu = std::dynamic_pointer_cast<OnRecallMenu>(GetPage(kRecallMenuPage));
    if (!menu) return nullptr;
    menu->OpenViewer();
    if (CurrentPageId.load() != kViewerPage) return nullptr;
    return std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage));
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScreenCheckTest::SetUp());
    ASSERT_EQ(RegisterUserControls(), platform::S_OK);
    ASSERT_NO_FATAL_FAILURE(MakeHost());
    // The colours the pages paint rows and verdicts with, made at start-up:
    // without them a list's rows lose their fill and show black on black.
    CreateSharedBrushes();
    instrument::SetRunShell(&TheRunShell());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
    FillLists();
    // What the start-up loads before it builds the pages: the viewer names
    // its customer row with the level-1 caption.
    SetCurrentOperator(LoadCurrentOperator());
    LoadLevelCaptions();
    // The pages in HostGrid by id, as the start-up puts them there, so the
    // message boxes (52 to 55) lie over every page.
    std::map<PageId, std::u16string> classes;
    for (const ControlRegistration& row : ControlRegistrationTable()) {
      const ControlInfo* info = FindControlInfo(row.name);
      if (info && info->pageId != kNoPage) classes[info->pageId] = row.name;
    }
    for (const auto& [id, cls] : classes) {
      Ref<UserControl> page;
      ASSERT_EQ(CreateControl(cls, &page), platform::S_OK) << platform::ui::LastLoadError();
      page->SetVisibility(Visibility::Collapsed);
      PageHost()->AddChild(page);
      SetPage(id, page);
      names_[id] = platform::WideToUtf8(cls);
    }
    ExecNarrowSql("UPDATE Customer SET last_save = (Customer_ID = 1)");
    ApplyLanguage();
  }

  void TearDown() override {
    instrument::ResetRunControl();
    board_.Stop();
    EXPECT_TRUE(SetLimit::WaitForPresetStores(10000));
    EXPECT_TRUE(WarningMessage::WaitForAutoHides(10000));
    ScreenCheckTest::TearDown();
  }

  // Lists holding more rows than fit: customers, locations, departments and
  // operators, with names as long as the lists take.
  static void FillLists() {
    for (int i = 1; i <= 12; ++i) {
      const std::u16string n = platform::Utf8ToWide(std::to_string(i));
      Customer c;
      EXPECT_EQ(c.Add(u"CUSTOMER WITH A LONG NAME " + n), kNameDone);
      Location l;
      EXPECT_EQ(l.Add(u"LOCATION " + n), kNameDone);
      Department d;
      EXPECT_EQ(d.Add(u"DEPARTMENT " + n), kNameDone);
      AddOperator(u"OPERATOR " + n);
    }
    // Auto tests of eight steps each, every function among them.
    for (int test = 1; test <= 12; ++test) {
      std::vector<int> slots(10, -1);
      for (int i = 0; i < 8; ++i) {
        ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, ?, 0, -999)",
                      {(test + i) % 12 + 1, test});
        slots[i] = std::stoi(testing_support::Rows("SELECT MAX(ID) FROM AUTOStep")[0]);
      }
      ExecNarrowSql(
          "INSERT INTO AUTOTest (ID, NAME, TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, TEST7_ID, "
          "TEST8_ID, TEST9_ID, TEST10_ID, LAST_EDIT, LAST_USED, STD_TEST, TEST_CODE) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '')",
          {test, "AUTO TEST " + std::to_string(test), slots[0], slots[1], slots[2], slots[3], slots[4], slots[5],
           slots[6], slots[7], slots[8], slots[9], test == 1 ? 1 : 0});
    }
  }

  // The defects of the host's screen as now shown.
  std::vector<std::string> ScreenNow(const std::string& page) {
    platform::draw::Canvas canvas(480, 272);
    std::vector<DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    // Under a message box the page takes no touch, and what of it lies
    // under the box is hidden on purpose: only the box and the page around
    // it are checked. The box dims the page around it on purpose too: only
    // the box's own texts are read for their contrast.
    std::vector<DrawnItem> read;
    bool overlaid = false;
    for (PageId overlayId : {kWarningMessagePage, kYesNoMessagePage, kOkMessagePage}) {
      const Ref<UserControl> overlay = GetPage(overlayId);
      if (!overlay || !overlay->IsShown()) continue;
      overlaid = true;
      for (const DrawnItem& d : drawn) {
        if (testing_support::Within(d.element, overlay.get())) read.push_back(d);
      }
      std::vector<platform::draw::Box> covers;
      for (const DrawnItem& d : drawn) {
        if (d.what == DrawnItem::What::Cover && testing_support::Within(d.element, overlay.get())) {
          covers.push_back(d.shown);
        }
      }
      std::erase_if(drawn, [&](const DrawnItem& d) {
        if (testing_support::Within(d.element, overlay.get())) return false;
        if (d.what == DrawnItem::What::Touchable) return true;
        const platform::draw::Box seen = d.what == DrawnItem::What::Text ? testing_support::SeenInk(d) : d.shown;
        for (const auto& c : covers) {
          if (testing_support::Overlap(seen, c)) return true;
        }
        return false;
      });
    }
    std::vector<std::string> defects = AllDefects(host_->RootElement(), canvas, drawn, overlaid ? &read : nullptr);
    for (const KeptInView& k : KeptInViewRows()) {
      if (overlaid || page != k.page) continue;
      if (std::string why = testing_support::NotInView(drawn, k.element); !why.empty()) defects.push_back(why);
    }
    return defects;
  }

  void Check(PageId id, const std::string& state) {
    host_->PumpMessages();
    const std::string page = names_[id];
    const std::vector<std::string> defects = ScreenNow(page);
    EXPECT_TRUE(defects.empty()) << page << " (page " << id << "), " << state << ":" << Joined(defects);
    // With KALVOR_SNAP_DIR set, the screens that fail (with KALVOR_SNAP_ALL
    // set, every screen) are drawn there to be looked at.
    const char* dir = std::getenv("KALVOR_SNAP_DIR");
    if (dir && (!defects.empty() || std::getenv("KALVOR_SNAP_ALL"))) {
      std::string file = page + " " + state;
      std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      std::string why;
      EXPECT_EQ(platform::ui::SnapScreen(*host_, std::string(dir) + "/" + file + ".png", &why), platform::S_OK) << why;
    }
  }

  // Run control idle again, as the program keeps it between runs: its
  // shell, the board link and every page's run routines stay installed.
  // (ResetRunControl drops them all, after which START started nothing on
  // the pages whose runs go through run control.)
  void ResetRuns() {
    instrument::ResetRunControl();
    instrument::SetRunShell(&TheRunShell());
    instrument::SetBoardLink(&BoardLink());
    for (const auto& [id, name] : names_) {
      if (auto page = std::dynamic_pointer_cast<MeasurementPage>(GetPage(id))) RegisterMeasurementRun(id, *page);
    }
  }

  // The page shown as a user reaches it, and made ready where the board
  // makes it so.
  void ShowFresh(PageId id) {
    // Nothing an earlier state started may reach this one: its runs, the
    // lead compensation it offered, a limit's preset store and a message's
    // auto-hide end first, and every page starts hidden, so that the state
    // shows the one page it is about.
    ResetRuns();
    Compensation().Reset();
    ASSERT_TRUE(SetLimit::WaitForPresetStores(10000));
    ASSERT_TRUE(WarningMessage::WaitForAutoHides(10000));
    for (const auto& [shown, name] : names_) {
      if (auto p = GetPage(shown)) p->SetVisibility(Visibility::Collapsed);
    }
    MessageShown = false;
    ShowPage(kMainMenuPage);
    ShowPage(id);
    for (const RunRecipe& r : Recipes()) {
      if (r.page != id) continue;
      for (const std::string& line : r.ready) Board(id, line);
    }
  }

  // A board line handed to the page as the board link hands it (the line's
  // check field is not read).
  static void Hand(ShellPage& page, std::string line) {
    if (std::count(line.begin(), line.end(), ':') == 2 && line.back() == ':') line += "000";
    testing_support::HandBoardLine(page, line);
  }
  void Board(PageId id, const std::string& line) {
    auto page = std::dynamic_pointer_cast<ShellPage>(GetPage(id));
    ASSERT_TRUE(page);
    Hand(*page, line);
  }
  static std::function<void(UserControl&)> Lines(std::vector<std::string> lines) {
    return [lines](UserControl& page) {
      for (const std::string& line : lines) Hand(dynamic_cast<ShellPage&>(page), line);
    };
  }

  // The message overlays laid over the shown page, each in turn.
  void CheckOverlays(PageId id) {
    const std::u16string text = GetText(WarningMessage::kCode1000TextId);
    if (auto w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage))) {
      w->SetWarningHeaderNoAutoHide();
      w->SetText(text);
      w->SetVisibility(Visibility::Visible);
      Check(id, "warning message over it");
      w->SetVisibility(Visibility::Collapsed);
    }
    if (auto q = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage))) {
      q->Configure(text, u"", true, true, true, false, YesNoMeassageBox::kOwnHandlersCode);
      q->SetVisibility(Visibility::Visible);
      Check(id, "yes/no question over it");
      q->SetVisibility(Visibility::Collapsed);
    }
    if (auto ok = std::dynamic_pointer_cast<OKMeassage>(GetPage(kOkMessagePage))) {
      ok->Configure(text, u"", true, false, false, true, 0);
      ok->SetVisibility(Visibility::Visible);
      Check(id, "OK message over it");
      ok->SetVisibility(Visibility::Collapsed);
    }
    MessageShown = false;
  }

  // Each tab of the page as first shown, opened in turn; after `choose`
  // (a choice the user made first, named in `state`), the tabs it brings out.
  void CheckTabs(PageId id, const std::string& state = "", const std::function<void(UserControl&)>& choose = {}) {
    const auto fresh = [&] {
      ShowFresh(id);
      if (choose) {
        choose(*GetPage(id));
        // What the board says to make the page ready, again in the mode chosen.
        for (const RunRecipe& r : Recipes()) {
          if (r.page != id || !r.variant.empty()) continue;
          for (const std::string& line : r.ready) Board(id, line);
        }
      }
    };
    fresh();
    if (choose) Check(id, state);
    const auto tabs = AllOf<RadioButton>(GetPage(id), [](const RadioButton& r) { return ShownAndEnabled(r); });
    for (const auto& tab : tabs) {
      fresh();
      if (!ShownAndEnabled(*tab)) continue;
      testing_support::Click(tab);
      // A tab that ends a run (the visual inspection's PASS and FAIL) ends it
      // on a thread of its own: the page is judged once it shows the end.
      ASSERT_TRUE(instrument::WaitForStopMeasurementThreads(10000)) << names_[id] << ": a run's end never came";
      const std::string name = platform::WideToUtf8(tab->Name());
      Check(id, (choose ? state + ", " : "") + "tab " + (name.empty() ? platform::WideToUtf8(tab->Content()) : name));
    }
  }

  // The choices on a page that bring other tabs out, each made as a user
  // makes it, every tab opened under it, and the page's first choice
  // restored afterwards (the choices are stored settings).
  void CheckChoices(PageId id) {
    const auto clickIn = [](UserControl& page, const std::vector<std::u16string>& names) {
      for (const auto& name : names) testing_support::Click(page.FindName<platform::ui::ButtonBase>(name));
    };
    const Choice* made = nullptr;
    for (const Choice& c : Choices()) {
      if (c.page != id) continue;
      CheckTabs(id, c.name, [&](UserControl& page) { clickIn(page, c.clicks); });
      made = &c;
    }
    if (!made) return;
    ShowFresh(id);
    clickIn(*GetPage(id), made->restore);
  }

  // A choice: the elements clicked in turn to make it, and those that make
  // the page's first choice again.
  struct Choice {
    PageId page;
    const char* name;
    std::vector<std::u16string> clicks;
    std::vector<std::u16string> restore;
  };
  static const std::vector<Choice>& Choices() {
    const std::vector<std::u16string> kLoopLimitOff = {u"LimitType", u"ModeOFF", u"Measurement"};
    static const std::vector<Choice> choices = {
        {kLoopPage, "limit kA", {u"LimitType", u"ModekA", u"Measurement"}, kLoopLimitOff},
        {kLoopPage, "limit I2t", {u"LimitType", u"ModeI2t", u"Measurement"}, kLoopLimitOff},
        {kLoopPage, "limit TRIP CURR.", {u"LimitType", u"ModeTripCurr", u"Measurement"}, kLoopLimitOff},
        // The AUTO sequence's result rows below the READY the board's
        // greeting brings.
        {kRcdPage, "mode AUTO", {u"Mode", u"ModeAUTO", u"Measurement"}, {u"Mode", u"ModeTI", u"Measurement"}},
        // The SET Z limit's steps: the fuse types, under the LIMIT tab named
        // after the step.
        {kRpe4WirePage, "limit SET Z, fuse type", {u"RPELimit", u"EN60204SETZ", u"ZLineNext"},
         {u"RPELimit", u"StandardLimitSelect", u"RPEMeasurement"}},
    };
    return choices;
  }

  // A function page as an auto test shows it: a stored step of its function
  // run (AUTO RUN), opened for editing while a test is built (AUTO TEST),
  // and a new step being created.
  void CheckAutoModes(PageId id) {
    if (!FindMeasurementFunction(id)) return;
    auto page = std::dynamic_pointer_cast<MeasurementPage>(GetPage(id));
    ASSERT_TRUE(page);
    const std::string slot = std::to_string(PageSlot(id));
    if (testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE TYPE = " + slot)[0] == "0") {
      ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, 1, 0, -999)",
                    {PageSlot(id)});
    }
    const std::string row =
        testing_support::Rows("SELECT MIN(ID) || '|' || AUTO_TEST_ID FROM AUTOStep WHERE TYPE = " + slot)[0];
    const auto step = std::make_shared<AutoStep>(std::stoi(row.substr(0, row.find('|'))), id,
                                                 std::stoi(row.substr(row.find('|') + 1)));
    ShowFresh(id);
    AutoRunMode = true;
    page->LoadAutoStep(step, false);
    page->OnAutoStepRunLoaded();
    Check(id, "AUTO run of a stored step");
    AutoRunMode = false;
    ShowFresh(id);
    AutoEditMode = true;
    page->LoadAutoStep(step, true);
    Check(id, "AUTO test, a stored step edited");
    ShowFresh(id);
    page->BeginAutoStepCreation();
    Check(id, "AUTO test, a new step");
    AutoEditMode = false;
  }

  // The RPE 2-wire page after its leads were compensated: the CAL tab shows
  // the leads' resistance. The compensation stays on, so the records saved
  // after it carry it to the viewer.
  void CheckCompensation(PageId id) {
    if (id != kRpe2WirePage) return;
    ShowFresh(id);
    auto& rpe = dynamic_cast<continuity::Rpe2WireUI&>(*GetPage(id));
    Compensation().Request();
    rpe.ShowResultValue(0.05f);
    rpe.FinishCompensation();
    Check(id, "leads compensated");
    testing_support::Click(rpe.FindName<RadioButton>(u"RPEComp"));
    Check(id, "leads compensated, tab RPEComp");
  }

  // The loop page's parameter views as its wizard walks through them, each
  // step clicked as a user clicks it: the device and its nominal current,
  // then the cable's material, insulation, section and conductor count.
  void CheckSelectionSteps(PageId id) {
    if (id != kLoopPage) return;
    const Ref<UserControl> page = GetPage(id);
    const auto click = [&](const char16_t* name) {
      auto button = page->FindName<platform::ui::ButtonBase>(name);
      ASSERT_TRUE(button) << platform::WideToUtf8(name);
      ASSERT_TRUE(ShownAndEnabled(*button)) << platform::WideToUtf8(name) << " is not there to click";
      testing_support::Click(button);
    };
    ShowFresh(id);
    for (const char16_t* name : {u"LimitType", u"ModeI2t", u"Measurement", u"TypeTab", u"ProtectionTypeC"}) {
      ASSERT_NO_FATAL_FAILURE(click(name));
    }
    Check(id, "limit I2t, nominal current of a device");
    // Between its buttons the selector shows the view's white: it drew a
    // black band of its own across the white view.
    platform::draw::Canvas canvas(480, 272);
    platform::ui::DrawTree(host_->RootElement(), canvas);
    EXPECT_EQ(testing_support::Hex(canvas.Pixel(72, 71)), "#FFFFFF") << "the preset selector's band over the view";
    ShowFresh(id);
    for (const char16_t* name : {u"WireTab", u"AiConductor"}) ASSERT_NO_FATAL_FAILURE(click(name));
    Check(id, "limit I2t, insulation of the cable");
    for (const char16_t* name : {u"PVCMaterial"}) ASSERT_NO_FATAL_FAILURE(click(name));
    Check(id, "limit I2t, section of the cable");
    ASSERT_NO_FATAL_FAILURE(click(u"NominalCurrentNext"));
    Check(id, "limit I2t, conductors of the cable");
    ShowFresh(id);
    for (const char16_t* name : {u"LimitType", u"ModeOFF", u"Measurement"}) ASSERT_NO_FATAL_FAILURE(click(name));
  }

  // Function pages: during a run, after a pass and after a fail.
  void CheckRuns(PageId id) {
    for (const RunRecipe& r : Recipes()) {
      if (r.page != id) continue;
      const std::string variant = r.variant.empty() ? "" : " (" + r.variant + ")";
      ShowFresh(id);
      if (r.choose) r.choose(*GetPage(id));
      instrument::StartMeasurement();
      Check(id, "during a run" + variant);
      if (r.pass) {
        r.pass(*GetPage(id));
        Check(id, "after a pass" + variant);
        Save(id);
      }
      if (r.fail) {
        ShowFresh(id);
        if (r.choose) r.choose(*GetPage(id));
        instrument::StartMeasurement();
        r.fail(*GetPage(id));
        Check(id, "after a fail" + variant);
        Save(id);
      }
    }
  }

  // The shown result saved for the first customer, as SAVE stores it, so
  // that the recall list and the viewer have every function's records.
  void Save(PageId id) {
    auto page = std::dynamic_pointer_cast<ShellPage>(GetPage(id));
    if (!page->HasResultToSave()) return;
    std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
    ASSERT_TRUE(customer);
    const std::string before = testing_support::Rows("SELECT COUNT(*) FROM Measurement")[0];
    ASSERT_EQ(page->SaveResultFor(customer), 1) << names_[id] << " saved nothing";
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          host_->PumpMessages();
          return testing_support::Rows("SELECT COUNT(*) FROM Measurement")[0] != before;
        },
        5000))
        << names_[id] << ": the save never reached the database";
    ++saved_;
  }

  // The recall list of the customer holding every saved record, and the
  // viewer on each record, both of its screens.
  void CheckRecall() {
    ExecNarrowSql("UPDATE Customer SET last_recall = (Customer_ID = 1)");
    ShowFresh(kMainMenuPage);
    ShowRecallPage();
    Check(kRecallMenuPage, "list of every function's records");
    auto menu = std::dynamic_pointer_cast<OnRecallMenu>(GetPage(kRecallMenuPage));
    ASSERT_TRUE(menu);
    for (const std::string& row : testing_support::Rows(
             "SELECT Measurement_ID || '|' || Measurement_Type FROM Measurement ORDER BY Measurement_ID")) {
      const std::string measurement = row.substr(0, row.find('|'));
      const std::string state = "record of type " + row.substr(row.find('|') + 1);
      ExecNarrowSql("UPDATE Measurement SET last_recall = (Measurement_ID = " + measurement + ")");
      ShowFresh(kMainMenuPage);
      ShowRecallPage();
      menu->OpenViewer();
      ASSERT_EQ(CurrentPageId.load(), kViewerPage) << state;
      Check(kViewerPage, state);
      // Each parameter tab the record shows, chosen in turn.
      for (const auto& tab :
           AllOf<RadioButton>(GetPage(kViewerPage), [](const RadioButton& r) { return ShownAndEnabled(r); })) {
        testing_support::Click(tab);
        Check(kViewerPage, state + ", tab " + platform::WideToUtf8(tab->Name()));
      }
      auto viewer = std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage));
      for (int screen = 2; screen <= 3; ++screen) {
        viewer->OnRecallKey();
        Check(kViewerPage, state + ", screen " + std::to_string(screen));
      }
      // With a printer attached, RECALL offers to print before the data rows.
      SetPrinterLink(std::make_shared<instrument::SerialLink>());
      viewer->OnRecallKey();
      viewer->OnRecallKey();
      Check(kViewerPage, state + ", print screen");
      RemovePrinterLink();
    }
    CheckRecallOf999Records(*menu);
  }

  // The customer's single records copied, in turn, up to number 999: the
  // longest numbers the list shows, on a list a hundred times its box. The
  // list opens on the newest and is looked at there and at its top.
  void CheckRecallOf999Records(OnRecallMenu& menu) {
    std::string columns, copied;
    for (const std::string& name : testing_support::Rows(
             "SELECT name FROM pragma_table_info('Measurement') WHERE name NOT IN "
             "('Measurement_ID', 'Measurement_Counter', 'last_recall', 'last_save')")) {
      columns += name + ", ";
      copied += "m." + name + ", ";
    }
    const std::string singles = "FROM Measurement WHERE Customer_ID = 1 AND AUTO_TEST_ID_INSTANCE = -1";
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0, last_save = 0");
    ExecNarrowSql("WITH RECURSIVE n(i) AS (SELECT MAX(Measurement_Counter) + 1 " + singles +
                  " UNION ALL SELECT i + 1 FROM n WHERE i < 999) INSERT INTO Measurement (" + columns +
                  "Measurement_Counter, last_recall, last_save) SELECT " + copied +
                  "n.i, n.i = 999, n.i = 999 FROM n JOIN (SELECT *, ROW_NUMBER() OVER (ORDER BY Measurement_ID) - 1 "
                  "AS k " + singles + ") m ON m.k = n.i % (SELECT COUNT(*) " + singles + ")");
    ASSERT_EQ(testing_support::Rows("SELECT MAX(Measurement_Counter) " + singles)[0], "999");
    ShowFresh(kMainMenuPage);
    ShowRecallPage();
    auto list = menu.List();
    ASSERT_TRUE(list && list->ItemCount() > 900) << "the recall list did not show the 999 records";
    Check(kRecallMenuPage, "999 records, the newest");
    list->ScrollIntoView(list->ItemAt(list->ItemCount() - 1));
    Check(kRecallMenuPage, "999 records, the oldest");
  }

  // The AUTO pages as an auto test is built and run: the check page (44) on
  // the last edited test's eight steps, the step choice (45) for that test,
  // and the AUTO menu (49) on the step list of a running instance whose
  // steps hold the saved records of their functions.
  void CheckAutoTests() {
    ShowFresh(kMainMenuPage);
    AutoEditMode = true;
    auto check = std::dynamic_pointer_cast<AUTOOnFinish>(GetPage(kAutoOnFinishPage));
    ASSERT_TRUE(check);
    check->ShowLastEditedTest();
    ShowPage(kAutoOnFinishPage);
    Check(kAutoOnFinishPage, "the last edited test's steps");
    std::shared_ptr<AutoTest> test = LoadLastEditedAutoTest();
    ASSERT_TRUE(test) << "no last edited test";
    ShowAutoSelectStep(test);
    Check(kAutoSelectStepPage, "choosing a step of a test");
    AutoEditMode = false;

    ShowFresh(kMainMenuPage);
    AutoRunMode = true;
    OpenAutoMenu();
    ASSERT_EQ(CurrentPageId.load(), kAutoMenuPage) << "the AUTO menu did not open";
    auto menu = std::dynamic_pointer_cast<AUTOMenu>(GetPage(kAutoMenuPage));
    ASSERT_TRUE(menu);
    menu->OnEnterAutoTest();
    Check(kAutoMenuPage, "step list of a running instance");
    EXPECT_EQ(StepRowsFilled(), "ItemGridSTEP1 ItemGridSTEP2 ItemGridSTEP3") << "a shown step row drawn without its fill";
    const int instance = std::stoi(testing_support::Rows("SELECT MAX(ID) FROM AUTOTESTResults")[0]);
    const int testId = menu->CurrentTestId();
    for (const std::string& row : testing_support::Rows(
             "SELECT s.ID || '|' || s.TYPE FROM AUTOStep s WHERE s.AUTO_TEST_ID = " + std::to_string(testId))) {
      const std::string step = row.substr(0, row.find('|'));
      const std::string type = row.substr(row.find('|') + 1);
      ExecNarrowSql("UPDATE Measurement SET AUTO_TEST_ID = ?, AUTO_TEST_ID_INSTANCE = ?, AUTO_STEP_ID = ? "
                    "WHERE Measurement_ID = (SELECT MAX(Measurement_ID) FROM Measurement WHERE Measurement_Type = ? "
                    "AND AUTO_TEST_ID_INSTANCE IS NOT ?)",
                    {testId, instance, std::stoi(step), std::stoi(type), instance});
    }
    menu->LoadSteps();
    Check(kAutoMenuPage, "step list of a running instance with results");
    EXPECT_EQ(StepRowsFilled(), "ItemGridSTEP1 ItemGridSTEP2 ItemGridSTEP3") << "a shown step row drawn without its fill";
    AutoRunMode = false;
  }

  // The AUTO menu's shown step rows that have their fill, by name: a row
  // without it shows its black texts on the black page.
  std::string StepRowsFilled() {
    const Ref<UserControl> menu = GetPage(kAutoMenuPage);
    std::string rows;
    for (int k = 1; k <= 3; ++k) {
      const std::u16string n = platform::Utf8ToWide(std::to_string(k));
      const auto grid = menu->FindElement(u"ItemGridSTEP" + n);
      const auto fill = menu->FindName<platform::ui::Rectangle>(u"ItemRectSTEP" + n);
      if (!grid || !fill || !grid->IsShown() || !fill->Fill() || (fill->Fill()->Color() >> 24) != 0xFF) continue;
      rows += (rows.empty() ? "" : " ") + platform::WideToUtf8(grid->Name());
    }
    return rows;
  }

  // Pages whose list rows their code fills when a user opens them, filled so.
  void CheckFilledLists(PageId id) {
    if (auto op = std::dynamic_pointer_cast<SelectOperaterName>(GetPage(id))) {
      ShowFresh(id);
      op->FillOperatorList();
      Check(id, "list of operators");
      // Six operators, one more than the list shows, with the oldest one
      // current: the list opens scrolled to it, its bar drawn.
      ExecNarrowSql("DELETE FROM Operator WHERE Operator_Name LIKE 'OPERATOR %' AND "
                    "CAST(SUBSTR(Operator_Name, 10) AS INTEGER) > 5");
      ExecNarrowSql("UPDATE Operator SET last_used = (Operator_Name = 'Default')");
      op->FillOperatorList();
      ASSERT_EQ(op->List()->ItemCount(), 6u);
      Check(id, "six operators");
      for (int i = 6; i <= 12; ++i) AddOperator(platform::Utf8ToWide("OPERATOR " + std::to_string(i)));
      SetCurrentOperator(LoadCurrentOperator());
    } else if (std::dynamic_pointer_cast<RecallSelectCustomer>(GetPage(id))) {
      // The stored customers to search among, as the recall list's customer
      // button opens the page on them.
      ShowFresh(id);
      ShowRecallSelectCustomer(std::shared_ptr<Customer>(LoadLastSavedCustomer()));
      ASSERT_EQ(CurrentPageId.load(), id);
      Check(id, "list of customers");
      // 44 customers, ten times what the list shows, its bar drawn.
      for (int i = 13; testing_support::Rows("SELECT COUNT(*) FROM Customer WHERE Customer_ID != -1")[0] != "44"; ++i) {
        Customer c;
        ASSERT_EQ(c.Add(u"CUSTOMER WITH A LONG NAME " + platform::Utf8ToWide(std::to_string(i))), kNameDone);
      }
      ShowRecallSelectCustomer(std::shared_ptr<Customer>(LoadLastSavedCustomer()));
      Check(id, "44 customers");
    }
  }

  // Pages that show the on-screen keyboard, opened as the page opens it.
  void CheckKeyboard(PageId id) {
    Ref<UserControl> page = GetPage(id);
    if (auto level = std::dynamic_pointer_cast<SelectLevelPage>(page)) {
      level->OpenAddPanel();
    } else if (auto recall = std::dynamic_pointer_cast<RecallSelectCustomer>(page)) {
      recall->OnSearchClick(nullptr, {});
    } else if (auto op = std::dynamic_pointer_cast<SelectOperaterName>(page)) {
      op->OnAddClick(nullptr, {});
    } else {
      return;
    }
    Check(id, "keyboard open");
  }

  // A clamp-current run (the clamp page, or the leakage page in its clamp
  // mode) showing this value and ended by the two STOPs it takes.
  static std::function<void(UserControl&)> ClampRun(const std::string& line) {
    return [line](UserControl& page) {
      Lines({line})(page);
      instrument::StopMeasurement();
      instrument::StopMeasurement();
    };
  }
  // A leakage socket run: YES on the question, the voltage and this PE
  // current in amperes, then STOP.
  static std::function<void(UserControl&)> LeakSocketRun(float amperes) {
    return [amperes](UserControl& page) {
      dynamic_cast<supply::LeakCurrent&>(page).PrepareRun();
      Lines({">10R803:229:", platform::Format(">10R805:%g:", static_cast<double>(amperes))})(page);
      instrument::StopMeasurement();
    };
  }
  // A power run of this apparent power: YES, one set of values, and the
  // two STOPs that end it.
  static std::function<void(UserControl&)> PowerRun(float va) {
    return [va](UserControl& page) {
      dynamic_cast<power::PUIsocUI&>(page).OnStartConfirmed(nullptr, {});
      Lines({platform::Format(">10R800:%g:", static_cast<double>(va)), ">10R801:1100:", ">10R802:0.95:",
             ">10R803:230:", ">10R804:5.2:", ">10R805:0.0009:"})(page);
      instrument::StopMeasurement();
      instrument::StopMeasurement();
    };
  }
  // An HV test reading its voltage and current, then ended by the board's
  // verdict code. The stop that code asks for is taken as already done, as
  // after the board's 780: the page's end then runs as the stop routine
  // calls it, with no board here to answer a stop frame.
  static std::function<void(UserControl&)> HvRun(const std::string& verdict) {
    return [verdict](UserControl& page) {
      Lines({">10R702:1000:", ">10R700:1.2:"})(page);
      instrument::SetStopAllowed(false);
      Lines({verdict})(page);
      dynamic_cast<insulation::HVFlashUI&>(page).OnMeasurementEnded();
    };
  }

  const std::vector<RunRecipe>& Recipes() {
    if (recipes_.empty()) {
      recipes_ = {
          // The supply voltages come with READY: "U L-PE" stands beside its
          // unit as "Uc" and "UL/N" do.
          {kRaPage, {">10K500::000", ">10R500:231.0:000"},
           Lines({">10R502:12.34:000", ">10R506:49.9:000", ">10R503:0.4:000"}),
           Lines({">10R502:2500:000", ">10R503:0.4:000"})},
          {kLoopPage, {">10K500::000", ">10R500:229.6:000"},
           Lines({">10R500:229.6:000", ">10R501:0.52:000", ">10R503:442:000", ">10R504:0.50:000",
                  ">10R505:0.14:000", ">10R506:49.9:000"}),
           nullptr},
          {kRcdPage, {">10K200::"}, Lines({">10R203:20:"}), Lines({">10R205:1000:"})},
          {kRisoPage, {},
           [](UserControl& page) {
             Lines({">10R402:85.3:", ">10R400:501:"})(page);
             instrument::StopMeasurement();
           },
           [](UserControl& page) {
             Lines({">10R402:0.01:", ">10R400:501:"})(page);
             instrument::StopMeasurement();
           }},
          // The RPE runs end with the test current the board reports beside
          // the resistance, so their saved records carry it to the viewer.
          {kRpe4WirePage, {},
           [](UserControl& page) {
             auto& rpe = dynamic_cast<continuity::Rpe4WireUI&>(page);
             rpe.Current().SetValue(24.9f, false);
             rpe.ShowResultValue(0.123f);
             rpe.OnMeasurementEnded();
           },
           [](UserControl& page) {
             auto& rpe = dynamic_cast<continuity::Rpe4WireUI&>(page);
             rpe.Current().SetValue(24.9f, false);
             rpe.ShowResultValue(12.3f);
             rpe.OnMeasurementEnded();
           }},
          {kRpe2WirePage, {},
           [](UserControl& page) {
             auto& rpe = dynamic_cast<continuity::Rpe2WireUI&>(page);
             rpe.Current().SetValue(180.0f, false);
             rpe.ShowResultValue(0.123f);
             rpe.OnMeasurementEnded();
           },
           [](UserControl& page) {
             auto& rpe = dynamic_cast<continuity::Rpe2WireUI&>(page);
             rpe.Current().SetValue(180.0f, false);
             rpe.ShowResultValue(12.3f);
             rpe.OnMeasurementEnded();
           }},
          {kPhasePage, {">10K300::", ">10R300:398:", ">10R301:401:", ">10R302:402:"}, Lines({">10R305::"}),
           Lines({">10R304::"})},
          {kUresPage, {">10K600::", ">10K603::"}, Lines({">10R604:31:", ">10R605::", ">10R600:231:", ">10R602::"}),
           Lines({">10R604:61:", ">10R605::", ">10R600:231:", ">10R603::"})},
          // The kA limit judges the loop: 230 V over 0.52 ohm is far below
          // 6 kA, over 0.03 ohm above it.
          {kLoopPage, {">10K500::000", ">10R500:229.6:000"},
           Lines({">10R500:229.6:000", ">10R501:0.52:000", ">10R503:442:000", ">10R504:0.50:000",
                  ">10R505:0.14:000", ">10R506:49.9:000"}),
           Lines({">10R500:229.6:000", ">10R501:0.03:000", ">10R503:8050:000", ">10R504:0.03:000",
                  ">10R505:0.00:000", ">10R506:49.9:000"}),
           [](UserControl& page) {
             auto& zline = dynamic_cast<loop::ZlineLoopUI&>(page);
             zline.BreakingCapacityControl()->SetValue(6.0f);
             zline.SelectLimitType(loop::kLimitKa);
           },
           "kA limit"},
          // The clamp stops at the second STOP, which shows the verdict.
          {kClampPage, {}, ClampRun(">10R900:0.5:"), ClampRun(">10R900:120:"),
           [](UserControl& page) {
             auto& clamp = dynamic_cast<supply::IleakClampUI&>(page);
             clamp.SetRange(1);
             clamp.LimitOf(1)->SetValue(100.0f);
           }},
          {kLeakagePage, {}, ClampRun(">10R900:0.5:"), ClampRun(">10R900:120:"),
           [](UserControl& page) {
             auto& leak = dynamic_cast<supply::LeakCurrent&>(page);
             leak.SetMode(supply::LeakCurrent::kClampMode);
             leak.SetRange(1);
             leak.ClampLimitOf(1)->SetValue(100.0f);
           },
           "clamp"},
          // A socket run asks first; YES starts it and the first STOP ends it.
          {kLeakagePage, {}, LeakSocketRun(0.001f), LeakSocketRun(0.02f),
           [](UserControl& page) {
             auto& leak = dynamic_cast<supply::LeakCurrent&>(page);
             leak.SetMode(supply::LeakCurrent::kSocketMode);
             leak.FindName<SetLimit>(u"LeakLimit")->SetValue(3.5f);
           },
           "socket"},
          // A power run asks first; YES starts it, a set of values is shown
          // when its last value comes, and STOP shows the maxima judged
          // against the power limit.
          {kPowerPage, {}, PowerRun(1200.0f), PowerRun(2500.0f),
           [](UserControl& page) { dynamic_cast<power::PUIsocUI&>(page).PowerLimit()->SetValue(2000.0f); }},
          {kHvPage, {}, HvRun(">10K710::"), HvRun(">10K700::")},
      };
    }
    return recipes_;
  }

  testing_support::RecordingBoard board_;
  std::map<PageId, std::string> names_;
  std::vector<RunRecipe> recipes_;
  int saved_ = 0;
};

// Every page of the catalogue, shown as the program shows it, in each state
// a user reaches: as first shown (lists holding more rows than fit), each tab
// opened, each message overlay over it, the keyboard open, the function
// pages during a run and after a pass and a fail, and the tabs that a choice
// on the page brings out.
TEST_F(PageStatesTest, EveryPageInEachStateAUserReachesDrawsWhole) {
  // The recall pages by location, department and number and the one-page
  // viewer are created with the others, but no operation shows them: no user
  // sees them in any state (the catalogue check above still draws them).
  const std::set<PageId> shownByNothing = {kRecallSelectLocationPage, kRecallSelectDepartmentPage,
                                           kRecallSelectNumberPage, kRecallLongListPage};
  std::vector<PageId> ids;
  for (const auto& [id, name] : names_) {
    if (id != kWarningMessagePage && id != kYesNoMessagePage && id != kOkMessagePage && !shownByNothing.contains(id)) {
      ids.push_back(id);
    }
  }
  for (PageId id : ids) {
    SCOPED_TRACE(names_[id]);
    ShowFresh(id);
    Check(id, "as first shown");
    CheckOverlays(id);
    CheckFilledLists(id);
    CheckKeyboard(id);
    CheckAutoModes(id);
    CheckCompensation(id);
    CheckSelectionSteps(id);
    CheckRuns(id);
    CheckTabs(id);
    CheckChoices(id);
    // The language page's tabs chose languages this device has no table
    // for: the pages after it are looked at in English again.
    if (id == kSelectLangPage) {
      ASSERT_NO_FATAL_FAILURE(testing_support::UseBuiltEnglish(root_));
      ApplyLanguage();
    }
  }
  EXPECT_GT(saved_, 10) << "too few records to fill the recall list";
  CheckRecall();
  CheckAutoTests();
}

// The viewer cut what it showed of a stored record: the over-range marker
// of the earth-resistance Uc (">100.0 V" drawn as "100.0 V") and a
// 30-character comment and customer and a 25-character operator (cut to
// "…"), so
// that nowhere on the device could the whole stored text be read. Every
// text the viewer draws is drawn whole, on each of its screens.
TEST_F(PageStatesTest, TheViewerDrawsEveryStoredTextWhole) {
  const std::string customer = "CUSTOMER NAME OF THIRTY CHARS.";
  const std::string comment = "A COMMENT OF THIRTY CHARACTERS";
  // An operator's name is stored with at most 25 letters.
  const std::string op = "OPERATOR WITH A LONG NAME";
  ASSERT_EQ(customer.size(), 30u);
  ASSERT_EQ(comment.size(), 30u);
  ASSERT_EQ(op.size(), kMeasOperatorMax);
  const int customerId = AddRecallCustomer(customer);
  ASSERT_GT(customerId, 0);
  ExecNarrowSql(
      "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, Customer_ID, "
      "last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, MEAS_PASSED) "
      "VALUES (1, 10, ?, '2024.03.07 09:05:02 ', ?, 0, 1, ?, 'LOCATION OF THIRTY CHARACTERS.', "
      "'DEPARTMENT OF THIRTY CHARS...', 0)",
      {op, customerId, comment});
  const int id = std::stoi(testing_support::Rows("SELECT MAX(Measurement_ID) FROM Measurement")[0]);
  ExecNarrowSql(
      "INSERT INTO RAResults (Measurement_ID, Result_ID_TEXT, Limit_ID_TEXT, NominalCurrent_TEXT, ULPE_TEXT, "
      "ULN_TEXT) VALUES (?, ?, ?, '30 mA', '>100.0 V', '>100.0 V')",
      {id, std::u16string_view(u">2000 \u03A9"), std::u16string_view(u"50.0 \u03A9")});

  const auto viewer = OpenViewerOfTheMarkedRecord();
  ASSERT_TRUE(viewer);

  // What the viewer's screens draw, text by text, whole or not; a value's
  // second line read on from its first.
  std::set<std::string> whole;
  std::string values;
  for (int screen = 1; screen <= 3; ++screen) {
    if (screen > 1) viewer->OnRecallKey();
    const std::string state = "an earth resistance over range with long names, screen " + std::to_string(screen);
    Check(kViewerPage, state);
    host_->PumpMessages();
    platform::draw::Canvas canvas(480, 272);
    std::vector<DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    for (const DrawnItem& d : drawn) {
      if (d.what != DrawnItem::What::Text || !testing_support::Within(d.element, viewer.get())) continue;
      if (d.text.empty() || d.shown.width <= 0 || d.shown.height <= 0) continue;
      const bool drawnWhole =
          !d.fit.ellipsized && testing_support::Inside(d.fit.ink, testing_support::Meet(d.box, d.shown), 1);
      EXPECT_TRUE(drawnWhole) << state << ": " << testing_support::NameOf(d) << " is not drawn whole (drawn "
                              << testing_support::Describe(d.fit.ink) << " in "
                              << testing_support::Describe(testing_support::Meet(d.box, d.shown)) << ")";
      if (drawnWhole) whole.insert(d.text);
      if (drawnWhole && d.element && platform::WideToUtf8(d.element->Name()).rfind("DataValue", 0) == 0) {
        values += d.text;
      }
    }
  }
  whole.insert(values);
  for (const std::string& text : {customer, comment, op, std::string(">100.0")}) {
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(),
                            [&](const std::string& t) { return t.find(text) != std::string::npos; }))
        << "\"" << text << "\" is drawn whole on none of the viewer's screens";
  }
}

// The step lists of an auto test, as it is built and as it runs: a power
// step's result was drawn black at a third of the others' size, and each
// row's parameter summary shrank on its own, so that neighbouring rows
// alternated large and small. Every row of a list draws its summary at one
// size and its result at the size of the others, in its verdict's colour.
TEST_F(PageStatesTest, TheStepListsDrawEveryRowAtOneSizeAndEachResultInItsVerdictColour) {
  // Steps of functions with short and long results and summaries, a power
  // step among them twice.
  const PageId types[] = {kPowerPage, kRpe2WirePage, kRisoPage, kRaPage, kPowerPage, kRpe2WirePage};
  const std::vector<std::string> ids = testing_support::Rows("SELECT ID FROM AUTOStep WHERE AUTO_TEST_ID = 1 ORDER BY ID");
  ASSERT_GE(ids.size(), std::size(types));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i < std::size(types)) {
      ExecNarrowSql("UPDATE AUTOStep SET TYPE = ? WHERE ID = ?", {PageSlot(types[i]), std::stoi(ids[i])});
    } else {
      ExecNarrowSql("DELETE FROM AUTOStep WHERE ID = ?", {std::stoi(ids[i])});
    }
  }
  ExecNarrowSql("UPDATE AUTOTest SET TEST7_ID = -1, TEST8_ID = -1 WHERE ID = 1");
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = (ID = 1)");

  // What the list draws: the summaries' sizes over the whole list, and
  // each result's size and colour, row by row as the selection moves.
  struct Drawn {
    std::map<std::string, double> summaries;  // by step, its size
    std::vector<std::string> faults;
  };
  const auto walk = [&](const std::string& state, bool results) {
    Drawn out;
    auto menu = std::dynamic_pointer_cast<AUTOMenu>(GetPage(kAutoMenuPage));
    std::vector<double> resultSizes;
    for (std::size_t move = 0; move < std::size(types); ++move) {
      if (move > 0) menu->SelectNext();
      host_->PumpMessages();
      platform::draw::Canvas canvas(480, 272), bare(480, 272);
      std::vector<DrawnItem> drawn;
      platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
      platform::ui::DrawTree(host_->RootElement(), bare, nullptr, platform::ui::DrawTexts::No);
      if (const char* dir = std::getenv("KALVOR_SNAP_DIR"); dir && std::getenv("KALVOR_SNAP_ALL")) {
        std::string file = "AUTOMenu step rows " + state + " " + std::to_string(move), why;
        std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        EXPECT_EQ(platform::ui::SnapScreen(*host_, std::string(dir) + "/" + file + ".png", &why), platform::S_OK) << why;
      }
      const auto& rows = menu->Elements().steps;
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!rows[k].grid->IsShown()) continue;
        const std::string step = platform::WideToUtf8(rows[k].index->Text());
        const bool selected = rows[k].fill->Fill() && rows[k].fill->Fill()->Color() == 0xFFD25A32u;
        for (const DrawnItem& d : drawn) {
          if (d.what != DrawnItem::What::Text || d.text.empty()) continue;
          if (d.element == rows[k].sub.get()) out.summaries[step] = d.fit.size;
          if (!results || d.element != rows[k].result.get()) continue;
          resultSizes.push_back(d.fit.size);
          if (selected) continue;  // the selected row writes its result in the rows' text colour
          const testing_support::TextColours c = testing_support::MeasureTextColours(d, canvas, bare);
          if (c.text != 0xFF0000u) {
            out.faults.push_back("step " + step + "'s result \"" + d.text + "\" of verdict 0 is drawn in " +
                                 testing_support::Hex(c.text));
          }
        }
      }
    }
    if (!resultSizes.empty()) {
      const auto [least, most] = std::minmax_element(resultSizes.begin(), resultSizes.end());
      if (*least < *most - 0.5) {
        out.faults.push_back("the results are drawn from " + std::to_string(std::lround(*least)) + " to " +
                             std::to_string(std::lround(*most)) + " px");
      }
    }
    double least = 1e9, most = 0;
    for (const auto& [step, size] : out.summaries) least = std::min(least, size), most = std::max(most, size);
    if (least < most - 0.5) {
      std::string sizes;
      for (const auto& [step, size] : out.summaries) sizes += " " + step + ":" + std::to_string(std::lround(size));
      out.faults.push_back("the summaries are drawn at different sizes:" + sizes);
    }
    return out;
  };

  // As the test is built.
  ShowFresh(kMainMenuPage);
  AutoEditMode = true;
  OpenAutoMenu();
  auto menu = std::dynamic_pointer_cast<AUTOMenu>(GetPage(kAutoMenuPage));
  ASSERT_TRUE(menu);
  menu->OnViewEditTest();
  const Drawn edit = walk("edit", false);
  EXPECT_TRUE(edit.faults.empty()) << "building the test:" << Joined(edit.faults);
  AutoEditMode = false;

  // As it runs, every step failed with a result of its function.
  ShowFresh(kMainMenuPage);
  AutoRunMode = true;
  OpenAutoMenu();
  menu->OnEnterAutoTest();
  const int instance = std::stoi(testing_support::Rows("SELECT MAX(ID) FROM AUTOTESTResults")[0]);
  const struct {
    PageId type;
    const char* table;
    const char* column;
    const char16_t* result;
  } stored[] = {{kPowerPage, "POWERResults", "Result_ID_TEXT", u">5.06 kVA"},
                {kRpe2WirePage, "RPE2WIREResults", "Result_TEXT", u"12.3 \u03A9"},
                {kRisoPage, "RISOResults", "Result_ID_TEXT", u"0.01 M\u03A9"},
                {kRaPage, "RAResults", "Result_ID_TEXT", u">2000 \u03A9"},
                {kPowerPage, "POWERResults", "Result_ID_TEXT", u"1.51 kVA"},
                {kRpe2WirePage, "RPE2WIREResults", "Result_TEXT", u"0.99 \u03A9"}};
  for (std::size_t i = 0; i < std::size(stored); ++i) {
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
                  "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED) VALUES (-1, ?, -1, 1, ?, ?, 0)",
                  {PageSlot(stored[i].type), instance, std::stoi(ids[i])});
    ExecNarrowSql(std::string("INSERT INTO ") + stored[i].table + " (Measurement_ID, " + stored[i].column +
                      ") VALUES ((SELECT MAX(Measurement_ID) FROM Measurement), ?)",
                  {stored[i].result});
  }
  menu->LoadSteps();
  const Drawn run = walk("run", true);
  EXPECT_TRUE(run.faults.empty()) << "running the test:" << Joined(run.faults);
  AutoRunMode = false;
}

// A stored text of wide letters too long for its row was drawn at half the
// row's size and still cut to "…" (about 27 of 30 letters): the whole of a
// comment could be read nowhere. Every stored text the viewer shows is drawn
// whole, at no less than four fifths of its row's size, on a second line
// where one does not hold it.
TEST_F(PageStatesTest, TheViewerShowsLongStoredTextsOfWideLettersWholeAndReadable) {
  const std::string wide30 = "WMWMWMWMWMWMWMWMWMWMWMWMWMWMWM";
  const std::string comment = "MW WMW MWMW WMWMW MWMWMW WMWMW";
  const std::string location = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  const std::string op(kMeasOperatorMax, 'W');
  ASSERT_EQ(comment.size(), 30u);
  const int customerId = AddRecallCustomer(wide30);
  ASSERT_GT(customerId, 0);
  ExecNarrowSql(
      "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, Customer_ID, "
      "last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, MEAS_PASSED) "
      "VALUES (1, 10, ?, '2024.03.07 09:05:02 ', ?, 0, 1, ?, ?, 'HALL 3', 0)",
      {op, customerId, comment, location});
  ExecNarrowSql(
      "INSERT INTO RAResults (Measurement_ID, Result_ID_TEXT, Limit_ID_TEXT, NominalCurrent_TEXT, ULPE_TEXT, "
      "ULN_TEXT) VALUES ((SELECT MAX(Measurement_ID) FROM Measurement), '12.3 Ohm', '50.0 Ohm', '30 mA', '231 V', "
      "'231 V')");
  const auto viewer = OpenViewerOfTheMarkedRecord();
  ASSERT_TRUE(viewer);
  // The data rows' texts, screen by screen in drawing order, run together:
  // a value and its second line follow each other.
  std::string read;
  for (int screen = 2; screen <= 3; ++screen) {
    viewer->OnRecallKey();
    const std::string state = "long stored texts of wide letters, screen " + std::to_string(screen);
    Check(kViewerPage, state);
    platform::draw::Canvas canvas(480, 272);
    std::vector<DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    for (const DrawnItem& d : drawn) {
      if (d.what != DrawnItem::What::Text || !testing_support::Within(d.element, viewer.get())) continue;
      if (d.text.empty() || d.shown.width <= 0 || d.shown.height <= 0 || !d.element) continue;
      if (platform::WideToUtf8(d.element->Name()).rfind("DataValue", 0) != 0) continue;
      read += d.text;
      EXPECT_FALSE(d.fit.ellipsized) << state << ": " << testing_support::NameOf(d) << " is cut to \"…\"";
      EXPECT_GE(d.fit.size, 0.8 * RecallDataContainer::kLargeRun - 0.5)
          << state << ": " << testing_support::NameOf(d) << " is drawn at " << d.fit.size << " px";
    }
  }
  for (const std::string& text : {wide30, comment, location, op}) {
    EXPECT_NE(read.find(text), std::string::npos) << "\"" << text << "\" is read whole on no screen:\n" << read;
  }
  // On paper each stays one row's value.
  auto rows = viewer->FindName<RecallDataContainer>(u"MeasurementData");
  ASSERT_TRUE(rows);
  std::set<std::string> printed;
  for (const printing::PrintRow& row : ReadPrintedMeasurement(*rows, 10, 1).rows) printed.insert(row.value);
  for (const std::string& text : {wide30, comment, location, op}) {
    EXPECT_TRUE(printed.contains(text)) << "\"" << text << "\" is printed split";
  }
}

// The insulation viewer drew an over-range test voltage (">1200 V") with its
// marker 1 px after its label, reading "U:>1200" as "U>1200": every value
// the viewer shows, its marker with it, stands clear of its label.
TEST_F(PageStatesTest, AnOverRangeValueStandsClearOfItsLabelInTheViewer) {
  ExecNarrowSql(
      "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, Customer_ID, "
      "last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, MEAS_PASSED) "
      "VALUES (1, ?, 'ANNA', '2024.03.07 09:05:02 ', 1, 0, 1, 'NOTE', 'HALL', 'PUMP', 1)",
      {PageSlot(kRisoPage)});
  ExecNarrowSql(
      "INSERT INTO RISOResults (Measurement_ID, Result_ID_TEXT, Limit_ID_TEXT, Voltage, Voltage_TEXT, MODE_TEXT, "
      "UISON, UISON_TEXT) VALUES ((SELECT MAX(Measurement_ID) FROM Measurement), ?, ?, 4, '1000 V', 'MANUAL', "
      "1250, '>1200 V')",
      {std::u16string_view(u">999.9 M\u03A9"), std::u16string_view(u"0.25 M\u03A9")});
  ExecNarrowSql("UPDATE Customer SET last_recall = (Customer_ID = 1)");
  ASSERT_TRUE(OpenViewerOfTheMarkedRecord());
  Check(kViewerPage, "an insulation test voltage over range");
}

// Long names were cut in the middle of a letter with no mark: the auto-test
// list and the run header, the recall customer list's 30-character names
// (a barcode or the PC link stores them) and an entry box at the keyboard's
// maximum, whose first letter was half drawn. A cut name ends in "…" on a
// whole letter, and an entry box scrolls by whole letters.
TEST_F(PageStatesTest, LongNamesAreCutOnAWholeLetterWithAnEllipsis) {
  // Thirty wide letters: as long as a stored name gets, wider than any row.
  const std::string kLong = "WMWMWMWMWMWMWMWMWMWMWMWMWMWMWM";
  ExecNarrowSql("INSERT INTO Customer (Customer_name, last_recall, last_save) VALUES (?, 0, 1)", {kLong});
  ExecNarrowSql("UPDATE Customer SET last_save = (Customer_name = ?)", {kLong});
  ExecNarrowSql("UPDATE AUTOTest SET NAME = ?", {kLong});
  const auto check = [&](PageId id, const std::string& state) {
    host_->PumpMessages();
    std::vector<std::string> cut;
    for (const std::string& d : ScreenNow(names_[id])) {
      if (d.find(" is cut: ") != std::string::npos) cut.push_back(d);
    }
    EXPECT_TRUE(cut.empty()) << names_[id] << ", " << state << ":" << Joined(cut);
    if (const char* dir = std::getenv("KALVOR_SNAP_DIR"); dir && std::getenv("KALVOR_SNAP_ALL")) {
      std::string file = names_[id] + " long names " + state, why;
      std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      EXPECT_EQ(platform::ui::SnapScreen(*host_, std::string(dir) + "/" + file + ".png", &why), platform::S_OK) << why;
    }
  };

  ShowFresh(kMainMenuPage);
  AutoRunMode = true;
  OpenAutoMenu();
  ASSERT_EQ(CurrentPageId.load(), kAutoMenuPage) << "the AUTO menu did not open";
  check(kAutoMenuPage, "list of auto tests");
  auto menu = std::dynamic_pointer_cast<AUTOMenu>(GetPage(kAutoMenuPage));
  ASSERT_TRUE(menu);
  menu->OnEnterAutoTest();
  check(kAutoMenuPage, "running an auto test");
  AutoRunMode = false;

  ShowFresh(kRecallSelectCustomerPage);
  ShowRecallSelectCustomer(std::shared_ptr<Customer>(LoadLastSavedCustomer()));
  ASSERT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  check(kRecallSelectCustomerPage, "list of customers");

  // The search's keyboard box with a name typed to the longest it takes (30
  // letters, as the customer names), the caret at its end.
  auto recall = std::dynamic_pointer_cast<RecallSelectCustomer>(GetPage(kRecallSelectCustomerPage));
  ASSERT_TRUE(recall);
  recall->OnSearchClick(nullptr, {});
  auto box = recall->FindName<platform::ui::TextBox>(u"TNameTextBox");
  ASSERT_TRUE(box);
  const std::u16string typed = platform::Utf8ToWide(kLong);
  box->SetText(typed);
  box->Select(static_cast<int>(typed.size()), 0);
  box->Focus();
  check(kRecallSelectCustomerPage, "a name typed to the keyboard's longest");
}

// Lists longer than their box showed no scroll bar and scrolled only where
// a page moved the selection itself, so rows at either end of them could
// never be touched.
TEST_F(PageStatesTest, EveryPageThatListsShowsItsFirstAndLastRowsToATouch) {
  // Records of the recall customer, more than the recall list shows.
  for (int i = 1; i <= 12; ++i) {
    ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, Customer_ID, "
        "last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, AUTO_TEST_ID_INSTANCE) "
        "VALUES (?, 1, 'ANNA', '2024.03.07 09:05:02 ', 1, 0, 0, 'NOTE', 'HALL', 'PUMP', -1)",
        {i});
  }
  ExecNarrowSql("UPDATE Customer SET last_recall = (Customer_ID = 1)");
  std::set<PageId> listing;
  for (const auto& [id, name] : names_) {
    if (id == kWarningMessagePage || id == kYesNoMessagePage || id == kOkMessagePage) continue;
    SCOPED_TRACE(name);
    ShowFresh(id);
    // Shown with their lists filled, as the program shows them.
    if (auto op = std::dynamic_pointer_cast<SelectOperaterName>(GetPage(id))) {
      op->FillOperatorList();
    } else if (std::dynamic_pointer_cast<RecallSelectCustomer>(GetPage(id))) {
      ShowRecallSelectCustomer(std::shared_ptr<Customer>(LoadLastSavedCustomer()));
    } else if (auto level = std::dynamic_pointer_cast<SelectLevelPage>(GetPage(id))) {
      level->OpenForCustomer(std::shared_ptr<Customer>(LoadLastSavedCustomer()));
    } else if (id == kRecallMenuPage) {
      ShowRecallPage();
    }
    host_->PumpMessages();
    for (const auto& list : AllOf<platform::ui::ListBox>(GetPage(id), [](const platform::ui::ListBox& l) {
           return ShownAndEnabled(l) && l.ItemCount() > 0;
         })) {
      listing.insert(id);
      // Each of these pages scrolls the row it selects as it opens into view.
      if (list->SelectedIndex() >= 0) {
        EXPECT_TRUE(testing_support::RowInView(*host_, *list, static_cast<std::size_t>(list->SelectedIndex())))
            << "the selected row " << list->SelectedIndex() << " is out of view as the page opens";
      }
      const std::size_t last = list->ItemCount() - 1;
      for (std::size_t row : {std::size_t{0}, last, std::size_t{0}}) {
        SCOPED_TRACE(platform::WideToUtf8(list->Name()) + " row " + std::to_string(row) + " of " +
                     std::to_string(last + 1));
        std::string why;
        ASSERT_TRUE(testing_support::DragRowIntoView(*host_, *list, row, &why)) << why;
        // Drawn and reached: a touch at the middle of what is seen of the
        // row lands on it.
        platform::draw::Canvas canvas(platform::ui::kScreenWidth, platform::ui::kScreenHeight);
        std::vector<DrawnItem> drawn;
        platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
        bool reached = false;
        for (const DrawnItem& d : drawn) {
          if (d.what == DrawnItem::What::Touchable && d.element == list->ItemAt(row).get()) {
            reached = d.reached && d.shown.height >= d.box.height;
          }
        }
        EXPECT_TRUE(reached) << "the row is not shown whole where a touch reaches it";
      }
    }
  }
  EXPECT_EQ(listing, (std::set<PageId>{kSelectCustomerPage, kSelectLocationPage, kSelectDepartmentPage,
                                       kRecallMenuPage, kRecallSelectCustomerPage, kSelectOperatorPage}))
      << "the pages that list are not the ones looked at";
}

// The printer page lay over the yes/no question: a touch on the question's
// YES landed on the page, and one where the page's PRINT lies under the
// question reached PRINT.
TEST_F(PageStatesTest, AQuestionOverThePrinterPageTakesEveryTouch) {
  ShowFresh(kPrinterPage);
  auto q = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  ASSERT_TRUE(q);
  q->Configure(GetText(WarningMessage::kCode1000TextId), u"", true, true, true, false,
               YesNoMeassageBox::kOwnHandlersCode);
  q->SetVisibility(Visibility::Visible);
  std::vector<std::string> clicked;
  auto count = [&](const Ref<UserControl>& page, const char16_t* name) {
    auto button = page->FindName<platform::ui::Button>(name);
    ASSERT_TRUE(button) << platform::WideToUtf8(name);
    button->Click().Add(platform::ui::Delegate::Make(button.get(), [&clicked, name](Element*, const auto&) {
      clicked.push_back(platform::WideToUtf8(name));
      return platform::S_OK;
    }));
  };
  ASSERT_NO_FATAL_FAILURE(count(GetPage(kPrinterPage), u"PrintButton"));
  ASSERT_NO_FATAL_FAILURE(count(q, u"MessageYes"));
  for (auto [page, name] : {std::pair{GetPage(kPrinterPage), u"PrintButton"}, std::pair{Ref<UserControl>(q), u"MessageYes"}}) {
    int x = 0, y = 0;
    ASSERT_TRUE(host_->CentreOf(page->FindElement(name), &x, &y));
    host_->PostTap(x, y);
    host_->PumpMessages();
  }
  EXPECT_EQ(clicked, std::vector<std::string>{"MessageYes"}) << "the question takes every touch while it is shown";
}

// The visual inspection's tab row stayed enabled under the part-name panel
// that covers it: a touch on FAIL there gave a verdict while the name was
// being typed, one on the Measurement tab closed the panel.
TEST_F(PageStatesTest, TheTabsUnderThePartNamePanelTakeNoTouch) {
  ShowFresh(kVisualInspectionPage);
  const Ref<UserControl> page = GetPage(kVisualInspectionPage);
  const auto panel = page->FindElement(u"SelectPartPage");
  ASSERT_TRUE(panel);
  std::vector<std::string> clicked;
  const auto tap = [&](const char16_t* name) {
    auto button = page->FindName<platform::ui::ButtonBase>(name);
    EXPECT_TRUE(button) << platform::WideToUtf8(name);
    if (!button) return;
    if (host_->PostClick(button)) clicked.push_back(platform::WideToUtf8(name));
    host_->PumpMessages();
  };
  for (const char16_t* tab : {u"FailTab", u"PassTab", u"SelectPartTab", u"Measurement"}) {
    if (!panel->IsShown()) tap(u"SelectPartTab");
    ASSERT_TRUE(panel->IsShown());
    clicked.clear();
    tap(tab);
    EXPECT_EQ(clicked, std::vector<std::string>{}) << platform::WideToUtf8(tab) << " took a touch under the panel";
  }
  EXPECT_TRUE(panel->IsShown()) << "a touch under the panel closed it";
  clicked.clear();
  tap(u"Enter");
  EXPECT_FALSE(panel->IsShown());
  tap(u"FailTab");
  EXPECT_EQ(clicked, (std::vector<std::string>{"Enter", "FailTab"})) << "with the panel closed the tabs take touches again";
}
}  // namespace
}  // namespace shell_test

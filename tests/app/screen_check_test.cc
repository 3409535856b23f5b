// Every page of the catalogue laid out from its real XAML with the English
// table, as a user first sees it, and checked from the layout's geometry: no
// text cut, broken inside a word or drawn over another text or picture, no
// image id without a picture, no element that takes touches covered by
// another. The checker itself is shown to find each kind of defect on a small
// page made to have it.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"
#include "platform/ui/resources.h"
#include "shell/page_texts.h"
#include "store/language.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/screen_check.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using platform::ui::DrawnItem;
using testing_support::ScreenDefects;

class ScreenCheckTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // The demo device's English table, as the program reads it.
    const fs::path built = fs::path(testing_support::BinDir()).parent_path() / "Lang" / "ENGLISH.db";
    const fs::path lang = fs::path(root_) / "FlashDisk/Melkaris/Lang";
    fs::create_directories(lang);
    ASSERT_TRUE(fs::copy_file(built, lang / "ENGLISH.db")) << "no built English table at " << built;
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)",
                  {"\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db"});
    OpenLanguageDatabase();
  }

  // The defects of the screen the control draws, laid out at the screen's size.
  std::vector<std::string> Defects(const Ref<UserControl>& control) {
    platform::draw::Canvas canvas(480, 272);
    std::vector<DrawnItem> drawn;
    platform::ui::DrawTree(control, canvas, &drawn);
    return ScreenDefects(drawn);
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
       R"(<TextBlock x:Name="T" Text="INSULATION" Margin="10,10,0,0" Width="200" Height="30" FontSize="20")" + kTop +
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
         p.FindElement(u"statusicon")->SetMargin({158, 22, 0, 0});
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
    if (info->pageId >= 0) ApplyPageTexts(info->pageId, *control);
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
    if (info->pageId >= 0) ApplyPageTexts(info->pageId, *control);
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

}  // namespace
}  // namespace shell_test

// Page texts by language, on pages loaded from XAML into the UI runtime and a
// fixture language database in which text N reads "T<N>".
#include "shell/page_texts.h"

#include <map>
#include <set>

#include "app/registration.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/resources.h"
#include "tests/store/store_fixture.h"
#include "tests/support/ui_support.h"

namespace {

namespace ui = platform::ui;

constexpr std::uint16_t kPageXaml = 4001;

// Ids run from 1 without gaps, so the row for id n sits at index n-1; the Italian case below
// relies on that when it erases a row. A page row whose text id is above 420 would find no text
// and fail the row test.
std::vector<std::pair<int, std::string>> NumberedTexts(const std::string& prefix) {
  std::vector<std::pair<int, std::string>> rows;
  for (int id = 1; id <= 420; ++id) rows.push_back({id, prefix + std::to_string(id)});
  return rows;
}

std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

class PageTextsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    // A fatal assertion inside a helper only leaves the helper. This wrapper also ends SetUp, so
    // no texts or functions are set up on a runtime that did not start.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartUiRuntime(&app_));
    UseLanguageTexts(NumberedTexts("T"));
    // The measurement pages' texts come with their functions.
    RegisterMeasurementFunctions();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the application is released while the XAML runtime
    // still exists, and the base fixture goes last.
    app_.reset();
    ui::XamlRuntimeUninitialize();
    StoreTest::TearDown();
  }

  // A page whose XAML holds the given elements.
  ui::Ref<ui::UserControl> LoadPage(const std::string& body) {
    return testing_support::LoadPanelPage(*app_, kPageXaml, "Page", "StackPanel", body);
  }

  // Builds the kind of control the setter writes to: a text block with a run for L, a Button for
  // BT and BC, a RadioButton for the rest. Each starts as "old", so a row that never arrives shows
  // up as a wrong text. The name goes into the markup unescaped and must be valid attribute text.
  static std::string Element(TextSetter setter, const std::u16string& name) {
    std::string n = Utf8(name);
    switch (setter) {
      case TextSetter::L:
        return "<TextBlock x:Name=\"" + n + "\"><Run Text=\"old\"/></TextBlock>";
      case TextSetter::BT:
      case TextSetter::BC:
        return "<Button x:Name=\"" + n + "\" Content=\"old\"/>";
      default:
        return "<RadioButton x:Name=\"" + n + "\" Content=\"old\"/>";
    }
  }

  // What a row's setter wrote, read back from the element.
  static std::string Shown(const ui::UserControl& page, const PageTextRow& row) {
    // L, BT and RT are read back from Text, the others from Content. Going through ButtonBase lets
    // one branch serve both Button and RadioButton.
    switch (row.setter) {
      case TextSetter::L:
        return Utf8(page.FindName<ui::TextBlock>(row.element)->Text());
      case TextSetter::BT:
      case TextSetter::RT:
        return Utf8(page.FindName<ui::ButtonBase>(row.element)->Text());
      default:
        return Utf8(page.FindName<ui::ButtonBase>(row.element)->Content());
    }
  }

  ui::Ref<ui::Application> app_;
};

TEST_F(PageTextsTest, PagesAreGivenTheirTextsInTheProgramsOrder) {
  const int order[] = {0,  24, 25, 23, 29, 26, 27, 28, 35, 34, 37, 40, 41, 36, 11,
                       6,  12, 5,  7,  10, 9,  8,  4,  3,  2,  1,  14, 15, 16, 22,
                       13, 17, 18, 39, 53, 54, 55, 47, 49, 45, 42, 50, 43};
  std::vector<int> ids;
  for (const PageTexts& p : PageTextTable()) ids.push_back(PageSlot(p.pageId));
  // Comparing whole vectors checks sequence and length together, so an added, missing or moved
  // page fails here.
  EXPECT_EQ(ids, std::vector<int>(std::begin(order), std::end(order)));
  for (int none : {19, 20, 21, 30, 31, 32, 33, 38, 44, 46, 48, 52})
    EXPECT_EQ(FindPageTexts(PageAtSlot(none)), nullptr) << none;
}

// Every row of every page lands in its element through its setter; when an
// element carries two rows, the later one of each property stays.
TEST_F(PageTextsTest, EveryRowReachesItsNamedElement) {
  for (const PageTexts& texts : PageTextTable()) {
    SCOPED_TRACE(Utf8(texts.pageClass));
    std::string body;
    std::set<std::u16string> made;
    // An element with several rows is created once, because a name may occur only once on a page.
    // Its first row chooses the markup.
    for (const PageTextRow& row : texts.rows)
      if (made.insert(row.element).second) body += Element(row.setter, row.element) + "\n";
    auto page = LoadPage(body);
    ApplyPageTexts(texts.pageId, *page);

    // Keyed by element and by whether the row writes Content or Text. Two BC rows on one button
    // leave only the later one to check, while a BT and a BC row on it are both checked.
    std::map<std::pair<std::u16string, bool>, const PageTextRow*> last;
    for (const PageTextRow& row : texts.rows) {
      bool content = row.setter == TextSetter::BC || row.setter == TextSetter::RC;
      last[{row.element, content}] = &row;
    }
    for (const auto& [key, row] : last)
      EXPECT_EQ(Shown(*page, *row), "T" + std::to_string(row->textId)) << Utf8(row->element);
  }
}

TEST_F(PageTextsTest, LanguageButtonsCarryTheirTextsAndASwitchReachesEveryCaption) {
  auto page = LoadPage(
      "<RadioButton x:Name=\"Lang1\"/><RadioButton x:Name=\"Lang2\"/>"
      "<RadioButton x:Name=\"Lang3\"/><RadioButton x:Name=\"Lang4\"/>"
      "<RadioButton x:Name=\"Lang5\"/>"
      "<TextBlock x:Name=\"HeaderText\"><Run Text=\"old\"/></TextBlock>");
  ApplyPageTexts(kSelectLangPage, *page);
  std::vector<std::string> captions;
  for (const char16_t* name : {u"Lang1", u"Lang2", u"Lang3", u"Lang4", u"Lang5"})
    captions.push_back(Utf8(page->FindName<ui::RadioButton>(name)->Content()));
  // Text 59 goes to the third button, not to the second.
  EXPECT_EQ(captions, (std::vector<std::string>{"T58", "T60", "T59", "T61", "T62"}));
  EXPECT_EQ(Utf8(page->FindName<ui::TextBlock>(u"HeaderText")->Text()), "T14");

  // The Italian file has no row for the third button's text: its caption
  // empties.
  auto italian = NumberedTexts("I");
  italian.erase(italian.begin() + 58);  // id 59
  UseLanguageTexts(italian, "ITALIAN.db");
  ApplyPageTexts(kSelectLangPage, *page);
  EXPECT_EQ(Utf8(page->FindName<ui::RadioButton>(u"Lang2")->Content()), "I60");
  // The button still held "T59" from the first pass, so an empty caption proves that a missing
  // text is written as empty and not skipped.
  EXPECT_EQ(Utf8(page->FindName<ui::RadioButton>(u"Lang3")->Content()), "");
  EXPECT_EQ(Utf8(page->FindName<ui::TextBlock>(u"HeaderText")->Text()), "I14");
}

TEST_F(PageTextsTest, CustomerListHeaderNamesTheLevelOneCaption) {
  // The %s in text 266 is filled with the level-one caption, giving "100% of SITE". The percent
  // sign after 100 must survive, although printf would read "% o" as a conversion.
  UseLanguageTexts({{266, "100% of %s"}, {41, "Space"}}, "FRENCH.db");
  SetLevelCaption(1, u"SITE");
  auto page = LoadPage(
      "<TextBlock x:Name=\"header\"><Run Text=\"old\"/></TextBlock>"
      "<Button x:Name=\"SpaceButton\"/>");
  ApplyPageTexts(kSelectCustomerPage, *page);
  EXPECT_EQ(Utf8(page->FindName<ui::TextBlock>(u"header")->Text()), "100% of SITE");
  EXPECT_EQ(Utf8(page->FindName<ui::Button>(u"SpaceButton")->Content()), "Space");
}

TEST_F(PageTextsTest, ModeAndOnOffCaptions) {
  // "old" marks a mode that leaves the caption alone: 6, 19 and -1. Modes 10 and 17 share text 77
  // and differ in the percentage added to it.
  const std::pair<int, const char*> modes[] = {
      {0, "T64"},  {1, "T65"},  {2, "T66"},  {3, "T67"},     {4, "T71"},  {5, "T72"},
      {6, "old"},  {7, "T68"},  {8, "T69"},  {9, "T70"},     {10, "T77 75%"},
      {11, "T74"}, {12, "T75"}, {13, "T76"}, {14, "T73"},    {15, "T50"}, {16, "T51"},
      {17, "T77 50%"}, {18, "T376"}, {19, "old"}, {-1, "old"},
  };
  for (const auto& [mode, caption] : modes) {
    // A new button for each mode, so that "old" cannot be hidden by the caption of the mode
    // before.
    auto button = std::make_shared<ui::RadioButton>();
    button->SetContent(u"old");
    SetModeButtonCaption(mode, button);
    EXPECT_EQ(Utf8(button->Content()), caption) << mode;
  }
  // The ids run against the states: 0 takes text 54 and 1 takes text 53. A state outside the two
  // writes nothing.
  const std::pair<int, const char*> states[] = {{0, "T54"}, {1, "T53"}, {2, "old"}};
  for (const auto& [state, caption] : states) {
    auto button = std::make_shared<ui::RadioButton>();
    button->SetContent(u"old");
    SetOnOffCaption(state, button);
    EXPECT_EQ(Utf8(button->Content()), caption) << state;
  }
  // There is nothing to compare here; the case passes if the call returns with a null button.
  SetModeButtonCaption(10, nullptr);  // a page without the button
}

}  // namespace

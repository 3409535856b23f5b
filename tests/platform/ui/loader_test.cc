// The runtime and the loader: registration, creation by class id, embedded
// controls, name scopes, styles and load errors, with the real fixtures.
#include <cmath>

#include "platform/ui/internal.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace uitest {
namespace {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::S_OK;

using LoaderTest = UiTest;

TEST_F(LoaderTest, NestedControlsAreTheirOwnNameScopesWithTypedLookup) {
  Ref<Page> page = CreatePage();
  ASSERT_TRUE(page);
  // Embedded controls run their init-after-load inside the page's load,
  // before the page's own.
  EXPECT_EQ(LoadLog(), (std::vector<std::string>{"Limit", "Limit", "Page"}));

  auto limitA = page->FindName<Limit>(u"LimitA");
  auto limitB = page->FindName<Limit>(u"LimitB");
  ASSERT_TRUE(limitA && limitB);
  EXPECT_NE(limitA, limitB);
  EXPECT_EQ(limitA->ClassName(), u"Limit");

  // The same x:Name in three scopes gives three elements.
  auto pageValue = page->FindName<TextBlock>(u"Value");
  auto valueA = limitA->FindName<TextBlock>(u"Value");
  auto valueB = limitB->FindName<TextBlock>(u"Value");
  ASSERT_TRUE(pageValue && valueA && valueB);
  EXPECT_NE(pageValue, valueA);
  EXPECT_NE(valueA, valueB);
  valueA->SetText(u"12.5");
  EXPECT_EQ(valueB->Text(), u"limit");

  // Another kind, or a name inside an embedded control, gives nothing.
  EXPECT_FALSE(page->FindName<Button>(u"Value"));
  EXPECT_FALSE(page->FindName<RadioButton>(u"R1"));
  EXPECT_FALSE(page->FindName<Button>(u"Missing"));
  EXPECT_FALSE(page->FindName<Button>(u"TabA"));  // a radio button is no Button
  EXPECT_TRUE(page->FindName<ButtonBase>(u"TabA"));
  EXPECT_EQ(limitA->Parent(), page->FindName<Grid>(u"LayoutRoot"));
  EXPECT_EQ(limitA->Owner(), page);
}

TEST_F(LoaderTest, PropertiesRunsAndStylesComeFromTheXaml) {
  Ref<Page> page = CreatePage();
  ASSERT_TRUE(page);
  auto value = page->FindName<TextBlock>(u"Value");
  ASSERT_EQ(value->InlineCount(), 2u);
  EXPECT_EQ(value->Text(), u"RPE");
  EXPECT_EQ(value->InlineAt(1)->FontSize(), 15);
  EXPECT_EQ(value->InlineAt(1)->Foreground()->Color(), 0xFF00FF00u);

  // The page's own style of a key wins over resource 100's.
  auto enter = page->FindName<Button>(u"Enter");
  EXPECT_EQ(enter->FontSize(), 30);
  EXPECT_EQ(enter->Content(), u"ENTER");
  EXPECT_EQ(enter->Text(), u"caption");
  auto limitEnter = page->FindName<Limit>(u"LimitA")->FindName<Button>(u"Enter");
  EXPECT_EQ(limitEnter->FontSize(), 18);
  EXPECT_EQ(limitEnter->Look("Background"), "{StaticResource PanelBlue}");

  auto progress = page->FindName<ProgressBar>(u"Progress");
  EXPECT_EQ(progress->Value(), 5);
  EXPECT_EQ(progress->Maximum(), 20);
  progress->SetValue(25);
  EXPECT_EQ(progress->Value(), 20);

  EXPECT_EQ(page->FindName<Image>(u"Icon")->SourceId(), 192);
  EXPECT_EQ(page->FindName<ListBox>(u"List")->ItemCount(), 3u);
  EXPECT_EQ(page->FindName<ListBox>(u"List")->ItemAt(0)->ContentText(), u"first row");
  EXPECT_FALSE(page->FindName<Button>(u"Off")->IsEnabled());
  EXPECT_TRUE(page->FindName<RadioButton>(u"TabA")->IsChecked());

  // NaN restores the text box's size from the XAML.
  auto entry = page->FindName<TextBox>(u"Entry");
  EXPECT_EQ(entry->FontSize(), 24);
  entry->SetFontSize(12);
  entry->SetFontSize(std::nan(""));
  EXPECT_EQ(entry->FontSize(), 24);
}

TEST_F(LoaderTest, EveryStyleKeyOfTheDictionaryResolves) {
  const std::pair<const char*, const char*> uses[] = {
      {"ListBox", "ListBoxStyle1"},       {"ListBoxItem", "ListBoxItemStyle1"},
      {"Button", "MemoryButton"},         {"Button", "MemoryButtonRecall"},
      {"Button", "NormalButton"},         {"TextBox", "EditNameTextBox"},
      {"TextBlock", "FunctionNameTextWhite"}, {"TextBlock", "RecallParameter"},
      {"TextBlock", "RecallSmallResultText"}, {"Button", "KeyboardButton"},
      {"Button", "QWERTYWhiteButton"},    {"RadioButton", "LimitPressButton"},
      {"RadioButton", "NormalButton"},
  };
  std::uint16_t id = 300;
  for (auto [kind, key] : uses) {
    std::string body = std::string("<") + kind + " Style=\"{StaticResource " + key + "}\"/>";
    EXPECT_EQ(LoadText(id++, Control(body)), S_OK) << key << ": " << LastLoadError();
  }
}

TEST_F(LoaderTest, LoadErrorsNameTheFileElementAndProperty) {
  struct Case {
    const char* body;
    std::vector<const char*> mentions;
  } cases[] = {
      {"<Grid><Gird x:Name=\"Oops\"/></Grid>", {"Case.xaml", "line 4", "<Gird>", "unknown element kind 'Gird'"}},
      {"<Button x:Name=\"Ok\" Colour=\"Red\"/>", {"Case.xaml", "<Button> 'Ok'", "property 'Colour'", "unknown property"}},
      {"<TextBlock Visibility=\"Hidden\"/>", {"<TextBlock>", "property 'Visibility'", "'Hidden'"}},
      {"<StackPanel Orientation=\"Diagonal\"/>", {"property 'Orientation'", "'Diagonal'"}},
      {"<TextBlock Foreground=\"#FFZZ0000\"/>", {"property 'Foreground'", "invalid colour"}},
      {"<Button Click=\"OnMissing\"/>", {"property 'Click'", "unknown handler 'OnMissing'"}},
      {"<Button Style=\"{StaticResource NoSuchStyle}\"/>", {"property 'Style'", "unknown style key 'NoSuchStyle'"}},
      {"<Grid><TextBlock x:Name=\"A\"/><Button x:Name=\"A\"/></Grid>", {"<Button> 'A'", "duplicate x:Name 'A'"}},
      {"<Grid Margin=\"1,2,3\"/>", {"property 'Margin'", "invalid thickness"}},
      {"<Grid><local:NoSuchControl/></Grid>", {"<local:NoSuchControl>", "unknown user control class 'NoSuchControl'"}},
      {"<Grid><Button x:Name=\"B\"></Grid>", {"Case.xaml", "malformed XML"}},
      {"<Image Source=\"picture.png\"/>", {"property 'Source'", "image resource id"}},
      {"<ListBox><Button/></ListBox>", {"ListBoxItem elements only"}},
      {"<TextBlock><Button/></TextBlock>", {"Run elements only"}},
      {"<Grid><Grid.Triggers/></Grid>", {"Grid.Triggers", "unknown property element"}},
  };
  std::uint16_t id = 400;
  for (const Case& c : cases) {
    Ref<TestControl> control;
    HResult hr = LoadText(id++, Control(c.body), &control);
    EXPECT_TRUE(platform::Failed(hr)) << c.body;
    const std::string error = LastLoadError();
    for (const char* m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "error: " << error << "\nwant: " << m;
    // A failed load leaves the control empty.
    EXPECT_FALSE(control->Content());
    EXPECT_TRUE(control->ScopeNames().empty());
  }
  // A handler the class knows binds.
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(499, Control("<Button x:Name=\"B\" Click=\"OnPress\"/>"), &control), S_OK) << LastLoadError();
  EXPECT_EQ(control->FindName<Button>(u"B")->Click().Count(), 1u);
}

// A document parsed once serves every control made from it; a resource
// replaced under the same id is read anew, never the old document.
TEST_F(LoaderTest, EachLoadBuildsItsOwnTreeAndAReplacedResourceIsReadAgain) {
  // Resource 600 loaded once more, as it stands.
  auto loadAgain = [&] {
    auto c = std::make_shared<TestControl>("Case", std::vector<std::u16string>{});
    EXPECT_EQ(c->Attach(std::make_shared<ControlBase>(u"Case")), S_OK);
    EXPECT_EQ(app_->LoadXaml(XamlSource{2, ProgramModule(), u"SLWE_XAML", 600}, *c), S_OK) << LastLoadError();
    return c;
  };
  Ref<TestControl> first, replaced;
  ASSERT_EQ(LoadText(600, Control("<TextBlock x:Name=\"T\" Text=\"one\"/>"), &first), S_OK) << LastLoadError();
  Ref<TestControl> second = loadAgain();
  ASSERT_NE(first->FindName<TextBlock>(u"T"), second->FindName<TextBlock>(u"T"));
  first->FindName<TextBlock>(u"T")->SetText(u"changed");
  EXPECT_EQ(second->FindName<TextBlock>(u"T")->Text(), u"one");

  ASSERT_EQ(LoadText(600, Control("<TextBlock x:Name=\"T\" Text=\"two\"/>"), &replaced), S_OK) << LastLoadError();
  EXPECT_EQ(replaced->FindName<TextBlock>(u"T")->Text(), u"two");
  // Same size, other bytes: still the new text.
  ASSERT_EQ(LoadText(600, Control("<TextBlock x:Name=\"T\" Text=\"six\"/>"), &replaced), S_OK) << LastLoadError();
  EXPECT_EQ(replaced->FindName<TextBlock>(u"T")->Text(), u"six");
  // A malformed replacement fails, and the good text after it loads.
  EXPECT_TRUE(platform::Failed(LoadText(600, Control("<TextBlock x:Name=\"T\""))));
  ASSERT_EQ(LoadText(600, Control("<TextBlock x:Name=\"T\" Text=\"one\"/>"), &replaced), S_OK) << LastLoadError();
  EXPECT_EQ(replaced->FindName<TextBlock>(u"T")->Text(), u"one");
}

TEST_F(LoaderTest, AClassWhoseXamlLacksARequiredElementCannotBeCreated) {
  // The Page's XAML under a class that also requires an element it lacks.
  struct Needy : TestControl {
    Needy() : TestControl("Needy", {u"LayoutRoot", u"NotThere"}) {}
  };
  const ClassId needyId{0x4B41, 99};
  ASSERT_EQ(app_->RegisterUserControl(needyId, u"Needy", kMelkarisNamespace, MakeCreate<Needy>(kPageXaml)), S_OK);
  Ref<UserControl> c;
  EXPECT_EQ(app_->CreateUserControl(needyId, &c), E_FAIL);
  EXPECT_FALSE(c);

  // Embedded, the failure fails the parent's load with its result.
  ASSERT_EQ(app_->RegisterUserControl({0x4B41, 98}, u"NeedyToo", kMelkarisNamespace, MakeCreate<Needy>(kLimitXaml)), S_OK);
  HResult hr = LoadText(500, Control("<Grid><local:NeedyToo x:Name=\"N\"/></Grid>"));
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(LastLoadError().find("embedded NeedyToo could not be created (0x80004005)"), std::string::npos)
      << LastLoadError();
}

TEST_F(LoaderTest, RegistrationAndCreationResults) {
  auto create = MakeCreate<Limit>(kLimitXaml);
  // A class id or class name registered twice fails with a negative result.
  EXPECT_TRUE(platform::Failed(app_->RegisterUserControl(kLimitId, u"Other", kMelkarisNamespace, create)));
  EXPECT_TRUE(platform::Failed(app_->RegisterUserControl({7, 7}, u"Limit", kMelkarisNamespace, create)));
  EXPECT_EQ(app_->RegisterUserControl({7, 8}, u"", kMelkarisNamespace, create), E_INVALIDARG);
  EXPECT_EQ(app_->RegisterUserControl({7, 9}, u"Other", kMelkarisNamespace, nullptr), E_INVALIDARG);

  Ref<UserControl> c;
  EXPECT_EQ(app_->CreateUserControl({7, 10}, &c), E_FAIL);
  EXPECT_EQ(app_->CreateUserControl(kLimitId, nullptr), E_INVALIDARG);

  // Attaching the base object: null, then twice.
  auto limit = std::make_shared<Limit>();
  EXPECT_EQ(limit->Attach(nullptr), E_INVALIDARG);
  EXPECT_EQ(limit->Attach(std::make_shared<ControlBase>(u"Limit")), S_OK);
  EXPECT_EQ(limit->Attach(std::make_shared<ControlBase>(u"Limit")), E_FAIL);
  // Loading into a control that is not attached, or twice.
  auto bare = std::make_shared<Limit>();
  const XamlSource src{2, ProgramModule(), u"SLWE_XAML", kLimitXaml};
  EXPECT_EQ(app_->LoadXaml(src, *bare), E_FAIL);
  EXPECT_EQ(app_->LoadXaml(src, *limit), S_OK);
  EXPECT_EQ(app_->LoadXaml(src, *limit), E_FAIL);

  Ref<SolidColorBrush> brush;
  ASSERT_EQ(app_->CreateBrush(0xFFD25A32, &brush), S_OK);
  EXPECT_EQ(brush->Color(), 0xFFD25A32u);
  Ref<platform::ui::Run> run;
  EXPECT_EQ(app_->CreateObject(&run), S_OK);
  EXPECT_TRUE(run);

  char16_t title[100];
  EXPECT_EQ(LoadString(ProgramModule(), 1, title, 100), 6);
  EXPECT_EQ(std::u16string(title), u"Kalvor");
  EXPECT_EQ(LoadString(ProgramModule(), 1, title, 4), 3);
  EXPECT_EQ(std::u16string(title), u"Kal");
}

TEST(UiRuntime, InitialisationCanBeMadeToFailAndEndsCleanly) {
  FailNextInitialize();
  EXPECT_EQ(XamlRuntimeInitialize(), platform::E_FAIL);
  Ref<Application> app;
  EXPECT_EQ(GetApplication(&app), platform::E_FAIL);
  EXPECT_EQ(GetApplication(nullptr), platform::E_INVALIDARG);
  ASSERT_EQ(XamlRuntimeInitialize(), platform::S_OK);
  EXPECT_EQ(XamlRuntimeInitialize(), platform::E_FAIL);
  ASSERT_EQ(GetApplication(&app), platform::S_OK);
  Ref<VisualHost> host;
  EXPECT_EQ(app->GetVisualHost(&host), platform::E_FAIL);
  XamlRuntimeUninitialize();
  EXPECT_EQ(GetApplication(&app), platform::E_FAIL);
}

TEST_F(LoaderTest, TextBlockTextReplacesRunsAndDetachedRunsAreHarmless) {
  Ref<Page> page = CreatePage();
  auto value = page->FindName<TextBlock>(u"Value");
  Ref<platform::ui::Run> old = value->InlineAt(0);
  value->SetText(u"1.25");
  EXPECT_EQ(value->InlineCount(), 1u);
  old->SetText(u"stale");
  EXPECT_EQ(value->Text(), u"1.25");

  value->ClearInlines();
  auto a = std::make_shared<platform::ui::Run>();
  auto b = std::make_shared<platform::ui::Run>();
  a->SetText(u"R");
  b->SetText(u"ISO");
  EXPECT_EQ(value->AddInline(a), S_OK);
  EXPECT_EQ(value->AddInline(b), S_OK);
  EXPECT_EQ(value->AddInline(b), E_FAIL);
  EXPECT_EQ(value->Text(), u"RISO");
}

// A list's ItemContainerStyle shapes every row, those of the XAML and those a
// page adds later, unless the row sets the value itself; the rows' layout
// (what is drawn and what a touch hits) follows.
TEST_F(LoaderTest, ItemContainerStyleShapesEveryRowOfTheList) {
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(520,
                     Control("<ListBox x:Name=\"L\" Width=\"200\" Height=\"150\" HorizontalAlignment=\"Left\""
                             " VerticalAlignment=\"Top\" ItemContainerStyle=\"{StaticResource ListBoxItemStyle1}\">"
                             "<ListBoxItem Content=\"styled\"/><ListBoxItem Height=\"30\" Content=\"own height\"/>"
                             "</ListBox>"),
                     &control),
            S_OK)
      << LastLoadError();
  auto list = control->FindName<ListBox>(u"L");
  auto added = std::make_shared<ListBoxItem>();
  added->SetContent(u"added by the page");
  ASSERT_EQ(list->AddItem(added), S_OK);

  EXPECT_EQ(list->ItemAt(0)->Height(), 40);
  EXPECT_EQ(list->ItemAt(1)->Height(), 30);
  EXPECT_EQ(added->Height(), 40);
  for (std::size_t i = 0; i < list->ItemCount(); ++i) {
    EXPECT_EQ(list->ItemAt(i)->Look("Padding"), "4,2,4,2") << i;
    EXPECT_EQ(list->ItemAt(i)->Look("Foreground"), "#FFFFFFFF") << i;
  }
  platform::ui::UiGuard g(platform::ui::UiLock());
  platform::ui::LayoutTree(*control, {0, 0, 480, 272});
  const double top = list->Bounds().y;
  EXPECT_EQ(list->ItemAt(0)->Bounds().y, top);
  EXPECT_EQ(list->ItemAt(0)->Bounds().height, 40);
  EXPECT_EQ(list->ItemAt(1)->Bounds().y, top + 40);
  EXPECT_EQ(added->Bounds().y, top + 70);
  EXPECT_EQ(added->Bounds().height, 40);
  // A touch low in the third row lands on that row, where it is drawn.
  EXPECT_EQ(platform::ui::HitTest(control, 10, top + 105), added);
}

// A tab with a caption over a content element of its own (a stack of text
// runs) keeps the caption's upper half free: the content is laid out in the
// lower half; and a text block is measured in its first run's size, the
// size it is drawn in, so a larger run is not cut by its own box.
TEST_F(LoaderTest, CaptionedButtonLaysItsContentElementUnderTheCaption) {
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(521,
                     Control("<RadioButton x:Name=\"Tab\" Text=\"MODE\" Width=\"96\" Height=\"52\" FontSize=\"16\""
                             " HorizontalAlignment=\"Left\" VerticalAlignment=\"Top\">"
                             "<StackPanel Orientation=\"Horizontal\"><TextBlock x:Name=\"Runs\" FontSize=\"16\"/>"
                             "</StackPanel></RadioButton>"),
                     &control),
            S_OK)
      << LastLoadError();
  auto runs = control->FindName<TextBlock>(u"Runs");
  auto big = std::make_shared<platform::ui::Run>();
  big->SetText(u"t/I\u0394N");
  big->SetFontSize(22);
  ASSERT_EQ(runs->AddInline(big), S_OK);
  auto tab = control->FindName<RadioButton>(u"Tab");
  platform::ui::UiGuard g(platform::ui::UiLock());
  platform::ui::LayoutTree(*control, {0, 0, 480, 272});
  const auto box = tab->Bounds();
  const auto text = runs->Bounds();
  const double caption = platform::ui::CaptionHeight(*tab);
  EXPECT_GT(caption, 10);
  EXPECT_GE(text.y, box.y + caption - 0.5) << "the content overlaps the caption line";
  EXPECT_LE(text.y + text.height, box.y + box.height + 0.5);
  // 16 would measure about 19 pixels high; 22 needs more.
  EXPECT_GE(text.height, 24) << "the block was measured in its own size, not its run's";
}

// A caption was drawn pressed against the button's top edge even over a
// one-line value, where the upper half is free: it keeps the upper half, and
// gives way down to its own line only for a label that wraps onto more lines.
TEST_F(LoaderTest, ACaptionKeepsTheUpperHalfUnlessTheLabelUnderItNeedsTheRoom) {
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(522,
                     Control("<StackPanel>"
                             "<RadioButton x:Name=\"Short\" Text=\"MODE\" Content=\"MANUAL\" Width=\"96\""
                             " Height=\"52\" FontSize=\"16\"/>"
                             "<Button x:Name=\"Long\" Text=\"STEPS 3\" Content=\"EARTH RESISTANCE\""
                             " Width=\"104\" Height=\"50\" FontSize=\"16\"/></StackPanel>"),
                     &control),
            S_OK)
      << LastLoadError();
  platform::ui::UiGuard g(platform::ui::UiLock());
  auto shortTab = control->FindName<RadioButton>(u"Short");
  auto longLabel = control->FindName<Button>(u"Long");
  ASSERT_TRUE(shortTab && longLabel);
  const double line = platform::ui::CaptionHeight(*shortTab);
  ASSERT_GT(line, 10);
  ASSERT_LT(line, 26);
  EXPECT_DOUBLE_EQ(platform::ui::CaptionBand(*shortTab, 92, 52), 26) << "a one-line value leaves the upper half";
  // Two lines of 16 px text need more than the lower half of 50.
  EXPECT_DOUBLE_EQ(platform::ui::CaptionBand(*longLabel, 100, 50), platform::ui::CaptionHeight(*longLabel))
      << "the wrapped label's lines lost room to the caption";
}

// A list scrolled to its last row showed that row alone at its top over
// empty space, the rows above it hidden although they fit: the rows shown
// fill the list down to the last one.
TEST_F(LoaderTest, AListScrolledToItsLastRowShowsTheRowsAboveThatFit) {
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(523,
                     Control("<ListBox x:Name=\"L\" Width=\"200\" Height=\"130\" HorizontalAlignment=\"Left\""
                             " VerticalAlignment=\"Top\" ItemContainerStyle=\"{StaticResource ListBoxItemStyle1}\"/>"),
                     &control),
            S_OK)
      << LastLoadError();
  auto list = control->FindName<ListBox>(u"L");
  std::vector<Ref<ListBoxItem>> rows;
  for (int i = 0; i < 9; ++i) {
    rows.push_back(std::make_shared<ListBoxItem>());
    rows.back()->SetContent(u"row");
    ASSERT_EQ(list->AddItem(rows.back()), S_OK);
  }
  struct Case {
    int scrolledTo;
    int firstShown;  // three rows of 40 fit in 130
  } cases[] = {{8, 6}, {7, 6}, {6, 6}, {3, 3}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrolledTo);
    list->ScrollIntoView(rows[static_cast<std::size_t>(c.scrolledTo)]);
    platform::ui::UiGuard g(platform::ui::UiLock());
    platform::ui::LayoutTree(*control, {0, 0, 480, 272});
    const double top = list->Bounds().y;
    for (int i = 0; i < 9; ++i) {
      const auto r = rows[static_cast<std::size_t>(i)]->Bounds();
      const bool inside = r.y >= top - 0.5 && r.y + r.height <= top + 130.5;
      EXPECT_EQ(inside, i >= c.firstShown && i < c.firstShown + 3) << "row " << i << " at " << r.y - top;
    }
    EXPECT_EQ(rows[static_cast<std::size_t>(c.firstShown)]->Bounds().y, top);
  }
}

// An element takes its own size along a direction it is not stretched in,
// and its room along one it is; a set size (at least its minimum) is its own
// size; a row's margins keep the rows apart.
TEST_F(LoaderTest, EachDirectionOfABoxIsTheContentsOrTheRoomsAsItsAlignmentAsks) {
  Ref<TestControl> control;
  ASSERT_EQ(LoadText(524,
                     Control("<Grid Width=\"200\" Height=\"100\" HorizontalAlignment=\"Left\" VerticalAlignment=\"Top\">"
                             "<TextBlock x:Name=\"Own\" Text=\"ROW\" HorizontalAlignment=\"Left\""
                             " VerticalAlignment=\"Top\"/>"
                             "<TextBlock x:Name=\"Wide\" Text=\"ROW\" VerticalAlignment=\"Top\"/>"
                             "<TextBlock x:Name=\"Tall\" Text=\"ROW\" HorizontalAlignment=\"Left\"/>"
                             "<TextBlock x:Name=\"Corner\" Text=\"ROW\" HorizontalAlignment=\"Center\""
                             " VerticalAlignment=\"Bottom\"/>"
                             "<ListBox x:Name=\"L\" Margin=\"0,10,0,0\" VerticalAlignment=\"Top\">"
                             "<ListBoxItem Height=\"30\" Margin=\"0,5,0,5\" Content=\"one\"/>"
                             "<ListBoxItem Height=\"30\" Margin=\"0,5,0,5\" Content=\"two\"/></ListBox>"
                             "<StackPanel x:Name=\"Stack\" HorizontalAlignment=\"Right\" VerticalAlignment=\"Bottom\">"
                             "<Rectangle Width=\"60\" Height=\"20\"/>"
                             "<Rectangle Width=\"40\" Height=\"15\" MinHeight=\"25\"/></StackPanel>"
                             "</Grid>"),
                     &control),
            S_OK)
      << LastLoadError();
  platform::ui::UiGuard g(platform::ui::UiLock());
  platform::ui::LayoutTree(*control, {0, 0, 480, 272});
  const auto box = [&](const char16_t* name) { return control->FindName<platform::ui::Element>(name)->Bounds(); };
  const platform::ui::Rect own = box(u"Own");
  ASSERT_GT(own.width, 10);
  ASSERT_LT(own.width, 100);
  ASSERT_GT(own.height, 10);
  ASSERT_LT(own.height, 50);
  const struct {
    const char16_t* name;
    platform::ui::Rect expected;
  } cases[] = {
      {u"Wide", {0, 0, 200, own.height}},
      {u"Tall", {0, 0, own.width, 100}},
      {u"Corner", {(200 - own.width) / 2, 100 - own.height, own.width, own.height}},
      {u"L", {0, 10, 200, 80}},
      {u"Stack", {140, 55, 60, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.name));
    const platform::ui::Rect b = box(c.name);
    EXPECT_DOUBLE_EQ(b.x, c.expected.x);
    EXPECT_DOUBLE_EQ(b.y, c.expected.y);
    EXPECT_DOUBLE_EQ(b.width, c.expected.width);
    EXPECT_DOUBLE_EQ(b.height, c.expected.height);
  }
  auto list = control->FindName<ListBox>(u"L");
  EXPECT_DOUBLE_EQ(list->ItemAt(0)->Bounds().y, 15);
  EXPECT_DOUBLE_EQ(list->ItemAt(1)->Bounds().y, 55);
}

TEST_F(LoaderTest, AnItemContainerStyleMustBeAListItemStyle) {
  const std::pair<const char*, const char*> cases[] = {
      {"{StaticResource NoSuchStyle}", "unknown style key 'NoSuchStyle'"},
      {"{StaticResource NormalButton}", "not for ListBoxItem"},
      {"ListBoxItemStyle1", "want {StaticResource key}"},
  };
  std::uint16_t id = 530;
  for (auto [value, mention] : cases) {
    HResult hr = LoadText(id++, Control(std::string("<ListBox ItemContainerStyle=\"") + value + "\"/>"));
    EXPECT_TRUE(platform::Failed(hr)) << value;
    const std::string error = LastLoadError();
    EXPECT_NE(error.find("property 'ItemContainerStyle'"), std::string::npos) << error;
    EXPECT_NE(error.find(mention), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace uitest

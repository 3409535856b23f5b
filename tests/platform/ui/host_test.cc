// The visual host driven as a user would: touches, clicks, typing, window
// timers on the virtual clock, the hook seeing every message, device notices.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace uitest {
namespace {

using platform::S_OK;

struct Seen {
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::thread::id thread;
  std::uint32_t deviceType = 0;
  std::u16string deviceName;
};

class HostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Ref<UserControl> main;
    ASSERT_EQ(app_->CreateUserControl(kMainId, &main), S_OK);
    page_ = CreatePage();
    ASSERT_TRUE(page_);
    ASSERT_EQ(main->FindName<Grid>(u"HostGrid")->AddChild(page_), S_OK);
    HostParameters p;
    p.style = WS_VISIBLE;
    p.exStyle = WS_EX_TOPMOST;
    p.title = u"Kalvor";
    p.hook = &HostTest::Hook;
    p.hookContext = this;
    p.allowMultipleThreads = true;
    ASSERT_EQ(app_->CreateHost(p, main, &host_), S_OK);
    hwnd_ = host_->ContainerWindow();
  }
  void TearDown() override {
    host_.reset();
    page_.reset();
    UiTest::TearDown();
  }

  static bool Hook(void* context, WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t l,
                   std::intptr_t* result) {
    auto* self = static_cast<HostTest*>(context);
    Seen s{msg, w, l, std::this_thread::get_id(), 0, {}};
    if (msg == WM_DEVICECHANGE) {
      auto* bytes = reinterpret_cast<const unsigned char*>(l);
      std::memcpy(&s.deviceType, bytes + 4, 4);
      for (auto* c = reinterpret_cast<const char16_t*>(bytes + 12); *c; ++c) s.deviceName += *c;
    }
    std::lock_guard<std::mutex> g(self->seenMutex_);
    self->seen_.push_back(s);
    *result = 0;
    return self->handle_.count(msg) != 0;
  }
  std::vector<Seen> SeenOf(std::uint32_t msg) {
    std::lock_guard<std::mutex> g(seenMutex_);
    std::vector<Seen> out;
    for (auto& s : seen_) {
      if (s.msg == msg) out.push_back(s);
    }
    return out;
  }

  Ref<Page> page_;
  Ref<VisualHost> host_;
  WindowHandle hwnd_ = 0;
  std::mutex seenMutex_;
  std::vector<Seen> seen_;  // guarded by seenMutex_
  std::set<std::uint32_t> handle_;
};

// Logs an element's pointer and click events as "<event> <name>".
void Trace(const Ref<Element>& e, std::vector<std::string>* log) {
  auto add = [log](const char* what) {
    return [log, what](Element* s, const EventArgs&) {
      log->push_back(std::string(what) + " " + platform::WideToUtf8(s->Name()));
      return S_OK;
    };
  };
  e->PointerPressed().Add(Delegate::Make(log, add("down")));
  e->PointerReleased().Add(Delegate::Make(log, add("up")));
  if (auto b = std::dynamic_pointer_cast<ButtonBase>(e)) b->Click().Add(Delegate::Make(log, add("click")));
  if (auto r = std::dynamic_pointer_cast<RadioButton>(e)) {
    r->Checked().Add(Delegate::Make(log, add("checked")));
    r->Unchecked().Add(Delegate::Make(log, add("unchecked")));
  }
}

TEST_F(HostTest, HostIsCreatedWithItsWindowParameters) {
  EXPECT_EQ(host_->Parameters().style, WS_VISIBLE);
  EXPECT_EQ(host_->Parameters().exStyle, WS_EX_TOPMOST);
  EXPECT_EQ(host_->Parameters().title, u"Kalvor");
  Ref<VisualHost> again;
  ASSERT_EQ(app_->GetVisualHost(&again), S_OK);
  EXPECT_EQ(again, host_);
  Ref<VisualHost> second;
  EXPECT_EQ(app_->CreateHost(host_->Parameters(), page_, &second), platform::E_FAIL);
  Ref<Element> root;
  ASSERT_EQ(host_->GetRootElement(&root), S_OK);
  EXPECT_EQ(std::dynamic_pointer_cast<MainPage>(root)->FindName<Grid>(u"HostGrid")->ChildAt(0), page_);
  host_->InvalidateRect();
  EXPECT_EQ(host_->InvalidationCount(), 1u);
}

TEST_F(HostTest, UserClicksRaiseTheirEventsInOrder) {
  std::vector<std::string> log;
  auto enter = page_->FindName<Button>(u"Enter");
  auto tabB = page_->FindName<RadioButton>(u"TabB");
  Trace(enter, &log);
  Trace(tabB, &log);
  Trace(page_->FindName<RadioButton>(u"TabA"), &log);
  Trace(page_->FindName<Button>(u"Off"), &log);

  ASSERT_TRUE(host_->PostClick(enter));
  ASSERT_TRUE(host_->PostClick(tabB));
  host_->PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"down Enter", "click Enter", "up Enter", "down TabB",
                                           "unchecked TabA", "checked TabB", "click TabB", "up TabB"}));
  // The hook saw each touch first, at the element's centre.
  auto downs = SeenOf(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 2u);
  int x, y;
  host_->CentreOf(enter, &x, &y);
  EXPECT_EQ(downs[0].lParam, (y << 16) | x);
  EXPECT_EQ(FocusedElement(), tabB);

  // A disabled button takes no touch, by click or by tap.
  log.clear();
  EXPECT_FALSE(host_->PostClick(page_->FindName<Button>(u"Off")));
  host_->CentreOf(page_->FindName<Button>(u"Off"), &x, &y);
  host_->PostTap(x, y);
  // A tap through an overlay that takes no touches reaches the button below.
  auto under = page_->FindName<Button>(u"Under");
  Trace(under, &log);
  host_->CentreOf(under, &x, &y);
  host_->PostTap(x, y);
  host_->PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"down Under", "click Under", "up Under"}));

  // A touch the hook reports handled goes no further.
  log.clear();
  handle_.insert(WM_LBUTTONDOWN);
  host_->PostClick(enter);
  host_->PumpMessages();
  EXPECT_TRUE(log.empty());
}

TEST_F(HostTest, ReleasingOutsideTheButtonGivesNoClick) {
  std::vector<std::string> log;
  auto enter = page_->FindName<Button>(u"Enter");
  Trace(enter, &log);
  int x, y;
  host_->CentreOf(enter, &x, &y);
  PostMessage(hwnd_, WM_LBUTTONDOWN, 0, (y << 16) | x);
  host_->PumpMessages();
  EXPECT_TRUE(enter->IsPressed());
  PostMessage(hwnd_, WM_LBUTTONUP, 0, (5 << 16) | 470);
  host_->PumpMessages();
  EXPECT_FALSE(enter->IsPressed());
  EXPECT_EQ(log, (std::vector<std::string>{"down Enter", "up Enter"}));
}

TEST_F(HostTest, ListRowPointerDownRunsBeforeTheSelectionMoves) {
  auto list = page_->FindName<ListBox>(u"List");
  list->SetSelectedIndex(0);
  std::vector<int> seenByRow;
  auto row = list->ItemAt(2);
  row->PointerPressed().Add(Delegate::Make(&seenByRow, [&](Element*, const EventArgs&) {
    seenByRow.push_back(list->SelectedIndex());
    return S_OK;
  }));
  int changed = 0;
  list->SelectionChanged().Add(Delegate::Make(&changed, [&](Element*, const EventArgs&) {
    ++changed;
    return S_OK;
  }));
  int x, y;
  host_->CentreOf(row, &x, &y);
  host_->PostTap(x, y);
  host_->PumpMessages();
  EXPECT_EQ(seenByRow, std::vector<int>{0});
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(changed, 1);
  // The first row's text block takes the touch for its row.
  host_->CentreOf(list->ItemAt(0), &x, &y);
  host_->PostTap(x, y);
  host_->PumpMessages();
  EXPECT_EQ(list->SelectedIndex(), 0);
}

// A list box of ten 30 px rows in its 90 px: three shown at a time, the
// scroll bar on its right edge (x 176-199 of the list at x 0-199, y 180-269).
class ListScrollTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    list_ = page_->FindName<ListBox>(u"List");
    for (int i = 3; i < 10; ++i) {
      auto row = std::make_shared<ListBoxItem>();
      row->SetHeight(30);
      row->SetContent(platform::Utf8ToWide("row " + std::to_string(i)));
      ASSERT_EQ(list_->AddItem(row), S_OK);
    }
    for (std::size_t i = 0; i < list_->ItemCount(); ++i) {
      list_->ItemAt(i)->PointerPressed().Add(Delegate::Make(&pressed_, [this, i](Element*, const EventArgs&) {
        pressed_.push_back(static_cast<int>(i));
        return S_OK;
      }));
    }
    list_->UpdateLayout();
  }
  void Drag(int x0, int y0, int x1, int y1) {
    host_->PostTouch(x0, y0, true);
    for (int step = 1; step <= 4; ++step) host_->PostTouchMove(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
    host_->PostTouch(x1, y1, false);
    host_->PumpMessages();
  }
  void Tap(int x, int y) {
    host_->PostTap(x, y);
    host_->PumpMessages();
  }
  // The rows a touch reaches: those whose centre lies in the list's 90 px.
  std::vector<int> RowsInView() {
    std::vector<int> rows;
    for (std::size_t i = 0; i < list_->ItemCount(); ++i) {
      int x, y;
      host_->CentreOf(list_->ItemAt(i), &x, &y);
      if (y >= 180 && y < 270) rows.push_back(static_cast<int>(i));
    }
    return rows;
  }

  Ref<ListBox> list_;
  std::vector<int> pressed_;
};

TEST_F(ListScrollTest, ScrollIntoViewMovesTheListOnlyAsFarAsTheRowNeeds) {
  const struct {
    int from;  // the row brought to the top first
    int row;
    std::vector<int> shown;
  } cases[] = {
      {0, 1, {0, 1, 2}},  // shown already: stays
      {0, 5, {3, 4, 5}},  // below: comes to the bottom
      {0, 9, {7, 8, 9}},
      {6, 2, {2, 3, 4}},  // above: comes to the top
      {6, 7, {6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " to row " + std::to_string(c.row));
    list_->ScrollIntoView(list_->ItemAt(0));
    list_->ScrollIntoView(list_->ItemAt(static_cast<std::size_t>(c.from) + 2));
    list_->ScrollIntoView(list_->ItemAt(static_cast<std::size_t>(c.from)));
    ASSERT_EQ(list_->FirstVisibleIndex(), c.from);
    list_->ScrollIntoView(list_->ItemAt(static_cast<std::size_t>(c.row)));
    EXPECT_EQ(RowsInView(), c.shown);
  }
}

TEST_F(ListScrollTest, APressOnTheTrackPagesAndTheThumbDragsToEitherEnd) {
  // The thumb (three rows of ten) stands at the top: a press low on the
  // track pages down, one high on it pages back up.
  Tap(188, 265);
  EXPECT_EQ(RowsInView(), (std::vector<int>{3, 4, 5}));
  Tap(188, 182);
  EXPECT_EQ(RowsInView(), (std::vector<int>{0, 1, 2}));
  Drag(188, 190, 188, 269);
  EXPECT_EQ(RowsInView(), (std::vector<int>{7, 8, 9})) << "the thumb dragged to the bottom shows the last row";
  Drag(188, 260, 188, 180);
  EXPECT_EQ(RowsInView(), (std::vector<int>{0, 1, 2})) << "the thumb dragged to the top shows the first row";
  EXPECT_TRUE(pressed_.empty()) << "the bar pressed a row";
  EXPECT_EQ(list_->SelectedIndex(), -1);
}

TEST_F(ListScrollTest, ADragAcrossTheRowsPansThemAndAShortPressStillSelects) {
  // Up by two rows' height: the rows follow the finger, nothing is pressed.
  Drag(80, 260, 80, 200);
  EXPECT_EQ(RowsInView(), (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(pressed_.empty()) << "a drag pressed a row";
  EXPECT_EQ(list_->SelectedIndex(), -1) << "a drag selected a row";
  // A finger that wanders less than the slop presses the row it went down on.
  Drag(80, 255, 80, 259);
  EXPECT_EQ(pressed_, std::vector<int>{4});
  EXPECT_EQ(list_->SelectedIndex(), 4);
  // Far past either end the list stops at its first and last row.
  Drag(80, 265, 80, 0);
  EXPECT_EQ(RowsInView(), (std::vector<int>{7, 8, 9}));
  Tap(80, 255);
  EXPECT_EQ(list_->SelectedIndex(), 9) << "the last row was not reached";
  Drag(80, 185, 80, 270);
  Drag(80, 185, 80, 270);
  Drag(80, 185, 80, 270);
  EXPECT_EQ(RowsInView(), (std::vector<int>{0, 1, 2}));
  Tap(80, 195);
  EXPECT_EQ(list_->SelectedIndex(), 0) << "the first row was not reached";
}

TEST_F(ListScrollTest, TheRowsInViewAreDrawnInTheirPlaceAndTakeTouchesWhereverTheListStands) {
  // Each step moves the list or changes its rows; the screen drawn after it
  // shows the rows a touch reaches then, each text inside its row.
  const struct {
    const char* step;
    std::function<void()> run;
  } steps[] = {
      {"at the top", [] {}},
      {"a row scrolled in", [this] { list_->ScrollIntoView(list_->ItemAt(3)); }},
      {"at the end", [this] { list_->ScrollIntoView(list_->ItemAt(9)); }},
      {"a row put in above", [this] {
         auto row = std::make_shared<ListBoxItem>();
         row->SetHeight(30);
         row->SetContent(u"row new");
         ASSERT_EQ(list_->InsertItem(0, row), S_OK);
       }},
      {"panned to the top", [this] {
         for (int i = 0; i < 4; ++i) Drag(80, 185, 80, 270);
       }},
      {"the rows taller", [this] {
         for (std::size_t i = 0; i < list_->ItemCount(); ++i) list_->ItemAt(i)->SetHeight(45);
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.run();
    const std::vector<int> inView = RowsInView();
    ASSERT_FALSE(inView.empty());
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    std::vector<int> touchable;
    std::vector<std::string> texts;
    for (const auto& d : drawn) {
      for (std::size_t i = 0; i < list_->ItemCount(); ++i) {
        const Ref<ListBoxItem> row = list_->ItemAt(i);
        if (d.element != row.get() && d.element != row->ContentElement().get()) continue;
        if (d.what == platform::ui::DrawnItem::What::Touchable) {
          touchable.push_back(static_cast<int>(i));
          EXPECT_TRUE(d.reached) << "row " << i << " is drawn but a touch on it lands elsewhere";
        } else if (d.what == platform::ui::DrawnItem::What::Text) {
          texts.push_back(d.text);
          const platform::ui::Rect b = row->Bounds();
          EXPECT_TRUE(d.box.y >= b.y && d.box.y + d.box.height <= b.y + b.height)
              << "the text of row " << i << " lies outside its row";
        }
      }
    }
    std::vector<std::string> expected;
    for (int i : inView) expected.push_back(platform::WideToUtf8(list_->ItemAt(static_cast<std::size_t>(i))->ContentText()));
    EXPECT_EQ(touchable, inView);
    EXPECT_EQ(texts, expected);
    host_->PostTap(80, static_cast<int>(list_->ItemAt(static_cast<std::size_t>(inView.back()))->Bounds().y) + 10);
    host_->PumpMessages();
    EXPECT_EQ(list_->SelectedIndex(), inView.back()) << "the lowest row in view does not take a touch";
  }
}

// Rows of a name in large and small runs shrink together to what the
// longest needs: a row added out of view with a longer name shrinks the
// rows in view, and when scrolled to it is drawn at their size and whole.
TEST_F(ListScrollTest, RowsShrinkToTheirLongestNameInViewOrNot) {
  const auto namedRow = [](const std::u16string& name) {
    auto block = std::make_shared<TextBlock>();
    for (const auto& [text, size] : {std::pair{name, 20.0}, std::pair{std::u16string(u" R"), 14.0}}) {
      auto run = std::make_shared<platform::ui::Run>();
      run->SetText(text);
      run->SetFontSize(size);
      EXPECT_EQ(block->AddInline(run), S_OK);
    }
    auto row = std::make_shared<ListBoxItem>();
    row->SetHeight(30);
    EXPECT_EQ(row->SetContentElement(block), S_OK);
    return row;
  };
  list_->ClearItems();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(list_->AddItem(namedRow(u"ROW " + platform::Utf8ToWide(std::to_string(i)))), S_OK);
  // The sizes the rows' names are drawn at, by row, and whether each fit.
  const auto drawnSizes = [&] {
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    std::map<int, double> sizes;
    for (const auto& d : drawn) {
      for (std::size_t i = 0; i < list_->ItemCount(); ++i) {
        if (d.what != platform::ui::DrawnItem::What::Text || d.element != list_->ItemAt(i)->ContentElement().get()) continue;
        sizes[static_cast<int>(i)] = d.fit.size;
        EXPECT_FALSE(d.fit.ellipsized) << "row " << i << " is cut";
        EXPECT_LE(d.fit.ink.x + d.fit.ink.width, d.box.x + d.box.width + 0.5) << "row " << i << " runs out of its box";
      }
    }
    return sizes;
  };
  const std::map<int, double> whole = drawnSizes();
  ASSERT_EQ(whole.size(), 3u);
  for (const auto& [row, size] : whole) EXPECT_DOUBLE_EQ(size, 20) << "row " << row << " shrank with short names";

  ASSERT_EQ(list_->AddItem(namedRow(u"A CUSTOMER OF A LONG NAME")), S_OK);
  const std::map<int, double> shrunk = drawnSizes();
  ASSERT_EQ(shrunk.size(), 3u);
  const double shared = shrunk.begin()->second;
  EXPECT_LT(shared, 20) << "the rows in view did not shrink to the longer name out of view";
  for (const auto& [row, size] : shrunk) EXPECT_DOUBLE_EQ(size, shared) << "row " << row;

  Drag(80, 265, 80, 0);
  const std::map<int, double> atEnd = drawnSizes();
  ASSERT_EQ(atEnd.size(), 3u);
  EXPECT_EQ(atEnd.rbegin()->first, 10) << "the added row is not in view at the end";
  for (const auto& [row, size] : atEnd) EXPECT_DOUBLE_EQ(size, shared) << "row " << row << " after the scroll";
}

TEST_F(HostTest, AListThatShowsAllItsRowsTakesAPressAtOnce) {
  // Nothing to pan: the press reaches the row before the finger lifts.
  auto list = page_->FindName<ListBox>(u"List");
  int x, y;
  host_->CentreOf(list->ItemAt(1), &x, &y);
  host_->PostTouch(x, y, true);
  host_->PumpMessages();
  EXPECT_EQ(list->SelectedIndex(), 1);
  host_->PostTouch(x, y, false);
  host_->PumpMessages();
}

TEST_F(HostTest, KeyMessagesTypeIntoTheFocusedTextBox) {
  auto box = page_->FindName<TextBox>(u"Entry");
  ASSERT_TRUE(box->Focus());
  ClearInputLog();
  for (char16_t c : std::u16string(u"ABD")) PostCharacterToFocus(c);
  SendVirtualKey(VK_LEFT, false);
  SendVirtualKey(VK_LEFT, true);
  PostCharacterToFocus(u'C');
  SendVirtualKey(VK_RIGHT, false);
  SendVirtualKey(VK_BACK, false);
  host_->PumpMessages();
  EXPECT_EQ(box->Text(), u"ABC");
  EXPECT_EQ(box->SelectionStart(), 3);
  auto logged = InputLog();
  ASSERT_EQ(logged.size(), 8u);
  EXPECT_EQ(logged[3].msg, WM_KEYDOWN);
  EXPECT_EQ(logged[3].code, VK_LEFT);
  // The scan field of a synthesised key is 0.
  auto downs = SeenOf(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0);

  // A hook that handles WM_KEYDOWN keeps the keys from the box.
  handle_.insert(WM_KEYDOWN);
  SendVirtualKey(VK_BACK, false);
  host_->PumpMessages();
  EXPECT_EQ(box->Text(), u"ABC");

  // A collapsed box loses the focus; typing then goes nowhere.
  box->SetVisibility(Visibility::Collapsed);
  EXPECT_FALSE(FocusedElement());
  PostCharacterToFocus(u'Z');
  host_->PumpMessages();
  EXPECT_EQ(box->Text(), u"ABC");
}

// A text typed past its box's width ran out of the text box and the caret
// sat over a half-cut letter: the box scrolls by whole letters so that the
// end being typed is always in view, and the start comes back when the
// caret goes home.
TEST_F(HostTest, ATextBoxScrollsToKeepTheCaretInView) {
  auto box = page_->FindName<TextBox>(u"Entry");
  ASSERT_TRUE(box->Focus());
  const std::string full = "A COMMENT FAR LONGER THAN ITS BOX 0123456789";
  for (char c : full) PostCharacterToFocus(static_cast<char16_t>(c));
  host_->PumpMessages();
  struct Drawn {
    platform::draw::Box frame, ink;
    std::string text;
  };
  const auto drawnText = [&] {
    platform::draw::Canvas canvas(480, 272);
    std::vector<platform::ui::DrawnItem> drawn;
    platform::ui::DrawTree(host_->RootElement(), canvas, &drawn);
    platform::ui::DrawnItem bounds, text;
    for (const auto& d : drawn) {
      if (d.element != box.get()) continue;
      (d.what == platform::ui::DrawnItem::What::Touchable ? bounds : text) = d;
    }
    return Drawn{bounds.box, text.fit.ink, text.text};
  };
  const Drawn typed = drawnText();
  EXPECT_LE(typed.ink.x + typed.ink.width, typed.frame.x + typed.frame.width)
      << "the last letter typed runs out of the box";
  EXPECT_GE(typed.ink.x, typed.frame.x) << "a letter is cut at the box's left edge";
  ASSERT_LT(typed.text.size(), full.size()) << "the start did not scroll out";
  EXPECT_FALSE(typed.text.empty());
  EXPECT_EQ(full.substr(full.size() - typed.text.size()), typed.text)
      << "the box does not show the end being typed from a whole letter";
  box->Select(0, 0);
  const Drawn home = drawnText();
  EXPECT_GE(home.ink.x, home.frame.x) << "with the caret at the start the text starts in the box";
  EXPECT_EQ(home.text.rfind("A COMMENT", 0), 0u) << "with the caret at the start the box shows " << home.text;
}

// An element that a handler run after the static destructors collapses, as
// a thread that still runs while the process exits (a cursor's blink) does.
Ref<Element>* gCollapsedAtExit = nullptr;
void CollapseAtExit() { (*gCollapsedAtExit)->SetVisibility(Visibility::Collapsed); }

TEST(FocusAtExitTest, AnElementIsCollapsedAfterTheStaticDestructorsOnceTheFocusedBoxIsGone) {
  // A process of its own, in which the focus is first used below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Handlers run in the reverse order of their registration: this one,
        // registered before the focus is first used, runs after the focus's
        // own clean-up.
        gCollapsedAtExit = new Ref<Element>(std::make_shared<Grid>());
        std::atexit(&CollapseAtExit);
        auto box = std::make_shared<TextBox>();
        if (!box->Focus()) std::exit(2);
        // Only the focus still refers to the box.
        box.reset();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(HostTest, TheHookSeesEveryMessageKindOnTheUiThread) {
  PostMessage(hwnd_, WM_KEYDOWN, 0, 90 << 16);
  PostMessage(hwnd_, WM_KEYUP, 0, 18 << 16);
  PostMessage(hwnd_, 1022, 7, 0);
  PostMessage(hwnd_, WM_LBUTTONDOWN, 0, (204 << 16) | 404);
  host_->PostDeviceChange(true, u"COM6:");
  BroadcastSettingChange(20, 0);
  std::atomic<bool> posted{false};
  std::thread other([&] { posted = PostMessage(hwnd_, WM_USER + 1, 1, 2); });
  other.join();
  EXPECT_TRUE(posted);
  EXPECT_FALSE(PostMessage(hwnd_ + 1, WM_USER, 0, 0));
  host_->PumpMessages();

  std::lock_guard<std::mutex> g(seenMutex_);
  std::vector<std::uint32_t> order;
  for (auto& s : seen_) {
    order.push_back(s.msg);
    EXPECT_EQ(s.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{WM_KEYDOWN, WM_KEYUP, 1022, WM_LBUTTONDOWN, WM_DEVICECHANGE,
                                               WM_SETTINGCHANGE, WM_USER + 1}));
  EXPECT_EQ((seen_[0].lParam >> 16) & 0xFF, 90);
  EXPECT_EQ(seen_[3].lParam & 0xFFFF, 404);
  EXPECT_EQ(seen_[3].lParam >> 16, 204);
  EXPECT_EQ(seen_[4].wParam, DBT_DEVICEARRIVAL);
  EXPECT_EQ(seen_[4].deviceType, DBT_DEVTYP_PORT);
  EXPECT_EQ(seen_[4].deviceName, u"COM6:");
}

TEST_F(HostTest, WindowTimersFireOnTheUiThreadAndReplaceTheirInterval) {
  platform::VirtualClock clock;
  EXPECT_EQ(SetTimer(hwnd_, 1035, 300), 1035u);
  // Armed from another thread, as the key-poll thread does.
  std::thread([&] { SetTimer(hwnd_, 1032, 10000); }).join();
  clock.Advance(299);
  host_->PumpMessages();
  EXPECT_TRUE(SeenOf(WM_TIMER).empty());
  clock.Advance(1);
  host_->PumpMessages();
  ASSERT_EQ(SeenOf(WM_TIMER).size(), 1u);
  EXPECT_EQ(SeenOf(WM_TIMER)[0].wParam, 1035u);
  EXPECT_EQ(SeenOf(WM_TIMER)[0].thread, std::this_thread::get_id());

  // Setting a running id again replaces its interval and restarts it.
  SetTimer(hwnd_, 1035, 10);
  clock.Advance(10);
  host_->PumpMessages();
  EXPECT_EQ(SeenOf(WM_TIMER).size(), 2u);

  // While the UI thread is busy, one WM_TIMER per id waits at most.
  clock.Advance(1000);
  host_->PumpMessages();
  EXPECT_EQ(SeenOf(WM_TIMER).size(), 3u);

  // Killed from another thread: no more firings, a queued one is dropped.
  clock.Advance(10);
  std::thread([&] { KillTimer(hwnd_, 1035); }).join();
  EXPECT_TRUE(KillTimer(hwnd_, 4242));
  clock.Advance(100);
  host_->PumpMessages();
  EXPECT_EQ(SeenOf(WM_TIMER).size(), 3u);
  EXPECT_EQ(RunningTimers(hwnd_), std::vector<std::uintptr_t>{1032});
  clock.Advance(10000);
  host_->PumpMessages();
  ASSERT_EQ(SeenOf(WM_TIMER).size(), 4u);
  EXPECT_EQ(SeenOf(WM_TIMER)[3].wParam, 1032u);
}

TEST_F(HostTest, DeviceEntriesUnderDevArriveAsDeviceChange) {
  const std::string entry = platform::DevPath("DSK3");
  int fd = ::open(entry.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(host_->PumpUntil([&] { return !SeenOf(WM_DEVICECHANGE).empty(); }, 5000))
      << "no WM_DEVICECHANGE came for a new dev/DSK3 within 5 s";
  ::unlink(entry.c_str());
  ASSERT_TRUE(host_->PumpUntil([&] { return SeenOf(WM_DEVICECHANGE).size() >= 2; }, 5000))
      << "no WM_DEVICECHANGE came for the removal of dev/DSK3 within 5 s";
  auto seen = SeenOf(WM_DEVICECHANGE);
  EXPECT_EQ(seen[0].wParam, DBT_DEVICEARRIVAL);
  EXPECT_EQ(seen[0].deviceName, u"DSK3:");
  EXPECT_EQ(seen[0].deviceType, DBT_DEVTYP_PORT);
  EXPECT_EQ(seen[1].wParam, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(seen[1].deviceName, u"DSK3:");
}

TEST_F(HostTest, TheDialogLoopReturnsTheCloseCode) {
  std::uint32_t code = 0;
  std::thread closer([&] {
    PostMessage(hwnd_, 1022, 0, 0);
    host_->EndDialog(7);
  });
  EXPECT_EQ(host_->StartDialog(&code), S_OK);
  closer.join();
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(SeenOf(1022).size(), 1u);
  EXPECT_TRUE(host_->IsClosed());
  // Only the UI thread runs the loop.
  HResult other = S_OK;
  std::thread([&] { other = host_->StartDialog(&code); }).join();
  EXPECT_EQ(other, platform::E_FAIL);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(HostTest, ElementsTakeWritesFromEightThreadsWhileTheUiThreadDispatchesClicks) {
  auto enter = page_->FindName<Button>(u"Enter");
  auto value = page_->FindName<TextBlock>(u"Value");
  auto progress = page_->FindName<ProgressBar>(u"Progress");
  auto list = page_->FindName<ListBox>(u"List");
  auto limit = page_->FindName<Limit>(u"LimitB");
  auto entry = page_->FindName<TextBox>(u"Entry");
  std::atomic<int> clicks{0};
  std::atomic<int> checks{0};
  enter->Click().Add(Delegate::Make(&clicks, [&](Element*, const EventArgs&) {
    ++clicks;
    enter->SetContent(u"ENTER " + platform::Utf8ToWide(std::to_string(clicks.load())));
    return S_OK;
  }));
  for (auto n : {u"R1", u"R2", u"R3"}) {
    limit->FindName<RadioButton>(n)->Checked().Add(Delegate::Make(&checks, [&](Element*, const EventArgs&) {
      ++checks;
      return S_OK;
    }));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      const char16_t* radios[] = {u"R1", u"R2", u"R3"};
      for (int i = 0; !stop; ++i) {
        value->SetText(platform::Utf8ToWide(std::to_string(t * 100000 + i)));
        value->SetVisibility(i % 2 ? Visibility::Collapsed : Visibility::Visible);
        value->SetMargin({float(i % 7), 0, 0, 0});
        progress->SetValue(i % 25);
        entry->SetText(u"text");
        entry->Select(i % 5, 1);
        limit->FindName<RadioButton>(radios[(i + t) % 3])->SetIsChecked(true);
        if (t == 0 && i % 50 == 0) {
          auto row = std::make_shared<ListBoxItem>();
          row->SetContent(u"row");
          list->InsertItem(0, row);
          if (list->ItemCount() > 20) list->ClearItems();
        }
        (void)value->Text();
        (void)list->SelectedItem();
        (void)enter->Content();
      }
    });
  }
  constexpr int kClicks = 300;
  int posted = 0;
  bool done = host_->PumpUntil(
      [&] {
        if (posted < kClicks && host_->PostClick(enter)) ++posted;
        return clicks.load() == kClicks;
      },
      60000);
  stop = true;
  for (auto& w : writers) w.join();
  ASSERT_TRUE(done) << "only " << clicks.load() << " of " << kClicks << " clicks were dispatched within 60 s";
  EXPECT_EQ(enter->Content(), u"ENTER 300");
  EXPECT_GT(checks.load(), 0);
  int checked = 0;
  for (auto n : {u"R1", u"R2", u"R3"}) checked += limit->FindName<RadioButton>(n)->IsChecked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_LE(progress->Value(), 20);
}

}  // namespace
}  // namespace uitest

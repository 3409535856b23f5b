// The window layer: painting happens when it is asked for and before the
// call returns, keys become commands through the accelerator table, the
// bitmap and text land on the screen where the calls put them, and what is
// drawn can be read back from dev/draw.log and the screen image.
#include "platform/win/window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/draw/canvas.h"
#include "tests/support/temp_root.h"

namespace platform::win {
namespace {

using testing_support::TempRootTest;

// A picture whose every pixel tells its own place: red = column, green =
// row, blue 0x40.
std::string GradientPng(const std::string& dir, int w, int h) {
  draw::Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    // Colour channels run from 0 to 1, so dividing by 255 gives back the exact byte. Columns and
    // rows past 255 wrap: column 300 has red 44.
    for (int x = 0; x < w; ++x) c.FillRect({double(x), double(y), 1, 1}, {(x % 256) / 255.0, (y % 256) / 255.0, 0x40 / 255.0, 1});
  }
  const std::string path = dir + "/gradient.png";
  EXPECT_TRUE(c.WritePng(path));
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Recorder {
  std::vector<std::string> events;
  int paints = 0;
  // When set, the first paint asks for another one from inside itself.
  bool repaintInside = false;
};
// A window procedure is a plain function without access to the fixture, so it finds the running
// test's recorder here. SetUp must set this before a window is created.
Recorder* rec = nullptr;

LRESULT RecordingProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: rec->events.push_back("create"); return 0;
    case WM_PAINT: {
      // Kept in a local because a nested paint raises rec->paints before the outer one ends. The
      // outer paint must still log "paint 1 end", not 2.
      const int n = ++rec->paints;
      rec->events.push_back("paint " + std::to_string(n) + " begin");
      PaintStruct ps;
      BeginPaint(w, &ps);
      // Only the first paint repaints, which stops the nesting at one level.
      if (rec->repaintInside && n == 1) {
        InvalidateRect(GetActiveWindow());
        UpdateWindow(GetActiveWindow());
        rec->events.push_back("after nested update");
      }
      EndPaint(w, &ps);
      rec->events.push_back("paint " + std::to_string(n) + " end");
      return 0;
    }
    case WM_COMMAND: rec->events.push_back("command " + std::to_string(wp)); return 0;
    case WM_KEYDOWN: rec->events.push_back("key " + std::string(1, char(wp))); return 0;
    case WM_DESTROY:
      rec->events.push_back("destroy");
      // The 7 comes back as wParam of the message that ends the GetMessage loop.
      PostQuitMessage(7);
      return 0;
  }
  return DefWindowProc(w, msg, wp, lp);
}

class WindowTest : public TempRootTest {
 protected:
  void SetUp() override {
    // Window classes, windows and settings such as the screen size belong to the process, not to
    // the fixture, so each test starts and ends with a reset.
    Reset();
    rec = &recorder_;
    Resources r;
    r.program = "Tester";
    r.accelerators[2] = {{true, u'A', 40002}, {true, u'Q', 1}};
    // The bitmap is larger than the 480 by 272 screen, so a blit of it has to be clipped.
    r.bitmaps[129] = {GradientPng(root_, 488, 281), 24};
    // The size 125 by 55 is in dialog units, not pixels. With a base unit of 6 by 13 pixels it
    // becomes 125 * 6 / 4 = 187 and 55 * 13 / 8 = 89, both rounded down, which is what the dialog
    // test expects.
    r.dialogs[103] = {u"About Tester", 125, 55, u"MS Sans Serif", 8, 101, u"Tester Version 1.0"};
    SetResources(std::move(r));
  }
  void TearDown() override {
    // Runs while rec still points at the recorder, so a window message sent during the reset would
    // not meet a null pointer.
    Reset();
    rec = nullptr;
  }
  // Call this once per test: it registers the class TESTER, and a second registration of the same
  // name fails.
  HWND MakeMain() {
    WndClass wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.proc = RecordingProc;
    wc.className = u"TESTER";
    wc.whiteBrush = true;
    EXPECT_TRUE(RegisterClass(wc));
    return CreateWindowEx(0, u"TESTER", u"Tester", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
  }
  std::string DrawLog() { return testing_support::WithoutTimes(ReadFile(root_ + "/dev/draw.log")); }
  Recorder recorder_;
};

TEST_F(WindowTest, UpdateWindowPaintsAnInvalidWindowBeforeReturningAndAValidOneNotAtAll) {
  HWND w = MakeMain();
  ASSERT_NE(w, nullptr);
  // WM_CREATE arrives inside CreateWindowEx, but a new visible window is not painted until it is
  // updated.
  EXPECT_EQ(recorder_.events, std::vector<std::string>({"create"}));
  UpdateWindow(w);
  UpdateWindow(w);  // valid now: no second paint
  EXPECT_EQ(recorder_.events, std::vector<std::string>({"create", "paint 1 begin", "paint 1 end"}));
  InvalidateRect(w);
  UpdateWindow(w);
  EXPECT_EQ(recorder_.paints, 2);
}

TEST_F(WindowTest, ARepaintAskedInsideAPaintRunsANestedPaintAtOnce) {
  // UpdateWindow called from within paint 1 must run paint 2 to its end before it returns, hence
  // "after nested update" comes ahead of "paint 1 end".
  recorder_.repaintInside = true;
  HWND w = MakeMain();
  UpdateWindow(w);
  EXPECT_EQ(recorder_.events, std::vector<std::string>({"create", "paint 1 begin", "paint 2 begin", "paint 2 end",
                                                        "after nested update", "paint 1 end"}));
}

TEST_F(WindowTest, ARegisteredClassNameCannotBeRegisteredAgain) {
  WndClass wc;
  wc.proc = RecordingProc;
  wc.className = u"HHTaskBar";
  wc.windowExtraBytes = 8;
  wc.cursor = IDC_ARROW;
  // Clears any earlier error, so that the code read below comes from the registrations here.
  SetLastError(0);
  EXPECT_TRUE(RegisterClass(wc));
  EXPECT_FALSE(RegisterClass(wc));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(FindClass(u"HHTaskBar")->windowExtraBytes, 8);
}

TEST_F(WindowTest, DefaultWindowsCoverTheScreenAndCreationCanBeMadeToFail) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 272);
  HWND w = MakeMain();
  EXPECT_EQ(GetWindowRect(w), (Rect{0, 0, 480, 272}));
  EXPECT_TRUE(IsWindowVisible(w));
  HWND popup = CreateWindowEx(0, u"TESTER", u"", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                              GetSystemMetrics(SM_CYSCREEN));
  EXPECT_FALSE(IsWindowVisible(popup));
  // Makes just the next creation fail: the first call below returns null and the same call after
  // it succeeds.
  FailWindowCreation(1);
  EXPECT_EQ(CreateWindowEx(0, u"TESTER", u"", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(CreateWindowEx(0, u"TESTER", u"", WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(CreateWindowEx(0, u"NOCLASS", u"", WS_POPUP, 0, 0, 10, 10), nullptr);
  SetScreenSize(320, 240);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
}

TEST_F(WindowTest, KeysBecomeCommandsThroughAcceleratorTableTwoAndTheLoopEndsWithTheQuitCode) {
  HWND w = MakeMain();
  HACCEL table = LoadAccelerators(2);
  ASSERT_NE(table, nullptr);
  // Posted from another thread, as a test reaches a running loop.
  std::thread poster([w] {
    // A lower-case a matches the table's A and gives command 40002.
    PostKey(w, u'a', true);
    PostKey(w, u'Q', true);
    // The table entry for A has its flag set and this key does not, so it is not translated and
    // arrives as WM_KEYDOWN.
    PostKey(w, u'A', false);
    PostMessage(w, WM_COMMAND, 40001, 0);
  });
  // Waiting for the thread here means all four messages are queued, in a known order, before the
  // loop starts.
  poster.join();
  Msg m;
  int n = 0;
  while (GetMessage(&m)) {
    if (!TranslateAccelerator(m.hwnd, table, m)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
    // Every message counts, translated or not. Destroying the window after the fourth sends
    // WM_DESTROY, whose PostQuitMessage makes GetMessage return false.
    if (++n == 4) DestroyWindow(w);
  }
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(recorder_.events,
            std::vector<std::string>({"create", "command 40002", "command 1", "key A", "command 40001", "destroy"}));
}

TEST_F(WindowTest, ABlitAtMinusFiveRowsCutsTheTopOfTheBitmapAndTheScreenImageShowsIt) {
  HWND w = MakeMain();
  PaintStruct ps;
  HDC dc = BeginPaint(w, &ps);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = LoadBitmap(129);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(GetBitmapInfo(bmp).width, 488);
  EXPECT_EQ(GetBitmapInfo(bmp).height, 281);
  SelectBitmap(mem, bmp);
  // Screen row y shows bitmap row y + 5. Of the 281 rows 276 remain, enough to fill the 272 of the
  // screen.
  BitBlt(dc, 0, -5, 488, 281, mem, 0, 0);
  // The memory DC goes before the bitmap, since a bitmap must not be deleted while it is selected
  // into a DC.
  DeleteDC(mem);
  EndPaint(w, &ps);
  DeleteBitmap(bmp);
  auto shot = draw::Canvas::ReadPng(ScreenImagePath());
  ASSERT_NE(shot, nullptr) << "no screen image was written after the paint";
  EXPECT_EQ(ScreenImagePath(), root_ + "/dev/screen-Tester.png");
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {17, 3}, {479, 0}, {200, 266}, {479, 271}}) {
    // The expected colour is computed from the bitmap's own rule. For 479,271 red is 479 % 256 =
    // 223 and green is 276 % 256 = 20, which gives 0xDF1440.
    const std::uint32_t want = std::uint32_t(x % 256) << 16 | std::uint32_t((y + 5) % 256) << 8 | 0x40;
    EXPECT_EQ(shot->Pixel(x, y), want) << "screen pixel " << x << "," << y;
  }
  EXPECT_NE(DrawLog().find("Tester TESTER blit bitmap=129 x=0 y=-5 w=488 h=281\n"), std::string::npos) << DrawLog();
}

TEST_F(WindowTest, TextIsMeasuredFromAPointThenDrawnCentredOnItsOpaqueBackground) {
  HWND w = MakeMain();
  PaintStruct ps;
  HDC dc = BeginPaint(w, &ps);
  HFONT big = CreateFont(GetSystemFont(), 40);
  SelectFont(dc, big);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(102, 153, 255));
  SetBkMode(dc, OPAQUE);
  // An empty rectangle serves as a point: DT_CALCRECT draws nothing, keeps left and top, and moves
  // right and bottom out to fit the text.
  Rect r{205, 144, 205, 144};
  DrawText(dc, u"3/5", &r, DT_CALCRECT);
  EXPECT_EQ(r.left, 205);
  EXPECT_EQ(r.top, 144);
  EXPECT_GT(r.Width(), 40);
  EXPECT_GE(r.Height(), 40);
  DrawText(dc, u"3/5", &r, DT_CENTER);
  EndPaint(w, &ps);
  auto shot = draw::Canvas::ReadPng(ScreenImagePath());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->Pixel(r.left, r.top), 0x6699FFu);
  // Right and bottom lie just outside the rectangle, so its last pixel is one less in each
  // direction.
  EXPECT_EQ(shot->Pixel(r.right - 1, r.bottom - 1), 0x6699FFu);
  EXPECT_EQ(shot->Pixel(r.left - 1, r.top), 0xFFFFFFu);  // the white class brush outside
  int white = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) white += shot->Pixel(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 20) << "the white text left no ink in its box";
  const std::string line = "Tester TESTER text \"3/5\" rect=205,144," + std::to_string(r.right) + "," +
                           std::to_string(r.bottom) + " fg=FFFFFF bg=6699FF opaque\n";
  EXPECT_NE(DrawLog().find(line), std::string::npos) << DrawLog();
}

// Set before each DialogBox call, because AboutProc has no other way to learn how this run should
// end.
std::uint32_t endWith = 0;
Rect dialogRect;
LRESULT AboutProc(HWND d, std::uint32_t msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    const Rect p = GetWindowRect(GetParent(d)), me = GetWindowRect(d);
    // Centres the dialog over its parent; max keeps it from starting left of or above a parent
    // smaller than itself. Here x is (480 - 187) / 2 = 146 and y is (272 - 89) / 2 = 91.
    const int x = std::max(p.left, p.left + (p.Width() - me.Width()) / 2);
    const int y = std::max(p.top, p.top + (p.Height() - me.Height()) / 2);
    MoveWindow(d, x, y, me.Width(), me.Height());
    dialogRect = GetWindowRect(d);
    // Posted rather than handled here, so the message is taken up by the dialog's own loop after
    // initialisation returns.
    PostMessage(d, endWith == WM_CLOSE ? WM_CLOSE : WM_COMMAND, endWith == WM_CLOSE ? 0 : endWith, 0);
    return 1;
  }
  if (msg == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
    EndDialog(d, static_cast<std::intptr_t>(wp));
    return 1;
  }
  // WM_CLOSE also ends up here unhandled. The default dialog handling turns it into IDCANCEL,
  // which is why the close case expects that result.
  return 0;
}

TEST_F(WindowTest, TheModalDialogRunsItsOwnLoopUntilOkCancelOrClose) {
  HWND w = MakeMain();
  const struct {
    std::uint32_t end;
    std::intptr_t result;
  } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}, {WM_CLOSE, IDCANCEL}};
  for (const auto& c : cases) {
    endWith = c.end;
    EXPECT_EQ(DialogBox(103, w, AboutProc), c.result) << "ended with " << c.end;
    EXPECT_EQ(GetOpenDialog(), nullptr);
    EXPECT_EQ(dialogRect.Width(), 187);
    EXPECT_EQ(dialogRect.Height(), 89);
    EXPECT_EQ(dialogRect.left, (480 - 187) / 2);
    EXPECT_EQ(dialogRect.top, (272 - 89) / 2);
  }
  // A missing dialog template gives -1, which differs from both button results, and leaves the
  // owner window alive.
  EXPECT_EQ(DialogBox(999, w, AboutProc), -1);
  EXPECT_TRUE(IsWindow(w));
}

}  // namespace
}  // namespace platform::win

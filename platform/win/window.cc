/*
 * Runs a small window system inside one process, with procedures called synchronously and drawing
 * gathered on one canvas that is saved as an image. PostMessage queues, GetMessage takes, and
 * DispatchMessage hands over to SendMessage, which calls the procedure directly. UpdateWindow
 * sends WM_PAINT the same way: BeginPaint gives a device context, BitBlt and DrawText draw through
 * it, and EndPaint frees it and writes the image. DialogBox nests a second loop in this path. The
 * queue has its mutex; the windows, contexts and resources sit unlocked in one State and belong to
 * the UI thread.
 */
#include "platform/win/window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/draw/window.h"

namespace platform::win {

// Destroying a window sets a flag and keeps the object in State::windows until Reset, so a
// procedure still running for it, or a caller holding its handle, does not touch freed memory.
struct Window {
  WndClass cls;
  std::u16string title;
  std::uint32_t style = 0;
  Rect rect;
  HWND parent = nullptr;
  bool visible = false;
  // Starts true so that the first UpdateWindow of a visible window paints it.
  bool invalid = true;
  bool destroyed = false;
  std::vector<unsigned char> extra;
  DLGPROC dlgProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
};

// LoadBitmap makes these and gives up when the PNG cannot be decoded, so `picture` is set in each
// bitmap it returns; GetBitmapInfo and BitBlt rely on that.
struct Bitmap {
  int id = 0;
  int bitsPerPixel = 24;
  std::unique_ptr<draw::Picture> picture;
};

struct Font {
  int height = 13;
};

struct Dc {
  HWND window = nullptr;  // null: a memory DC
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  std::uint32_t textColor = 0;
  std::uint32_t bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
};

namespace {

constexpr char16_t kDialogClass[] = u"#32770";

// The lists own their objects through unique_ptr, and a handle is the raw pointer, so handles stay
// valid while the lists grow or lose other entries.
struct State {
  Resources resources;
  std::map<std::u16string, WndClass> classes;
  std::list<std::unique_ptr<Window>> windows;
  std::list<std::unique_ptr<Dc>> dcs;
  std::list<std::unique_ptr<Font>> fonts;
  int screenWidth = 480, screenHeight = 272;
  std::unique_ptr<draw::Canvas> screen;
  std::unique_ptr<draw::Window> display;
  bool displayTried = false;
  int failCreations = 0;
  // Creations still let through before failCreations starts to count down.
  int failAfter = 0;
  HWND openDialog = nullptr;
  Font systemFont{13};
};

State& S() {
  static State* s = new State;
  return *s;
}

// The queue is the one part other threads touch.
std::mutex queueMutex;
std::condition_variable queueCv;
std::deque<Msg> queue;
bool quitPosted = false;
int quitCode = 0;

// Each thread has its own value, so a failure on one thread does not overwrite the code another is
// about to read.
thread_local std::uint32_t lastError = 0;

draw::Canvas& Screen() {
  State& s = S();
  // A changed screen size replaces the canvas at its next use: earlier pixels are gone, and a
  // reference obtained before the change must not be kept.
  if (!s.screen || s.screen->Width() != s.screenWidth || s.screen->Height() != s.screenHeight) {
    s.screen = std::make_unique<draw::Canvas>(s.screenWidth, s.screenHeight);
  }
  return *s.screen;
}

// Red is in the lowest byte and blue in the third, the layout RGB() builds: 0x0000FF is pure red.
draw::Colour FromColorref(std::uint32_t c) {
  return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, 1};
}

// Prints red first although it is the low byte: RGB(255, 128, 0) is 0x0080FF and prints as
// "FF8000".
std::string Hex(std::uint32_t colorref) {
  return Format("%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Compares addresses before reading through the handle, so a pointer that is no longer in the list
// is rejected without being dereferenced.
bool Alive(HWND w) {
  if (!w) return false;
  for (auto& p : S().windows) {
    if (p.get() == w) return !w->destroyed;
  }
  return false;
}

void LogDraw(HWND w, const std::string& what) {
  std::string line = Format("%llu ", static_cast<unsigned long long>(LogTimeMs())) + S().resources.program + " " +
                     WideToUtf8(w ? w->cls.className : u"-") + " " + what + "\n";
  const int fd = OpenDevFile("draw.log", O_WRONLY | O_APPEND | O_CREAT);
  if (fd >= 0) {
    // One write per line keeps lines whole between processes.
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
  }
}

void WriteScreen() {
  const std::string path = ScreenImagePath();
  const std::string tmp = path + ".tmp";
  // The rename happens after a complete write, so a failed PNG leaves the previous image in place.
  if (Screen().WritePng(tmp)) std::rename(tmp.c_str(), path.c_str());
  State& s = S();
  const char* show = std::getenv("KALVOR_SHOW_WINDOW");
  if (show && std::string(show) == "1" && draw::DisplayAvailable()) {
    // Opening is attempted once, so a display that fails to open is not tried again at each paint.
    if (!s.displayTried) {
      s.displayTried = true;
      std::string why;
      s.display = draw::Window::Open(s.resources.program, s.screenWidth, s.screenHeight, &why);
    }
    if (s.display) s.display->Show(Screen());
  }
}

// An open dialog wins over everything else; otherwise the most recently created visible window is
// chosen, because creation appends to the list.
HWND TopVisible() {
  State& s = S();
  if (Alive(s.openDialog)) return s.openDialog;
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
    if (!(*it)->destroyed && (*it)->visible) return it->get();
  }
  return nullptr;
}

// A zero answer from the dialog procedure counts as "not handled" and triggers the fallbacks.
// While the window is being created dlgProc is still null, so WM_CREATE answers 0 and creation
// goes on.
LRESULT DialogWndProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  LRESULT r = w->dlgProc ? w->dlgProc(w, msg, wp, lp) : 0;
  if (!r && msg == WM_CLOSE && w->dlgProc) return w->dlgProc(w, WM_COMMAND, IDCANCEL, 0);
  if (!r && msg == WM_PAINT) return DefWindowProc(w, msg, wp, lp);
  return r;
}

}  // namespace

void SetResources(Resources resources) { S().resources = std::move(resources); }
const Resources& GetResources() { return S().resources; }

std::u16string LoadString(int id) {
  auto it = S().resources.strings.find(id);
  return it == S().resources.strings.end() ? std::u16string() : it->second;
}

// Multiplies before dividing, so the fraction is cut off once at the end: 125 * 6 / 4 is 187,
// whereas dividing first would give 186.
Rect DialogUnitsToPixels(int widthDu, int heightDu) { return {0, 0, widthDu * 6 / 4, heightDu * 13 / 8}; }

std::uint32_t GetLastError() { return lastError; }
void SetLastError(std::uint32_t code) { lastError = code; }

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return S().screenWidth;
  if (index == SM_CYSCREEN) return S().screenHeight;
  return 0;
}

void SetScreenSize(int width, int height) {
  S().screenWidth = width;
  S().screenHeight = height;
}

bool RegisterClass(const WndClass& wc) {
  State& s = S();
  // An empty name and the built-in dialog class name are refused with the same error as a
  // duplicate.
  if (wc.className.empty() || s.classes.count(wc.className) || wc.className == kDialogClass) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return false;
  }
  s.classes[wc.className] = wc;
  return true;
}

// The pointer refers into the class map. Later registrations leave it valid, but Reset ends it.
const WndClass* FindClass(std::u16string_view className) {
  auto it = S().classes.find(std::u16string(className));
  return it == S().classes.end() ? nullptr : &it->second;
}

void FailWindowCreation(int count, int after) {
  S().failCreations = count;
  S().failAfter = after;
}

HWND CreateWindowEx(std::uint32_t, std::u16string_view className, std::u16string_view title, std::uint32_t style,
                    int x, int y, int width, int height, HWND parent) {
  State& s = S();
  WndClass cls;
  if (className == kDialogClass) {
    cls.className = kDialogClass;
    cls.proc = DialogWndProc;
  } else if (const WndClass* c = FindClass(className)) {
    cls = *c;
  } else {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // With FailWindowCreation(1, 2), two creations pass while failAfter drops to 0, the third fails
  // and the fourth passes. This follows the class lookup, so a call with an unknown class uses up
  // neither count; dialogs do count.
  if (s.failCreations > 0 && s.failAfter > 0) {
    --s.failAfter;
  } else if (s.failCreations > 0) {
    --s.failCreations;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->cls = cls;
  w->title = std::u16string(title);
  w->style = style;
  // A default x decides for both coordinates, and the y passed in is ignored. Width does the same
  // for height below.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = s.screenWidth;
    height = s.screenHeight;
  }
  w->rect = {x, y, x + width, y + height};
  w->parent = parent;
  w->visible = (style & WS_VISIBLE) != 0;
  w->extra.assign(std::max(0, cls.windowExtraBytes), 0);
  HWND h = w.get();
  // Listed before WM_CREATE is sent, because calls the procedure makes with its new handle go
  // through Alive, which searches this list.
  s.windows.push_back(std::move(w));
  // An answer of -1 vetoes the window. It is marked destroyed without receiving WM_DESTROY.
  if (h->cls.proc && h->cls.proc(h, WM_CREATE, 0, 0) == -1) {
    h->destroyed = true;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return h;
}

// Answers whether the window was visible before, not whether the call succeeded. Going from hidden
// to visible asks for a repaint; showing an already visible window does not.
bool ShowWindow(HWND w, int show) {
  if (!Alive(w)) return false;
  const bool was = w->visible;
  w->visible = show != SW_HIDE;
  if (w->visible && !was) w->invalid = true;
  return was;
}

bool IsWindowVisible(HWND w) { return Alive(w) && w->visible; }

bool InvalidateRect(HWND w) {
  if (!Alive(w)) return false;
  w->invalid = true;
  return true;
}

bool UpdateWindow(HWND w) {
  if (!Alive(w)) return false;
  // BeginPaint clears `invalid`, so a procedure that handles WM_PAINT without calling it is sent
  // WM_PAINT again by the next UpdateWindow.
  if (w->invalid && w->visible) SendMessage(w, WM_PAINT, 0, 0);
  return true;
}

bool DestroyWindow(HWND w) {
  if (!Alive(w)) return false;
  // Children go first, each with its own children before it. List iterators stay valid if a
  // WM_DESTROY handler creates a window during this walk.
  for (auto& p : S().windows) {
    if (p->parent == w && !p->destroyed) DestroyWindow(p.get());
  }
  // Sent before the flag is set, because SendMessage ignores destroyed windows and the procedure
  // would miss its last message.
  SendMessage(w, WM_DESTROY, 0, 0);
  w->destroyed = true;
  w->visible = false;
  return true;
}

bool IsWindow(HWND w) { return Alive(w); }
HWND GetActiveWindow() { return TopVisible(); }
Rect GetWindowRect(HWND w) { return Alive(w) ? w->rect : Rect{}; }

bool MoveWindow(HWND w, int x, int y, int width, int height) {
  if (!Alive(w)) return false;
  w->rect = {x, y, x + width, y + height};
  return true;
}

std::u16string GetWindowText(HWND w) { return Alive(w) ? w->title : std::u16string(); }
std::u16string GetClassName(HWND w) { return Alive(w) ? w->cls.className : std::u16string(); }
HWND GetParent(HWND w) { return Alive(w) ? w->parent : nullptr; }
std::uint32_t GetWindowStyle(HWND w) { return Alive(w) ? w->style : 0; }

// Runs the procedure on the caller's stack without using the queue. A dead window or a missing
// procedure answers 0, the same value as an ordinary "handled" result.
LRESULT SendMessage(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  if (!Alive(w) || !w->cls.proc) return 0;
  return w->cls.proc(w, msg, wp, lp);
}

LRESULT DefWindowProc(HWND w, std::uint32_t msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_PAINT: {
      // The empty begin and end pair still matters: it clears `invalid`, fills a white background
      // where the class has one, and writes the screen image.
      PaintStruct ps;
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(w); return 0;
    default: return 0;
  }
}

bool PostMessage(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    // The handle is not checked here, since the window list belongs to the UI thread. A message
    // for a window destroyed in the meantime is dropped in SendMessage.
    queue.push_back({w, msg, wp, lp});
    NotifyWaiters(queueCv);
  }
  return true;
}

bool PostKey(HWND w, char16_t key, bool ctrl) { return PostMessage(w, WM_KEYDOWN, key, ctrl ? 1 : 0); }

void PostQuitMessage(int code) {
  std::lock_guard<std::mutex> lock(queueMutex);
  quitPosted = true;
  quitCode = code;
  NotifyWaiters(queueCv);
}

bool GetMessage(Msg* msg) {
  std::unique_lock<std::mutex> lock(queueMutex);
  WaitUntil(lock, queueCv, UINT64_MAX, [] { return !queue.empty() || quitPosted; });
  // Queued messages are delivered before a pending quit, even those posted after PostQuitMessage.
  if (!queue.empty()) {
    *msg = queue.front();
    queue.pop_front();
    lock.unlock();
    // Stays null when no window is visible, and dispatching the message then does nothing.
    if (!msg->hwnd) msg->hwnd = TopVisible();
    return true;
  }
  // The quit request is used up by the one call that reports it, so a nested loop that receives it
  // has to post it again for the loop outside.
  quitPosted = false;
  *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0};
  return false;
}

HACCEL LoadAccelerators(int id) {
  auto it = S().resources.accelerators.find(id);
  return it == S().resources.accelerators.end() ? nullptr : &it->second;
}

bool TranslateAccelerator(HWND w, HACCEL table, const Msg& msg) {
  if (!table || msg.message != WM_KEYDOWN || !Alive(w)) return false;
  // Table keys are upper-case, so a posted 's' with Ctrl matches a Ctrl+S entry. The Ctrl state
  // must agree both ways: an entry without Ctrl does not match while Ctrl is held.
  const char16_t key = static_cast<char16_t>(std::toupper(static_cast<int>(msg.wParam)));
  for (const Accel& a : *table) {
    if (a.key == key && a.ctrl == ((msg.lParam & 1) != 0)) {
      SendMessage(w, WM_COMMAND, a.command, 0);
      return true;
    }
  }
  return false;
}

// Derives no WM_CHAR from a key press; a procedure sees the WM_KEYDOWN itself.
bool TranslateMessage(const Msg&) { return false; }

LRESULT DispatchMessage(const Msg& msg) { return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam); }

namespace {

// Draws an open dialog over what the screen shows: a grey face in a black
// frame, the title on a dark bar, the text centred below. The pixels under
// it are kept (as a picture) and put back when it closes, as a shell that
// saves the bits under its dialogs does, so closing costs its owner no
// repaint.
std::unique_ptr<draw::Picture> DrawDialog(HWND d, const DialogTemplate& t) {
  draw::Canvas& c = Screen();
  const std::string under = ScreenImagePath() + ".under";
  // The whole screen is copied by way of a temporary PNG. If writing or reading it fails, the
  // result is null and closing the dialog leaves its pixels on the screen.
  std::unique_ptr<draw::Picture> kept = c.WritePng(under) ? draw::Picture::FromPngFile(under) : nullptr;
  std::remove(under.c_str());
  const Rect& at = d->rect;
  const draw::Box face{double(at.left), double(at.top), double(at.Width()), double(at.Height())};
  constexpr double kBar = 18;
  // A one-pixel black frame around the face, filled rather than stroked so
  // that it covers the edge pixels exactly.
  c.FillRect(face, draw::Colour::Argb(0xFF000000u));
  // Inset by one pixel on each side, so the black fill below shows as the frame: a 187 pixel wide
  // dialog gets a 185 pixel face.
  c.FillRect({face.x + 1, face.y + 1, face.width - 2, face.height - 2}, draw::Colour::Argb(0xFFD4D0C8u));
  c.FillRect({face.x + 1, face.y + 1, face.width - 2, kBar}, draw::Colour::Argb(0xFF0A246Au));
  draw::TextStyle title;
  title.size = 13;
  title.colour = draw::Colour::Argb(0xFFFFFFFFu);
  title.valign = draw::VAlign::Center;
  c.Text({face.x + 4, face.y, face.width - 8, kBar}, WideToUtf8(t.title), title);
  draw::TextStyle text = title;
  text.colour = draw::Colour::Argb(0xFF000000u);
  text.align = draw::Align::Center;
  c.Text({face.x, face.y + kBar, face.width, face.height - kBar}, WideToUtf8(t.text), text);
  WriteScreen();
  return kept;
}

void RestoreUnderDialog(const Rect& at, const draw::Picture* kept) {
  if (!kept) return;
  draw::Canvas& c = Screen();
  // The kept picture covers the whole screen, so the clip limits the restoration to the dialog's
  // box; anything drawn elsewhere while the dialog was open survives.
  c.PushClip({double(at.left), double(at.top), double(at.Width()), double(at.Height())});
  c.Image({0, 0, double(kept->Width()), double(kept->Height())}, *kept, draw::Stretch::None);
  c.PopClip();
  WriteScreen();
}

}  // namespace

std::intptr_t DialogBox(int id, HWND parent, DLGPROC proc) {
  State& s = S();
  auto it = s.resources.dialogs.find(id);
  if (it == s.resources.dialogs.end()) return -1;
  const Rect size = DialogUnitsToPixels(it->second.widthDu, it->second.heightDu);
  HWND d = CreateWindowEx(0, kDialogClass, it->second.title, WS_POPUP | WS_VISIBLE, 0, 0, size.Width(),
                          size.Height(), parent);
  if (!d) return -1;
  // Set after creation, so WM_CREATE does not reach the program's procedure and WM_INITDIALOG is
  // the first message it gets.
  d->dlgProc = proc;
  // Remembered so that a dialog opened from another dialog gives the active place back when it
  // closes.
  HWND previous = s.openDialog;
  s.openDialog = d;
  SendMessage(d, WM_INITDIALOG, 0, 0);
  // Read after WM_INITDIALOG because the procedure may move the dialog there, as
  // CenteredInfoDialogProc does. The copy also fixes the box that is restored at the end, whatever
  // happens to the window later.
  const Rect at = d->rect;
  const std::unique_ptr<draw::Picture> kept = DrawDialog(d, it->second);
  LogDraw(d, Format("dialog %d \"", id) + WideToUtf8(it->second.title) + "\" \"" + WideToUtf8(it->second.text) +
                 Format("\" rect=%d,%d,%d,%d", at.left, at.top, at.right, at.bottom));
  Msg m;
  // The flag is checked before waiting, so a dialog ended during WM_INITDIALOG does not block. The
  // loop dispatches messages for other windows too, and applies no accelerators.
  while (!d->dialogEnded) {
    if (!GetMessage(&m)) {
      // Posts the quit again with its code, since GetMessage has consumed it and the program's
      // main loop must still see it. The dialog then answers its dialogResult, 0 if EndDialog was
      // not called.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    DispatchMessage(m);
  }
  const std::intptr_t result = d->dialogResult;
  // Put back before the window is destroyed, so a WM_DESTROY handler already sees the earlier
  // dialog, or none, as the open one.
  s.openDialog = previous;
  DestroyWindow(d);
  RestoreUnderDialog(at, kept.get());
  return result;
}

// Records the result and returns at once; DialogBox destroys the window after the current message
// is done, so the procedure can go on using its handle.
bool EndDialog(HWND dialog, std::intptr_t result) {
  if (!Alive(dialog) || dialog->cls.className != kDialogClass) return false;
  dialog->dialogEnded = true;
  dialog->dialogResult = result;
  return true;
}

bool RegisterMainWindowClass(const std::u16string& className, WNDPROC proc) {
  WndClass wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.proc = proc;
  wc.icon = 101;
  wc.whiteBrush = true;
  wc.className = className;
  return RegisterClass(wc);
}

HWND CreateMainWindow(WNDPROC proc, int show) {
  const std::u16string title = LoadString(1), className = LoadString(2);
  if (!RegisterMainWindowClass(className, proc)) return nullptr;
  // Created already visible, so ShowWindow with SW_SHOW changes nothing; the paint in UpdateWindow
  // comes from the initial `invalid` flag.
  HWND w = CreateWindowEx(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT);
  if (!w) return nullptr;
  ShowWindow(w, show);
  UpdateWindow(w);
  return w;
}

int RunMainLoop(HACCEL accelerators) {
  Msg m;
  while (GetMessage(&m)) {
    if (!TranslateAccelerator(m.hwnd, accelerators, m)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  // GetMessage filled `m` with WM_QUIT before answering false, so wParam holds the code given to
  // PostQuitMessage.
  return static_cast<int>(m.wParam);
}

LRESULT CenteredInfoDialogProc(HWND d, std::uint32_t msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    const Rect parent = GetWindowRect(GetParent(d)), me = GetWindowRect(d);
    // A 187 x 89 dialog over a 480 x 272 parent at the origin lands at (146, 91). A dialog larger
    // than its parent would get a smaller coordinate than the parent's, which the two checks below
    // raise to the parent's corner.
    int x = parent.left + (parent.Width() - me.Width()) / 2;
    int y = parent.top + (parent.Height() - me.Height()) / 2;
    if (x < parent.left) x = parent.left;
    if (y < parent.top) y = parent.top;
    MoveWindow(d, x, y, me.Width(), me.Height());
    return 1;
  }
  // The command id is in the low 16 bits of wParam, so the higher bits are masked off before
  // comparing.
  if (msg == WM_COMMAND && ((wp & 0xFFFF) == IDOK || (wp & 0xFFFF) == IDCANCEL)) {
    EndDialog(d, static_cast<std::intptr_t>(wp & 0xFFFF));
    return 1;
  }
  if (msg == WM_CLOSE) {
    EndDialog(d, IDCANCEL);
    return 1;
  }
  return 0;
}

HWND GetOpenDialog() { return Alive(S().openDialog) ? S().openDialog : nullptr; }

HDC BeginPaint(HWND w, PaintStruct* ps) {
  if (!Alive(w)) return nullptr;
  // Cleared before any drawing, so an InvalidateRect made during the paint is kept and leads to
  // another one.
  w->invalid = false;
  auto dc = std::make_unique<Dc>();
  dc->window = w;
  dc->font = &S().systemFont;
  HDC h = dc.get();
  S().dcs.push_back(std::move(dc));
  // Without the white brush the old pixels stay under whatever the procedure draws.
  if (w->cls.whiteBrush) {
    Screen().FillRect({double(w->rect.left), double(w->rect.top), double(w->rect.Width()), double(w->rect.Height())},
                      {1, 1, 1, 1});
  }
  if (ps) {
    ps->hdc = h;
    // Relative to the window, so it starts at (0, 0), and it covers the whole window because no
    // smaller update area is tracked.
    ps->paint = {0, 0, w->rect.Width(), w->rect.Height()};
  }
  return h;
}

bool EndPaint(HWND w, PaintStruct* ps) {
  // The context is freed even if the window was destroyed while painting; the image is not written
  // in that case.
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  if (!Alive(w)) return false;
  WriteScreen();
  return true;
}

HBITMAP LoadBitmap(int id) {
  auto it = S().resources.bitmaps.find(id);
  if (it == S().resources.bitmaps.end()) return nullptr;
  auto picture = draw::Picture::FromPng(it->second.png);
  if (!picture) return nullptr;
  // Not listed in State, so the caller owns the bitmap and must pass it to DeleteBitmap; Reset
  // does not free it.
  auto* b = new Bitmap;
  b->id = id;
  b->bitsPerPixel = it->second.bitsPerPixel;
  b->picture = std::move(picture);
  return b;
}

bool DeleteBitmap(HBITMAP b) {
  delete b;
  return b != nullptr;
}

BitmapInfo GetBitmapInfo(HBITMAP b) {
  if (!b) return {};
  return {b->picture->Width(), b->picture->Height(), b->bitsPerPixel};
}

// The new context has no window. It can serve as a BitBlt source or measure text with DT_CALCRECT,
// but drawing to it is refused because Alive fails on null.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Dc>();
  dc->font = &S().systemFont;
  HDC h = dc.get();
  S().dcs.push_back(std::move(dc));
  return h;
}

bool DeleteDC(HDC dc) {
  auto& dcs = S().dcs;
  auto it = std::find_if(dcs.begin(), dcs.end(), [dc](auto& p) { return p.get() == dc; });
  if (it == dcs.end()) return false;
  dcs.erase(it);
  return true;
}

// The context borrows the bitmap, which must therefore outlive its use there. The previous
// selection is returned so that the caller can put it back.
HBITMAP SelectBitmap(HDC dc, HBITMAP b) {
  if (!dc) return nullptr;
  HBITMAP old = dc->bitmap;
  dc->bitmap = b;
  return old;
}

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy) {
  if (!dst || !src || !src->bitmap || !Alive(dst->window)) return false;
  const Rect& wr = dst->window->rect;
  const draw::Picture& pic = *src->bitmap->picture;
  // The destination box, clipped to the window.
  const int left = std::max(wr.left + x, wr.left), top = std::max(wr.top + y, wr.top);
  const int right = std::min(wr.left + x + width, wr.right), bottom = std::min(wr.top + y + height, wr.bottom);
  draw::Canvas& c = Screen();
  if (right > left && bottom > top) {
    c.PushClip({double(left), double(top), double(right - left), double(bottom - top)});
    // Places the whole picture so that source pixel (sx, sy) falls on (x, y) and lets the clip cut
    // the rest. In a window at the origin, x = 10 with sx = 100 puts the picture's left edge at
    // -90, and its column 100 lands on 10.
    c.Image({double(wr.left + x - sx), double(wr.top + y - sy), double(pic.Width()), double(pic.Height())}, pic,
            draw::Stretch::None);
    c.PopClip();
  }
  // Logs the box as requested, in window coordinates, even when clipping left nothing to draw.
  LogDraw(dst->window, Format("blit bitmap=%d x=%d y=%d w=%d h=%d", src->bitmap->id, x, y, width, height));
  return true;
}

HFONT GetSystemFont() { return &S().systemFont; }
int GetFontHeight(HFONT f) { return f ? f->height : 0; }

// The font to copy from is ignored; height is the one property a font has here.
HFONT CreateFont(HFONT, int height) {
  auto f = std::make_unique<Font>();
  f->height = height;
  HFONT h = f.get();
  S().fonts.push_back(std::move(f));
  return h;
}

bool DeleteFont(HFONT f) {
  auto& fonts = S().fonts;
  // The system font is not in this list, so asking to delete it answers false and leaves it
  // usable.
  auto it = std::find_if(fonts.begin(), fonts.end(), [f](auto& p) { return p.get() == f; });
  if (it == fonts.end()) return false;
  fonts.erase(it);
  return true;
}

HFONT SelectFont(HDC dc, HFONT f) {
  if (!dc) return nullptr;
  HFONT old = dc->font;
  dc->font = f;
  return old;
}

// Like the two setters below, answers the previous value so that the caller can restore it; a null
// context gives 0.
std::uint32_t SetTextColor(HDC dc, std::uint32_t c) { return dc ? std::exchange(dc->textColor, c) : 0; }
std::uint32_t SetBkColor(HDC dc, std::uint32_t c) { return dc ? std::exchange(dc->bkColor, c) : 0; }
int SetBkMode(HDC dc, int mode) { return dc ? std::exchange(dc->bkMode, mode) : 0; }

int DrawText(HDC dc, std::u16string_view text, Rect* rect, std::uint32_t format) {
  if (!dc || !rect) return 0;
  draw::TextStyle style;
  style.size = dc->font ? dc->font->height : 13;
  style.colour = FromColorref(dc->textColor);
  style.align = (format & DT_CENTER) ? draw::Align::Center : draw::Align::Left;
  style.valign = (format & DT_VCENTER) ? draw::VAlign::Center : draw::VAlign::Top;
  const std::string utf8 = WideToUtf8(text);
  draw::Canvas& c = Screen();
  const draw::TextSize size = c.MeasureText(utf8, style);
  // Measuring comes before the window check, so it also works on a memory context. Sizes round up
  // so the text is not cut: a width of 40.2 gives 41.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + static_cast<int>(std::ceil(size.width));
    rect->bottom = rect->top + static_cast<int>(std::ceil(size.height));
    return rect->Height();
  }
  if (!Alive(dc->window)) return 0;
  const Rect& wr = dc->window->rect;
  const draw::Box box{double(wr.left + rect->left), double(wr.top + rect->top), double(rect->Width()),
                      double(rect->Height())};
  // Fills the whole rectangle, not just the area behind the letters, and must come before the text
  // it would otherwise cover.
  if (dc->bkMode == OPAQUE) c.FillRect(box, FromColorref(dc->bkColor));
  c.Text(box, utf8, style);
  LogDraw(dc->window, "text \"" + utf8 + "\"" +
                          Format(" rect=%d,%d,%d,%d fg=", rect->left, rect->top, rect->right, rect->bottom) +
                          Hex(dc->textColor) + " bg=" + Hex(dc->bkColor) +
                          (dc->bkMode == OPAQUE ? " opaque" : " transparent"));
  return static_cast<int>(std::ceil(size.height));
}

std::string ScreenImagePath() {
  const std::string program = S().resources.program.empty() ? "window" : S().resources.program;
  return DevPath("screen-" + program + ".png");
}

// Windows are dropped without WM_DESTROY, and handles to windows, contexts and created fonts
// become invalid. The last error and an already opened display window are kept.
void Reset() {
  State& s = S();
  s.resources = {};
  s.classes.clear();
  s.windows.clear();
  s.dcs.clear();
  s.fonts.clear();
  s.screenWidth = 480;
  s.screenHeight = 272;
  s.screen.reset();
  s.failCreations = 0;
  s.failAfter = 0;
  s.openDialog = nullptr;
  std::lock_guard<std::mutex> lock(queueMutex);
  queue.clear();
  quitPosted = false;
  quitCode = 0;
}

}  // namespace platform::win

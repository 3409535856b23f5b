// A small window layer for the device's own window programs (the Updater and
// the Launcher): window classes, windows with their window procedures, the
// message loop with accelerators, synchronous painting, device-context
// drawing onto a screen canvas, bitmaps, a modal dialog and the programs'
// resources. It stands apart from the XAML runtime's element tree and draws
// through platform/draw.
//
// What is drawn is checkable without a display:
//  - every drawing operation appends one line to dev/draw.log:
//      <ms> <program> <class> blit bitmap=<id> x=<x> y=<y> w=<w> h=<h>
//      <ms> <program> <class> text "<text>" rect=<l>,<t>,<r>,<b> fg=<RRGGBB> bg=<RRGGBB> <opaque|transparent>
//      <ms> <program> #32770 dialog <id> "<title>" "<text>" rect=<l>,<t>,<r>,<b>
//    <ms> is LogTimeMs, as in the other logs of dev/;
//  - after every completed paint the screen is written atomically as
//    dev/screen-<program>.png (its pixels, 480 x 272 by default).
// When a display exists and KALVOR_SHOW_WINDOW=1, the screen is also shown
// in a window of the device's size.
//
// One process has one UI thread: the thread that creates the windows runs
// their procedures and the loop. PostMessage and PostKey are safe from any
// thread (a test reaches the loop with them). Reset() gives a fresh
// process's state, for tests that run programs in process one after another.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::win {

struct Window;
using HWND = Window*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);
using DLGPROC = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);

constexpr std::uint32_t WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
                        WM_QUIT = 0x0012, WM_KEYDOWN = 0x0100, WM_CHAR = 0x0102, WM_INITDIALOG = 0x0110,
                        WM_COMMAND = 0x0111;
constexpr std::uint32_t IDOK = 1, IDCANCEL = 2;
constexpr std::uint32_t CS_VREDRAW = 0x1, CS_HREDRAW = 0x2;
constexpr std::uint32_t WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u;
constexpr int CW_USEDEFAULT = int(0x80000000u);
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1;
constexpr int SW_SHOW = 5, SW_HIDE = 0;
// Last-error codes of this layer.
constexpr std::uint32_t ERROR_CLASS_ALREADY_EXISTS = 0x582;  // RegisterClass of a known name
constexpr std::uint32_t ERROR_CANNOT_FIND_WND_CLASS = 0x57F;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 0x8;  // creation made to fail
constexpr std::uint32_t IDC_ARROW = 32512;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// ---- Resources ----------------------------------------------------------
struct Accel {
  bool ctrl = false;
  char16_t key = 0;  // upper-case letter
  std::uint16_t command = 0;
};
struct DialogTemplate {
  std::u16string title;
  int widthDu = 0, heightDu = 0;  // dialog units
  std::u16string font;
  int fontSize = 0;
  int icon = 0;
  std::u16string text;
};
// A menu bar's pop-ups, each with its items ('&' marks the access key).
struct MenuItem {
  std::u16string text;
  std::uint16_t command = 0;
  bool operator==(const MenuItem&) const = default;
};
struct MenuPopup {
  std::u16string text;
  std::vector<MenuItem> items;
  bool operator==(const MenuPopup&) const = default;
};
struct BitmapResource {
  std::string png;  // the picture's PNG bytes
  int bitsPerPixel = 24;
};
// A program's resources, installed once at start-up (SetResources).
struct Resources {
  std::string program;  // names the program in the draw log and the screen image
  std::map<int, std::u16string> strings;
  std::map<int, BitmapResource> bitmaps;
  std::map<int, std::vector<Accel>> accelerators;
  std::map<int, DialogTemplate> dialogs;
  std::map<int, std::vector<MenuPopup>> menus;
  std::vector<int> icons;
};
void SetResources(Resources resources);
const Resources& GetResources();
std::u16string LoadString(int id);

// Dialog units to pixels: the dialog font "MS Sans Serif" 8 has an average
// character of 6 x 13 pixels on the device, so x px = du * 6 / 4 and
// y px = du * 13 / 8 (125 x 55 du give 187 x 89 px).
Rect DialogUnitsToPixels(int widthDu, int heightDu);

// ---- Errors and metrics -------------------------------------------------
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The screen: 480 x 272 unless a test sets another size.
int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);

// ---- Classes and windows ------------------------------------------------
struct WndClass {
  std::uint32_t style = 0;
  WNDPROC proc = nullptr;
  int windowExtraBytes = 0;
  int icon = 0;            // resource id, 0 none
  std::uint32_t cursor = 0;  // IDC_ARROW or 0
  bool whiteBrush = false;   // background brush; false: none
  std::u16string menuName;
  std::u16string className;
};
// False with ERROR_CLASS_ALREADY_EXISTS when the name is registered.
bool RegisterClass(const WndClass& wc);
const WndClass* FindClass(std::u16string_view className);

// CW_USEDEFAULT position and size give the whole screen. Sends WM_CREATE.
// Null with the last error set when the class is unknown or creation was
// made to fail.
HWND CreateWindowEx(std::uint32_t exStyle, std::u16string_view className, std::u16string_view title,
                    std::uint32_t style, int x, int y, int width, int height, HWND parent = nullptr);
// The next `count` window creations fail, after `after` that succeed (tests).
void FailWindowCreation(int count, int after = 0);
bool ShowWindow(HWND w, int show);
bool IsWindowVisible(HWND w);
// Marks the window for repainting.
bool InvalidateRect(HWND w);
// Sends WM_PAINT at once when the window needs painting, also from inside a
// paint handler (a nested paint).
bool UpdateWindow(HWND w);
bool DestroyWindow(HWND w);
bool IsWindow(HWND w);
HWND GetActiveWindow();
Rect GetWindowRect(HWND w);
bool MoveWindow(HWND w, int x, int y, int width, int height);
std::u16string GetWindowText(HWND w);
std::u16string GetClassName(HWND w);
HWND GetParent(HWND w);
std::uint32_t GetWindowStyle(HWND w);
LRESULT SendMessage(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
LRESULT DefWindowProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);

// ---- Message loop -------------------------------------------------------
struct Msg {
  HWND hwnd = nullptr;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
// Safe from any thread. A message for a null window goes to the active
// window of the moment GetMessage takes it (a test posts input before the
// window it is meant for exists).
bool PostMessage(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
// A key press for the window: WM_KEYDOWN with the key in wParam and the
// Ctrl state in lParam bit 0.
bool PostKey(HWND w, char16_t key, bool ctrl);
void PostQuitMessage(int code);
// Waits on the platform clock for the next message; false on WM_QUIT.
bool GetMessage(Msg* msg);
using HACCEL = const std::vector<Accel>*;
HACCEL LoadAccelerators(int id);
// A key press that matches the table becomes WM_COMMAND for `w`: true.
bool TranslateAccelerator(HWND w, HACCEL table, const Msg& msg);
bool TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);

// ---- A program's main window -------------------------------------------
// The main window of the device's window programs: its class, named by
// string 2 of the resources, registered with `proc` (redrawn whole on a
// resize, icon 101, white background); the window, titled by string 1,
// made visible over the whole screen, then shown with `show` and painted at
// once. The paint may not return (the Updater's whole run is its first
// paint), so a program notes the window as made in its WM_CREATE. Null, with
// the last error set, when the class cannot be registered or the window
// cannot be made.
HWND CreateMainWindow(WNDPROC proc, int show);
// The same class registration alone (false when the name is registered).
bool RegisterMainWindowClass(const std::u16string& className, WNDPROC proc);
// The message loop of a main window with accelerator table `accelerators`:
// a key press that matches the table becomes its command, any other message
// is translated and dispatched. Answers WM_QUIT's code.
int RunMainLoop(HACCEL accelerators);

// ---- Modal dialog -------------------------------------------------------
// Runs dialog `id` over `parent` with its own loop until EndDialog; answers
// EndDialog's result (-1 when the template is missing). The dialog gets
// WM_INITDIALOG first; WM_CLOSE reaches its procedure as WM_COMMAND IDCANCEL
// when the procedure does not handle WM_CLOSE itself.
std::intptr_t DialogBox(int id, HWND parent, DLGPROC proc);
bool EndDialog(HWND dialog, std::intptr_t result);
// The open modal dialog, or null.
HWND GetOpenDialog();
// The procedure of a plain information dialog (an About box): centred over
// its parent, kept inside the parent's top-left corner, and ended by OK,
// Cancel or its close box with that button's id.
LRESULT CenteredInfoDialogProc(HWND d, std::uint32_t msg, WPARAM wp, LPARAM lp);

// ---- Drawing ------------------------------------------------------------
struct Dc;
using HDC = Dc*;
struct Bitmap;
using HBITMAP = Bitmap*;
struct Font;
using HFONT = Font*;
struct PaintStruct {
  HDC hdc = nullptr;
  Rect paint;
};
HDC BeginPaint(HWND w, PaintStruct* ps);
bool EndPaint(HWND w, PaintStruct* ps);
HBITMAP LoadBitmap(int id);
bool DeleteBitmap(HBITMAP b);
// Width, height and bits per pixel of a bitmap.
struct BitmapInfo {
  int width = 0, height = 0, bitsPerPixel = 0;
};
BitmapInfo GetBitmapInfo(HBITMAP b);
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
HBITMAP SelectBitmap(HDC dc, HBITMAP b);
// Copies width x height pixels of the source DC's bitmap from (sx, sy) to
// (x, y), clipped to the window.
bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy);
// The stock system font (the UI font, 13 px) and fonts made from it.
HFONT GetSystemFont();
int GetFontHeight(HFONT f);
HFONT CreateFont(HFONT like, int height);
bool DeleteFont(HFONT f);
HFONT SelectFont(HDC dc, HFONT f);
constexpr std::uint32_t RGB(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }
constexpr int TRANSPARENT = 1, OPAQUE = 2;
std::uint32_t SetTextColor(HDC dc, std::uint32_t colorref);
std::uint32_t SetBkColor(HDC dc, std::uint32_t colorref);
int SetBkMode(HDC dc, int mode);
constexpr std::uint32_t DT_CENTER = 0x1, DT_VCENTER = 0x4, DT_SINGLELINE = 0x20, DT_CALCRECT = 0x400;
// DT_CALCRECT: sets rect's right and bottom to the text's size from its
// left and top, draws nothing. Otherwise draws the text in the rect (its
// background filled when opaque), centred with DT_CENTER; answers its height.
int DrawText(HDC dc, std::u16string_view text, Rect* rect, std::uint32_t format);

// The screen the windows paint on, and the image file written after paints.
std::string ScreenImagePath();

// Forgets every class, window, message, resource and test setting.
void Reset();

}  // namespace platform::win

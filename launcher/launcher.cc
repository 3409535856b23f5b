/*
 * Runs the shell through a fixed order of steps in LauncherWinMain: main window, task-bar window,
 * API set, ready event, then the message loop. LauncherWndProc loads the splash while the main
 * window is being created and draws it on each paint; a failed creation ends the program before
 * the rest is set up. LauncherResources supplies the numbered bitmaps, dialog and accelerators
 * that other functions ask for by ID, so it has to be installed first. The state lives in
 * file-level variables, which ResetLauncherState clears.
 */
#include "launcher/launcher.h"

#include <cstddef>

#include "platform/core/debug.h"
#include "platform/core/text.h"

extern const unsigned char kLauncherSplashPng[];
extern const std::size_t kLauncherSplashPngSize;
extern const unsigned char kLauncherIconPng[];
extern const std::size_t kLauncherIconPngSize;

namespace launcher {

using namespace platform::win;

namespace {

void* instance = nullptr;
HBITMAP splash = nullptr;
bool firstPaintDone = false;
// Set in WM_CREATE and left true after the window closes, so main can tell a normal end with code
// 0 from a window that never existed.
bool windowMade = false;
HWND taskBar = nullptr;

std::string Png(const unsigned char* bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The failure lines name the source file and line of the original shell.
void Error(int line, const char* what) {
  platform::DebugOutA(platform::Format("ERROR: %s line %d: ", "Launcher", line));
  platform::DebugOutA(platform::Format("%s() failed, GetLastError = 0x%x\r\n", what, GetLastError()));
}

}  // namespace

Resources LauncherResources() {
  Resources r;
  r.program = "Launcher";
  r.strings = {{1, u"Launcher"}, {2, u"LAUNCHER"}};
  r.bitmaps[130] = {Png(kLauncherSplashPng, kLauncherSplashPngSize), 24};
  r.bitmaps[129] = {Png(kLauncherIconPng, kLauncherIconPngSize), 4};
  r.icons = {101};
  r.accelerators[2] = {{true, u'A', 40002}, {true, u'Q', 1}};
  // Kept with the program though its window shows neither menu nor command
  // bar: the accelerators reach the same commands.
  r.menus[102] = {{u"&File", {{u"E&xit", 40001}}}, {u"&Help", {{u"&About", 40002}}}};
  r.dialogs[103] = {u"About Launcher", 125, 55, u"MS Sans Serif", 8, 101, u"Launcher Version 1.0"};
  return r;
}

bool LauncherWindowMade() { return windowMade; }
HWND TaskBarWindow() { return taskBar; }

void ResetLauncherState() {
  instance = nullptr;
  if (splash) DeleteBitmap(splash);
  splash = nullptr;
  firstPaintDone = false;
  windowMade = false;
  taskBar = nullptr;
}

bool InitLauncherInstance(void* inst, int show) {
  instance = inst;
  return CreateMainWindow(LauncherWndProc, show) != nullptr;
}

HWND CreateTaskBarWindow(void*) {
  WndClass wc;
  wc.proc = TaskBarWndProc;
  wc.windowExtraBytes = 8;
  wc.cursor = IDC_ARROW;
  wc.className = u"HHTaskBar";
  if (!RegisterClass(wc)) {
    Error(42, "RegisterClass");
    return nullptr;
  }
  HWND w = CreateWindowEx(0, u"HHTaskBar", u"", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN));
  if (!w) Error(66, "CreateWindowEx");
  return w;
}

LRESULT TaskBarWndProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) { return DefWindowProc(w, msg, wp, lp); }

void SignalShellReady(HANDLE event) { SetEvent(event); }

std::uint32_t ShellApiSlot0(const std::vector<std::uint32_t>& a) { return a.empty() ? 0 : a[0]; }
std::uint32_t ShellApiSlot1(const std::vector<std::uint32_t>& a) { return a.empty() ? 0 : a[0]; }
std::uint32_t ShellApiSlot6(const std::vector<std::uint32_t>&) { return 0; }
std::uint32_t ShellApiSlot9(const std::vector<std::uint32_t>&) { return 0; }
std::uint32_t ShellApiDefault(const std::vector<std::uint32_t>&) { return 0; }

// The special slots are tested before the even/odd rule, which would otherwise give 12 and 18 the
// value 1. Slot 2 gives 0 through the slot < 4 test, slot 4 gives 1 and slot 5 gives 0.
std::uint32_t ShellApiSignature(int slot) {
  if (slot == 0) return 0x3;
  if (slot < 4) return 0;
  if (slot == 12) return 0x403;
  if (slot == 18) return 0x52;
  return slot % 2 == 0 ? 0x1 : 0;
}

int LauncherWinMain(void* inst, void*, const char16_t*, int show) {
  if (!InitLauncherInstance(inst, show)) return 0;
  HACCEL accel = LoadAccelerators(2);
  instance = inst;
  taskBar = CreateTaskBarWindow(inst);
  ApiHandler handlers[kShellApiSlots];
  std::uint32_t signatures[kShellApiSlots];
  // The defaults go in first so that no slot is left unset; the four special handlers then replace
  // their entries, and the reverse order would erase them.
  for (int i = 0; i < kShellApiSlots; ++i) {
    handlers[i] = ShellApiDefault;
    signatures[i] = ShellApiSignature(i);
  }
  handlers[0] = ShellApiSlot0;
  handlers[1] = ShellApiSlot1;
  handlers[6] = ShellApiSlot6;
  handlers[9] = ShellApiSlot9;
  HAPISET set = CreateAPISet("SHEL", kShellApiSlots, handlers, signatures);
  HANDLE ready = OpenEvent(EVENT_ALL_ACCESS, false, u"SYSTEM/ShellAPIReady");
  RegisterAPISet(set, kShellApiId);
  // Signalled only after the set is registered, so a program waiting for the event finds the shell
  // API in place.
  SignalShellReady(ready);
  return RunMainLoop(accel);
}

LRESULT LauncherWndProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      windowMade = true;
      splash = LoadBitmap(130);
      return 0;
    case WM_PAINT: {
      PaintStruct ps;
      HDC dc = BeginPaint(w, &ps);
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP old = SelectBitmap(mem, splash);
      const BitmapInfo info = GetBitmapInfo(splash);
      BitBlt(dc, 0, 0, info.width, info.height, mem, 0, 0);
      // The splash must be out of the memory DC before that is deleted; the bitmap is kept and
      // selected again at the next paint.
      SelectBitmap(mem, old);
      DeleteDC(mem);
      EndPaint(w, &ps);
      firstPaintDone = true;
      return 0;
    }
    case WM_COMMAND:
      // Only the low word is the command ID; the high word can hold a notification code, so
      // 0x00019C42 still counts as 40002.
      if ((wp & 0xFFFF) == 40001) {
        DestroyWindow(w);
        return 0;
      }
      if ((wp & 0xFFFF) == 40002) {
        DialogBox(103, w, LauncherAboutProc);
        return 0;
      }
      return DefWindowProc(w, msg, wp, lp);
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(w, msg, wp, lp);
}

LRESULT LauncherAboutProc(HWND d, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  return CenteredInfoDialogProc(d, msg, wp, lp);
}

}  // namespace launcher

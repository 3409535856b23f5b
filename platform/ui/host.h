// The visual host: the window that shows a root control's tree, its message
// queue and modal loop, the window hook, window timers, keyboard focus and
// keyboard input, device notices and invalidation.
//
// Threads: the UI thread is the thread that creates the host; it runs the
// loop (StartDialog, or PumpMessages in tests), the hook, WM_TIMER and every
// event of user input. PostMessage, SetTimer, KillTimer, EndDialog, the
// keyboard-input calls and every element operation are safe from any thread.
// Messages arrive in the order they were posted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/element.h"

namespace platform::ui {

using WindowHandle = std::uintptr_t;

constexpr std::uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t WM_USER = 0x0400;

constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;

constexpr std::uintptr_t MK_LBUTTON = 0x0001;

constexpr std::uintptr_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uintptr_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVTYP_PORT = 3;

constexpr std::uint8_t VK_BACK = 0x08;
constexpr std::uint8_t VK_LEFT = 0x25;
constexpr std::uint8_t VK_RIGHT = 0x27;

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 272;

// Called on the UI thread for every message before the runtime handles it.
// Returns true when the message is handled: it then goes no further.
using WindowHook = bool (*)(void* context, WindowHandle hwnd, std::uint32_t msg,
                            std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t* result);

struct HostParameters {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::u16string title;
  int left = 0, top = 0;
  int width = 0, height = 0;  // 0: the whole screen (480 x 272)
  WindowHook hook = nullptr;
  void* hookContext = nullptr;
  bool allowMultipleThreads = false;
};

struct HostState;

class VisualHost {
 public:
  ~VisualHost();
  VisualHost(const VisualHost&) = delete;
  VisualHost& operator=(const VisualHost&) = delete;

  Ref<Element> RootElement() const;
  HResult GetRootElement(Ref<Element>* out) const;
  WindowHandle ContainerWindow() const;
  const HostParameters& Parameters() const;

  // The modal loop on the UI thread: handles messages until the window is
  // closed (EndDialog, the panel's quit) and returns the close code. E_FAIL
  // when called on another thread than the UI thread, or while the loop runs.
  HResult StartDialog(std::uint32_t* closeCode);
  // Closes the window with `code`; the loop returns after the message being
  // handled. Any thread.
  void EndDialog(std::uint32_t code);
  bool IsClosed() const;

  // For tests and programs that run their own loop on the UI thread: handles
  // every message queued now and returns how many. 0 on another thread.
  std::size_t PumpMessages();
  // Handles messages as they come until pred() holds (checked after each
  // message and at the start) or timeoutMs pass on the platform clock.
  bool PumpUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs);
  // Tasks posted with PostTask and not yet run, so that a caller can see a
  // hand-over to the UI thread arrive before it lets the thread run it. Any
  // thread.
  std::size_t PendingTasks() const;

  void InvalidateRect();
  std::uint64_t InvalidationCount() const;

  // Posts WM_DEVICECHANGE (arrival or removal) with a device broadcast
  // header: u32 size @0, u32 type @4, u32 reserved @8, the UTF-16 name with
  // its terminator @12. lParam points to it while the message is handled.
  void PostDeviceChange(bool arrival, std::u16string_view name, std::uint32_t type = DBT_DEVTYP_PORT);

  bool IsUiThread() const;

  // Runs `task` on the UI thread after the messages posted before it.
  void PostTask(std::function<void()> task);

  // Touch input, as the touch screen delivers it. Any thread.
  // A tap at a screen position: WM_LBUTTONDOWN then WM_LBUTTONUP; the
  // runtime hit-tests the position.
  void PostTap(int x, int y);
  // One half of a touch at a screen position: WM_LBUTTONDOWN (down) or
  // WM_LBUTTONUP, hit-tested as a tap is.
  void PostTouch(int x, int y, bool down);
  // The finger moved to a screen position while down: WM_MOUSEMOVE with
  // MK_LBUTTON. A list that scrolls pans with it.
  void PostTouchMove(int x, int y);
  // A user's click on one element: WM_LBUTTONDOWN at its centre (through
  // the hook), pointer-down, then on release Click (a radio button is checked
  // first) and pointer-up. false when the element is not shown or not
  // enabled.
  bool PostClick(const Ref<Element>& element);
  // The two halves of a click, for holding an element down.
  bool PostPress(const Ref<Element>& element);
  bool PostRelease(const Ref<Element>& element);
  // The centre of an element on the screen, after a fresh layout.
  bool CentreOf(const Ref<Element>& element, int* x, int* y) const;

  std::shared_ptr<HostState> state() const { return state_; }

 private:
  friend class Application;
  explicit VisualHost(std::shared_ptr<HostState> s) : state_(std::move(s)) {}
  std::shared_ptr<HostState> state_;
};

// Window operations on the host window (the only window). Any thread.
// false when hwnd is not the live host window.
bool PostMessage(WindowHandle hwnd, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Periodic WM_TIMER(id) until killed; setting a running id again replaces
// its interval and restarts it. At most one WM_TIMER per id waits in the
// queue. Returns id, or 0 for an unknown window or id 0.
std::uintptr_t SetTimer(WindowHandle hwnd, std::uintptr_t id, std::uint32_t intervalMs);
// Works for an unknown id too (true); a WM_TIMER of that id still queued is
// dropped.
bool KillTimer(WindowHandle hwnd, std::uintptr_t id);
// Ids of the running window timers, ascending (tests).
std::vector<std::uintptr_t> RunningTimers(WindowHandle hwnd);

// Keyboard input to the window with the focus, as the platform's keyboard
// input would deliver it: a character message (WM_CHAR, wParam = the code
// unit) or a key-down / key-up of a virtual key (scan field 0). Each is also
// recorded in the input log.
void PostCharacterToFocus(char16_t c);
void SendVirtualKey(std::uint8_t vk, bool keyUp);
struct InputRecord {
  std::uint32_t msg;  // WM_CHAR, WM_KEYDOWN or WM_KEYUP
  std::uint32_t code;  // the character or the virtual key
};
std::vector<InputRecord> InputLog();
void ClearInputLog();

// WM_SETTINGCHANGE to every top-level window: posted to the host when one
// exists; never blocks.
void BroadcastSettingChange(std::uintptr_t wParam, std::intptr_t lParam);

// The caret blink time in ms (500 at start). The setter saturates at
// kMaxCaretBlinkTime instead of wrapping.
constexpr std::uint32_t kMaxCaretBlinkTime = 0x7FFFFFFFu;
std::uint32_t GetCaretBlinkTime();
void SetCaretBlinkTime(std::uint64_t ms);

}  // namespace platform::ui

/*
 * Runs a single host window: messages posted from other threads join a locked queue, and the UI
 * thread takes them out one by one and dispatches them. A message goes to its task if it has one,
 * otherwise to the window hook, and then to touch or keyboard handling. A touch runs through down,
 * move and up, which share the grab and capture state between messages. VisualHost owns the shared
 * HostState, while the globals, timer callbacks, device callback and close task hold weak
 * references. The hook, tasks and element events are called with none of the queue, timer or UI
 * locks taken here still held.
 */
#include "platform/ui/host.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/fs/devices.h"
#include "platform/timers/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/host_state.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

std::mutex gHostMutex;
// Weak, so the caller's references decide the host's lifetime. Once the last one goes, CurrentHost
// returns null and CreateHost can succeed again.
std::weak_ptr<VisualHost> gHost;          // guarded by gHostMutex
std::weak_ptr<HostState> gHostState;      // guarded by gHostMutex
// Each host takes the next value in steps of 0x10 (0x00010010, then 0x00010020), so a handle kept
// from an earlier host fails the comparison in StateFor.
std::atomic<WindowHandle> gNextHandle{0x00010010};

std::mutex gInputMutex;
std::vector<InputRecord> gInputLog;  // guarded by gInputMutex
std::atomic<std::uint32_t> gCaretBlink{500};

// Returns a strong reference, so the state outlives the caller's operation even if the host is
// destroyed meanwhile.
std::shared_ptr<HostState> StateFor(WindowHandle hwnd) {
  std::lock_guard<std::mutex> g(gHostMutex);
  auto s = gHostState.lock();
  if (!s || s->hwnd != hwnd) return nullptr;
  return s;
}

// The kinds at which Press stops climbing the tree: the element found becomes the one that takes
// the touch.
bool IsInputKind(Kind k) {
  return k == Kind::Button || k == Kind::RadioButton || k == Kind::ListBoxItem || k == Kind::TextBox;
}

}  // namespace

Ref<VisualHost> CurrentHost() {
  std::lock_guard<std::mutex> g(gHostMutex);
  return gHost.lock();
}

void LayoutCurrentHost() {
  std::shared_ptr<HostState> s;
  {
    // The global lock covers only the copy of the pointer; Layout then takes the UI lock without
    // nesting it inside this one.
    std::lock_guard<std::mutex> g(gHostMutex);
    s = gHostState.lock();
  }
  if (s) s->Layout();
}

// ---- host state

void HostState::Layout() {
  // GrabList, TouchMove, Press, TouchUp and CentreOf already hold this lock when they call Layout,
  // so UiLock has to be re-entrant.
  UiGuard g(UiLock());
  if (root) {
    LayoutTree(*root, Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
  }
}

void HostState::Post(Message m) {
  {
    std::lock_guard<std::mutex> g(queueMutex);
    queue.push_back(std::move(m));
  }
  // Notified after the queue lock is released, so a woken thread does not at once block on it.
  queueCv.notify_all();
}

// Waits for a message until the deadline. On false nothing was removed and *out is unchanged.
bool HostState::TakeOne(std::uint64_t deadline, Message* out) {
  std::unique_lock<std::mutex> lk(queueMutex);
  if (!WaitUntil(lk, queueCv, deadline, [&] { return !queue.empty(); })) return false;
  *out = std::move(queue.front());
  queue.pop_front();
  return true;
}

// The order matters: tasks bypass the hook, a timer's pending mark is cleared before the hook
// runs, and the built-in handling comes last. Exceptions from tasks and from the hook stop here,
// so they do not end the message loop.
void HostState::Dispatch(Message& m) {
  if (m.task) {
    try {
      m.task();
    } catch (...) {
      DebugOutA("host task threw\n");
    }
    return;
  }
  // Cleared before the hook runs, so a tick that falls due during a slow handler can queue the
  // next WM_TIMER. An id killed in the meantime is simply not found.
  if (m.msg == WM_TIMER) {
    std::lock_guard<std::mutex> g(timerMutex);
    auto it = timers.find(m.wParam);
    if (it != timers.end()) it->second.pending = false;
  }
  // A payload belongs to the message, which the loop destroys after this call. A hook that needs
  // the data later must copy it.
  std::intptr_t lParam = m.payload.empty() ? m.lParam : reinterpret_cast<std::intptr_t>(m.payload.data());
  if (params.hook) {
    std::intptr_t result = 0;
    bool handled = false;
    try {
      handled = params.hook(params.hookContext, hwnd, m.msg, m.wParam, lParam, &result);
    } catch (...) {
      DebugOutA("window hook threw\n");
      // Counts as handled, so the built-in handling does not run on a message the hook may have
      // half processed. A touch-down that threw is therefore also swallowed together with its
      // release.
      handled = true;
    }
    if (handled) {
      // A touch the hook took never reaches the element, nor its release.
      if (m.msg == WM_LBUTTONDOWN) swallowNextUp = true;
      return;
    }
  }
  // Undoes Position: 0x00320064 gives x = 0x64 = 100 and y = 0x32 = 50. Both are read from the
  // message's own lParam, not from the payload pointer.
  const int x = static_cast<int>(m.lParam & 0xFFFF);
  const int y = static_cast<int>((m.lParam >> 16) & 0xFFFF);
  switch (m.msg) {
    case WM_LBUTTONDOWN: TouchDown(x, y, m.target); break;
    case WM_MOUSEMOVE:
      if (m.wParam & MK_LBUTTON) TouchMove(x, y);
      break;
    case WM_LBUTTONUP:
      if (swallowNextUp) {
        swallowNextUp = false;
        break;
      }
      TouchUp(x, y, m.target);
      break;
    case WM_CHAR:
      // The cast gives null when nothing or something other than a text box has the focus, and the
      // character is then dropped.
      if (auto box = std::dynamic_pointer_cast<TextBox>(FocusedElement())) {
        box->TypeCharacter(static_cast<char16_t>(m.wParam));
      }
      break;
    case WM_KEYDOWN:
      if (auto box = std::dynamic_pointer_cast<TextBox>(FocusedElement())) {
        if (m.wParam == VK_BACK) box->Backspace();
        if (m.wParam == VK_LEFT) box->MoveLeft();
        if (m.wParam == VK_RIGHT) box->MoveRight();
      }
      break;
    default: break;
  }
}

void HostState::TouchDown(int x, int y, const Ref<Element>& target) {
  // Drops a drag whose release never arrived, so that it cannot steer this touch.
  grab = {};
  // A click aimed at one element is a press wherever it lies; a touch at a
  // point may be the start of a drag.
  if (!target && GrabList(x, y)) return;
  Press(x, y, target);
}

// Finds the nearest list around the touched point and records how the touch may scroll it. False
// means no enabled, scrollable list is there, and TouchDown presses at once.
bool HostState::GrabList(int x, int y) {
  UiGuard g(UiLock());
  Layout();
  Ref<Element> leaf = HitTest(root, x, y);
  Ref<ListBox> list;
  for (Ref<Element> e = leaf; e && !list; e = Internal::Parent(*e).lock()) {
    if (e->GetKind() == Kind::ListBox) list = std::static_pointer_cast<ListBox>(e);
  }
  // A list is found only by climbing from a leaf, so leaf is not null once the first test has
  // passed.
  if (!list || !leaf->IsEffectivelyEnabled()) return false;
  const ListScroll scroll = ListScrollOf(*list);
  if (!scroll.scrolls) return false;
  // The first row at the time of the touch is kept, and TouchMove measures from it each time, so
  // rounding does not build up over many small moves.
  grab = {ScrollGrab::Mode::Waiting, list, x, y, scroll.first};
  if (scroll.bar && scroll.track.Contains(x, y)) {
    if (scroll.thumb.Contains(x, y)) {
      grab.mode = ScrollGrab::Mode::Thumb;
    } else {
      // A press on the track pages towards it: the rows shown give way to
      // the ones after (or before) them.
      grab.mode = ScrollGrab::Mode::Track;
      // At least one row, so a press still pages when no row counts as shown. With 5 shown and the
      // first at 10, a press above the thumb asks for row 5 and one below it for row 15.
      const int page = std::max(1, scroll.shown);
      ScrollListTo(*list, y < scroll.thumb.y ? scroll.first - page : scroll.first + page);
    }
  }
  return true;
}

void HostState::TouchMove(int x, int y) {
  // A track press has already paged and ignores later movement. Without a grab, moving the finger
  // does nothing.
  if (grab.mode == ScrollGrab::Mode::None || grab.mode == ScrollGrab::Mode::Track) return;
  UiGuard g(UiLock());
  if (grab.mode == ScrollGrab::Mode::Waiting) {
    // Reaching the slop on either axis turns the touch into a pan. It never goes back to Waiting,
    // so returning to the starting point does not make it a tap again.
    if (std::abs(x - grab.x) < kPanSlop && std::abs(y - grab.y) < kPanSlop) return;
    grab.mode = ScrollGrab::Mode::Panning;
  }
  Layout();
  const ListScroll scroll = ListScrollOf(*grab.list);
  int rows = 0;
  if (grab.mode == ScrollGrab::Mode::Panning) {
    // The rows follow the finger: a finger moved up by a row's height
    // brings the next row in from below.
    auto& ch = Internal::Children(*grab.list);
    // The first row's height stands for all rows. With rows 20 high, a finger moved from y = 100
    // to 60 gives 40 / 20 = 2 rows forward. An empty list gives height 0, and the check below
    // avoids dividing by it.
    const double row = ch.empty() ? 0 : Internal::Bounds(*ch.front()).height;
    if (row > 0) rows = static_cast<int>(std::lround((grab.y - y) / row));
  } else {
    // The distance the thumb can move maps onto the rows from 0 to maxFirst. With a track of 200,
    // a thumb of 50 and maxFirst 30, moving 15 down gives 15 * 30 / 150 = 3 rows. A thumb that
    // fills the track has no travel and moves nothing.
    const double travel = scroll.track.height - scroll.thumb.height;
    if (travel > 0) rows = static_cast<int>(std::lround((y - grab.y) * scroll.maxFirst / travel));
  }
  ScrollListTo(*grab.list, grab.first + rows);
}

// Picks the element and marks a button pressed under the UI lock, then releases the lock before
// any handler runs. The result is kept in capture and captureChain for TouchUp.
void HostState::Press(int x, int y, const Ref<Element>& target) {
  Ref<Element> leaf = target;
  std::vector<Ref<Element>> chain;
  Ref<Element> input;
  {
    UiGuard g(UiLock());
    if (!leaf) {
      Layout();
      leaf = HitTest(root, x, y);
    }
    if (!leaf) return;
    // The chain runs from the leaf up to and including the first input element, so ancestors above
    // a button get no pointer events. If there is no input element, it runs up to the root.
    for (Ref<Element> e = leaf; e; e = Internal::Parent(*e).lock()) {
      chain.push_back(e);
      if (IsInputKind(e->GetKind())) {
        input = e;
        break;
      }
    }
    // A disabled element takes no touch.
    if (!(input ? input : leaf)->IsEffectivelyEnabled()) return;
    if (auto b = std::dynamic_pointer_cast<ButtonBase>(input)) {
      Internal::Pressed(*b) = true;
      NoteScreenChange();
    }
  }
  const EventArgs args{x, y};
  // The events go from the innermost element outwards. The chain holds strong references, so a
  // handler may remove an element from the tree while the loop runs.
  for (auto& e : chain) e->PointerPressed().Raise(e.get(), args);
  if (input) {
    switch (input->GetKind()) {
      case Kind::Button:
      case Kind::RadioButton:
      case Kind::TextBox: Focus(input); break;
      case Kind::ListBoxItem:
        if (auto list = std::dynamic_pointer_cast<ListBox>(input->Parent())) {
          Internal::SelectByTouch(*list, std::static_pointer_cast<ListBoxItem>(input));
        }
        break;
      default: break;
    }
  }
  // The release goes to the element pressed here, even if the finger has moved off it by then.
  capture = input ? input : leaf;
  captureChain = std::move(chain);
}

void HostState::TouchUp(int x, int y, const Ref<Element>& target) {
  if (grab.mode != ScrollGrab::Mode::None) {
    // The grab is cleared before Press can run handlers, so they find no drag in progress.
    const ScrollGrab done = std::exchange(grab, {});
    // A press that never moved far is the press on the row it was.
    if (done.mode != ScrollGrab::Mode::Waiting) return;
    // The delayed press uses the position of the touch-down, and the code below then releases it
    // at the position where the finger was lifted. Pans, thumb drags and track presses have
    // returned above without a click.
    Press(done.x, done.y, nullptr);
  }
  // Taken out of the members before any event is raised, so a handler that dispatches further
  // messages cannot release the same press twice.
  Ref<Element> cap = std::move(capture);
  std::vector<Ref<Element>> chain = std::move(captureChain);
  capture.reset();
  captureChain.clear();
  if (!cap) return;
  bool inside = false;
  auto button = std::dynamic_pointer_cast<ButtonBase>(cap);
  {
    UiGuard g(UiLock());
    if (target) {
      // A release aimed at an element is inside only if that element is the captured one; its
      // position is not looked at.
      inside = target == cap;
    } else {
      Layout();
      inside = cap->Bounds().Contains(x, y);
    }
    if (button) {
      Internal::Pressed(*button) = false;
      NoteScreenChange();
    }
  }
  // Enabled is asked again because a handler may have disabled the button since the press.
  // Pointer-up below is raised even when there is no click.
  if (button && inside && button->IsEffectivelyEnabled()) {
    if (auto radio = std::dynamic_pointer_cast<RadioButton>(button)) {
      Internal::UserClickRadio(*radio);
    } else {
      button->Click().Raise(button.get(), {});
    }
  }
  const EventArgs args{x, y};
  for (auto& e : chain) e->PointerReleased().Raise(e.get(), args);
}

void HostState::KillAllTimers() {
  std::map<std::uintptr_t, Timer> gone;
  {
    std::lock_guard<std::mutex> g(timerMutex);
    // Emptied under the lock but killed outside it, because the timer callback takes timerMutex
    // too. A callback already running finds its id gone and posts nothing.
    gone.swap(timers);
  }
  for (auto& [id, t] : gone) TimeKillEvent(t.mmId);
}

// ---- VisualHost

VisualHost::~VisualHost() {
  // Done here rather than left to the state's own destruction, since others may still hold the
  // state through state().
  state_->StopServices();
  state_->KillAllTimers();
}

Ref<Element> VisualHost::RootElement() const { return state_->root; }
HResult VisualHost::GetRootElement(Ref<Element>* out) const {
  if (!out) return E_INVALIDARG;
  if (!state_->root) return E_FAIL;
  *out = state_->root;
  return S_OK;
}
WindowHandle VisualHost::ContainerWindow() const { return state_->hwnd; }
const HostParameters& VisualHost::Parameters() const { return state_->params; }
bool VisualHost::IsUiThread() const { return std::this_thread::get_id() == state_->uiThread; }

HResult VisualHost::StartDialog(std::uint32_t* closeCode) {
  // Refuses a nested loop as well as a foreign thread. A host that is already closed passes this
  // test, skips the loop and returns the stored code.
  if (!IsUiThread() || state_->looping) return E_FAIL;
  state_->looping = true;
  while (!state_->closed) {
    Message m;
    if (!state_->TakeOne(UINT64_MAX, &m)) continue;
    state_->Dispatch(m);
  }
  state_->looping = false;
  if (closeCode) *closeCode = state_->closeCode;
  return S_OK;
}

void VisualHost::EndDialog(std::uint32_t code) {
  // The task waits in the state's own queue, so a strong reference would form a cycle and keep the
  // state alive for as long as the task stayed queued.
  std::weak_ptr<HostState> weak = state_;
  Message m;
  // Closing is itself a queued task, so messages posted before it are handled first. The code is
  // stored before closed is set, for the loop to read afterwards.
  m.task = [weak, code] {
    if (auto s = weak.lock()) {
      s->closeCode = code;
      s->closed = true;
    }
  };
  state_->Post(std::move(m));
}

bool VisualHost::IsClosed() const { return state_->closed; }

std::size_t VisualHost::PumpMessages() {
  if (!IsUiThread()) return 0;
  std::size_t n;
  {
    std::lock_guard<std::mutex> g(state_->queueMutex);
    // The count is fixed up front, so messages posted by handlers wait for the next call. With 3
    // queued and a handler that posts one more, this call returns 3 and leaves 1.
    n = state_->queue.size();
  }
  std::size_t done = 0;
  for (; done < n; ++done) {
    Message m;
    {
      std::lock_guard<std::mutex> g(state_->queueMutex);
      // The queue can become shorter than the count, for instance when a handler calls KillTimer
      // and its waiting WM_TIMER is removed.
      if (state_->queue.empty()) break;
      m = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    state_->Dispatch(m);
  }
  return done;
}

std::size_t VisualHost::PendingTasks() const {
  std::lock_guard<std::mutex> g(state_->queueMutex);
  // The close task from EndDialog is counted too. A task being run has already left the queue and
  // is not.
  return static_cast<std::size_t>(
      std::count_if(state_->queue.begin(), state_->queue.end(), [](const Message& m) { return m.task != nullptr; }));
}

bool VisualHost::PumpUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs) {
  if (!IsUiThread()) return false;
  // One fixed deadline for the whole call, so handled messages do not extend it.
  const std::uint64_t deadline = MonotonicMs() + timeoutMs;
  while (!pred()) {
    Message m;
    // Asked once more at the deadline, since another thread may have made the condition true
    // during the wait.
    if (!state_->TakeOne(deadline, &m)) return pred();
    state_->Dispatch(m);
  }
  return true;
}

void VisualHost::InvalidateRect() { state_->invalidations.fetch_add(1); }
std::uint64_t VisualHost::InvalidationCount() const { return state_->invalidations.load(); }

void VisualHost::PostDeviceChange(bool arrival, std::u16string_view name, std::uint32_t type) {
  Message m;
  m.msg = WM_DEVICECHANGE;
  m.wParam = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
  // A 12-byte header, then the name with its terminator at two bytes a unit: a name of 4 units
  // gives 12 + 5 * 2 = 22. The zero fill supplies both the reserved field and the terminator.
  const std::size_t size = 12 + (name.size() + 1) * 2;
  m.payload.assign(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(m.payload.data() + at, &v, 4); };
  put32(0, static_cast<std::uint32_t>(size));
  put32(4, type);
  std::memcpy(m.payload.data() + 12, name.data(), name.size() * 2);
  state_->Post(std::move(m));
}

void VisualHost::PostTask(std::function<void()> task) {
  Message m;
  m.task = std::move(task);
  state_->Post(std::move(m));
}

// Packs y into the high and x into the low 16 bits: (100, 50) becomes 0x00320064. The shift is
// done unsigned so that a large y cannot overflow a signed int.
static std::intptr_t Position(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(x & 0xFFFF));
}

void VisualHost::PostTap(int x, int y) {
  // Two separate posts, so a message from another thread can land between them.
  PostTouch(x, y, true);
  PostTouch(x, y, false);
}

void VisualHost::PostTouchMove(int x, int y) {
  Message m;
  m.msg = WM_MOUSEMOVE;
  m.wParam = MK_LBUTTON;
  m.lParam = Position(x, y);
  state_->Post(std::move(m));
}

void VisualHost::PostTouch(int x, int y, bool down) {
  Message m;
  m.msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  m.lParam = Position(x, y);
  state_->Post(std::move(m));
}

// x and y must not be null. Fractions are cut off: an element at x = 10 with width 25 gives 22.
bool VisualHost::CentreOf(const Ref<Element>& element, int* x, int* y) const {
  if (!element) return false;
  UiGuard g(UiLock());
  state_->Layout();
  Rect b = element->Bounds();
  *x = static_cast<int>(b.x + b.width / 2);
  *y = static_cast<int>(b.y + b.height / 2);
  return true;
}

bool VisualHost::PostPress(const Ref<Element>& element) {
  int x, y;
  {
    // Held across the checks and the measuring so that they see the same tree. Press tests enabled
    // again when the message is handled, as that may be later.
    UiGuard g(UiLock());
    if (!element || !element->IsShown() || !element->IsEffectivelyEnabled()) return false;
    CentreOf(element, &x, &y);
  }
  Message down;
  down.msg = WM_LBUTTONDOWN;
  down.lParam = Position(x, y);
  down.target = element;
  state_->Post(std::move(down));
  return true;
}

bool VisualHost::PostRelease(const Ref<Element>& element) {
  // Unlike PostPress, does not ask whether the element is shown or enabled, so a press can still
  // be ended after the element was hidden or disabled.
  if (!element) return false;
  int x, y;
  CentreOf(element, &x, &y);
  Message up;
  up.msg = WM_LBUTTONUP;
  up.lParam = Position(x, y);
  up.target = element;
  state_->Post(std::move(up));
  return true;
}

bool VisualHost::PostClick(const Ref<Element>& element) {
  // A refused press posts no release, which could otherwise end a different touch.
  return PostPress(element) && PostRelease(element);
}

// ---- creation and lookup through the application

HResult Application::CreateHost(const HostParameters& params, const Ref<UserControl>& root,
                                Ref<VisualHost>* out) {
  if (!out || !root) return E_INVALIDARG;
  // Held from the check to the publication below, so two threads cannot both create a host.
  std::lock_guard<std::mutex> g(gHostMutex);
  if (gHost.lock()) return E_FAIL;
  auto state = std::make_shared<HostState>();
  state->params = params;
  state->root = root;
  state->hwnd = gNextHandle.fetch_add(0x10);
  // The calling thread becomes the UI thread, and only it may then run StartDialog or the pumps.
  state->uiThread = std::this_thread::get_id();
  state->width = params.width > 0 ? params.width : kScreenWidth;
  state->height = params.height > 0 ? params.height : kScreenHeight;
  auto host = Ref<VisualHost>(new VisualHost(state));
  // Device arrivals and removals under dev/ reach the window as
  // WM_DEVICECHANGE with a port header, like the device's notices.
  state->devices = std::make_unique<DeviceWatcher>();
  // The watcher belongs to the state and the state to the host. A strong reference in the callback
  // would close that circle, and the host would never be destroyed.
  std::weak_ptr<VisualHost> weak = host;
  state->devices->Start([weak](bool arrived, std::u16string name) {
    if (auto h = weak.lock()) h->PostDeviceChange(arrived, name, DBT_DEVTYP_PORT);
  });
  gHost = host;
  gHostState = state;
  *out = host;
  return S_OK;
}

HResult Application::GetVisualHost(Ref<VisualHost>* out) {
  if (!out) return E_INVALIDARG;
  auto h = CurrentHost();
  if (!h) return E_FAIL;
  *out = std::move(h);
  return S_OK;
}

void HostState::StopServices() {
  if (devices) devices->Stop();
  // Each stop function is dropped after its call, so a second StopServices does not run it again.
  if (stopPanel) stopPanel();
  stopPanel = nullptr;
  if (stopWindow) stopWindow();
  stopWindow = nullptr;
}

// ---- window operations

bool PostMessage(WindowHandle hwnd, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  auto s = StateFor(hwnd);
  if (!s) return false;
  Message m;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  s->Post(std::move(m));
  return true;
}

// Registers the id under a new generation, arms the timer with no lock held, then checks that the
// registration still stands before storing the timer's own id.
std::uintptr_t SetTimer(WindowHandle hwnd, std::uintptr_t id, std::uint32_t intervalMs) {
  auto s = StateFor(hwnd);
  if (!s || id == 0) return 0;
  intervalMs = std::max<std::uint32_t>(intervalMs, 1);
  std::weak_ptr<HostState> weak = s;
  std::uint64_t generation;
  TimerId old = 0;
  {
    std::lock_guard<std::mutex> g(s->timerMutex);
    generation = ++s->timerGeneration;
    auto it = s->timers.find(id);
    if (it != s->timers.end()) old = it->second.mmId;
    // Entered before arming, because the first tick may come before TimeSetEvent returns and would
    // be ignored without an entry.
    s->timers[id] = HostState::Timer{0, generation, false};
  }
  if (old) TimeKillEvent(old);
  TimerId mm = TimeSetEvent(
      intervalMs, 10,
      [weak, id, generation](TimerId) {
        auto st = weak.lock();
        if (!st) return;
        {
          std::lock_guard<std::mutex> g(st->timerMutex);
          auto it = st->timers.find(id);
          // A timer replaced or killed since does not fire; one WM_TIMER per
          // id waits at most.
          if (it == st->timers.end() || it->second.generation != generation || it->second.pending) return;
          it->second.pending = true;
        }
        Message m;
        m.msg = WM_TIMER;
        m.wParam = id;
        st->Post(std::move(m));
      },
      TimerKind::Periodic);
  // Another thread may have acted during arming. If this call had generation 4 and a second
  // SetTimer made it 5, the entry belongs to the second call and the timer armed here is killed.
  std::lock_guard<std::mutex> g(s->timerMutex);
  auto it = s->timers.find(id);
  if (it != s->timers.end() && it->second.generation == generation) {
    it->second.mmId = mm;
  } else if (mm) {
    TimeKillEvent(mm);  // killed or replaced while it was being armed
  }
  return mm ? id : 0;
}

bool KillTimer(WindowHandle hwnd, std::uintptr_t id) {
  auto s = StateFor(hwnd);
  if (!s) return false;
  TimerId mm = 0;
  {
    std::lock_guard<std::mutex> g(s->timerMutex);
    auto it = s->timers.find(id);
    if (it != s->timers.end()) {
      mm = it->second.mmId;
      // The entry goes first, so a tick that checks from now on posts nothing. The queue is
      // cleaned last, under its own lock and not nested in the timer lock.
      s->timers.erase(it);
    }
  }
  if (mm) TimeKillEvent(mm);
  std::lock_guard<std::mutex> g(s->queueMutex);
  auto& q = s->queue;
  q.erase(std::remove_if(q.begin(), q.end(),
                         [id](const Message& m) { return !m.task && m.msg == WM_TIMER && m.wParam == id; }),
          q.end());
  return true;
}

std::vector<std::uintptr_t> RunningTimers(WindowHandle hwnd) {
  std::vector<std::uintptr_t> ids;
  auto s = StateFor(hwnd);
  if (!s) return ids;
  std::lock_guard<std::mutex> g(s->timerMutex);
  // The map is ordered by id, which gives the ascending order.
  for (auto& [id, t] : s->timers) ids.push_back(id);
  return ids;
}

// ---- keyboard input

static void PostToHost(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
  std::shared_ptr<HostState> s;
  {
    std::lock_guard<std::mutex> g(gHostMutex);
    s = gHostState.lock();
  }
  // Called after gHostMutex is released: PostMessage takes it again in StateFor, and a std::mutex
  // locked twice by one thread would deadlock.
  if (s) PostMessage(s->hwnd, msg, w, l);
}

void PostCharacterToFocus(char16_t c) {
  {
    std::lock_guard<std::mutex> g(gInputMutex);
    // Logged whether or not a host exists. The log keeps growing until ClearInputLog is called.
    gInputLog.push_back({WM_CHAR, c});
  }
  PostToHost(WM_CHAR, c, 0);
}

// A key-down does not produce a character by itself; text has to be sent through
// PostCharacterToFocus.
void SendVirtualKey(std::uint8_t vk, bool keyUp) {
  const std::uint32_t msg = keyUp ? WM_KEYUP : WM_KEYDOWN;
  {
    std::lock_guard<std::mutex> g(gInputMutex);
    gInputLog.push_back({msg, vk});
  }
  // Repeat count 1; a release also has the previous-state and transition
  // bits. The scan field (bits 16-23) stays 0.
  PostToHost(msg, vk, keyUp ? static_cast<std::intptr_t>(0xC0000001u) : 1);
}

std::vector<InputRecord> InputLog() {
  std::lock_guard<std::mutex> g(gInputMutex);
  return gInputLog;
}

void ClearInputLog() {
  std::lock_guard<std::mutex> g(gInputMutex);
  gInputLog.clear();
}

void BroadcastSettingChange(std::uintptr_t wParam, std::intptr_t lParam) {
  PostToHost(WM_SETTINGCHANGE, wParam, lParam);
}

std::uint32_t GetCaretBlinkTime() { return gCaretBlink.load(); }

void SetCaretBlinkTime(std::uint64_t ms) {
  // The limit is applied in 64 bits before narrowing. Narrowing first would turn 0x100000000 into
  // 0 instead of 0x7FFFFFFF.
  gCaretBlink.store(static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, kMaxCaretBlinkTime)));
}

}  // namespace platform::ui

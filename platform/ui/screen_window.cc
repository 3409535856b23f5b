#include "platform/ui/screen_window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "platform/draw/window.h"
#include "platform/gpio/gpio.h"
#include "platform/ui/host_state.h"
#include "platform/ui/render.h"

namespace platform::ui {

namespace {

// How long the window waits for input before it looks for a change of the
// screen: the longest a change waits to be shown.
constexpr int kFrameMs = 20;

struct KeyName {
  const char* keyboard;
  const char* panel;
};
constexpr KeyName kKeys[] = {
    {"F1", "EXIT"},   {"Escape", "EXIT"},     {"F2", "MENU"},   {"M", "MENU"},
    {"F3", "RECALL"}, {"R", "RECALL"},        {"F4", "FUNCTION"}, {"F", "FUNCTION"},
    {"F5", "SAVE"},   {"S", "SAVE"},          {"F6", "START"},  {"Return", "START"},
    {"F7", "START2"}, {"F8", "SAVE2"},
};

std::uint32_t PinOf(const PanelKeys& keys, const std::string& panel) {
  const std::pair<const char*, std::uint32_t> pins[] = {
      {"EXIT", keys.exit}, {"MENU", keys.menu},   {"RECALL", keys.recall}, {"FUNCTION", keys.function},
      {"SAVE", keys.save}, {"START", keys.start}, {"START2", keys.start2}, {"SAVE2", keys.save2},
  };
  for (auto& [name, pin] : pins) {
    if (panel == name) return pin;
  }
  return 0;
}

struct ScreenWindow : std::enable_shared_from_this<ScreenWindow> {
  std::weak_ptr<VisualHost> host;
  PanelKeys keys{};
  std::string title;
  std::thread thread;
  std::atomic<bool> stopping{false};

  // The picture the UI thread drew last and whether the window has shown it.
  std::mutex frameMutex;
  std::unique_ptr<draw::Canvas> frame;  // guarded by frameMutex
  bool fresh = false;                   // guarded by frameMutex
  std::atomic<bool> drawing{false};     // a draw task waits on the UI thread

  void AskForFrame(std::uint64_t* drawnAt);
  void Handle(const draw::WindowEvent& ev, VisualHost& h);
};

void ScreenWindow::AskForFrame(std::uint64_t* drawnAt) {
  const std::uint64_t now = ScreenChangeCount();
  if (now == *drawnAt || drawing.exchange(true)) return;
  Ref<VisualHost> h = host.lock();
  if (!h) return;
  *drawnAt = now;
  std::weak_ptr<VisualHost> weak = h;
  std::weak_ptr<ScreenWindow> me = weak_from_this();
  h->PostTask([me, weak] {
    auto self = me.lock();
    if (!self) return;
    if (auto live = weak.lock()) {
      std::lock_guard<std::mutex> g(self->frameMutex);
      DrawScreen(*live, *self->frame);
      self->fresh = true;
    }
    self->drawing = false;
  });
}

void ScreenWindow::Handle(const draw::WindowEvent& ev, VisualHost& h) {
  using Type = draw::WindowEvent::Type;
  switch (ev.type) {
    case Type::Press:
    case Type::Release:
      if (ev.x >= 0 && ev.y >= 0 && ev.x < kScreenWidth && ev.y < kScreenHeight) {
        h.PostTouch(ev.x, ev.y, ev.type == Type::Press);
      }
      break;
    case Type::Move:
      // A mouse dragged with its button down is a finger dragged on the
      // screen; a point off the screen is held at its edge.
      h.PostTouchMove(std::clamp(ev.x, 0, kScreenWidth - 1), std::clamp(ev.y, 0, kScreenHeight - 1));
      break;
    case Type::KeyDown:
    case Type::KeyUp: {
      const std::string panel = PanelKeyOfKeyboard(ev.key);
      if (panel.empty()) break;
      // Active low: down while the keyboard key is down, and at least until
      // the key poll has read it, so a quick keystroke is never lost
      // between two polls.
      const std::uint32_t pin = PinOf(keys, panel);
      if (ev.type == Type::KeyDown) {
        PressKeyPin(pin);
      } else {
        ReleaseKeyPin(pin);
      }
      break;
    }
    case Type::Close: DebugOutA("screen window: closed by its user; the program runs on\n"); break;
    default: break;
  }
}

}  // namespace

std::string PanelKeyOfKeyboard(const std::string& keyName) {
  for (const KeyName& k : kKeys) {
    if (NarrowCompareNoCase(keyName, k.keyboard) == 0) return k.panel;
  }
  return {};
}

bool ScreenWindowWanted() {
  const char* w = std::getenv("KALVOR_WINDOW");
  if (w && std::string(w) == "0") return false;
  if (w && std::string(w) == "1") return true;
  return draw::DisplayAvailable();
}

HResult StartScreenWindow(const Ref<VisualHost>& host, const PanelKeys& keys) {
  if (!host) return E_INVALIDARG;
  std::shared_ptr<HostState> st = host->state();
  if (st->stopWindow) return E_FAIL;
  auto w = std::make_shared<ScreenWindow>();
  w->host = host;
  w->keys = keys;
  w->title = WideToUtf8(host->Parameters().title);
  if (w->title.empty()) w->title = "Kalvor";
  w->frame = std::make_unique<draw::Canvas>(kScreenWidth, kScreenHeight);
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  HResult result = E_FAIL;
  w->thread = std::thread([w, &m, &cv, &done, &result] {
    std::string why;
    auto window = draw::Window::Open(w->title, kScreenWidth, kScreenHeight, &why);
    {
      std::lock_guard<std::mutex> g(m);
      result = window ? S_OK : E_FAIL;
      done = true;
    }
    cv.notify_all();
    if (!window) {
      DebugOutA("screen window: " + why + "\n");
      return;
    }
    std::uint64_t drawnAt = ~0ull;
    while (!w->stopping) {
      draw::WindowEvent ev;
      while (window->Next(&ev, kFrameMs)) {
        if (auto h = w->host.lock()) w->Handle(ev, *h);
      }
      w->AskForFrame(&drawnAt);
      std::lock_guard<std::mutex> g(w->frameMutex);
      if (w->fresh) {
        window->Show(*w->frame);
        w->fresh = false;
      }
    }
  });
  {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return done; });
  }
  if (Failed(result)) {
    w->thread.join();
    return result;
  }
  st->stopWindow = [w] {
    w->stopping = true;
    if (w->thread.get_id() == std::this_thread::get_id()) {
      w->thread.detach();
    } else if (w->thread.joinable()) {
      w->thread.join();
    }
  };
  return S_OK;
}

}  // namespace platform::ui

// The visual host's state; internal to platform/ui.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs/devices.h"
#include "platform/timers/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/host.h"

namespace platform::ui {

struct Message {
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::vector<unsigned char> payload;  // WM_DEVICECHANGE header; lParam points here
  std::function<void()> task;          // a task for the UI thread instead of a message
  Ref<Element> target;                 // a touch aimed at one element (click)
};

struct HostState {
  HostParameters params;
  Ref<UserControl> root;
  WindowHandle hwnd = 0;
  std::thread::id uiThread;
  int width = kScreenWidth, height = kScreenHeight;

  std::mutex queueMutex;
  std::condition_variable queueCv;
  std::deque<Message> queue;  // guarded by queueMutex

  std::atomic<bool> closed{false};
  std::atomic<bool> looping{false};
  std::atomic<std::uint32_t> closeCode{0};
  std::atomic<std::uint64_t> invalidations{0};

  struct Timer {
    TimerId mmId = 0;
    std::uint64_t generation = 0;
    bool pending = false;  // a WM_TIMER of this id waits in the queue
  };
  std::mutex timerMutex;
  std::map<std::uintptr_t, Timer> timers;  // guarded by timerMutex
  std::uint64_t timerGeneration = 0;       // guarded by timerMutex

  // UI thread only.
  Ref<Element> capture;
  std::vector<Ref<Element>> captureChain;
  bool swallowNextUp = false;
  // A touch taken by a list that scrolls. On its bar the touch pages the
  // list or drags the thumb. On its rows it waits: moved past the slop it
  // pans the list and presses nothing; let go before that it is delivered
  // as the press it was, then released.
  struct ScrollGrab {
    enum class Mode { None, Waiting, Panning, Thumb, Track } mode = Mode::None;
    Ref<ListBox> list;
    int x = 0, y = 0;  // where the touch went down
    int first = 0;     // the list's topmost row then
  };
  ScrollGrab grab;
  static constexpr int kPanSlop = 8;  // pixels a finger may wander in a press

  std::unique_ptr<DeviceWatcher> devices;
  std::function<void()> stopPanel;  // set by the panel server
  std::function<void()> stopWindow;  // set by the screen window

  void Post(Message m);
  bool TakeOne(std::uint64_t deadline, Message* out);
  void Dispatch(Message& m);
  void TouchDown(int x, int y, const Ref<Element>& target);
  void TouchMove(int x, int y);
  void TouchUp(int x, int y, const Ref<Element>& target);
  // The press itself: pointer-down, focus or selection, capture.
  void Press(int x, int y, const Ref<Element>& target);
  // Whether a list that scrolls takes the touch going down at (x, y).
  bool GrabList(int x, int y);
  void Layout();
  void KillAllTimers();
  void StopServices();
};

}  // namespace platform::ui

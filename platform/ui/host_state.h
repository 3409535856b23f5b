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

  std::unique_ptr<DeviceWatcher> devices;
  std::function<void()> stopPanel;  // set by the panel server
  std::function<void()> stopWindow;  // set by the screen window

  void Post(Message m);
  bool TakeOne(std::uint64_t deadline, Message* out);
  void Dispatch(Message& m);
  void TouchDown(int x, int y, const Ref<Element>& target);
  void TouchUp(int x, int y, const Ref<Element>& target);
  void Layout();
  void KillAllTimers();
  void StopServices();
};

}  // namespace platform::ui

/*
 * Blinks a text cursor by toggling the visibility of its line from a separate thread. Start enters
 * the cursor in a program-wide list of weak references, which StopAll empties, and a thread
 * counter beside the list serves WaitForBlinks. Stop only clears running_ and collapses the
 * control; it does not wait for the thread.
 */
#include "shell/cursor.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/binder.h"

#include "platform/core/clock.h"
#include "platform/core/thread.h"

using platform::ui::Visibility;

platform::HResult Cursor::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Optional(cursorLine_, u"cursorline");
  return bind.Result();
}

platform::HResult Cursor::OnLoaded() {
  platform::HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  SetVisibility(Visibility::Collapsed);
  return hr;
}

namespace {
struct BlinkThreads {
  platform::CountedThreads threads;
  std::mutex mutex;
  std::vector<std::weak_ptr<Cursor>> started;  // guarded by mutex
};
BlinkThreads& LiveBlinks() {
  // Never destroyed: a blink thread may still end while the program exits.
  static auto* threads = new BlinkThreads;
  return *threads;
}
}  // namespace

void Cursor::Start() {
  SetVisibility(Visibility::Visible);
  // Set before the thread starts, or Blink could read false and end at once.
  running_.store(true);
  auto self = std::static_pointer_cast<Cursor>(shared_from_this());
  BlinkThreads& t = LiveBlinks();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    // Drops cursors that are gone, so the list does not grow with each Start. Weak references
    // leave use_count alone, which Blink relies on.
    std::erase_if(t.started, [](const std::weak_ptr<Cursor>& c) { return c.expired(); });
    t.started.push_back(self);
  }
  // As on the device, a blink thread that cannot start is not reported.
  t.threads.Start([self = std::move(self)] { self->Blink(self); });
}

void Cursor::StopAll() {
  std::vector<std::weak_ptr<Cursor>> started;
  {
    BlinkThreads& t = LiveBlinks();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Taken out under the lock and stopped after it is released, so the element calls in Stop do
    // not hold up a Start.
    started.swap(t.started);
  }
  for (const auto& weak : started) {
    if (auto cursor = weak.lock()) cursor->Stop();
  }
}

bool Cursor::WaitForBlinks(std::uint32_t timeoutMs) { return LiveBlinks().threads.WaitForNone(timeoutMs); }

void Cursor::Stop() {
  running_.store(false);
  SetVisibility(Visibility::Collapsed);
}

// self refers to the pointer the thread's lambda holds and adds nothing to the count. Passed by
// value it would add one, and the loop would miss that the page has gone.
void Cursor::Blink(const std::shared_ptr<Cursor>& self) {
  while (running_.load() && self.use_count() > 1) {
    platform::Sleep(kHalfPeriodMs);
    if (cursorLine_) cursorLine_->SetVisibility(Visibility::Visible);
    platform::Sleep(kHalfPeriodMs);
    if (cursorLine_) cursorLine_->SetVisibility(Visibility::Collapsed);
  }
}

#include "controls/page_helpers.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "shell/hard_keys.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "controls/set_timer.h"
#include "platform/core/clock.h"
#include "shell/text_elements.h"

using platform::ui::RadioButton;
using platform::ui::Ref;

// One installed row. Each call into it holds `calls` shared; removing the
// row takes it whole, so the removal waits for the calls already begun.
struct PageControlRowEntry {
  PageControlState state;
  std::shared_mutex calls;
  bool removed = false;  // guarded by calls
};

namespace {
ControlsHost gDefaultHost;
std::atomic<ControlsHost*> gHost{nullptr};
std::mutex gStatesMutex;
std::map<PageId, std::shared_ptr<PageControlRowEntry>> gStates;  // guarded by gStatesMutex

std::shared_ptr<PageControlRowEntry> FindRow(PageId pageId) {
  std::lock_guard<std::mutex> g(gStatesMutex);
  auto it = gStates.find(pageId);
  return it == gStates.end() ? nullptr : it->second;
}

// Calls one member of a page's row; fallback without a row or that member.
template <class R, class Member, class... Args>
R CallRow(PageId pageId, Member member, R fallback, Args&&... args) {
  const std::shared_ptr<PageControlRowEntry> row = FindRow(pageId);
  if (!row) return fallback;
  std::shared_lock<std::shared_mutex> calls(row->calls);
  const auto& function = row->state.*member;
  if (row->removed || !function) return fallback;
  return function(std::forward<Args>(args)...);
}

bool Empty(const PageControlState& state) { return !state.mode && !state.setting && !state.timerControl; }

}  // namespace

void SetPageControlState(PageId pageId, PageControlState state) {
  std::lock_guard<std::mutex> g(gStatesMutex);
  if (Empty(state)) {
    gStates.erase(pageId);
  } else {
    auto entry = std::make_shared<PageControlRowEntry>();
    entry->state = std::move(state);
    gStates[pageId] = std::move(entry);
  }
}

PageControlRow::~PageControlRow() { Remove(); }

void PageControlRow::Install(PageId pageId, PageControlState state) {
  Remove();
  if (Empty(state)) return;
  auto entry = std::make_shared<PageControlRowEntry>();
  entry->state = std::move(state);
  std::lock_guard<std::mutex> g(gStatesMutex);
  gStates[pageId] = entry;
  pageId_ = pageId;
  entry_ = std::move(entry);
}

void PageControlRow::Remove() {
  std::shared_ptr<PageControlRowEntry> entry;
  {
    std::lock_guard<std::mutex> g(gStatesMutex);
    entry = std::move(entry_);
    if (!entry) return;
    auto it = gStates.find(pageId_);
    if (it != gStates.end() && it->second == entry) gStates.erase(it);
  }
  std::unique_lock<std::shared_mutex> calls(entry->calls);
  entry->removed = true;
}

PageId ControlsHost::CurrentPageId() { return ::CurrentPageId.load(); }

int ControlsHost::PageMode(PageId pageId) { return CallRow(pageId, &PageControlState::mode, -1); }

int ControlsHost::PageSetting(PageId pageId, int settingId) {
  return CallRow(pageId, &PageControlState::setting, -1, settingId);
}

Ref<SetTimerButton> ControlsHost::PageTimerControl(PageId pageId, std::u16string_view name) {
  return CallRow(pageId, &PageControlState::timerControl, Ref<SetTimerButton>(), name);
}
void ControlsHost::PlayButtonSound() { ::PlayButtonSound(); }
void ControlsHost::PlayDisabledSound() { ::PlayDisabledSound(); }

void ControlsHost::ShowCodeMessage(int code) {
  auto message = WarningOverlay();
  if (!message) return;
  message->ShowCodeMessage(code, {});
  message->SetVisibility(platform::ui::Visibility::Visible);
}

void ControlsHost::SetIndicatorOn(int type) { ::SetIndicatorOn(type); }

void SetControlsHost(ControlsHost* host) { gHost.store(host); }

ControlsHost& Controls() {
  ControlsHost* host = gHost.load();
  return host ? *host : gDefaultHost;
}

void RepeatWhileHeld(std::recursive_mutex& mutex, std::uint32_t delayMs,
                     const std::function<bool()>& live, const std::function<bool()>& step,
                     const std::function<int()>& nextInterval) {
  platform::Sleep(delayMs);
  {
    std::lock_guard<std::recursive_mutex> g(mutex);
    if (!live()) return;  // released before the repeat began
  }
  Controls().PlayButtonSound();
  for (;;) {
    int interval;
    {
      std::lock_guard<std::recursive_mutex> g(mutex);
      if (!live()) return;
      if (!step()) {
        Controls().PlayDisabledSound();
        return;
      }
      interval = nextInterval();
    }
    platform::Sleep(static_cast<std::uint32_t>(interval));
  }
}

void UncheckRadioButton(const Ref<RadioButton>& button) {
  if (button) button->SetIsChecked(false);
}

void SetToggleCaption(const Ref<RadioButton>& button, int state) {
  if (!button) return;
  if (state == 0) SetRadioButtonContentById(button, 128);
  if (state == 1) SetRadioButtonContentById(button, 129);
}

void SetSelectorCaption(const Ref<RadioButton>& button, int state) {
  if (!button) return;
  if (state >= 0 && state <= 4) SetRadioButtonContentById(button, 120 + state);
  if (state == 6) SetRadioButtonContentById(button, 125);
}

void SetRpeCurrentCaption(int state, const Ref<RadioButton>& button) {
  if (!button) return;
  if (state == 0) button->SetContent(u"200 mA");
  if (state == 1) button->SetContent(u"25 A");
}

#include "controls/page_helpers.h"
#include "shell/page_ids.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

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

namespace {
ControlsHost gDefaultHost;
std::atomic<ControlsHost*> gHost{nullptr};
std::mutex gStatesMutex;
std::map<int, PageControlState> gStates;  // guarded by gStatesMutex

}  // namespace

void SetPageControlState(int pageId, PageControlState state) {
  std::lock_guard<std::mutex> g(gStatesMutex);
  if (!state.mode && !state.setting && !state.timerControl) {
    gStates.erase(pageId);
  } else {
    gStates[pageId] = std::move(state);
  }
}

PageControlState GetPageControlState(int pageId) {
  std::lock_guard<std::mutex> g(gStatesMutex);
  auto it = gStates.find(pageId);
  return it == gStates.end() ? PageControlState{} : it->second;
}

int ControlsHost::CurrentPageId() { return ::CurrentPageId.load(); }

int ControlsHost::LeakageMode() {
  auto state = GetPageControlState(kLeakagePage);
  return state.mode ? state.mode() : -1;
}

int ControlsHost::HvMode() {
  auto state = GetPageControlState(kHvPage);
  return state.mode ? state.mode() : -1;
}

int ControlsHost::PageSetting(int pageId, int settingId) {
  auto state = GetPageControlState(pageId);
  return state.setting ? state.setting(settingId) : -1;
}

Ref<SetTimerButton> ControlsHost::HvTimerControl(std::u16string_view name) {
  auto state = GetPageControlState(kHvPage);
  return state.timerControl ? state.timerControl(name) : nullptr;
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

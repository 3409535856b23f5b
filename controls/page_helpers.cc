/*
 * Gives the page controls one replaceable access point to the shell, and runs the repeat loop of
 * held keys. Controls() returns the installed host or, when none is set, the built-in one, whose
 * methods forward to the shell's globals and the page table. The caption helpers map a state
 * number to a text and leave the button alone for states they do not know.
 */
#include "controls/page_helpers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/hard_keys.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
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
// Atomic because hold and timer threads read it while SetControlsHost may replace it.
std::atomic<ControlsHost*> gHost{nullptr};
}  // namespace

PageId ControlsHost::CurrentPageId() { return ::CurrentPageId.load(); }

int ControlsHost::PageMode(PageId pageId) {
  const Ref<ShellPage> page = GetShellPage(pageId);
  return page ? page->MeasuringMode() : -1;
}

int ControlsHost::PageSetting(PageId pageId, int settingId) { return PageSettingValue(pageId, settingId); }

Ref<SetTimerButton> ControlsHost::PageTimerControl(PageId pageId, std::u16string_view name) {
  const Ref<ShellPage> page = GetShellPage(pageId);
  return page ? page->FindName<SetTimerButton>(name) : nullptr;
}
// The leading :: selects the shell's function; without it the method would call itself.
void ControlsHost::PlayButtonSound() { ::PlayButtonSound(); }
void ControlsHost::PlayDisabledSound() { ::PlayDisabledSound(); }

void ControlsHost::ShowCodeMessage(int code) {
  auto message = WarningOverlay();
  if (!message) return;
  // The text is set before the overlay is shown, so an old message does not appear first.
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
  // Sleeping without the mutex lets other threads take it to end the hold.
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
      // Checked again on every pass, since the hold can end during a sleep or between the two
      // locked blocks.
      if (!live()) return;
      if (!step()) {
        Controls().PlayDisabledSound();
        return;
      }
      // Read under the lock but used after it is released. The value must not be negative: the
      // unsigned cast would turn it into a very long sleep.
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

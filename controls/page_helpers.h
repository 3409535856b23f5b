// Helpers the measurement pages share, and what the page controls ask of the
// shell and of the pages that embed them.
//
// Threads: every helper is safe from any thread (element operations are).
// ControlsHost calls come from the UI thread, the controls' hold threads and
// their timer threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/ui/element.h"
#include "shell/page_ids.h"

class SetTimerButton;

// What the page controls read of the shell and of the measurement pages. The
// defaults use the shell itself (CurrentPageId, the gated button sounds, the
// message overlay in page slot 52, the front-panel indicators) and ask the
// page in the page table through its page interface (its MeasuringMode and
// SettingValue), the one way every reader learns a page's state; tests
// install their own host.
class ControlsHost {
 public:
  virtual ~ControlsHost() = default;
  // The page id of the shown page (CurrentPageId).
  virtual PageId CurrentPageId();
  // The mode of page pageId (its MeasuringMode); -1 without the page.
  virtual int PageMode(PageId pageId);
  // The integer value of a Setting record that a page keeps in memory (its
  // SettingValue); -1 when there is none.
  virtual int PageSetting(PageId pageId, int settingId);
  // One of page pageId's timer controls by its element name (the HV page's
  // "TimerButtonButton" and "Ramp50Button"); empty without the page or the
  // control.
  virtual platform::ui::Ref<SetTimerButton> PageTimerControl(PageId pageId, std::u16string_view name);
  // The button sounds, gated as the shell gates them.
  virtual void PlayButtonSound();
  virtual void PlayDisabledSound();
  // The warning of a code (1000: text 308, 1001: text 309) on the message
  // overlay, made visible.
  virtual void ShowCodeMessage(int code);
  // Switches an indicator output on (type 2 drives its pin high).
  virtual void SetIndicatorOn(int type);
};

// Installs the host (null: the defaults). Not owned; outlives its use.
void SetControlsHost(ControlsHost* host);
ControlsHost& Controls();

// The repeat of a held arrow key, run on the key's own thread: after delayMs,
// if the hold is still live, one click, then step() every nextInterval() ms
// until the hold ends or step() refuses (then the refusal sound). live, step
// and nextInterval run with mutex held; the sleeps do not hold it.
void RepeatWhileHeld(std::recursive_mutex& mutex, std::uint32_t delayMs,
                     const std::function<bool()>& live, const std::function<bool()>& step,
                     const std::function<int()>& nextInterval);

// Sets the button unchecked (its Unchecked event runs when it was checked).
void UncheckRadioButton(const platform::ui::Ref<platform::ui::RadioButton>& button);
// State 0: text 128, 1: text 129 as the button's content; other states and an
// empty reference change nothing.
void SetToggleCaption(const platform::ui::Ref<platform::ui::RadioButton>& button, int state);
// States 0-4: texts 120-124, state 6: text 125; other states (5 included) and
// an empty reference change nothing.
void SetSelectorCaption(const platform::ui::Ref<platform::ui::RadioButton>& button, int state);
// "200 mA" for state 0, "25 A" for state 1. The button must exist.
void SetRpeCurrentCaption(int state, const platform::ui::Ref<platform::ui::RadioButton>& button);

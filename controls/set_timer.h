// The measuring-time controls of the timed tests, used as a pair on a page:
// SetTimerButton shows the chosen time ("%02d:%02d") on its value button,
// opens and closes the editor on a second press, and during a run shows the
// remaining time and a progress bar; UISetTimer is the editor, with four
// preset times stored per MenuID in StandardTimers (the last chosen one
// remembered) and plus/minus buttons that step the time and speed up while
// held.
//
// While an auto test is edited or run (AutoEditMode, AutoRunMode) the editor
// neither reads nor writes StandardTimers: presets and selection change in
// memory only.
//
// Threads: set-up and element events on the UI thread; pages may call the
// readers and the progress from other threads. The editor's hold thread
// steps the time while a button is held. Each control serialises its own
// state with a mutex; a released hold takes no further step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/hold_repeat.h"
#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/element.h"

// "%02d:%02d" of whole minutes and the remaining seconds (3600 s: "60:00").
std::u16string FormatMinutesSeconds(int seconds);

class UISetTimer : public platform::ui::UserControl {
 public:
  static constexpr std::uint16_t kXamlId = 168;
  static constexpr int kPresets = 4;
  static constexpr int kLongestStoredTime = 3600;
  static constexpr std::uint32_t kHoldDelayMs = HoldRepeat::kDelayMs;
  static constexpr int kHoldIntervalMs = HoldRepeat::kFirstIntervalMs;

  // Init-after-load: binds the seven elements (0x80004005 when one is
  // missing) and their events; hold clear, repeat 0, step 1, 80 ms, no speed
  // entries; the editor starts collapsed.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  void SetRange(int minimum, int maximum);
  // Stores the MenuID (1 to 12 or 781125), loads the presets, refreshes the
  // preset buttons.
  void SetMenuId(int menuId);
  void SetDefaultPresets(int a, int b, int c, int d);
  // Entries identical to one already added are not added again.
  void AddThreadSpeed(int fromRepeat, int toRepeat, int intervalMs, int stepSeconds);
  void LoadPresets();
  void SelectSavedPreset();
  void SetPresetValue(int index, int seconds);
  int GetSeconds();
  int GetSelectedButton();
  // Writes the four presets (each clamped to 0..3600 s) in one transaction.
  void StorePresets();

  // One step of the plus or minus button; true when the time changed.
  bool StepUp();
  bool StepDown();

  int Preset(int index);
  bool IsHolding();
  int HoldInterval();
  int StepSeconds();

  platform::HResult OnIncrementPressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDecrementPressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnReleased(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnPresetChecked(int index);

 private:
  using Guard = std::lock_guard<std::recursive_mutex>;
  void Press(bool up);
  void HoldThread(bool up, std::uint64_t generation);
  // The remembered preset index, or -1.
  int RememberedPreset();
  void Remember(int index);
  void RefreshButtons();
  void ShowOnCheckedButton();

  std::recursive_mutex mutex_;  // guards everything below
  std::array<int, kPresets> presets_{};
  int menuId_ = 0;
  platform::ui::Ref<platform::ui::RadioButton> checkedButton_;
  int seconds_ = 0;
  int selected_ = 0;
  int maximum_ = 0, minimum_ = 0;
  // Without a speed list the repeats speed up at fixed counts, the step
  // staying one second.
  HoldRepeat hold_{{10, 60}, {20, 50}, {30, 40}, {50, 30}, {70, 20}, {90, 10}};
  int repeatCount_ = 0;
  platform::ui::Bound<platform::ui::Element> layoutRoot_;
  std::array<platform::ui::Bound<platform::ui::RadioButton>, kPresets> buttons_;
  platform::ui::Bound<platform::ui::Button> increment_, decrement_;
  std::array<char, kPresets> buttonKeys_{};  // identities of the preset handlers
};

class SetTimerButton;

// What the page that embeds a SetTimerButton changes in its behaviour,
// handed to the control with SetTimerButton::SetPolicy. The control asks
// when one of its value buttons is checked (UI thread). The default changes
// nothing.
//
// The policies of the pages:
// - High voltage (page 4), measure/insulation: only one of its two time
//   editors may be open; checking one closes the other's (in its mode 10
//   that of the 50% ramp, in mode 17 that of the 75% ramp).
class SetTimerButtonPolicy {
 public:
  virtual ~SetTimerButtonPolicy() = default;
  // Another timer control whose editor closes when this one's value button
  // is checked; empty for none.
  virtual platform::ui::Ref<SetTimerButton> EditorToClose() { return {}; }
};

class SetTimerButton : public platform::ui::UserControl {
 public:
  static constexpr std::uint16_t kXamlId = 169;
  static constexpr int kMaxGroup = 5;
  enum EditorState { kIdle = 0, kArmed = 2 };

  // Init-after-load: binds LayoutRoot, TimerValueButon and TimerValueButon1
  // (0x80004005 when one is missing) and their Checked, Unchecked and Click.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  void Init(const platform::ui::Ref<platform::ui::Element>& further, const platform::ui::Ref<UISetTimer>& editor,
            const platform::ui::Ref<platform::ui::ProgressBar>& progress,
            const platform::ui::Ref<platform::ui::TextBlock>& timerText);
  void AddGroupButton(const platform::ui::Ref<platform::ui::RadioButton>& button);
  // The page's handler on the press of either value button.
  void SetClickHandler(const platform::ui::Delegate& handler);
  // Installs the embedding page's policy (null: the default).
  void SetPolicy(std::shared_ptr<SetTimerButtonPolicy> policy);
  void CheckActive();
  void OpenEditor();
  void CloseEditor();
  void ApplyEditorValue();
  bool IsEditorOpen();
  void ShowTimerBox();
  void HideTimerBox();
  void ResetProgress();
  // Progress + 1; the seconds left (maximum minus the new value).
  float StepProgress();
  void ShowRampAt75();
  void ShowRampAt50();

  int State();
  // The value button in use (the ramp button after ShowRampAt75/50).
  platform::ui::Ref<platform::ui::RadioButton> ActiveButton();
  platform::ui::Ref<platform::ui::RadioButton> TimerButton() const { return timerButton_.ref(); }
  platform::ui::Ref<platform::ui::RadioButton> RampButton() const { return rampButton_.ref(); }

  platform::HResult OnValueChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnValueUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnValueClick(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  using Guard = std::lock_guard<std::recursive_mutex>;
  void ShowRamp(const char16_t* percent);
  int EditorSeconds();

  std::recursive_mutex mutex_;  // guards everything below
  std::vector<platform::ui::Ref<platform::ui::RadioButton>> group_;
  platform::ui::Ref<platform::ui::Element> further_;
  platform::ui::Ref<UISetTimer> editor_;
  platform::ui::Ref<platform::ui::ProgressBar> progress_;
  platform::ui::Ref<platform::ui::TextBlock> timerText_;
  int state_ = kIdle;
  bool rampActive_ = false;
  std::shared_ptr<SetTimerButtonPolicy> policy_;
  platform::ui::Bound<platform::ui::Element> layoutRoot_;
  platform::ui::Bound<platform::ui::RadioButton> timerButton_, rampButton_;
};

/*
 * Lets the user pick a measuring time from four presets or by stepping, and shows it on a value
 * button that also drives the countdown display. The editor needs its elements bound first, then
 * its MenuID, then the default presets, because the preset table is read and written by that ID.
 * The time in use is seconds_, mirrored in presets_[selected_]; steps change both in memory, and
 * the times reach the table through StorePresets, which the value button calls when it closes or
 * applies the editor. Locks are taken in the order value button, then editor. A control releases
 * its own lock before it checks or unchecks a button, since that can run event handlers.
 */
#include "controls/set_timer.h"
#include "shell/page_ids.h"

#include <cassert>
#include <memory>
#include <optional>

#include "controls/page_helpers.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "store/database.h"
#include "store/limit_presets.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::Visibility;

// Minutes are not wrapped into hours: 125 gives "02:05" and 6000 gives "100:00".
std::u16string FormatMinutesSeconds(int seconds) {
  return platform::FormatW(u"%02d:%02d", seconds / 60, seconds % 60);
}

// ---- UISetTimer --------------------------------------------------------------------

HResult UISetTimer::BindElements() {
  Guard g(mutex_);
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(buttons_[0], u"StandardTimer1")
      .Required(buttons_[1], u"StandardTimer2")
      .Required(buttons_[2], u"StandardTimer3")
      .Required(buttons_[3], u"StandardTimer4")
      .Required(increment_, u"TimerIncrement")
      .Required(decrement_, u"TimerDecrement");
  return bind.Result();
}

// A missing element returns before any event is bound, since the code below dereferences all of
// the buttons.
HResult UISetTimer::OnLoaded() {
  const HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  for (int i = 0; i < kPresets; ++i) {
    buttons_[i]->Checked().Add(Delegate::Make(&buttonKeys_[i], [this, i](Element*, const EventArgs&) {
      OnPresetChecked(i);
      return platform::S_OK;
    }));
  }
  increment_->PointerPressed().Add(Delegate::Bind(this, &UISetTimer::OnIncrementPressed));
  increment_->PointerReleased().Add(Delegate::Bind(this, &UISetTimer::OnReleased));
  decrement_->PointerPressed().Add(Delegate::Bind(this, &UISetTimer::OnDecrementPressed));
  decrement_->PointerReleased().Add(Delegate::Bind(this, &UISetTimer::OnReleased));
  Guard g(mutex_);
  hold_.Reset();
  hold_.ClearSpeeds();
  repeatCount_ = 0;
  SetVisibility(Visibility::Collapsed);  // opened by its timer button
  return hr;
}

void UISetTimer::SetRange(int minimum, int maximum) {
  Guard g(mutex_);
  minimum_ = minimum;
  maximum_ = maximum;
}

// The ID must be set before LoadPresets, which selects the rows by it. The remembered selection is
// not read here, so the refresh uses the current selected_.
void UISetTimer::SetMenuId(int menuId) {
  Guard g(mutex_);
  menuId_ = menuId;
  LoadPresets();
  RefreshButtons();
}

void UISetTimer::AddThreadSpeed(int fromRepeat, int toRepeat, int intervalMs, int stepSeconds) {
  Guard g(mutex_);
  hold_.AddSpeed(HoldRepeat::Speed{fromRepeat, toRepeat, intervalMs, stepSeconds});
}

void UISetTimer::LoadPresets() {
  Guard g(mutex_);
  if (AutoTestMode()) return;
  // A preset without a row reads as 1 s. Rows with a button number outside 0 to 3 are ignored, and
  // fractions of a second are cut off.
  presets_.fill(1);
  ReadPresets(PresetTable::Timers, menuId_, [this](int button, double value) {
    if (button >= 0 && button < kPresets) presets_[button] = static_cast<int>(value);
  });
}

// The caller holds the mutex. When nothing is remembered the result is negative and selected_
// keeps its value, so callers check the range before they index with the result.
int UISetTimer::RememberedPreset() {
  if (AutoTestMode()) return selected_;
  const int index = ::RememberedPreset(PresetTable::Timers, menuId_);
  if (index >= 0) selected_ = index;
  return index;
}

// The selection changes in memory even during an auto test; only the write to the table is
// skipped.
void UISetTimer::Remember(int index) {
  selected_ = index;
  if (AutoTestMode()) return;
  RememberPreset(PresetTable::Timers, menuId_, index);
}

void UISetTimer::StorePresets() {
  Guard g(mutex_);
  assert(((menuId_ >= 1 && menuId_ <= 12) || menuId_ == 781125) && "a timer menu of a timed page");
  const bool keep = !AutoTestMode();
  // Inside a caller's transaction (the pages' set-up at start) the presets
  // commit with it.
  store::JoinedTransaction transaction(keep);
  for (int i = 0; i < kPresets; ++i) {
    // The clamped value also goes back into presets_, so memory and table agree: 4000 becomes 3600
    // and -5 becomes 0. During an auto test the clamping still happens, without the write.
    int value = presets_[i];
    if (value < 0) value = 0;
    if (value > kLongestStoredTime) value = kLongestStoredTime;
    if (keep) StoreTimerPreset(menuId_, i, value);
    presets_[i] = value;
  }
  transaction.Commit();
}

// With four stored presets the table wins and the arguments are ignored; the time becomes that of
// the remembered preset, so index 2 of 30, 60, 120, 300 gives 120 s. Any other count replaces all
// four with the defaults and selects the first. The captions are not redrawn here;
// SelectSavedPreset does that.
void UISetTimer::SetDefaultPresets(int a, int b, int c, int d) {
  Guard g(mutex_);
  const int remembered = RememberedPreset();
  if (remembered >= 0 && remembered < kPresets) seconds_ = presets_[remembered];
  if (StoredPresetCount(PresetTable::Timers, menuId_) == 4) return;
  presets_ = {a, b, c, d};
  {
    // The four presets and the selection commit together: one wait for the
    // disk instead of two, and never presets without their selection.
    store::JoinedTransaction transaction(!AutoTestMode());
    StorePresets();
    Remember(0);
    transaction.Commit();
  }
  LoadPresets();
  // The time in use follows the preset just remembered; otherwise a first
  // start would measure with the 1 s that the empty table read as.
  seconds_ = presets_[0];
}

// The caller holds the mutex. Besides the captions, this sets the button that later steps write on
// and takes the time from the selected preset, so presets_ must be up to date before the call.
void UISetTimer::RefreshButtons() {
  for (int i = 0; i < kPresets; ++i) {
    if (presets_[i] >= 0) buttons_[i]->SetContent(FormatMinutesSeconds(presets_[i]));
  }
  if (selected_ >= 0 && selected_ < kPresets) {
    checkedButton_ = buttons_[selected_];
    seconds_ = presets_[selected_];
  }
}

// Falls back to the first preset when none is remembered. The state is set again after the check,
// so the result does not depend on the Checked event being raised for a button that was already
// checked.
void UISetTimer::SelectSavedPreset() {
  Ref<RadioButton> check;
  {
    Guard g(mutex_);
    int index = RememberedPreset();
    if (index < 0 || index >= kPresets) index = 0;
    selected_ = index;
    check = buttons_[index];
  }
  check->SetIsChecked(true);
  Guard g(mutex_);
  RefreshButtons();
  seconds_ = presets_[selected_];
}

void UISetTimer::OnPresetChecked(int index) {
  // The first preset is selected without a sound.
  if (index > 0) Controls().PlayButtonSound();
  Guard g(mutex_);
  selected_ = index;
  seconds_ = presets_[index];
  checkedButton_ = buttons_[index];
  Remember(index);
}

void UISetTimer::SetPresetValue(int index, int seconds) {
  if (index < 0 || index >= kPresets) return;
  Ref<RadioButton> check;
  {
    Guard g(mutex_);
    // The preset is stored before the button is checked, because OnPresetChecked copies
    // presets_[index] into seconds_ and would otherwise bring back the old time. The writes are
    // repeated below since the lock was free in between. Only the selection goes to the table
    // here; the time waits for StorePresets.
    presets_[index] = seconds;
    seconds_ = seconds;
    check = buttons_[index];
  }
  check->SetIsChecked(true);
  Guard g(mutex_);
  presets_[index] = seconds;
  seconds_ = seconds;
  checkedButton_ = check;
  Remember(index);
}

int UISetTimer::GetSeconds() {
  Guard g(mutex_);
  return seconds_;
}

int UISetTimer::GetSelectedButton() {
  Guard g(mutex_);
  return selected_;
}

// The caller holds the mutex. There is no button to write on until a refresh or a selection has
// set one.
void UISetTimer::ShowOnCheckedButton() {
  if (checkedButton_) checkedButton_->SetContent(FormatMinutesSeconds(seconds_));
}

// A step that would pass the maximum lands on it and still counts as a change: at 295 with a step
// of 10 and a maximum of 300, the time becomes 300 and the result is true. The next call returns
// false and ends the hold. StepDown mirrors this at the minimum.
bool UISetTimer::StepUp() {
  Guard g(mutex_);
  bool ok = false;
  if (seconds_ < maximum_) {
    seconds_ += hold_.Step();
    if (seconds_ > maximum_) seconds_ = maximum_;
    presets_[selected_] = seconds_;
    ok = true;
  } else {
    hold_.End();
  }
  ShowOnCheckedButton();
  return ok;
}

bool UISetTimer::StepDown() {
  Guard g(mutex_);
  bool ok = false;
  if (seconds_ > minimum_) {
    seconds_ -= hold_.Step();
    if (seconds_ < minimum_) seconds_ = minimum_;
    presets_[selected_] = seconds_;
    ok = true;
  } else {
    hold_.End();
  }
  ShowOnCheckedButton();
  return ok;
}

// Takes the first step at once on the calling thread and leaves the repeats to the hold thread.
// The thread is started before that step, so a step refused at the limit ends a hold that is
// already set up. The sound is played after the lock is released.
void UISetTimer::Press(bool up) {
  std::uint64_t generation;
  bool ok;
  {
    Guard g(mutex_);
    generation = hold_.Press();
    // Generation 0 means the press was not accepted, so neither a thread nor a step follows.
    if (generation == 0) return;
    // The thread owns a reference, so the control outlives a hold that is still running when the
    // page lets go of it.
    auto self = std::static_pointer_cast<UISetTimer>(shared_from_this());
    platform::StartThread([self, up, generation] { self->HoldThread(up, generation); },
                          platform::ThreadPriority::Highest);
    ok = up ? StepUp() : StepDown();
  }
  if (ok) {
    Controls().PlayButtonSound();
  } else {
    Controls().PlayDisabledSound();
  }
}

// The generation ties this thread to its own press, so it stops once that hold is no longer live.
// The interval is chosen before the count goes up, so the first choice after a release sees 0
// repeats.
void UISetTimer::HoldThread(bool up, std::uint64_t generation) {
  RepeatWhileHeld(
      mutex_, kHoldDelayMs, [&] { return hold_.Live(generation); }, [&] { return up ? StepUp() : StepDown(); },
      [&] {
        const int interval = hold_.Choose(repeatCount_);
        ++repeatCount_;
        return interval;
      });
}

HResult UISetTimer::OnIncrementPressed(Element*, const EventArgs&) {
  Press(true);
  return platform::S_OK;
}

HResult UISetTimer::OnDecrementPressed(Element*, const EventArgs&) {
  Press(false);
  return platform::S_OK;
}

HResult UISetTimer::OnReleased(Element*, const EventArgs&) {
  Guard g(mutex_);
  hold_.Release();  // the hold thread takes no further step; the step is 1 again
  // The next hold starts again from the slowest interval.
  repeatCount_ = 0;
  return platform::S_OK;
}

// An index outside 0 to 3 gives 0, which is also a valid preset time.
int UISetTimer::Preset(int index) {
  Guard g(mutex_);
  return index >= 0 && index < kPresets ? presets_[index] : 0;
}
bool UISetTimer::IsHolding() {
  Guard g(mutex_);
  return hold_.Holding();
}
int UISetTimer::HoldInterval() {
  Guard g(mutex_);
  return hold_.Interval();
}
int UISetTimer::StepSeconds() {
  Guard g(mutex_);
  return hold_.Step();
}

// ---- SetTimerButton ------------------------------------------------------------------

HResult SetTimerButton::BindElements() {
  Guard g(mutex_);
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(timerButton_, u"TimerValueButon")
      .Required(rampButton_, u"TimerValueButon1");
  return bind.Result();
}

HResult SetTimerButton::OnLoaded() {
  const HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  // Both value buttons share the same handlers, so the control behaves alike whichever of them is
  // shown.
  for (RadioButton* b : {timerButton_.get(), rampButton_.get()}) {
    b->Checked().Add(Delegate::Bind(this, &SetTimerButton::OnValueChecked));
    b->Unchecked().Add(Delegate::Bind(this, &SetTimerButton::OnValueUnchecked));
    b->Click().Add(Delegate::Bind(this, &SetTimerButton::OnValueClick));
  }
  return hr;
}

// The editor, progress bar and text may be empty; the methods that use them test for that.
void SetTimerButton::Init(const Ref<Element>& further, const Ref<UISetTimer>& editor,
                          const Ref<platform::ui::ProgressBar>& progress,
                          const Ref<platform::ui::TextBlock>& timerText) {
  Guard g(mutex_);
  further_ = further;
  editor_ = editor;
  progress_ = progress;
  timerText_ = timerText;
}

void SetTimerButton::AddGroupButton(const Ref<RadioButton>& button) {
  Guard g(mutex_);
  // Buttons beyond the fifth are dropped silently.
  if (static_cast<int>(group_.size()) < kMaxGroup) group_.push_back(button);
}

// Must follow OnLoaded, which binds the buttons. Handlers add up over repeated calls, and they run
// on the press, before the Click that OnValueClick handles.
void SetTimerButton::SetClickHandler(const Delegate& handler) {
  Guard g(mutex_);
  timerButton_->PointerPressed().Add(handler);
  rampButton_->PointerPressed().Add(handler);
}

Ref<RadioButton> SetTimerButton::ActiveButton() {
  Guard g(mutex_);
  return rampActive_ ? rampButton_.ref() : timerButton_.ref();
}

int SetTimerButton::EditorSeconds() { return editor_ ? editor_->GetSeconds() : 0; }

// Armed means that the next click on the value button opens the editor. The state is set after the
// check, so it holds whatever the handlers did.
void SetTimerButton::CheckActive() {
  Ref<RadioButton> active = ActiveButton();
  active->SetIsChecked(true);
  Guard g(mutex_);
  state_ = kArmed;
}

void SetTimerButton::OpenEditor() {
  Ref<UISetTimer> editor;
  {
    Guard g(mutex_);
    editor = editor_;
  }
  if (!editor) return;
  editor->SetVisibility(Visibility::Visible);
  editor->SelectSavedPreset();
}

// Stores the presets but leaves the caption of the value button alone; ApplyEditorValue is the
// call that updates it.
void SetTimerButton::CloseEditor() {
  Ref<RadioButton> active = ActiveButton();
  active->SetIsChecked(false);
  Guard g(mutex_);
  if (editor_) {
    editor_->SetVisibility(Visibility::Collapsed);
    editor_->StorePresets();
  }
  state_ = kIdle;
}

// Both buttons get the new time, so the ramp button already carries it when ShowRamp swaps it in.
// The check mark and state_ stay as they are.
void SetTimerButton::ApplyEditorValue() {
  Guard g(mutex_);
  if (!editor_) return;
  editor_->SetVisibility(Visibility::Collapsed);
  editor_->StorePresets();
  const std::u16string text = FormatMinutesSeconds(EditorSeconds());
  timerButton_->SetContent(text);
  rampButton_->SetContent(text);
}

bool SetTimerButton::IsEditorOpen() {
  Guard g(mutex_);
  return editor_ && editor_->IsVisible();
}

void SetTimerButton::ShowTimerBox() {
  Guard g(mutex_);
  if (progress_) progress_->SetVisibility(Visibility::Visible);
  if (timerText_) {
    timerText_->SetVisibility(Visibility::Visible);
    timerText_->SetText(FormatMinutesSeconds(EditorSeconds()));
  }
  state_ = kArmed;
}

void SetTimerButton::HideTimerBox() {
  Guard g(mutex_);
  if (progress_) progress_->SetVisibility(Visibility::Collapsed);
  if (timerText_) timerText_->SetVisibility(Visibility::Collapsed);
  state_ = kIdle;
}

// One unit of the bar is one second, so StepProgress has to be called once per second.
void SetTimerButton::ResetProgress() {
  Guard g(mutex_);
  if (!progress_) return;
  progress_->SetMinimum(0);
  progress_->SetMaximum(EditorSeconds());
  progress_->SetValue(0);
}

// After a reset for 60 s the first call returns 59 and the sixtieth returns 0. Without a progress
// bar the result is 0 from the start.
float SetTimerButton::StepProgress() {
  Guard g(mutex_);
  if (!progress_) return 0.0f;
  progress_->SetValue(progress_->Value() + 1);
  return static_cast<float>(progress_->Maximum() - progress_->Value());
}

// Appends the percentage to the text the ramp button has, so "01:00" becomes "01:00 75%". From
// then on ActiveButton returns the ramp button.
void SetTimerButton::ShowRamp(const char16_t* percent) {
  Guard g(mutex_);
  rampActive_ = true;
  rampButton_->SetVisibility(Visibility::Visible);
  rampButton_->SetText(platform::FormatW(u"%s%s", rampButton_->Text().c_str(), percent));
  timerButton_->SetVisibility(Visibility::Collapsed);
}

void SetTimerButton::ShowRampAt75() { ShowRamp(u" 75%"); }
void SetTimerButton::ShowRampAt50() { ShowRamp(u" 50%"); }

void SetTimerButton::SetPolicy(std::shared_ptr<SetTimerButtonPolicy> policy) {
  Guard g(mutex_);
  policy_ = std::move(policy);
}

int SetTimerButton::State() {
  Guard g(mutex_);
  return state_;
}

// The group and the policy are copied under the lock and used outside it. Unchecking runs other
// handlers, and closing the other control takes that control's lock; holding this one meanwhile
// could deadlock two controls that close each other. The policy is asked only when group buttons
// were added.
HResult SetTimerButton::OnValueChecked(Element*, const EventArgs&) {
  std::vector<Ref<RadioButton>> group;
  {
    Guard g(mutex_);
    group = group_;
  }
  for (const auto& b : group) {
    if (b) b->SetIsChecked(false);
  }
  std::shared_ptr<SetTimerButtonPolicy> policy;
  {
    Guard g(mutex_);
    policy = policy_;
  }
  if (policy && !group.empty()) {
    if (Ref<SetTimerButton> other = policy->EditorToClose()) other->CloseEditor();
  }
  return platform::S_OK;
}

// Losing the check mark disarms the button, so the next click only arms it again.
HResult SetTimerButton::OnValueUnchecked(Element*, const EventArgs&) {
  Guard g(mutex_);
  state_ = kIdle;
  return platform::S_OK;
}

// From idle, the first click arms the button and the second opens the editor. The state stays
// armed after opening, so a further click opens it again and reselects the remembered preset.
HResult SetTimerButton::OnValueClick(Element*, const EventArgs&) {
  Controls().PlayButtonSound();
  bool open = false;
  {
    Guard g(mutex_);
    if (state_ == kArmed) {
      open = true;
    } else {
      state_ = kArmed;
    }
  }
  if (open) OpenEditor();
  return platform::S_OK;
}

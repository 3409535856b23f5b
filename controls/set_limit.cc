/*
 * Lets the user choose one of four preset limits, change it with two step buttons and keep the
 * result in the database. A press takes one step at once and starts a thread that repeats it;
 * TakeStep carries each result into value_, the label and the selected slot. The release ends the
 * repeat and arms a timer that stores the slots. UI handlers, hold threads, timer callbacks and
 * store threads share these fields, so access goes through state_. OnLoaded comes first, then
 * bounds, ranges and menu id, because it empties the stepper.
 */
#include "controls/set_limit.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "controls/page_helpers.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "store/database.h"
#include "store/limit_presets.h"
#include "store/program_state.h"
#include "shell/text_elements.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;

// Each visible suffix begins with a space, so it can be appended straight to a formatted number.
std::u16string UnitSuffix(int unitType) {
  switch (unitType) {
    case 0: return u" V";
    case 1: return u" \u03A9";
    case 2: return u" W";
    case 3: return u" A";
    case 4: return u" M\u03A9";
    case 5: return u" mA";
    case 6: return u" s";
    case 7: return u" kV";
    case 8: return u" kW";
    case 9: return u" VA";
    case 10: return u" kVA";
    case 11: return u" \u03BCA";
    case 13: return u" ms";
    case 14: return u" m";
    case 15: return u" mm2";
    case 16: return u" m\u03A9";
    case 17: return u" kA";
    default: return u"";  // 12, 18 and unknown types append nothing visible
  }
}

void FormatUnitSuffix(std::u16string& text, int unitType) { text += UnitSuffix(unitType); }

// Rounds halves away from zero by working on the absolute value and putting the sign back at the
// end. For x = -1.25 and n = 1, y is 12.5, whole 12 and frac 0.5, so r is 13 and the result is
// -1.3. Zero returns early because the sign is found by dividing by x.
double RoundToDecimals(double x, int n) {
  if (x == 0.0) return 0.0;
  const double sign = std::fabs(x) / x;
  const double y = std::fabs(x * std::pow(10.0, n));
  // The device truncates to an unsigned 32-bit integer, saturating above it.
  const double whole = y < 4294967295.0 ? static_cast<double>(static_cast<std::uint32_t>(y)) : 4294967295.0;
  const double frac = y - whole;
  const double r = frac >= 0.5 ? std::ceil(y) : std::floor(y);
  return r * std::pow(10.0, -n) * sign;
}

std::u16string FormatDecimals(double value, int decimals) {
  static const char16_t* const kFormats[] = {u"%.0f", u"%.1f", u"%.2f", u"%.3f", u"%.4f", u"%.5f"};
  // The check guards the table index; a count outside 0 to 5 gives an empty text, to which callers
  // still append the unit.
  if (decimals < 0 || decimals > 5) return u"";
  return platform::FormatW(kFormats[decimals], value);
}

// ---- Set-up ------------------------------------------------------------------

SetLimit::~SetLimit() {
  // An id of 0 means that no save is waiting.
  if (saveTimer_) platform::TimeKillEvent(saveTimer_);
}

HResult SetLimit::BindElements() {
  Lock_ g(state_);
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(decrement_, u"LimitDecrement")
      .Required(increment_, u"LimitIncrement")
      .Required(presets_[0], u"StandardLimit1")
      .Required(presets_[1], u"StandardLimit2")
      .Required(presets_[2], u"StandardLimit3")
      .Required(presets_[3], u"StandardLimit4");
  return bind.Result();
}

HResult SetLimit::OnLoaded() {
  const HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  decrement_->PointerPressed().Add(Delegate::Bind(this, &SetLimit::OnDecrementPressed));
  decrement_->PointerReleased().Add(Delegate::Bind(this, &SetLimit::OnDecrementReleased));
  decrement_->Click().Add(Delegate::Bind(this, &SetLimit::OnStepClick));
  increment_->PointerPressed().Add(Delegate::Bind(this, &SetLimit::OnIncrementPressed));
  increment_->PointerReleased().Add(Delegate::Bind(this, &SetLimit::OnIncrementReleased));
  increment_->Click().Add(Delegate::Bind(this, &SetLimit::OnStepClick));
  for (int k = 0; k < 4; ++k) {
    // The four buttons share one handler body, so each delegate captures its own k and is made
    // with its own key.
    presets_[k]->Checked().Add(Delegate::Make(&presetKeys_[k], [this, k](Element*, const EventArgs&) {
      OnPresetChecked(k);
      return platform::S_OK;
    }));
    presets_[k]->Click().Add(Delegate::Bind(this, &SetLimit::OnPresetClick));
  }
  Lock_ g(state_);
  // Ranges, list values and hold speeds added before this point are lost, so the page must add
  // them after OnLoaded.
  hold_.Reset();
  hold_.ClearSpeeds();
  locked_ = false;
  stepper_.Clear();
  repeatCount_ = 0;
  return hr;
}

void SetLimit::Configure(float minimum, float maximum, float decimals, float step, int unitType,
                         const Ref<RadioButton>& valueButton) {
  (void)step;  // the steps come with the ranges
  Lock_ g(state_);
  minimum_ = minimum;
  maximum_ = maximum;
  stepper_.SetBounds(minimum, maximum);
  decimals_ = static_cast<int>(decimals);
  unitType_ = unitType;
  // These are built the same way on every call, so that Remove can match the delegates an earlier
  // call added.
  const Delegate onChecked = Delegate::Bind(this, &SetLimit::OnValueButtonChecked);
  const Delegate onUnchecked = Delegate::Bind(this, &SetLimit::OnValueButtonUnchecked);
  // A second Configure moves the handlers instead of attaching them twice.
  if (valueButton_) {
    valueButton_->Checked().Remove(onChecked);
    valueButton_->Unchecked().Remove(onUnchecked);
  }
  // The old button's handlers have to be removed before this, while valueButton_ still refers to
  // it.
  valueButton_ = valueButton;
  if (valueButton_) {
    valueButton_->Checked().Add(onChecked);
    valueButton_->Unchecked().Add(onUnchecked);
  }
  checkedIndex_ = 0;
}

// Values are kept unscaled, and scale is only the divisor for display: 1500 in a range with scale
// 1000, 2 decimals and unit type 7 is shown as "1.50 kV".
void SetLimit::AddRange(float from, float to, int decimals, int unitType, float scale, float step) {
  Lock_ g(state_);
  stepper_.AddRange(Range{from, to, decimals, unitType, scale, step});
}

void SetLimit::AddListValue(float value, int decimals, int unitType) {
  Lock_ g(state_);
  stepper_.AddListValue(ListEntry{decimals, value, unitType});
}

void SetLimit::AddStepAcceleration(int factor, int afterRepeats) {
  Lock_ g(state_);
  stepper_.AddStepAcceleration(StepAcceleration{factor, afterRepeats});
}

void SetLimit::AddThreadSpeed(int from, int to, int intervalMs) {
  Lock_ g(state_);
  hold_.AddSpeed(HoldRepeat::Speed{from, to, intervalMs, 1});
}

void SetLimit::SetMenuId(int menuId) {
  Lock_ g(state_);
  // LoadPresets reads the rows of menuId_, so the id is set first. ShowPresetValues then leaves
  // value_ on the last slot it showed; LoadSelectedPreset brings back the selected one.
  menuId_ = menuId;
  LoadPresets();
  ShowPresetValues();
}

void SetLimit::SetPolicy(std::shared_ptr<SetLimitPolicy> policy) {
  Lock_ g(state_);
  policy_ = std::move(policy);
}

SetLimitPolicy& SetLimit::Policy() {
  // Controls without a policy share this one default object, so callers never have to test for
  // null.
  static SetLimitPolicy neutral;
  return policy_ ? *policy_ : neutral;
}

bool SetLimit::Collapsed() const { return !IsVisible(); }

// ---- Value access ----------------------------------------------------------------

float SetLimit::GetValue() {
  Lock_ g(state_);
  // With the policy's FiftyBoundary set, the caller gets a thousandth of the stored value: 50
  // comes back as 0.05. GetValueAsInt does not divide; it only cuts off the fraction.
  if (Policy().FiftyBoundary()) return value_ / 1000.0f;
  return value_;
}

int SetLimit::GetValueAsInt() {
  Lock_ g(state_);
  return static_cast<int>(value_);
}

float SetLimit::GetFirstListValue() {
  Lock_ g(state_);
  return stepper_.HasList() ? stepper_.List().front().value : 0.0f;
}

void SetLimit::SetValue(float value) {
  Lock_ g(state_);
  // Only the value in use changes; the slots and the labels stay as they are.
  value_ = value;
}

void SetLimit::SelectPreset(int type) {
  Lock_ g(state_);
  if (type < 0 || type >= kSlots) return;
  selectedType_ = type;
  value_ = slots_[type];
  // Only slots 0 to 3 have a button. A higher type changes the value and selectedType_ but leaves
  // currentPreset_ and checkedIndex_ on the last button chosen.
  if (type < 4) {
    currentPreset_ = presets_[type];
    checkedIndex_ = type;
  }
}

void SetLimit::SetPresetValue(int type, float value) {
  Lock_ g(state_);
  // The negated comparison turns away NaN as well as negative values.
  if (type < 0 || type >= kSlots || !(value >= 0.0f)) return;
  ShowPresetValues();
  value_ = value;
  SelectPreset(type);
  if (type < 4) {
    // SelectPreset has just put the slot's old value into value_, so both are written here before
    // the label is drawn. The slot must also be right before the button is checked, because
    // OnPresetChecked loads value_ from it again.
    slots_[type] = value;
    value_ = value;
    currentPreset_ = presets_[type];
    ShowValueOnPreset();
    if (currentPreset_) currentPreset_->SetIsChecked(true);
  }
}

int SetLimit::GetSelectedPreset() {
  Lock_ g(state_);
  return checkedIndex_;
}

void SetLimit::Reload() {
  Lock_ g(state_);
  // The order matters: the selection copies its value from the slots, and Refresh shows that
  // value.
  LoadPresets();
  LoadSelectedPreset();
  Refresh();
}

void SetLimit::Refresh() {
  Lock_ g(state_);
  if (!Policy().WritesValueButton(menuId_)) return;
  const Range* r = stepper_.DisplayRange(value_);
  // A value for which the stepper has no display range leaves the button's old text in place.
  if (!valueButton_ || !r) return;
  std::u16string text = FormatDecimals(value_ / r->scale, r->decimals);
  FormatUnitSuffix(text, r->unitType);
  valueButton_->SetContent(text);
}

void SetLimit::SetValueButtonText(int textId) {
  Lock_ g(state_);
  if (valueButton_) SetRadioButtonContentById(valueButton_, textId);
}

void SetLimit::ShowPresetValues() {
  Lock_ g(state_);
  for (int k = 0; k < 4; ++k) {
    // A negative slot is skipped and its button keeps its text.
    if (slots_[k] < 0.0f) continue;
    // The display code reads value_ and currentPreset_, so the loop uses both as working variables
    // and leaves them on the last slot shown. Callers that need the selected preset have to set
    // them again afterwards.
    value_ = slots_[k];
    currentPreset_ = presets_[k];
    ShowValueOnPreset();
  }
}

void SetLimit::ShowValueOnPreset() {
  if (stepper_.HasList()) {
    for (const ListEntry& e : stepper_.List()) {
      // List values match by exact comparison, so a value that is not in the list leaves the label
      // unchanged.
      if (e.value == value_) ShowListValueOnPreset(e.decimals, e.unitType);
    }
    return;
  }
  const Range* r = stepper_.DisplayRange(value_);
  if (!r || !currentPreset_) return;
  int d = r->decimals;
  float scale = r->scale;
  int unit = r->unitType;
  // With the boundary set, exactly 50 is shown in thousandths with two decimals, as "0.05",
  // followed by the range's own unit.
  if (value_ == 50.0f && Policy().FiftyBoundary()) {
    d = 2;
    scale = 1000.0f;
  }
  std::u16string text = FormatDecimals(value_ / scale, d);
  FormatUnitSuffix(text, unit);
  currentPreset_->SetContent(text);
}

void SetLimit::ShowListValueOnPreset(int decimals, int unitType) {
  if (!currentPreset_) return;
  std::u16string text = FormatDecimals(value_, decimals);
  FormatUnitSuffix(text, unitType);
  currentPreset_->SetContent(text);
}

void SetLimit::ShowListValueOnValueButton(int decimals, int unitType) {
  if (!valueButton_) return;
  std::u16string text = FormatDecimals(value_, decimals);
  FormatUnitSuffix(text, unitType);
  valueButton_->SetContent(text);
}

// ---- Stepping ----------------------------------------------------------------------

bool SetLimit::StepUp() {
  // Press already holds state_ when it calls this, so the lock must be one that the same thread
  // can take again.
  Lock_ g(state_);
  return TakeStep(stepper_.Up(value_, repeatCount_, Policy().FiftyBoundary()));
}

bool SetLimit::StepDown() {
  Lock_ g(state_);
  return TakeStep(stepper_.Down(value_, repeatCount_, Policy().FiftyBoundary()));
}

bool SetLimit::TakeStep(const LimitStepper::Step& step) {
  // The value goes in first because the display methods below read value_ rather than an argument.
  value_ = step.value;
  if (step.shown) {
    if (step.entry) {
      ShowListValueOnPreset(step.entry->decimals, step.entry->unitType);
    } else {
      ShowValueOnPreset();
    }
  }
  // Steps change the slot in memory only; the timer armed by Release, or CommitValue, writes it to
  // the database.
  if (step.writesSlot) slots_[selectedType_] = value_;
  if (step.endsHold) hold_.End();
  return step.changed;
}

// ---- Press and hold --------------------------------------------------------------

void SetLimit::Press(bool up) {
  std::uint64_t generation;
  bool changed;
  {
    Lock_ g(state_);
    generation = hold_.Press();
    // A generation of 0 means the press does not count: no step, no sound and no thread.
    if (generation == 0) return;
    changed = up ? StepUp() : StepDown();
  }
  // The sound is played and the thread started after the lock is released.
  if (changed) {
    Controls().PlayButtonSound();
  } else {
    Controls().PlayDisabledSound();
  }
  // The thread owns a reference, so the control outlives a hold that is still running.
  auto self = std::static_pointer_cast<SetLimit>(shared_from_this());
  platform::StartThread([self, up, generation] { self->HoldThread(up, generation); },
                        platform::ThreadPriority::Highest);
  // A save armed by an earlier release is dropped; the release that ends this press arms a new
  // one.
  CancelSaveTimer();
}

void SetLimit::HoldThread(bool up, std::uint64_t generation) {
  // The generation ties the thread to its own press, so a later press does not keep an older
  // thread stepping.
  RepeatWhileHeld(
      state_, kHoldDelayMs, [&] { return hold_.Live(generation); },
      [&] { return up ? StepUp() : StepDown(); }, [&] { return NextHoldInterval(); });
}

int SetLimit::NextHoldInterval() { return hold_.Choose(repeatCount_, Policy().FixedRepeatIntervalMs(menuId_)); }

void SetLimit::Release() {
  Lock_ g(state_);
  // Step acceleration depends on this count, so the next hold starts again from 0.
  repeatCount_ = 0;
  hold_.Release();  // the hold thread takes no further step
  CancelSaveTimer();
  std::weak_ptr<SetLimit> weak = std::static_pointer_cast<SetLimit>(shared_from_this());
  // A new release replaces the waiting timer, so quick taps end in one save. state_ is held while
  // the timer is created, so a callback that comes early waits until saveTimer_ holds the id it
  // compares with. The weak pointer keeps a waiting timer from prolonging the control's life.
  saveTimer_ = platform::TimeSetEvent(
      kSaveDelayMs, 10,
      [weak](platform::TimerId id) {
        auto self = weak.lock();
        if (!self) return;
        {
          Lock_ g(self->state_);
          if (self->saveTimer_ != id) return;  // cancelled while due
          self->saveTimer_ = 0;
        }
        self->SavePresets();
      },
      platform::TimerKind::OneShot);
}

void SetLimit::CancelSaveTimer() {
  Lock_ g(state_);
  if (saveTimer_) platform::TimeKillEvent(saveTimer_);
  // Clearing the id also stops a callback that is already waiting for the lock, since its own id
  // no longer matches.
  saveTimer_ = 0;
}

HResult SetLimit::OnIncrementPressed(Element*, const EventArgs&) {
  Press(true);
  return platform::S_OK;
}
HResult SetLimit::OnDecrementPressed(Element*, const EventArgs&) {
  Press(false);
  return platform::S_OK;
}
HResult SetLimit::OnIncrementReleased(Element*, const EventArgs&) {
  Release();
  return platform::S_OK;
}
HResult SetLimit::OnDecrementReleased(Element*, const EventArgs&) {
  Release();
  return platform::S_OK;
}
// The press has already taken the step, so the click that follows must not take another.
HResult SetLimit::OnStepClick(Element*, const EventArgs&) { return platform::S_OK; }
HResult SetLimit::OnPresetClick(Element*, const EventArgs&) {
  Controls().PlayButtonSound();
  return platform::S_OK;
}

void SetLimit::OnPresetChecked(int k) {
  Lock_ g(state_);
  // SelectPreset comes first because Refresh shows the value_ it loads from the slot.
  SelectPreset(k);
  if (!stepper_.HasList()) Refresh();
  SaveSelectedPreset(k);
}

// ---- Preset storage ----------------------------------------------------------------

void SetLimit::LoadPresets() {
  Lock_ g(state_);
  // Rows missing from the table read as 1.0: if only button 2 is stored, with 30, the slots become
  // 1, 1, 30, 1. Slots from 4 upward keep their value unless a row replaces it.
  for (int k = 0; k < 4; ++k) slots_[k] = 1.0f;
  ReadPresets(PresetTable::Limits, menuId_, [this](int button, double value) {
    if (button >= 0 && button < kSlots) slots_[button] = static_cast<float>(value);
  });
}

void SetLimit::SavePresets() {
  // The save timer and the value's commit call this from threads of their
  // own. The slots are copied under the lock and written after it: a thread
  // that held the lock while it waited for the transaction would block the
  // page set-up at start, which holds the transaction and takes this lock.
  std::array<float, kSlots> values;
  {
    Lock_ g(state_);
    values = slots_;
  }
  // The four slots commit together; inside a caller's transaction (the
  // pages' set-up at start) they commit with it.
  store::JoinedTransaction transaction;
  // In automatic test mode nothing is written, but the transaction is still opened and committed.
  if (!AutoTestMode()) {
    for (int k = 0; k < 4; ++k) StoreLimitPreset(menuId_, k, values[k]);
  }
  transaction.Commit();
}

void SetLimit::SaveSelectedPreset(int k) {
  Lock_ g(state_);
  if (AutoTestMode()) return;
  RememberPreset(PresetTable::Limits, menuId_, k);
}

int SetLimit::LoadSelectedPreset() {
  Lock_ g(state_);
  int index;
  if (AutoTestMode()) {
    // Automatic tests take the selection from memory, so the stored one plays no part.
    index = checkedIndex_;
  } else {
    index = RememberedPreset(PresetTable::Limits, menuId_);
  }
  // The result lies between 0 and 3 on every path, which lets callers index presets_ and slots_
  // without a check.
  if (index >= 0 && index < 4) {
    selectedType_ = index;
    currentPreset_ = presets_[index];
    value_ = slots_[index];
    return index;
  }
  // An index outside 0 to 3 falls back to the first preset, and that choice is stored.
  selectedType_ = 0;
  currentPreset_ = presets_[0];
  value_ = slots_[0];
  SaveSelectedPreset(0);
  return 0;
}

void SetLimit::WritePresetDefaults(float p0, float p1, float p2, float p3, bool onlyWhenNotFour) {
  Lock_ g(state_);
  // The stored selection is shown before anything is replaced, so the early return below leaves
  // the value button up to date.
  value_ = slots_[LoadSelectedPreset()];
  if (!stepper_.HasList()) {
    Refresh();
  } else if (const ListEntry* e = stepper_.FirstListEntryEqual(value_)) {
    ShowListValueOnValueButton(e->decimals, e->unitType);
  }
  if (onlyWhenNotFour) {
    // Any other number of rows counts as incomplete: with three stored, all four are overwritten.
    if (StoredPresetCount(PresetTable::Limits, menuId_) == 4) return;
  }
  slots_[0] = p0;
  slots_[1] = p1;
  slots_[2] = p2;
  slots_[3] = p3;
  {
    // The four presets and the selection commit together: one wait for the
    // disk instead of two, and never presets without their selection.
    store::JoinedTransaction transaction;
    SavePresets();
    SaveSelectedPreset(0);
    transaction.Commit();
  }
  // LoadPresets first sets the four slots to 1.0, so it may run only after the new values have
  // been saved.
  LoadPresets();
  // The value in use follows the preset just selected; otherwise a first
  // start would judge against the 1.0 that the empty table read as.
  selectedType_ = 0;
  currentPreset_ = presets_[0];
  value_ = slots_[0];
  if (!stepper_.HasList()) {
    Refresh();
  } else if (const ListEntry* e = stepper_.FirstListEntryEqual(value_)) {
    ShowListValueOnValueButton(e->decimals, e->unitType);
  }
}

void SetLimit::SetDefaultPresets(float p0, float p1, float p2, float p3) {
  WritePresetDefaults(p0, p1, p2, p3, true);
}

// Overwrites presets the user has changed and moves the selection back to the first one;
// SetDefaultPresets keeps a full set of four.
void SetLimit::ReplacePresets(float p0, float p1, float p2, float p3) {
  WritePresetDefaults(p0, p1, p2, p3, false);
}

// ---- Value button ----------------------------------------------------------------

void SetLimit::ReselectSavedPreset() {
  Lock_ g(state_);
  if (Collapsed() || locked_) return;
  // This overwrites value_ and currentPreset_, so it has to run before LoadSelectedPreset restores
  // them.
  if (!AutoTestMode()) ShowPresetValues();
  const int index = LoadSelectedPreset();
  presets_[index]->SetIsChecked(true);
  currentPreset_ = presets_[index];
}

namespace {
// The preset stores CommitValue started that have not ended.
platform::CountedThreads& PresetStores() {
  // Never destroyed: a store may still end while the program exits.
  static auto* stores = new platform::CountedThreads;
  return *stores;
}
}  // namespace

void SetLimit::CommitValue() {
  {
    Lock_ g(state_);
    // A hidden or locked control neither changes its labels nor starts a store.
    if (Collapsed() || locked_) return;
    if (!stepper_.HasList()) {
      Refresh();
    } else if (const ListEntry* e = stepper_.FirstListEntryEqual(value_)) {
      ShowListValueOnPreset(e->decimals, e->unitType);
      ShowListValueOnValueButton(e->decimals, e->unitType);
    }
  }
  auto self = std::static_pointer_cast<SetLimit>(shared_from_this());
  // The store may wait for the database, so it runs on a counted thread, outside the lock, with a
  // reference that keeps the control alive.
  PresetStores().Start([self = std::move(self)] { self->SavePresets(); });
}

// Counts only the stores started by CommitValue; a save still waiting on the release timer is not
// included.
bool SetLimit::WaitForPresetStores(std::uint32_t timeoutMs) { return PresetStores().WaitForNone(timeoutMs); }

HResult SetLimit::OnValueButtonChecked(Element*, const EventArgs&) {
  ReselectSavedPreset();
  return platform::S_OK;
}

HResult SetLimit::OnValueButtonUnchecked(Element*, const EventArgs&) {
  CommitValue();
  return platform::S_OK;
}

// ---- Texts ---------------------------------------------------------------------------

namespace {
std::u16string CopyOut(const std::u16string& text, char16_t* buf, std::size_t size) {
  if (!buf || size == 0) return u"";
  platform::WideCopy(buf, size, text);
  // The result is read back from the buffer, so the caller's copy and the returned text agree.
  return std::u16string(buf);
}
}  // namespace

std::u16string SetLimit::SelectSavedPreset(char16_t* buf, std::size_t size) {
  Lock_ g(state_);
  // Works like ReselectSavedPreset, but also on a hidden or locked control.
  ShowPresetValues();
  const int index = LoadSelectedPreset();
  presets_[index]->SetIsChecked(true);
  currentPreset_ = presets_[index];
  return CopyOut(presets_[index]->Content(), buf, size);
}

std::u16string SetLimit::GetValueText(char16_t* buf, std::size_t size) {
  Lock_ g(state_);
  // Without a value button the text comes from the current preset, and without either it is empty.
  Ref<RadioButton> from = valueButton_ ? valueButton_ : currentPreset_;
  return CopyOut(from ? from->Content() : u"", buf, size);
}

std::u16string SetLimit::GetSelectedLimitText(char16_t* buf, std::size_t size) {
  Lock_ g(state_);
  return CopyOut(currentPreset_ ? currentPreset_->Content() : u"", buf, size);
}

void SetLimit::Lock() {
  Lock_ g(state_);
  // This flag is separate from the state_ mutex. It holds back ReselectSavedPreset and
  // CommitValue, while the step buttons do not look at it.
  locked_ = true;
}

void SetLimit::Unlock() {
  Lock_ g(state_);
  locked_ = false;
}

int SetLimit::MenuId() {
  Lock_ g(state_);
  return menuId_;
}
float SetLimit::PresetSlot(int type) {
  Lock_ g(state_);
  return type >= 0 && type < kSlots ? slots_[type] : 0.0f;
}
bool SetLimit::IsHolding() {
  Lock_ g(state_);
  return hold_.Holding();
}
bool SetLimit::SavePending() {
  Lock_ g(state_);
  // The timer callback clears the id before it saves, so false does not mean that the write has
  // finished.
  return saveTimer_ != 0;
}
int SetLimit::RepeatCount() {
  Lock_ g(state_);
  return repeatCount_;
}
int SetLimit::HoldInterval() {
  Lock_ g(state_);
  return hold_.Interval();
}

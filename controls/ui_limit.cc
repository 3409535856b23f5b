/*
 * Keeps one current number, value_, which typed digits, standard values, presets and step buttons
 * change, and Refresh turns it into the text and unit shown. OnLoaded must succeed first: it binds
 * elements that the other methods use untested, and it empties the tables, so range, unit and
 * standard rows are added after it. OnToggle then moves between typing (mode 0) and picking a
 * preset (mode 1). Preset holds and step repeats run on one-shot timers whose callbacks hold a
 * weak pointer and compare their id with the stored one under the mutex, so a cancelled timer
 * changes nothing.
 */
#include "controls/ui_limit.h"

#include <memory>

#include "controls/page_helpers.h"
#include "controls/set_limit.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/limit_presets.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::ShowElement;

std::atomic<bool> LimitKeyHeld{false};
std::atomic<bool> LimitRepeatRunning{false};

UILimit::~UILimit() { KillTimers(); }

// A callback already under way is not stopped by this; it gives up by itself, because its weak
// pointer no longer locks or its id no longer matches.
void UILimit::KillTimers() {
  if (repeatTimer_) platform::TimeKillEvent(repeatTimer_);
  if (holdTimer_) platform::TimeKillEvent(holdTimer_);
  repeatTimer_ = holdTimer_ = 0;
}

HResult UILimit::BindElements() {
  Guard g(mutex_);
  // The index, not the key's name, decides the digit: OnDigit types the index, so Key1 at index 0
  // gives "0" and Key0 at index 9 gives "9".
  static const char16_t* const kKeys[] = {u"Key1", u"Key2", u"Key3", u"Key4", u"Key5",
                                          u"Key6", u"Key7", u"Key8", u"Key9", u"Key0"};
  static const char16_t* const kSlotNames[] = {u"Limit1Value", u"Limit2Value", u"Limit3Value",
                                               u"Limit4Value", u"Limit5Value", u"Limit6Value"};
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(keyboardGrid_, u"KeyboardGrid")
      .Required(limitSelection_, u"LimitSelection")
      .Required(minusLeft_, u"LimitMinusLeft")
      .Required(plusLeft_, u"LimitPlusLeft")
      .Required(minusRight_, u"LimitMinusRight")
      .Required(plusRight_, u"LimitPlusRight")
      .Required(std_, u"LimitSTD");
  for (int i = 0; i < 10; ++i) bind.Required(digits_[i], kKeys[i]);
  bind.Required(leftArrow_, u"LeftArrow")
      .Required(rightArrow_, u"RightArrow")
      .Required(backspace_, u"KeyBackspace")
      .Required(toggle_, u"KeyToggle");
  for (int n = 0; n < kButtons; ++n) bind.Required(slotButtons_[n], kSlotNames[n]);
  bind.Required(limitValue_, u"LimitValue").Required(limitUnit_, u"LimitUnit");
  return bind.Result();
}

HResult UILimit::OnLoaded() {
  HResult hr = BindElements();
  // Leaving here means no handler has been added, so no event can reach an element that was not
  // bound.
  if (platform::Failed(hr)) return hr;
  for (auto& d : digits_) d->Click().Add(Delegate::Bind(this, &UILimit::OnDigit));
  // The left arrow is not in digits_, so OnDigit falls through to its default and types the
  // decimal point.
  leftArrow_->Click().Add(Delegate::Bind(this, &UILimit::OnDigit));
  rightArrow_->Click().Add(Delegate::Bind(this, &UILimit::OnNothing));
  backspace_->Click().Add(Delegate::Bind(this, &UILimit::OnBackspace));
  toggle_->Click().Add(Delegate::Bind(this, &UILimit::OnToggle));
  std_->Click().Add(Delegate::Bind(this, &UILimit::OnStd));
  // The side decides the direction, not the sign in the name: both right-hand buttons step up and
  // both left-hand ones step down.
  for (Button* b : {plusRight_.get(), minusRight_.get()}) {
    b->PointerPressed().Add(Delegate::Bind(this, &UILimit::OnIncreasePressed));
    b->PointerReleased().Add(Delegate::Bind(this, &UILimit::OnStepReleased));
  }
  for (Button* b : {minusLeft_.get(), plusLeft_.get()}) {
    b->PointerPressed().Add(Delegate::Bind(this, &UILimit::OnDecreasePressed));
    b->PointerReleased().Add(Delegate::Bind(this, &UILimit::OnStepReleased));
  }
  limitValue_->PointerPressed().Add(Delegate::Bind(this, &UILimit::OnValueBoxPointer));
  limitValue_->PointerReleased().Add(Delegate::Bind(this, &UILimit::OnValueBoxPointer));
  for (int n = 0; n < kButtons; ++n) {
    // The address of this control's own slotKeys_ entry serves as the handler's identity, one per
    // slot; the char stored there is not read.
    const void* key = &slotKeys_[n];
    slotButtons_[n]->PointerPressed().Add(Delegate::Make(key, [this, n](Element*, const EventArgs&) {
      OnPresetPressed(n);
      return platform::S_OK;
    }));
    slotButtons_[n]->PointerReleased().Add(Delegate::Make(key, [this, n](Element*, const EventArgs&) {
      OnPresetReleased(n);
      return platform::S_OK;
    }));
    slotButtons_[n]->Click().Add(Delegate::Make(key, [this, n](Element*, const EventArgs&) {
      OnPresetClick(n);
      return platform::S_OK;
    }));
  }
  Guard g(mutex_);
  mode_ = 0;
  ranges_.clear();
  unitRanges_.clear();
  standardValues_.clear();
  refreshOnStep_ = true;
  holdConsumed_ = false;
  // The array starts as zeros, and 0 would count as a stored preset; only a negative entry means
  // empty.
  presets_.fill(kEmptySlot);
  // Window timers go to the visual host's window; a control loaded before the
  // host exists has none.
  Ref<platform::ui::Application> app;
  Ref<platform::ui::VisualHost> host;
  if (platform::Succeeded(platform::ui::GetApplication(&app)) && platform::Succeeded(app->GetVisualHost(&host))) {
    hostWindow_ = host->ContainerWindow();
  }
  return platform::S_OK;
}

// ---- Set-up ------------------------------------------------------------------------

void UILimit::SetMenuId(int menuId) {
  Guard g(mutex_);
  menuId_ = menuId;
  // LoadPresets locks the mutex again, which works because it is recursive.
  LoadPresets();
}

void UILimit::Configure(float minimum, float maximum, int decimals, float coarseStep, int unitType,
                        const Ref<Element>& pageElement) {
  Configure(minimum, maximum, decimals, coarseStep, unitType, pageElement, 1.0f);
}

// Needs the bound elements, as Refresh writes to them. The tables are kept, so rows added earlier
// already shape the text shown here, while rows added later show only at the next refresh.
void UILimit::Configure(float minimum, float maximum, int decimals, float coarseStep, int unitType,
                        const Ref<Element>& pageElement, float fineStep) {
  Guard g(mutex_);
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = decimals;
  coarseStep_ = coarseStep;
  unitType_ = unitType;
  pageElement_ = pageElement;
  value_ = 5.0f;
  fineStep_ = fineStep;
  Refresh();
}

// Rows must come in rising order of upperBound, because lookups take the first row whose bound is
// above the value. The bound itself belongs to the next row: with bounds 10 and 100, the value 10
// uses the second. A sixth row is dropped silently.
void UILimit::AddRange(float upperBound, int decimals, float third, float coarseStep, float fineStep) {
  Guard g(mutex_);
  if (ranges_.size() < 5) ranges_.push_back(Range{upperBound, decimals, third, coarseStep, fineStep});
}

void UILimit::AddUnitRange(float upperBound, int unitType, float divisor, float maximum) {
  Guard g(mutex_);
  if (unitRanges_.size() < 5) unitRanges_.push_back(UnitRange{upperBound, unitType, divisor, maximum});
}

// Add the values in rising order, since OnStd takes the first one above the current value. An
// eleventh is dropped.
void UILimit::AddStandardValue(float value) {
  Guard g(mutex_);
  if (standardValues_.size() < 10) standardValues_.push_back(value);
}

void UILimit::SetLinkedRadioButton(const Ref<platform::ui::RadioButton>& button) {
  Guard g(mutex_);
  linkedRadio_ = button;
}

// Only visibility changes here, not the wiring: plusLeft_ still steps down and plusRight_ steps
// up.
void UILimit::ShowStdButtons() {
  Guard g(mutex_);
  ShowElement(std_, true);
  ShowElement(plusLeft_, true);
  ShowElement(plusRight_, true);
  ShowElement(minusLeft_, false);
  ShowElement(minusRight_, false);
}

void UILimit::ShowEntryMode() {
  Guard g(mutex_);
  mode_ = 0;
  limitValue_->Focus();
  limitValue_->SelectAll();
  toggle_->SetContent(u"BACK");
  for (int i = 0; i < 10; ++i) digits_[i]->SetContent(std::u16string(1, static_cast<char16_t>(u'0' + i)));
  ShowElement(limitSelection_, false);
  ShowElement(keyboardGrid_, true);
}

void UILimit::SetValue(float value) {
  Guard g(mutex_);
  value_ = value;
  Refresh();
}

// ---- Display -------------------------------------------------------------------------

std::u16string UILimit::FormatShown(float value, int* unitType) {
  float shown = value;
  *unitType = unitType_;
  for (std::size_t i = 0; i < unitRanges_.size(); ++i) {
    const UnitRange& u = unitRanges_[i];
    if (u.upper > value) {
      shown = value / u.divisor;
      *unitType = u.unitType;
      // Landing in the last unit row also replaces maximum_, so formatting a value, even a
      // preset's, can change the limit that StepUp and OnToggle test against.
      if (i + 1 == unitRanges_.size()) maximum_ = u.maximum;
      break;
    }
  }
  int decimals = decimals_;
  if (!ranges_.empty()) {
    // Values at or above every bound take the last row's decimals; decimals_ counts only while the
    // table is empty.
    decimals = ranges_.back().decimals;
    for (const Range& r : ranges_) {
      if (r.upper > value) {
        decimals = r.decimals;
        break;
      }
    }
  }
  return FormatDecimals(shown, decimals);
}

void UILimit::Refresh() {
  int unit;
  const std::u16string text = FormatShown(value_, &unit);
  limitValue_->SetText(text);
  limitUnit_->SetText(UnitSuffix(unit));
}

// Presets 6 to 9 can hold values but have no button, so those slots are ignored here.
void UILimit::RefreshSlot(int slot) {
  if (slot < 0 || slot >= kButtons) return;
  const float v = presets_[slot];
  if (v < 0.0f) {
    slotButtons_[slot]->SetContent(u"");
    return;
  }
  int unit;
  std::u16string text = FormatShown(v, &unit);
  FormatUnitSuffix(text, unit);
  slotButtons_[slot]->SetContent(text);
}

void UILimit::GoToSelectionMode() {
  mode_ = 1;
  ShowElement(leftArrow_, false);
  // LoadPresets fills only the array, so the button faces are brought up to date here, before the
  // selection grid appears.
  for (int n = 0; n < kButtons; ++n) RefreshSlot(n);
  toggle_->SetContent(u"SET");
  ShowElement(keyboardGrid_, false);
  ShowElement(limitSelection_, true);
}

// ---- Entry mode ------------------------------------------------------------------------

HResult UILimit::OnDigit(Element* sender, const EventArgs&) {
  // Key1 types "0" ... Key0 types "9"; LeftArrow types ".".
  char16_t c = u'.';
  for (int i = 0; i < 10; ++i) {
    if (digits_[i].get() == sender) c = static_cast<char16_t>(u'0' + i);
  }
  // The character goes to whichever element has the focus, so the value box must take it first.
  limitValue_->Focus();
  platform::ui::PostCharacterToFocus(c);
  return platform::S_OK;
}

HResult UILimit::OnBackspace(Element*, const EventArgs&) {
  limitValue_->Focus();
  platform::ui::SendVirtualKey(platform::ui::VK_BACK, false);
  platform::ui::SendVirtualKey(platform::ui::VK_BACK, true);
  return platform::S_OK;
}

HResult UILimit::OnValueBoxPointer(Element*, const EventArgs&) {
  limitValue_->SelectAll();
  return platform::S_OK;
}

HResult UILimit::OnNothing(Element*, const EventArgs&) { return platform::S_OK; }

HResult UILimit::OnToggle(Element*, const EventArgs&) {
  bool refused = false;
  {
    Guard g(mutex_);
    if (mode_ == 0) {
      value_ = static_cast<float>(platform::TextToDouble(limitValue_->Text()));
      // Refresh comes before the range test because it may set maximum_ from the last unit row,
      // and the test must use that maximum.
      Refresh();
      if (value_ >= minimum_ && value_ <= maximum_) {
        GoToSelectionMode();
      } else {
        // With limits 1 and 10, a typed 12 ends here: the box is emptied, the mode stays 0 and the
        // range message follows.
        limitValue_->SetText(u"");
        refused = true;
      }
    } else {
      mode_ = 0;
      limitValue_->Focus();
      limitValue_->SelectAll();
      ShowElement(leftArrow_, true);
      toggle_->SetContent(u"BACK");
      ShowElement(limitSelection_, false);
      ShowElement(keyboardGrid_, true);
    }
  }
  // Shown after the block, so the mutex is not held while the message is raised.
  if (refused) Controls().ShowCodeMessage(kRangeCode);
  return platform::S_OK;
}

// Goes to the next standard value above the current one and wraps at the end: with 1, 5 and 10, a
// value of 5 becomes 10, and 10 becomes 1.
HResult UILimit::OnStd(Element*, const EventArgs&) {
  Guard g(mutex_);
  if (standardValues_.empty()) return platform::S_OK;
  float next = standardValues_.front();
  for (float v : standardValues_) {
    if (v > value_) {
      next = v;
      break;
    }
  }
  value_ = next;
  Refresh();
  return platform::S_OK;
}

// ---- Presets ----------------------------------------------------------------------------

void UILimit::LoadPresets() {
  Guard g(mutex_);
  // Cleared first, so that slots without a row under the new menu do not keep the previous menu's
  // values.
  presets_.fill(kEmptySlot);
  ReadPresets(PresetTable::Limits, menuId_, [this](int button, double value) {
    if (button >= 0 && button < kSlots) presets_[button] = static_cast<float>(value);
  });
}

void UILimit::SavePreset(float value, int slot) {
  Guard g(mutex_);
  StoreLimitPreset(menuId_, slot, value);
  if (slot >= 0 && slot < kSlots) presets_[slot] = value;
  // RefreshSlot reads presets_, so the array has to be updated before this call.
  RefreshSlot(slot);
  value_ = value;
  Refresh();
}

void UILimit::OnPresetPressed(int slot) {
  Guard g(mutex_);
  LimitKeyHeld = true;
  // The number is read at the press and carried by the timer, so a completed hold stores what the
  // box held then.
  const float typed = static_cast<float>(platform::TextToDouble(limitValue_->Text()));
  if (holdTimer_) platform::TimeKillEvent(holdTimer_);
  // A weak pointer keeps a pending timer from prolonging the control's life. shared_from_this
  // needs the control to be owned by a shared pointer.
  std::weak_ptr<UILimit> weak = std::static_pointer_cast<UILimit>(shared_from_this());
  holdTimer_ = platform::TimeSetEvent(
      kPresetHoldMs, 10,
      [weak, slot, typed](platform::TimerId id) {
        if (auto self = weak.lock()) self->OnHoldTimer(id, slot, typed);
      },
      platform::TimerKind::OneShot);
}

void UILimit::OnPresetReleased(int) {
  Guard g(mutex_);
  if (holdTimer_) platform::TimeKillEvent(holdTimer_);
  // Zeroing the id also defeats a callback that is already waiting for the mutex, since its id no
  // longer matches.
  holdTimer_ = 0;
  LimitKeyHeld = false;
}

void UILimit::OnHoldTimer(platform::TimerId id, int slot, float value) {
  bool refused = false;
  {
    // OnPresetPressed stores the new id while holding this mutex, so even an early callback
    // compares against the finished assignment.
    Guard g(mutex_);
    if (id != holdTimer_) return;  // released while due
    holdTimer_ = 0;
    if (!LimitKeyHeld) return;
    LimitKeyHeld = false;
    if (IsLimitPresetProtected(menuId_, slot)) {
      // Tells OnPresetClick that the hold was refused, so that click does not check the linked
      // radio button.
      holdConsumed_ = true;
      refused = true;
    } else {
      SavePreset(value, slot);
    }
  }
  if (refused) Controls().ShowCodeMessage(kProtectedCode);
}

void UILimit::OnPresetClick(int slot) {
  Ref<platform::ui::RadioButton> check;
  {
    Guard g(mutex_);
    if (presets_[slot] < 0.0f) return;  // an empty slot selects nothing
    value_ = presets_[slot];
    Refresh();
    if (linkedRadio_ && !holdConsumed_) {
      check = linkedRadio_;
    } else {
      holdConsumed_ = false;
    }
  }
  // Checking the button can run the page's handlers, so it happens once the mutex is free.
  if (check) check->SetIsChecked(true);
}

// ---- Stepping ----------------------------------------------------------------------------

float UILimit::CoarseStep() const {
  for (const Range& r : ranges_) {
    if (r.upper > value_) return r.coarse;
  }
  return coarseStep_;
}

void UILimit::StepUp() {
  if (value_ < maximum_) {
    value_ += CoarseStep();
    // A step that overshoots stops at the limit: 95 plus 10 with a maximum of 100 gives 100.
    if (value_ > maximum_) value_ = maximum_;
    Refresh();
  }
}

void UILimit::StepDown() {
  if (value_ > minimum_) {
    value_ -= CoarseStep();
    if (value_ < minimum_) value_ = minimum_;
    Refresh();
  } else {
    Controls().SetIndicatorOn(2);
  }
}

HResult UILimit::OnIncreasePressed(Element*, const EventArgs&) {
  Guard g(mutex_);
  StepUp();
  // Remembered so that OnStepReleased, which serves both directions, stops the right window timer.
  windowTimerId_ = kRepeatUpTimerId;
  platform::ui::SetTimer(hostWindow_, kRepeatUpTimerId, kRepeatDelayMs);
  return platform::S_OK;
}

HResult UILimit::OnDecreasePressed(Element*, const EventArgs&) {
  Guard g(mutex_);
  StepDown();
  windowTimerId_ = kRepeatDownTimerId;
  platform::ui::SetTimer(hostWindow_, kRepeatDownTimerId, kRepeatDelayMs);
  return platform::S_OK;
}

HResult UILimit::OnStepReleased(Element*, const EventArgs&) {
  Guard g(mutex_);
  // This ends the repeat: a callback that finds the mark cleared returns without stepping or
  // arming another timer.
  LimitRepeatRunning = false;
  platform::ui::KillTimer(hostWindow_, windowTimerId_);
  refreshOnStep_ = true;
  return platform::S_OK;
}

// Call with the mutex held, so that repeatTimer_ is assigned before the callback can compare its
// id. Each one-shot arms the next only after its step is done, so slow steps cannot pile up.
void UILimit::ArmRepeat(bool up, std::uint32_t delayMs) {
  std::weak_ptr<UILimit> weak = std::static_pointer_cast<UILimit>(shared_from_this());
  repeatTimer_ = platform::TimeSetEvent(
      delayMs, 10,
      [weak, up](platform::TimerId id) {
        auto self = weak.lock();
        if (!self) return;
        // Declared after self, so the mutex is unlocked before the reference is dropped; that
        // reference may be the last one to the control.
        Guard g(self->mutex_);
        if (id != self->repeatTimer_) return;
        self->repeatTimer_ = 0;
        if (!LimitRepeatRunning) return;  // released: no step after the release
        if (up) {
          self->StepUp();
        } else {
          self->StepDown();
        }
        if (LimitRepeatRunning) self->ArmRepeat(up, kRepeatMs);
      },
      platform::TimerKind::OneShot);
}

void UILimit::StartRepeatUp() {
  Guard g(mutex_);
  platform::ui::KillTimer(hostWindow_, kRepeatUpTimerId);
  // Must be set before the callback runs, which steps only while it is set. The first step comes
  // 100 ms after this call and each later one is armed for 150 ms.
  LimitRepeatRunning = true;
  if (repeatTimer_) platform::TimeKillEvent(repeatTimer_);
  ArmRepeat(true, kFirstRepeatMs);
}

void UILimit::StartRepeatDown() {
  Guard g(mutex_);
  platform::ui::KillTimer(hostWindow_, kRepeatDownTimerId);
  LimitRepeatRunning = true;
  if (repeatTimer_) platform::TimeKillEvent(repeatTimer_);
  ArmRepeat(false, kFirstRepeatMs);
}

// ---- Readers -------------------------------------------------------------------------------

float UILimit::Value() {
  Guard g(mutex_);
  return value_;
}
float UILimit::Maximum() {
  Guard g(mutex_);
  return maximum_;
}
int UILimit::Mode() {
  Guard g(mutex_);
  return mode_;
}
float UILimit::Preset(int slot) {
  Guard g(mutex_);
  // An out-of-range slot reads the same as an empty one, -5.
  return slot >= 0 && slot < kSlots ? presets_[slot] : kEmptySlot;
}
bool UILimit::HoldConsumed() {
  Guard g(mutex_);
  return holdConsumed_;
}

/*
 * Edits one line of text split at the caret, with zero-terminated copies of the two halves in
 * before_ and after_. In plain mode a key reloads both halves from the page's elements, changes
 * before_ and writes it back to the box, so the elements hold the lasting text. In auto-complete
 * mode a key extends a prefix of position_ characters, and a match puts the whole name in before_
 * and shows it split at position_. Holding the back key arms a timer whose expiry is posted to the
 * UI thread and checked there before it clears.
 */
#include "controls/qwerty.h"

#include <algorithm>
#include <cmath>

#include "shell/sounds.h"
#include "platform/ui/host.h"

using platform::HResult;
using namespace platform::ui;

namespace {

struct KeyDef {
  const char16_t* name;
  char16_t character;
  bool inNumbers;
};

constexpr KeyDef kCharKeys[] = {
    {u"KeyQ", u'Q', false}, {u"KeyW", u'W', false}, {u"KeyE", u'E', false},
    {u"KeyR", u'R', false}, {u"KeyT", u'T', false}, {u"KeyY", u'Y', false},
    {u"KeyU", u'U', false}, {u"KeyI", u'I', false}, {u"KeyO", u'O', false},
    {u"KeyP", u'P', false}, {u"KeyA", u'A', false}, {u"KeyS", u'S', false},
    {u"KeyD", u'D', false}, {u"KeyF", u'F', false}, {u"KeyG", u'G', false},
    {u"KeyH", u'H', false}, {u"KeyJ", u'J', false}, {u"KeyK", u'K', false},
    {u"KeyL", u'L', false}, {u"KeyDvopika", u':', false}, {u"KeyZ", u'Z', false},
    {u"KeyX", u'X', false}, {u"KeyC", u'C', false}, {u"KeyV", u'V', false},
    {u"KeyB", u'B', false}, {u"KeyN", u'N', false}, {u"KeyM", u'M', false},
    {u"KeyLine", u'-', false}, {u"KeyDot", u'.', false}, {u"KeySlash", u'/', false},
    {u"KeyPodpika", u'&', false}, {u"Key0", u'0', true}, {u"Key1", u'1', true},
    {u"Key2", u'2', true}, {u"Key3", u'3', true}, {u"Key4", u'4', true},
    {u"Key5", u'5', true}, {u"Key6", u'6', true}, {u"Key7", u'7', true},
    {u"Key8", u'8', true}, {u"Key9", u'9', true},
};

// The caret blink time before the first type-ahead keystroke of the
// program. Each keystroke sets ten times this value, so repeated searches
// never multiply it again (the setting is process-wide; 0 = not taken yet).
std::atomic<std::uint32_t> gBlinkBase{0};

void SlowCaretBlink() {
  std::uint32_t unset = 0;
  gBlinkBase.compare_exchange_strong(unset, GetCaretBlinkTime());
  SetCaretBlinkTime(static_cast<std::uint64_t>(gBlinkBase.load()) * 10);
}

}  // namespace

QWERTY::QWERTY() = default;

// Kills a pending timer. An expiry already under way holds only a weak pointer, so it finds the
// keyboard gone and does nothing.
QWERTY::~QWERTY() { CancelHoldToClear(); }

int QWERTY::Length(const Buffer& b) {
  int n = 0;
  while (n < kMaxText && b[n] != 0) ++n;
  return n;
}

// The zero fill keeps the last element a terminator and removes the tail of a longer old text; a
// 35-character text keeps its first 30. The text must not view b itself, since the fill would wipe
// it before the copy.
void QWERTY::Assign(Buffer& b, std::u16string_view text) {
  b.fill(0);
  std::size_t n = std::min<std::size_t>(text.size(), kMaxText);
  std::copy_n(text.begin(), n, b.begin());
}

std::u16string QWERTY::Text(const Buffer& b) { return std::u16string(b.data(), Length(b)); }

std::u16string QWERTY::TextBeforeCaret() const { return Text(before_); }

HResult QWERTY::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(keyAmd_, u"KeyAMD")
      .Required(key123_, u"Key123")
      .Optional(numbers_, u"NUMBERS")
      .Optional(letters_, u"LETTERS")
      .Optional(keyAmd1_, u"KeyAMD1");
  charKeys_.clear();
  for (const KeyDef& def : kCharKeys) {
    // The letter keys are the keyboard; the number panel's keys may be absent.
    Ref<Button> button;
    if (def.inNumbers) {
      bind.Optional(button, def.name);
    } else {
      bind.Required(button, def.name);
    }
    if (button) charKeys_.push_back({button, def.character});
  }
  // The result of all lookups is tested before the first key is used, so a failed load attaches no
  // handler.
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;

  for (auto& key : charKeys_) key.button->Click().Add(Delegate::Bind(this, &QWERTY::OnLetterClick));
  // This key listens to press and release so that a hold can be timed; KeyAMD1 below gets a plain
  // click, which is one back step.
  keyAmd_->PointerPressed().Add(Delegate::Bind(this, &QWERTY::OnBackKeyPressed));
  keyAmd_->PointerReleased().Add(Delegate::Bind(this, &QWERTY::OnBackKeyReleased));
  if (keyAmd1_) keyAmd1_->Click().Add(Delegate::Bind(this, &QWERTY::OnBackKeyClick));
  key123_->Click().Add(Delegate::Bind(this, &QWERTY::OnPanelToggle));

  before_.fill(0);
  maxLength_ = kBufferSize;
  autoComplete_ = false;
  return platform::S_OK;
}

void QWERTY::SetMaxLength(int length) { maxLength_ = std::min(length, static_cast<int>(kBufferSize)); }

void QWERTY::SetTarget(const Ref<TextBox>& box, const Ref<TextBlock>& afterCaret) {
  targetBox_ = box;
  afterCaret_ = afterCaret;
}

// --- Element helpers -------------------------------------------------------------

void QWERTY::SetBoxFont(double size) {
  if (targetBox_) targetBox_->SetFontSize(size);
}

void QWERTY::FocusBox() {
  if (targetBox_) targetBox_->Focus();
}

void QWERTY::ApplyFontRule() { SetBoxFont(Length(before_) == 0 ? kEmptyEntryFontSize : kEntryFontSize); }

void QWERTY::ShowLetters() {
  if (numbers_) numbers_->SetVisibility(Visibility::Collapsed);
  if (letters_) letters_->SetVisibility(Visibility::Visible);
}

// --- Typing ------------------------------------------------------------------------

void QWERTY::TypeSpace() {
  if (Length(before_) == 0) {
    PlayDisabledSound();
    return;
  }
  OnKey(u' ');
}

void QWERTY::OnKey(char16_t c) {
  if (c == u' ' && Length(before_) == 0) {
    PlayDisabledSound();
    return;
  }
  if (autoComplete_) {
    AutoCompleteKey(c);
    return;
  }
  SyncFromTarget();
  int n = Length(before_);
  // Both halves count towards the limit. With maxLength_ 31 a total of 29 still passes and becomes
  // 30, while 30 is refused; n is then at most 29, and the zero that Assign left behind it still
  // ends the text.
  if (n + Length(after_) < maxLength_ - 1) {
    PlayButtonSound();
    before_[n] = c;
  } else {
    PlayDisabledSound();
  }
  if (!targetBox_) return;
  targetBox_->SetFontSize(kEntryFontSize);
  std::u16string text = Text(before_);
  targetBox_->SetText(text);
  targetBox_->Focus();
  targetBox_->Select(static_cast<int>(text.size()), 1);
}

void QWERTY::OnBackspace() {
  // In auto-complete mode this cuts before_ from the whole matched name down to the prefix shown
  // in the box.
  SyncFromTarget();
  if (!autoComplete_) {
    int n = Length(before_);
    if (n > 0) before_[n - 1] = 0;
    if (!targetBox_) return;
    std::u16string text = Text(before_);
    targetBox_->SetText(text);
    targetBox_->Focus();
    targetBox_->Select(static_cast<int>(text.size()), 1);
    if (text.empty()) targetBox_->SetFontSize(kEmptyEntryFontSize);
    return;
  }
  // With ABC typed, position_ drops from 3 to 1, B is typed again, the search runs on AB, and a
  // match brings position_ to 2.
  if (position_ >= 2) {
    // Search again with the prefix one character shorter: take out its last
    // character and type it once more.
    position_ -= 2;
    char16_t c = before_[position_];
    before_[position_] = 0;
    AutoCompleteKey(c);
    return;
  }
  if (targetBox_) targetBox_->SetText(u"");
  if (afterCaret_) afterCaret_->SetText(u"");
  before_.fill(0);
  position_ = 0;
  SetBoxFont(kEmptyEntryFontSize);
}

void QWERTY::BackKeyAction() {
  if (Length(before_) == 0) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  OnBackspace();
}

// Works on the elements' texts and copies the result into the buffers last: AB before the caret
// and CD after it become ABC and D.
void QWERTY::MoveCaretRight() {
  PlayButtonSound();
  std::u16string box = targetBox_ ? targetBox_->Text() : std::u16string();
  std::u16string after = afterCaret_ ? afterCaret_->Text() : std::u16string();
  if (after.empty()) {
    PlayDisabledSound();
    return;
  }
  box += after.front();
  after.erase(0, 1);
  if (targetBox_) targetBox_->SetText(box);
  if (afterCaret_) afterCaret_->SetText(after);
  SetBoxFont(kEntryFontSize);
  SyncFromTarget();
}

// The reverse of MoveCaretRight: A and BC become an empty box and ABC. The closing SyncFromTarget
// then picks the empty-entry font, because only the text before the caret counts.
void QWERTY::MoveCaretLeft() {
  PlayButtonSound();
  std::u16string box = targetBox_ ? targetBox_->Text() : std::u16string();
  std::u16string after = afterCaret_ ? afterCaret_->Text() : std::u16string();
  if (box.empty()) {
    PlayDisabledSound();
    return;
  }
  after.insert(after.begin(), box.back());
  box.pop_back();
  if (targetBox_) targetBox_->SetText(box);
  if (afterCaret_) afterCaret_->SetText(after);
  SyncFromTarget();
}

// --- Entry set-up ----------------------------------------------------------------

void QWERTY::Clear() {
  // The next plain key reloads before_ from the box, so a caller that wants an empty entry must
  // empty the box too or use ClearTarget.
  key123_->SetContent(u"123");
  before_.fill(0);
  after_.fill(0);
  if (afterCaret_) afterCaret_->SetText(u"");
}

void QWERTY::ClearTarget() {
  // Buffers and elements are emptied together, or the next SyncFromTarget would bring the old text
  // back. position_ keeps its value, which AutoCompleteKey meets in its empty-prefix branch.
  before_.fill(0);
  after_.fill(0);
  if (afterCaret_) afterCaret_->SetText(u"");
  if (targetBox_) targetBox_->SetText(u"");
  SetBoxFont(kEmptyEntryFontSize);
}

void QWERTY::SyncFromTarget() {
  // A missing element counts as empty text, so its buffer is emptied.
  Assign(before_, targetBox_ ? targetBox_->Text() : std::u16string());
  Assign(after_, afterCaret_ ? afterCaret_->Text() : std::u16string());
  ApplyFontRule();
}

void QWERTY::Open() {
  if (!targetBox_) return;
  Assign(before_, targetBox_->Text());
  int n = Length(before_);
  if (n == 0) {
    targetBox_->Select(0, 0);
  } else {
    targetBox_->Select(n, 1);
  }
  ApplyFontRule();
  ShowLetters();
}

void QWERTY::WriteTarget() {
  if (targetBox_) targetBox_->SetText(Text(before_));
}

std::u16string QWERTY::GetText() const { return Text(before_) + Text(after_); }

void QWERTY::ResetTargetFont() { SetBoxFont(kEmptyEntryFontSize); }

// before_ is left alone: with position_ at 0 the first key overwrites its first character and only
// that one is searched, so older text does not matter.
void QWERTY::EnableAutoComplete(bool, std::shared_ptr<Customer> scope, int kind) {
  position_ = 0;
  autoComplete_ = true;
  scope_ = std::move(scope);
  kind_ = kind;
}

void QWERTY::ClearEntry() {
  if (!targetBox_) return;
  ShowLetters();
  targetBox_->Focus();
  before_.fill(0);
  position_ = 0;
  targetBox_->Select(0, 1);
  targetBox_->Focus();
  targetBox_->SetFontSize(kEmptyEntryFontSize);
}

std::shared_ptr<Customer> QWERTY::GetMatchedCustomer() const {
  return matchedCustomer_ ? matchedCustomer_ : scope_;
}

// --- Type-ahead --------------------------------------------------------------------

void QWERTY::AutoCompleteKey(char16_t c) {
  // position_ counts the typed characters matched so far. With Anna matched on A, typing n
  // searches An and shows An in the box and na after it; if x then finds nothing for Anx, the
  // display returns to An and na.
  SlowCaretBlink();
  const bool customers = kind_ == kAutoCompleteCustomer;
  if (position_ >= kMaxText) {
    // The prefix already fills the buffer: nothing longer can be searched.
    if (customers) PlayDisabledSound();
    return;
  }
  // The new character overwrites one of the matched name, which has to come back if the search
  // fails.
  const char16_t remembered = before_[position_];
  before_[position_] = c;
  WriteTarget();

  std::u16string prefix(before_.data(), position_ + 1);
  // Cuts the prefix at its first zero. It comes out empty when before_ was emptied while position_
  // stayed above 0, as after ClearTarget; the branch below then resets position_ so that the next
  // key starts a new search.
  prefix.resize(std::char_traits<char16_t>::length(prefix.c_str()));
  if (prefix.empty()) {
    std::u16string text = Text(before_);
    if (targetBox_) {
      targetBox_->SetText(text);
      targetBox_->Select(0, static_cast<int>(text.size()));
      targetBox_->SetFontSize(kEntryFontSize);
    }
    position_ = 0;
    FocusBox();
    return;
  }

  std::u16string name;
  if (MatchPrefix(prefix, &name)) {
    ++position_;
    Assign(before_, name);
    ShowSplitAtPosition();
    if (targetBox_) {
      targetBox_->Focus();
      targetBox_->SetFontSize(kEntryFontSize);
    }
    return;
  }

  // The first character matched nothing, so there is no earlier match to show; position_ stays 0
  // and the next key overwrites the character.
  if (position_ == 0) {
    if (customers) PlayDisabledSound();
    if (targetBox_) targetBox_->SetText(u"");
    if (afterCaret_) afterCaret_->SetText(u"");
    return;
  }

  // A longer prefix that matches nothing: back to the previous match.
  before_[position_] = remembered;
  // position_ has not moved, so the split lands where it was. For customers the previous match is
  // scope_, which MatchPrefix sets on each hit.
  const std::u16string* previous = nullptr;
  if (kind_ == kAutoCompleteCustomer && scope_) previous = &scope_->GetName();
  if (kind_ == kAutoCompleteLocation && matchedLocation_) previous = &matchedLocation_->GetName();
  if (kind_ == kAutoCompleteDepartment && matchedDepartment_) previous = &matchedDepartment_->GetName();
  if (previous) Assign(before_, *previous);
  ShowSplitAtPosition();
  if (customers) PlayDisabledSound();
}

// A miss leaves the stored matches untouched, so AutoCompleteKey can return to the last one. On a
// hit the name is copied out before the match is moved into its shared pointer.
bool QWERTY::MatchPrefix(const std::u16string& prefix, std::u16string* name) {
  switch (kind_) {
    case kAutoCompleteCustomer:
      if (auto match = FindCustomerByPrefix(prefix)) {
        *name = match->GetName();
        PlayButtonSound();
        matchedCustomer_ = std::shared_ptr<Customer>(std::move(match));
        scope_ = matchedCustomer_;
        return true;
      }
      return false;
    case kAutoCompleteLocation:
      if (auto match = FindLocationByPrefix(scope_.get(), prefix)) {
        *name = match->GetName();
        matchedLocation_ = std::shared_ptr<Location>(std::move(match));
        return true;
      }
      return false;
    case kAutoCompleteDepartment:
      if (auto match = FindDepartmentByPrefix(scope_ ? scope_->GetCurrentLocation() : nullptr, prefix)) {
        *name = match->GetName();
        matchedDepartment_ = std::shared_ptr<Department>(std::move(match));
        return true;
      }
      return false;
    default:
      return false;
  }
}

void QWERTY::ShowSplitAtPosition() {
  const std::u16string full = Text(before_);
  // The cut never passes the end of the text, which keeps the second substr in range even if
  // position_ is 3 and the text has 2 characters.
  const std::u16string shown = full.substr(0, std::min<std::size_t>(position_, full.size()));
  if (targetBox_) targetBox_->SetText(shown);
  if (afterCaret_) afterCaret_->SetText(full.substr(shown.size()));
  if (targetBox_) targetBox_->Select(static_cast<int>(shown.size()), 0);
}

// --- Key handlers ------------------------------------------------------------------

HResult QWERTY::OnLetterClick(Element* sender, const EventArgs&) {
  for (auto& key : charKeys_) {
    if (key.button.get() == sender) {
      OnKey(key.character);
      break;
    }
  }
  return platform::S_OK;
}

HResult QWERTY::OnBackKeyClick(Element*, const EventArgs&) {
  BackKeyAction();
  return platform::S_OK;
}

// The first back step happens at the press itself. The timer is armed even if that step was
// refused, so a hold with the caret at the start still clears the text after it.
HResult QWERTY::OnBackKeyPressed(Element*, const EventArgs&) {
  backKeyHeld_ = true;
  BackKeyAction();
  ArmHoldToClear();
  return platform::S_OK;
}

HResult QWERTY::OnBackKeyReleased(Element*, const EventArgs&) {
  backKeyHeld_ = false;
  CancelHoldToClear();
  return platform::S_OK;
}

HResult QWERTY::OnPanelToggle(Element*, const EventArgs&) {
  PlayButtonSound();
  // The caption names the panel that the next press brings.
  if (letters_ && !letters_->IsVisible()) {
    ShowLetters();
    key123_->SetContent(u"123");
  } else {
    if (numbers_) numbers_->SetVisibility(Visibility::Visible);
    if (letters_) letters_->SetVisibility(Visibility::Collapsed);
    key123_->SetContent(u"ABC");
  }
  FocusBox();
  return platform::S_OK;
}

// --- Hold-to-clear ------------------------------------------------------------------

void QWERTY::ArmHoldToClear() {
  CancelHoldToClear();
  // The posted task carries this number. Starting from 4, cancelling makes 5 and arming 6; a
  // release makes 7, so a task carrying 6 does nothing.
  const std::uint64_t generation = ++holdGeneration_;
  // A weak pointer, so a pending timer does not keep the keyboard alive. shared_from_this needs
  // the keyboard to be owned by a shared pointer.
  std::weak_ptr<QWERTY> self = std::static_pointer_cast<QWERTY>(shared_from_this());
  platform::TimerId id = platform::TimeSetEvent(
      kHoldToClearMs, 10,
      [self, generation](platform::TimerId) {
        // The clear touches the page's elements: hand it to the UI thread.
        Ref<Application> app;
        Ref<VisualHost> host;
        if (platform::Failed(GetApplication(&app)) || platform::Failed(app->GetVisualHost(&host))) return;
        host->PostTask([self, generation] {
          auto keyboard = self.lock();
          // Press and release run on this same thread, so neither can come between this test and
          // the clear.
          if (!keyboard || keyboard->holdGeneration_ != generation || !keyboard->backKeyHeld_) return;
          keyboard->holdTimer_ = 0;
          PlayButtonSound();
          keyboard->ClearTarget();
        });
      },
      platform::TimerKind::OneShot);
  holdTimer_ = id;
}

// The generation moves on even when no timer is pending, which stops an expiry already posted. The
// exchange hands out an id once, so it is not killed twice.
void QWERTY::CancelHoldToClear() {
  ++holdGeneration_;
  platform::TimerId id = holdTimer_.exchange(0);
  if (id != 0) platform::TimeKillEvent(id);
}

/*
 * Turns clicks on the keypad's buttons into keyboard input for a bound text box. OnLoaded binds
 * the buttons and routes all but ENTER through OnKeyClick, which leaves Key1 to Key9 to LetterKey;
 * that method picks the character from kCycles by mode and tap index. Each path that types focuses
 * the box first, because the input goes to whatever has the focus. ENTER takes its own route:
 * OnEnter hands the text to the current page, which can answer through ShowAddResult.
 */
#include "controls/keyboard.h"

#include "shell/pages.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "store/language.h"
#include "store/save_measurement.h"

using platform::HResult;
using namespace platform::ui;

namespace {

// Characters of Key1 .. Key9 per mode, and the captions that name them.
struct KeyCycle {
  const char16_t* capitals;
  const char16_t* small;
  char16_t digit;
};
// Row 0 keeps the index equal to the key number, as in digitKeys_; Key0 itself is handled apart in
// OnKeyClick.
constexpr KeyCycle kCycles[10] = {
    {u"", u"", u'0'},  // Key0: a digit only
    {u"ABC", u"abc", u'1'},   {u"DEF", u"def", u'2'},   {u"GHI", u"ghi", u'3'},
    {u"JKL", u"jkl", u'4'},   {u"MNO", u"mno", u'5'},   {u"PQRS", u"pqrs", u'6'},
    {u"TUV", u"tuv", u'7'},   {u"WXYZ", u"wxyz", u'8'}, {u"*/.,", u"*/.,", u'9'},
};
// Indexed by mode_, so the order must follow KeyboardMode.
constexpr const char16_t* kToggleCaptions[3] = {u"ABC", u"abc", u"123"};

// Shared by every keypad of the program; the UI thread alone touches them.
int gTapIndex = 0;
bool gLetterPending = false;

// Text ids of the add results 1 (empty name), 2 (name exists), 3 (forbidden
// character).
int AddResultTextId(int result) {
  switch (result) {
    case kNameEmpty: return 260;
    case kNameExists: return 261;
    case kNameBadCharacter: return 324;
    default: return 0;
  }
}

}  // namespace

int Keyboard::TapIndex() { return gTapIndex; }
bool Keyboard::LetterPending() { return gLetterPending; }
// lastKey_ stays as it is, so the next tap on the same key adds the first letter of its cycle and
// deletes nothing.
void Keyboard::ResetTapState() {
  gTapIndex = 0;
  gLetterPending = false;
}

HResult Keyboard::OnLoaded() {
  static const char16_t* const kDigitNames[10] = {u"Key0", u"Key1", u"Key2", u"Key3", u"Key4",
                                                  u"Key5", u"Key6", u"Key7", u"Key8", u"Key9"};
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (int i = 0; i < 10; ++i) bind.Required(digitKeys_[i], kDigitNames[i]);
  bind.Required(keyBackspace_, u"KeyBackspace")
      .Required(keyToggle_, u"KeyToggle")
      .Required(keySpace_, u"KeySpace")
      .Required(leftArrow_, u"LeftArrow")
      .Required(rightArrow_, u"RightArrow")
      .Required(emptyButton_, u"EmptyButton")
      .Required(enter_, u"Enter");
  // Must come before the handlers are added, since that code dereferences every bound key.
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;

  const Delegate onKey = Delegate::Bind(this, &Keyboard::OnKeyClick);
  for (const auto& key : digitKeys_) key->Click().Add(onKey);
  for (Button* b : {keyBackspace_.get(), keyToggle_.get(), keySpace_.get(), leftArrow_.get(), rightArrow_.get(),
                    emptyButton_.get()}) {
    // The empty key is bound as well, but OnKeyClick has no branch for it, so a click on it does
    // nothing.
    b->Click().Add(onKey);
  }
  enter_->Click().Add(Delegate::Bind(this, &Keyboard::OnEnterClick));

  mode_ = kKeyboardCapitals;
  ShowCaptions();
  Ref<Application> app;
  Ref<VisualHost> host;
  // A missing host does not fail the load; hostWindow_ then keeps its value.
  if (platform::Succeeded(GetApplication(&app)) && platform::Succeeded(app->GetVisualHost(&host))) {
    hostWindow_ = host->ContainerWindow();
  }
  purpose_ = kKeyboardAdd;
  caretIndex_ = 0;
  return platform::S_OK;
}

// Call it after OnLoaded, which binds enter_ and sets the purpose back to kKeyboardAdd.
void Keyboard::SetEnterHandler(const Delegate& handler) {
  enter_->Click().Add(handler);
  purpose_ = kKeyboardPageHandles;
}

void Keyboard::ShowCaptions() {
  for (int i = 1; i <= 9; ++i) {
    const KeyCycle& k = kCycles[i];
    if (mode_ == kKeyboardDigits) {
      digitKeys_[i]->SetContent(std::u16string(1, k.digit));
    } else {
      digitKeys_[i]->SetContent(mode_ == kKeyboardCapitals ? k.capitals : k.small);
    }
  }
  digitKeys_[0]->SetContent(mode_ == kKeyboardDigits ? u"0" : u"???");
  keyToggle_->SetContent(kToggleCaptions[mode_]);
}

void Keyboard::FocusTarget() { target_->Focus(); }

void Keyboard::SendKey(std::uint8_t vk) {
  SendVirtualKey(vk, false);
  SendVirtualKey(vk, true);
}

void Keyboard::LetterKey(int keyIndex) {
  const Ref<Button>& key = digitKeys_[keyIndex].ref();
  // A different key starts a new cycle: with the pending flag cleared, its first letter is added
  // after the previous one instead of replacing it.
  if (key != lastKey_) {
    lastKey_ = key;
    gTapIndex = 0;
    gLetterPending = false;
    ++caretIndex_;
  }
  const KeyCycle& k = kCycles[keyIndex];
  if (mode_ == kKeyboardDigits) {
    FocusTarget();
    PostCharacterToFocus(k.digit);
    return;
  }
  if (gLetterPending) {
    // The new letter replaces the one the last tap posted.
    FocusTarget();
    SendKey(VK_BACK);
  }
  const std::u16string_view cycle = mode_ == kKeyboardCapitals ? k.capitals : k.small;
  // The index is shared, so another keypad may have left it at 3 on a four-letter key, past the
  // end of a three-letter cycle.
  if (gTapIndex < 0 || gTapIndex >= static_cast<int>(cycle.size())) gTapIndex = 0;
  gLetterPending = true;
  FocusTarget();
  PostCharacterToFocus(cycle[gTapIndex]);
  // Points at the letter for the next tap: in capitals, four taps on Key1 post A, B, C, A while
  // the index goes 1, 2, 0, 1.
  if (++gTapIndex >= static_cast<int>(cycle.size())) gTapIndex = 0;
  KillTimer(hostWindow_, tapTimerId_);
  tapTimerId_ = SetTimer(hostWindow_, kKeyboardTapTimer, kKeyboardTapTimerMs);
}

HResult Keyboard::OnKeyClick(Element* sender, const EventArgs&) {
  if (!target_) return platform::S_OK;
  for (int i = 1; i <= 9; ++i) {
    if (digitKeys_[i].get() == sender) {
      LetterKey(i);
      return platform::S_OK;
    }
  }
  if (sender == digitKeys_[0].get()) {
    // In the two letter modes Key0 types nothing.
    if (mode_ == kKeyboardDigits) {
      FocusTarget();
      PostCharacterToFocus(u'0');
    }
  } else if (sender == keySpace_.get()) {
    FocusTarget();
    PostCharacterToFocus(u' ');
  } else if (sender == keyToggle_.get()) {
    mode_ = (mode_ + 1) % 3;
    ShowCaptions();
  } else if (sender == leftArrow_.get()) {
    FocusTarget();
    SendKey(VK_LEFT);
    // The arrows move caretIndex_ only during a search; the left one stops it at 0, the right one
    // at the text's length.
    if (purpose_ == kKeyboardSearch && caretIndex_ != 0) --caretIndex_;
  } else if (sender == rightArrow_.get()) {
    FocusTarget();
    SendKey(VK_RIGHT);
    if (purpose_ == kKeyboardSearch && caretIndex_ < static_cast<int>(target_->Text().size())) {
      ++caretIndex_;
    }
  } else if (sender == keyBackspace_.get()) {
    if (purpose_ == kKeyboardSearch && target_->SelectionLength() == 0) --caretIndex_;
    FocusTarget();
    SendKey(VK_BACK);
  }
  return platform::S_OK;
}

HResult Keyboard::OnEnterClick(Element*, const EventArgs&) {
  OnEnter();
  return platform::S_OK;
}

void Keyboard::OnEnter() {
  // OnEnterClick stays bound beside a handler from SetEnterHandler, so without the purpose test
  // one click would also reach the page's OnKeyboardEnter.
  if (!target_ || purpose_ == kKeyboardPageHandles) return;
  std::u16string text = target_->Text();
  // Trims the local string only; the box keeps what was typed.
  TrimSpaces(text);
  Ref<UserControl> page = GetPage(CurrentPageId.load());
  if (auto* target = dynamic_cast<KeyboardEnterTarget*>(page.get())) target->OnKeyboardEnter(*this, purpose_, text);
}

void Keyboard::ShowAddResult(int result) {
  auto warning = WarningOverlay();
  // Without an overlay the result is dropped silently.
  if (!warning) return;
  warning->SetText(GetText(AddResultTextId(result)));
  warning->ShowOkButton();
  warning->SetVisibility(Visibility::Visible);
}

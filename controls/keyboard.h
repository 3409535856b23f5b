// Keyboard: the phone-style multi-tap keypad (twelve character keys, a case
// toggle, backspace, two arrows, an empty key and ENTER). Letters come from
// tapping a key repeatedly (ABC, DEF, ...). The keypad never writes into a
// text box itself: it gives its target box the focus and then posts each
// character, and sends the arrows and backspace, as keyboard input to the
// focused window. ENTER hands the box's text to the shown page by purpose.
//
// Four pages embed it collapsed and never operate it; it is complete all
// the same for a page that binds a target, shows it and sets a purpose.
//
// The tap index and the letter-pending flag are shared by every keypad of
// the program. A letter stays replaceable by the next tap on the same key
// however long the pause: window timer 1045, restarted at every letter tap,
// changes nothing when it fires; only a tap on another key ends the cycle.
//
// Threads: the UI thread (clicks and the window timer arrive there); the
// shared tap state is not locked.
#pragma once

#include <memory>
#include <string>

#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/host.h"
#include "store/levels.h"

// KeyboardMode: which characters the keys give.
enum KeyboardMode { kKeyboardCapitals = 0, kKeyboardSmall = 1, kKeyboardDigits = 2 };
// KeyboardPurpose: what ENTER does. 0 adds a new record, 2 searches, 5 leaves
// ENTER to the page's own handler; any other value renames the record.
enum KeyboardPurpose { kKeyboardAdd = 0, kKeyboardSearch = 2, kKeyboardPageHandles = 5 };

inline constexpr std::uintptr_t kKeyboardTapTimer = 1045;
inline constexpr std::uint32_t kKeyboardTapTimerMs = 1000;

class Keyboard;

// A page that takes the keypad's ENTER. ENTER goes to the page shown at the
// time (CurrentPageId) when it implements this interface, with the keypad
// (its record; Keyboard::ShowAddResult reports an add), the purpose (never
// kKeyboardPageHandles) and the box's text without leading and trailing
// blanks. A page without it ignores the keypad's ENTER.
//
// The memory pages implement it (memory/keypad_enter.h): the select pages
// (14-16) add or rename a name of their level, the recall and clear pages
// (18-20, 31-33) end their search and take the named customer.
class KeyboardEnterTarget {
 public:
  virtual ~KeyboardEnterTarget() = default;
  virtual void OnKeyboardEnter(Keyboard& keypad, int purpose, const std::u16string& text) = 0;
};

class Keyboard : public platform::ui::UserControl {
 public:
  // Init-after-load: looks up LayoutRoot and the seventeen keys (0x80004005
  // when one is missing), binds them, mode 0 with its captions, the host
  // window handle, purpose and caret index 0.
  platform::HResult OnLoaded();

  void SetTarget(const platform::ui::Ref<platform::ui::TextBox>& box) { target_ = box; }
  void SetPurpose(int purpose) { purpose_ = purpose; }
  void SetRecord(std::shared_ptr<Customer> record) { record_ = std::move(record); }
  // Adds the page's own Click handler to Enter; purpose 5.
  void SetEnterHandler(const platform::ui::Delegate& handler);
  void ResetCaretIndex() { caretIndex_ = 0; }

  // ENTER: the box's text without leading and trailing blanks, handed with
  // the purpose to the shown page's KeyboardEnterTarget.
  void OnEnter();
  // The page's current customer (SetRecord); may be empty.
  const std::shared_ptr<Customer>& Record() const { return record_; }
  // An add's result on the message overlay with its OK button: text 260 for
  // 1 (empty name), 261 for 2 (name exists), 324 for 3 (forbidden character).
  void ShowAddResult(int result);

  int GetMode() const { return mode_; }
  int GetPurpose() const { return purpose_; }
  int CaretIndex() const { return caretIndex_; }
  platform::ui::WindowHandle HostWindowHandle() const { return hostWindow_; }

  // The shared multi-tap state.
  static int TapIndex();
  static bool LetterPending();
  static void ResetTapState();

 private:
  platform::HResult OnKeyClick(platform::ui::Element* sender, const platform::ui::EventArgs&);
  platform::HResult OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&);

  void LetterKey(int keyIndex);
  void ShowCaptions();
  void FocusTarget();
  void SendKey(std::uint8_t vk);

  platform::ui::Ref<platform::ui::TextBox> target_;
  int mode_ = kKeyboardCapitals;
  std::uintptr_t tapTimerId_ = 0;
  platform::ui::WindowHandle hostWindow_ = 0;
  platform::ui::Ref<platform::ui::Button> lastKey_;
  int purpose_ = kKeyboardAdd;
  std::shared_ptr<Customer> record_;
  int caretIndex_ = 0;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> digitKeys_[10];  // Key0 .. Key9
  platform::ui::Bound<platform::ui::Button> keyBackspace_, keyToggle_, keySpace_;
  platform::ui::Bound<platform::ui::Button> leftArrow_, rightArrow_, emptyButton_, enter_;
};

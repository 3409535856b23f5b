// QWERTY: the on-screen letter keyboard that the text-entry pages embed as
// `QWERTYKeyboard`. It edits one line of text for its page. The page owns
// the two display elements: a text box with the text before the caret
// (`TNameTextBox`) and a text block with the text after it (`OstanekTexta`);
// the keyboard keeps the same two halves in buffers of its own, at most 30
// characters each, and reloads them from the elements before it edits, so
// that changes the page makes are respected.
//
// Plain mode edits the text. Auto-complete mode (EnableAutoComplete; it
// stays on) turns every key into a type-ahead search over the customers, the
// scope customer's locations or the departments of its current location:
// the box shows the typed prefix, the text block the rest of the first name
// that starts with it.
//
// Refused input is answered with the disabled-button sound and leaves the
// text as it was; the keyboard shows no message.
//
// Threads: the UI thread only (the keys, the page's buttons and the shell's
// key routing all arrive there). The hold-to-clear delay of the back key
// runs on a timer thread and hands its clear to the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "shell/typed_keys.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "store/levels.h"

// The search of EnableAutoComplete.
enum AutoCompleteKind { kAutoCompleteCustomer = 1, kAutoCompleteLocation = 2, kAutoCompleteDepartment = 3 };

// Font size of an empty target box.
inline constexpr float kEmptyEntryFontSize = 12.0f;

// How long the letters panel's back key must be held to clear the entry.
inline constexpr std::uint32_t kHoldToClearMs = 1100;

class QWERTY : public platform::ui::UserControl, public TypedKeyTarget {
 public:
  static constexpr int kBufferSize = 31;  // 30 characters and a terminator
  static constexpr int kMaxText = kBufferSize - 1;

  QWERTY();
  ~QWERTY() override;

  // Init-after-load: looks up LayoutRoot, NUMBERS, LETTERS and every key;
  // 0x80004005 when LayoutRoot or a key outside the NUMBERS panel is
  // missing. Binds the keys, empties the text before the caret, sets the
  // maximum length to 31 and auto-complete off.
  platform::HResult OnLoaded();

  // The page's set-up. A typed character is accepted while the whole text
  // stays shorter than length - 1; lengths above 31 count as 31, so that the
  // text always fits the buffers.
  void SetMaxLength(int length);
  int GetMaxLength() const { return maxLength_; }
  // Binds the page's text box (text before the caret) and text block (text
  // after it). Operations that touch the elements do nothing to a missing one.
  void SetTarget(const platform::ui::Ref<platform::ui::TextBox>& box,
                 const platform::ui::Ref<platform::ui::TextBlock>& afterCaret);

  // The page's SPACE button: a blank through OnKey, or the disabled sound
  // when the text before the caret is empty.
  void TypeSpace();
  // Types one character (a key, SPACE, the shell's key routing).
  void OnKey(char16_t c) override;
  // One back step; plays no sound of its own.
  void OnBackspace() override;
  // Move the caret one character across the split (either mode).
  void MoveCaretLeft() override;
  void MoveCaretRight() override;

  // Key123 caption back to "123", both halves and the text block emptied;
  // the box is left alone.
  void Clear();
  // Both halves, the text block and the box emptied; box font size 12.
  void ClearTarget();
  // Reloads the halves from the box and the text block; font-size rule.
  void SyncFromTarget() override;
  // Takes the box's text as the text before the caret, caret at its end,
  // font-size rule, letters panel shown.
  void Open();
  // Writes the text before the caret into the box.
  void WriteTarget();
  // The text before the caret followed by the text after it.
  std::u16string GetText() const;
  // Box font size 12.
  void ResetTargetFont();

  // Switches auto-complete on (for good; `enable` is ignored) with the scope
  // customer and the kind of search, from the start of the text.
  void EnableAutoComplete(bool enable, std::shared_ptr<Customer> scope, int kind);
  // Starts a search entry: letters panel, focus, empty text before the
  // caret, caret at the start, font size 12. Nothing without a bound box.
  void ClearEntry();
  // The last customer matched, or the scope customer when none was ever.
  std::shared_ptr<Customer> GetMatchedCustomer() const;
  // The last location or department matched, or none.
  std::shared_ptr<Location> GetMatchedLocation() const { return matchedLocation_; }
  std::shared_ptr<Department> GetMatchedDepartment() const { return matchedDepartment_; }

  // Replaces the typed text (the text before the caret) with the first 30
  // characters of `text`; the elements are left to the caller. The barcode
  // routing fills the entry this way before the page's add runs.
  void SetTextBeforeCaret(std::u16string_view text) { Assign(before_, text); }

  // State for the page and for tests.
  std::u16string TextBeforeCaret() const;
  bool IsAutoComplete() const { return autoComplete_; }
  int AutoCompletePosition() const { return position_; }

 private:
  using Buffer = std::array<char16_t, kBufferSize>;

  platform::HResult OnLetterClick(platform::ui::Element* sender, const platform::ui::EventArgs&);
  platform::HResult OnBackKeyClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnBackKeyPressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnBackKeyReleased(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPanelToggle(platform::ui::Element*, const platform::ui::EventArgs&);

  void BackKeyAction();
  void AutoCompleteKey(char16_t c);
  // Looks the prefix up among the names of the completion kind, keeping the
  // match; its name into *name.
  bool MatchPrefix(const std::u16string& prefix, std::u16string* name);
  // The text up to the caret position in the target box, the rest after the
  // caret, the box's caret at the split.
  void ShowSplitAtPosition();
  void ArmHoldToClear();
  void CancelHoldToClear();
  void ApplyFontRule();
  void SetBoxFont(double size);
  void FocusBox();
  void ShowLetters();

  static int Length(const Buffer& b);
  static void Assign(Buffer& b, std::u16string_view text);
  static std::u16string Text(const Buffer& b);

  Buffer before_{};
  Buffer after_{};
  int position_ = 0;
  int maxLength_ = kBufferSize;
  bool autoComplete_ = false;

  platform::ui::Ref<platform::ui::TextBox> targetBox_;
  platform::ui::Ref<platform::ui::TextBlock> afterCaret_;

  std::shared_ptr<Customer> scope_;
  int kind_ = 0;
  std::shared_ptr<Customer> matchedCustomer_;
  std::shared_ptr<Location> matchedLocation_;
  std::shared_ptr<Department> matchedDepartment_;

  // Hold-to-clear of KeyAMD: the pending one-shot, and a generation that a
  // release (or a new press) moves on, so that an expiry already handed to
  // the UI thread knows it is stale.
  std::atomic<platform::TimerId> holdTimer_{0};
  std::atomic<std::uint64_t> holdGeneration_{0};
  std::atomic<bool> backKeyHeld_{false};

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> numbers_;
  platform::ui::Ref<platform::ui::Grid> letters_;
  platform::ui::Bound<platform::ui::Button> keyAmd_;
  platform::ui::Ref<platform::ui::Button> keyAmd1_;
  platform::ui::Bound<platform::ui::Button> key123_;
  // Character keys and what each types.
  struct CharKey {
    platform::ui::Ref<platform::ui::Button> button;
    char16_t character;
  };
  std::vector<CharKey> charKeys_;
};

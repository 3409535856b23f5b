// SetDateTime: the date and time page (page 35). It shows a date box
// (DD.MM.YYYY) and a time box (HH:MM:SS) filled from the device clock, a
// digit keypad, a back key, the arrows of an embedded NavigationButton and
// SET. Typing overwrites the digit under a caret that walks over the digit
// positions of both boxes and skips the separators; a few leading digits are
// refused at once, the rest of the checking is the device clock's when SET
// sets the new time.
//
// Caret states: date box 0-9 (digit positions), date box 10 (the first time
// digit: the time box shows it highlighted and holds the focus), time box
// 0-7. The edit state lives until the page is left; every opening starts
// again from the clock (ShowCurrentDateTime).
//
// Threads: the UI thread. OnExternalKey's delayed RestoreFocus comes back
// to the UI thread through the host.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/clock.h"
#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"

class NavigationButton;

// The caret rules, without the page.
namespace datetime_caret {
// p + 1, skipping the separators at 2 and 5.
int Advance(int p);
// p - 1, skipping the separators at 2 and 5.
int Retreat(int p);
// Whether digit c may be typed at p: `dateBox` is the date box with the
// caret below 10; otherwise p is a time position (10 counts as the first).
bool DigitAllowed(bool dateBox, int p, char16_t c);
// The clock record of the two box texts (ms 0, weekday 0), each field read
// as a decimal number.
platform::SystemTime Parse(std::u16string_view date, std::u16string_view time);
}  // namespace datetime_caret

class SetDateTime : public ShellPage {
 public:
  static constexpr int kActiveTime = 0;
  static constexpr int kActiveDate = 1;
  static constexpr int kCaretFirstTimeDigit = 10;

  // Its texts in the current language.
  void ApplyPageLanguage() override;
  bool OnExitKeyPressed() override {
    OnBack();
    return true;
  }
  void OnTypedKeySeen(int scanCode, std::optional<char16_t> typed) override { OnExternalKey(scanCode, typed); }

  // Init-after-load: BindElements, then the handlers of every element found,
  // and hit testing off on both boxes and both captions.
  platform::HResult OnLoaded();
  // 0, or 0x80004005 when LayoutRoot, one of Key0-Key9 or SetDT is missing.
  platform::HResult BindElements();

  // Before the page is shown: both boxes from the clock, caret on the first
  // date digit.
  void ShowCurrentDateTime();
  // Digit "0"-"9" from the keypad or an external keyboard.
  void TypeDigit(char16_t c);
  void OnCursorRight();
  void OnCursorLeft();
  // The "<-" key: one digit back, no wrap at the first date digit.
  void MoveCursorBack();
  // The active box takes the focus and highlights the caret.
  void RestoreFocus();
  // Sets the device clock from the boxes; true when it was accepted.
  bool ApplyDateTime();
  // SET: the clock, then the setup menu, or the warning when refused.
  void OnSet();
  // The EXIT key: back to the setup menu without setting anything.
  void OnBack();

  // An external keyboard's key on this page (the shell's key routing): scan
  // code 116 Right, 107 Left, 90 Enter; any other key types the digit it
  // translates to, or plays the disabled sound for another character, then
  // SET takes the focus and 5 ms later RestoreFocus puts the highlight back.
  // `translated` is the character of the key's layout, if it has one.
  void OnExternalKey(int scanCode, std::optional<char16_t> translated);

  // The page's captions in the current language (header 26, date 35,
  // time 36, SET 37).
  void ApplyLanguage();

  int CaretPosition() const { return caret_; }
  int ActiveBox() const { return activeBox_; }
  const platform::ui::Ref<platform::ui::TextBox>& DateBox() const { return dateBox_; }
  const platform::ui::Ref<platform::ui::TextBox>& TimeBox() const { return timeBox_; }

 private:
  platform::HResult OnDigitClick(platform::ui::Element* sender, const platform::ui::EventArgs&);
  platform::HResult OnLeftClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRightClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSetClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnBackKeyClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnWarningOk(platform::ui::Element*, const platform::ui::EventArgs&);

  // Selects the one character at p of the box; focus as asked.
  static void Highlight(const platform::ui::Ref<platform::ui::TextBox>& box, int p, bool focus);
  static void SetCharAt(const platform::ui::Ref<platform::ui::TextBox>& box, int p, char16_t c);

  int caret_ = 0;
  int activeBox_ = kActiveDate;

  platform::ui::Ref<platform::ui::TextBlock> headerText_;
  platform::ui::Ref<NavigationButton> navBut_;
  platform::ui::Ref<platform::ui::TextBox> dateBox_;  // OstanekTexta
  platform::ui::Ref<platform::ui::TextBox> timeBox_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> keys_[10];
  platform::ui::Bound<platform::ui::Button> setDt_;
  platform::ui::Ref<platform::ui::Button> keyAmd_;
  platform::ui::Ref<platform::ui::Button> dateCaption_;  // NameTextBox
  platform::ui::Ref<platform::ui::Button> timeCaption_;  // NameTextBox_Copy
};

// The page text function of page 35 (ApplyLanguage's row for the page).
void ApplySetDateTimeLanguage(SetDateTime& page);

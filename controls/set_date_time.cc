/*
 * Lets the user overwrite the digits of a date box and a time box one at a time and then sets the
 * device clock from the two texts. Keypad clicks and external keys end in TypeDigit or the cursor
 * methods, which move one shared edit state, caret_ and activeBox_, by the rules in datetime_caret
 * and then select the matching character. The typed values live only in the boxes until OnSet has
 * them parsed. OnLoaded has to succeed first, because the required buttons are used without a null
 * check, and ShowCurrentDateTime has to fill the boxes before a digit can be replaced.
 */
#include "controls/set_date_time.h"
#include "shell/page_ids.h"

#include "shell/pages.h"
#include "shell/sounds.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "controls/navigation_button.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/ui/host.h"
#include "store/language.h"
#include "shell/text_elements.h"

using platform::HResult;
using namespace platform::ui;

namespace {

constexpr int kRefusedTextId = 293;
constexpr std::uint32_t kRestoreFocusDelayMs = 5;

// Scan codes of the external keyboard that the page takes itself.
constexpr int kScanEnter = 90;
constexpr int kScanLeft = 107;
constexpr int kScanRight = 116;

void ShowSetupMenu() { ShowPage(kSetupMenuPage); }

// The warning overlay's auto-hide gives the page its highlight back.
void RestoreSelectionOnPage(UserControl& page) {
  // The cast leaves pages of any other type alone, so the hook may be called with one of them.
  if (auto* dateTime = dynamic_cast<SetDateTime*>(&page)) dateTime->RestoreFocus();
}

}  // namespace

// --- Caret rules -----------------------------------------------------------------

namespace datetime_caret {

// Both boxes have their separators at 2 and 5, so one rule serves both. From 1 the step lands on 2
// and is moved on to 3. There is no upper limit here: 9 becomes 10 in the date box and 7 becomes 8
// in the time box, and the callers take those results as the end of the box.
int Advance(int p) {
  ++p;
  if (p == 2) return 3;
  if (p == 5) return 6;
  return p;
}

// From 3 the step lands on 2 and is moved on to 1. From 0 the result is -1, which OnCursorLeft
// takes as the sign to change boxes; MoveCursorBack tests for 0 beforehand instead.
int Retreat(int p) {
  --p;
  if (p == 2) return 1;
  if (p == 5) return 4;
  return p;
}

// Judges one position without looking at its neighbours, so a day of 39 or an hour of 29 gets
// through here. Positions without a rule of their own accept any character, so the caller must
// pass a digit.
bool DigitAllowed(bool dateBox, int p, char16_t c) {
  if (dateBox) {
    if (p == 0) return c >= u'0' && c <= u'3';  // day tens
    if (p == 3) return c >= u'0' && c <= u'1';  // month tens
    if (p == 6) return c == u'2';               // the year's thousands
    return true;
  }
  // The hour's first digit has two positions: 10 while the date box still counts as active, and 0
  // once the time box does.
  if (p == SetDateTime::kCaretFirstTimeDigit || p == 0) return c >= u'0' && c <= u'2';  // hour tens
  if (p == 3 || p == 6) return c >= u'0' && c <= u'5';  // minute and second tens
  return true;
}

platform::SystemTime Parse(std::u16string_view date, std::u16string_view time) {
  // A field that starts at or past the end of the text reads as 0; substr would throw for a start
  // beyond the end. This covers the empty strings that ApplyDateTime passes when a box is absent.
  auto field = [](std::u16string_view text, std::size_t at, std::size_t n) {
    return static_cast<std::uint16_t>(
        at < text.size() ? platform::TextToInt(text.substr(at, n)) : 0);
  };
  platform::SystemTime t;
  // The starts are fixed because typing never moves the separators: "05.11.2024" gives day 5,
  // month 11 and year 2024.
  t.day = field(date, 0, 2);
  t.month = field(date, 3, 2);
  t.year = field(date, 6, 4);
  t.hour = field(time, 0, 2);
  t.minute = field(time, 3, 2);
  t.second = field(time, 6, 2);
  t.milliseconds = 0;
  t.dayOfWeek = 0;
  return t;
}

}  // namespace datetime_caret

using datetime_caret::Advance;
using datetime_caret::Retreat;

// --- Set-up ----------------------------------------------------------------------

HResult SetDateTime::BindElements() {
  static const char16_t* const kKeyNames[10] = {u"Key0", u"Key1", u"Key2", u"Key3", u"Key4",
                                                u"Key5", u"Key6", u"Key7", u"Key8", u"Key9"};
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (int i = 0; i < 10; ++i) bind.Required(keys_[i], kKeyNames[i]);
  // A missing optional element leaves its reference null, which is why the page tests those before
  // use but not keys_ and setDt_.
  bind.Required(setDt_, u"SetDT")
      .Optional(headerText_, u"HeaderText")
      .Optional(navBut_, u"NavBut")
      .Optional(dateBox_, u"OstanekTexta")
      .Optional(timeBox_, u"timeBox")
      .Optional(keyAmd_, u"KeyAMD")
      .Optional(dateCaption_, u"NameTextBox")
      .Optional(timeCaption_, u"NameTextBox_Copy");
  return bind.Result();
}

HResult SetDateTime::OnLoaded() {
  // Leaving here on failure keeps the code below from dereferencing a key that was not found.
  const HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  if (navBut_) {
    navBut_->SetClickHandlers(Delegate::Bind(this, &SetDateTime::OnLeftClick),
                              Delegate::Bind(this, &SetDateTime::OnRightClick));
  }
  for (auto& key : keys_) key->Click().Add(Delegate::Bind(this, &SetDateTime::OnDigitClick));
  setDt_->Click().Add(Delegate::Bind(this, &SetDateTime::OnSetClick));
  if (keyAmd_) keyAmd_->Click().Add(Delegate::Bind(this, &SetDateTime::OnBackKeyClick));
  // The boxes are edited only through the keys.
  if (dateBox_) dateBox_->SetIsHitTestVisible(false);
  if (timeBox_) timeBox_->SetIsHitTestVisible(false);
  if (dateCaption_) dateCaption_->SetIsHitTestVisible(false);
  if (timeCaption_) timeCaption_->SetIsHitTestVisible(false);
  // The hook is a free function that gets the page as its argument, so it holds no pointer to this
  // one.
  SetRestoreSelectionHook(&RestoreSelectionOnPage);
  return hr;
}

void SetDateTime::ApplyLanguage() {
  if (dateCaption_) SetButtonTextById(dateCaption_, 35);
  if (timeCaption_) SetButtonTextById(timeCaption_, 36);
  SetButtonContentById(setDt_, 37);
  if (headerText_) SetTextBlockLinesById(headerText_, 26);
}

void ApplySetDateTimeLanguage(SetDateTime& page) { page.ApplyLanguage(); }

void SetDateTime::ApplyPageLanguage() { ApplySetDateTimeLanguage(*this); }

// --- Element helpers -----------------------------------------------------------------

void SetDateTime::Highlight(const Ref<TextBox>& box, int p, bool focus) {
  if (!box) return;
  if (focus) box->Focus();
  box->Select(p, 1);
}

void SetDateTime::SetCharAt(const Ref<TextBox>& box, int p, char16_t c) {
  if (!box) return;
  std::u16string text = box->Text();
  // A position outside the text changes nothing, and a valid one replaces a single character, so
  // the length of the text stays the same.
  if (p < 0 || p >= static_cast<int>(text.size())) return;
  text[p] = c;
  box->SetText(text);
}

// --- Operations ---------------------------------------------------------------------

void SetDateTime::ShowCurrentDateTime() {
  // One reading of the clock fills both boxes, so date and time belong to the same moment even if
  // midnight passes in between.
  const platform::SystemTime now = platform::GetLocalTime();
  if (dateBox_) {
    // The zero padding puts each digit at the position the caret rules expect: 5 March 2024
    // becomes "05.03.2024".
    dateBox_->SetText(platform::FormatW(u"%02d.%02d.%04d", now.day, now.month, now.year));
    Highlight(dateBox_, 0, true);
  }
  caret_ = 0;
  activeBox_ = kActiveDate;
  if (timeBox_) timeBox_->SetText(platform::FormatW(u"%02d:%02d:%02d", now.hour, now.minute, now.second));
}

void SetDateTime::TypeDigit(char16_t c) {
  // Date position 10 already counts as time here, so the digit is checked as an hour's tens digit
  // and goes into the time box.
  const bool dateMode = activeBox_ == kActiveDate && caret_ < kCaretFirstTimeDigit;
  // A refused digit leaves the text and the caret as they were.
  if (!datetime_caret::DigitAllowed(dateMode, caret_, c)) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  if (dateMode) {
    SetCharAt(dateBox_, caret_, c);
    caret_ = Advance(caret_);
    Highlight(dateBox_, caret_, false);
    // After the last year digit the caret goes from 9 to 10. The time box takes the focus, but
    // activeBox_ stays on the date until the next digit or arrow.
    if (caret_ == kCaretFirstTimeDigit) Highlight(timeBox_, 0, true);
    return;
  }
  // Date position 10 turns into time position 0 before the digit is written, since 10 lies outside
  // the time text.
  if (activeBox_ == kActiveDate) {
    caret_ = 0;
    activeBox_ = kActiveTime;
  }
  SetCharAt(timeBox_, caret_, c);
  caret_ = Advance(caret_);
  // The digit at 7 was the last one of the seconds, so typing goes on at the first day digit.
  if (caret_ == 8) {
    activeBox_ = kActiveDate;
    caret_ = 0;
    Highlight(dateBox_, 0, true);
  } else {
    Highlight(timeBox_, caret_, false);
  }
}

void SetDateTime::OnCursorRight() {
  PlayButtonSound();
  if (activeBox_ == kActiveDate && caret_ < kCaretFirstTimeDigit) {
    caret_ = Advance(caret_);
    Highlight(dateBox_, caret_, true);
    if (caret_ == kCaretFirstTimeDigit) Highlight(timeBox_, 0, true);
    return;
  }
  // The first time digit was already highlighted at date position 10, so the step starts from 0
  // and one press leads to 1.
  if (activeBox_ == kActiveDate) {
    caret_ = 0;
    activeBox_ = kActiveTime;
  }
  caret_ = Advance(caret_);
  if (caret_ == 8) {
    activeBox_ = kActiveDate;
    Highlight(dateBox_, 0, true);
    caret_ = 0;
  } else {
    Highlight(timeBox_, caret_, true);
  }
}

void SetDateTime::OnCursorLeft() {
  PlayButtonSound();
  if (activeBox_ == kActiveDate && caret_ < kCaretFirstTimeDigit) {
    caret_ = Retreat(caret_);
    // Left of the first day digit the caret wraps to the last digit of the seconds.
    if (caret_ == -1) {
      caret_ = 7;
      activeBox_ = kActiveTime;
      Highlight(timeBox_, 7, true);
    } else {
      Highlight(dateBox_, caret_, true);
    }
    return;
  }
  // Date position 10 becomes time position 0, from which Retreat gives -1, so one press leads back
  // to the last year digit at 9.
  if (activeBox_ == kActiveDate) {
    caret_ = 0;
    activeBox_ = kActiveTime;
  }
  caret_ = Retreat(caret_);
  if (caret_ == -1) {
    activeBox_ = kActiveDate;
    Highlight(dateBox_, 9, true);
    caret_ = 9;
  } else {
    Highlight(timeBox_, caret_, true);
  }
}

void SetDateTime::MoveCursorBack() {
  PlayButtonSound();
  if (activeBox_ == kActiveDate) {
    // At date position 10 this steps to 9 and takes the focus back from the time box. At 0 only
    // the sound is played.
    if (caret_ > 0) {
      caret_ = Retreat(caret_);
      Highlight(dateBox_, caret_, true);
    }
    return;
  }
  if (caret_ == 0) {
    caret_ = 9;
    activeBox_ = kActiveDate;
    Highlight(dateBox_, 9, true);
    return;
  }
  caret_ = Retreat(caret_);
  Highlight(timeBox_, caret_, true);
}

void SetDateTime::RestoreFocus() {
  if (activeBox_ == kActiveDate && caret_ == kCaretFirstTimeDigit) {
    // Date position 10 stands for the first time digit, which the time box
    // shows highlighted.
    Highlight(timeBox_, 0, true);
    return;
  }
  Highlight(activeBox_ == kActiveDate ? dateBox_ : timeBox_, caret_, true);
}

bool SetDateTime::ApplyDateTime() {
  const platform::SystemTime t = datetime_caret::Parse(dateBox_ ? dateBox_->Text() : std::u16string(),
                                                       timeBox_ ? timeBox_->Text() : std::u16string());
  return platform::SetLocalTime(t);
}

void SetDateTime::OnSet() {
  PlayButtonSound();
  if (ApplyDateTime()) {
    ShowSetupMenu();
    return;
  }
  auto warning = WarningOverlay();
  // Without an overlay the page stays open and the boxes keep the typed digits.
  if (!warning) return;
  warning->ShowWarningHeaderAutoHide();
  warning->RefreshOkButton();
  warning->SetText(GetText(kRefusedTextId));
  warning->SetOkHandler(Delegate::Bind(this, &SetDateTime::OnWarningOk));
  warning->SetVisibility(Visibility::Visible);
}

void SetDateTime::OnBack() { ShowSetupMenu(); }

void SetDateTime::OnExternalKey(int scanCode, std::optional<char16_t> translated) {
  if (scanCode == kScanRight) {
    OnCursorRight();
    return;
  }
  if (scanCode == kScanLeft) {
    OnCursorLeft();
    return;
  }
  if (scanCode == kScanEnter) {
    OnSet();
    return;
  }
  // A key without a character makes no sound but still goes through the focus steps below.
  if (translated) {
    if (*translated >= u'0' && *translated <= u'9') {
      TypeDigit(*translated);
    } else {
      PlayDisabledSound();
    }
  }
  setDt_->Focus();
  // The key's own focus handling has to settle before the highlight goes
  // back into the box.
  std::weak_ptr<SetDateTime> self = std::static_pointer_cast<SetDateTime>(shared_from_this());
  // The wait runs on a thread of its own so that the UI thread is not held up. The weak pointer
  // lets the page go away in the meantime; lock() then gives null and nothing is done.
  platform::StartThread([self] {
    platform::Sleep(kRestoreFocusDelayMs);
    Ref<Application> app;
    Ref<VisualHost> host;
    if (platform::Failed(GetApplication(&app)) || platform::Failed(app->GetVisualHost(&host))) return;
    host->PostTask([self] {
      if (auto page = self.lock()) page->RestoreFocus();
    });
  });
}

// --- Handlers -------------------------------------------------------------------------

HResult SetDateTime::OnDigitClick(Element* sender, const EventArgs&) {
  for (int i = 0; i < 10; ++i) {
    // BindElements bound Key0 to Key9 in order, so the index is the digit: keys_[7] types "7".
    if (keys_[i].get() == sender) {
      TypeDigit(static_cast<char16_t>(u'0' + i));
      break;
    }
  }
  return platform::S_OK;
}

HResult SetDateTime::OnLeftClick(Element*, const EventArgs&) {
  OnCursorLeft();
  return platform::S_OK;
}

HResult SetDateTime::OnRightClick(Element*, const EventArgs&) {
  OnCursorRight();
  return platform::S_OK;
}

HResult SetDateTime::OnSetClick(Element*, const EventArgs&) {
  OnSet();
  return platform::S_OK;
}

HResult SetDateTime::OnBackKeyClick(Element*, const EventArgs&) {
  MoveCursorBack();
  return platform::S_OK;
}

HResult SetDateTime::OnWarningOk(Element*, const EventArgs&) {
  Highlight(dateBox_, 0, true);
  return platform::S_OK;
}

// The one path by which the program shows its overlay (WarningMessage, page
// 52) and its two dialogs (YesNoMeassageBox 53, OKMeassage 55): the
// recipes every caller shares, each in its fixed order of steps, and the
// controls themselves for the callers whose steps are their own.
//
// Every recipe sets or clears MessageShown as its own step even when the
// control is missing (a program without overlays, or a test without one):
// the flag is the program's state, the control only its view. A text id is
// read once (GetText) into a text of its own, so that the overlay's own
// language reads cannot overwrite it while it is being shown.
//
// Threads: every function is safe from any thread (UI thread, key poll,
// board listener, save thread), as the controls' operations are.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui.h"
#include "shell/message_boxes.h"
#include "shell/program_flags.h"
#include "shell/warning_message.h"

// The controls from the page table; empty before start-up created them.
platform::ui::Ref<WarningMessage> WarningOverlay();
platform::ui::Ref<YesNoMeassageBox> YesNoBox();
platform::ui::Ref<OKMeassage> OkBox();

// ---- The warning overlay -------------------------------------------------------

// Page 52 visible, MessageShown set.
void ShowWarningPage();
// MessageShown cleared, page 52 collapsed.
void HideWarning();
// The plain warning: OK hidden, the text, ShowWarningPage, hidden again
// after 2 s.
void ShowWarning(std::u16string_view text);
void ShowWarning(int textId);
// The same with the device's 8-bit text (SetTextNarrow).
void ShowWarningNarrow(std::string_view text);
// A message of page `type` (1-12) with the board's code `kind`
// (WarningMessage::Show), made visible.
void ShowMessage(int type, int kind, std::u16string_view text);
// The shell's own message (type 13, kind 1522) with a text id, made visible.
void ShowShellMessage(int textId);
// The warning header with its auto-hide, OK hidden, the text, visible,
// MessageShown set; with `againAutoHide` one more auto-hide is started last.
void ShowHeaderWarning(std::u16string_view text, bool againAutoHide = false);
void ShowHeaderWarning(int textId, bool againAutoHide = false);

// The header step of a message that stays up (ShowStayingWarning).
enum class StayingHeader {
  Unchanged,  // the header is left as it is
  Steady,     // the warning header without auto-hide (SetWarningHeaderNoAutoHide)
  Blinking,   // the warning header with its auto-hide started twice (SetWarningHeader)
  Notice,     // no warning look: work under way (ShowNoticeHeader)
};
// OK hidden, the header step, the text, ShowWarningPage. Without a header
// that hides it, the message stays until its page takes it down.
void ShowStayingWarning(std::u16string_view text, StayingHeader header = StayingHeader::Unchanged);
void ShowStayingWarning(int textId, StayingHeader header = StayingHeader::Unchanged);
// The text into the box as it stands (OK button and header left alone),
// ShowWarningPage; no auto-hide (the save thread's messages).
void ShowStayingText(std::u16string_view text);

// ---- The dialogs ----------------------------------------------------------------

// A yes/no question with the asking page's own handlers (or none, for a
// ConfirmCode the box acts on itself).
struct YesNoQuestion {
  std::u16string text;
  std::u16string secondText;  // passed on, not shown
  bool showYes = true;
  bool showNo = true;
  bool warningIcon = false;
  bool errorIcon = false;
  int confirmCode = YesNoMeassageBox::kOwnHandlersCode;
  platform::ui::Delegate yes;
  platform::ui::Delegate no;
  // The update offer leaves MessageShown as it is; every page sets it.
  bool setMessageShown = true;
};
// MessageShown set (when asked), the handlers supplied, the box configured
// (YesNoMeassageBox::Configure), made visible.
void AskYesNo(const YesNoQuestion& question);
// The OKMeassage box with the text, its button and the warning icon, the
// ConfirmCode kept (1 the RPE 2-wire page, 2 the RPE 4-wire page);
// MessageShown set; made visible.
void ShowOkMessage(std::u16string_view text, int confirmCode);
void ShowOkMessage(int textId, int confirmCode);

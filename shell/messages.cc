/*
 * Puts text into the warning overlay and the yes/no and OK dialogs and makes them visible.
 * Controls are looked up afresh in the page table on each call, and a missing one skips the steps
 * that need it. A control is filled before it is made visible, so the previous text does not flash
 * up, and a plain warning's auto-hide starts last. The overloads taking a text id resolve it and
 * pass it to their text versions.
 */
#include "shell/messages.h"

#include "shell/pages.h"
#include "store/language.h"

using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

std::u16string Text(int textId) { return std::u16string(GetText(textId)); }

}  // namespace

Ref<WarningMessage> WarningOverlay() {
  // The cast gives null both for an empty slot and for a page of another type, so callers test the
  // result.
  return std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
}
Ref<YesNoMeassageBox> YesNoBox() { return std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage)); }
Ref<OKMeassage> OkBox() { return std::dynamic_pointer_cast<OKMeassage>(GetPage(kOkMessagePage)); }

void ShowWarningPage() {
  if (Ref<WarningMessage> w = WarningOverlay()) w->SetVisibility(Visibility::Visible);
  MessageShown = true;
}

void HideWarning() {
  MessageShown = false;
  if (Ref<WarningMessage> w = WarningOverlay()) w->Hide();
}

void ShowWarning(std::u16string_view text) {
  Ref<WarningMessage> w = WarningOverlay();
  if (w) {
    w->HideOkButton();
    w->SetText(text);
  }
  ShowWarningPage();
  if (w) w->StartAutoHide();
}

void ShowWarning(int textId) { ShowWarning(Text(textId)); }

void ShowWarningNarrow(std::string_view text) {
  Ref<WarningMessage> w = WarningOverlay();
  if (w) {
    w->HideOkButton();
    w->SetTextNarrow(text);
  }
  ShowWarningPage();
  if (w) w->StartAutoHide();
}

void ShowMessage(int type, int kind, std::u16string_view text) {
  // WarningMessage::Show keeps MessageShown itself (the compensation
  // message clears it again).
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->Show(type, kind, text);
  w->SetVisibility(Visibility::Visible);
}

void ShowShellMessage(int textId) {
  ShowMessage(WarningMessage::kShellMessageType, WarningMessage::kShellMessageKind, Text(textId));
}

void ShowHeaderWarning(std::u16string_view text, bool againAutoHide) {
  Ref<WarningMessage> w = WarningOverlay();
  if (w) {
    w->ShowWarningHeaderAutoHide();
    w->HideOkButton();
    w->SetText(text);
    w->SetVisibility(Visibility::Visible);
  }
  MessageShown = true;
  // Started once the text is in and the overlay is up; by default only the header's own auto-hide
  // runs.
  if (w && againAutoHide) w->StartAutoHide();
}

void ShowHeaderWarning(int textId, bool againAutoHide) { ShowHeaderWarning(Text(textId), againAutoHide); }

void ShowStayingWarning(std::u16string_view text, StayingHeader header) {
  if (Ref<WarningMessage> w = WarningOverlay()) {
    w->HideOkButton();
    // Unchanged keeps whatever header the preceding message left, so a caller that needs a certain
    // look must name it.
    switch (header) {
      case StayingHeader::Unchanged:
        break;
      case StayingHeader::Steady:
        w->SetWarningHeaderNoAutoHide();
        break;
      case StayingHeader::Blinking:
        w->SetWarningHeader();
        break;
      case StayingHeader::Notice:
        w->ShowNoticeHeader();
        break;
    }
    w->SetText(text);
  }
  ShowWarningPage();
}

void ShowStayingWarning(int textId, StayingHeader header) { ShowStayingWarning(Text(textId), header); }

void ShowStayingText(std::u16string_view text) {
  if (Ref<WarningMessage> w = WarningOverlay()) w->SetText(text);
  ShowWarningPage();
}

void AskYesNo(const YesNoQuestion& q) {
  // Set before the lookup, so the flag holds even when the early return below finds no box.
  if (q.setMessageShown) MessageShown = true;
  Ref<YesNoMeassageBox> box = YesNoBox();
  if (!box) return;
  // An empty delegate is not handed over: a question with only `yes` set makes no SetNoHandler
  // call.
  if (q.yes) box->SetYesHandler(q.yes);
  if (q.no) box->SetNoHandler(q.no);
  box->Configure(q.text, q.secondText, q.showYes, q.showNo, q.warningIcon, q.errorIcon, q.confirmCode);
  box->SetVisibility(Visibility::Visible);
}

void ShowOkMessage(std::u16string_view text, int confirmCode) {
  Ref<OKMeassage> ok = OkBox();
  if (ok) ok->Configure(text, u"", true, false, true, false, confirmCode);
  MessageShown = true;
  if (ok) ok->SetVisibility(Visibility::Visible);
}

void ShowOkMessage(int textId, int confirmCode) { ShowOkMessage(Text(textId), confirmCode); }

/*
 * Shows and hides the pictures of the status control and plays the matching verdict sound.
 * OnLoaded binds the elements, and the other operations work on those references. Each show
 * operation first makes the whole control visible, and signs stay up until a hide operation or the
 * opposite verdict takes them away.
 */
#include "shell/status_icon.h"

#include "platform/ui/binder.h"

#include "shell/pages.h"
#include "shell/sounds.h"
#include "store/program_state.h"

namespace {

using platform::ui::Image;
using platform::ui::ShowElement;
using platform::ui::Visibility;

}  // namespace

platform::HResult StatusIcon::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(warning_, u"Warning")
      .Required(pleaseWait_, u"PleaseWait")
      .Optional(danger_, u"Danger")
      .Optional(oks_, u"OKS")
      .Optional(ok_, u"OK")
      .Optional(notOks_, u"NOTOKS")
      .Optional(notOk_, u"NOTOK");
  return bind.Result();
}

platform::HResult StatusIcon::OnLoaded() {
  platform::HResult hr = BindElements();
  // A failed bind returns before anything is hidden.
  if (platform::Failed(hr)) return hr;
  ShowElement(warning_, false);
  ShowElement(pleaseWait_, false);
  return hr;
}

// Judged at the moment of the call by the page then shown, not by the page that holds this icon.
bool StatusIcon::VerdictSoundWanted() { return !IsReviewPage(CurrentPageId.load()) && !AutoRunMode.load(); }

void StatusIcon::ShowOk() {
  SetVisibility(Visibility::Visible);
  // The opposite verdict goes first, so OK and NOTOK are not left showing together.
  ShowElement(notOk_, false);
  ShowElement(ok_, true);
  if (VerdictSoundWanted()) PlayGoodResultSound();
}

void StatusIcon::ShowNotOk() {
  SetVisibility(Visibility::Visible);
  ShowElement(ok_, false);
  ShowElement(notOk_, true);
  if (VerdictSoundWanted()) PlayBadResultSound();
}

// Unlike ShowOk this hides no counterpart; HideVerdictIcons takes OKS away again.
void StatusIcon::ShowOks() {
  SetVisibility(Visibility::Visible);
  ShowElement(oks_, true);
  if (VerdictSoundWanted()) PlayGoodResultSound();
}

void StatusIcon::ShowPleaseWait() {
  SetVisibility(Visibility::Visible);
  ShowElement(pleaseWait_, true);
}

void StatusIcon::ShowDanger() {
  SetVisibility(Visibility::Visible);
  ShowElement(danger_, true);
}

void StatusIcon::HideWaitAndDanger() {
  ShowElement(pleaseWait_, false);
  ShowElement(danger_, false);
}

void StatusIcon::HideVerdictIcons() {
  ShowElement(oks_, false);
  ShowElement(notOk_, false);
  ShowElement(notOks_, false);
  ShowElement(ok_, false);
}

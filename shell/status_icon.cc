#include "shell/status_icon.h"

#include "shell/pages.h"
#include "shell/sounds.h"
#include "store/program_state.h"

namespace {

using platform::ui::Image;
using platform::ui::ShowElement;
using platform::ui::Visibility;

}  // namespace

platform::HResult StatusIcon::BindElements() {
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  warning_ = FindName<Image>(u"Warning");
  pleaseWait_ = FindName<Image>(u"PleaseWait");
  danger_ = FindName<Image>(u"Danger");
  oks_ = FindName<Image>(u"OKS");
  ok_ = FindName<Image>(u"OK");
  notOks_ = FindName<Image>(u"NOTOKS");
  notOk_ = FindName<Image>(u"NOTOK");
  return layoutRoot_ && warning_ && pleaseWait_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult StatusIcon::OnLoaded() {
  platform::HResult hr = BindElements();
  ShowElement(warning_, false);
  ShowElement(pleaseWait_, false);
  return hr;
}

bool StatusIcon::VerdictSoundWanted() { return !IsReviewPage(CurrentPageId.load()) && !AutoRunMode.load(); }

void StatusIcon::ShowOk() {
  SetVisibility(Visibility::Visible);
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

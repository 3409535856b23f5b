/*
 * Switches the status images on and off and adds a sound to a verdict, except on review pages and
 * in auto runs. The images are looked up on loading; each show method first makes the control
 * itself visible.
 */
#include "app/status_icon.h"

#include "app/pages.h"
#include "app/sounds.h"
#include "store/program_state.h"

namespace {

using platform::ui::Image;
using platform::ui::Ref;
using platform::ui::Visibility;

// Null is accepted because a layout may lack some of the images.
void Show(const Ref<Image>& e) {
  if (e) e->SetVisibility(Visibility::Visible);
}
void Collapse(const Ref<Image>& e) {
  if (e) e->SetVisibility(Visibility::Collapsed);
}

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
  // Only these three are required; the other images may stay null.
  return layoutRoot_ && warning_ && pleaseWait_ ? platform::S_OK : platform::E_FAIL;
}

platform::HResult StatusIcon::OnLoaded() {
  platform::HResult hr = BindElements();
  Collapse(warning_);
  Collapse(pleaseWait_);
  return hr;
}

bool StatusIcon::VerdictSoundWanted() { return !IsReviewPage(CurrentPageId.load()) && !AutoRunMode.load(); }

void StatusIcon::ShowOk() {
  SetVisibility(Visibility::Visible);
  Collapse(notOk_);
  Show(ok_);
  if (VerdictSoundWanted()) PlayGoodResultSound();
}

void StatusIcon::ShowNotOk() {
  SetVisibility(Visibility::Visible);
  Collapse(ok_);
  Show(notOk_);
  if (VerdictSoundWanted()) PlayBadResultSound();
}

// Unlike ShowOk, leaves the other verdict icons alone; HideVerdictIcons clears them.
void StatusIcon::ShowOks() {
  SetVisibility(Visibility::Visible);
  Show(oks_);
  if (VerdictSoundWanted()) PlayGoodResultSound();
}

void StatusIcon::ShowPleaseWait() {
  SetVisibility(Visibility::Visible);
  Show(pleaseWait_);
}

void StatusIcon::ShowDanger() {
  SetVisibility(Visibility::Visible);
  Show(danger_);
}

// Hides the images only; the control itself stays visible.
void StatusIcon::HideWaitAndDanger() {
  Collapse(pleaseWait_);
  Collapse(danger_);
}

void StatusIcon::HideVerdictIcons() {
  Collapse(oks_);
  Collapse(notOk_);
  Collapse(notOks_);
  Collapse(ok_);
}

// StatusIcon: the small picture control of every measurement page and of the
// stored-measurement viewer (x:Name "statusicon" in the pages): pass and fail
// verdicts, a second pass/fail pair, the wait sign while a measurement runs
// and the danger sign of the HV and insulation tests.
//
// Showing a verdict plays the good- or bad-result sound, except when the
// verdict is only reviewed (pages 17, 47 and 49 shown) or produced by an
// auto-test run (AutoRunMode): then it is silent.
//
// Threads: every operation is safe from any thread (pages call them from the
// UI thread and the board listener). Each operation changes only the
// elements it names.
#pragma once

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/page_ids.h"

class StatusIcon : public platform::ui::UserControl {
 public:
  // Binds the eight elements, then hides Warning and PleaseWait. E_FAIL when
  // LayoutRoot, Warning or PleaseWait is missing; the other images may be.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  void ShowOk();             // control shown, NOTOK hidden, OK shown; good sound
  void ShowNotOk();          // control shown, OK hidden, NOTOK shown; bad sound
  void ShowOks();            // control shown, OKS shown; good sound
  void ShowPleaseWait();     // control shown, PleaseWait shown
  void ShowDanger();         // control shown, Danger shown
  void HideWaitAndDanger();  // PleaseWait and Danger hidden; the control as it was
  void HideVerdictIcons();   // OKS, NOTOK, NOTOKS and OK hidden

  // The pages whose verdicts are only reviewed.
  static bool IsReviewPage(PageId pageId) {
    return pageId == kRecallMenuPage || pageId == kViewerPage || pageId == kAutoMenuPage;
  }

 private:
  // A verdict plays its sound unless it is being reviewed or run by an
  // auto test.
  static bool VerdictSoundWanted();

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Image> warning_, pleaseWait_;
  platform::ui::Ref<platform::ui::Image> danger_, oks_, ok_, notOks_, notOk_;
};

/*
 * Moves a measurement page's COMPLETE button and label through the life of an auto-test step, from
 * creation or loading to completion or exit, and fills the page's row in the result view. The
 * recipes keep no state of their own: they branch on AutoRunMode and AutoEditMode, with run mode
 * tested first, and reach the page through the callbacks in AutoStepPage.
 */
#include "shell/auto_step_page.h"

#include "instrument/run_control.h"
#include "shell/auto_run.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "store/program_state.h"

namespace {

using platform::ui::ShowElement;

void ShowBoth(const AutoStepPage& page, bool shown) {
  ShowElement(page.complete, shown);
  ShowElement(page.label, shown);
}

// Invoking an empty std::function throws, so this test is what lets a page leave out a callback it
// has no use for.
void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void ShowAutoStepCreation(const AutoStepPage& page, PageId pageId) {
  SetButtonContentById(page.complete, 382);
  // The label may still read AUTO RUN from a step run on the page.
  SetTextBlockLinesById(page.label, 339);
  PageReloadFlags[pageId] = 1;
  ShowBoth(page, true);
}

void ShowLoadedAutoStep(const AutoStepPage& page, bool editable, const std::function<void()>& resetResult,
                        const std::function<void()>& disableControls) {
  if (editable) {
    ShowBoth(page, true);
    SetTextBlockLinesById(page.label, 339);
    Call(resetResult);
    Call(page.enableControls);
  } else {
    ShowElement(page.complete, false);
    ShowElement(page.label, true);
    SetTextBlockLinesById(page.label, 359);
    Call(disableControls);
  }
  // Comes last so that the mode overrides the editable branch. An editable step in a run has
  // COMPLETE shown above and collapsed here; a locked step while a test is built gets COMPLETE
  // back, but its label keeps text 359 and disableControls has already run.
  if (AutoRunMode) {
    PlayButtonSound();
    ShowElement(page.complete, false);
  } else if (AutoEditMode) {
    ShowBoth(page, true);
  }
}

void FinishAutoStep(const AutoStepPage& page, bool newStep, const std::function<void()>& storeEditedStep) {
  // Runs before the modes are looked at, so even a press that ends in the refusal sound has called
  // the page's stop.
  Call(page.stop);
  if (AutoRunMode) {
    Call(page.enableControls);
    ShowBoth(page, false);
    // Read after the stop, so a measurement which that stop has already ended no longer keeps the
    // menu from opening.
    if (instrument::Run().MeasurementRunning) {
      PlayDisabledSound();
    } else {
      PlayButtonSound();
      ShowPage(kAutoMenuPage);
    }
    return;
  }
  if (!AutoEditMode) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  Call(page.enableControls);
  ShowBoth(page, false);
  if (newStep) {
    ReturnToAutoSelectStep();
    return;
  }
  // Store first, then reload, so that the list the menu loads can already hold the edit.
  if (storeEditedStep) {
    storeEditedStep();
    ReloadAutoSteps();
  }
  ShowPage(kAutoMenuPage);
}

void LeaveAutoRunOnExit(const AutoStepPage& page) {
  Call(page.enableControls);
  ShowBoth(page, false);
  // Here the stop depends on the measurement, unlike in FinishAutoStep: a running one is neither
  // stopped nor left, and the page stays up.
  if (!instrument::Run().MeasurementRunning) {
    Call(page.stop);
    ShowPage(kAutoMenuPage);
  }
}

void LeaveAutoEditOnExit(const AutoStepPage& page, bool newStep) {
  Call(page.stop);
  Call(page.enableControls);
  ShowBoth(page, false);
  ShowPage(newStep ? kAutoSelectStepPage : kAutoMenuPage);
}

// True means that EXIT was dealt with here, even when a running measurement kept the page on
// screen.
bool LeaveAutoModesOnExit(const AutoStepPage& page, bool newStep) {
  if (AutoRunMode) {
    LeaveAutoRunOnExit(page);
    return true;
  }
  if (AutoEditMode) {
    LeaveAutoEditOnExit(page, newStep);
    return true;
  }
  return false;
}

void SetAutoRowText(const platform::ui::Ref<platform::ui::Run>& run, std::u16string_view text) {
  if (run) run->SetText(text);
}

void ShowAutoRowResult(const AutoResultRow& row, const std::function<void(int state)>& dress) {
  // Clears the icon of an earlier result, since the code below shows at most one and hides none.
  for (const auto& icon : row.icons) ShowElement(icon, false);
  if (AutoEditMode || !row.hasResult) {
    for (const auto& run : row.resultRuns) SetAutoRowText(run, u"");
    return;
  }
  SetAutoRowText(row.resultRuns[0], row.resultText);
  // The icon of each state: fail, pass, and the two marginal verdicts.
  static constexpr int kStateIcons[] = {3, 4, 1, 2};
  // State 4, the default of a row, leaves here with its text shown but no styling or icon. The
  // check also keeps the table index in range.
  if (row.state < 0 || row.state >= 4) return;
  if (dress) dress(row.state);
  // The table counts icons from 1: state 0 gives 3 and shows icons[2], state 2 gives 1 and shows
  // icons[0].
  ShowElement(row.icons[kStateIcons[row.state] - 1], true);
}

void ShowAutoRowResultInVerdictColours(const AutoResultRow& row) {
  ShowAutoRowResult(row, [&row](int state) {
    // Indexed without a check because ShowAutoRowResult calls this only for states 0 to 3.
    static constexpr int kBrushes[] = {1, 2, 3, 3};
    if (const auto brush = AutoResultBrush(kBrushes[state])) {
      for (const auto& run : row.resultRuns) {
        if (run) run->SetForeground(brush);
      }
    }
  });
}

void SetAutoRowParameters(const AutoResultRow& row, std::u16string_view text) {
  SetAutoRowText(row.parameterRuns[0], text);
  for (std::size_t i = 1; i < row.parameterRuns.size(); ++i) SetAutoRowText(row.parameterRuns[i], u"");
}

// The AUTO step recipes every measurement page runs with its COMPLETE
// button (`AUTOComplete`) and its `MeasurementAUTOLabel`: creating a step,
// showing a loaded one, completing it, EXIT while an auto test is run or
// built, and the page's row of the step-result view. What a page does its
// own way (its stop, which controls it locks, how it writes its step, how it
// dresses a result) it hands in; the order of the shared moves is here once.
//
// Threads: the UI thread (the COMPLETE button, Enter, EXIT through the key
// rules, the AUTO pages' calls); element operations are safe from any thread.
#pragma once

#include <functional>
#include <string_view>

#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/page_ids.h"

// What a page lends the recipes.
struct AutoStepPage {
  platform::ui::Ref<platform::ui::Button> complete;  // AUTOComplete
  platform::ui::Ref<platform::ui::TextBlock> label;  // MeasurementAUTOLabel
  // The page's controls locked for a run enabled again (EnableTabs /
  // EnableButtons, with the page's re-enable flag set first where the
  // recipe's caller wants it).
  std::function<void()> enableControls;
  // The page's own part of a stop; empty where the page stops nothing.
  std::function<void()> stop;
};

// BeginAutoStepCreation's shared part, after the page is shown: COMPLETE
// reads text 382 and the label text 339, the page's reload flag is set (its
// settings come back when it is next shown outside the AUTO modes), COMPLETE
// and the label are shown. The page keeps its new-step flag and clears its
// own display.
void ShowAutoStepCreation(const AutoStepPage& page, PageId pageId);

// LoadAutoStep after the page applied the step. Editable: COMPLETE and the
// label (text 339) shown, the result reset, the controls enabled; else
// COMPLETE collapsed, the label with text 359, the controls disabled. Then in
// an AUTO run the button sound and COMPLETE collapsed; while a test is built
// COMPLETE and the label shown.
void ShowLoadedAutoStep(const AutoStepPage& page, bool editable, const std::function<void()>& resetResult,
                        const std::function<void()>& disableControls);

// CompleteAutoStep (the COMPLETE button, Enter while a test is built): the
// page's stop first. In an AUTO run the controls enabled, COMPLETE and the
// label collapsed, then the refusal sound while a measurement runs, else the
// button sound and the AUTO menu (49). While a test is built: button sound,
// controls enabled, both collapsed; a new step goes back to the step list
// (ReturnToAutoSelectStep, 45); an edited step is stored by storeEditedStep
// (which also releases it), the AUTO menu reloads its steps and is shown.
// A page that keeps no step passes an empty storeEditedStep: the menu is
// shown without a reload. Outside the AUTO modes: the refusal sound.
void FinishAutoStep(const AutoStepPage& page, bool newStep, const std::function<void()>& storeEditedStep);

// EXIT in an AUTO run: controls enabled, both collapsed; unless a
// measurement runs, the page's stop and the AUTO menu (49).
void LeaveAutoRunOnExit(const AutoStepPage& page);
// EXIT while a test is built: the page's stop, controls enabled, both
// collapsed, and the step list (45) for a new step, else the AUTO menu (49).
void LeaveAutoEditOnExit(const AutoStepPage& page, bool newStep);
// The two above by the AUTO mode; false (nothing done) outside both.
bool LeaveAutoModesOnExit(const AutoStepPage& page, bool newStep);

// A run of the result view's row; a missing run is left alone.
void SetAutoRowText(const platform::ui::Ref<platform::ui::Run>& run, std::u16string_view text);
// The row's stored result: the four icons collapsed; while a test is built
// or without a result both result runs emptied; otherwise the first result
// run shows the result text and, for states 0 to 3, `dress` styles the runs
// for the state before the state's icon (third, fourth, first, second) is
// shown.
void ShowAutoRowResult(const AutoResultRow& row, const std::function<void(int state)>& dress);
// ShowAutoRowResult with the result runs in the verdict colours: fail in
// the result view's brush 1, pass in brush 2, the two marginal verdicts in
// brush 3.
void ShowAutoRowResultInVerdictColours(const AutoResultRow& row);
// The row's parameter line: the first run shows the text, the others empty.
void SetAutoRowParameters(const AutoResultRow& row, std::u16string_view text);

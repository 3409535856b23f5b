/*
 * Holds the page bases' non-trivial defaults and the bridge that turns run control's callbacks
 * into virtual calls on a measurement page.
 */
#include "shell/shell_page.h"

#include "shell/date_time.h"
#include "store/program_state.h"

void ShellPage::OnDateTimeTimer() {
  if (auto clock = FindName<DateTime>(u"DateTime")) clock->ShowNow();
}

std::shared_ptr<TypedKeyTarget> ShellPage::ActiveKeyboard() {
  // Empty both when no such element exists and when the control found is no TypedKeyTarget.
  return std::dynamic_pointer_cast<TypedKeyTarget>(FindName<platform::ui::UserControl>(u"QWERTYKeyboard"));
}

void MeasurementPage::OnEnterKeyTyped() {
  if (AutoEditMode) CompleteAutoStep();
}

void MeasurementPage::DropSilentBoardReading() {
  // Both calls are virtual, so the page itself decides what counts as a result and how it is
  // cleared.
  if (HasResultToSave()) ResetResultDisplay();
}

void RegisterMeasurementRun(PageId id, MeasurementPage& page) {
  // The lambdas copy this pointer and outlive the call; the page must never be destroyed while
  // they are registered.
  MeasurementPage* p = &page;
  instrument::RunRoutines routines;
  routines.start = [p] { return p->StartRun(); };
  routines.stop = [p] { return p->StopRun(); };
  routines.onBoardMessage = [p](instrument::BoardMessage& m) { p->OnRunMessage(m); };
  routines.onMeasurementEnded = [p] { p->OnRunEnded(); };
  routines.dropReading = [p] { p->DropSilentBoardReading(); };
  routines.onResultSeen = [p] { p->OnRunResultSeen(); };
  instrument::RegisterRunRoutines(PageSlot(id), std::move(routines));
}

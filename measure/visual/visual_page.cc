// The visual inspection page: the part-name panel, PASS and FAIL through run
// control's stop thread, the save, and the page's auto-test steps.
#include "measure/visual/visual_page.h"

#include <utility>

#include "instrument/run_control.h"
#include "measure/visual/visual_results.h"
#include "measure/visual/visual_step_params.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/cursor.h"
#include "shell/date_time.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"

namespace visual {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

// The result box's kind for pass/fail texts.
constexpr int kPassFailKind = 4;
constexpr int kAutoCompleteTextId = 337;
constexpr int kAutoEditLabelTextId = 339;
constexpr int kAutoRunLabelTextId = 359;

}  // namespace

HResult VisualInsp::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(header_, u"Header")
      .Required(dateTime_, u"DateTime")
      .Required(timerBox_, u"TimerBox")
      .Required(box_, u"rezultat")
      .Required(statusIcon_, u"statusicon")
      .Required(autoLabel_, u"MeasurementAUTOLabel")
      .Required(autoComplete_, u"AUTOComplete")
      .Required(measurementTab_, u"Measurement")
      .Required(failTab_, u"FailTab")
      .Required(passTab_, u"PassTab")
      .Required(selectPartTab_, u"SelectPartTab")
      .Required(selectPartPage_, u"SelectPartPage")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(headerText_, u"HeaderText")
      .Required(newRecordCopy_, u"NewRecord_Copy")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta")
      .Required(space_, u"SpaceButton")
      .Required(checkPart_, u"CheckPartTextBox")
      .Required(checkPart2_, u"CheckPartTextBox2");
  return bind.Result();
}

HResult VisualInsp::OnLoaded() {
  const HResult result = BindElements();
  // The lines below use the bound elements, so a failed bind ends the load before a handler is
  // attached or the page is registered with run control.
  if (platform::Failed(result)) return result;
  autoComplete_->Click().Add(Delegate::Bind(this, &VisualInsp::OnCompleteClick));
  measurementTab_->Checked().Add(Delegate::Bind(this, &VisualInsp::OnMeasurementChecked));
  passTab_->Click().Add(Delegate::Bind(this, &VisualInsp::OnPassClick));
  failTab_->Click().Add(Delegate::Bind(this, &VisualInsp::OnFailClick));
  selectPartTab_->Checked().Add(Delegate::Bind(this, &VisualInsp::OnSelectPartChecked));
  enter_->Click().Add(Delegate::Bind(this, &VisualInsp::OnEnterClick));
  space_->Click().Add(Delegate::Bind(this, &VisualInsp::OnSpaceClick));
  box_->LinkStatusIcon(statusIcon_.ref());
  box_->SetTextMode(kPassFailKind);
  ResetMeasurementResult(*box_);
  // Comes after the box is set up, so run control gets a page whose elements are ready for its
  // stop routine.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

HResult VisualInsp::OnMeasurementChecked(Element*, const EventArgs&) {
  // Selecting the measurement tab also closes the part-name panel; text typed there is not taken
  // over.
  selectPartPage_->SetVisibility(Visibility::Collapsed);
  EnableTabs(true);
  measurementPage_->SetVisibility(Visibility::Visible);
  return platform::S_OK;
}

HResult VisualInsp::OnPassClick(Element*, const EventArgs&) {
  OnPass();
  return platform::S_OK;
}

HResult VisualInsp::OnFailClick(Element*, const EventArgs&) {
  OnFail();
  return platform::S_OK;
}

HResult VisualInsp::OnSelectPartChecked(Element*, const EventArgs&) {
  OpenPartNameEntry();
  return platform::S_OK;
}

HResult VisualInsp::OnEnterClick(Element*, const EventArgs&) {
  OnEnter();
  return platform::S_OK;
}

HResult VisualInsp::OnSpaceClick(Element*, const EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

HResult VisualInsp::OnCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

// ---- Showing the page -----------------------------------------------------------

void VisualInsp::OnPageEntered() {
  ResetMeasurementResult(*box_);
  EnableButtons();
  SelectMeasurementTab();
}

// After a step was created here, the next show outside the AUTO modes
// forgets the step's part name.
void VisualInsp::ReloadParameters() { SetPartName(u""); }

void VisualInsp::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  // The language pass puts the placeholder in CheckPartTextBox2; a named
  // part keeps its name.
  ShowPartName();
}

void VisualInsp::EnableButtons() { EnableTabs(true); }

void VisualInsp::EnableTabs(bool enabled) {
  for (const auto& tab : {measurementTab_.ref(), passTab_.ref(), failTab_.ref(), selectPartTab_.ref()}) {
    tab->SetIsEnabled(enabled);
  }
}

void VisualInsp::EnableAfterAutoStep() {
  EnableButtons();
  verdictGiven_ = false;
}

void VisualInsp::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

bool VisualInsp::PartPanelShown() const { return selectPartPage_->IsVisible(); }

// ---- The verdict ------------------------------------------------------------------

void VisualInsp::OnPass() { GiveVerdict(1, passTab_.ref()); }

void VisualInsp::OnFail() { GiveVerdict(0, failTab_.ref()); }

void VisualInsp::GiveVerdict(int verdict, const platform::ui::Ref<platform::ui::RadioButton>& tab) {
  // PASS may arrive on the UI thread and from the START key on the key-poll thread at the same
  // moment. The exchange tests and sets the guard in one step, so just one of them goes on; a
  // separate load and store could let both through.
  if (verdictGiven_.exchange(true)) return;
  instrument::MeasurementRun& run = instrument::Run();
  // Has to be set before the stop thread starts, because StopVisualInspection reads it there.
  verdict_ = verdict;
  instrument::SetStopAllowed(true);
  // Each inspection has its own start: an earlier one's is not kept.
  run.StartTimeTaken = false;
  // Start and stop are taken directly one after the other: both mark the moment of the verdict,
  // not a duration.
  instrument::SetStartTime();
  instrument::SetStopTime();
  instrument::StartStopMeasurementThread();
  // The tab serves as a push button, so it does not stay selected after its verdict.
  tab->SetIsChecked(false);
}

bool VisualInsp::StopVisualInspection() {
  // Read once, so that the look and the sound agree even if LoadAutoStep sets the choice to -1 on
  // the UI thread meanwhile. A value other than 1 gets the bad-result sound.
  const int verdict = verdict_;
  box_->SetOutcome(verdict);
  if (verdict == 1) {
    PlayGoodResultSound();
  } else {
    PlayBadResultSound();
  }
  ResultSaved = false;
  // In a run the guard stays set through the continue delay, so a second press cannot give the
  // same step another verdict; EnableAfterAutoStep releases it. Outside a run no step advance
  // follows, so it is released here.
  if (AutoRunMode) {
    ContinueAutoTest(kAutoContinueDelayMs);
  } else {
    verdictGiven_ = false;
  }
  return true;
}

// ---- The part name ------------------------------------------------------------------

void VisualInsp::OpenPartNameEntry() {
  PlayButtonSound();
  keyboard_->SetTarget(nameBox_.ref(), afterCaret_.ref());
  keyboard_->Clear();
  keyboard_->Open();
  nameTextBox_->SetContent(u"");
  afterCaret_->SetText(u"");
  nameBox_->SetText(GetPartName());
  keyboard_->SetVisibility(Visibility::Visible);
  cursor_->Start();
  // Follows the SetText on nameBox_, so the keyboard starts from the current name and the operator
  // can edit it instead of typing it anew.
  keyboard_->SyncFromTarget();
  keyboard_->SetMaxLength(kKeyboardLength);
  selectPartPage_->SetVisibility(Visibility::Visible);
  // Opening hangs on the tab's Checked event, so the tab is cleared for the next tap to raise it
  // again.
  selectPartTab_->SetIsChecked(false);
  // The panel covers the tab row: a touch there must not give a verdict or
  // close the panel while the name is typed.
  EnableTabs(false);
}

void VisualInsp::OnEnter() {
  if (!PartPanelShown()) return;
  // Read before ClearTarget below takes the keyboard off the name box. An empty name is accepted:
  // it removes the part's name and brings the placeholder back.
  const std::u16string name = keyboard_->GetText();
  PlayButtonSound();
  SetPartName(name);
  cursor_->Stop();
  keyboard_->ClearTarget();
  selectPartPage_->SetVisibility(Visibility::Collapsed);
  EnableTabs(true);
  selectPartTab_->SetIsChecked(false);
  // SaveResult takes the name at the time of saving, so a verdict left on the box would be stored
  // under the new name although it was given for the former one.
  ResetMeasurementResult(*box_);
}

void VisualInsp::OnEnterKeyTyped() {
  // The open panel goes first: while a step is being edited, one Enter takes the name and closes
  // the panel, and a second one completes the step.
  if (PartPanelShown()) {
    OnEnter();
  } else if (AutoEditMode) {
    CompleteAutoStep();
  }
}

std::u16string VisualInsp::GetPartName() const {
  std::lock_guard<std::mutex> lock(partNameMutex_);
  // Returns a copy made under the lock, so the caller holds nothing that a later SetPartName could
  // change.
  return partName_;
}

void VisualInsp::SetPartName(std::u16string name) {
  {
    // The inner block ends the lock before ShowPartName, which locks the same mutex again through
    // GetPartName; holding it across that call would deadlock.
    std::lock_guard<std::mutex> lock(partNameMutex_);
    partName_ = std::move(name);
  }
  ShowPartName();
}

// The placeholder (text 325) is only shown: it is never the part's name, so
// the panel never edits it and a save never stores it.
void VisualInsp::ShowPartName() {
  const std::u16string name = GetPartName();
  checkPart2_->SetText(name.empty() ? std::u16string(GetText(kNoPartTextId)) : name);
}

// ---- EXIT and SAVE ------------------------------------------------------------------

bool VisualInsp::OnExitKey() {
  // With the panel open, EXIT closes just the panel. The typed text is dropped, partName_ keeps
  // its former value, and true keeps the page on screen.
  if (PartPanelShown()) {
    cursor_->Stop();
    selectPartPage_->SetVisibility(Visibility::Collapsed);
    EnableTabs(true);
    SelectMeasurementTab();
    return true;
  }
  // Outside the AUTO modes both branches return false, so the page is left whichever tab was
  // selected.
  if (!AutoRunMode && !AutoEditMode) {
    if (!measurementTab_->IsChecked()) {
      SelectMeasurementTab();
    } else {
      ResultSaved = false;
    }
    return false;
  }
  return LeaveAutoModesOnExit(AutoSteps(), creatingStep_);
}

bool VisualInsp::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  const int outcome = box_->GetOutcome();
  auto record = std::make_unique<VISUAL_INSPResults>(outcome, customer, GetPartName());
  record->SetOutcome(outcome);
  // Blocks the calling thread. The outcome and the name are already in the record, so a change
  // during the wait does not reach it.
  platform::Sleep(kSaveDelayMs);
  return StartSaveThread(std::move(record), kVisualType);
}

// ---- Auto-test steps ------------------------------------------------------------------

AutoStepPage VisualInsp::AutoSteps() {
  // The page runs nothing that a stop could end; leaving a step only clears
  // the running flag.
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); },
          [] { instrument::Run().MeasurementRunning = false; }};
}

void VisualInsp::BeginAutoStepCreation() {
  // Marks the step as new for FinishAutoStep and LeaveAutoModesOnExit; LoadAutoStep clears the
  // mark, since it brings an existing step.
  creatingStep_ = true;
  ShowAutoStepCreation(AutoSteps(), kPageId);
  ResetMeasurementResult(*box_);
}

void VisualInsp::LoadAutoStep(std::shared_ptr<AutoStep> step, bool) {
  // Neither PASS (1) nor FAIL (0): the choice of the previous step does not carry over.
  verdict_ = -1;
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_.ref(), kAutoCompleteTextId);
  autoStep_.Keep(step);
  creatingStep_ = false;
  VisualInspStepParams params;
  params.partName = GetPartName();
  // With a null step, or one whose parameters cannot be read, the page keeps the name it already
  // has.
  if (step && step->ReadParams(params)) SetPartName(params.partName);
  ResetMeasurementResult(*box_);
  SelectMeasurementTab();
  // Editing is tested first, so it decides the label and the button if both modes are set.
  if (AutoEditMode) {
    ShowElement(autoComplete_.ref(), true);
    ShowElement(autoLabel_.ref(), true);
    SetTextBlockLinesById(autoLabel_.ref(), kAutoEditLabelTextId);
  } else if (AutoRunMode) {
    PlayButtonSound();
    // In a run the verdict itself moves the test on, through ContinueAutoTest, so the button for
    // completing a step is hidden.
    ShowElement(autoComplete_.ref(), false);
    ShowElement(autoLabel_.ref(), true);
    SetTextBlockLinesById(autoLabel_.ref(), kAutoRunLabelTextId);
    EnableButtons();
  }
}

void VisualInsp::CompleteAutoStep() {
  // Outside the AUTO modes there is no step to finish: the tap gets the disabled sound, and the
  // leftover button and label are hidden.
  if (!AutoRunMode && !AutoEditMode) {
    PlayDisabledSound();
    ShowElement(autoComplete_.ref(), false);
    ShowElement(autoLabel_.ref(), false);
    return;
  }
  FinishAutoStep(AutoSteps(), creatingStep_, [this] {
    // Writes the part name as it stands when FinishAutoStep calls this; without a kept step
    // nothing is written.
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

std::optional<AutoStepParams> VisualInsp::CurrentStepParams() {
  VisualInspStepParams params;
  params.partName = GetPartName();
  return params;
}

void VisualInsp::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The step is only borrowed from the caller, so the page keeps its own copy.
  autoStep_.Keep(std::make_shared<AutoStep>(step));
  // Read into a local, not through SetPartName as in LoadAutoStep, so listing a result leaves the
  // page's own part name alone.
  VisualInspStepParams params;
  step.ReadParams(params);
  ShowAutoRowResultInVerdictColours(row);
  // The texts go in as arguments, never as formats.
  SetAutoRowParameters(row, checkPart_->Text() + u": " + params.partName);
}

}  // namespace visual

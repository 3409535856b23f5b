// VisualInsp (page 50): the visual inspection, the one function without the
// measurement board. The operator names the inspected part on the part-name
// panel (the on-screen keyboard, or an external keyboard through the shell's
// key routing) and records PASS (also the START key) or FAIL; the verdict is
// shown by run control's stop routine for the page, on a stop thread, as
// every other function's end is. The page then saves a VISUAL_INSPResults
// record and, in an auto test, stores the part name as its step's one
// parameter.
//
// The verdict guard (the page's VerdictGiven) keeps a second PASS or
// FAIL out until the stop routine has shown the first (outside an auto-test
// run) or the run's step advance has released the page (in one).
//
// Threads: the tabs, buttons, Enter and the AUTO operations arrive on the UI
// thread, START on the key-poll thread, the stop routine on a stop thread;
// element operations are safe from any thread and the page's own numbers
// are atomics.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "controls/qwerty.h"
#include "controls/result_box.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/auto_steps.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/visual/visual_function.h"

class Customer;
class Cursor;
class DateTime;
class StatusIcon;

namespace visual {

class VisualInsp : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.clearsRunningOnShow = true,
            .typesIntoKeyboard = true,
            .ownsStartWhileRunning = true};
  }
  static constexpr PageId kPageId = kVisualInspectionPage;
  // The part name until one is entered.
  static constexpr int kNoPartTextId = 325;
  // The keyboard's length: 30 characters are accepted.
  static constexpr int kKeyboardLength = 31;
  // The save waits this long before it starts its thread.
  static constexpr std::uint32_t kSaveDelayMs = 50;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override {}  // nothing goes to the board
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnStartKeyPressed() override { OnPass(); }
  void OnBoardResult(instrument::BoardMessage) override {}
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override { ResetMeasurementResult(*box_); }
  void StopPageMeasurement() override {}  // leaving the page stops nothing
  // EnableButtons, and the verdict guard released for the next step.
  void EnableAfterAutoStep() override;
  // START gives PASS, even while the inspection is on, which EXIT may end.
  bool StartRun() override { return true; }  // run control starts nothing for the page
  bool StopRun() override { return StopVisualInspection(); }
  void OnRunMessage(instrument::BoardMessage&) override {}
  void OnRunEnded() override {}
  // Enter of an external keyboard: the name taken while the panel is open,
  // else the step completed while an auto test is built.
  void OnEnterKeyTyped() override;

  // ---- The page's operations ----
  // PASS (the PassTab, the START key) and FAIL. Ignored while the guard is
  // set; otherwise the guard, the choice and StopAllowed are set, a new start
  // time and the stop time are taken, a stop thread shows the verdict, and
  // the clicked tab is deselected.
  void OnPass();
  void OnFail();
  // Run control's stop routine for the page: the choice on the result box
  // (text 282 and the pass look, or text 283 and the fail look) with its
  // sound, ResultSaved cleared; in an auto-test run the run continues, else
  // the guard is released. Always true: the run goes on.
  bool StopVisualInspection();
  void OpenPartNameEntry();
  // The typed name into CheckPartTextBox2, the panel closed and the shown
  // verdict cleared; nothing while the panel is hidden.
  void OnEnter();
  // The name typed or loaded from a step; empty while CheckPartTextBox2
  // shows the placeholder. Safe from any thread.
  std::u16string GetPartName() const;
  platform::ui::Ref<QWERTY> GetQwertyKeyboard() const { return keyboard_.ref(); }
  void EnableButtons();
  void SelectMeasurementTab();
  // False lets the shell show the BootScreen.
  bool OnExitKey();
  // Only with a verdict shown: builds the record (the box's outcome, the
  // customer, the part name), waits 50 ms and hands it to a save thread;
  // true when that thread started.
  bool SaveResult(const std::shared_ptr<Customer>& customer);

  // ---- Auto-test steps ----
  void BeginAutoStepCreation() override;
  // The step's part name shown, the verdict choice -1; `editable` is not
  // used: the page's label and button follow the AUTO mode.
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override;

  // State for the tests.
  int VerdictChoice() const { return verdict_; }
  // The verdict guard: a verdict was given and is not yet shown (outside an
  // auto-test run) or released by the step advance (in one).
  bool VerdictGiven() const { return verdictGiven_.load(); }
  bool CreatingStep() const { return creatingStep_; }
  bool PartPanelShown() const;
  ResultBox& Box() { return *box_; }

 private:
  void GiveVerdict(int verdict, const platform::ui::Ref<platform::ui::RadioButton>& tab);
  // The tab row; disabled while the part-name panel covers it.
  void EnableTabs(bool enabled);
  // The name kept and shown: the placeholder in its place when empty.
  void SetPartName(std::u16string name);
  void ShowPartName();
  AutoStepPage AutoSteps();
  platform::HResult OnMeasurementChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPassClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnFailClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSelectPartChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> verdict_{1};
  std::atomic<bool> verdictGiven_{false};
  std::atomic<bool> creatingStep_{false};
  KeptAutoStep autoStep_;
  mutable std::mutex partNameMutex_;
  std::u16string partName_;  // guarded by partNameMutex_

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, selectPartPage_;
  platform::ui::Bound<platform::ui::TextBlock> header_, timerBox_, autoLabel_, checkPart_, checkPart2_, headerText_,
      afterCaret_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<StatusIcon> statusIcon_;
  platform::ui::Bound<platform::ui::Button> autoComplete_, nameTextBox_, newRecordCopy_, enter_, space_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, failTab_, passTab_, selectPartTab_;
  platform::ui::Bound<QWERTY> keyboard_;
  platform::ui::Bound<platform::ui::TextBox> nameBox_;
  platform::ui::Bound<Cursor> cursor_;
};

}  // namespace visual

// The AUTO menu (page 49): every stored auto test is browsed, edited and run
// from here. The page shows one of three lists: the tests (view 1), the open
// runs of the shown test (view 2, run mode only) and the steps of the shown
// test (view 0). It works in AutoEditMode or AutoRunMode (store/
// program_state.h); which buttons it offers and what a tap or EXIT does
// depend on the mode.
//
// The lists are read from the database by the loaders, placed in their
// window (4 rows for tests and runs, 3 for steps; autotest/menu_rules.h) and
// drawn. A step row is filled by FillStepRow, which hands the step to its
// measurement page: the page applies the step's parameters to itself and
// writes the row's summary and result from its own tabs.
//
// Threads: handlers, loads and draws run on the UI thread; the hold timer's
// tick runs on a timer thread and the save thread reloads the steps. All of
// the page state (lists, window, selection, current entry, hold) is guarded
// by one recursive lock, taken by every load, draw, move, row tap, the hold
// tick and the save thread's calls, so none of them interleave. Element
// operations are safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autotest/menu_rules.h"
#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_run.h"
#include "shell/auto_steps.h"
#include "shell/page_ids.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class AutoTest;
class AUTOTESTResults;
class QWERTY;
class TypedKeyTarget;

// The 90 named elements of the page, in their lookup order.
struct AutoMenuElements {
  using Ref = platform::ui::Ref<platform::ui::Element>;
  template <class T>
  using R = platform::ui::Ref<T>;

  struct StepRow {
    R<platform::ui::Grid> grid;
    R<platform::ui::Rectangle> fill;
    R<platform::ui::TextBlock> index, main, limit, result, sub;
    R<platform::ui::Image> mehOk, mehNotOk, ok, notOk;
    R<platform::ui::Button> button;
  };
  struct TestRow {
    R<platform::ui::Grid> grid;
    R<platform::ui::Rectangle> fill;
    R<platform::ui::TextBlock> index, mainLeft, mainRight;
    R<platform::ui::Button> button;
  };

  R<platform::ui::Grid> layoutRoot;
  R<platform::ui::TextBlock> header, description;
  R<platform::ui::Grid> menuGrid, stepGrid;
  std::array<StepRow, 3> steps;
  R<platform::ui::Button> moveUpStep, moveDownStep;
  R<platform::ui::StackPanel> createStepPanel;
  R<platform::ui::Button> stepCreateNew, stepViewEdit, stepRenameTest, stepDelete, use;
  R<platform::ui::StackPanel> executeStepPanel;
  R<platform::ui::Button> stepExeEnd, stepExeBack, stepExeAddComment;
  R<platform::ui::Grid> testGrid;
  std::array<TestRow, 4> tests;
  R<platform::ui::Button> moveUpTest, moveDownTest;
  R<platform::ui::StackPanel> createTestPanel;
  R<platform::ui::Button> autoCreateNew, autoViewEdit, autoDelete, autoCreateBack;
  R<platform::ui::StackPanel> executeTestPanel;
  R<platform::ui::Button> enterAutoTest, newAutoTestInstance, autoExecuteBack;
  // Held last, though looked up among the create panel's buttons.
  R<platform::ui::Button> autoCreateAddSteps;

  // How many of the 90 references hold their element.
  int BoundCount() const;
};

// Looks every name up in scope, in order, each as its kind; a name that is
// missing (or another kind) leaves its reference empty and the lookups go
// on. 0 when all 90 were found, else 0x80004005.
platform::HResult BindAutoMenuElements(const platform::ui::UserControl& scope, AutoMenuElements& elements);

// The step seam as the program runs it: the steps' parameters in the step
// store, the step list reload and the result view's verdict brushes (1 red,
// 2 green, 3 orange). AUTOMenu::OnLoaded installs them.
AutoStepHooks AutoMenuStepHooks();

class AUTOMenu : public ShellPage, public AutoMenuSteps {
 public:
  static constexpr PageId kPageId = kAutoMenuPage;
  // The views.
  static constexpr int kStepView = 0;
  static constexpr int kTestView = 1;
  static constexpr int kInstanceView = 2;
  // Text ids.
  static constexpr int kNewCaptionTextId = 39;       // NewAutoTestInstance in run mode
  static constexpr int kEditHeaderTextId = 342;      // header of the edit mode's test list
  static constexpr int kNoTestsTextId = 352;         // run mode: no test with steps
  static constexpr int kStepHeaderTextId = 354;      // "%s: %s" with the test name
  static constexpr int kRunHeaderTextId = 355;       // header of the run mode's test list
  static constexpr int kEnterCaptionTextId = 385;    // EnterAutoTest in run mode
  static constexpr int kNoStepsTextId = 335;
  static constexpr int kNoRunsFoundTextId = 334;
  // The filter's fallback tells this as it is (it has no text id).
  static constexpr char16_t kNotFoundText[] = u"NOT found sploh";
  // Press-and-hold: the first page move after 450 ms, then one every 250 ms.
  static constexpr std::uint32_t kHoldFirstMs = 450;
  static constexpr std::uint32_t kHoldRepeatMs = 250;

  // One row of whichever list is shown (tests, runs or steps).
  struct DbEntry {
    int id = 0;
    std::u16string codeText;   // tests: "%03d" of the test; runs: of the shown test
    std::u16string name;       // test or run name, shown as it is
    std::u16string indexText;  // runs: "%03d" of the index; steps: "%02d" of index + 1
    std::u16string rightText;  // "%d /%d": judged steps / steps
    int lastEdit = 0;
    int position = 0;
    int testId = 0;            // steps: AUTO_TEST_ID
    std::u16string resultText;  // steps in a run: the stored result's text
    int hasResult = 0;
    int verdict = 0;
    std::u16string nameBuffer;
    int stepCount = 0;
    std::array<int, 8> slotStepIds{-1, -1, -1, -1, -1, -1, -1, -1};
    int currentStep = 0;
    int passCount = 0;
    int failCount = 0;
    int measurementId = 0;
    int type = 0;
    int stepId = 0;
  };

  AUTOMenu();
  ~AUTOMenu() override;

  // Binds the elements (BindElements) and, when all are there, the handlers
  // of the rows, arrows and panel buttons; the binder's result.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Before the page is shown: the shared keyboard taken and emptied, the
  // shown test and step reset, the panels and header of the mode, the test
  // list loaded; LoadTestList's answer.
  bool PrepareShow();
  bool LoadTestList();
  void LoadInstanceList();
  void LoadSteps();
  // Header "%s: %s" with text 354 and the current test's name, then LoadSteps.
  void ShowTestHeader();

  // Draw after a move (ListMove); false when the move was refused or the
  // list is empty.
  bool DrawTestList(int move);
  bool DrawStepList(int move);
  void SelectNext();
  void SelectPrevious();

  void OnExitKey();
  // Enter while the shared keyboard is shown: the refusal sound only.
  void OnEnterKey();
  // The page is left: a held arrow ends.
  void OnHide();

  // Press-and-hold of one of the four arrows, and its release.
  void OnArrowPressed(const platform::ui::Ref<platform::ui::Button>& arrow);
  void OnArrowReleased();
  // A tap on row k (1-based) of the test/run list or of the step list.
  void OnTestRowTap(int row);
  void OnStepRowTap(int row);

  // Fills one step row from its entry: ten new runs, the title, and the
  // step's page writes the summary and the stored result.
  void FillStepRow(const platform::ui::Ref<platform::ui::TextBlock>& main,
                   const platform::ui::Ref<platform::ui::TextBlock>& limit,
                   const platform::ui::Ref<platform::ui::TextBlock>& result,
                   const platform::ui::Ref<platform::ui::TextBlock>& sub,
                   const platform::ui::Ref<platform::ui::Image>& mehNotOk,
                   const platform::ui::Ref<platform::ui::Image>& mehOk,
                   const platform::ui::Ref<platform::ui::Image>& notOk, const platform::ui::Ref<platform::ui::Image>& ok,
                   DbEntry entry);

  int GetCurrentStepId() const { return currentStepId_.load(); }
  // The shared keyboard while it is shown, else none.
  std::shared_ptr<QWERTY> GetQwertyKeyboard() const;
  // The keyboard whose text filters the test list (the name page's; tests
  // hand one in).
  void SetSharedKeyboard(std::shared_ptr<QWERTY> keyboard);
  // The test whose steps or runs the page shows.
  void SetCurrentTest(std::shared_ptr<AutoTest> test);
  int CurrentTestId() const;
  // The test marked last edited becomes the current one and the shown one.
  void LoadLastEditedTest();

  // ---- The run (auto_menu_run.cc) ----
  // Makes the instance whose own Measurement row is given the running one
  // for the test and opens its step list.
  void StartInstance(const std::shared_ptr<AutoTest>& test, int measurementId);
  // START in run mode: runs the selected step.
  void RunCurrentStep();
  // ENTER on a test or run row in run mode.
  void OnEnterAutoTest();
  // The end of a step's measurement: the shown page's result is saved.
  void SaveStepResult() override;
  // Empties the running instance: counts zeroed, its step measurements
  // deleted, the step list reloaded. Nothing without a valid instance.
  void ResetInstance(bool playSound);
  // NEW on the run list: the name page names, stores and starts a new
  // instance of the current test; refused (text 370) with eight open.
  void OnNewInstance();
  // The saving message of a step (text 381), with the counter's warnings
  // (410, 411) and their waits.
  void ShowSavingMessage();
  // After a stored step: CURR_STEP_NUM (the step after the one run),
  // PASS_STEP_NUM and FAIL_STEP_NUM (counted in the database; verdicts 2
  // and 3 count neither way) written. True once per start, when every step
  // is judged. Nothing without a valid instance.
  bool UpdateInstanceCounts();
  // The running instance's stored results (text, verdict) into the step
  // entries; run by LoadSteps in run mode.
  void MergeInstanceResults();
  // BACK in the step list: asks text 403 and, on YES, empties the instance.
  void OnRepeatInstance();
  // COMMENT in the step list: the name page in its comment mode for the
  // selected step's stored measurement; text 394 when there is none.
  void OnAddComment();
  // END in the step list: asks text 390; YES rewrites the instance's
  // headers, NO asks whether to delete it.
  void OnEndInstance();
  // DELETE on the run list: the selected instance becomes the running one
  // and its delete is asked.
  void OnDeleteInstance();
  // The delete question: text 391 followed by "?".
  void ConfirmDeleteInstance();
  // YES to it: the instance's rows deleted, the run list shown.
  void OnDeleteInstanceConfirmed();
  // The link every result record saved in a run takes: the current test,
  // the running instance and the current step. False (the record is stored
  // unlinked) without a valid instance. Any thread.
  bool FillAutoTestLink(int* testId, int* instanceId, int* stepId) const;
  // The stored results of the running instance, as the last merge read them.
  std::vector<DbEntry> Results() const;

  // ---- Saving a run (auto_menu_save.cc) ----
  // The save thread's part runs on the save thread, under the page lock;
  // END then YES calls UpdateSavedInstanceHeaders on the UI thread.
  //
  // SAVE on the page: edit mode off, the step list shown, and a running
  // instance (ID 1 or more) with at least one step measurement.
  bool CanSaveInstance();
  // Keeps the customer, waits 30 ms and starts the save thread with action
  // 49 and no record; 1 when it was started (CanSaveInstance still holds),
  // else 0 and nothing started.
  int SaveInstance(const std::shared_ptr<Customer>& customer);
  // Action 49: files the running instance under the kept customer with
  // measurement numbers, and copies it, as it was, into a new working
  // instance marked last edited; all in one transaction. False, with every
  // change rolled back and the run left as it was, when there is no
  // instance or customer (the refusal sound) or when the copy's
  // AUTOTESTResults row does not get the new instance ID (four refusal
  // sounds): the save thread then skips the rest of the action.
  bool SetMeasurementAutotestSaved();
  // Rewrites the running instance for its customer: its own SAFETY_HEADER
  // and MEASUREMENT_HEX, each step's SAFETY_HEADER, the folder name and the
  // operator's name; 0. After a save the instance is the filed one; for END
  // then YES it is the working instance of the built-in customer.
  int UpdateSavedInstanceHeaders();
  // The instance marked LAST_EDIT = 1 becomes the running one (none when no
  // row is marked); true.
  bool ReloadLastEditedInstance();
  // The rest of action 49 after the database check: headers, reload, the
  // new working instance emptied, the step list loaded.
  void FinishInstanceSave() override;
  // The filing itself, for any instance record (the page's running one;
  // benchmarks): one transaction, committed only whole, the copy then marked
  // last edited; newId is the copy's instance ID. False (newId -1) for a
  // record without a row or customer and for a rolled-back copy, whose
  // record then no longer matches its rows.
  static bool FileInstance(AUTOTESTResults& instance, const std::shared_ptr<Customer>& customer,
                           std::u16string_view testName, int& newId);
  // The header rewrite for the record's customer; level-2 marker numbers of
  // `marker2CustomerId`, else of the record's customer.
  static void RewriteInstanceHeaders(AUTOTESTResults& instance, std::optional<int> marker2CustomerId);
  // The test whose run the save page names (its name and ID); false when
  // the page holds none.
  bool HeldTest(std::u16string& name, int& id) const;
  // The customer the last save was for (null before any), and the ID its
  // copy took (-1 before any).
  std::shared_ptr<Customer> SaveCustomer() const;
  int NewInstanceId() const { return newInstanceId_.load(); }

  // ---- Editing (auto_menu_edit.cc) ----
  // Text ids of the editing commands.
  static constexpr int kUnsavedRunsTextId = 371;
  static constexpr int kSavedRunsTextId = 408;
  static constexpr int kStandardNoDeleteTextId = 372;
  static constexpr int kStandardStepsTextId = 374;
  static constexpr int kDeleteTestTextId = 344;
  static constexpr int kDeleteStepTextId = 345;
  // USE waits this long between showing the test list and entering the test.
  static constexpr std::uint32_t kUseEnterDelayMs = 45;

  // Binds the create panels' buttons (BACK excepted) to their commands;
  // OnLoaded calls it once.
  void BindEditHandlers();
  // CREATE NEW: the shown test marked last edited, the name page in its
  // new-test mode.
  void OnCreateTest();
  // VIEW/EDIT (and a tap on the selected test row): the shown test's steps.
  void OnViewEditTest();
  // ADD STEPS: the selected test copied under a name typed on the name page.
  void OnCopyTest();
  void OpenCopyTest();
  // DELETE of a test and its YES.
  void OnDeleteTest();
  void OnDeleteTestConfirmed();
  // Add step: the step page for the shown test, unless refused.
  void AddStep();
  // View/edit of the selected step (and a tap on the selected step row).
  void OnViewEditStep();
  // Rename: the name page for the current test.
  void OnRenameTest();
  // Delete of the selected step and its YES.
  void OnDeleteStep();
  void OnDeleteStepConfirmed();
  // USE: the current test run, when it has steps.
  void OnUse();
  // The ID a pending delete question would remove; -1 when none.
  int DeleteTarget() const { return deleteTarget_.load(); }
  bool ListChanged() const { return listChanged_.load(); }

  // ---- The running instance, shared by the run and the save ----
  std::shared_ptr<AUTOTESTResults> RunningInstance() const;
  // The running instance's ID; -1 when there is none or its row was not
  // found (an instance operation then acts on nothing).
  int RunningInstanceId() const;
  void SetRunningInstance(std::shared_ptr<AUTOTESTResults> instance);

  // ---- What the tests read ----
  int View() const;
  ListWindow Window() const;
  std::vector<DbEntry> Entries() const;
  int ShownTestId() const { return shownTestId_.load(); }
  bool HoldActive() const { return holdActive_.load(); }
  const AutoMenuElements& Elements() const { return e_; }

  // ShellPage.
  void OnPageLeft() override { OnHide(); }
  void StopPageMeasurement() override { OnHide(); }
  bool OnExitKeyPressed() override;
  bool HasResultToSave() override { return CanSaveInstance(); }
  void OnStartKeyPressed() override { RunCurrentStep(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveInstance(customer); }
  void OnEnterKeyTyped() override { OnEnterKey(); }
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;
  void ApplyPageLanguage() override;

  // AutoMenuSteps: the shell's AUTO-run recipes and the arrow keys.
  void SelectPreviousRow() override { SelectPrevious(); }
  void SelectNextRow() override { SelectNext(); }
  bool PrepareCheckedShow() override { return PrepareShow(); }
  // The save page names the run it files: the test this page holds.
  bool HeldAutoTest(std::u16string& name, int& id) override { return HeldTest(name, id); }
  bool SaveAutoTestInstance() override { return SetMeasurementAutotestSaved(); }
  // The save thread's end of a stored step; the count reads the database,
  // not the verdict.
  bool OnStepStored(int /*verdict*/) override { return UpdateInstanceCounts(); }
  void ReloadSteps() override { LoadSteps(); }

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Entries of the test list from the rows (progress in run mode).
  void AppendTestEntries(bool fallback, bool withProgress, int* select);
  // The test and run lists' grids for a draw.
  void ShowTestGrid();
  void HideAllRows(bool stepList);
  void ShowDescription(int pos, int count);
  void Highlight(bool stepList);
  static void KeepResultReadableOnSelection(const platform::ui::Ref<platform::ui::TextBlock>& result);
  // The shares of their sizes at which every step's summary, and every
  // step's result, fits its row: the list draws all its rows at them.
  void MeasureStepRows();
  bool DrawList(bool stepList, int move);
  // A tap on row k (1-based) of a list: a row below the list's end is
  // refused with the disabled sound, another row becomes the selected one;
  // true when the tapped row already was, so the tap acts on it.
  bool TapSelectedRow(bool stepList, int row);
  void MoveList(int move);
  // The hold ends: timer killed, flag cleared.
  void EndHold();
  void ArmHoldTimer(std::uint32_t delayMs);
  void OnHoldTick();
  void CollapseKeyboard();
  std::u16string FilterText() const;
  void ApplyModeCaptions();

  platform::HResult OnPanelClick(platform::ui::Element* sender, const platform::ui::EventArgs&);

  mutable std::recursive_mutex mutex_;  // guards every member below that is not atomic
  AutoMenuElements e_;
  std::shared_ptr<QWERTY> keyboard_;
  std::shared_ptr<AutoTest> currentTest_;
  std::atomic<int> shownTestId_{-1};
  std::atomic<int> currentStepId_{-1};
  std::atomic<int> selectedInstanceId_{-1};
  int view_ = kTestView;
  ListWindow window_;
  int rowToSelect_ = 0;
  DbEntry current_;
  std::vector<DbEntry> list_;
  bool listHasRows_ = false;
  double summaryShare_ = 1, resultShare_ = 1;
  std::atomic<bool> holdActive_{false};
  platform::ui::Ref<platform::ui::Button> heldButton_;
  std::atomic<platform::TimerId> holdTimer_{0};

  // The run: the running instance (null when none) and whether its finish
  // was announced since it was started or emptied.
  std::shared_ptr<AUTOTESTResults> instance_;
  std::atomic<bool> finishedAnnounced_{false};
  // The save: the customer the run is filed under and the copy's ID.
  std::shared_ptr<Customer> saveCustomer_;
  std::atomic<int> newInstanceId_{-1};

  // The run's own: an instance loaded from its own Measurement row (its row
  // ID -1 when its AUTOTESTResults row is missing), whether the step list is
  // shown, and the stored results of the running instance.
  static std::shared_ptr<AUTOTESTResults> LoadInstance(int measurementId);
  bool InStepView() const;
  std::vector<DbEntry> results_;
  // Editing: the entry at the selection, none without one; the refusals of
  // a test with stored measurements (true when refused).
  std::optional<DbEntry> SelectedEntry() const;
  // The selected step becomes the current entry, with the shown test; false
  // (and the refusal sound) when either is missing.
  bool TakeSelectedStep(std::optional<DbEntry>& entry, std::shared_ptr<AutoTest>& test);
  bool RefuseStoredMeasurements(int testId);
  platform::HResult OnDeleteTestYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteStepYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteNo(platform::ui::Element*, const platform::ui::EventArgs&);
  // The delete question with YES answered by `yes` and NO by OnDeleteNo.
  using DeleteAnswer = platform::HResult (AUTOMenu::*)(platform::ui::Element*, const platform::ui::EventArgs&);
  void AskDelete(std::u16string text, DeleteAnswer yes);
  std::atomic<int> deleteTarget_{-1};
  std::atomic<bool> listChanged_{false};
};

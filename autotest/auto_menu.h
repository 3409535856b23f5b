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
#include <vector>

#include "autotest/menu_rules.h"
#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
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

class AUTOMenu : public ShellPage {
 public:
  static constexpr PageId kPageId = 49;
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

  static PageHooks Hooks();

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
  void SaveStepResult();
  // Empties the running instance: counts zeroed, its step measurements
  // deleted, the step list reloaded. Nothing without a valid instance.
  void ResetInstance(bool playSound);

  // ---- Saving a run (auto_menu_save.cc) ----
  // SAVE on the page: whether the running instance has something to save.
  bool CanSaveInstance();
  // Starts the save of the running instance into the customer's memory.
  int SaveInstance(const std::shared_ptr<Customer>& customer);
  // Rewrites the headers, folder name and operator of the running instance
  // for its customer (after a save, and END then YES); 0.
  int UpdateSavedInstanceHeaders();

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
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveInstance(customer); }
  void PrepareStartupShow() override { PrepareShow(); }
  void OnEnterKeyTyped() override { OnEnterKey(); }
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;
  void ApplyPageLanguage() override;

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Entries of the test list from the rows (progress in run mode).
  void AppendTestEntries(bool fallback, bool withProgress, int* select);
  // The test and run lists' grids for a draw.
  void ShowTestGrid();
  void HideAllRows(bool stepList);
  void ShowDescription(int pos, int count);
  void Highlight(bool stepList);
  bool DrawList(bool stepList, int move);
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

  // Editing: the entry at the selection, none without one; the refusals of
  // a test with stored measurements (true when refused).
  std::optional<DbEntry> SelectedEntry() const;
  bool RefuseStoredMeasurements(int testId);
  platform::HResult OnDeleteTestYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteStepYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteNo(platform::ui::Element*, const platform::ui::EventArgs&);
  std::atomic<int> deleteTarget_{-1};
  std::atomic<bool> listChanged_{false};
};

/*
 * Drives a menu page that lists automatic tests, a test's open runs, or a test's steps, and lets
 * the user move through them and act on the selected one. Each loader fills the same list_ with
 * entries, notes which to select, places window_ over them and calls DrawList, which writes the
 * visible rows and records the selected id. Arrows, taps and keys change window_ through DrawList
 * as well. view_ tells which list is loaded, while the global run and edit flags decide what a tap
 * or the exit key does. The page lock guards this state, and page switches happen outside it.
 */
#include "autotest/auto_menu.h"

#include <algorithm>
#include <cstdlib>

#include "controls/qwerty.h"
#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/render.h"
#include "shell/auto_step_store.h"
#include "shell/brushes.h"
#include "shell/key_actions.h"
#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/page_texts.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "store/auto_menu_lists.h"
#include "store/auto_step_row.h"
#include "store/auto_test_link.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Image;
using platform::ui::Ref;
using platform::ui::Run;
using platform::ui::ShowElement;
using platform::ui::TextBlock;

namespace {

// The step rows' runs: font sizes in creation order; 1-6 the sub line,
// 7-8 the limit line, 9-10 the result line.
constexpr double kRunFontSizes[10] = {22, 16, 22, 16, 22, 16, 36, 26, 36, 26};

// The title text of a step: its function's name; none for a type no
// function registered.
int StepTitleTextId(int type) {
  const MeasurementFunction* function = FindMeasurementFunction(PageAtSlot(type));
  return function ? function->nameTextId : 0;
}

// Judged steps are passes plus fails: 2 passes and 1 fail in a test of 5 steps give "3 /5".
std::u16string Progress(int judged, int steps) { return platform::FormatW(u"%d /%d", judged, steps); }

// Hands a step row to the page of the step's type (its
// BuildAutoResultTexts), which applies the step and writes the row. A type
// whose page is not built leaves the row its title and empty lines.
void BuildStepRowOnPage(PageId type, const std::shared_ptr<AutoStep>& step, const AutoResultRow& row) {
  if (const Ref<MeasurementPage> page = PageAs<MeasurementPage>(type)) page->BuildAutoResultTexts(*step, row);
}

// The result view's three verdict brushes: 1 fail, 2 pass, 3 the marginal
// verdicts. The rows are pale (#F0F8FF): the measurement pages' bright green
// would be 1.3:1 on them, so a pass is written in a darker green.
Ref<platform::ui::SolidColorBrush> VerdictBrush(int number) {
  // Created on the first call and shared by later ones, so drawing many rows makes no further
  // brushes.
  static const Ref<platform::ui::SolidColorBrush> passOnPaleRow =
      std::make_shared<platform::ui::SolidColorBrush>(0xFF008000u);
  switch (number) {
    case 1: return BrushRed;
    case 2: return passOnPaleRow;
    case 3: return BrushOrange;
    // A number outside 1 to 3 yields no brush, so the caller has to allow for null.
    default: return nullptr;
  }
}

}  // namespace

// ---- Elements ------------------------------------------------------------------

int AutoMenuElements::BoundCount() const {
  // Counts the references that are set. With the three step rows at 12 elements each and the four
  // test rows at 6, plus 30 single elements, a complete bind gives 36 + 24 + 30 = 90. An element
  // added to the binding below needs adding here too, or the count falls behind.
  int n = 0;
  auto c = [&n](const auto& ref) { n += ref ? 1 : 0; };
  for (auto* r : {&layoutRoot, &menuGrid, &stepGrid, &testGrid}) c(*r);
  c(header);
  c(description);
  for (const StepRow& s : steps) {
    c(s.grid), c(s.fill), c(s.index), c(s.main), c(s.limit), c(s.result), c(s.sub);
    c(s.mehOk), c(s.mehNotOk), c(s.ok), c(s.notOk), c(s.button);
  }
  for (const TestRow& t : tests) c(t.grid), c(t.fill), c(t.index), c(t.mainLeft), c(t.mainRight), c(t.button);
  for (auto* r : {&createStepPanel, &executeStepPanel, &createTestPanel, &executeTestPanel}) c(*r);
  for (auto* r : {&moveUpStep, &moveDownStep, &stepCreateNew, &stepViewEdit, &stepRenameTest, &stepDelete, &use,
                  &stepExeEnd, &stepExeBack, &stepExeAddComment, &moveUpTest, &moveDownTest, &autoCreateNew,
                  &autoViewEdit, &autoDelete, &autoCreateBack, &enterAutoTest, &newAutoTestInstance,
                  &autoExecuteBack, &autoCreateAddSteps}) {
    c(*r);
  }
  return n;
}

HResult BindAutoMenuElements(const platform::ui::UserControl& scope, AutoMenuElements& e) {
  platform::ui::Binder bind(scope, "AUTOMenu");
  bind.Required(e.layoutRoot, u"LayoutRoot")
      .Required(e.header, u"Header")
      .Required(e.description, u"Description")
      .Required(e.menuGrid, u"AutoTestMenuGrid")
      .Required(e.stepGrid, u"AutoSTEPSelectGrid");
  for (int i = 0; i < 3; ++i) {
    AutoMenuElements::StepRow& s = e.steps[i];
    // The element names count from 1 while the array counts from 0: i = 0 gives "1", so steps[0]
    // binds "ItemGridSTEP1".
    const std::u16string n(1, static_cast<char16_t>(u'1' + i));
    bind.Required(s.grid, u"ItemGridSTEP" + n)
        .Required(s.fill, u"ItemRectSTEP" + n)
        .Required(s.index, u"ItemIndexSTEP" + n)
        .Required(s.main, u"ItemMainSTEP" + n)
        .Required(s.limit, u"ItemLimitSTEP" + n)
        .Required(s.result, u"ItemResultSTEP" + n)
        .Required(s.sub, u"ItemSubSTEP" + n)
        .Required(s.mehOk, u"ItemImageSTEP_MehOk_" + n)
        .Required(s.mehNotOk, u"ItemImageSTEP_MehNotOk_" + n)
        .Required(s.ok, u"ItemImageSTEP_Ok_" + n)
        .Required(s.notOk, u"ItemImageSTEP_notOk_" + n)
        .Required(s.button, u"ItemButtonSTEP" + n);
  }
  bind.Required(e.moveUpStep, u"MoveUpSTEP")
      .Required(e.moveDownStep, u"MoveDownSTEP")
      .Required(e.createStepPanel, u"CreateStepStackPanel")
      .Required(e.stepCreateNew, u"StepCreateNew")
      .Required(e.stepViewEdit, u"StepViewEdit")
      .Required(e.stepRenameTest, u"StepRenameTest")
      .Required(e.stepDelete, u"StepDelete")
      .Required(e.use, u"Use")
      .Required(e.executeStepPanel, u"ExecuteStepStackPanel")
      .Required(e.stepExeEnd, u"StepExeEnd")
      .Required(e.stepExeBack, u"StepExeBack")
      .Required(e.stepExeAddComment, u"StepExeAddComment")
      .Required(e.testGrid, u"AutoTESTSelectGrid");
  for (int i = 0; i < 4; ++i) {
    AutoMenuElements::TestRow& t = e.tests[i];
    const std::u16string n(1, static_cast<char16_t>(u'1' + i));
    bind.Required(t.grid, u"ItemGridTEST" + n)
        .Required(t.fill, u"ItemRectTEST" + n)
        .Required(t.index, u"ItemIndexTEST" + n)
        .Required(t.mainLeft, u"ItemMainLeftTEST" + n)
        .Required(t.mainRight, u"ItemMainRightTEST" + n)
        .Required(t.button, u"ItemButtonTEST" + n);
  }
  bind.Required(e.moveUpTest, u"MoveUpTEST")
      .Required(e.moveDownTest, u"MoveDownTEST")
      .Required(e.createTestPanel, u"CreateTestStackPanel")
      .Required(e.autoCreateNew, u"AutoCreateNew")
      .Required(e.autoViewEdit, u"AutoViewEdit")
      .Required(e.autoDelete, u"AutoDelete")
      .Required(e.autoCreateBack, u"AutoCreateBack")
      .Required(e.autoCreateAddSteps, u"AutoCreateAddSteps")
      .Required(e.executeTestPanel, u"ExecuteTestStackPanel")
      .Required(e.enterAutoTest, u"EnterAutoTest")
      .Required(e.newAutoTestInstance, u"NewAutoTestInstance")
      .Required(e.autoExecuteBack, u"AutoExecuteBack");
  // Whatever other code the binder reports, callers see only S_OK or E_FAIL.
  return bind.Result() == platform::S_OK ? platform::S_OK : platform::E_FAIL;
}

// ---- The page ------------------------------------------------------------------

AUTOMenu::AUTOMenu() = default;

AUTOMenu::~AUTOMenu() {
  holdActive_ = false;
  // The exchange takes the id out and leaves 0 in one step, so the same timer is not killed twice.
  if (platform::TimerId id = holdTimer_.exchange(0)) platform::TimeKillEvent(id);
}

HResult AUTOMenu::BindElements() { return BindAutoMenuElements(*this, e_); }

AutoStepHooks AutoMenuStepHooks() {
  AutoStepHooks hooks;
  ConnectAutoStepStore(hooks);
  hooks.loadSteps = [] {
    // The page is looked up at each call instead of being captured, so the hook neither keeps it
    // alive nor refers to one that is gone. If the page is absent or of another type, the call
    // does nothing.
    if (auto menu = std::dynamic_pointer_cast<AUTOMenu>(GetPage(AUTOMenu::kPageId))) menu->LoadSteps();
  };
  hooks.resultBrush = VerdictBrush;
  return hooks;
}

HResult AUTOMenu::OnLoaded() {
  // The result is kept and returned at the end: a failed bind does not stop the hooks and the
  // handlers of the buttons that exist from being connected.
  const HResult hr = BindElements();
  SetAutoStepHooks(AutoMenuStepHooks());
  // The handlers go only to the buttons that were found.
  for (int i = 0; i < 4; ++i) {
    if (const auto& b = e_.tests[i].button) {
      b->Click().Add(Delegate::Make(&e_.tests[i], [this, i](Element*, const EventArgs&) {
        OnTestRowTap(i + 1);
        return platform::S_OK;
      }));
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (const auto& b = e_.steps[i].button) {
      b->Click().Add(Delegate::Make(&e_.steps[i], [this, i](Element*, const EventArgs&) {
        OnStepRowTap(i + 1);
        return platform::S_OK;
      }));
    }
  }
  // The arrows listen to press and release instead of click, because holding one down keeps the
  // list moving until it is let go.
  for (const Ref<Button>* arrow : {&e_.moveUpTest, &e_.moveDownTest, &e_.moveUpStep, &e_.moveDownStep}) {
    if (!*arrow) continue;
    const Ref<Button> button = *arrow;
    (*arrow)->PointerPressed().Add(Delegate::Make(arrow, [this, button](Element*, const EventArgs&) {
      OnArrowPressed(button);
      return platform::S_OK;
    }));
    (*arrow)->PointerReleased().Add(Delegate::Make(arrow, [this](Element*, const EventArgs&) {
      OnArrowReleased();
      return platform::S_OK;
    }));
  }
  for (const Ref<Button>* button : {&e_.autoCreateBack, &e_.enterAutoTest, &e_.newAutoTestInstance,
                                     &e_.autoExecuteBack, &e_.stepExeEnd, &e_.stepExeBack, &e_.stepExeAddComment}) {
    if (*button) (*button)->Click().Add(Delegate::Bind(this, &AUTOMenu::OnPanelClick));
  }
  // Every result record saved in a run is linked through the page; a page
  // that is gone links nothing.
  const std::weak_ptr<AUTOMenu> weak = std::static_pointer_cast<AUTOMenu>(shared_from_this());
  store::SetAutoTestLinkSource([weak](store::AutoTestLink* link) {
    const std::shared_ptr<AUTOMenu> page = weak.lock();
    return page && page->FillAutoTestLink(&link->testId, &link->instanceId, &link->stepId);
  });
  BindEditHandlers();
  return hr;
}

// One handler serves all these buttons and tells them apart by comparing the sender's address. A
// button added to the loop in OnLoaded needs a branch here, otherwise its click returns S_OK
// without doing anything.
HResult AUTOMenu::OnPanelClick(Element* sender, const EventArgs&) {
  if (sender == e_.autoCreateBack.get()) {
    PlayButtonSound();
    OnExitKey();
  } else if (sender == e_.enterAutoTest.get()) {
    OnEnterAutoTest();
  } else if (sender == e_.newAutoTestInstance.get()) {
    OnNewInstance();
  } else if (sender == e_.autoExecuteBack.get()) {
    OnDeleteInstance();
  } else if (sender == e_.stepExeEnd.get()) {
    OnEndInstance();
  } else if (sender == e_.stepExeBack.get()) {
    OnRepeatInstance();
  } else if (sender == e_.stepExeAddComment.get()) {
    OnAddComment();
  }
  return platform::S_OK;
}

void AUTOMenu::SetSharedKeyboard(std::shared_ptr<QWERTY> keyboard) {
  // Methods that hold this lock call others that take it again, for example LoadTestList calling
  // EndHold and DrawTestList, so mutex_ has to be re-entrant.
  Lock lock(mutex_);
  keyboard_ = std::move(keyboard);
}

void AUTOMenu::SetCurrentTest(std::shared_ptr<AutoTest> test) {
  Lock lock(mutex_);
  currentTest_ = std::move(test);
}

int AUTOMenu::CurrentTestId() const {
  Lock lock(mutex_);
  // -1 stands for no current test; the run and step loaders pass it to their queries as it is.
  return currentTest_ ? currentTest_->GetId() : -1;
}

void AUTOMenu::LoadLastEditedTest() {
  Lock lock(mutex_);
  std::shared_ptr<AutoTest> test = LoadLastEditedAutoTest();
  // shownTestId_ changes only if a test was found, whereas currentTest_ is replaced either way.
  // After a failed load CurrentTestId therefore gives -1 while the shown id keeps its old value.
  if (test) shownTestId_ = test->GetId();
  currentTest_ = std::move(test);
}

std::shared_ptr<QWERTY> AUTOMenu::GetQwertyKeyboard() const {
  Lock lock(mutex_);
  // A hidden keyboard counts as none, so typed keys reach it only while it is on screen.
  return keyboard_ && keyboard_->IsVisible() ? keyboard_ : nullptr;
}

std::shared_ptr<TypedKeyTarget> AUTOMenu::ActiveKeyboard() { return GetQwertyKeyboard(); }

std::u16string AUTOMenu::FilterText() const {
  Lock lock(mutex_);
  // Unlike GetQwertyKeyboard, this ignores visibility: the text goes on filtering the list after
  // the keyboard has been collapsed.
  return keyboard_ ? keyboard_->GetText() : std::u16string();
}

void AUTOMenu::CollapseKeyboard() {
  Lock lock(mutex_);
  ShowElement(keyboard_, false);
}

int AUTOMenu::View() const {
  Lock lock(mutex_);
  return view_;
}

ListWindow AUTOMenu::Window() const {
  Lock lock(mutex_);
  return window_;
}

std::vector<AUTOMenu::DbEntry> AUTOMenu::Entries() const {
  Lock lock(mutex_);
  return list_;
}

// Needs the elements bound first, since run mode writes to both buttons directly. The execute-back
// button starts hidden in either mode.
void AUTOMenu::ApplyModeCaptions() {
  if (AutoRunMode) {
    ShowElement(e_.createTestPanel, false);
    ShowElement(e_.createStepPanel, false);
    ShowElement(e_.executeTestPanel, true);
    ShowElement(e_.executeStepPanel, true);
    SetTextBlockLinesById(e_.header, kRunHeaderTextId);
    e_.enterAutoTest->SetContent(GetText2(kEnterCaptionTextId));
    e_.newAutoTestInstance->SetContent(GetText2(kNewCaptionTextId));
  } else {
    ShowElement(e_.createTestPanel, true);
    ShowElement(e_.createStepPanel, true);
    ShowElement(e_.executeTestPanel, false);
    ShowElement(e_.executeStepPanel, false);
    SetTextBlockLinesById(e_.header, kEditHeaderTextId);
  }
  ShowElement(e_.autoExecuteBack, false);
}

void AUTOMenu::ApplyPageLanguage() {
  // The table gave the edit mode's header; the run mode's test list keeps
  // its own header and captions in the new language.
  Lock lock(mutex_);
  // Only the run mode's test list is handled; the instance and step views return here, as does a
  // page whose elements are not bound yet.
  if (!AutoRunMode || view_ != kTestView || !e_.header || !e_.enterAutoTest || !e_.newAutoTestInstance) return;
  SetTextBlockLinesById(e_.header, kRunHeaderTextId);
  e_.enterAutoTest->SetContent(GetText2(kEnterCaptionTextId));
  e_.newAutoTestInstance->SetContent(GetText2(kNewCaptionTextId));
}

bool AUTOMenu::PrepareShow() {
  Lock lock(mutex_);
  if (const Ref<platform::ui::UserControl> namePage = GetPage(kAutoCreateNamePage)) {
    // The name page's keyboard is preferred; if that page or its keyboard is missing, the one set
    // earlier stays in use.
    if (auto k = namePage->FindName<QWERTY>(u"QWERTYKeyboard")) keyboard_ = k;
  }
  // Must come before LoadTestList, which reads the keyboard's text as its filter; text left from
  // an earlier visit would otherwise shorten the list.
  if (keyboard_) keyboard_->Clear();
  shownTestId_ = -1;
  currentStepId_ = -1;
  ApplyModeCaptions();
  // False means that neither mode is on, or that run mode has no tests to offer. In edit mode the
  // load succeeds even with an empty list, so that a first test can be created.
  return LoadTestList();
}

// ---- Loading -------------------------------------------------------------------

void AUTOMenu::AppendTestEntries(bool fallback, bool withProgress, int* select) {
  const bool run = AutoRunMode;
  // The fallback pass ignores the typed text and reads the whole list. The caller clears list_
  // beforehand: position counts from 0 and has to match the entry's index.
  const std::u16string filter = fallback ? std::u16string() : FilterText();
  const std::vector<AutoTestListRow> rows =
      filter.empty() ? ReadAutoTestList(run) : ReadAutoTestListWithPrefix(run, filter);
  int i = 0;
  for (const AutoTestListRow& row : rows) {
    DbEntry entry;
    entry.id = row.id;
    entry.codeText = platform::FormatW(u"%03d", row.id);
    // The name is copied as text, never used as a format.
    entry.name = row.nameIsNull ? (fallback ? u"<->" : u"error.") : row.name;
    entry.nameBuffer = entry.name;
    entry.slotStepIds = row.slotStepIds;
    entry.stepCount = 0;
    // -1 marks an empty slot and is not counted: slots 12, 15, -1, -1 give a step count of 2.
    for (int id : row.slotStepIds) entry.stepCount += id != -1 ? 1 : 0;
    entry.lastEdit = row.lastEdit;
    entry.position = i;
    if (fallback) entry.indexText = platform::FormatW(u"%03d", i);
    if (withProgress && run) {
      // With no open run there is nothing judged yet, so the row shows 0 of its steps instead of
      // staying blank.
      if (const auto progress = ReadLastOpenRunProgress(row.id)) {
        entry.passCount = progress->pass;
        entry.failCount = progress->fail;
        entry.rightText = Progress(progress->pass + progress->fail, entry.stepCount);
      } else {
        entry.rightText = Progress(0, entry.stepCount);
      }
    }
    // Row 0 is the default and a later row with a non-zero lastEdit replaces it, the last such row
    // winning. Marks of 0, 1, 0 select index 1; with no marks at all index 0 stays selected.
    if (entry.lastEdit != 0 || i == 0) *select = i;
    list_.push_back(std::move(entry));
    ++i;
  }
}

bool AUTOMenu::LoadTestList() {
  Lock lock(mutex_);
  // A load ends a held arrow: its release may never come.
  EndHold();
  ShowElement(e_.newAutoTestInstance, false);
  view_ = kTestView;
  // With neither mode on, the previous list_ and window_ stay as they were, although the hold has
  // ended and view_ is already the test view.
  if (!AutoRunMode && !AutoEditMode) return false;
  // Tells an empty store apart from a filter that matched nothing; the two cases are answered
  // differently below.
  const bool filtered = !FilterText().empty();

  list_.clear();
  rowToSelect_ = 0;
  AppendTestEntries(false, true, &rowToSelect_);
  listHasRows_ = !list_.empty();

  if (list_.empty() && !filtered) {
    if (AutoRunMode) {
      ShowWarning(kNoTestsTextId);
      platform::Sleep(100);
      DrawTestList(kMoveRedraw);
      return false;
    }
    // The window is a zero-based top index and a one-based row, so this is the first row of an
    // empty list, and drawing it gives "0 / 0".
    window_ = {rowToSelect_, 1};
    DrawTestList(kMoveRedraw);
    return true;
  }
  if (list_.empty()) {
    // Nothing matched the typed text, so the whole list is shown again with a warning instead of
    // an empty page. This pass skips the progress texts.
    rowToSelect_ = 0;
    AppendTestEntries(true, false, &rowToSelect_);
    listHasRows_ = !list_.empty();
    if (!list_.empty()) {
      window_ = PlaceTestWindow(static_cast<int>(list_.size()), rowToSelect_);
      DrawTestList(kMoveRedraw);
      ShowWarning(kNotFoundText);
      return true;
    }
    if (AutoRunMode) {
      ShowWarning(kNoTestsTextId);
      platform::Sleep(100);
      return false;
    }
    window_ = {rowToSelect_, 1};
    DrawTestList(kMoveRedraw);
    return true;
  }
  // The window is placed before drawing because DrawList moves on from window_ and takes the
  // selected entry from it.
  window_ = PlaceTestWindow(static_cast<int>(list_.size()), rowToSelect_);
  DrawTestList(kMoveRedraw);
  return true;
}

// Fills the same list and rows as the tests, but with the open runs of the current test. The view_
// value set here makes DrawList store the selection as an instance id and not as a test id.
void AUTOMenu::LoadInstanceList() {
  Lock lock(mutex_);
  EndHold();
  ShowElement(e_.newAutoTestInstance, true);
  platform::Sleep(2);
  view_ = kInstanceView;
  const bool filtered = !FilterText().empty();
  list_.clear();
  rowToSelect_ = 0;
  // With a filter text the run list has no query: it loads nothing.
  if (!filtered) {
    int i = 0;
    for (const AutoRunListRow& row : ReadOpenRunList(CurrentTestId())) {
      DbEntry entry;
      entry.indexText = platform::FormatW(u"%03d", i);
      entry.id = row.id;
      entry.name = row.name;
      entry.nameBuffer = row.name;
      entry.stepCount = row.allSteps;
      entry.currentStep = row.currentStep;
      entry.measurementId = row.measurementId;
      // In these counts verdict 1 is a pass and 0 a fail. VerdictBrush numbers them differently,
      // with 1 as the fail, so the two must not be mixed.
      entry.passCount = CountRunStepsWithVerdict(row.id, 1);
      entry.failCount = CountRunStepsWithVerdict(row.id, 0);
      entry.rightText = Progress(entry.passCount + entry.failCount, entry.stepCount);
      // The code column carries the test's id, not the run's: all runs of test 7 show "007".
      entry.codeText = platform::FormatW(u"%03d", CurrentTestId());
      entry.lastEdit = row.lastEdit;
      entry.position = i;
      ResultSaved = false;
      if (entry.lastEdit != 0 || i == 0) rowToSelect_ = i;
      list_.push_back(std::move(entry));
      ++i;
    }
  }
  listHasRows_ = !list_.empty();
  if (list_.empty()) {
    if (filtered) {
      ShowWarning(kNoRunsFoundTextId);
      DrawTestList(kMoveRedraw);
      // Collapsing the keyboard hides it but leaves its text, so the filter still applies to the
      // next load.
      CollapseKeyboard();
      return;
    }
    window_ = {rowToSelect_, 1};
    DrawTestList(kMoveRedraw);
    return;
  }
  window_ = PlaceTestWindow(static_cast<int>(list_.size()), rowToSelect_);
  DrawTestList(kMoveRedraw);
}

// Also reached through the loadSteps hook, so it sets up the whole view itself: it hides the other
// grids, shows the step grid and sets view_ before reading. The steps come from CurrentTestId, so
// the current test has to be set first.
void AUTOMenu::LoadSteps() {
  Lock lock(mutex_);
  EndHold();
  ShowElement(e_.testGrid, false);
  ShowElement(e_.menuGrid, false);
  CollapseKeyboard();
  ShowElement(e_.stepGrid, true);
  view_ = kStepView;
  list_.clear();
  rowToSelect_ = 0;
  int i = 0;
  for (const AutoStepListRow& row : ReadAutoStepList(CurrentTestId())) {
    DbEntry entry;
    entry.position = i;
    // Steps are numbered from 1 for the user while position stays zero-based: the first row shows
    // "01" and has position 0.
    entry.indexText = platform::FormatW(u"%02d", i + 1);
    entry.id = row.id;
    entry.stepId = row.id;
    entry.type = row.type;
    entry.testId = row.testId;
    entry.lastEdit = row.lastEdit;
    entry.hasResult = 0;
    if (entry.lastEdit != 0 || i == 0) rowToSelect_ = i;
    list_.push_back(std::move(entry));
    ++i;
  }
  listHasRows_ = !list_.empty();
  // In a run the running instance's current step is selected (within the
  // list: a test may have lost steps since the instance counted them).
  if (AutoRunMode && instance_) {
    // With 4 steps left and a current step of 6, min(6, 3) selects index 3. For an empty list last
    // is -1 and the outer max brings the selection back to 0.
    const int last = static_cast<int>(list_.size()) - 1;
    rowToSelect_ = std::max(0, std::min(instance_->GetCurrStep(), last));
  }
  if (list_.empty()) {
    ShowWarning(kNoStepsTextId);
    DrawStepList(kMoveRedraw);
    CollapseKeyboard();
    return;
  }
  window_ = PlaceStepWindow(static_cast<int>(list_.size()), rowToSelect_, AutoRunMode);
  // Has to run before MeasureStepRows, which writes each entry's result into its scratch rows;
  // measured without the run's results, the shared size could be too large for them.
  if (AutoRunMode) MergeInstanceResults();
  MeasureStepRows();
  DrawStepList(kMoveRedraw);
}

// The rows show three steps of the list at a time: a summary or result
// shrunk only as far as it needs would make neighbouring rows alternate in
// size as the list scrolls, so every step is written into rows of its own,
// off the screen, and measured against the shown row's box and style.
void AUTOMenu::MeasureStepRows() {
  // Both shares start at 1, meaning full size, and take the smallest value found over the list:
  // needs of 1, 0.9 and 0.8 give 0.8 for all rows. If the first row's blocks are not bound they
  // stay 1 and nothing is shrunk.
  summaryShare_ = resultShare_ = 1;
  const AutoMenuElements::StepRow& shown = e_.steps[0];
  if (!shown.sub || !shown.result) return;
  auto runsOf = [](const Ref<TextBlock>& block) {
    std::vector<Ref<Run>> runs;
    for (std::size_t i = 0; i < block->InlineCount(); ++i) runs.push_back(block->InlineAt(i));
    return runs;
  };
  for (const DbEntry& entry : list_) {
    const auto main = std::make_shared<TextBlock>(), limit = std::make_shared<TextBlock>();
    const auto result = std::make_shared<TextBlock>(), sub = std::make_shared<TextBlock>();
    std::array<Ref<Image>, 4> icons;
    for (auto& icon : icons) icon = std::make_shared<Image>();
    // This is the same path as drawing, so every listed step that has a title goes to its page
    // here, including those outside the window. The cost of a load grows with the length of the
    // list.
    FillStepRow(main, limit, result, sub, icons[0], icons[1], icons[2], icons[3], entry);
    summaryShare_ = std::min(summaryShare_, platform::ui::ShrinkShare(shown.sub, runsOf(sub)));
    resultShare_ = std::min(resultShare_, platform::ui::ShrinkShare(shown.result, runsOf(result)));
  }
}

void AUTOMenu::ShowTestHeader() {
  Lock lock(mutex_);
  // The test name is an argument, never a format.
  e_.header->SetText(std::u16string(GetText2(kStepHeaderTextId)) + u": " +
                     (currentTest_ ? currentTest_->GetName() : std::u16string()));
  // LoadSteps does not touch the header, so the test name set above remains in place.
  LoadSteps();
}

// ---- Drawing -------------------------------------------------------------------

void AUTOMenu::ShowTestGrid() {
  // DrawList comes through here for each accepted move or redraw of tests or runs, so the keyboard
  // closes as soon as the list is drawn, not only when it is loaded.
  ShowElement(e_.testGrid, false);
  ShowElement(e_.stepGrid, false);
  ShowElement(e_.menuGrid, false);
  CollapseKeyboard();
  ShowElement(e_.testGrid, true);
}

void AUTOMenu::HideAllRows(bool stepList) {
  if (stepList) {
    for (const auto& row : e_.steps) ShowElement(row.grid, false);
  } else {
    for (const auto& row : e_.tests) ShowElement(row.grid, false);
  }
}

void AUTOMenu::ShowDescription(int pos, int count) {
  e_.description->SetText(platform::FormatW(u"%d / %d ", pos, count));
  e_.description->SetForeground(BrushWhite);
  ShowElement(e_.description, true);
}

void AUTOMenu::Highlight(bool stepList) {
  const int rows = stepList ? kStepWindowRows : kTestWindowRows;
  // Colours go by window position, so window_ must already hold the new place. Rows past the end
  // of the list are painted too; DrawList hides their grids.
  for (int k = 1; k <= rows; ++k) {
    const Ref<platform::ui::Rectangle>& fill = stepList ? e_.steps[k - 1].fill : e_.tests[k - 1].fill;
    fill->SetFill(k == window_.row ? BrushOrangeList : BrushPaleBlue);
  }
}

bool AUTOMenu::DrawTestList(int move) { return DrawList(false, move); }
bool AUTOMenu::DrawStepList(int move) { return DrawList(true, move); }

bool AUTOMenu::DrawList(bool stepList, int move) {
  Lock lock(mutex_);
  const int rows = stepList ? kStepWindowRows : kTestWindowRows;
  const int count = static_cast<int>(list_.size());
  // An empty result means the move is not possible. The window then stays as it was and nothing is
  // redrawn, so the user only hears the disabled sound.
  const std::optional<ListWindow> moved = ApplyListMove(window_, move, count, rows);
  if (!moved) {
    PlayDisabledSound();
    return false;
  }
  window_ = *moved;
  if (!stepList) ShowTestGrid();
  if (count == 0) {
    HideAllRows(stepList);
    ShowDescription(0, 0);
    // The empty list gets an id of its own, distinct from the -1 that PrepareShow sets.
    if (!stepList) shownTestId_ = -999;
    PlayDisabledSound();
    return false;
  }
  // The row is one-based, hence the -1: top 4 and row 2 select index 5, and the description counts
  // it as 6. An index outside the list leaves current_ as it was.
  const int selected = window_.top + window_.row - 1;
  if (selected >= 0 && selected < count) current_ = list_[selected];
  if (stepList) {
    currentStepId_ = current_.id;
    // The selected step becomes the test's last edited one, so that the
    // next load selects it again.
    store::AutoStep step;
    step.Bind(current_.id, current_.testId);
    step.MarkLastEdited();
  } else if (view_ == kInstanceView) {
    selectedInstanceId_ = current_.id;
  } else {
    shownTestId_ = current_.id;
  }
  ShowDescription(window_.top + window_.row, count);
  Highlight(stepList);
  for (int k = 1; k <= rows; ++k) {
    const int index = window_.top + k - 1;
    // A list shorter than the window leaves rows over: 2 entries in a window at top 0 fill rows 1
    // and 2, and the rest are hidden.
    const bool shown = index >= 0 && index < count;
    if (stepList) {
      const AutoMenuElements::StepRow& row = e_.steps[k - 1];
      ShowElement(row.grid, shown);
      if (!shown) continue;
      const DbEntry& entry = list_[index];
      row.index->SetText(entry.indexText);
      FillStepRow(row.main, row.limit, row.result, row.sub, row.mehNotOk, row.mehOk, row.notOk, row.ok, entry);
      for (const auto& [block, share] : {std::pair{row.sub, summaryShare_}, std::pair{row.result, resultShare_}}) {
        // FillStepRow has just made new runs at their base sizes, so the share is applied once per
        // draw and does not build up while scrolling. A share of 0.5 turns a 22 run into 11.
        for (std::size_t i = 0; share < 1 && i < block->InlineCount(); ++i) {
          if (const Ref<Run> run = block->InlineAt(i)) run->SetFontSize(run->FontSize() * share);
        }
      }
      row.sub->SetForeground(BrushBlack);
      // Comes after FillStepRow, which lets the page write the result runs again; done earlier,
      // the change of colour would be lost.
      if (k == window_.row) KeepResultReadableOnSelection(row.result);
    } else {
      const AutoMenuElements::TestRow& row = e_.tests[k - 1];
      ShowElement(row.grid, shown);
      if (!shown) continue;
      const DbEntry& entry = list_[index];
      row.index->SetText(entry.codeText);
      row.mainLeft->SetText(entry.name);
      row.mainRight->SetText(entry.rightText);
      row.mainLeft->SetForeground(BrushBlack);
      row.mainRight->SetForeground(BrushBlack);
    }
  }
  // Redraws made by the loaders are silent; only an actual move is confirmed with the button
  // sound.
  if (move != kMoveRedraw) PlayButtonSound();
  return true;
}

// The verdict colours are no text colours for the selected row's fill: the
// marginal verdicts' orange is the fill's own value and the fail red is as
// dark as it, so the selected row draws its result in the rows' text colour
// and leaves the verdict to the picture beside it.
void AUTOMenu::KeepResultReadableOnSelection(const Ref<TextBlock>& result) {
  for (std::size_t i = 0; i < result->InlineCount(); ++i) {
    const Ref<Run> run = result->InlineAt(i);
    // A run without a foreground of its own is left alone, so only colours that were set
    // explicitly are replaced.
    if (run && run->Foreground()) run->SetForeground(BrushBlack);
  }
}

// Writes one step into whatever blocks it is given, either a visible row or the scratch blocks of
// MeasureStepRows. It lays out ten fresh runs, sets the title, then hands the parameter runs,
// result runs and icons to the step's page, which supplies the texts.
void AUTOMenu::FillStepRow(const Ref<TextBlock>& main, const Ref<TextBlock>& limit, const Ref<TextBlock>& result,
                           const Ref<TextBlock>& sub, const Ref<Image>& mehNotOk, const Ref<Image>& mehOk,
                           const Ref<Image>& notOk, const Ref<Image>& ok, DbEntry entry) {
  // Rows are reused as the list scrolls; without clearing, each draw would add ten more runs
  // behind the old ones.
  sub->ClearInlines();
  limit->ClearInlines();
  result->ClearInlines();
  std::array<Ref<Run>, 10> runs;
  for (int i = 0; i < 10; ++i) {
    runs[i] = std::make_shared<Run>();
    runs[i]->SetFontSize(kRunFontSizes[i]);
  }
  for (int i = 0; i < 6; ++i) sub->AddInline(runs[i]);
  limit->AddInline(runs[6]);
  limit->AddInline(runs[7]);
  result->AddInline(runs[8]);
  result->AddInline(runs[9]);

  const auto binding = std::make_shared<AutoStep>(entry.id, PageAtSlot(entry.type), entry.testId);
  const int titleId = StepTitleTextId(entry.type);
  // A type without a title keeps the row's title and images.
  if (titleId == 0) return;
  SetTextBlockLinesById(main, titleId);

  AutoResultRow row;
  for (int i = 0; i < 6; ++i) row.parameterRuns[i] = runs[i];
  row.resultRuns = {runs[8], runs[9]};
  row.icons = {mehNotOk, mehOk, notOk, ok};
  row.hasResult = entry.hasResult != 0;
  row.resultText = entry.resultText;
  // Verdicts 0 to 3 pass through and anything else becomes 4: a verdict of -1 or 7 reaches the
  // page as state 4.
  row.state = entry.verdict >= 0 && entry.verdict <= 3 ? entry.verdict : 4;
  // The row applies the step's parameters to the live page: it reads its own
  // settings again when it is next shown outside the AUTO modes.
  const PageId type = PageAtSlot(entry.type);
  if (IsPageSlot(type)) PageReloadFlags[type] = 1;
  BuildStepRowOnPage(type, binding, row);
}

// ---- Moving --------------------------------------------------------------------

void AUTOMenu::MoveList(int move) {
  Lock lock(mutex_);
  // The visible grid decides which list moves, and the step grid is asked first. With neither on
  // screen the move is dropped.
  if (e_.stepGrid->IsVisible()) {
    DrawStepList(move);
  } else if (e_.testGrid->IsVisible()) {
    DrawTestList(move);
  }
}

void AUTOMenu::SelectNext() {
  platform::Sleep(1);
  MoveList(kMoveNext);
}

void AUTOMenu::SelectPrevious() {
  platform::Sleep(1);
  MoveList(kMovePrevious);
}

void AUTOMenu::OnArrowPressed(const Ref<Button>& arrow) {
  Lock lock(mutex_);
  // A second press during a hold is ignored, so one arrow at a time is in control and one timer is
  // armed.
  if (holdActive_) return;
  holdActive_ = true;
  heldButton_ = arrow;
  if (arrow == e_.moveUpStep || arrow == e_.moveUpTest) {
    // The press itself moves by one entry at once; only the timer's ticks move by pages. A short
    // tap therefore steps exactly once, provided it ends before kHoldFirstMs.
    SelectPrevious();
  } else {
    SelectNext();
  }
  ArmHoldTimer(kHoldFirstMs);
}

void AUTOMenu::OnArrowReleased() {
  Lock lock(mutex_);
  EndHold();
}

// Can be called when no hold is active, as the loaders do: the exchanged id is then 0 and nothing
// is killed. Clearing holdActive_ also stops a tick that has already fired and is waiting for the
// lock.
void AUTOMenu::EndHold() {
  Lock lock(mutex_);
  if (platform::TimerId id = holdTimer_.exchange(0)) platform::TimeKillEvent(id);
  holdActive_ = false;
  heldButton_.reset();
}

void AUTOMenu::ArmHoldTimer(std::uint32_t delayMs) {
  // The callback holds the page while it runs.
  const auto self = std::static_pointer_cast<AUTOMenu>(shared_from_this());
  // Each timer fires once and OnHoldTick arms the next after its move, so slow drawing delays the
  // following tick instead of letting ticks pile up.
  holdTimer_ = platform::TimeSetEvent(
      delayMs, 10, [self](platform::TimerId id) {
        self->OnHoldTick();
        (void)id;
      },
      platform::TimerKind::OneShot);
}

void AUTOMenu::OnHoldTick() {
  Lock lock(mutex_);
  // A tick of a hold that ended meanwhile (its kill came while it waited
  // for the lock) does nothing.
  if (!holdActive_) return;
  const bool up = heldButton_ == e_.moveUpStep || heldButton_ == e_.moveUpTest;
  MoveList(up ? kMovePageUp : kMovePageDown);
  // Checked again because the move may have led to a load, which ends the hold; arming here
  // regardless would restart it.
  if (holdActive_) ArmHoldTimer(kHoldRepeatMs);
}

// The release may not reach a page that has been left, so leaving ends the hold and the hidden
// list stops moving.
void AUTOMenu::OnHide() { EndHold(); }

// ---- Taps and keys ---------------------------------------------------------------

bool AUTOMenu::TapSelectedRow(bool stepList, int row) {
  // Returns true only for a tap on the row already selected, so the first tap on another row
  // selects it and a second one triggers the action.
  Lock lock(mutex_);
  if (row < 1 || row > (stepList ? kStepWindowRows : kTestWindowRows)) return false;
  // Taps below the last entry are refused: with 2 entries at top 0, row 3 gives index 2, which is
  // not below the count.
  if (window_.top + row - 1 >= static_cast<int>(list_.size())) {
    PlayDisabledSound();
    return false;
  }
  if (row != window_.row) {
    const int move = row < window_.row ? kMovePrevious : kMoveNext;
    // The selection walks there in single moves: from row 1 to a tap on row 3 it makes two next
    // moves, each drawn by DrawList with its own sound.
    for (int n = std::abs(row - window_.row); n > 0; --n) DrawList(stepList, move);
    return false;
  }
  return true;
}

void AUTOMenu::OnTestRowTap(int row) {
  if (!TapSelectedRow(false, row)) return;
  // The action may switch pages: it runs outside the page lock, which a
  // page switch's leaving hook takes.
  if (AutoRunMode) {
    OnEnterAutoTest();
  } else if (AutoEditMode) {
    OnViewEditTest();
  }
}

void AUTOMenu::OnStepRowTap(int row) {
  if (!TapSelectedRow(true, row)) return;
  if (AutoRunMode) {
    // START as the front-panel key gives it: pressed here, released on a
    // thread of its own.
    StartKeyPressed();
    ReleaseStartKeyAsync();
  } else if (AutoEditMode) {
    OnViewEditStep();
  }
}

// The enter key has no action on this page; rows are opened by tapping or by the panel's buttons.
void AUTOMenu::OnEnterKey() { PlayDisabledSound(); }

// Goes back one level. Instances and steps return to the test list, while the test list leaves the
// page, for the boot screen in run mode and the main menu in edit mode. The target is only noted
// under the lock and acted on after its release.
void AUTOMenu::OnExitKey() {
  enum class Leave { None, BootScreen, MainMenu } leave = Leave::None;
  {
    Lock lock(mutex_);
    if (AutoRunMode) {
      if (view_ == kInstanceView || view_ == kStepView) {
        SetTextBlockLinesById(e_.header, kRunHeaderTextId);
        e_.enterAutoTest->SetContent(GetText2(kEnterCaptionTextId));
        e_.newAutoTestInstance->SetContent(GetText2(kNewCaptionTextId));
        ShowElement(e_.autoExecuteBack, false);
        LoadTestList();
      } else {
        // Run mode is switched off before the boot screen is shown, so the page switch already
        // happens outside the mode.
        AutoRunMode = false;
        leave = Leave::BootScreen;
      }
    } else if (AutoEditMode) {
      if (view_ == kTestView) {
        leave = Leave::MainMenu;
      } else if (view_ == kStepView) {
        // The header is written after the load, replacing the step header with the test name that
        // ShowTestHeader put there.
        LoadTestList();
        SetTextBlockLinesById(e_.header, kEditHeaderTextId);
      }
    }
  }
  // Page switches run outside the page lock: the switch's leaving hook
  // (OnHide) takes it on the switching thread.
  if (leave == Leave::BootScreen) ShowBootScreen();
  if (leave == Leave::MainMenu) ShowMainMenu();
}

bool AUTOMenu::OnExitKeyPressed() {
  OnExitKey();
  // Done for every exit, even one that has just left the page, so the header is visible when the
  // page is shown again.
  ShowElement(e_.header, true);
  return true;
}

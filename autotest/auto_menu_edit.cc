// Editing auto tests from the AUTO menu: the create panels' commands and
// the edit-mode row taps. A test with stored step measurements (in an open
// run or already filed under a customer) is neither changed nor deleted; a
// standard test keeps its steps but may be renamed. Every refusal is a
// warning with its text, or the disabled sound, and changes nothing.
//
// Page switches run outside the page lock: a switch's leaving hook takes it.
#include "autotest/auto_menu.h"
#include "autotest/auto_navigation.h"

#include "autotest/create_name.h"
#include "autotest/edit_questions.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "store/auto_tests.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;

namespace {

// Returns an owned copy, so that the delete questions can append a name and punctuation to it.
std::u16string Text(int textId) { return std::u16string(GetText(textId)); }

}  // namespace

void AUTOMenu::BindEditHandlers() {
  const std::pair<const Ref<Button>*, void (AUTOMenu::*)()> commands[] = {
      {&e_.autoCreateNew, &AUTOMenu::OnCreateTest},   {&e_.autoViewEdit, &AUTOMenu::OnViewEditTest},
      {&e_.autoCreateAddSteps, &AUTOMenu::OnCopyTest}, {&e_.autoDelete, &AUTOMenu::OnDeleteTest},
      {&e_.stepCreateNew, &AUTOMenu::AddStep},        {&e_.stepViewEdit, &AUTOMenu::OnViewEditStep},
      {&e_.stepRenameTest, &AUTOMenu::OnRenameTest},  {&e_.stepDelete, &AUTOMenu::OnDeleteStep},
      {&e_.use, &AUTOMenu::OnUse},
  };
  // The table is gone once this function returns, so each handler keeps its own copy of the member
  // pointer. The handlers use `this` without owning it.
  for (const auto& [button, command] : commands) {
    // A name the binder did not find leaves its reference empty, and there is then no button to
    // attach to.
    if (!*button) continue;
    (*button)->Click().Add(Delegate::Make(button, [this, command = command](Element*, const EventArgs&) {
      (this->*command)();
      return platform::S_OK;
    }));
  }
}

// The window's row counts from 1 and the list from 0: top 4 with row 2 gives index 5, the sixth
// entry. The bounds check also covers an empty list. The entry is returned as a copy, so callers
// may use it after the lock is released, even if the list is reloaded meanwhile.
std::optional<AUTOMenu::DbEntry> AUTOMenu::SelectedEntry() const {
  Lock lock(mutex_);
  const int index = window_.top + window_.row - 1;
  if (index < 0 || index >= static_cast<int>(list_.size())) return std::nullopt;
  return list_[static_cast<std::size_t>(index)];
}

// Open runs are counted before filed ones, so a test that has both warns with text 371 only. On
// true the warning is already showing and the caller just returns.
bool AUTOMenu::RefuseStoredMeasurements(int testId) {
  if (CountUnsavedAutoTestMeasurements(testId) >= 1) {
    ShowHeaderWarning(kUnsavedRunsTextId);
    return true;
  }
  if (CountSavedAutoTestMeasurements(testId) >= 1) {
    ShowHeaderWarning(kSavedRunsTextId);
    return true;
  }
  return false;
}

// ---- The test list -------------------------------------------------------------------

void AUTOMenu::OnCreateTest() {
  PlayButtonSound();
  // The shown test carries the mark, so that leaving the name page without
  // a name comes back to it.
  if (std::unique_ptr<AutoTest> shown = LoadAutoTestById(shownTestId_.load())) shown->MarkLastEdited();
  ShowAutoCreateNameForNewTest();
}

void AUTOMenu::OnViewEditTest() {
  // Loaded by the shown ID and not taken from currentTest_, which still holds the earlier test
  // until it is replaced below.
  std::shared_ptr<AutoTest> test = LoadAutoTestById(shownTestId_.load());
  if (!test) {
    PlayDisabledSound();
    return;
  }
  test->MarkLastEdited();
  PlayButtonSound();
  // The lock spans both the change of test and the header and step load that read it, so the save
  // thread's reload cannot fall between them. ShowTestHeader may take it again because it is
  // recursive.
  Lock lock(mutex_);
  currentTest_ = std::move(test);
  ShowTestHeader();
}

void AUTOMenu::OnCopyTest() {
  const std::optional<DbEntry> entry = SelectedEntry();
  if (!entry) {
    PlayDisabledSound();
    return;
  }
  {
    Lock lock(mutex_);
    current_ = *entry;
    // This is null when the entry's test cannot be loaded, which is why OpenCopyTest checks the
    // pointer before marking.
    currentTest_ = LoadAutoTestById(entry->id);
  }
  OpenCopyTest();
}

void AUTOMenu::OpenCopyTest() {
  {
    Lock lock(mutex_);
    if (currentTest_) currentTest_->MarkLastEdited();
  }
  // The name page shows itself only when a last edited test exists.
  ShowAutoCreateNameForEdit();
}

void AUTOMenu::OnDeleteTest() {
  // Cleared before the selection is read, so that leaving without a selection keeps no ID from an
  // earlier question.
  deleteTarget_ = -1;
  const std::optional<DbEntry> entry = SelectedEntry();
  if (!entry) {
    PlayDisabledSound();
    return;
  }
  {
    Lock lock(mutex_);
    current_ = *entry;
  }
  deleteTarget_ = entry->id;
  // This refusal and the next are repeated in OnDeleteTestConfirmed, because the answer arrives in
  // a later call that has only the stored ID to go by.
  if (RefuseStoredMeasurements(entry->id)) return;
  if (IsStdAutoTest(entry->id)) {
    ShowHeaderWarning(kStandardNoDeleteTextId);
    return;
  }
  PlayButtonSound();
  // The name is an argument of the question, never its format.
  AskDelete(Text(kDeleteTestTextId) + u" " + entry->name + u"?", &AUTOMenu::OnDeleteTestYes);
}

// The question does not carry the ID to delete. It waits in deleteTarget_, which the caller must
// set before asking, and the handler passed as `yes` decides whether it is read as a test or as a
// step.
void AUTOMenu::AskDelete(std::u16string text, DeleteAnswer yes) {
  YesNoQuestion q;
  q.text = std::move(text);
  q.warningIcon = true;
  q.confirmCode = 0;
  q.yes = Delegate::Bind(this, yes);
  q.no = Delegate::Bind(this, &AUTOMenu::OnDeleteNo);
  AskReplacingAnswers(q);
}

HResult AUTOMenu::OnDeleteTestYes(Element*, const EventArgs&) {
  OnDeleteTestConfirmed();
  return platform::S_OK;
}

HResult AUTOMenu::OnDeleteNo(Element*, const EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

void AUTOMenu::OnDeleteTestConfirmed() {
  if (auto box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  const int target = deleteTarget_.load();
  // No question is pending: nothing to delete, no mark to move.
  if (target < 0) {
    PlayDisabledSound();
    return;
  }
  // The neighbour takes the mark first, so that the reloaded list selects
  // it; a delete refused below still moves the mark.
  int neighbour = PrevAutoTestId(target);
  // The first test has no predecessor, so its successor takes the mark. A sole test has neither,
  // and no mark is moved.
  if (neighbour < 0) neighbour = NextAutoTestId(target);
  if (neighbour >= 0) {
    if (std::unique_ptr<AutoTest> next = LoadAutoTestById(neighbour)) next->MarkLastEdited();
  }
  std::shared_ptr<AutoTest> test = LoadAutoTestById(target);
  {
    Lock lock(mutex_);
    currentTest_ = test;
  }
  if (!test) {
    PlayDisabledSound();
    return;
  }
  if (RefuseStoredMeasurements(target)) return;
  if (test->IsStdTest()) {
    ShowHeaderWarning(kStandardNoDeleteTextId);
    return;
  }
  PlayButtonSound();
  test->Delete();
  // Once this is -1, a second YES ends at the pending check above instead of deleting again.
  deleteTarget_ = -1;
  listChanged_ = true;
  // The reload reads the tests from the database, so it has to come after Delete and after the
  // neighbour was marked.
  LoadTestList();
}

// ---- The step list -------------------------------------------------------------------

void AUTOMenu::AddStep() {
  std::shared_ptr<AutoTest> test = LoadAutoTestById(shownTestId_.load());
  if (!test) {
    PlayDisabledSound();
    return;
  }
  {
    Lock lock(mutex_);
    currentTest_ = test;
  }
  // Stored measurements are checked before the standard flag: a standard test with an open run
  // warns with text 371, not 374. OnDeleteStep checks in the opposite order.
  if (RefuseStoredMeasurements(test->GetId())) return;
  if (test->IsStdTest()) {
    ShowHeaderWarning(kStandardStepsTextId);
    LoadSteps();
    PlayButtonSound();
    return;
  }
  PlayButtonSound();
  ShowAutoSelectStep(test);
}

void AUTOMenu::OnRenameTest() {
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    test = currentTest_;
  }
  const int id = test ? test->GetId() : -1;
  if (RefuseStoredMeasurements(id)) return;
  PlayButtonSound();
  if (auto namePage = std::dynamic_pointer_cast<AUTOCreateName>(GetPage(AUTOCreateName::kPageId))) {
    // The name page gets its test and mode before the switch, so it is already set up for renaming
    // when it appears.
    namePage->OpenRename(test, 9);
  }
  ShowPage(AUTOCreateName::kPageId);
}

// Hands out copies, so the caller can go on without the lock and switch pages. current_ is updated
// as soon as an entry exists, even when the call then returns false for want of a test.
bool AUTOMenu::TakeSelectedStep(std::optional<DbEntry>& entry, std::shared_ptr<AutoTest>& test) {
  entry = SelectedEntry();
  {
    Lock lock(mutex_);
    test = currentTest_;
    if (entry) current_ = *entry;
  }
  if (entry && test) return true;
  PlayDisabledSound();
  return false;
}

void AUTOMenu::OnViewEditStep() {
  std::optional<DbEntry> entry;
  std::shared_ptr<AutoTest> test;
  if (!TakeSelectedStep(entry, test)) return;
  if (RefuseStoredMeasurements(test->GetId())) return;
  const int slot = entry->position;
  // GetSlot is only asked for slots 0 to kAutoTestSlots - 1. A position outside that range, or a
  // slot whose step ID is negative, ends the command without a sound or a warning.
  if (slot < 0 || slot >= kAutoTestSlots) return;
  const AutoTestSlot s = test->GetSlot(slot);
  if (s.stepId < 0) return;
  PlayButtonSound();
  // A standard test's step still opens after its warning. The flag only tells the measurement page
  // that the step may not be edited.
  bool editable = true;
  if (test->IsStdTest()) {
    ShowHeaderWarning(kStandardStepsTextId);
    editable = false;
  }
  const PageId type = PageAtSlot(s.type);
  auto step = std::make_shared<AutoStep>(s.stepId, type, test->GetId());
  // The flags are indexed by page ID, so the type is checked before it is used as an index.
  if (IsPageSlot(type)) PageReloadFlags[type] = 1;
  // Capturing by reference works because the lambda is only called before this function returns.
  auto load = [&] {
    if (Ref<MeasurementPage> page = PageAs<MeasurementPage>(type)) page->LoadAutoStep(step, editable);
  };
  const MeasurementFunction* function = FindMeasurementFunction(type);
  if (!function) return;
  // The function table decides whether a page takes the step before or after it is shown, so the
  // two orders are not interchangeable. RunCurrentStep, by contrast, shows the page first for
  // every type.
  if (function->loadsEditedStepBeforeShow) {
    load();
    ShowPage(type);
  } else {
    ShowPage(type);
    load();
  }
}

void AUTOMenu::OnDeleteStep() {
  deleteTarget_ = -1;
  std::optional<DbEntry> entry;
  std::shared_ptr<AutoTest> test;
  if (!TakeSelectedStep(entry, test)) return;
  // Here the target is a step ID, while OnDeleteTest stores a test ID in the same member.
  // OnDeleteStepConfirmed passes it to RemoveStep.
  deleteTarget_ = entry->id;
  if (test->IsStdTest()) {
    ShowHeaderWarning(kStandardStepsTextId);
    return;
  }
  if (RefuseStoredMeasurements(test->GetId())) return;
  PlayButtonSound();
  AskDelete(Text(kDeleteStepTextId) + u"?", &AUTOMenu::OnDeleteStepYes);
}

HResult AUTOMenu::OnDeleteStepYes(Element*, const EventArgs&) {
  OnDeleteStepConfirmed();
  return platform::S_OK;
}

void AUTOMenu::OnDeleteStepConfirmed() {
  if (auto box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    test = currentTest_;
  }
  const int target = deleteTarget_.load();
  // The step is removed through its test object, so a pending ID alone is not enough.
  if (!test || target < 0) {
    PlayDisabledSound();
    return;
  }
  if (CountUnsavedAutoTestMeasurements(test->GetId()) >= 1) {
    ShowHeaderWarning(kUnsavedRunsTextId);
    return;
  }
  if (test->IsStdTest()) {
    ShowHeaderWarning(kStandardNoDeleteTextId);
    return;
  }
  PlayButtonSound();
  test->RemoveStep(target);
  deleteTarget_ = -1;
  listChanged_ = true;
  LoadSteps();
}

void AUTOMenu::OnUse() {
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    test = currentTest_;
  }
  // Refused before the modes change, so a test without steps leaves the page in edit mode.
  if (!test || test->CountSteps() <= 0) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  // Both modes must be switched before PrepareShow, which picks the panels, the header and the
  // test list by mode.
  AutoRunMode = true;
  AutoEditMode = false;
  PrepareShow();
  // The wait blocks the calling thread, but this function holds no page lock during it.
  platform::Sleep(kUseEnterDelayMs);
  // The test entered is the one PrepareShow left in shownTestId_; the local `test` served only the
  // check above. OnEnterAutoTest resumes the last open run by name, or creates an instance when
  // there is none.
  OnEnterAutoTest();
}

// Running an auto test from the AUTO menu: entering a test or a run,
// starting an instance, running the selected step on its measurement page,
// storing the step's result when the measurement ends, keeping the
// instance's counts, and repeating, commenting, ending and deleting a run.
//
// An instance operation never acts on an instance ID below 1: stand-alone
// measurements carry AUTO_TEST_ID_INSTANCE -1, so a count, merge, reset or
// delete keyed by -1 would take every one of them for the instance's. Without
// a valid instance those operations refuse with the disabled sound, and a
// step result saved then is stored unlinked.
//
// Page switches (a step's measurement page, the name page) run outside the
// page lock: the switch's leaving hook takes that lock on the switching
// thread, and the page-switch lock is always taken first.
#include "autotest/auto_menu.h"
#include "autotest/auto_navigation.h"

#include "controls/qwerty.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "shell/auto_run.h"
#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
#include "store/auto_instance_rows.h"
#include "store/auto_menu_lists.h"
#include "store/auto_test_link.h"
#include "store/auto_tests.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/recalled_records.h"
#include "store/settings.h"

using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::UserControl;

namespace {

// Text ids of the run.
constexpr int kRunningHeaderTextId = 353;   // "%s: %s" with the test name
constexpr int kRunListHeaderTextId = 356;   // the run list after a delete
constexpr int kContinueCaptionTextId = 357;  // EnterAutoTest on the run list
constexpr int kDeleteCaptionTextId = 40;     // AutoExecuteBack
constexpr int kTooManyRunsTextId = 370;      // formatted with the limit
constexpr int kSavingTextId = 381;
constexpr int kEndQuestionTextId = 390;
constexpr int kDeleteQuestionTextId = 391;   // followed by "?"
constexpr int kNoStepMeasurementTextId = 394;
constexpr int kRepeatQuestionTextId = 403;
constexpr int kCounterNearEndTextId = 410;
constexpr int kCounterAtEndTextId = 411;

// A test keeps at most this many runs open.
constexpr int kMaxOpenRuns = 8;

// The waits of a step's save, on the thread that ended the measurement.
constexpr std::uint32_t kBeforeStepSaveMs = 500;
constexpr std::uint32_t kAfterSavingMessageMs = 20;

// The stored-measurement counter's warnings while a step is saved.
constexpr double kCounterNearEnd = 949.05;
constexpr int kCounterEnd = 999;
constexpr std::uint32_t kNearEndWaitMs = 1000;
constexpr std::uint32_t kAtEndWaitMs = 2000;

// A step's type is the page id of a registered function; any other type
// has no page that runs it.
bool IsStepPage(PageId type) { return FindMeasurementFunction(type) != nullptr; }

// A language text with its one "%d" replaced by the number; any other '%'
// is kept as it is.
std::u16string TextWithNumber(std::u16string_view text, int number) {
  std::u16string out;
  bool done = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!done && text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'd') {
      out += platform::FormatW(u"%d", number);
      ++i;
      done = true;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// A confirmation on page 53 with YES and NO, the warning icon and message
// code 0; the answers run on the UI thread.
void AskRun(std::u16string text, std::function<void()> yes, std::function<void()> no) {
  YesNoQuestion q;
  q.text = std::move(text);
  q.warningIcon = true;
  q.confirmCode = 0;
  q.yes = Delegate::Make(nullptr, [yes = std::move(yes)](Element*, const EventArgs&) {
    yes();
    return platform::S_OK;
  });
  q.no = Delegate::Make(nullptr, [no = std::move(no)](Element*, const EventArgs&) {
    no();
    return platform::S_OK;
  });
  AskYesNo(q);
}

}  // namespace

// ---- The running instance ---------------------------------------------------------

std::shared_ptr<AUTOTESTResults> AUTOMenu::RunningInstance() const {
  Lock lock(mutex_);
  return instance_;
}

int AUTOMenu::RunningInstanceId() const {
  Lock lock(mutex_);
  const int id = instance_ ? instance_->GetId() : -1;
  return id >= 1 ? id : -1;
}

void AUTOMenu::SetRunningInstance(std::shared_ptr<AUTOTESTResults> instance) {
  Lock lock(mutex_);
  instance_ = std::move(instance);
}

std::shared_ptr<AUTOTESTResults> AUTOMenu::LoadInstance(int measurementId) {
  std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(measurementId);
  // Without its own row the record is an empty one (row ID -1), which every
  // instance operation refuses.
  std::unique_ptr<AUTOTESTResults> record =
      stored ? AUTOTESTResults::ConstructFromRecord(*stored) : AUTOTESTResults::ConstructFromRecord(SaveMeasurement());
  if (record->GetId() >= 1) record->Load();
  return std::shared_ptr<AUTOTESTResults>(std::move(record));
}

bool AUTOMenu::InStepView() const {
  Lock lock(mutex_);
  return view_ == kStepView;
}

bool AUTOMenu::FillAutoTestLink(int* testId, int* instanceId, int* stepId) const {
  Lock lock(mutex_);
  const int instance = RunningInstanceId();
  if (instance < 1) return false;
  *testId = currentTest_ ? currentTest_->GetId() : instance_->GetAutoTestId();
  *instanceId = instance;
  *stepId = currentStepId_.load();
  return true;
}

std::vector<AUTOMenu::DbEntry> AUTOMenu::Results() const {
  Lock lock(mutex_);
  return results_;
}

// ---- Entering and starting ----------------------------------------------------------

void AUTOMenu::OnEnterAutoTest() {
  std::shared_ptr<AutoTest> test;
  int measurementId = 0;
  {
    Lock lock(mutex_);
    if (list_.empty() || view_ == kStepView) {
      PlayDisabledSound();
      return;
    }
    PlayButtonSound();
    if (view_ == kInstanceView) {
      const int selected = window_.top + window_.row - 1;
      if (selected >= 0 && selected < static_cast<int>(list_.size())) current_ = list_[selected];
      test = currentTest_;
      measurementId = current_.measurementId;
    } else {
      test = std::shared_ptr<AutoTest>(LoadAutoTestById(shownTestId_.load()));
      if (!test) {
        PlayDisabledSound();
        return;
      }
      test->MarkLastEdited();
      if (CountUnsavedAutoTestInstances(test->GetId()) > 0) {
        // The last open run by NAME is resumed.
        const std::vector<AutoRunListRow> runs = ReadOpenRunList(test->GetId());
        measurementId = runs.empty() ? 0 : runs.back().measurementId;
      } else {
        std::shared_ptr<Customer> customer(LoadAutoCustomer());
        AUTOTESTResults created(u"", test->GetName(), customer, test->GetId(), test->CountSteps(), 0, 0, 0);
        created.Save();
        measurementId = created.GetMeasurementId();
      }
    }
  }
  StartInstance(test, measurementId);
}

void AUTOMenu::StartInstance(const std::shared_ptr<AutoTest>& test, int measurementId) {
  Lock lock(mutex_);
  finishedAnnounced_ = false;
  ResultSaved = false;
  AutoRunMode = true;
  AutoEditMode = false;
  currentTest_ = test;

  std::shared_ptr<AUTOTESTResults> instance = LoadInstance(measurementId);
  // The run goes on with the record as loaded; every instance operation
  // then refuses.
  if (instance->GetId() < 1) PlayDisabledSound();
  instance_ = instance;
  const int steps = test ? test->CountSteps() : 0;
  if (instance->GetId() >= 1 && instance->GetAllSteps() != steps) instance->SetAllSteps(steps);
  if (test) instance->MarkLastEdit(test->GetId());

  // The test name is an argument, never a format. A space parts it from
  // the caption: "Running:MACHINE S" read as one word.
  e_.header->SetText(std::u16string(GetText2(kRunningHeaderTextId)) + u": " +
                     (test ? test->GetName() : std::u16string()));
  if (const Ref<UserControl> namePage = GetPage(kAutoCreateNamePage)) {
    if (auto k = namePage->FindName<QWERTY>(u"QWERTYKeyboard")) keyboard_ = k;
  }
  if (keyboard_) keyboard_->Clear();
  shownTestId_ = test ? test->GetId() : -1;
  currentStepId_ = -1;
  ShowElement(e_.createTestPanel, false);
  ShowElement(e_.createStepPanel, false);
  ShowElement(e_.executeTestPanel, true);
  ShowElement(e_.executeStepPanel, true);
  LoadSteps();
}

void AUTOMenu::OnNewInstance() {
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    PlayButtonSound();
    if (view_ != kInstanceView || !currentTest_) {
      PlayDisabledSound();
      return;
    }
    if (CountUnsavedAutoTestInstances(currentTest_->GetId()) >= kMaxOpenRuns) {
      ShowWarning(TextWithNumber(GetText(kTooManyRunsTextId), kMaxOpenRuns));
      PlayDisabledSound();
      return;
    }
    test = currentTest_;
  }
  ShowAutoCreateNameForInstance(test);
}

// ---- Running a step ----------------------------------------------------------------

void AUTOMenu::RunCurrentStep() {
  std::shared_ptr<AutoStep> step;
  PageId type = kNoPage;
  {
    Lock lock(mutex_);
    if (view_ != kStepView || !currentTest_) {
      PlayDisabledSound();
      return;
    }
    // The step gets its own start time.
    instrument::Run().StartTimeTaken = false;
    const AutoTestSlot slot = currentTest_->GetSlot(window_.top + window_.row - 1);
    type = PageAtSlot(slot.type);
    step = std::make_shared<AutoStep>(slot.stepId, type, currentTest_->GetId());
    if (!IsStepPage(type)) return;
    PageReloadFlags[type] = 1;
  }
  // A notice the menu shows (a finished run's) stays with the menu: over the
  // step's page it would refuse that page's START until it hid itself. With
  // page switches held, the save thread's notice cannot come in between.
  const auto open = [type] {
    if (const Ref<WarningMessage> notice = WarningOverlay(); notice && notice->IsVisible()) HideWarning();
    ShowPage(type);
  };
  if (!WhilePageShown(kAutoMenuPage, open)) open();
  const Ref<MeasurementPage> page = PageAs<MeasurementPage>(type);
  if (!page) return;
  page->LoadAutoStep(step, false);
  page->OnAutoStepRunLoaded();
}

void AUTOMenu::ShowSavingMessage() {
  PlayButtonSound();
  // Saving is no warning: the message stands without the warning header;
  // the counter's warnings after it come under it again.
  ShowStayingWarning(kSavingTextId, StayingHeader::Notice);
  NewStoredCountSetting();
  const std::unique_ptr<Setting> counter = GetIntSetting(kStoredCountSettingId);
  const int next = counter ? counter->GetValue() : 0;
  if (next < kCounterEnd) {
    if (next > kCounterNearEnd) {
      platform::Sleep(kNearEndWaitMs);
      ShowStayingText(GetText(kCounterNearEndTextId));
      platform::Sleep(kNearEndWaitMs);
    }
  } else {
    platform::Sleep(kAtEndWaitMs);
    ShowStayingText(GetText(kCounterAtEndTextId));
    platform::Sleep(kAtEndWaitMs);
  }
}

void AUTOMenu::SaveStepResult() {
  platform::Sleep(kBeforeStepSaveMs);
  const PageId id = CurrentPageId.load();
  const MeasurementFunction* function = FindMeasurementFunction(id);
  if (!function) return;
  const Ref<ShellPage> page = GetShellPage(id);
  if (!page) return;
  auto hasValue = [&] { return page->HasResultToSave(); };

  if (hasValue()) {
    ShowSavingMessage();
    platform::Sleep(kAfterSavingMessageMs);
  }
  if (function->stepSaveWaitMs) platform::Sleep(function->stepSaveWaitMs);
  page->SaveResultFor(std::shared_ptr<Customer>(LoadAutoCustomer()));
  if (hasValue() && !function->endsOwnRunAfterStepSave) {
    if (const std::uint32_t delay = page->PageTraits().autoStepStopDelayMs) platform::Sleep(delay);
    page->StopPageMeasurement();
  }
  if (const Ref<MeasurementPage> function = std::dynamic_pointer_cast<MeasurementPage>(page)) function->OnAutoStepSaved();
}

// ---- Counting and the step results -------------------------------------------------------

bool AUTOMenu::UpdateInstanceCounts() {
  Lock lock(mutex_);
  const int id = RunningInstanceId();
  if (id < 1) return false;
  const int all = instance_->GetAllSteps();
  // The 1-based position of the step just run is the index of the one after it.
  const int pos = window_.top + window_.row;
  instance_->SetCurrStep(pos < 0 ? 0 : pos < all ? pos : pos - 1);
  const int pass = instance_->SetPassCount(CountRunStepsWithVerdict(id, 1));
  const int fail = instance_->SetFailCount(CountRunStepsWithVerdict(id, 0));
  platform::DebugOutA(platform::Format("ID = %d, all: %d,  fail: %d,  pass: %d\n", id, all, fail, pass));
  if (all == pass + fail && !finishedAnnounced_) {
    finishedAnnounced_ = true;
    return true;
  }
  return false;
}

void AUTOMenu::MergeInstanceResults() {
  Lock lock(mutex_);
  results_.clear();
  const int id = RunningInstanceId();
  if (id < 1) return;
  for (const InstanceStepRow& row : ReadInstanceStepRows(id)) {
    DbEntry scratch;
    scratch.type = row.type;
    scratch.stepId = row.stepId;
    scratch.hasResult = 0;
    std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(row.measurementId);
    if (stored) {
      scratch.verdict = stored->GetStoredMeasPassed();
      scratch.hasResult = 1;
    }
    std::unique_ptr<RecalledRecord> record =
        stored && IsStepPage(PageAtSlot(row.type)) ? LoadRecalledRecord(*stored) : nullptr;
    if (record) {
      scratch.resultText = record->Record().GetResultText();
    } else {
      scratch.resultText.clear();
      scratch.verdict = -1;
      scratch.hasResult = 0;
    }
    results_.push_back(std::move(scratch));
  }
  for (const DbEntry& result : results_) {
    for (DbEntry& entry : list_) {
      if (entry.id != result.stepId) continue;
      entry.resultText = result.resultText;
      entry.verdict = result.verdict;
      entry.hasResult = result.hasResult;
    }
  }
}

// ---- Repeating, commenting, ending, deleting -------------------------------------------

void AUTOMenu::ResetInstance(bool playSound) {
  Lock lock(mutex_);
  const int id = RunningInstanceId();
  if (id < 1) {
    PlayDisabledSound();
    return;
  }
  instance_->SetCurrStep(0);
  instance_->SetPassCount(0);
  instance_->SetFailCount(0);
  DeleteRunStepMeasurements(id);
  if (playSound) PlayButtonSound();
  finishedAnnounced_ = false;
  ResultSaved = false;
  LoadSteps();
}

void AUTOMenu::OnRepeatInstance() {
  {
    Lock lock(mutex_);
    if (view_ != kStepView || RunningInstanceId() < 1 ||
        instance_->GetPassCount() + instance_->GetFailCount() < 1) {
      PlayDisabledSound();
      return;
    }
    PlayButtonSound();
  }
  const auto self = std::static_pointer_cast<AUTOMenu>(shared_from_this());
  AskRun(GetText(kRepeatQuestionTextId), [self] { self->ResetInstance(true); }, [] { PlayButtonSound(); });
}

void AUTOMenu::OnAddComment() {
  int measurementId = -1;
  {
    Lock lock(mutex_);
    if (view_ != kStepView || RunningInstanceId() < 1) {
      PlayDisabledSound();
      return;
    }
    measurementId = LastStepMeasurementId(RunningInstanceId(), currentStepId_.load());
    if (measurementId < 1) {
      ShowWarning(kNoStepMeasurementTextId);
      return;
    }
    PlayButtonSound();
  }
  ShowAutoCreateNameForComment(measurementId);
}

void AUTOMenu::OnEndInstance() {
  {
    Lock lock(mutex_);
    if (view_ != kStepView || RunningInstanceId() < 1) {
      PlayDisabledSound();
      return;
    }
    PlayButtonSound();
  }
  const auto self = std::static_pointer_cast<AUTOMenu>(shared_from_this());
  AskRun(GetText(kEndQuestionTextId), [self] { self->UpdateSavedInstanceHeaders(); },
         [self] { self->ConfirmDeleteInstance(); });
}

void AUTOMenu::OnDeleteInstance() {
  {
    Lock lock(mutex_);
    const int selected = window_.top + window_.row - 1;
    if (view_ != kInstanceView || selected < 0 || selected >= static_cast<int>(list_.size())) {
      PlayDisabledSound();
      return;
    }
    current_ = list_[selected];
    instance_ = LoadInstance(current_.measurementId);
    instance_->MarkLastEdit(CurrentTestId());
  }
  ConfirmDeleteInstance();
}

void AUTOMenu::ConfirmDeleteInstance() {
  PlayButtonSound();
  const auto self = std::static_pointer_cast<AUTOMenu>(shared_from_this());
  AskRun(std::u16string(GetText(kDeleteQuestionTextId)) + u"?", [self] { self->OnDeleteInstanceConfirmed(); },
         [] { PlayButtonSound(); });
}

void AUTOMenu::OnDeleteInstanceConfirmed() {
  Lock lock(mutex_);
  MessageShown = false;
  if (view_ == kInstanceView) {
    const int selected = window_.top + window_.row - 1;
    if (selected < 0 || selected >= static_cast<int>(list_.size())) {
      PlayDisabledSound();
      return;
    }
    if (RunningInstanceId() != list_[selected].id) instance_ = LoadInstance(list_[selected].measurementId);
  }
  const int id = RunningInstanceId();
  if (id < 1) {
    PlayDisabledSound();
    return;
  }
  instance_->MoveLastEditToNeighbour(CurrentTestId());
  DeleteInstanceRows(id);
  instance_.reset();
  results_.clear();
  SetTextBlockLinesById(e_.header, kRunListHeaderTextId);
  e_.enterAutoTest->SetContent(GetText2(kContinueCaptionTextId));
  e_.newAutoTestInstance->SetContent(GetText2(kNewCaptionTextId));
  e_.autoExecuteBack->SetContent(GetText2(kDeleteCaptionTextId));
  ShowElement(e_.autoExecuteBack, true);
  PlayButtonSound();
  LoadInstanceList();
}

// Saving a run: the running instance is filed under a customer with
// measurement numbers, and a copy of it becomes the working instance.
//
// The filing (SetMeasurementAutotestSaved) runs on the save thread as action
// 49 inside one transaction: a failure part way rolls every change back, so
// the run is either filed and copied whole or left exactly as it was. The
// copy is emptied of its steps in that same transaction, so that a program
// killed at any moment of the save leaves the run either filed once with an
// empty working run or not filed and still open; the page's reset after the
// headers finds nothing left to delete. The
// statements live in store/auto_test_save.h; the order of the steps is kept
// here because stored files, recall and the PC read what it produces.
#include "autotest/auto_menu.h"

#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "store/auto_menu_lists.h"
#include "store/auto_test_save.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

namespace {

// The refusal after a copy that did not get its instance ID.
constexpr int kMismatchBeeps = 4;
constexpr std::uint32_t kMismatchBeepGapMs = 100;
constexpr std::uint32_t kBeforeSaveThreadMs = 30;

// The instance as the database holds it, for a run whose filing was rolled
// back: the record's counts, customer and flags were changed on the way.
std::shared_ptr<AUTOTESTResults> ReloadInstance(const AUTOTESTResults& instance) {
  std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(instance.GetMeasurementId());
  if (!stored) return nullptr;
  std::shared_ptr<AUTOTESTResults> fresh = AUTOTESTResults::ConstructFromRecord(*stored);
  fresh->HoldCustomer(LoadAutoCustomer());
  fresh->Load();
  return fresh;
}

// Steps of the filing that run inside its transaction, on instance `id` for
// the customer; the copy takes `newId`. False when the copy's AUTOTESTResults
// row did not get that ID: the caller then lets the transaction roll back.
bool FileSteps(AUTOTESTResults& instance, int id, int newId, Customer& customer, std::u16string_view testName) {
  store::SetInstanceDateTime(id, store::InstanceDateTimeText(platform::GetLocalTime()));
  store::CopyInstanceToTemporaryTables(id, newId);

  const int passed = CountRunStepsWithVerdict(id, 1);
  const int failed = CountRunStepsWithVerdict(id, 0);
  instance.SetPassCount(passed);
  instance.SetFailCount(failed);
  store::SetInstanceVerdict(id, passed == instance.GetAllSteps());

  std::u16string name;
  MakeAutoTestInstanceName(customer, name, testName, instance.GetAutoTestId());
  customer.SetAutoTestCounter(customer.GetAutoTestCounter() + 1);
  customer.SaveAutoTestCounter();
  const int marker2Id = GetMarker2Id(name, customer.GetId());
  store::MoveInstanceToCustomer(id, customer.GetId(), name, marker2Id);

  std::vector<store::InstanceRow> rows = store::NumberInstanceRows(id, customer);
  store::MarkInstanceRecalled(instance.GetMeasurementId(), customer.GetId(), customer.GetCommentText());

  instance.SetAutoTestFinished(1);
  instance.SetAutoTestSaved(1);
  ResultSaved = true;

  store::InsertInstanceCopy(id);
  if (store::InsertInstanceResultsCopy(id) != newId) {
    platform::DebugOutA("lastInsertedID !=  newAutoInstanceId ERROR!\r\n");
    for (int i = 0; i < kMismatchBeeps; ++i) {
      if (i > 0) platform::Sleep(kMismatchBeepGapMs);
      PlayDisabledSound();
    }
    return false;
  }
  store::CopyStepResultRows(rows, newId);
  store::EmptyInstanceCopy(newId);
  return true;
}

}  // namespace

bool AUTOMenu::CanSaveInstance() {
  Lock lock(mutex_);
  if (AutoEditMode || view_ != kStepView) return false;
  const int id = RunningInstanceId();
  return id >= 1 && CountInstanceStepMeasurements(id) >= 1;
}

int AUTOMenu::SaveInstance(const std::shared_ptr<Customer>& customer) {
  if (!CanSaveInstance()) return 0;
  {
    Lock lock(mutex_);
    saveCustomer_ = customer;
  }
  auto job = std::make_unique<SaveJob>();
  job->action = kAutoTestInstanceType;
  platform::Sleep(kBeforeSaveThreadMs);
  if (!StartSaveThread(std::move(job))) return 0;
  return CanSaveInstance() ? 1 : 0;
}

std::shared_ptr<Customer> AUTOMenu::SaveCustomer() const {
  Lock lock(mutex_);
  return saveCustomer_;
}

bool AUTOMenu::FileInstance(AUTOTESTResults& instance, const std::shared_ptr<Customer>& customer,
                            std::u16string_view testName, int& newId) {
  const int id = instance.GetId();
  newId = -1;
  if (id < 1 || !customer) return false;
  // The flag writes go by the record's instance link; one left at -1 would
  // take every stand-alone measurement for the run's rows.
  instance.SetAutoTestInstanceId(id);

  // The number this save starts from. Each row then takes the number the
  // counter answers for the customer, which may lie above it.
  NewStoredCountSetting();
  platform::DebugOutA(platform::Format("auto-test save from number %d\r\n",
                                       GetIntSetting(kStoredCountSettingId)->GetValue()));
  bool filed = false;
  int next = -1;
  {
    store::Transaction transaction;
    next = store::NextInstanceId();
    platform::DebugOutA(platform::Format("------------------> new newAutoInstanceId = %d \r\n", next));
    instance.HoldCustomer(customer);
    filed = FileSteps(instance, id, next, *customer, testName);
    // The copy becomes the test's working run in the filing's own commit.
    if (filed) AUTOTESTResults::MarkLastEditById(instance.GetAutoTestId(), next);
    if (filed) filed = transaction.Commit();
  }
  if (!filed) return false;
  newId = next;
  return true;
}

bool AUTOMenu::SetMeasurementAutotestSaved() {
  Lock lock(mutex_);
  const int id = RunningInstanceId();
  const std::shared_ptr<Customer> customer = saveCustomer_;
  if (id < 1 || !customer) {
    PlayDisabledSound();
    return false;
  }
  std::shared_ptr<AutoTest> test = currentTest_;
  if (!test || test->GetId() != instance_->GetAutoTestId()) test = LoadAutoTestById(instance_->GetAutoTestId());
  const std::u16string testName = test ? test->GetName() : std::u16string();

  int newId = -1;
  if (!FileInstance(*instance_, customer, testName, newId)) {
    // Rolled back: the record takes the run's stored state again, and the
    // run may be saved again.
    if (std::shared_ptr<AUTOTESTResults> fresh = ReloadInstance(*instance_)) instance_ = std::move(fresh);
    ResultSaved = false;
    newInstanceId_ = -1;
    return false;
  }
  newInstanceId_ = newId;
  return true;
}

void AUTOMenu::RewriteInstanceHeaders(AUTOTESTResults& instance, std::optional<int> marker2CustomerId) {
  const int id = instance.GetId();
  if (id < 1) return;
  // The run's headers, folder names and operator land as one commit: one
  // sync of the flash disk instead of one for each row written, and a cut
  // rewrite leaves the run's rows all as they were.
  store::Transaction transaction;
  // The record takes what the filing stored in its own row (number, texts,
  // flags); its customer stays.
  instance.LoadById(instance.GetMeasurementId());
  instance.SetAutoTestInstanceId(id);
  instance.WriteSafetyHeader();
  instance.WriteMeasurementHex();

  const Customer* customer = instance.GetCustomer();
  store::StepHeaderCustomer c;
  c.customerId = customer ? customer->GetId() : kAutoCustomerId;
  c.name = customer ? customer->GetName() : std::u16string();
  c.barcode = GetCustomerBar(c.customerId) == 1;
  store::PatchInstanceStepHeaders(id, c, marker2CustomerId.value_or(c.customerId));

  store::WriteInstanceFolderName(id, c.customerId, store::InstanceFolderName(c.name, platform::GetLocalTime()));
  const std::shared_ptr<const Operator> op = CurrentOperator();
  store::WriteInstanceOperator(id, op ? op->GetName() : std::u16string());
  transaction.Commit();
}

int AUTOMenu::UpdateSavedInstanceHeaders() {
  Lock lock(mutex_);
  if (RunningInstanceId() < 1) return 0;
  // Level-2 numbers are those of the customer the page saved to; before any
  // save, those of the record's own customer.
  RewriteInstanceHeaders(*instance_, saveCustomer_ ? std::optional<int>(saveCustomer_->GetId()) : std::nullopt);
  return 0;
}

bool AUTOMenu::ReloadLastEditedInstance() {
  Lock lock(mutex_);
  instance_ = AUTOTESTResults::LoadLastEdited();
  return true;
}

void AUTOMenu::FinishInstanceSave() {
  Lock lock(mutex_);
  UpdateSavedInstanceHeaders();
  ReloadLastEditedInstance();
  ResetInstance(false);
  LoadSteps();
}

bool AUTOMenu::HeldTest(std::u16string& name, int& id) const {
  Lock lock(mutex_);
  if (!currentTest_) return false;
  name = currentTest_->GetName();
  id = currentTest_->GetId();
  return true;
}


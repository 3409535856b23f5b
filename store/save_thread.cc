// The save thread: the registry of the records' save operations, the shell
// entries it reports through, and the thread routine itself.
#include <map>
#include <mutex>

#include "platform/core/debug.h"
#include "platform/core/thread.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/function_tables.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/save_internal.h"

namespace save_internal {

namespace {

// Serialises the record operations of overlapping saves.
ClockGate g_saveGate;

std::mutex g_registryMutex;
std::map<int, RecordSaveOperation> g_saveOperations;  // guarded by g_registryMutex
SaveShell g_shell;                                     // guarded by g_registryMutex
std::function<std::optional<TesterIdentityFields>()> g_testerIdentity;  // guarded by g_registryMutex

RecordSaveOperation SaveOperationOf(int action) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto it = g_saveOperations.find(action);
  return it != g_saveOperations.end() ? it->second : RecordSaveOperation();
}

}  // namespace

std::function<std::optional<TesterIdentityFields>()> TesterIdentitySource() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_testerIdentity;
}

SaveShell Shell() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_shell;
}

}  // namespace save_internal

using save_internal::Call;

void RegisterRecordSave(int action, RecordSaveOperation operation) {
  std::lock_guard<std::mutex> lock(save_internal::g_registryMutex);
  save_internal::g_saveOperations[action] = std::move(operation);
}

void SetSaveShell(SaveShell shell) {
  std::lock_guard<std::mutex> lock(save_internal::g_registryMutex);
  save_internal::g_shell = std::move(shell);
}

void SetTesterIdentitySource(std::function<std::optional<TesterIdentityFields>()> source) {
  std::lock_guard<std::mutex> lock(save_internal::g_registryMutex);
  save_internal::g_testerIdentity = std::move(source);
}

void SaveMeasurement::SaveThread(std::unique_ptr<SaveJob> job) {
  platform::DebugOutA("SaveMeasurement::SaveThread \r\n");
  platform::Sleep(300);
  const int action = job ? job->action : 0;
  SaveShell shell = save_internal::Shell();
  int verdict = -1;
  bool instanceFiled = true;
  bool instanceRefused = false;  // not filed because the database refused it
  auto outcome = SaveMeasurement::SaveOutcome::kNotSaved;
  {
    // The function's own wait (store/function_tables.h): the auto test's
    // part first, as it has always been.
    const store::SaveWait wait = store::SaveWaitOfType(action);
    if (wait.autoTestMs && AutoRunMode) platform::Sleep(wait.autoTestMs);
    if (wait.alwaysMs) platform::Sleep(wait.alwaysMs);
  }
  {
    std::lock_guard<save_internal::ClockGate> lock(save_internal::g_saveGate);
    if (action == kAutoTestInstanceType) {
      // The filing runs on this thread: a statement the database refused on
      // the way (another process holding the file past the busy wait, a
      // full disk) is what kept the run from being filed.
      const unsigned long failures = store::SqlFailuresOnThisThread();
      if (shell.saveAutoTestInstance) instanceFiled = shell.saveAutoTestInstance();
      instanceRefused = !instanceFiled && (store::SqlFailuresOnThisThread() != failures || !ResultsDatabase());
    } else if (job && job->record) {
      if (RecordSaveOperation op = save_internal::SaveOperationOf(action)) {
        op(*job->record);
        outcome = job->record->EndSave();
        verdict = job->record->GetMeasPassed();
      }
    }
  }
  if (action != kAutoTestInstanceType && job) job->record.reset();
  job.reset();
  platform::Sleep(100);
  if (instanceRefused) outcome = SaveMeasurement::SaveOutcome::kFailed;
  if (!instanceFiled && !instanceRefused) {
    // Nothing was stored: no check, no save sound, the run's page again.
    Call(shell.returnToFunctionPage);
    return;
  }
  if (outcome == SaveMeasurement::SaveOutcome::kFailed) {
    // The database refused the save (a full disk, or the file held by
    // another process past the busy wait): nothing was stored and no number
    // was taken. The user is told, and stays where the result, still
    // held by its page, can be saved again.
    platform::DebugOutA("SaveMeasurement::SaveThread: the result was not stored\r\n");
    Call(shell.saveRefused, std::u16string_view(GetText(kNotStoredTextId)));
    return;
  }

  if (CheckDatabaseIntegrity()) {
    if (BackupExists()) {
      Call(shell.showDatabaseDamaged, std::u16string_view(GetText(330)));
      Call(shell.playSaveSound);
      return;
    }
  } else if (!BackupDatabase()) {
    // The result is stored and stays reported as stored; only its copy in
    // BackupDB\Last is missing.
    platform::DebugOutA("SaveMeasurement::SaveThread: the backup copy failed, BackupDB\\Last set aside\r\n");
  }
  if (AutoRunMode && action != kAutoTestInstanceType) {
    Call(shell.finishAutoTestStep, verdict);
    return;
  }
  if (action == kAutoTestInstanceType) Call(shell.finishAutoTestInstance);
  Call(shell.playSaveSound);
  Call(shell.returnToFunctionPage);
}

bool StartSaveThread(std::unique_ptr<SaveJob> job) {
  auto shared = std::make_shared<std::unique_ptr<SaveJob>>(std::move(job));
  return platform::StartThread([shared] { SaveMeasurement::SaveThread(std::move(*shared)); });
}

bool StartSaveThread(std::unique_ptr<SaveMeasurement> record, int action) {
  auto job = std::make_unique<SaveJob>();
  job->record = std::move(record);
  job->action = action;
  return StartSaveThread(std::move(job));
}

bool StartSaveSoundThread() {
  return platform::StartThread([] {
    platform::Sleep(300);
    Call(save_internal::Shell().playSaveSound);
  });
}

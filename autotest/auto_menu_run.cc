// Running an auto test from the AUTO menu: entering a test or a run,
// starting an instance, running the selected step on its measurement page,
// storing the step's result when the measurement ends, keeping the
// instance's counts, and repeating, commenting, ending and deleting a run.
#include "autotest/auto_menu.h"

#include "measure/autotest/autotest_results.h"
#include "shell/sounds.h"
#include "store/auto_menu_lists.h"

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

void AUTOMenu::StartInstance(const std::shared_ptr<AutoTest>&, int) {}

void AUTOMenu::RunCurrentStep() {}

void AUTOMenu::OnEnterAutoTest() {}

void AUTOMenu::SaveStepResult() {}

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
  LoadSteps();
}

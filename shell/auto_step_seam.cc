/*
 * Passes the pages' step calls on to the functions installed in one program-wide seam. Each call
 * copies the seam under the mutex and invokes the copy after releasing it, so an installed
 * function may itself replace the seam without deadlock.
 */
#include "shell/auto_step_seam.h"

#include <mutex>

namespace {

std::mutex& SeamMutex() {
  static auto* m = new std::mutex;
  return *m;
}

AutoStepSeam& Seam() {
  static auto* s = new AutoStepSeam;
  return *s;
}

AutoStepSeam Current() {
  std::lock_guard<std::mutex> lock(SeamMutex());
  return Seam();
}

}  // namespace

void SetAutoStepSeam(AutoStepSeam seam) {
  std::lock_guard<std::mutex> lock(SeamMutex());
  Seam() = std::move(seam);
}

bool ReadLoopStepParams(int stepId, LoopStepParams& params) {
  const AutoStepSeam seam = Current();
  return seam.readLoopParams ? seam.readLoopParams(stepId, params) : false;
}

void WriteLoopStepParams(int stepId, const LoopStepParams& params) {
  const AutoStepSeam seam = Current();
  if (seam.writeLoopParams) seam.writeLoopParams(stepId, params);
}

void ReloadAutoSteps() {
  const AutoStepSeam seam = Current();
  if (seam.loadSteps) seam.loadSteps();
}

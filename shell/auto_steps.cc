/*
 * Routes step reads and writes, the list reload and the result brushes to one program-wide hook
 * set. A call works on its own copy of the set, so replacing the hooks meanwhile does not disturb
 * it.
 */
#include "shell/auto_steps.h"

#include <mutex>

namespace {

std::mutex& HooksMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Guarded by HooksMutex.
AutoStepHooks& Installed() {
  static auto* h = new AutoStepHooks;
  return *h;
}

// A copy, so that a hook runs without the lock (it may install hooks itself).
AutoStepHooks Current() {
  std::lock_guard<std::mutex> lock(HooksMutex());
  return Installed();
}

}  // namespace

void SetAutoStepHooks(AutoStepHooks hooks) {
  std::lock_guard<std::mutex> lock(HooksMutex());
  // The former hooks' captures may be destroyed here with the lock held, so their destructors must
  // not call back into these functions.
  Installed() = std::move(hooks);
}

bool AutoStep::Read(AutoStepParams& params) const {
  const AutoStepHooks hooks = Current();
  return hooks.readParams ? hooks.readParams(*this, params) : false;
}

void AutoStep::Write(const AutoStepParams& params) const {
  const AutoStepHooks hooks = Current();
  if (hooks.writeParams) hooks.writeParams(*this, params);
}

void ReloadAutoSteps() {
  const AutoStepHooks hooks = Current();
  if (hooks.loadSteps) hooks.loadSteps();
}

platform::ui::Ref<platform::ui::SolidColorBrush> AutoResultBrush(int number) {
  const AutoStepHooks hooks = Current();
  return hooks.resultBrush ? hooks.resultBrush(number) : nullptr;
}

#include "shell/auto_steps.h"

#include <mutex>

namespace {

std::mutex& HooksMutex() {
  static auto* m = new std::mutex;
  return *m;
}
AutoStepHooks& Installed() {
  static auto* h = new AutoStepHooks;
  return *h;
}

}  // namespace

void SetAutoStepHooks(AutoStepHooks hooks) {
  std::lock_guard<std::mutex> lock(HooksMutex());
  Installed() = std::move(hooks);
}

AutoStepHooks GetAutoStepHooks() {
  std::lock_guard<std::mutex> lock(HooksMutex());
  return Installed();
}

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

template <class Params>
bool Read(const std::function<bool(const AutoStep&, Params&)>& hook, const AutoStep& step, Params& params) {
  return hook ? hook(step, params) : false;
}

template <class Params>
void Write(const std::function<void(const AutoStep&, const Params&)>& hook, const AutoStep& step,
           const Params& params) {
  if (hook) hook(step, params);
}

}  // namespace

void SetAutoStepHooks(AutoStepHooks hooks) {
  std::lock_guard<std::mutex> lock(HooksMutex());
  Installed() = std::move(hooks);
}

bool AutoStep::ReadRaParams(RaStepParams& params) const { return Read(Current().readRaParams, *this, params); }

void AutoStep::WriteRaParams(const RaStepParams& params) const { Write(Current().writeRaParams, *this, params); }

bool AutoStep::ReadPowerParams(PowerStepParams& params) const {
  return Read(Current().readPowerParams, *this, params);
}

void AutoStep::WritePowerParams(const PowerStepParams& params) const {
  Write(Current().writePowerParams, *this, params);
}

bool AutoStep::ReadLoopParams(LoopStepParams& params) const { return Read(Current().readLoopParams, *this, params); }

void AutoStep::WriteLoopParams(const LoopStepParams& params) const {
  Write(Current().writeLoopParams, *this, params);
}

void ReloadAutoSteps() {
  const AutoStepHooks hooks = Current();
  if (hooks.loadSteps) hooks.loadSteps();
}

platform::ui::Ref<platform::ui::SolidColorBrush> AutoResultBrush(int number) {
  const AutoStepHooks hooks = Current();
  return hooks.resultBrush ? hooks.resultBrush(number) : nullptr;
}

/*
 * Fills the two parameter hooks with lambdas that capture nothing and find the row through the
 * step's own ids; the other hooks stay untouched.
 */
#include "shell/auto_step_store.h"

#include "store/auto_step_params.h"

void ConnectAutoStepStore(AutoStepHooks& hooks) {
  hooks.readParams = [](const AutoStep& step, AutoStepParams& params) {
    store::ReadAutoStepParams(step.Id(), params);
    return true;
  };
  hooks.writeParams = [](const AutoStep& step, const AutoStepParams& params) {
    store::WriteAutoStepParams(step.Id(), step.AutoTestId(), params);
  };
}

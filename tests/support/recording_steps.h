// The auto-test step store as a page test records it: every read of the
// function's parameters gives `stored`, every write is kept in order and
// every reload of the AUTO menu's step list is counted.
#pragma once

#include <functional>
#include <vector>

#include "shell/auto_steps.h"

namespace testing_support {

// The hook members of each function's parameters.
template <class Params>
struct StepHooksOf;
template <>
struct StepHooksOf<RaStepParams> {
  static constexpr auto read = &AutoStepHooks::readRaParams;
  static constexpr auto write = &AutoStepHooks::writeRaParams;
};
template <>
struct StepHooksOf<PowerStepParams> {
  static constexpr auto read = &AutoStepHooks::readPowerParams;
  static constexpr auto write = &AutoStepHooks::writePowerParams;
};
template <>
struct StepHooksOf<LoopStepParams> {
  static constexpr auto read = &AutoStepHooks::readLoopParams;
  static constexpr auto write = &AutoStepHooks::writeLoopParams;
};

template <class Params>
struct RecordingSteps {
  Params stored{};
  std::vector<Params> written;
  int reloads = 0;

  // The hooks to install: the function's read and write and the reload.
  AutoStepHooks Hooks() {
    AutoStepHooks h;
    h.*StepHooksOf<Params>::read = [this](const AutoStep&, Params& out) {
      out = stored;
      return true;
    };
    h.*StepHooksOf<Params>::write = [this](const AutoStep&, const Params& p) { written.push_back(p); };
    h.loadSteps = [this] { ++reloads; };
    return h;
  }
};

}  // namespace testing_support

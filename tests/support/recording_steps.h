// The auto-test step store as a page test records it: every read of the
// function's parameters gives `stored`, every write is kept in order and
// every reload of the AUTO menu's step list is counted.
#pragma once

#include <functional>
#include <vector>

#include "shell/auto_steps.h"

namespace testing_support {

template <class Params>
struct RecordingSteps {
  Params stored{};
  std::vector<Params> written;
  int reloads = 0;

  // The hooks to install: the function's read and write and the reload.
  AutoStepHooks Hooks() {
    AutoStepHooks h;
    h.readParams = [this](const AutoStep&, AutoStepParams& out) {
      Params* params = out.Find<Params>();
      if (params == nullptr) return false;
      *params = stored;
      return true;
    };
    h.writeParams = [this](const AutoStep&, const AutoStepParams& in) {
      if (const Params* params = in.Find<Params>()) written.push_back(*params);
    };
    h.loadSteps = [this] { ++reloads; };
    return h;
  }
};

}  // namespace testing_support

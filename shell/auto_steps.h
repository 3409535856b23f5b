// The auto-test step store as the measurement pages see it. A page loads a
// stored step's parameters into itself, writes an edited page back into the
// step and fills the rows of the step-result view; the store itself and the
// AUTO menu belong to the auto-test library, which installs these hooks.
// Without them a page reads "no stored step": nothing is applied, nothing is
// written, nothing is reloaded, and the rest of the page's operation runs.
//
// Threads: installed at start-up; the hooks run on the caller's thread (the
// UI thread for every step operation).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/element.h"

// A loaded step, owned by the auto-test library; pages only hand it back.
class AutoStepRef {
 public:
  virtual ~AutoStepRef() = default;
};

// One row of the step-result view, as the view hands it to the step's page.
struct AutoResultRow {
  std::array<platform::ui::Ref<platform::ui::Run>, 6> parameterRuns;
  std::array<platform::ui::Ref<platform::ui::Run>, 2> resultRuns;
  std::array<platform::ui::Ref<platform::ui::Image>, 4> icons;
  bool hasResult = false;
  std::u16string resultText;
  int state = 4;  // 0 to 3 pick the brush or font size and the icon; 4 nothing
};

// The parameters of an earth resistance step.
struct RaStepParams {
  int nominalCurrent = 0;  // "I del N": index 0-6
  float limit = 0.0f;
  int limitPreset = 0;
};

// The parameters of a power step.
struct PowerStepParams {
  int mode = 0;
  int timeSeconds = 0;
  int polarity = 0;
  float limit = 0.0f;
  int limitPreset = 0;
  int timePreset = 0;
};

struct AutoStepHooks {
  std::function<bool(const AutoStepRef& step, RaStepParams* out)> readRaParams;
  std::function<void(AutoStepRef& step, const RaStepParams& params)> writeRaParams;
  std::function<bool(const AutoStepRef& step, PowerStepParams* out)> readPowerParams;
  std::function<void(AutoStepRef& step, const PowerStepParams& params)> writePowerParams;
  // The AUTO menu reloads its step list.
  std::function<void()> loadSteps;
  // The result view's shared brushes 1 to 3.
  std::function<platform::ui::Ref<platform::ui::SolidColorBrush>(int number)> resultBrush;
};

// Installs (replaces) the hooks; empty hooks remove them. Any thread.
void SetAutoStepHooks(AutoStepHooks hooks);
// A copy of the installed hooks (empty members when none).
AutoStepHooks GetAutoStepHooks();

// The auto-test step store as the measurement pages see it. A page loads a
// stored step's parameters into itself, writes an edited page back into the
// step, has the AUTO menu reload its step list and fills the rows of the
// step-result view. The store itself and the AUTO menu belong to the
// auto-test library, which installs the hooks (SetAutoStepHooks).
//
// Without installed hooks a page reads "no stored step": nothing is read
// (false, the caller's values stay), nothing is written, nothing is
// reloaded, and the rest of the page's operation runs.
//
// Threads: installed at start-up, removed by ResetProgramState; every call
// is safe from any thread and runs the hook on the caller's thread (the UI
// thread for every step operation).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/element.h"
#include "shell/page_ids.h"
#include "store/auto_step_params.h"

// One step row of an auto test: its ID, its TYPE (the page id of its
// function) and the ID of its test. The page keeps the step it was handed
// and passes it back to the store through the read and write operations;
// each goes to the installed hooks.
class AutoStep {
 public:
  AutoStep() = default;
  AutoStep(int id, PageId type, int autoTestId) : id_(id), type_(type), autoTestId_(autoTestId) {}

  int Id() const { return id_; }
  PageId Type() const { return type_; }
  int AutoTestId() const { return autoTestId_; }

  // Each read is false without a stored step (the parameters keep the
  // caller's values); each write does nothing without one.
  bool Read(AutoStepParams& params) const;
  void Write(const AutoStepParams& params) const;

  // One function's parameter set through Read and Write.
  template <AutoStepParameterSet Params>
  bool ReadParams(Params& params) const {
    AutoStepParams held{params};
    if (!Read(held)) return false;
    params = held.Get<Params>();
    return true;
  }
  template <AutoStepParameterSet Params>
  void WriteParams(const Params& params) const {
    Write(AutoStepParams{params});
  }

 private:
  int id_ = 0;
  PageId type_ = kBootScreenPage;
  int autoTestId_ = 0;
};

// The step a page was handed to load, kept until the page writes the edited
// step back. Kept and taken on the UI thread; read from any thread.
class KeptAutoStep {
 public:
  void Keep(std::shared_ptr<AutoStep> step) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = std::move(step);
  }
  std::shared_ptr<AutoStep> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return step_;
  }
  // The step, released by the page.
  std::shared_ptr<AutoStep> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(step_);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AutoStep> step_;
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

// What the auto-test library installs. A read fills the parameters and
// returns true when the step is stored.
struct AutoStepHooks {
  // The step's row read into the parameter set the caller holds (its values
  // are the caller's presets), and the set held written to the row.
  std::function<bool(const AutoStep& step, AutoStepParams& params)> readParams;
  std::function<void(const AutoStep& step, const AutoStepParams& params)> writeParams;
  // AUTOMenu::LoadSteps: the AUTO menu reloads its step list.
  std::function<void()> loadSteps;
  // The result view's shared brushes 1 to 3.
  std::function<platform::ui::Ref<platform::ui::SolidColorBrush>(int number)> resultBrush;
};

// Installs (replaces) the hooks; empty hooks remove them.
void SetAutoStepHooks(AutoStepHooks hooks);

// AUTOMenu::LoadSteps; nothing without installed hooks.
void ReloadAutoSteps();
// The result view's shared brush 1 to 3; empty without installed hooks.
platform::ui::Ref<platform::ui::SolidColorBrush> AutoResultBrush(int number);

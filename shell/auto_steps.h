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
#include <string>

#include "platform/ui/element.h"

// The parameters of an earth resistance step (TYPE 10).
struct RaStepParams {
  int nominalCurrent = 0;  // "I del N": index 0-6
  float limit = 0.0f;      // "LIMITA": the value of that index's limit control
  int limitPreset = 0;     // "LIMITA butt"
};

// The parameters of a power step (TYPE 5).
struct PowerStepParams {
  int mode = 0;            // "MODE"
  int timeSeconds = 0;     // "TIMER VALUE"
  int polarity = 0;        // "POLARITETA"
  float limit = 0.0f;      // "LIM"
  int limitPreset = 0;     // "SEL LIM BUTT"
  int timePreset = 0;      // "SEL TIMER BUTT"
};

// A loop step's parameters (TYPE 9), by their stored names. -1 stands for a
// parameter the step does not hold; the reader leaves such members as the
// caller set them.
struct LoopStepParams {
  int mode = -1;                  // "MODE"
  int limitType = -1;             // "LIMIT"
  float breakingCapacity = -1;    // "I B" (limit type 1)
  int breakingPreset = -1;        // "I B BUTT"
  int device = -1;                // "PROTECTION TYPE" (limit types 2-4)
  float nominalCurrent = -1;      // "I NOMINAL"
  int nominalPreset = -1;         // "I NOMINAL BUTT"
  int material = -1;              // "Conductor" (limit type 2)
  int insulation = -1;            // "Material"
  float section = -1;             // "section"
  int sectionPreset = -1;         // "sectionButtonInt"
  float conductorCount = -1;      // "NumberOfConductors"
  int conductorPreset = -1;       // "NumberOfConductorsButtonInt"
  float disconnectionTime = -1;   // "T set" (limit types 3 and 4)
};

// One step row of an auto test: its ID, its TYPE (the page id of its
// function) and the ID of its test. The page keeps the step it was handed
// and passes it back to the store through the read and write operations;
// each goes to the installed hooks.
class AutoStep {
 public:
  AutoStep() = default;
  AutoStep(int id, int type, int autoTestId) : id_(id), type_(type), autoTestId_(autoTestId) {}

  int Id() const { return id_; }
  int Type() const { return type_; }
  int AutoTestId() const { return autoTestId_; }

  // Each read is false without a stored step (the parameters keep the
  // caller's values); each write does nothing without one.
  bool ReadRaParams(RaStepParams& params) const;
  void WriteRaParams(const RaStepParams& params) const;
  bool ReadPowerParams(PowerStepParams& params) const;
  void WritePowerParams(const PowerStepParams& params) const;
  bool ReadLoopParams(LoopStepParams& params) const;
  void WriteLoopParams(const LoopStepParams& params) const;

 private:
  int id_ = 0;
  int type_ = 0;
  int autoTestId_ = 0;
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
  std::function<bool(const AutoStep& step, RaStepParams& params)> readRaParams;
  std::function<void(const AutoStep& step, const RaStepParams& params)> writeRaParams;
  std::function<bool(const AutoStep& step, PowerStepParams& params)> readPowerParams;
  std::function<void(const AutoStep& step, const PowerStepParams& params)> writePowerParams;
  std::function<bool(const AutoStep& step, LoopStepParams& params)> readLoopParams;
  std::function<void(const AutoStep& step, const LoopStepParams& params)> writeLoopParams;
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

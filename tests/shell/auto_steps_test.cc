// The auto-test step seam: unset it reads as "no stored step"; installed it
// hands a step's parameters through both ways, to the step it was asked for.
#include "shell/program_reset.h"
#include "shell/auto_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/earth/ra_step_params.h"
#include "measure/loop/zline_step_params.h"
#include "measure/power/power_step_params.h"
#include "measure/visual/visual_step_params.h"
#include "shell/program_flags.h"
#include "measure/loop/zline_function.h"
#include "measure/earth/ra_function.h"
#include "measure/power/power_function.h"
#include "measure/visual/visual_function.h"

namespace {

// With no hooks installed, every kind of parameter set must come back as the caller filled it,
// with false as the answer, and the result brush is null.
TEST(AutoStepSeam, UnsetReadsNothingWritesNothingAndReloadsNothing) {
  ResetProgramState();
  const AutoStep step(3, kLoopPage, 1);
  LoopStepParams params;
  params.mode = 12;
  EXPECT_FALSE(step.ReadParams(params));
  EXPECT_EQ(params.mode, 12) << "the caller's defaults stay";
  EXPECT_EQ(params.disconnectionTime, -1.0f);
  step.WriteParams(params);
  // Here the caller's own value is the 4, which must survive the failed read. A page can thus fill
  // in its defaults first and ignore the answer.
  RaStepParams ra{4, 10.0f, 1};
  EXPECT_FALSE(step.ReadParams(ra));
  EXPECT_EQ(ra.nominalCurrent, 4);
  PowerStepParams power;
  power.mode = 1;
  EXPECT_FALSE(step.ReadParams(power));
  EXPECT_EQ(power.mode, 1);
  ReloadAutoSteps();
  EXPECT_EQ(AutoResultBrush(1), nullptr);
}

// One pair of hooks serves all functions, so the callback must find out which parameter set it was
// handed before it fills anything in.
TEST(AutoStepSeam, InstalledSeamCarriesTheLoopStep) {
  ResetProgramState();
  LoopStepParams stored;
  int written = -1;
  int reloads = 0;
  AutoStepHooks hooks;
  hooks.readParams = [](const AutoStep& step, AutoStepParams& params) {
    // Find gives null when the set belongs to another function. Checking it together with the step
    // id makes the read fail for a wrong step as well as for a wrong kind.
    auto* p = params.Find<LoopStepParams>();
    if (step.Id() != 7 || p == nullptr) return false;
    p->mode = 13;
    p->limitType = 3;
    p->device = 4;
    p->nominalCurrent = 16.0f;
    p->disconnectionTime = 2.0f;
    return true;
  };
  hooks.writeParams = [&](const AutoStep& step, const AutoStepParams& params) {
    written = step.Id();
    // Get is used without a check because this test writes loop parameters only.
    stored = params.Get<LoopStepParams>();
  };
  hooks.loadSteps = [&] { ++reloads; };
  SetAutoStepHooks(hooks);

  const AutoStep step7(7, kLoopPage, 2);
  LoopStepParams read;
  ASSERT_TRUE(step7.ReadParams(read));
  EXPECT_EQ(read.mode, 13);
  EXPECT_EQ(read.limitType, 3);
  EXPECT_EQ(read.material, -1) << "a parameter the step lacks stays absent";
  // A step with another id takes the same hook and is refused there. The values in read are still
  // those of step 7, and they are what the write below hands over.
  EXPECT_FALSE(AutoStep(8, kLoopPage, 2).ReadParams(read));
  step7.WriteParams(read);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(stored.nominalCurrent, 16.0f);
  ReloadAutoSteps();
  EXPECT_EQ(reloads, 1);

  // The reset also protects the hooks' captures, which refer to locals that end with this test.
  ResetProgramState();
  EXPECT_FALSE(step7.ReadParams(read)) << "the reset removes the seam";
}

// The store tells the functions apart by the parameter set the page hands it:
// each read and write names its function's parameters and nothing else.
TEST(AutoStepSeam, EachFunctionHandsItsOwnParameters) {
  ResetProgramState();
  std::vector<std::string> calls;
  AutoStepHooks hooks;
  hooks.readParams = [&](const AutoStep& s, AutoStepParams& p) {
    // Each entry holds the direction, the number of the parameter type and the step id, so "read
    // 10 4" is a read of the earth parameters for step 4.
    calls.push_back("read " + std::to_string(AutoStepParamsType(p)) + " " + std::to_string(s.Id()));
    // Each value is set only if the set is of its kind. The two reads below therefore change one
    // field each, and a mixed-up set would leave its field unset.
    if (auto* ra = p.Find<RaStepParams>()) ra->nominalCurrent = 6;
    if (auto* power = p.Find<PowerStepParams>()) power->timeSeconds = 90;
    return true;
  };
  hooks.writeParams = [&](const AutoStep& s, const AutoStepParams& p) {
    calls.push_back("write " + std::to_string(AutoStepParamsType(p)) + " " + std::to_string(s.Id()));
  };
  SetAutoStepHooks(hooks);

  const AutoStep ra(4, kRaPage, 1), power(5, kPowerPage, 1), visual(6, kVisualInspectionPage, 1);
  RaStepParams raParams;
  PowerStepParams powerParams;
  ASSERT_TRUE(ra.ReadParams(raParams));
  ASSERT_TRUE(power.ReadParams(powerParams));
  EXPECT_EQ(raParams.nominalCurrent, 6);
  EXPECT_EQ(powerParams.timeSeconds, 90);
  ra.WriteParams(raParams);
  power.WriteParams(powerParams);
  visual.WriteParams(VisualInspStepParams{u"door"});
  // The visual step is written without being read first, so it adds only "write 50 6" at the end.
  // Comparing the whole list also rules out extra calls.
  EXPECT_EQ(calls, (std::vector<std::string>{"read 10 4", "read 5 5", "write 10 4", "write 5 5", "write 50 6"}));
  // The hooks refer to calls and must not outlive it.
  ResetProgramState();
}

}  // namespace

// The auto-test step seam: unset it reads as "no stored step"; installed it
// hands a step's parameters through both ways, to the step it was asked for.
#include "shell/auto_steps.h"

#include <gtest/gtest.h>

#include "shell/program_flags.h"

namespace {

TEST(AutoStepSeam, UnsetReadsNothingWritesNothingAndReloadsNothing) {
  ResetProgramState();
  const AutoStep step(3, 9, 1);
  LoopStepParams params;
  params.mode = 12;
  EXPECT_FALSE(step.ReadLoopParams(params));
  EXPECT_EQ(params.mode, 12) << "the caller's defaults stay";
  EXPECT_EQ(params.disconnectionTime, -1.0f);
  step.WriteLoopParams(params);
  RaStepParams ra{4, 10.0f, 1};
  EXPECT_FALSE(step.ReadRaParams(ra));
  EXPECT_EQ(ra.nominalCurrent, 4);
  PowerStepParams power;
  power.mode = 1;
  EXPECT_FALSE(step.ReadPowerParams(power));
  EXPECT_EQ(power.mode, 1);
  ReloadAutoSteps();
  EXPECT_EQ(AutoResultBrush(1), nullptr);
}

TEST(AutoStepSeam, InstalledSeamCarriesTheLoopStep) {
  ResetProgramState();
  LoopStepParams stored;
  int written = -1;
  int reloads = 0;
  AutoStepHooks hooks;
  hooks.readLoopParams = [](const AutoStep& step, LoopStepParams& p) {
    if (step.Id() != 7) return false;
    p.mode = 13;
    p.limitType = 3;
    p.device = 4;
    p.nominalCurrent = 16.0f;
    p.disconnectionTime = 2.0f;
    return true;
  };
  hooks.writeLoopParams = [&](const AutoStep& step, const LoopStepParams& p) {
    written = step.Id();
    stored = p;
  };
  hooks.loadSteps = [&] { ++reloads; };
  SetAutoStepHooks(hooks);

  const AutoStep step7(7, 9, 2);
  LoopStepParams read;
  ASSERT_TRUE(step7.ReadLoopParams(read));
  EXPECT_EQ(read.mode, 13);
  EXPECT_EQ(read.limitType, 3);
  EXPECT_EQ(read.material, -1) << "a parameter the step lacks stays absent";
  EXPECT_FALSE(AutoStep(8, 9, 2).ReadLoopParams(read));
  step7.WriteLoopParams(read);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(stored.nominalCurrent, 16.0f);
  ReloadAutoSteps();
  EXPECT_EQ(reloads, 1);

  ResetProgramState();
  EXPECT_FALSE(step7.ReadLoopParams(read)) << "the reset removes the seam";
}

TEST(AutoStepSeam, EachFunctionReachesItsOwnHooks) {
  ResetProgramState();
  std::vector<std::string> calls;
  AutoStepHooks hooks;
  hooks.readRaParams = [&](const AutoStep& s, RaStepParams& p) {
    calls.push_back("read ra " + std::to_string(s.Id()));
    p.nominalCurrent = 6;
    return true;
  };
  hooks.writeRaParams = [&](const AutoStep& s, const RaStepParams& p) {
    calls.push_back("write ra " + std::to_string(s.Id()) + " " + std::to_string(p.nominalCurrent));
  };
  hooks.readPowerParams = [&](const AutoStep& s, PowerStepParams& p) {
    calls.push_back("read power " + std::to_string(s.Id()));
    p.timeSeconds = 90;
    return true;
  };
  hooks.writePowerParams = [&](const AutoStep& s, const PowerStepParams& p) {
    calls.push_back("write power " + std::to_string(s.Id()) + " " + std::to_string(p.timeSeconds));
  };
  SetAutoStepHooks(hooks);

  const AutoStep ra(4, 10, 1), power(5, 5, 1);
  RaStepParams raParams;
  PowerStepParams powerParams;
  ASSERT_TRUE(ra.ReadRaParams(raParams));
  ASSERT_TRUE(power.ReadPowerParams(powerParams));
  ra.WriteRaParams(raParams);
  power.WritePowerParams(powerParams);
  LoopStepParams loop;
  EXPECT_FALSE(ra.ReadLoopParams(loop)) << "no loop hooks are installed";
  EXPECT_EQ(calls, (std::vector<std::string>{"read ra 4", "read power 5", "write ra 4 6", "write power 5 90"}));
  ResetProgramState();
}

}  // namespace

// The auto-test step seam: unset it reads as "no stored step"; installed it
// hands the loop step's parameters through both ways.
#include "shell/auto_step_seam.h"

#include <gtest/gtest.h>

#include "shell/program_flags.h"

namespace {

// With no seam installed a read returns false and leaves the caller's struct alone: mode keeps its
// 12 and the disconnection time its default of -1. The write and the reload only have to return.
TEST(AutoStepSeam, UnsetReadsNothingWritesNothingAndReloadsNothing) {
  ResetProgramState();
  LoopStepParams params;
  params.mode = 12;
  EXPECT_FALSE(ReadLoopStepParams(3, params));
  EXPECT_EQ(params.mode, 12) << "the caller's defaults stay";
  EXPECT_EQ(params.disconnectionTime, -1.0f);
  WriteLoopStepParams(3, params);
  ReloadAutoSteps();
}

TEST(AutoStepSeam, InstalledSeamCarriesTheLoopStep) {
  ResetProgramState();
  LoopStepParams stored;
  int written = -1;
  int reloads = 0;
  AutoStepSeam seam;
  seam.readLoopParams = [](int stepId, LoopStepParams& p) {
    if (stepId != 7) return false;
    p.mode = 13;
    p.limitType = 3;
    p.device = 4;
    p.nominalCurrent = 16.0f;
    p.disconnectionTime = 2.0f;
    return true;
  };
  seam.writeLoopParams = [&](int stepId, const LoopStepParams& p) {
    written = stepId;
    stored = p;
  };
  seam.loadSteps = [&] { ++reloads; };
  SetAutoStepSeam(seam);

  LoopStepParams read;
  ASSERT_TRUE(ReadLoopStepParams(7, read));
  EXPECT_EQ(read.mode, 13);
  EXPECT_EQ(read.limitType, 3);
  EXPECT_EQ(read.material, -1) << "a parameter the step lacks stays absent";
  EXPECT_FALSE(ReadLoopStepParams(8, read));
  // The failed read of step 8 left the values of step 7 in place, so 16.0 goes out again here.
  WriteLoopStepParams(7, read);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(stored.nominalCurrent, 16.0f);
  ReloadAutoSteps();
  EXPECT_EQ(reloads, 1);

  // The callbacks refer to locals of this test, so the seam must be gone before they are.
  ResetProgramState();
  EXPECT_FALSE(ReadLoopStepParams(7, read)) << "the reset removes the seam";
}

}  // namespace

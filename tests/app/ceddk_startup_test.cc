// The CEDDK start-up's volume step: the last step of the main page start-up,
// which runs even when the start-up fails at its first step.
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/core/hardware.h"
#include "platform/sound/sound.h"
#include "tests/support/temp_root.h"

namespace {

class FailedStartupTest : public testing_support::TempRootTest {
 protected:
  void TearDown() override { platform::SetCeddkHardware(false); }
};

TEST_F(FailedStartupTest, OnlyTheCeddkBuildSetsItsVolumeWhenTheFirstStepFails) {
  constexpr std::uint32_t kBefore = 0x12345678;
  for (bool ceddk : {false, true}) {
    SCOPED_TRACE(ceddk ? "CEDDK" : "Q57");
    platform::SetCeddkHardware(ceddk);
    platform::SetWaveVolume(kBefore);
    App app;
    // No host window exists, so the first step fails.
    EXPECT_TRUE(platform::Failed(app.OnStartup()));
    EXPECT_EQ(platform::GetWaveVolume(), ceddk ? 0xF850F850u : kBefore);
  }
}

}  // namespace

// The step seam connected to the step store: a page's write lands in its
// step's row, its read comes back from that row.
#include "shell/program_reset.h"
#include "shell/auto_step_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "measure/loop/zline_step_params.h"
#include "platform/core/text.h"
#include "shell/program_flags.h"
#include "store/auto_step_row.h"
#include "store/database.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "measure/loop/zline_function.h"

namespace {

// Runs the step hooks against a real results database in a temporary folder, so both the stored
// columns and the values read back can be checked.
class AutoStepStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is made before the database is started.
    std::filesystem::create_directories(root_.path() + "/FlashDisk/Melkaris");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ResetProgramState();
    AutoStepHooks hooks;
    // The connection fills in a set of hooks, which take effect only once they are installed. The
    // reset comes first because it would remove them again.
    ConnectAutoStepStore(hooks);
    SetAutoStepHooks(hooks);
  }
  void TearDown() override {
    // The hooks go before the database closes, so no step call can reach a closed store.
    ResetProgramState();
    CloseResultsDatabase();
  }

  testing_support::TempRoot root_;
};

TEST_F(AutoStepStoreTest, PageWritesAndReadsItsStepRow) {
  store::AutoStep row;
  ASSERT_TRUE(row.Insert(9, 4));
  // The step carries the id the insert gave its row; that id ties the page's parameters to this
  // row.
  const AutoStep step(row.GetId(), kLoopPage, 4);

  LoopStepParams written;
  written.mode = 2;
  written.limitType = 3;
  written.device = 1;
  written.nominalCurrent = 6.5f;
  written.nominalPreset = 2;
  written.disconnectionTime = 2.0f;
  step.WriteParams(written);
  // The second integer parameter holds the limit type under the name LIMIT, the fourth float holds
  // the disconnection time, and the write sets LAST_EDIT.
  EXPECT_EQ(testing_support::Rows(platform::Format(
                "SELECT I_PARAM2_NAME, I_PARAM2_VALUE, F_PARAM4_VALUE, LAST_EDIT FROM AUTOStep WHERE ID = %d",
                row.GetId())),
            std::vector<std::string>{"LIMIT|3.0|2.0|1"});

  LoopStepParams read;
  ASSERT_TRUE(step.ReadParams(read));
  EXPECT_EQ(read.mode, 2);
  EXPECT_EQ(read.limitType, 3);
  EXPECT_EQ(read.device, 1);
  // The written 6.5 comes back as 6.0, so this value does not survive the round trip unchanged.
  EXPECT_FLOAT_EQ(read.nominalCurrent, 6.0f);
  EXPECT_FLOAT_EQ(read.disconnectionTime, 2.0f);
  EXPECT_EQ(read.material, -1) << "not held for limit type 3";

  // A step without a row reads the absent values of what is always read.
  const AutoStep missing(row.GetId() + 100, kLoopPage, 4);
  LoopStepParams none;
  // The read reports success even without a row, so a caller has to recognise the absent values
  // -999 and -1 itself.
  ASSERT_TRUE(missing.ReadParams(none));
  EXPECT_EQ(none.mode, -999);
  EXPECT_EQ(none.limitType, -999);
  EXPECT_EQ(none.device, -1);
}

}  // namespace

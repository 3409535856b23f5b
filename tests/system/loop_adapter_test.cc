// The loop adapter's port in the real program: with a calibration disk in,
// the port's arrival opens the USB calibration pass-through between the PC on
// the adapter's port and the measurement board, through the program's own
// loop adapter link.
#include <filesystem>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "sim/common/pty_peer.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class LoopAdapterPortTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    sim::board::Scenario scenario = sim::board::DefaultScenario();
    std::string error;
    ASSERT_TRUE(sim::board::ParseScenario("on CAL 1\n  send CAL 1 OK\\r\\n\n", &scenario, &error)) << error;
    board_ = std::make_unique<sim::board::BoardSim>(scenario);
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  }

  void TearDown() override {
    kalvor_.QuitExpectingZero();
    pc_.Close();
    board_->Stop();
  }

  bool ScreenShows(const std::string& text) {
    for (const auto& line : kalvor_.Show()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<sim::board::BoardSim> board_;
  sim::PtyPeer pc_;
  KalvorProcess kalvor_{root_};
};

TEST_F(LoopAdapterPortTest, CalibrationPassThroughRunsOverTheAdapterPort) {
  temp_.Write("USB HD/usbcalib.a", "");
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return ScreenShows("USB CALIB ENABLED"); }, 15000))
      << "the calibration marker's message never showed";

  // The PC's cable arrives on the adapter's port while the program runs.
  std::string error;
  ASSERT_TRUE(pc_.Open("COM6", &error)) << error;
  // The program opens the port on the arrival; text sent before that is
  // discarded by the open, so the PC repeats until the board has it.
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        pc_.Write("\nCAL 1\n");
        return board_->WaitForLine("CAL 1", 500);
      },
      15000))
      << "the PC's text never reached the board through the adapter's port";
  EXPECT_EQ(pc_.ReadUntil('\n', 5000), "CAL 1 OK\r\n") << "the board's answer never reached the PC";
  for (const std::string& line : board_->Received()) {
    if (line.rfind("CAL", 0) == 0) { EXPECT_EQ(line, "CAL 1"); }
  }
}

}  // namespace
}  // namespace system_test

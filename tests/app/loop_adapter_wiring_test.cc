// The program's loop adapter link as start-up wires it: the shell's arrival
// of the adapter's port begins the link's measurement cycle, or in the USB
// calibration mode opens the port for the pass-through (115200 baud, LF as
// the event character); the removal ends the adapter mode.
#include <gtest/gtest.h>

#include "shell/program_reset.h"
#include "app/loop_adapter.h"
#include "platform/core/clock.h"
#include "shell/host_window.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "sim/common/pty_peer.h"
#include "tests/support/temp_root.h"

namespace {

class LoopAdapterWiringTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    instrument::LoopAdapterPresent = false;
    link_ = &StartLoopAdapterLink();
    std::string error;
    ASSERT_TRUE(adapter_.Open("COM6", &error)) << error;
  }
  void TearDown() override {
    link_->Shutdown();
    UsbCalibMode = false;
    instrument::LoopAdapterPresent = false;
    ResetProgramState();
    adapter_.Close();
  }
  instrument::LoopAdapterLink* link_ = nullptr;
  sim::PtyPeer adapter_;
};

TEST_F(LoopAdapterWiringTest, ArrivalBeginsTheCycleAndRemovalEndsTheAdapterMode) {
  platform::VirtualClock clock;  // the connect check stays pending
  EXPECT_EQ(instrument::GetLoopAdapterLink(), link_);
  OnLoopAdapterArrival();
  EXPECT_TRUE(instrument::LoopAdapterPresent);
  EXPECT_TRUE(link_->AdapterModeOn());
  EXPECT_TRUE(link_->CycleUnderWay()) << "the arrival armed no connect check";
  EXPECT_FALSE(link_->Port().IsOpen()) << "the port opens only when the loop page asks for the voltage";

  OnDeviceChange(false, platform::ui::DBT_DEVTYP_PORT, u"COM6:");
  EXPECT_FALSE(instrument::LoopAdapterPresent);
  EXPECT_FALSE(link_->AdapterModeOn());
}

TEST_F(LoopAdapterWiringTest, ArrivalInCalibrationOpensThePassThrough) {
  UsbCalibMode = true;
  OnLoopAdapterArrival();
  ASSERT_TRUE(link_->Port().IsOpen()) << "the calibration arrival did not open the adapter's port";
  EXPECT_EQ(link_->Port().GetBaudRate(), 115200);
  EXPECT_EQ(link_->Port().GetEventChar(), '\n');
  EXPECT_EQ(link_->Port().GetEventMask(), static_cast<long>(platform::SerialPort::EV_RXFLAG));
  EXPECT_FALSE(link_->AdapterModeOn()) << "the pass-through is no adapter measurement";
}

}  // namespace

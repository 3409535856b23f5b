// Devices and keys reaching the real program: USB disks, keyboards and the
// loop adapter's port plugged in and out through dev/ entries, keys typed
// through the panel's `scan`, and the update offer of a disk, whose YES hands
// over to the updater and ends the program with code 1.
#include <sys/stat.h>

#include <filesystem>

#include "sim/board/board_sim.h"
#include "tests/support/bin_dir.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using testing_support::Count;

class NavigationTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  }

  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_->Stop();
  }

  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }
  // Waits until the debug log holds `what` at least `n` times.
  bool WaitForDebug(const std::string& what, std::size_t n, int timeoutMs = 10000) {
    return testing_support::WaitFor([&] { return Count(DebugLog(), what) >= n; }, timeoutMs);
  }
  bool ScreenShows(const std::string& text) {
    for (const auto& line : kalvor_.Show()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Panel(const std::string& command) { return PanelClient(root_).Command(command); }

  std::unique_ptr<sim::board::BoardSim> board_ = std::make_unique<sim::board::BoardSim>();
  KalvorProcess kalvor_{root_};
};

TEST_F(NavigationTest, ServiceDiskSwitchesTheModeAndItsRemovalReturnsToTheBootScreen) {
  temp_.Write("USB HD/service.a", "");
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return ScreenShows("SERVICE MODE ENABLED"); }, 15000))
      << "the service marker's message never showed";
  const int before = kalvor_.ShownPage();
  EXPECT_NE(before, 0);

  std::filesystem::remove(temp_ / "dev/DSK3");
  EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 0; }, 15000))
      << "removing the disk in the service mode did not return to the BootScreen";
  EXPECT_TRUE(WaitForDebug("BeepDisabled_\n", 1)) << "the removal made no sound";
}

TEST_F(NavigationTest, KeyboardAndAdapterArrivalsPlayTheGoodSound) {
  const std::size_t good = Count(DebugLog(), "BeepGoodResult_\n");
  temp_.Write("dev/KBD1", "");
  EXPECT_TRUE(WaitForDebug("BeepGoodResult_\n", good + 1)) << "the keyboard's arrival never sounded";
  temp_.Write("dev/COM6", "");
  EXPECT_TRUE(WaitForDebug("BeepGoodResult_\n", good + 2)) << "the adapter port's arrival never sounded";
}

TEST_F(NavigationTest, ScannedKeysAreRoutedOrSwallowed) {
  const std::size_t refused = Count(DebugLog(), "BeepDisabled_\n");
  // The start page takes no typed letters.
  ASSERT_EQ(Panel("scan 0x1C").back(), "ok");
  EXPECT_TRUE(WaitForDebug("BeepDisabled_\n", refused + 1)) << "a letter on a page without keyboard was not refused";

  // A barcode outside the select pages is swallowed, start and end included.
  ASSERT_EQ(Panel("scan 65 0x1C 0x32 85").back(), "ok");
  EXPECT_NE(DebugLog().find("START BARCODE\n"), std::string::npos);
  ASSERT_EQ(Panel("show").back(), "ok");
  EXPECT_EQ(Count(DebugLog(), "BeepDisabled_\n"), refused + 1) << "a swallowed scan made a sound";

  // Afterwards keys are routed again.
  ASSERT_EQ(Panel("scan 0x1C").back(), "ok");
  EXPECT_TRUE(WaitForDebug("BeepDisabled_\n", refused + 2));
}

TEST_F(NavigationTest, AcceptedUpdateStartsTheUpdaterAndEndsWithCode1) {
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.1");
  // A whole program stands in for the disk's updater (the program refuses
  // anything else): it notes the name it runs under in helper.log.
  std::filesystem::copy_file(testing_support::BinDir() + "/updater_test_helper",
                             temp_ / "USB HD/UPDATE/updaterQ57.a");
  ::chmod((temp_ / "USB HD/UPDATE/updaterQ57.a").c_str(), 0755);
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return ScreenShows("DO YOU WANT TO UPDATE"); }, 15000))
      << "the update offer never showed";

  Panel("click MessageYes");
  EXPECT_EQ(kalvor_.WaitForExit(20000), 1) << "accepting the update must end the program with code 1";
  EXPECT_TRUE(std::filesystem::exists(temp_ / "FlashDisk/Melkaris/UpdaterQ57.exe"));
  EXPECT_TRUE(testing_support::WaitFor([&] { return temp_.Read("helper.log") == "UpdaterQ57.exe image=no\n"; }))
      << "the copied updater never ran";
}

TEST_F(NavigationTest, FinishedUpdateIsNotOfferedAgain) {
  temp_.Write("USB HD/UPDATE/UPDATE.A", "YES 2.1");
  temp_.Write("USB HD/usbcalib.a", "");
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return ScreenShows("USB CALIB ENABLED"); }, 15000))
      << "the disk's markers were never read";
  EXPECT_FALSE(ScreenShows("DO YOU WANT TO UPDATE")) << "an installed update was offered again";
}

}  // namespace
}  // namespace system_test

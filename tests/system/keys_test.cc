// The front-panel keys of the real Kalvor program on the real GPIO file: the
// key object's start-up pins, the status LED, the indicator set-up, a held
// key, and the panel's `key NAME` reaching the key actions.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/board/board_sim.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using testing_support::Count;

using GpioWrite = testing_support::GpioLogLine;

class KalvorKeysTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    // The panel opens a moment before the key poll samples its first levels,
    // and a key already low then gives no press. The Bluetooth link pin tells
    // when the poll runs.
    SetPin(65, 1);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BLUE TOOTH CONNECTED\n") == 1; }, 5000))
        << "the key poll never reported the Bluetooth link";
  }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }

  std::vector<GpioWrite> GpioLog() const { return testing_support::ParseGpioLog(temp_.Read("dev/gpio.log")); }
  std::vector<GpioWrite> WritesOf(unsigned pin) const {
    std::vector<GpioWrite> out;
    for (const GpioWrite& w : GpioLog()) {
      if (w.pin == pin && w.what.rfind("dir", 0) != 0) out.push_back(w);
    }
    return out;
  }
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }
  // Sets a pin as a test fixture or a person at the device would.
  void SetPin(int pin, int level) const {
    int fd = ::open((root_ + "/dev/gpio").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << "dev/gpio is missing";
    char value = static_cast<char>(level);
    ASSERT_EQ(::pwrite(fd, &value, 1, pin), 1);
    ::close(fd);
  }
  std::vector<std::string> Key(const std::string& name) { return PanelClient(root_).Command("key " + name); }
  // Returns after a key poll that began after the call: the poll reports a
  // change of the Bluetooth link pin, so the pin is flipped and its report
  // awaited.
  void AwaitAPoll() {
    const std::size_t reports = Count(DebugLog(), "BLUE TOOTH ");
    bluetooth_ = 1 - bluetooth_;
    SetPin(65, bluetooth_);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BLUE TOOTH ") > reports; }, 5000))
        << "the key poll never reported the Bluetooth link's change";
  }
  int bluetooth_ = 1;  // the link pin's level as SetUp leaves it

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(KalvorKeysTest, StartUpSetsUpTheKeyPinsAndPulsesTheBoardReset) {
  const std::string debug = DebugLog();
  ASSERT_NE(debug.find("INIT HARDKEYS\n"), std::string::npos);
  EXPECT_LT(debug.find("INIT HARDKEYS\n"), debug.find("INIT HARDKEYS END\n"));

  std::vector<std::string> directions;
  for (const GpioWrite& w : GpioLog()) {
    if (w.what.rfind("dir", 0) == 0) {
      directions.push_back(std::to_string(w.pin) + (w.name.empty() ? "" : " " + w.name) + " " + w.what);
    }
  }
  // Set-up as the log shows it, each pin with a role by its name.
  const std::vector<std::string> expected = {
      "19 EXIT dir in",          "21 MENU dir in",         "23 RECALL dir in",       "25 FUNCTION dir in",
      "27 SAVE dir in",          "29 START dir in",        "31 dir in",              "37 dir in",
      "49 HV-SAFETY dir in",     "51 START2 dir in",       "53 SAVE2 dir in",        "65 BT-LINK dir in",
      "85 dir in",               "89 dir in",              "45 SPEAKER dir out",     "67 STATUS-LED dir out",
      "63 BT-RESET dir out",     "47 BOARD-RESET dir out", "127 BOARD-SELECT dir out", "55 HV-RUNNING dir out",
      "69 HV-IDLE dir out",      "133 INDICATOR2 dir out"};
  ASSERT_GE(directions.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(directions.begin(), directions.begin() + static_cast<long>(expected.size())),
            expected);

  const std::vector<GpioWrite> reset = WritesOf(47);
  ASSERT_EQ(reset.size(), 2u) << "GPIO 47 was not pulsed once";
  EXPECT_EQ(reset[0].what, "1");
  EXPECT_EQ(reset[1].what, "0");
  EXPECT_GE(reset[1].ms - reset[0].ms, 100) << "the board reset pulse is shorter than 100 ms";
  const std::vector<GpioWrite> select = WritesOf(127);
  ASSERT_FALSE(select.empty());
  EXPECT_EQ(select.front().what, "0");
  EXPECT_LE(select.front().ms, reset[0].ms) << "127 must be low before the reset pulse";

  // The indicators' start-up: indicator 2 (GPIO 133) off.
  const std::vector<GpioWrite> indicator = WritesOf(133);
  ASSERT_FALSE(indicator.empty());
  EXPECT_EQ(indicator.front().what, "0");

  // The board hears its greeting only after the pulse and the outputs'
  // set-up, which run beside the making of the pages.
  std::istringstream debugLines(temp_.Read("dev/debug.log"));
  std::uint64_t greeted = 0;
  for (std::string line; std::getline(debugLines, line);) {
    if (line.find(">01SA00::007") != std::string::npos) {
      greeted = std::stoull(line);
      break;
    }
  }
  ASSERT_NE(greeted, 0u) << "the board's selection frame was never sent";
  EXPECT_LE(reset[1].ms, greeted) << "the board was greeted before its reset pulse ended";
  EXPECT_LE(indicator.front().ms, greeted) << "the board was greeted before the outputs were set up";
}

TEST_F(KalvorKeysTest, StatusLedBlinksEvery500Ms) {
  ASSERT_TRUE(testing_support::WaitFor([&] { return WritesOf(67).size() >= 6; }, 10000))
      << "the status LED never blinked six times";
  const std::vector<GpioWrite> led = WritesOf(67);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_NE(led[i].what, led[i - 1].what) << "write " << i << " did not toggle";
  // A late tick is not made up for, so single gaps vary; five of them still
  // take about 2.5 s.
  EXPECT_GE(led[5].ms - led[0].ms, 2300) << "the LED toggles faster than every 500 ms";
}

TEST_F(KalvorKeysTest, AHeldKeyGivesOnePress) {
  ASSERT_EQ(kalvor_.ShownPage(), 1);
  SetPin(19, 0);  // EXIT held for well over ten polls
  ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "EXIT KEY PRESSED\n") >= 1; }, 5000))
      << "holding EXIT never reached the key action";
  for (int poll = 0; poll < 10; ++poll) ASSERT_NO_FATAL_FAILURE(AwaitAPoll());
  SetPin(19, 1);
  ASSERT_NO_FATAL_FAILURE(AwaitAPoll());
  EXPECT_EQ(Count(DebugLog(), "EXIT KEY PRESSED\n"), 1u);
}

TEST_F(KalvorKeysTest, PanelKeysDriveTheKeyActions) {
  ASSERT_EQ(kalvor_.ShownPage(), 1);

  ASSERT_EQ(Key("MENU").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 24; }, 5000))
      << "MENU never showed the main menu";
  EXPECT_EQ(Count(DebugLog(), "MENU KEY PRESSED\n"), 1u);

  // EXIT on the main menu: the refusal sound, and the BootScreen.
  ASSERT_EQ(Key("EXIT").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 0; }, 5000))
      << "EXIT on the main menu never showed the BootScreen";
  EXPECT_NE(DebugLog().find("EXIT KEY PRESSED\nBeepDisabled_\n"), std::string::npos);

  // The second SAVE input on the BootScreen: refused, nothing opens.
  const std::size_t refusals = Count(DebugLog(), "BeepDisabled_\n");
  ASSERT_EQ(Key("SAVE2").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BeepDisabled_\n") > refusals; }, 5000))
      << "SAVE2 on the BootScreen was not refused";
  EXPECT_EQ(kalvor_.ShownPage(), 0);
}

}  // namespace
}  // namespace system_test

// The CEDDK build's front panel on the real program: its start-up on the GPIO
// driver as dev/gpio.log shows it, the key poll behind the panel's keys, the
// Bluetooth link pin, a driver that will not open, and the same key
// sequences giving the same pages and board traffic on both builds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sim/board/board_sim.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using testing_support::Count;
using GpioWrite = testing_support::GpioLogLine;

// One device: its own root laid out for a hardware configuration, the board
// simulator on its COM1 and the program. Ends the program (which must end
// with 0) and the simulator when it goes.
class Device {
 public:
  explicit Device(std::string config) : config_(std::move(config)) {}
  ~Device() {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }

  void Start(const std::vector<std::string>& env = {}) {
    LayOutDevice(root_, config_);
    gpioLinesBefore_ = GpioLog().size();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start(config_ == "ceddk" ? "Kalvor-ceddk" : "Kalvor", env);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "the program never opened its panel; log:\n" << kalvor_.Log();
  }
  // Waits until the key poll runs: the panel opens a moment before its first
  // pass, and a key already low then gives no press.
  void WaitForKeyPoll() {
    SetPin(config_ == "ceddk" ? 94 : 65, 1);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BLUE TOOTH CONNECTED\n") == 1; }, 5000))
        << "the key poll never reported the Bluetooth link";
  }

  std::vector<GpioWrite> GpioLog() const { return testing_support::ParseGpioLog(temp_.Read("dev/gpio.log")); }
  // The program's lines: those written after the device was laid out.
  std::vector<GpioWrite> ProgramGpioLog() const {
    std::vector<GpioWrite> log = GpioLog();
    log.erase(log.begin(), log.begin() + static_cast<long>(std::min(gpioLinesBefore_, log.size())));
    return log;
  }
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }
  std::string Sounds() const { return temp_.Read("dev/sound.log"); }
  // `show` lists an element of this name (the last part of its path).
  bool Lists(const std::string& name) {
    for (const std::string& line : kalvor_.Show()) {
      const std::string path = line.substr(0, line.find(' '));
      if (path == name || (path.size() > name.size() && path.compare(path.size() - name.size() - 1,
                                                                      std::string::npos, "." + name) == 0)) {
        return true;
      }
    }
    return false;
  }
  // The volumes written, in order, as dev/sound.log records them.
  std::vector<std::string> Volumes() const {
    std::vector<std::string> out;
    for (const std::string& line : testing_support::LinesWithoutTimes(temp_.Read("dev/sound.log"))) {
      if (line.rfind("volume ", 0) == 0) out.push_back(line.substr(7));
    }
    return out;
  }
  void SetPin(int pin, int level) const {
    int fd = ::open((root_ + "/dev/gpio").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << "dev/gpio is missing";
    char value = static_cast<char>(level);
    ASSERT_EQ(::pwrite(fd, &value, 1, pin), 1);
    ::close(fd);
  }
  std::vector<std::string> Key(const std::string& name) const { return PanelClient(root_).Command("key " + name); }
  int CountLine(const std::string& line) const {
    int n = 0;
    for (const std::string& l : board_.Received()) n += l == line;
    return n;
  }

  KalvorProcess& Program() { return kalvor_; }
  sim::board::BoardSim& Board() { return board_; }

 private:
  std::string config_;
  testing_support::TempRoot temp_;
  std::string root_ = temp_.path();
  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
  std::size_t gpioLinesBefore_ = 0;
};

std::string Text(const GpioWrite& w) {
  return std::to_string(w.pin) + (w.name.empty() ? "" : " " + w.name) + " " + w.what;
}

class CeddkPanelTest : public testing::Test {
 protected:
  Device device_{"ceddk"};
};

TEST_F(CeddkPanelTest, StartUpDrivesThePinsThroughOneDriverInItsOrder) {
  ASSERT_NO_FATAL_FAILURE(device_.Start());
  const std::vector<GpioWrite> log = device_.ProgramGpioLog();
  const std::vector<std::string> expected = {
      // The key object's set-up.
      "29 SPEAKER 0", "24 EXIT dir in", "170 START dir in", "119 FUNCTION dir in", "28 RECALL dir in",
      "116 SAVE dir in", "26 MENU dir in", "152 HV-SAFETY dir in", "52 SAVE2 dir in", "117 START2 dir in",
      "118 dir in", "137 dir in", "97 dir out", "102 INDICATOR2 dir out", "176 BOARD-RESET dir out",
      "127 BOARD-SELECT dir out", "74 dir out", "94 BT-LINK dir in", "65 BT-RESET dir out", "127 BOARD-SELECT 0",
      "74 0", "176 BOARD-RESET 1", "176 BOARD-RESET 0",
      // The board select line once more, then the outputs.
      "127 BOARD-SELECT 0", "153 INDICATOR0 dir out", "55 INDICATOR1 dir out", "102 INDICATOR2 dir out",
      "55 INDICATOR1 1", "153 INDICATOR0 1", "102 INDICATOR2 0"};
  ASSERT_GE(log.size(), expected.size()) << "the start-up wrote too few pins";
  std::vector<std::string> first;
  for (std::size_t i = 0; i < expected.size(); ++i) first.push_back(Text(log[i]));
  EXPECT_EQ(first, expected);

  // Each step after its wait: 10 ms before and after the board select line,
  // 100 ms before and during the reset pulse.
  EXPECT_GE(log[19].ms - log[18].ms, 10u) << "no wait before the board select line";
  EXPECT_GE(log[20].ms - log[19].ms, 10u) << "no wait after the board select line";
  EXPECT_GE(log[21].ms - log[20].ms, 100u) << "no wait before the reset pulse";
  EXPECT_GE(log[22].ms - log[21].ms, 100u) << "the reset pulse is shorter than 100 ms";

  // No status-LED blink: by the time the panel opens the Q57 build has
  // blinked several times.
  for (const GpioWrite& w : log) EXPECT_NE(w.pin, 67u) << "the Q57 status LED was written: " << Text(w);

  const std::string debug = device_.DebugLog();
  EXPECT_EQ(Count(debug, "INIT HARDKEYS END\n"), 1u);
  EXPECT_EQ(Count(debug, "INIT HARDKEYS\n"), 0u) << "the Q57 set-up ran";
  EXPECT_EQ(Count(debug, "Failed to open the GPIO driver\n"), 0u);

  const std::vector<std::string> volumes = device_.Volumes();
  ASSERT_GE(volumes.size(), 2u);
  EXPECT_EQ(volumes[volumes.size() - 2], "0x0000FFFF") << "the page creation's volume";
  EXPECT_EQ(volumes.back(), "0xF850F850") << "both channels end at 97 %";

  // The driver stays open: the poll still reads the keys through it.
  ASSERT_NO_FATAL_FAILURE(device_.WaitForKeyPoll());
  ASSERT_EQ(device_.Key("MENU").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return device_.Program().ShownPage() == 24; }, 5000))
      << "MENU never showed the main menu";
}

TEST_F(CeddkPanelTest, TheBluetoothLinkPinIsReportedOncePerChange) {
  ASSERT_NO_FATAL_FAILURE(device_.Start());
  ASSERT_NO_FATAL_FAILURE(device_.WaitForKeyPoll());
  // A key's action follows later passes of the poll: once it has come, the
  // steady link pin has been read again and again.
  ASSERT_EQ(device_.Key("MENU").back(), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Count(device_.DebugLog(), "MENU KEY PRESSED\n") == 1; }, 5000));
  EXPECT_EQ(Count(device_.DebugLog(), "BLUE TOOTH CONNECTED\n"), 1u);

  device_.SetPin(94, 0);
  ASSERT_TRUE(testing_support::WaitFor([&] { return Count(device_.DebugLog(), "BLUE TOOTH DISCONNECTED\n") == 1; }, 5000))
      << "lowering pin 94 was never reported";
  ASSERT_EQ(device_.Key("EXIT").back(), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Count(device_.DebugLog(), "EXIT KEY PRESSED\n") == 1; }, 5000));
  const std::string debug = device_.DebugLog();
  EXPECT_EQ(Count(debug, "BLUE TOOTH DISCONNECTED\n"), 1u);
  EXPECT_EQ(Count(debug, "BLUE TOOTH CONNECTED\n"), 1u);
}

TEST_F(CeddkPanelTest, WithoutTheDriverTheProgramStartsWithoutKeys) {
  ASSERT_NO_FATAL_FAILURE(device_.Start({"KALVOR_GPIO_DRIVER=fail"}));
  EXPECT_EQ(device_.Program().ShownPage(), 1);
  const std::string debug = device_.DebugLog();
  EXPECT_EQ(Count(debug, "Failed to open the GPIO driver\n"), 1u);
  EXPECT_EQ(Count(debug, "INIT HARDKEYS END\n"), 0u);
  // The pin operations are called with no handle and change nothing.
  EXPECT_EQ(device_.ProgramGpioLog().size(), 0u) << "a pin was set up or driven without a driver";
  EXPECT_EQ(device_.Volumes().back(), "0xF850F850") << "the volume must end at 97 % without a driver as well";

  // No poll reads the keys: a key held far longer than a pass does nothing.
  device_.SetPin(94, 1);
  ASSERT_EQ(device_.Key("MENU").back(), "ok");
  ASSERT_EQ(device_.Key("EXIT").back(), "ok");
  EXPECT_EQ(device_.Program().ShownPage(), 1);
  EXPECT_EQ(Count(device_.DebugLog(), "MENU KEY PRESSED\n"), 0u);
  EXPECT_EQ(Count(device_.DebugLog(), "BLUE TOOTH"), 0u);
}

// One key of a sequence and what shows that it was taken.
struct KeyStep {
  const char* key;
  int page;                        // the page shown afterwards, or -1
  const char* frame;               // a line the board receives once more, or nullptr
  const char* debugLine = nullptr;  // a debug line written once more, or nullptr
  const char* element = nullptr;    // an element `show` lists afterwards, or nullptr
};

struct KeySequence {
  const char* name;
  std::vector<KeyStep> steps;
};

class KeySequenceTest : public testing::TestWithParam<KeySequence> {
 protected:
  struct Outcome {
    int page = -1;
    std::vector<std::string> frames;  // distinct board lines, in order of arrival
  };

  Outcome RunOn(const std::string& config) {
    Outcome out;
    Device device(config);
    device.Start();
    if (testing::Test::HasFatalFailure()) return out;
    device.WaitForKeyPoll();
    // Sounds are allowed (the start-up has settled) 2.5 s after the first page.
    EXPECT_TRUE(testing_support::WaitFor([&] { return Count(device.Sounds(), "rsult OK.wav") >= 1; }, 15000))
        << config << ": start-up never settled";
    for (const KeyStep& step : GetParam().steps) {
      const int before = step.frame ? device.CountLine(step.frame) : 0;
      const std::size_t linesBefore = step.debugLine ? Count(device.DebugLog(), step.debugLine) : 0;
      const bool taken = device.Program().PressKeyUntil(step.key, [&] {
        if (step.frame && device.CountLine(step.frame) <= before) return false;
        if (step.debugLine && Count(device.DebugLog(), step.debugLine) <= linesBefore) return false;
        if (step.element && !device.Lists(step.element)) return false;
        return step.page < 0 || device.Program().ShownPage() == step.page;
      });
      EXPECT_TRUE(taken) << config << ": " << step.key << " never led to page " << step.page
                         << (step.frame ? std::string(" with ") + step.frame : std::string());
    }
    out.page = device.Program().ShownPage();
    // The result reads of a run come as often as its length allows, so they
    // are left out.
    for (const std::string& line : device.Board().Received()) {
      if (line.rfind(">01R", 0) == 0) continue;
      if (std::find(out.frames.begin(), out.frames.end(), line) == out.frames.end()) out.frames.push_back(line);
    }
    return out;
  }
};

TEST_P(KeySequenceTest, EndsOnTheSamePageWithTheSameBoardTrafficOnBothBuilds) {
  const Outcome q57 = RunOn("q57");
  const Outcome ceddk = RunOn("ceddk");
  EXPECT_EQ(ceddk.page, q57.page);
  EXPECT_EQ(ceddk.frames, q57.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeySequenceTest,
    testing::Values(
        KeySequence{"StartRunsAndStopsTheTwoWireTest",
                    {{"START", 1, ">01S000::246"}, {"START", 1, ">01E000::232"}}},
        KeySequence{"SecondStartRunsAndStops", {{"START2", 1, ">01S000::246"}, {"START2", 1, ">01E000::232"}}},
        KeySequence{"SaveAfterARun", {{"START", 1, ">01S000::246"}, {"START", 1, ">01E000::232"}, {"SAVE", 13, nullptr}}},
        KeySequence{"SecondSaveAfterARun",
                    {{"START", 1, ">01S000::246"}, {"START", 1, ">01E000::232"}, {"SAVE2", 13, nullptr}}},
        KeySequence{"MenuThenExit", {{"MENU", 24, nullptr}, {"EXIT", 0, nullptr}}},
        KeySequence{"Recall", {{"RECALL", -1, nullptr, "RECALL KEY PRESSED\n"}}},
        KeySequence{"Function", {{"FUNCTION", -1, nullptr, nullptr, "ButtonRpe4Wire"}}}),
    [](const testing::TestParamInfo<KeySequence>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

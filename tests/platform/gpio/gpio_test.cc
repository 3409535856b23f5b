// The GPIO bank on dev/gpio and its log, through both interfaces, another
// process and the kalvor-gpio tool.
#include "platform/gpio/gpio.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

extern char** environ;

namespace {

using namespace platform;

using testing_support::WaitFor;

using LogLine = testing_support::GpioLogLine;

class GpioTest : public testing_support::TempRootTest {
 protected:
  // Each test starts with the driver that opens, and leaves the variable as
  // it found it.
  testing_support::ScopedEnv driver_{"KALVOR_GPIO_DRIVER", std::nullopt};

  std::vector<LogLine> Log() { return testing_support::ParseGpioLog(ReadFile(root_ + "/dev/gpio.log")); }

  std::string Bank() {
    std::ifstream in(root_ + "/dev/gpio", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs kalvor-gpio with arguments; returns its exit status, -1 when it
  // did not run.
  int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
    // The tool lands beside this test in the build's bin folder.
    std::string tool = testing_support::BinDir() + "/kalvor-gpio";
    std::string outFile = root_ + "/tool.out";
    std::vector<char*> argv{tool.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) {
      std::ifstream in(outFile);
      *out = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

};

TEST_F(GpioTest, NewBankHasEveryPinHigh) {
  ASSERT_TRUE(InitGPIOLib());
  EXPECT_EQ(Bank(), std::string(256, '\1'));
  EXPECT_EQ(GetPinLevel(0), 1);
  EXPECT_EQ(GetPinLevel(255), 1);
}

TEST_F(GpioTest, BothInterfacesShareTheBankAndTheLog) {
  ASSERT_TRUE(InitGPIOLib());
  EXPECT_TRUE(SetPinAltFn(45, -1, 1));
  EXPECT_TRUE(SetPinLevel(45, 0));
  GpioHandle h = GpioOpen();
  ASSERT_NE(h, kInvalidGpio);
  EXPECT_EQ(GpioRead(h, 45), 0);
  GpioSetDirection(h, 24, 1);
  GpioDriveLow(h, 24);
  EXPECT_EQ(GetPinLevel(24), 0);
  GpioDriveHigh(h, 24);
  EXPECT_EQ(GetPinLevel(24), 1);

  auto log = Log();
  ASSERT_EQ(log.size(), 5u);
  const std::pair<unsigned, const char*> expected[] = {
      {45, "dir out"}, {45, "0"}, {24, "dir in"}, {24, "0"}, {24, "1"}};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].pin, expected[i].first) << "line " << i;
    EXPECT_EQ(log[i].what, expected[i].second) << "line " << i;
  }
  // Pins outside the bank change nothing and never abort.
  EXPECT_FALSE(SetPinLevel(256, 0));
  EXPECT_EQ(GetPinLevel(1000), 0);
  GpioDriveLow(h, 256);
  EXPECT_EQ(Bank().size(), 256u);
}

TEST_F(GpioTest, ANamedPinCarriesItsNameInTheLog) {
  ASSERT_TRUE(InitGPIOLib());
  NameGpioPin(201, "STATUS LED");
  EXPECT_TRUE(SetPinAltFn(201, -1, 1));
  EXPECT_TRUE(SetPinLevel(201, 0));
  EXPECT_TRUE(SetPinLevel(202, 1));
  NameGpioPin(201, "");
  EXPECT_TRUE(SetPinLevel(201, 1));
  NameGpioPin(300, "OUTSIDE");  // outside the bank: ignored

  std::istringstream text(ReadFile(root_ + "/dev/gpio.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(lines, (std::vector<std::string>{"201 STATUS-LED dir out", "201 STATUS-LED 0", "202 1", "201 1"}));
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].name, "STATUS-LED");
  EXPECT_EQ(log[1].what, "0");
  EXPECT_EQ(log[2].name, "");
  EXPECT_EQ(log[2].what, "1");
}

TEST_F(GpioTest, TwoProcessesSeeEachOthersLevels) {
  ASSERT_TRUE(InitGPIOLib());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  testing_support::ChildGuard guard(child);
  if (child == 0) {
    // The key press, then wait for the program's answer on another pin.
    SetPinLevel(19, 0);
    bool answered = WaitFor([] { return GetPinLevel(45) == 0; }, 5000);
    _exit(answered ? 0 : 1);
  }
  EXPECT_TRUE(WaitFor([] { return GetPinLevel(19) == 0; }, 5000)) << "the other process's level never showed here";
  SetPinLevel(45, 0);
  int status = 0;
  ASSERT_EQ(guard.Wait(&status), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "this process's level never showed in the other";
}

TEST_F(GpioTest, ToolHoldsAPinForItsTimeAndTheLogShowsThePulse) {
  ASSERT_TRUE(SetPinLevel(47, 1));
  std::uint64_t start = HostMonotonicMs();
  ASSERT_EQ(RunTool({"hold", "47", "0", "100"}), 0) << "kalvor-gpio did not run";
  std::uint64_t end = HostMonotonicMs();
  EXPECT_EQ(GetPinLevel(47), 1) << "the pin was not restored after the pulse";

  auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  const LogLine& low = log[1];
  const LogLine& high = log[2];
  EXPECT_EQ(low.pin, 47u);
  EXPECT_EQ(low.what, "0");
  EXPECT_EQ(high.pin, 47u);
  EXPECT_EQ(high.what, "1");
  // The other process's times are on this process's monotonic clock.
  EXPECT_GE(low.ms, start);
  EXPECT_LE(high.ms, end);
  EXPECT_GE(high.ms - low.ms, 100u) << "the pulse was shorter than asked";

  std::string out;
  ASSERT_EQ(RunTool({"set", "19", "0"}), 0);
  EXPECT_EQ(GetPinLevel(19), 0);
  ASSERT_EQ(RunTool({"--root", root_, "get", "19"}, &out), 0);
  EXPECT_EQ(out, "0\n");
  EXPECT_EQ(RunTool({"set", "19", "2"}), 1);
  EXPECT_EQ(RunTool({"get", "256"}), 1);
}

// The window set a key's pin up again as soon as the keyboard key was let
// go: a keystroke shorter than the 15 ms key poll was never seen, and two of
// six quick presses were lost.
TEST_F(GpioTest, AKeyLetGoAtOnceStaysDownUntilAReadHasSeenIt) {
  ASSERT_TRUE(InitGPIOLib());
  // A key poll that reads the pin over and over and keeps each level it
  // found, once per change.
  std::mutex mutex;
  std::string levels;  // guarded by mutex
  std::atomic<bool> stop{false};
  std::thread poll([&] {
    while (!stop) {
      const char level = static_cast<char>('0' + GetPinLevel(29));
      std::lock_guard<std::mutex> lock(mutex);
      if (levels.empty() || levels.back() != level) levels += level;
    }
  });
  auto seen = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return levels;
  };
  ASSERT_TRUE(WaitFor([&] { return !seen().empty(); }, 1000)) << "the poll never read the pin";
  // Two keystrokes, each let go at once and the second given at once after
  // the first: the poll must see every level.
  ASSERT_TRUE(PressKeyPin(29));
  ASSERT_TRUE(ReleaseKeyPin(29));
  ASSERT_TRUE(PressKeyPin(29));
  ASSERT_TRUE(ReleaseKeyPin(29));
  EXPECT_TRUE(WaitFor([&] { return seen().size() >= 5; }, 2000)) << "the poll saw only " << seen();
  stop = true;
  poll.join();
  EXPECT_EQ(seen(), "10101");
}

TEST_F(GpioTest, DriverOpenCanBeMadeToFailAndInvalidHandlesDoNothing) {
  setenv("KALVOR_GPIO_DRIVER", "fail", 1);
  GpioHandle h = GpioOpen();
  EXPECT_EQ(h, kInvalidGpio);
  GpioSetDirection(h, 5, 0);
  GpioDriveLow(h, 5);
  EXPECT_EQ(GpioRead(h, 5), 0);
  GpioClose(h);
  EXPECT_EQ(GetPinLevel(5), 1);
  EXPECT_TRUE(Log().empty()) << "a call on handle -1 touched a pin";

  unsetenv("KALVOR_GPIO_DRIVER");
  h = GpioOpen();
  ASSERT_NE(h, kInvalidGpio);
  GpioClose(h);
  GpioDriveLow(h, 5);
  EXPECT_EQ(GetPinLevel(5), 1) << "a closed handle still drove a pin";
}

}  // namespace

namespace {

// With no file handle left the bank could not be opened and every input read
// 0: the front-panel keys "pressed" and the HV safety input "closed".
TEST_F(GpioTest, WithNoFileHandleLeftEveryInputReadsHighAndTheFailureIsLoggedOnce) {
  ASSERT_TRUE(SetPinLevel(19, 1));
  const GpioHandle h = GpioOpen();
  ASSERT_NE(h, kInvalidGpio);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDERR_FILENO);
    ::setenv("KALVOR_DEBUG", "1", 1);
    rlimit few{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    int wrong = 0;
    for (int round = 0; round < 2; ++round) {
      if (GetPinLevel(19) != 1) wrong |= 1;
      if (GpioRead(h, 29) != 1) wrong |= 2;
    }
    ::_exit(wrong);
  }
  ::close(out[1]);
  std::string log;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the Q57 interface read an unreadable pin low";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the driver read an unreadable pin low";
  const std::string line = "GPIO: the pin bank cannot be read (Too many open files); inputs read high";
  const auto first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged more than once:\n" << log;
  GpioClose(h);
  EXPECT_EQ(GetPinLevel(19), 1);
}

}  // namespace

// The order of the start-up's first contact with the measurement board: the
// board hears its greeting ("\r\n", then the selection frame) only after its
// reset pulse has ended, and the first page shows only after both, however
// long the making of the pages beside the keys' set-up takes. The set-up is
// deferred until the start-up waits for it, the latest a start-up that
// waits for it allows; the program runs on a thread of its own under the
// virtual clock, which this thread moves step by step, looking between the
// steps at the reset line (dev/gpio.log) and at what the board heard on its
// line.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/app.h"
#include "app/main_page.h"
#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/core/thread.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "sim/common/pty_peer.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/device_logs.h"

namespace shell_test {
namespace {

struct Hardware {
  const char* name;
  bool ceddk;
  unsigned resetPin;  // the measurement board's reset line
};

void PrintTo(const Hardware& hardware, std::ostream* out) { *out << hardware.name; }

// Line ends written out, so that a message shows what the board heard.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

const Hardware kHardware[] = {
    {"Q57", false, 47},
    {"Ceddk", true, 176},
};

constexpr std::uint64_t kStepMs = 50;
constexpr std::uint64_t kFirstPageWithinMs = 120000;  // real time, for a loaded machine
constexpr std::uint32_t kEndWithinMs = 60000;

class StartUpOrderTest : public ShellTest, public testing::WithParamInterface<Hardware> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    platform::SetCeddkHardware(GetParam().ceddk);
    ASSERT_EQ(RegisterUserControls(), platform::S_OK);
    std::string error;
    ASSERT_TRUE(board_.Open("COM1", &error)) << error;
    OpenBoardLink();
    // A writer of the test's own on the program's side of the line: what it
    // writes reaches the board after every byte the program wrote before.
    line_ = ::open(board_.TerminalPath().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(line_, 0) << "the board's line could not be opened";
    SetKeysSetUpDeferred(true);
  }

  void TearDown() override {
    EndProgram();
    SetKeysSetUpDeferred(false);
    delete TheHardKeys();  // its key poll and blink end with it
    BoardLink().Close();
    if (line_ >= 0) ::close(line_);
    board_.Close();
    ShellTest::TearDown();
    platform::SetCeddkHardware(false);
  }

  // The program's first thread as WinMain runs it: the host window, the
  // start-up and, once the test has seen enough, the message loop until the
  // window closes.
  void StartProgram() {
    ASSERT_TRUE(platform::StartThread([this] {
      WindowParameters params;
      platform::HResult hr = program_.GetWindowParameters(&params);
      if (platform::Succeeded(hr)) hr = program_.CreateHost(params);
      if (platform::Succeeded(hr)) hr = program_.OnStartup();
      startUpResult_ = hr;
      startedUp_.Set();
      mayClose_.Wait(platform::INFINITE);
      program_.Run();
      ended_.Set();
    })) << "the program's thread did not start";
    running_ = true;
  }

  void EndProgram() {
    if (!running_) return;
    running_ = false;
    ASSERT_TRUE(startedUp_.Wait(kEndWithinMs)) << "the start-up never returned";
    platform::ui::Ref<platform::ui::VisualHost> host;
    if (platform::Succeeded(GetVisualHost(&host))) host->EndDialog(0);
    mayClose_.Set();
    ASSERT_TRUE(ended_.Wait(kEndWithinMs)) << "the program's message loop never ended";
  }

  // Adds what the board has heard since the last look: a mark written on the
  // line after the program's bytes is read back with everything before it.
  void Listen() {
    const std::string mark = "\x02" "look " + std::to_string(++looks_) + "\x03";
    ASSERT_EQ(::write(line_, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    const std::string got = board_.ReadUntil('\x03', 5000);
    ASSERT_TRUE(got.ends_with(mark)) << "the board never heard the mark written after the program's bytes";
    heard_ += got.substr(0, got.size() - mark.size());
  }

  // Whether the reset line has gone high and then low again.
  bool ResetPulseEnded() const {
    bool high = false;
    for (const testing_support::GpioLogLine& write : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
      if (write.pin != GetParam().resetPin) continue;
      if (write.what == "1") high = true;
      if (write.what == "0" && high) return true;
    }
    return false;
  }

  static bool FirstPageShown() {
    const Ref<UserControl> page = CurrentPage();
    return page && CurrentPageId.load() != kBootScreenPage && page->IsVisible();
  }

  platform::VirtualClock clock_;
  sim::PtyPeer board_;
  int line_ = -1;
  App program_;
  std::atomic<platform::HResult> startUpResult_{platform::E_FAIL};
  platform::Event startedUp_{true};
  platform::Event mayClose_{true};
  platform::Event ended_{true};
  bool running_ = false;
  int looks_ = 0;
  std::string heard_;  // what the board heard, the marks left out
};

TEST_P(StartUpOrderTest, TheBoardIsGreetedAfterItsResetPulseAndTheFirstPageShowsAfterBoth) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::uint64_t giveUp = platform::HostMonotonicMs() + kFirstPageWithinMs;
  for (bool shown = false; !shown;) {
    ASSERT_LT(platform::HostMonotonicMs(), giveUp) << "the first page never showed";
    clock_.Advance(kStepMs);
    // Read latest step first: a start-up in its order has done the earlier
    // steps by then, even were one of its threads still running.
    shown = FirstPageShown();
    ASSERT_NO_FATAL_FAILURE(Listen());
    const bool greeted = !heard_.empty();
    const bool pulseEnded = ResetPulseEnded();
    ASSERT_TRUE(pulseEnded || !greeted) << "the board heard \"" << Visible(heard_)
                                        << "\" before its reset pulse had ended";
    ASSERT_TRUE(pulseEnded || !shown) << "the first page showed before the board's reset pulse had ended";
    ASSERT_TRUE(greeted || !shown) << "the first page showed before the board was greeted";
  }
  EXPECT_EQ(heard_.substr(0, 16), "\r\n>01SA00::007\r\n") << "the board's first bytes were not its greeting";
  ASSERT_TRUE(startedUp_.Wait(kEndWithinMs)) << "the start-up never returned";
  EXPECT_EQ(startUpResult_.load(), platform::S_OK);
}

INSTANTIATE_TEST_SUITE_P(BothHardware, StartUpOrderTest, testing::ValuesIn(kHardware),
                         [](const testing::TestParamInfo<Hardware>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell_test

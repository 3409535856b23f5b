// A real Kalvor process on a temporary device root: the root laid out by
// scripts/device, the program started with its output in dev/kalvor.log,
// its panel socket for `show` and `quit`.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bin_dir.h"
#include "tests/support/device_logs.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_root.h"

namespace system_test {

using testing_support::BinDir;
inline std::string SourceDir() {
  const char* src = std::getenv("KALVOR_SOURCE");
  return src ? src : KALVOR_SOURCE_DIR;
}

// Lays out the device root as a device image holds it.
inline void LayOutDevice(const std::string& root, const std::string& config = "q57") {
  const std::string build = BinDir() + "/..";
  const std::string cmd =
      "KALVOR_BUILD='" + build + "' '" + SourceDir() + "/scripts/device' '" + root + "' " + config + " 2>&1";
  // Its output is kept for the failure message: a full disk or a missing
  // tool shows there, and nowhere else.
  std::string output;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << "scripts/device could not be started for " << root;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  ASSERT_EQ(::pclose(pipe), 0) << "scripts/device failed for " << root << ":\n" << output;
}

// One connection to dev/panel.
class PanelClient {
 public:
  explicit PanelClient(const std::string& root) : path_(root + "/dev/panel") {}
  ~PanelClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The answer lines of one command, its last line ("ok" / "error: ...")
  // included; empty when the program cannot be reached.
  std::vector<std::string> Command(const std::string& command) {
    if (fd_ < 0 && !Connect()) return {};
    std::string line = command + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return {};
    std::vector<std::string> lines;
    std::string pending;
    char buf[4096];
    for (;;) {
      auto nl = pending.find('\n');
      if (nl != std::string::npos) {
        lines.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        if (lines.back() == "ok" || lines.back().rfind("error:", 0) == 0) return lines;
        continue;
      }
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return lines;
      pending.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  bool Connect() {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) return false;
    std::copy(path_.begin(), path_.end(), addr.sun_path);
    timeval tv{90, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    return true;
  }
  std::string path_;
  int fd_ = -1;
};

// The front-panel keys' GPIO pins on the Q57 hardware (active low).
inline constexpr int kQ57ExitPin = 19, kQ57MenuPin = 21, kQ57RecallPin = 23, kQ57FunctionPin = 25, kQ57StartPin = 29;

class KalvorProcess {
 public:
  explicit KalvorProcess(std::string root) : root_(std::move(root)) {}
  ~KalvorProcess() { Kill(); }

  // Starts the program (a build name, or a path) with extra environment
  // entries ("NAME=value"). A panel socket left by an earlier run is removed
  // first unless `besideAnother` (another copy runs on the root).
  void Start(const std::string& program = "Kalvor", const std::vector<std::string>& env = {},
             bool besideAnother = false) {
    if (!besideAnother) ::unlink((root_ + "/dev/panel").c_str());
    exitCode_.reset();  // a restart on the same root
    // A path names an installed copy (inside the device root).
    const std::string exe = program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
    testing_support::SpawnOptions options;
    options.env = env;
    options.env.push_back("KALVOR_ROOT=" + root_);
    options.output = root_ + "/dev/kalvor.log";
    // A group of its own, so that Kill ends whatever the program started too.
    options.ownGroup = true;
    // The program dies with the test process when that is killed (a time-out,
    // a crash); see SpawnOptions for why only the main thread asks for it.
    options.dieWithParent = ::gettid() == ::getpid();
    pid_ = testing_support::Spawn(exe, {exe}, options);
    ASSERT_GE(pid_, 0) << "the program could not be started: " << std::strerror(errno);
  }

  // Waits until the panel answers (start-up done) or the program ended.
  // A program still running without its panel has its state written to the
  // test's output: a start that hangs only on a loaded machine is found by
  // where it stands, not by running it again.
  bool WaitForPanel(int timeoutMs = 60000) {
    const bool up = testing_support::WaitFor(
                        [&] { return Exited() || PanelClient(root_).Command("show").size() > 0; }, timeoutMs) &&
                    !Exited();
    if (!up && !Exited()) std::fprintf(stderr, "%s", StuckReport().c_str());
    return up;
  }

  // The program's process as the system sees it, its threads' stacks (where
  // gdb is installed) and the device's debug log.
  std::string StuckReport() {
    std::string report = "---- pid " + std::to_string(pid_) + " never opened its panel\n";
    char exe[PATH_MAX] = {};
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid_) + "/exe").c_str(), exe, sizeof exe - 1);
    report += "running: " + std::string(n > 0 ? exe : "?") + "\n";
    const std::string command = "gdb -p " + std::to_string(pid_) +
                                " -batch -nx -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | head -300";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buf[4096];
      for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) report.append(buf, got);
      ::pclose(pipe);
    }
    report += "---- dev/debug.log\n" + DebugLog() + "---- end\n";
    return report;
  }

  std::vector<std::string> Show() { return PanelClient(root_).Command("show"); }

  // A front-panel key pressed through the panel until `done` holds. The key
  // poll samples nothing while it carries out an earlier key's action, so a
  // press in that time goes unseen, as on the device.
  bool PressKeyUntil(const std::string& key, const std::function<bool()>& done, int waitMs = 4000,
                     int attempts = 3) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      auto answer = PanelClient(root_).Command("key " + key);
      if (answer.empty() || answer.back() != "ok") return false;
      if (testing_support::WaitFor(done, waitMs)) return true;
    }
    return false;
  }
  // A front-panel key held down on its pin until `done` holds, then let go,
  // as a finger holds it: however long the key poll is busy with an earlier
  // key's action, it takes the key when it looks again, and takes it once.
  // False when `done` never held (the key is let go all the same).
  bool HoldKeyUntil(int pin, const std::function<bool()>& done, int waitMs = 8000) {
    if (!SetPin(pin, 0)) return false;
    const bool held = testing_support::WaitFor(done, waitMs);
    return SetPin(pin, 1) && held;
  }
  // START on an RPE page until the board gets the run's start frame
  // (`startSent` waits for it up to the given ms). A key pressed while
  // start-up still settles can go unseen, so START is pressed again; but not
  // once the page shows a run begun (its tabs disabled): another START would
  // stop a run whose start frame is only slow to arrive, and the run would
  // end without a value.
  bool StartRpeRun(const std::function<bool(int ms)>& startSent) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      auto answer = PanelClient(root_).Command("key START");
      if (answer.empty() || answer.back() != "ok") return false;
      if (startSent(3000)) return true;
      if (RpeRunBegun()) return startSent(15000);
    }
    return false;
  }
  bool RpeRunBegun() {
    for (const std::string& l : Show()) {
      if (l.rfind("RPEMeasurement ", 0) == 0) return l.find(" disabled") != std::string::npos;
    }
    return false;
  }
  // The id on the first line of `show`, or -1.
  int ShownPage() {
    auto lines = Show();
    if (lines.empty() || lines[0].rfind("page ", 0) != 0) return -1;
    return std::atoi(lines[0].c_str() + 5);
  }

  // The end of a test: a program still running is quit and must end with 0,
  // and the debug log must hold no SQL error the test did not announce.
  void QuitExpectingZero() {
    if (!Exited()) {
      EXPECT_EQ(Quit(), 0) << "Kalvor did not end with 0 on quit";
    }
    VerifySqlErrors();
  }

  // Announces `times` SQL errors (the store's "SQL error" debug lines) whose
  // text contains `part`; QuitExpectingZero fails when one did not come.
  void ExpectSqlError(const std::string& part, int times = 1) {
    for (int i = 0; i < times; ++i) expectedSqlErrors_.push_back(part);
  }

  // Lets any number of SQL errors whose text contains `part` pass (a
  // database damaged on purpose refuses every statement on its broken pages).
  void AllowSqlErrors(const std::string& part) { allowedSqlErrors_.push_back(part); }

  // Adds a failure for each SQL error in dev/debug.log nobody announced and
  // for each announced one that never came.
  void VerifySqlErrors() {
    std::vector<std::string> expected;
    expected.swap(expectedSqlErrors_);
    for (const std::string& line : testing_support::LinesWithoutTimes(DebugLog())) {
      if (line.rfind("SQL error ", 0) != 0) continue;
      if (std::any_of(allowedSqlErrors_.begin(), allowedSqlErrors_.end(),
                      [&](const std::string& part) { return line.find(part) != std::string::npos; })) {
        continue;
      }
      auto match = std::find_if(expected.begin(), expected.end(),
                                [&](const std::string& part) { return line.find(part) != std::string::npos; });
      if (match != expected.end()) {
        expected.erase(match);
      } else {
        ADD_FAILURE() << "unexpected " << line;
      }
    }
    for (const std::string& part : expected) ADD_FAILURE() << "the expected SQL error \"" << part << "\" never came";
  }

  // Sends quit and waits for the exit code; -1 when it never ended.
  int Quit(int timeoutMs = 30000) {
    PanelClient(root_).Command("quit");
    return WaitForExit(timeoutMs);
  }

  int WaitForExit(int timeoutMs) {
    testing_support::WaitFor([&] { return Exited(); }, timeoutMs);
    return exitCode_ ? *exitCode_ : -1;
  }

  pid_t Pid() const { return pid_; }

  // True as well when the program was never started.
  bool Exited() {
    if (exitCode_) return true;
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    return false;
  }

  void Kill() {
    if (pid_ > 0 && !Exited()) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  std::string Log() const {
    std::ifstream in(root_ + "/dev/kalvor.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A GPIO pin of the device root set to `level` by kalvor-gpio.
  bool SetPin(int pin, int level) {
    const std::string cmd = "'" + BinDir() + "/kalvor-gpio' --root '" + root_ + "' set " + std::to_string(pin) +
                            " " + std::to_string(level);
    return std::system(cmd.c_str()) == 0;
  }

  std::string DebugLog() const {
    std::ifstream in(root_ + "/dev/debug.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::vector<std::string> expectedSqlErrors_;
  std::vector<std::string> allowedSqlErrors_;
};

}  // namespace system_test

// The real Kalvor when the machine misbehaves around it: a second copy
// started on its device root, a umask that opens every new file to all local
// users, and no file handle left.
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "sim/board/board_sim.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using testing_support::WaitFor;

class MachineFaultsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
  }
  void TearDown() override {
    kalvor_.Kill();
    board_.Stop();
  }
  // The number a process's next file handle would get: with its handle
  // limit set to this, every open fails.
  static long LowestFreeHandle(pid_t pid) {
    std::set<long> used;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      used.insert(std::stol(e.path().filename().string()));
    }
    long n = 0;
    while (used.count(n)) ++n;
    return n;
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

// A second copy (the remote request that starts the program, say) replaced
// the panel socket of the first, which still held the board and the
// database: two writers on one database, and the first out of reach.
TEST_F(MachineFaultsTest, ASecondCopyOnTheRootEndsAtOnceAndTheFirstStaysReachable) {
  kalvor_.Start("Kalvor");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  KalvorProcess second{root_};
  second.Start("Kalvor", {}, true);
  // The second copy starts up as far as its check, so it is given as long as
  // any start (a sanitizer build on a busy machine takes tens of seconds).
  EXPECT_EQ(second.WaitForExit(60000), 1) << "the second copy did not end";
  EXPECT_NE(kalvor_.DebugLog().find("Kalvor: another copy runs on this device root; this one ends\n"),
            std::string::npos);
  EXPECT_FALSE(kalvor_.Show().empty()) << "the first copy can no longer be reached";
  EXPECT_EQ(kalvor_.Quit(), 0);
}

// A lock file the program cannot use (a folder, a link) ended it saying
// that another copy ran, which sent the user looking for a copy that was
// not there: it must say what is wrong with the lock file.
TEST_F(MachineFaultsTest, ALockFileThatCannotBeUsedIsNamedAsTheReasonToEnd) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } rows[] = {
      {"a folder", [](const std::string& lock) { std::filesystem::create_directory(lock); }, "it is a folder"},
      {"a link", [this](const std::string& lock) { std::filesystem::create_symlink(root_ + "/elsewhere", lock); },
       "it is a link"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string lock = root_ + "/dev/Kalvor.lock";
    std::filesystem::remove_all(lock);
    std::filesystem::remove(root_ + "/dev/debug.log");
    row.make(lock);
    KalvorProcess kalvor{root_};
    kalvor.Start("Kalvor");
    EXPECT_EQ(kalvor.WaitForExit(60000), 1) << "the program did not end";
    const std::string log = kalvor.DebugLog();
    EXPECT_NE(log.find(std::string("Kalvor: the lock file dev/Kalvor.lock cannot be used (") + row.reason +
                       "); this one ends\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("another copy"), std::string::npos) << log;
  }
}

// Started under umask 000 the program made its database, its registry and
// its logs readable by every local user; the registry holds the HV access
// code.
TEST_F(MachineFaultsTest, UnderUmask000TheFilesItCreatesAreTheOwnersAlone) {
  const mode_t saved = ::umask(0);
  kalvor_.Start("Kalvor");
  ::umask(saved);
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  ASSERT_TRUE(WaitFor([&] { return temp_.Read("dev/registry").find("00001001") != std::string::npos; }))
      << "the program never wrote its registry value";
  for (const char* name : {"FlashDisk/Melkaris/melkaris.db", "dev/registry", "dev/debug.log", "dev/panel"}) {
    struct stat st;
    ASSERT_EQ(::stat((temp_ / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 077, 0u) << name << " is open to others: " << std::oct << (st.st_mode & 0777);
  }
  EXPECT_EQ(kalvor_.Quit(), 0);
}

// With no file handle left the GPIO bank could not be opened and every input
// read 0: every front-panel key "pressed" and the HV safety input "closed",
// so the shown page changed with no command given.
TEST_F(MachineFaultsTest, WithNoFileHandleLeftNoKeyIsPressed) {
  kalvor_.Start("Kalvor", {"KALVOR_DEBUG=1"});
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  const int page = kalvor_.ShownPage();
  const pid_t pid = kalvor_.Pid();
  rlimit before{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &before), 0);
  // The program's threads open and close handles all the time (the key poll
  // opens the bank for every pin it reads), so a handle in use when the
  // folder was listed may come free below the limit and let an open through:
  // the limit follows the lowest free handle down until the bank goes
  // unread. The key poll reads the pins every 15 ms; its debug line goes to
  // standard error, which needs no new handle.
  rlimit none{before.rlim_cur, before.rlim_max};
  EXPECT_TRUE(WaitFor(
      [&] {
        if (kalvor_.Log().find("GPIO: the pin bank cannot be read") != std::string::npos) return true;
        const rlim_t lowest = static_cast<rlim_t>(LowestFreeHandle(pid));
        if (lowest < none.rlim_cur) {
          none.rlim_cur = lowest;
          EXPECT_EQ(::prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
        }
        return false;
      },
      15000))
      << "the key poll never met the unreadable bank; log:\n" << kalvor_.Log();
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &before, nullptr), 0);
  EXPECT_EQ(kalvor_.ShownPage(), page) << "a key was taken as pressed";
  EXPECT_EQ(kalvor_.Quit(), 0);
}

}  // namespace
}  // namespace system_test

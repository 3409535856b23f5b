// The panel socket against a real host program in its own process, and the
// screen listing in process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/root.h"
#include "platform/fs/devices.h"
#include "tests/support/device_logs.h"
#include "tests/platform/ui/ui_test_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"

extern char** environ;

namespace uitest {
namespace {

using testing_support::WaitFor;

class PanelClient {
 public:
  bool Connect(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~PanelClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Sends one command and reads its answer up to "ok" or "error: ...".
  std::string Ask(const std::string& command) {
    std::string line = command + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return "<send failed>";
    return Answer();
  }
  // Reads an answer up to "ok" or "error: ...", whether asked for or not.
  std::string Answer() {
    std::string answer;
    for (;;) {
      auto last = answer.rfind('\n', answer.size() >= 2 ? answer.size() - 2 : 0);
      std::string tail = answer.substr(last == std::string::npos ? 0 : last + 1);
      if (!answer.empty() && answer.back() == '\n' && (tail == "ok\n" || tail.rfind("error:", 0) == 0)) return answer;
      char buf[1024];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return answer + "<closed>";
      answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

class PanelProcessTest : public testing_support::TempRootTest {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The default SIGPIPE ends the test if a send ever raises it.
  testing_support::ScopedSignal sigpipe_{SIGPIPE, SIG_DFL};
  // With errFile the host's standard error goes to that file.
  void Start(const std::string& errFile = "") {
    std::string program = testing_support::BinDir() + "/ui_panel_host";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0);
  }
  // The number the host's next file handle would get: with its handle limit
  // set to this, every open fails.
  long LowestFreeHandle() const {
    std::set<long> used = Handles();
    long n = 0;
    while (used.count(n)) ++n;
    return n;
  }
  std::set<long> Handles() const {
    std::set<long> used;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
      used.insert(std::stol(e.path().filename().string()));
    }
    return used;
  }
  // Waits (bounded) until the host answers on dev/panel.
  void Connect(PanelClient& client) {
    const std::string path = platform::DevPath("panel");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!client.Connect(path)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the host never listened on " << path;
      ::close(client.fd());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      client = PanelClient();
    }
  }
  int WaitExit() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the host did not end within 10 s of quit";
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) ADD_FAILURE() << "the host ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid_ = -1;
};

TEST_F(PanelProcessTest, DrivesAHostProgramThroughTheSocket) {
  // A socket file left by an earlier run is replaced.
  { std::ofstream(platform::DevPath("panel")) << "stale"; }
  Start();
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;

  std::string shown = panel.Ask("show");
  EXPECT_EQ(shown.rfind("page 2\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("Enter Button enabled \"ENTER\" caption \"caption\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("LimitA.R1 RadioButton enabled unchecked \"0.1\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("TabA RadioButton enabled checked \"A\" caption \"first\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("List#1 ListBoxItem enabled \"second row\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Off Button disabled \"OFF\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Progress ProgressBar enabled \"\" value 5 of 0..20\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 3), "ok\n");

  EXPECT_EQ(panel.Ask("click Enter"), "ok\n");
  EXPECT_EQ(panel.Ask("click LimitB.R2"), "ok\n");
  EXPECT_EQ(panel.Ask("click List#2"), "ok\n");
  EXPECT_EQ(panel.Ask("scan 65 0x1C 85"), "ok\n");
  shown = panel.Ask("show");
  EXPECT_NE(shown.find("Enter Button enabled \"ENTER\" caption \"clicked 1\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("LimitB.R2 RadioButton enabled checked"), std::string::npos) << shown;
  EXPECT_NE(shown.find("List ListBox enabled \"first row\" selected 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Value TextBlock enabled \"scan 65 28 85\""), std::string::npos) << shown;

  // Errors answer with a reason and the connection goes on.
  EXPECT_EQ(panel.Ask("click Off"), "error: Off is disabled\n");
  EXPECT_EQ(panel.Ask("click Nothing"), "error: no visible element Nothing\n");
  EXPECT_EQ(panel.Ask("scan 300"), "error: bad make code '300'\n");
  EXPECT_EQ(panel.Ask("tap 480 10"), "error: tap takes X and Y on the 480 x 272 screen\n");
  EXPECT_EQ(panel.Ask("dance"), "error: unknown command 'dance' (help lists the commands)\n");

  // A front-panel key holds its pin low for 100 ms.
  EXPECT_EQ(panel.Ask("key EXIT"), "ok\n");
  std::ifstream gpioLog(platform::DevPath("gpio.log"));
  std::stringstream logText;
  logText << gpioLog.rdbuf();
  EXPECT_NE(logText.str().find(" 19 0\n"), std::string::npos) << logText.str();
  EXPECT_NE(logText.str().find(" 19 1\n"), std::string::npos) << logText.str();

  // A client that goes away before its answer does not end the host.
  {
    PanelClient rude;
    Connect(rude);
    std::string cmd = "show\n";
    ::send(rude.fd(), cmd.data(), cmd.size(), MSG_NOSIGNAL);
  }
  EXPECT_EQ(panel.Ask("tap 10 10"), "ok\n");

  EXPECT_EQ(panel.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

// A click on a list row the list did not show selected it all the same,
// which no user can do: such a row is reached by scrolling first.
TEST_F(PanelProcessTest, AClickOnARowOutOfViewIsRefusedUntilADragBringsItIn) {
  Start();
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;
  EXPECT_EQ(panel.Ask("click List#6"),
            "error: List#6 is out of view in list List; scroll the list to bring it into view\n");
  EXPECT_EQ(panel.Ask("press List#5"),
            "error: List#5 is out of view in list List; scroll the list to bring it into view\n");
  // The list (y 180-269, rows of 30 px) dragged up by four rows' height.
  EXPECT_EQ(panel.Ask("drag 80 265 80 145 200"), "ok\n");
  std::string shown = panel.Ask("show");
  EXPECT_NE(shown.find("List ListBox enabled \"first row\" selected -1"), std::string::npos)
      << "a drag selected a row:\n" << shown;
  EXPECT_EQ(panel.Ask("click List#6"), "ok\n");
  EXPECT_EQ(panel.Ask("click List#0"),
            "error: List#0 is out of view in list List; scroll the list to bring it into view\n");
  shown = panel.Ask("show");
  EXPECT_NE(shown.find("List ListBox enabled \"first row\" selected 6"), std::string::npos) << shown;
  EXPECT_EQ(panel.Ask("drag 80 265 80 145"), "error: drag takes X1 Y1 X2 Y2 on the 480 x 272 screen and 0 to 60000 ms\n");
  EXPECT_EQ(panel.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

// Started with umask 000 the panel socket was open to every local user, and
// `snap` wrote wherever it was told, through links too.
TEST_F(PanelProcessTest, TheSocketIsTheOwnersAloneAndSnapWritesOnlyInsideTheRootNeverThroughALink) {
  char outsideTemplate[] = "/tmp/kalvor-outside-XXXXXX";
  char picturesTemplate[] = "/tmp/kalvor-pictures-XXXXXX";
  const std::string outside = ::mkdtemp(outsideTemplate);
  const std::string pictures = ::mkdtemp(picturesTemplate);
  testing_support::ScopedEnv named{"KALVOR_PICTURES", pictures};
  const mode_t saved = ::umask(0);
  Start();
  ::umask(saved);
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;

  struct stat st;
  ASSERT_EQ(::stat(platform::DevPath("panel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  temp_.Write("FlashDisk/keep.db", "keep");
  ASSERT_EQ(::symlink((temp_ / "FlashDisk/keep.db").c_str(), (temp_ / "link.png").c_str()), 0);
  EXPECT_EQ(panel.Ask("snap " + outside + "/screen.png"),
            "error: cannot write " + outside + "/screen.png: outside the device root and the pictures folder\n");
  EXPECT_FALSE(std::ifstream(outside + "/screen.png").good());
  EXPECT_EQ(panel.Ask("snap " + (temp_ / "link.png")),
            "error: cannot write " + (temp_ / "link.png") + ": it is a link\n");
  EXPECT_EQ(temp_.Read("FlashDisk/keep.db"), "keep");
  EXPECT_EQ(panel.Ask("snap " + (temp_ / "FlashDisk/screen.png")), "ok\n");
  EXPECT_EQ(temp_.Read("FlashDisk/screen.png").substr(1, 3), "PNG");
  EXPECT_EQ(panel.Ask("snap " + pictures + "/screen.png"), "ok\n");
  EXPECT_TRUE(std::ifstream(pictures + "/screen.png").good());
  std::error_code ec;
  std::filesystem::remove_all(outside, ec);
  std::filesystem::remove_all(pictures, ec);

  EXPECT_EQ(panel.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

// `snap` renamed its picture over any regular file it was named, the results
// database and the registry included.
TEST_F(PanelProcessTest, SnapReplacesOnlyAPictureNeverTheDevicesOwnFiles) {
  Start();
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;

  const std::string db = "SQLite format 3";
  temp_.Write("FlashDisk/Melkaris/melkaris.db", db);
  temp_.Write("dev/registry", "[HKEY_LOCAL_MACHINE\\Melkaris]\n");
  temp_.Write("FlashDisk/notes.png", "not a picture");
  const struct {
    std::string file;
    std::string answer;
  } refused[] = {
      {"FlashDisk/Melkaris/melkaris.db", "not a .png name"},
      {"dev/registry", "not a .png name"},
      {"FlashDisk/Melkaris/new-file", "not a .png name"},
      {"FlashDisk/notes.png", "it is not a picture"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(panel.Ask("snap " + (temp_ / c.file)), "error: cannot write " + (temp_ / c.file) + ": " + c.answer + "\n");
  }
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/melkaris.db"), db);
  EXPECT_EQ(temp_.Read("dev/registry"), "[HKEY_LOCAL_MACHINE\\Melkaris]\n");
  EXPECT_EQ(temp_.Read("FlashDisk/notes.png"), "not a picture");
  EXPECT_FALSE(std::ifstream(temp_ / "FlashDisk/Melkaris/new-file").good());

  // A new picture, then the same picture again over the one written before.
  EXPECT_EQ(panel.Ask("snap " + (temp_ / "FlashDisk/Screen.PNG")), "ok\n");
  EXPECT_EQ(panel.Ask("snap " + (temp_ / "FlashDisk/Screen.PNG")), "ok\n");
  EXPECT_EQ(temp_.Read("FlashDisk/Screen.PNG").substr(1, 3), "PNG");

  EXPECT_EQ(panel.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

// A second program on the same root replaced the first one's panel socket,
// so the first (still running) could no longer be reached.
TEST_F(PanelProcessTest, ASecondHostLeavesAnAnsweringSocketAlone) {
  Start();
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;
  const pid_t first = pid_;
  Start();
  if (HasFatalFailure()) return;
  EXPECT_EQ(WaitExit(), 5) << "the second host's panel started";
  pid_ = first;
  PanelClient again;
  Connect(again);
  if (HasFatalFailure()) return;
  EXPECT_EQ(again.Ask("quit"), "ok\n") << "the first host is no longer reached";
  EXPECT_EQ(WaitExit(), 0);
}

// Silent clients kept their places for good: 16 of them shut every further
// client out, and a command sent in part was waited on without end.
TEST_F(PanelProcessTest, ClientsThatSendNoWholeCommandAreClosed) {
  testing_support::ScopedEnv idleMs{"PANEL_HOST_IDLE_MS", "200"};
  Start();
  if (HasFatalFailure()) return;
  std::vector<std::unique_ptr<PanelClient>> silent;
  for (int i = 0; i < 16; ++i) {
    silent.push_back(std::make_unique<PanelClient>());
    Connect(*silent.back());
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(::send(silent.back()->fd(), "sho", 3, MSG_NOSIGNAL), 3);
  for (std::size_t i = 0; i < silent.size(); ++i) {
    // The host's close ends the connection: a read finds no bytes.
    pollfd p{silent[i]->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "client " << i << " was never closed by the host";
    char c;
    EXPECT_EQ(::recv(silent[i]->fd(), &c, 1, 0), 0) << "client " << i;
  }
  PanelClient next;
  Connect(next);
  if (HasFatalFailure()) return;
  EXPECT_EQ(next.Ask("tap 2 2"), "ok\n") << "the next client was not served";
}

// Clients that sent commands and never read the answers held every panel
// place for good: the host waited without limit to send each answer.
TEST_F(PanelProcessTest, ClientsThatTakeNoAnswerAreClosed) {
  testing_support::ScopedEnv idleMs{"PANEL_HOST_IDLE_MS", "200"};
  Start();
  if (HasFatalFailure()) return;
  std::vector<std::unique_ptr<PanelClient>> deaf;
  const std::string commands(4096, '\n');
  for (int i = 0; i < 16; ++i) {
    deaf.push_back(std::make_unique<PanelClient>());
    Connect(*deaf.back());
    if (HasFatalFailure()) return;
    // Empty commands, each answered with an error line, until the host
    // stops taking them: its answers then fill both socket buffers.
    const int fd = deaf.back()->fd();
    std::size_t sent = 0;
    for (;;) {
      const ssize_t n = ::send(fd, commands.data(), commands.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
      pollfd out{fd, POLLOUT, 0};
      // The host reads on while it can send; once it waits on a full
      // buffer, nothing more is taken.
      if (::poll(&out, 1, 1000) == 0) break;
    }
    ASSERT_GT(sent, 0u) << "client " << i;
  }
  for (std::size_t i = 0; i < deaf.size(); ++i) {
    // The host's close shows as a hang-up, unread answers or not.
    pollfd p{deaf[i]->fd(), POLLRDHUP, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "client " << i << " was never closed by the host";
  }
  PanelClient next;
  Connect(next);
  if (HasFatalFailure()) return;
  EXPECT_EQ(next.Ask("tap 2 2"), "ok\n") << "the next client was not served";
}

// A client's time to its next command is counted from the host's last
// answer: one that keeps sending commands, each answered at once, is served
// for as long as it goes on, well past the idle time.
TEST_F(PanelProcessTest, AClientThatKeepsSendingCommandsIsNeverCutOff) {
  constexpr int kIdleMs = 1000;
  testing_support::ScopedEnv idleMs{"PANEL_HOST_IDLE_MS", std::to_string(kIdleMs)};
  Start();
  if (HasFatalFailure()) return;
  PanelClient client;
  Connect(client);
  if (HasFatalFailure()) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kIdleMs);
  int answered = 0;
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(client.Ask("tap 2 2"), "ok\n") << "the host cut the client off after " << answered << " answers";
    ++answered;
  }
}

// Idle clients took every file handle: the accept loop then spun a core and
// nothing else in the program could open a file.
TEST_F(PanelProcessTest, ClientsBeyondTheCapAreRefusedAndAFailingAcceptIsRetried) {
  testing_support::ScopedEnv debug{"KALVOR_DEBUG", "1"};
  const std::string err = temp_ / "host.err";
  Start(err);
  if (HasFatalFailure()) return;
  std::vector<std::unique_ptr<PanelClient>> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(std::make_unique<PanelClient>());
    Connect(*idle.back());
    if (HasFatalFailure()) return;
    ASSERT_EQ(idle.back()->Ask("tap 1 1"), "ok\n") << "client " << i;
  }
  PanelClient excess;
  Connect(excess);
  if (HasFatalFailure()) return;
  timeval bounded{10, 0};
  ::setsockopt(excess.fd(), SOL_SOCKET, SO_RCVTIMEO, &bounded, sizeof bounded);
  // The host refuses on accepting, before any command: a command sent after
  // the host closed would itself fail, so the refusal is read unasked.
  EXPECT_EQ(excess.Answer(), "error: too many panel clients\n");

  char rest;
  EXPECT_LE(::recv(excess.fd(), &rest, 1, 0), 0) << "the refused client was left open";

  // One client gone (its handle closed, so the host no longer counts it) and
  // no file handle left: a new client waits in the queue until one is free.
  const std::size_t held = Handles().size();
  idle.pop_back();
  ASSERT_TRUE(WaitFor([&] { return Handles().size() < held; }, 5000)) << "the host kept a closed client";
  rlimit before{};
  ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, nullptr, &before), 0);
  rlimit none{static_cast<rlim_t>(LowestFreeHandle()), before.rlim_max};
  ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &none, nullptr), 0);
  PanelClient queued;
  Connect(queued);
  if (HasFatalFailure()) return;
  const std::string line = "panel: cannot accept a client: Too many open files";
  ASSERT_TRUE(WaitFor([&] { return temp_.Read("host.err").find(line) != std::string::npos; }, 5000))
      << "the host never failed to accept";
  ASSERT_EQ(::prlimit(pid_, RLIMIT_NOFILE, &before, nullptr), 0);
  EXPECT_EQ(queued.Ask("tap 3 3"), "ok\n") << "the queued client was never accepted";
  const std::string log = temp_.Read("host.err");
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged more than once:\n" << log;
  idle.clear();
  EXPECT_EQ(queued.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

// The panel held a key for 100 ms only, so a page that runs while START is
// held (a manual HV test) ended before it had a result; and a USB disk could
// be plugged in only by knowing which folder and device entry make one.
TEST_F(PanelProcessTest, HoldKeepsAKeyDownForItsTimeAndPlugMakesTheDisksFolderAndEntry) {
  Start();
  if (HasFatalFailure()) return;
  PanelClient panel;
  Connect(panel);
  if (HasFatalFailure()) return;

  EXPECT_EQ(panel.Ask("hold START 400"), "ok\n");
  std::uint64_t down = 0, up = 0;
  for (const auto& line : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
    if (line.pin != 29) continue;
    if (line.what == "0") down = line.ms;
    if (line.what == "1" && down) up = line.ms;
  }
  ASSERT_NE(down, 0u) << "START (pin 29) never went low";
  ASSERT_NE(up, 0u) << "START never went up again";
  EXPECT_GE(up - down, 400u) << "START was let go before its time";
  for (const char* bad : {"hold START", "hold START 0", "hold START 60001", "hold ENTER 100"}) {
    EXPECT_EQ(panel.Ask(bad).rfind("error: hold takes a key name", 0), 0u) << bad;
  }

  const std::string root = platform::DeviceRoot();
  EXPECT_EQ(panel.Ask("plug"), "disk 1 is " + root + "/USB HD\nok\n");
  EXPECT_EQ(panel.Ask("plug 2"), "disk 2 is " + root + "/USB HD2\nok\n");
  struct stat st;
  ASSERT_EQ(::stat((temp_ / "USB HD").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a disk's folder must be its owner's alone";
  const auto devices = platform::EnumerateDevices();
  EXPECT_NE(std::find(devices.begin(), devices.end(), u"DSK3:"), devices.end());
  EXPECT_NE(std::find(devices.begin(), devices.end(), u"DSK4:"), devices.end());
  temp_.Write("USB HD/kept.txt", "kept");
  EXPECT_EQ(panel.Ask("unplug"), "ok\n");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "dev/DSK3"));
  EXPECT_TRUE(std::filesystem::exists(temp_ / "dev/DSK4"));
  EXPECT_EQ(temp_.Read("USB HD/kept.txt"), "kept") << "a disk pulled out keeps its files";
  EXPECT_EQ(panel.Ask("plug 3"), "error: plug takes the disk's number, 1 (the default) or 2\n");

  EXPECT_EQ(panel.Ask("quit"), "ok\n");
  EXPECT_EQ(WaitExit(), 0);
}

using PanelScreenTest = UiTest;

// A container's line showed the text of a collapsed child ("TEST ON" of a
// hidden status), which the screen does not show.
TEST_F(PanelScreenTest, AContainersTextIsTheFirstTextItShows) {
  Ref<Page> page = CreatePage();
  PanelScreen screen;
  screen.page = "2";
  screen.roots.push_back(page);
  EXPECT_NE(DescribeScreen(screen).find("Tabs StackPanel enabled \"A\"\n"), std::string::npos) << DescribeScreen(screen);
  page->FindName<RadioButton>(u"TabA")->SetVisibility(Visibility::Collapsed);
  const std::string shown = DescribeScreen(screen);
  EXPECT_NE(shown.find("Tabs StackPanel enabled \"B\"\n"), std::string::npos) << shown;
}

TEST_F(PanelScreenTest, ShowListsOnlyWhatIsVisibleWithEscapedTexts) {
  Ref<Page> page = CreatePage();
  page->FindName<TextBlock>(u"Value")->SetText(u"say \"hi\"\nnow");
  page->FindName<Limit>(u"LimitB")->SetVisibility(Visibility::Collapsed);
  page->FindName<ListBox>(u"List")->ItemAt(1)->SetVisibility(Visibility::Collapsed);
  PanelScreen screen;
  screen.page = "13";
  screen.roots.push_back(page);
  std::string shown = DescribeScreen(screen);
  EXPECT_EQ(shown.rfind("page 13\n", 0), 0u);
  EXPECT_NE(shown.find("Value TextBlock enabled \"say \\\"hi\\\"\\nnow\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("LimitA.Enter Button"), std::string::npos);
  EXPECT_EQ(shown.find("LimitB"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("List#1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("List#2 ListBoxItem"), std::string::npos) << shown;

  // A bare name finds the shown element; a path reaches into a control.
  std::string why;
  EXPECT_EQ(FindScreenElement(screen, "Enter", &why), page->FindName<Button>(u"Enter"));
  EXPECT_EQ(FindScreenElement(screen, "LimitA.Enter", &why),
            page->FindName<Limit>(u"LimitA")->FindName<Button>(u"Enter"));
  EXPECT_FALSE(FindScreenElement(screen, "LimitB.Enter", &why));
  EXPECT_EQ(why, "LimitB.Enter is not shown on this page");
  EXPECT_FALSE(FindScreenElement(screen, "LimitB", &why));
  EXPECT_EQ(why, "LimitB is not shown on this page");
  EXPECT_FALSE(FindScreenElement(screen, "LimitC", &why));
  EXPECT_EQ(why, "no visible element LimitC");
  page->SetVisibility(Visibility::Collapsed);
  EXPECT_EQ(DescribeScreen(screen), "page 13\n");
}

// Control bytes in a shown text (a barcode's escape sequence in a customer
// name) reached the panel client raw and acted on the terminal showing it.
TEST_F(PanelScreenTest, ShowWritesControlCharactersOut) {
  Ref<Page> page = CreatePage();
  PanelScreen screen;
  screen.page = "13";
  screen.roots.push_back(page);
  const struct {
    std::u16string text;
    const char* shown;
  } cases[] = {
      {u"A\x1b[2JB", R"("A\x1b[2JB")"},
      {u"bell\x07", R"("bell\x07")"},
      {std::u16string(u"nul\0x", 5), R"("nul\x00x")"},
      {u"del\x7f", R"("del\x7f")"},
      {u"csi\x9b" u"31m", R"("csi\x9b31m")"},
      {u"tab\tline\r\n", R"("tab\tline\r\n")"},
      {u"\u010c\u00e9 kept", "\"\xc4\x8c\xc3\xa9 kept\""},
  };
  for (const auto& c : cases) {
    page->FindName<TextBlock>(u"Value")->SetText(c.text);
    const std::string shown = DescribeScreen(screen);
    EXPECT_NE(shown.find(std::string("Value TextBlock enabled ") + c.shown + "\n"), std::string::npos)
        << c.shown << " in\n" << shown;
  }
}

}  // namespace
}  // namespace uitest

// The Launcher run in process on its own thread: what it announces (the
// API set, the event, the task-bar window), what it shows, how its window
// answers, and how it goes on when the task-bar window cannot be made.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_root.h"
#include "tests/support/spawn.h"

namespace launcher {
namespace {

namespace win = platform::win;
using testing_support::TempRootTest;
using testing_support::WaitFor;
using testing_support::WithoutTimes;

// LauncherWinMain runs on thread_ and the tests steer it from their own thread by posting messages
// and watching the files it writes under root_. A test that calls Start ends with Stop, which
// posts Exit and joins; result_ is written on the launcher's thread, so it is read after the join
// and not before.
class LauncherTest : public TempRootTest {
 protected:
  void SetUp() override { Fresh(); }
  // The join comes before Fresh, since resetting the window system and the launcher's state under
  // a running message loop would race with it. A std::thread destroyed while still joinable would
  // also end the whole test program.
  void TearDown() override {
    if (thread_.joinable()) thread_.join();
    Fresh();
  }
  // Puts window system, API sets and launcher state back to their start and then installs the
  // resources again. It runs on both sides of a test, and once more for each case of the task-bar
  // test, so no registered class or window outlives its run.
  void Fresh() {
    win::Reset();
    win::ResetApiSets();
    ResetLauncherState();
    win::SetResources(LauncherResources());
  }
  // Returns at once while the launcher is still starting, so callers wait for the event or for
  // Announced before they look at anything.
  void Start() {
    thread_ = std::thread([this] { result_ = LauncherWinMain(nullptr, nullptr, u"", win::SW_SHOW); });
  }
  // Posts Exit and waits for the loop to end.
  int Stop() {
    // 40001 is the command of the E&xit item in menu 102. Messages are taken in the order posted,
    // so once the join returns, everything a test posted earlier has been handled as well.
    win::PostMessage(nullptr, win::WM_COMMAND, 40001, 0);
    thread_.join();
    return result_;
  }
  // The API set's record on disk serves as the sign that the launcher is up; the tests post their
  // messages after it has appeared.
  bool Announced() {
    return WaitFor([&] { return std::filesystem::exists(root_ + "/dev/apisets/85"); });
  }
  std::thread thread_;
  // WinMain answers 0 both on a normal exit and on failure, so -1 tells a run that never finished
  // from either.
  int result_ = -1;
};

// The menu resource 102 was missing from the program's resources.
TEST_F(LauncherTest, TheResourcesHoldMenu102WithExitAndAbout) {
  const auto menus = LauncherResources().menus;
  ASSERT_EQ(menus.count(102), 1u);
  // Stop relies on 40001 here: another number for Exit would leave its join waiting.
  EXPECT_EQ(menus.at(102), (std::vector<win::MenuPopup>{{u"&File", {{u"E&xit", 40001}}}, {u"&Help", {{u"&About", 40002}}}}));
}

TEST_F(LauncherTest, RegistersTheShellSetSignalsTheEventAndMakesTheHiddenTaskBar) {
  // The event has to exist before the start, because the launcher sets it but does not create it.
  // It stays findable by name after this handle is closed.
  win::CloseHandle(win::CreateNamedEvent(u"SYSTEM/ShellAPIReady"));
  Start();
  ASSERT_TRUE(WaitFor([] { return win::IsEventSet(u"SYSTEM/ShellAPIReady"); }))
      << "the Launcher never set SYSTEM/ShellAPIReady";
  ASSERT_TRUE(Announced()) << "the API set was never registered";
  std::string signatures;
  for (int slot = 0; slot < kShellApiSlots; ++slot) {
    // Even slots from 4 upward carry 0x1 and the others 0, except slots 0, 12 and 18. So the text
    // begins 0x3 0x0 0x0 0x0 0x1 0x0 0x1.
    std::uint32_t want = slot % 2 == 0 && slot >= 4 ? 0x1 : 0;
    if (slot == 0) want = 0x3;
    if (slot == 12) want = 0x403;
    if (slot == 18) want = 0x52;
    signatures += platform::Format(slot ? " 0x%x" : "0x%x", want);
  }
  EXPECT_EQ(ReadFile(root_ + "/dev/apisets/85"), "id=85\nname=SHEL\nslots=74\nsignatures=" + signatures + "\n");
  for (int slot = 0; slot < kShellApiSlots; ++slot) {
    // Slots 0 and 1 hand back their first argument, 4242; every other slot answers 0 whatever it
    // is given.
    EXPECT_EQ(win::CallApiSlot(85, slot, {4242, 7}), slot <= 1 ? 4242u : 0u) << "slot " << slot;
  }
  EXPECT_EQ(Stop(), 0);
  // Looked at after Stop, when the launcher's thread is gone and can no longer change the window.
  // The handle and its class outlast the message loop.
  win::HWND bar = TaskBarWindow();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(win::GetClassName(bar), u"HHTaskBar");
  EXPECT_EQ(win::GetWindowRect(bar), (win::Rect{0, 0, 480, 272}));
  EXPECT_FALSE(win::IsWindowVisible(bar));
  EXPECT_EQ(win::FindClass(u"HHTaskBar")->windowExtraBytes, 8);
  EXPECT_EQ(win::FindClass(u"HHTaskBar")->cursor, win::IDC_ARROW);
}

TEST_F(LauncherTest, TheSplashIsDrawnAtTheOriginUnscaled) {
  Start();
  ASSERT_TRUE(Announced());
  // Stopping first makes sure the paint is over and the screen image is written before it is read.
  EXPECT_EQ(Stop(), 0);
  const std::string bitmapPath = root_ + "/splash.png";
  // ReadPng takes a path, so the resource bytes go to a file first. The unnamed stream closes at
  // the end of this statement, which leaves the file complete for the next line.
  std::ofstream(bitmapPath, std::ios::binary) << LauncherResources().bitmaps.at(130).png;
  auto bitmap = platform::draw::Canvas::ReadPng(bitmapPath);
  auto shot = platform::draw::Canvas::ReadPng(root_ + "/dev/screen-Launcher.png");
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(shot, nullptr) << "no screen image after the paint";
  EXPECT_EQ(bitmap->Width(), 480);
  EXPECT_EQ(bitmap->Height(), 272);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {100, 57}, {479, 271}, {240, 3}}) {
    EXPECT_EQ(shot->Pixel(x, y), bitmap->Pixel(x, y)) << x << "," << y;
  }
  // Makes the comparison above mean something: the pixels right of and below 100,57 differ from
  // it, so a splash shifted by one pixel would not match there.
  EXPECT_NE(bitmap->Pixel(100, 57), bitmap->Pixel(101, 57));
  EXPECT_NE(bitmap->Pixel(100, 57), bitmap->Pixel(100, 58));
  EXPECT_NE(WithoutTimes(ReadFile(root_ + "/dev/draw.log")).find("Launcher LAUNCHER blit bitmap=130 x=0 y=0 w=480 h=272\n"),
            std::string::npos);
}

TEST_F(LauncherTest, WithoutTheEventTheLauncherGoesOnAndCreatesNone) {
  Start();
  ASSERT_TRUE(Announced());
  EXPECT_EQ(Stop(), 0);
  // The event's name holds a slash, which is stored as %2F so that it stays one file name.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/dev/events/SYSTEM%2FShellAPIReady"));
}

TEST_F(LauncherTest, AboutOpensCentredAndOkCancelAndCloseEndItWhileCtrlQDoesNothing) {
  Start();
  ASSERT_TRUE(Announced());
  // Three rounds, each opening the dialog and then closing it another way: OK, Cancel, Close. Both
  // a and A open it. The order matters, as each closing message is meant for the dialog opened
  // just before it.
  win::PostKey(nullptr, u'a', true);
  win::PostMessage(nullptr, win::WM_COMMAND, win::IDOK, 0);
  win::PostKey(nullptr, u'A', true);
  win::PostMessage(nullptr, win::WM_COMMAND, win::IDCANCEL, 0);
  win::PostKey(nullptr, u'A', true);
  win::PostMessage(nullptr, win::WM_CLOSE, 0, 0);
  win::PostKey(nullptr, u'Q', true);
  EXPECT_EQ(Stop(), 0);
  const std::string log = WithoutTimes(ReadFile(root_ + "/dev/draw.log"));
  // The dialog is 187 by 89 on a 480 by 272 screen: (480 - 187) / 2 gives 146 and (272 - 89) / 2
  // gives 91, both rounded down. One such line is expected for each of the three rounds.
  EXPECT_EQ(testing_support::Count(
                log, "Launcher #32770 dialog 103 \"About Launcher\" \"Launcher Version 1.0\" rect=146,91,333,180\n"),
            3u)
      << log;
}

TEST_F(LauncherTest, TheAboutDialogIsDrawnOverTheSplashAndTheSplashComesBackWhenItCloses) {
  Start();
  ASSERT_TRUE(Announced());
  const std::string bitmapPath = root_ + "/splash.png";
  std::ofstream(bitmapPath, std::ios::binary) << LauncherResources().bitmaps.at(130).png;
  auto splash = platform::draw::Canvas::ReadPng(bitmapPath);
  ASSERT_NE(splash, nullptr);
  win::PostKey(nullptr, u'a', true);
  // The dialog's line follows its drawing and the screen image.
  ASSERT_TRUE(WaitFor([&] {
    return WithoutTimes(ReadFile(root_ + "/dev/draw.log")).find("dialog 103") != std::string::npos;
  })) << "Ctrl+A never opened the About dialog";
  auto open = platform::draw::Canvas::ReadPng(root_ + "/dev/screen-Launcher.png");
  ASSERT_NE(open, nullptr);
  // The dialog covers 146,91 to 333,180: its bar, its face, its frame.
  const struct {
    // Where dialog is false the rgb value is ignored and the splash's own pixel is expected
    // instead.
    int x, y;
    bool dialog;
    std::uint32_t rgb;  // the dialog's pixel there
  } points[] = {{320, 93, true, 0x0A246A},  {150, 170, true, 0xD4D0C8}, {146, 120, true, 0x000000},
                {332, 179, true, 0x000000}, {145, 90, false, 0},         {333, 180, false, 0},
                {10, 10, false, 0}};
  // The right and bottom edges are exclusive: 332,179 still belongs to the frame, while 333,180
  // already shows the splash.
  for (const auto& p : points) {
    EXPECT_EQ(open->Pixel(p.x, p.y), p.dialog ? p.rgb : splash->Pixel(p.x, p.y)) << p.x << "," << p.y;
  }
  win::PostMessage(nullptr, win::WM_COMMAND, win::IDOK, 0);
  EXPECT_EQ(Stop(), 0);
  auto closed = platform::draw::Canvas::ReadPng(root_ + "/dev/screen-Launcher.png");
  ASSERT_NE(closed, nullptr);
  for (const auto& p : points) EXPECT_EQ(closed->Pixel(p.x, p.y), splash->Pixel(p.x, p.y)) << p.x << "," << p.y;
  // A single blit line in the whole log means the splash came back without a second paint by the
  // launcher.
  EXPECT_EQ(testing_support::Count(WithoutTimes(ReadFile(root_ + "/dev/draw.log")), "blit bitmap=130"), 1u)
      << "closing the dialog made the Launcher paint again";
}

TEST_F(LauncherTest, ATaskBarThatCannotBeMadeIsReportedAndTheLauncherGoesOn) {
  // setUp spoils one step of making the task bar, and line is the entire debug log expected. In
  // the first case the class name is already taken, which Win32 reports as 0x582,
  // ERROR_CLASS_ALREADY_EXISTS.
  const struct {
    const char* name;
    std::function<void()> setUp;
    const char* line;
  } cases[] = {
      {"class registered", [] { win::RegisterClass({0, TaskBarWndProc, 8, 0, win::IDC_ARROW, false, u"", u"HHTaskBar"}); },
       "ERROR: Launcher line 42: RegisterClass() failed, GetLastError = 0x582\n"},
      {"window not made", [] { win::FailWindowCreation(1, 1); },
       "ERROR: Launcher line 66: CreateWindowEx() failed, GetLastError = 0x8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // These files survive Fresh. An old log would spoil the comparison of the whole text, and an
    // old API-set record would satisfy Announced before the new run had registered anything.
    std::filesystem::remove(root_ + "/dev/debug.log");
    std::filesystem::remove(root_ + "/dev/apisets/85");
    win::CloseHandle(win::CreateNamedEvent(u"SYSTEM/ShellAPIReady"));
    // The previous case left this event set, and creating it again by name may find it so. Without
    // the reset the wait below could pass before the launcher had done anything.
    win::ResetEvent(win::OpenEvent(win::EVENT_ALL_ACCESS, false, u"SYSTEM/ShellAPIReady"));
    // Must follow Fresh, which would undo the class registration or the planned failure.
    c.setUp();
    Start();
    ASSERT_TRUE(WaitFor([] { return win::IsEventSet(u"SYSTEM/ShellAPIReady"); }));
    ASSERT_TRUE(Announced());
    EXPECT_EQ(Stop(), 0);
    EXPECT_TRUE(LauncherWindowMade());
    EXPECT_EQ(TaskBarWindow(), nullptr);
    EXPECT_EQ(WithoutTimes(ReadFile(root_ + "/dev/debug.log")), c.line);
  }
}

TEST_F(LauncherTest, WhenItsOwnWindowCannotBeMadeWinMainAnswersZeroAtOnce) {
  win::FailWindowCreation(1);
  // Called on the test's own thread: with no window there is no message loop, so it returns by
  // itself.
  EXPECT_EQ(LauncherWinMain(nullptr, nullptr, u"", win::SW_SHOW), 0);
  EXPECT_FALSE(LauncherWindowMade());
  EXPECT_FALSE(std::filesystem::exists(root_ + "/dev/apisets/85"));
}

// The built program, run once as the device runs it: it announces itself to
// another process through the event and the API-set record, and its screen
// image holds the splash. It runs until it is ended; the test ends it.
TEST_F(LauncherTest, TheProgramAnnouncesItselfAndShowsTheSplash) {
  win::CloseHandle(win::CreateNamedEvent(u"SYSTEM/ShellAPIReady"));
  const std::string exe = testing_support::BinDir() + "/Launcher";
  testing_support::SpawnOptions options;
  options.output = root_ + "/launcher.out";
  const pid_t child = testing_support::Spawn(exe, {exe}, options);
  ASSERT_GE(child, 0) << "fork failed";
  // Ends and reaps the child on every way out of the test, including an ASSERT that returns early.
  struct EndChild {
    pid_t pid;
    ~EndChild() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } end{child};

  EXPECT_TRUE(WaitFor([] { return win::IsEventSet(u"SYSTEM/ShellAPIReady"); }, 20000))
      << "the Launcher never set SYSTEM/ShellAPIReady; its output:\n" << ReadFile(root_ + "/launcher.out");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(root_ + "/dev/apisets/85"); }, 20000))
      << "the Launcher never registered its API set";
  // Only the head of the record is compared here; the in-process test checks the signatures.
  EXPECT_EQ(ReadFile(root_ + "/dev/apisets/85").rfind("id=85\nname=SHEL\nslots=74\n", 0), 0u);
  // The image is written after the paint; the blit line comes first.
  const std::string blit = "Launcher LAUNCHER blit bitmap=130 x=0 y=0 w=480 h=272\n";
  std::unique_ptr<platform::draw::Canvas> shot;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (WithoutTimes(ReadFile(root_ + "/dev/draw.log")).find(blit) == std::string::npos) return false;
        // A null image means the file is not there or not yet readable, and the wait simply tries
        // again.
        shot = platform::draw::Canvas::ReadPng(root_ + "/dev/screen-Launcher.png");
        return shot != nullptr;
      },
      20000))
      << "the splash was never drawn; draw log:\n" << ReadFile(root_ + "/dev/draw.log");
  const std::string bitmapPath = root_ + "/splash.png";
  std::ofstream(bitmapPath, std::ios::binary) << LauncherResources().bitmaps.at(130).png;
  auto bitmap = platform::draw::Canvas::ReadPng(bitmapPath);
  ASSERT_NE(bitmap, nullptr);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {100, 57}, {479, 271}, {240, 3}}) {
    EXPECT_EQ(shot->Pixel(x, y), bitmap->Pixel(x, y)) << x << "," << y;
  }
  int status = 0;
  // With WNOHANG, 0 means the child is still running. It is therefore not reaped here, and the
  // wait in EndChild still has a process to collect.
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the Launcher ended by itself";
}

}  // namespace
}  // namespace launcher

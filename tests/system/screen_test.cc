// The screen of the real Kalvor as a picture: `snap` writes what the pages'
// XAML lays out, element by element at the places the XAML gives (a table of
// boxes and what each must show), and the window on a display shows the
// same screen and takes touches (under Xvfb, clicked with xdotool).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/draw/canvas.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using platform::draw::Box;
using platform::draw::Canvas;

constexpr std::uint32_t kBlack = 0x000000, kPanelBlue = 0x1E3C78, kWhite = 0xFFFFFF;
// A selected list row.
constexpr std::uint32_t kSelectedRow = 0x3C64B4;

// What one box of the screen must show.
struct Expect {
  const char* what;
  Box box;
  enum { Fill, NotFill, Ink, NoInk } kind;
  std::uint32_t colour;  // Fill/NotFill: the colour; Ink/NoInk: the background
};

int InkIn(Canvas& c, const Box& b, std::uint32_t background) {
  int n = 0;
  for (int y = int(b.y); y < int(b.y + b.height); ++y) {
    for (int x = int(b.x); x < int(b.x + b.width); ++x) n += c.Pixel(x, y) != background;
  }
  return n;
}

void Check(Canvas& c, const Expect& e) {
  SCOPED_TRACE(e.what);
  const int area = int(e.box.width) * int(e.box.height);
  const int ink = InkIn(c, e.box, e.colour);
  switch (e.kind) {
    case Expect::Fill: EXPECT_EQ(ink, 0) << "pixels of another colour than " << std::hex << e.colour; break;
    case Expect::NotFill: EXPECT_EQ(ink, area) << "pixels still of colour " << std::hex << e.colour; break;
    case Expect::Ink: EXPECT_GT(ink, 20) << "no text drawn in the box"; break;
    case Expect::NoInk: EXPECT_EQ(ink, 0) << "something drawn in the box"; break;
  }
}

class ScreenTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }
  void Start(const std::vector<std::string>& env = {"KALVOR_WINDOW=0"}) {
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor", env);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  }
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  bool Shows(const std::string& prefix) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::unique_ptr<Canvas> Snap(const std::string& name) {
    const std::string path = root_ + "/" + name + ".png";
    auto answer = PanelClient(root_).Command("snap " + path);
    EXPECT_FALSE(answer.empty());
    if (answer.empty() || answer.back() != "ok") {
      ADD_FAILURE() << "snap failed: " << (answer.empty() ? "no answer" : answer.back());
      return nullptr;
    }
    // Kept for a look at the page: KALVOR_SNAP_DIR names a folder to copy to.
    if (const char* dir = std::getenv("KALVOR_SNAP_DIR")) {
      std::filesystem::copy_file(path, std::string(dir) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    auto canvas = Canvas::ReadPng(path);
    EXPECT_TRUE(canvas) << "snap wrote no PNG at " << path;
    if (canvas) {
      EXPECT_EQ(canvas->Width(), 480);
      EXPECT_EQ(canvas->Height(), 272);
    }
    return canvas;
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

// The tab row of the 2-wire page: Margin x,216, 96 x 52 each.
Box Tab(int column) { return {double(96 * column) + 4, 220, 88, 4}; }

TEST_F(ScreenTest, PagesShowTheirElementsWhereTheXamlPutsThem) {
  struct Page {
    const char* name;
    std::function<void()> reach;
    std::vector<Expect> expect;
  };
  const std::vector<Page> pages = {
      {"rpe-2wire",
       [&] {
         ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMeasurement RadioButton enabled checked"); },
                                              30000))
             << "the 2-wire page never came up";
       },
       {
           {"the page's black ground", {440, 150, 30, 40}, Expect::Fill, kBlack},
           {"header", {8, 2, 150, 26}, Expect::Ink, kBlack},
           {"the checked tab is lit", Tab(0), Expect::NotFill, kPanelBlue},
           {"an unchecked tab has its blue", Tab(1), Expect::Fill, kPanelBlue},
           {"its caption and value", {97, 226, 94, 38}, Expect::Ink, kPanelBlue},
           {"LEADS NOT COMPENSATED", {10, 146, 300, 22}, Expect::Ink, kBlack},
           {"the collapsed parameters line", {10, 172, 460, 22}, Expect::NoInk, kBlack},
           {"the collapsed AUTO label", {180, 4, 90, 22}, Expect::NoInk, kBlack},
       }},
      {"rpe-2wire-result",
       [&] {
         ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("RPEMode RadioButton disabled"); }, 4000))
             << "START never started a run";
       },
       {
           {"the run's value in the result box", {30, 45, 180, 55}, Expect::Ink, 0x101418},
           {"a disabled tab is faded", Tab(1), Expect::NotFill, kPanelBlue},
       }},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    ASSERT_NO_FATAL_FAILURE(page.reach());
    // A run's value arrives a little after the run starts.
    auto canvas = Snap(page.name);
    ASSERT_TRUE(canvas);
    if (std::string(page.name) == "rpe-2wire-result") {
      ASSERT_TRUE(testing_support::WaitFor(
          [&] {
            canvas = Snap(page.name);
            return canvas && InkIn(*canvas, {30, 45, 180, 55}, 0x101418) > 20;
          },
          15000))
          << "no value was ever drawn in the result box";
    }
    for (const Expect& e : page.expect) Check(*canvas, e);
  }
}

TEST_F(ScreenTest, TheSettingsMenuAndTheDateAndTimePage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000)) << "the start page never came up";
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; })) << "MENU never showed page 24";
  auto menu = Snap("settings-menu");
  ASSERT_TRUE(menu);
  // Buttons as the XAML places them: 145 x 66 at x 10/167/324, y 40/116/192.
  const Expect menuBoxes[] = {
      {"the header", {140, 6, 200, 24}, Expect::Ink, kBlack},
      {"MEMORY's caption", {20, 60, 125, 26}, Expect::Ink, kPanelBlue},
      {"AUTO TEST's caption", {334, 60, 125, 26}, Expect::Ink, kPanelBlue},
      {"SOUND's caption", {20, 212, 125, 26}, Expect::Ink, kPanelBlue},
      {"the ground right of SOUND", {330, 200, 140, 60}, Expect::Fill, kBlack},
  };
  for (const Expect& e : menuBoxes) Check(*menu, e);

  ASSERT_EQ(Command("click ButtonSetup"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 26; })) << "the setup menu never came";
  ASSERT_EQ(Command("click SetDate"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 35; })) << "the date page never came";
  auto date = Snap("date-time");
  ASSERT_TRUE(date);
  const Expect dateBoxes[] = {
      {"the header", {140, 6, 200, 24}, Expect::Ink, kBlack},
      // The clock's date and time in their white boxes.
      {"the date", {140, 44, 140, 32}, Expect::Ink, kWhite},
      {"the time", {140, 90, 140, 32}, Expect::Ink, kWhite},
      {"the keypad's 7", {305, 44, 50, 48}, Expect::Ink, kPanelBlue},
  };
  for (const Expect& e : dateBoxes) Check(*date, e);
}

TEST_F(ScreenTest, TheBootScreenShowsItsHeaderAndFunctionButtons) {
  // The last function 49 without a stored auto test: start-up shows the
  // BootScreen.
  ASSERT_TRUE(OpenResultsDatabase());
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  UpdateIntSettingAlways(Setting(33, 49));
  CloseResultsDatabase();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 0; }, 20000)) << "no BootScreen";
  auto canvas = Snap("boot");
  ASSERT_TRUE(canvas);
  const Expect expect[] = {
      {"the blue header band", {360, 2, 110, 30}, Expect::Fill, kPanelBlue},
      {"FUNCTIONS", {120, 0, 240, 36}, Expect::Ink, kPanelBlue},
      {"the second line of a wrapped label", {4, 76, 112, 28}, Expect::Ink, kPanelBlue},
      {"the RPE 2W button's blue", {4 + 3, 40 + 3, 106, 4}, Expect::Fill, kPanelBlue},
      {"RPE 2W", {4, 40, 112, 68}, Expect::Ink, kPanelBlue},
      {"between the buttons", {117, 45, 5, 60}, Expect::Fill, kBlack},
  };
  for (const Expect& e : expect) Check(*canvas, e);
}

// The 4-wire page before a result, the warning laid over it and gone
// again, then after a run the save page and its customer list.
TEST_F(ScreenTest, FourWireSaveAndCustomerPagesAndAWarningThatCoversThePageAndLeaves) {
  ASSERT_TRUE(OpenResultsDatabase());
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  UpdateIntSettingAlways(Setting(33, 2));
  Customer alpha;
  ASSERT_EQ(alpha.Add(u"ALPHA"), kNameDone);
  Customer beta;
  ASSERT_EQ(beta.Add(u"BETA"), kNameDone);
  CloseResultsDatabase();

  // The warning box: 400 x 190 in the middle of the screen, its message area
  // 10 px in from its sides; the strip between lies over the page's ground.
  const Box boxMargin{432, 140, 3, 60};
  // The tab row under the box: the lower edge of the MODE tab.
  const Box modeTabFoot{100, 262, 88, 3};
  const std::vector<Expect> fourWire = {
      {"the header", {8, 2, 100, 26}, Expect::Ink, kBlack},
      {"the 25A beside it", {110, 2, 60, 26}, Expect::Ink, kBlack},
      {"the Im label", {10, 118, 40, 26}, Expect::Ink, kBlack},
      {"the unit A, not shown before a run", {136, 118, 40, 26}, Expect::NoInk, kBlack},
      {"the timer and its bar, not shown in the manual mode", {300, 96, 170, 36}, Expect::NoInk, kBlack},
      {"no leads line on this page", {10, 146, 300, 22}, Expect::NoInk, kBlack},
      {"the collapsed parameters line", {10, 172, 460, 22}, Expect::NoInk, kBlack},
      {"the checked tab is lit", Tab(0), Expect::NotFill, kPanelBlue},
      {"an unchecked tab has its blue", Tab(1), Expect::Fill, kPanelBlue},
      {"the Im tab's caption and value", {193, 226, 94, 38}, Expect::Ink, kPanelBlue},
      {"the MODE tab's foot", modeTabFoot, Expect::Fill, kPanelBlue},
      {"the collapsed fifth tabs leave the ground", {388, 218, 88, 48}, Expect::Fill, kBlack},
      {"the page's ground where the box will lie", boxMargin, Expect::Fill, kBlack},
  };
  struct Stage {
    const char* name;
    std::function<std::unique_ptr<Canvas>()> reach;
    std::vector<Expect> expect;
  };
  const std::vector<Stage> stages = {
      {"rpe-4wire",
       [&] {
         EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMeasurement RadioButton enabled checked"); },
                                              30000))
             << "the 4-wire page never came up";
         return Snap("rpe-4wire");
       },
       fourWire},
      {"warning-over-4wire",
       // SAVE without a result: the no-result warning over the page. It
       // hides itself after a while; a picture counts when the warning was
       // still listed after it was taken.
       [&]() -> std::unique_ptr<Canvas> {
         for (int attempt = 0; attempt < 3; ++attempt) {
           if (!kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox "); })) break;
           auto canvas = Snap("warning-over-4wire");
           if (Shows("MessageBox ")) return canvas;
           testing_support::WaitFor([&] { return !Shows("MessageBox "); }, 5000);
         }
         ADD_FAILURE() << "SAVE without a result never showed a warning that stayed for a picture";
         return nullptr;
       },
       {
           {"the box's white inside", boxMargin, Expect::Fill, kWhite},
           {"WARNING", {100, 51, 280, 34}, Expect::Ink, kWhite},
           {"the message", {50, 97, 380, 126}, Expect::Ink, kWhite},
           {"the page under the box is covered", Tab(1), Expect::NotFill, kPanelBlue},
           {"the page beside the box is dimmed", modeTabFoot, Expect::NotFill, kPanelBlue},
       }},
      {"warning-gone",
       [&]() -> std::unique_ptr<Canvas> {
         EXPECT_TRUE(testing_support::WaitFor([&] { return !Shows("MessageBox "); }, 5000))
             << "the warning never hid itself";
         return Snap("warning-gone");
       },
       fourWire},
      {"save-page",
       [&]() -> std::unique_ptr<Canvas> {
         EXPECT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_.WaitForLine(">01S110::248", ms); }))
             << "START never sent the manual 4-wire start";
         EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMode RadioButton disabled"); }, 8000))
             << "the run never began";
         EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("RPEMode RadioButton enabled"); }, 8000))
             << "the run never ended";
         EXPECT_TRUE(testing_support::WaitFor([&] { return !Shows("MessageBox "); }, 5000));
         EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
             << "SAVE never opened the save page after a run";
         return Snap("save-page");
       },
       {
           {"SAVE", {160, 4, 160, 28}, Expect::Ink, kBlack},
           {"left of SAVE", {10, 4, 140, 28}, Expect::NoInk, kBlack},
           {"the customer button's caption and name", {11, 39, 200, 40}, Expect::Ink, kPanelBlue},
           {"the customer button's blue", {400, 44, 60, 4}, Expect::Fill, kPanelBlue},
           {"between the customer and location buttons", {10, 81, 460, 2}, Expect::Fill, kBlack},
           {"the location button's blue", {400, 90, 60, 4}, Expect::Fill, kPanelBlue},
           {"the No. button and its number", {11, 177, 138, 40}, Expect::Ink, kPanelBlue},
           {"right of the No. button", {160, 178, 300, 38}, Expect::Fill, kBlack},
           {"the comment button's blue", {400, 228, 60, 4}, Expect::Fill, kPanelBlue},
       }},
      {"customer-list",
       [&]() -> std::unique_ptr<Canvas> {
         EXPECT_EQ(Command("click CustomerName"), "ok");
         EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 14; }, 5000))
             << "the customer button never opened the customer list";
         return Snap("customer-list");
       },
       {
           {"CUSTOMER", {140, 2, 200, 26}, Expect::Ink, kBlack},
           {"the rows BETA and ALPHA", {5, 74, 330, 80}, Expect::Ink, kBlack},
           // The rows are as high as the list's item style makes them (40).
           {"the selected first row, 40 high", {200, 75, 130, 38}, Expect::Fill, kSelectedRow},
           {"the second row's name", {5, 116, 100, 36}, Expect::Ink, kBlack},
           {"the second row right of its name", {200, 115, 130, 38}, Expect::Fill, kBlack},
           {"no third row", {5, 160, 330, 100}, Expect::NoInk, kBlack},
           {"ENTER", {345, 74, 130, 56}, Expect::Ink, kPanelBlue},
           {"ADD NEW", {345, 138, 130, 56}, Expect::Ink, kPanelBlue},
           {"the collapsed add panel's buttons", {245, 32, 230, 36}, Expect::Fill, kBlack},
       }},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    auto canvas = stage.reach();
    ASSERT_TRUE(canvas);
    for (const Expect& e : stage.expect) Check(*canvas, e);
  }
}

// The RCD page (start page 8) with the board's readout, then with the
// result of a single 2 × IΔn test.
TEST_F(ScreenTest, TheRcdPageWithItsReadoutAndAResult) {
  ASSERT_TRUE(OpenResultsDatabase());
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  UpdateIntSettingAlways(Setting(33, 8));
  UpdateIntSettingAlways(Setting(10, 0));
  CloseResultsDatabase();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText TextBlock enabled \"READY\""); }, 30000))
      << "the RCD page never showed READY";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("UcResult TextBlock enabled \"229\""); }, 10000))
      << "the readout never showed U L-PE";
  auto idle = Snap("rcd");
  ASSERT_TRUE(idle);
  const Expect idleBoxes[] = {
      {"the mode header x2 I\u0394N", {12, 22, 150, 26}, Expect::Ink, kBlack},
      {"READY in white", {300, 112, 100, 26}, Expect::Ink, kBlack},
      {"the readout's U L-N and U L-PE", {80, 134, 60, 52}, Expect::Ink, kBlack},
      {"no result yet", {30, 55, 180, 45}, Expect::NoInk, 0x101418},
      {"the checked tab is lit", Tab(0), Expect::NotFill, kPanelBlue},
      {"an unchecked tab has its blue", Tab(1), Expect::Fill, kPanelBlue},
      {"the TYPE tab's caption", {97, 226, 94, 38}, Expect::Ink, kPanelBlue},
  };
  for (const Expect& e : idleBoxes) Check(*idle, e);

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return board_.WaitForLine(">01S220:30:093", 10); }, 8000))
      << "START never sent the 2 × IΔn start";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("rezultat.textBlock TextBlock enabled \"21\""); }, 15000))
      << "the trip time never showed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("statusicon.OK "); }, 10000)) << "no verdict shown";
  auto result = Snap("rcd-result");
  ASSERT_TRUE(result);
  const Expect resultBoxes[] = {
      {"the trip time in the result box", {30, 55, 180, 45}, Expect::Ink, 0x101418},
      {"its unit ms", {236, 76, 50, 30}, Expect::Ink, kBlack},
  };
  for (const Expect& e : resultBoxes) Check(*result, e);
}

// An X server of its own for the window test: Xvfb on a free display. The server writes the number and
// its newline in two writes; the pipe stays open until the newline, or the server dies on the second
// write ("Cannot write display number") when the reader wakes up in between.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Only the pipe's writing end goes to the server.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_ = testing_support::Spawn("Xvfb", {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                                           "-nolisten", "tcp"});
    ::close(fds[1]);
    std::string number;
    char c;
    // A server that never gets ready fails the test instead of hanging it.
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, 60000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        number.clear();
        break;
      }
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // A server that does not end on its signal within ten seconds is killed.
      const bool ended = testing_support::WaitFor([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10000);
      if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST_F(ScreenTest, AClickInTheWindowChecksTheTabAndThePictureChanges) {
  for (const char* tool : {"xvfb-run", "Xvfb", "xdotool"}) {
    ASSERT_TRUE(OnPath(tool)) << tool << " is missing: scripts/setup installs xvfb and xdotool";
  }
  Xvfb x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(Start({"DISPLAY=" + x.Display()}));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMeasurement RadioButton enabled checked"); }, 30000))
      << "the 2-wire page never came up";
  // Each X client call is bounded: a stuck one fails the test instead of hanging it.
  const std::string env = "DISPLAY=" + x.Display() + " timeout 30 ";
  std::string window;
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        window = Output(env + "xdotool search --name Kalvor 2>/dev/null | head -n 1");
        return !window.empty();
      },
      10000))
      << "no window named Kalvor on the display; log:\n" << kalvor_.Log();
  window.erase(window.find_last_not_of("\n") + 1);
  const std::string geometry = Output(env + "xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("480x272"), std::string::npos) << geometry;
  auto before = Snap("window-before");
  ASSERT_TRUE(before);

  // The MODE tab: 96..192 x 216..268.
  ASSERT_EQ(std::system((env + "xdotool mousemove --window " + window + " 140 240 click 1").c_str()), 0);
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMode RadioButton enabled checked"); }, 10000))
      << "a click on the MODE tab in the window never checked it";
  auto after = Snap("window-after");
  ASSERT_TRUE(after);
  EXPECT_EQ(InkIn(*before, Tab(1), kPanelBlue), 0) << "the MODE tab was lit before the click";
  EXPECT_GT(InkIn(*after, Tab(1), kPanelBlue), 0) << "the MODE tab looks the same after the click";
  // The program ends before its X server does.
  kalvor_.QuitExpectingZero();
}

// Opening the window loaded an OpenGL driver only for SDL to judge it
// (Mesa's software rasteriser, with a thread per core), and the start-up
// waited on that for seconds under load; the window needs no OpenGL.
TEST_F(ScreenTest, TheWindowOpensWithoutAnOpenGlDriver) {
  ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is missing: scripts/setup installs xvfb";
  Xvfb x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(Start({"DISPLAY=" + x.Display()}));
  // The first page comes after the window has opened.
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMeasurement RadioButton enabled checked"); }, 30000))
      << "the 2-wire page never came up";
  std::string maps;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(kalvor_.Pid()) + "/maps").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) maps += buf;
    std::fclose(f);
  }
  ASSERT_NE(maps.find("libSDL2"), std::string::npos) << "the window was not opened through SDL";
  for (const char* driver : {"/dri/", "libGL", "libEGL", "libLLVM"}) {
    EXPECT_EQ(maps.find(driver), std::string::npos) << "the program loaded " << driver;
  }
  kalvor_.QuitExpectingZero();
}

// With no session bus named, opening the window made the D-Bus library fork
// the running program to have dbus-launch start one; a child forked while
// another thread held a lock stopped before its exec, and the start-up
// waited on it for good, neither showing its page nor quitting.
TEST_F(ScreenTest, TheWindowOpensWithoutForkingForASessionBus) {
  ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is missing: scripts/setup installs xvfb";
  // A dbus-launch of the test's own, first on the path, notes a call and fails.
  const std::string bin = root_ + "/bin", called = root_ + "/dbus-launch-called";
  std::filesystem::create_directories(bin);
  {
    FILE* f = std::fopen((bin + "/dbus-launch").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho \"$*\" >> '%s'\nexit 1\n", called.c_str());
    std::fclose(f);
  }
  std::filesystem::permissions(bin + "/dbus-launch", std::filesystem::perms::owner_all);
  Xvfb x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
  const char* path = std::getenv("PATH");
  // "DBUS_SESSION_BUS_ADDRESS" without a value takes the variable away.
  ASSERT_NO_FATAL_FAILURE(Start({"DISPLAY=" + x.Display(), "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"),
                                 "DBUS_SESSION_BUS_ADDRESS"}));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("RPEMeasurement RadioButton enabled checked"); }, 30000))
      << "the 2-wire page never came up";
  EXPECT_FALSE(std::filesystem::exists(called)) << "the program ran dbus-launch";
  kalvor_.QuitExpectingZero();
}

}  // namespace
}  // namespace system_test

// A software update from a USB disk, tried as a user would: the real main
// program, started from its installed copy, offers the disk's package; YES
// through the panel hands over to the Updater the disk carries, which
// installs the package, runs both real board flashers against the boot-loader
// simulator on COM1, cleans up, marks the package installed and starts the
// new main program, which offers the package no more.
//
// The programs that outlive their starter (the Updater once the main program
// has ended, the new main program once the Updater has) become this test's
// children (it is their subreaper), so their exit codes are read here and
// nothing is left running.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/draw/canvas.h"
#include "sim/board/board_sim.h"
#include "sim/isp/isp_simulator.h"
#include "tests/flasher/hex_test_util.h"
#include "tests/system/kalvor_process.h"
#include "updater/updater.h"

namespace system_test {
namespace {

namespace fs = std::filesystem;
using testing_support::WaitFor;
using testing_support::WaitWhileProgressing;
using Lines = std::vector<std::string>;

const std::string kFlasherArgs = "c:\\duzevaz.hex com1 230400 12000";
constexpr unsigned kTargetSelectPin = 127;

// The package's programs: the name on the disk, the name installed under the
// main program's folder and the build they are.
struct PackageProgram {
  const char* package;
  const char* installed;
  const char* built;
};
const PackageProgram kPrograms[] = {
    {"Melkaris1Q57.a", "Melkaris1.exe", "Kalvor"},  {"lunetraQ57.a", "Lunetra.dll", "Lunetra.so"},
    {"divuridurQ57.a", "Dravik.exe", "Dravik"},    {"variacupQ57.a", "DravikVariac.exe", "DravikVariac"},
    {"LauncherQ57.a", "Launcher.exe", "Launcher"},
};
const char* const kLanguages[] = {"ENGLISH", "FRENCH", "GERMAN", "ITALIAN", "SPANISH"};

std::string ReadAll(const std::string& path) { return testing_support::ReadWholeFile(path); }

// A file of /proc, which may vanish while it is read: empty then.
std::string ReadProc(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// A board image whose vector table is already valid (its first eight words
// add up to 0), so the flasher's checksum fix changes nothing and the chip
// ends up holding exactly these bytes.
std::vector<std::uint8_t> BoardImage(std::uint32_t seed) {
  std::vector<std::uint8_t> image = flasher::testing::Pattern(4096, seed);
  auto word = [&](int w) {
    return image[w * 4] | image[w * 4 + 1] << 8 | image[w * 4 + 2] << 16 | std::uint32_t(image[w * 4 + 3]) << 24;
  };
  std::uint32_t sum = 0;
  for (int w = 0; w < 7; ++w) sum += word(w);
  const std::uint32_t checksum = 0u - sum;
  for (int k = 0; k < 4; ++k) image[28 + k] = static_cast<std::uint8_t>(checksum >> (8 * k));
  return image;
}

// The built English text table as the language database `n` of the package:
// the same texts, told apart by the database's user version.
std::string LanguageDatabase(const std::string& english, int n, const std::string& scratch) {
  { std::ofstream(scratch, std::ios::binary) << english; }
  sqlite3* db = nullptr;
  if (sqlite3_open(scratch.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(n)).c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  std::string bytes = ReadAll(scratch);
  fs::remove(scratch);
  return bytes;
}

// Processes whose parent is this test process, by the name they run under
// (of which the system keeps the first 15 characters).
std::vector<pid_t> ChildrenNamed(const std::string& name) {
  std::vector<pid_t> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    const std::string stat = ReadProc(std::string("/proc/") + e->d_name + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && stat.substr(open + 1, close - open - 1) == name.substr(0, 15)) out.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return out;
}

// A program this test adopted: its exit status once it ended.
struct Adopted {
  pid_t pid = -1;
  std::optional<int> status;

  bool Ended() {
    if (status || pid <= 0) return true;
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) != pid) return false;
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
  }
  void Kill() {
    if (!Ended()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Watches /proc for the flasher programs run from one host folder: each
// run's command line and the first and last time it was seen running.
class FlasherWatch {
 public:
  struct Run {
    pid_t pid;
    std::string name;
    std::string args;
    std::chrono::steady_clock::time_point first, last;
  };

  explicit FlasherWatch(std::string folder) : folder_(std::move(folder)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        Scan();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~FlasherWatch() {
    stop_ = true;
    thread_.join();
  }

  std::vector<Run> Runs() const {
    std::lock_guard<std::mutex> g(mutex_);
    return runs_;
  }

 private:
  void Scan() {
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    while (dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || *end) continue;
      std::string cmdline = ReadProc(std::string("/proc/") + e->d_name + "/cmdline");
      const auto nul = cmdline.find('\0');
      if (nul == std::string::npos || cmdline.rfind(folder_, 0) != 0) continue;
      const std::string name = cmdline.substr(folder_.size(), nul - folder_.size());
      // A child between its spawn and its exec still shows its parent.
      if (name != "Dravik.exe" && name != "DravikVariac.exe") continue;
      std::string args = cmdline.substr(nul + 1);
      if (!args.empty() && args.back() == '\0') args.pop_back();
      std::replace(args.begin(), args.end(), '\0', ' ');
      const auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> g(mutex_);
      auto run = std::find_if(runs_.begin(), runs_.end(),
                              [&](const Run& r) { return r.pid == pid && r.name == name; });
      if (run == runs_.end()) {
        runs_.push_back({static_cast<pid_t>(pid), name, args, now, now});
      } else {
        run->last = now;
      }
    }
    ::closedir(proc);
  }

  const std::string folder_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards runs_
  std::vector<Run> runs_;
  std::thread thread_;
};

class UpdateOfferTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << "the test cannot adopt the programs that outlive their parent";
    LayOutDevice(root_);
    // The device runs an older build: its installed copies must differ from
    // the package, so that an install that never happened shows.
    for (const char* old : {"Melkaris1.exe", "Launcher.exe", "Lunetra.dll"}) {
      const std::string path = temp_ / (std::string("FlashDisk/Melkaris/") + old);
      ASSERT_TRUE(fs::exists(path)) << "scripts/device did not install " << old;
      std::ofstream(path, std::ios::binary | std::ios::app) << "\nan older build\n";
    }
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start(root_ + "/FlashDisk/Melkaris/Melkaris1.exe");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "the installed program never opened its panel; log:\n" << kalvor_.Log();
  }

  void TearDown() override {
    // Whatever the update left running ends, in the order the update would
    // have ended it; the new main program is quit as a user quits it.
    kalvor_.Kill();
    if (updater_.pid <= 0) updater_.pid = FirstChild("UpdaterQ57.exe");
    updater_.Kill();
    for (const char* flasher : {"Dravik.exe", "DravikVariac.exe"}) {
      for (pid_t pid : ChildrenNamed(flasher)) Adopted{pid, {}}.Kill();
    }
    if (newProgram_.pid <= 0) newProgram_.pid = FirstChild("Melkaris1.exe");
    if (!newProgram_.Ended()) {
      PanelClient(root_).Command("quit");
      EXPECT_TRUE(WaitFor([&] { return newProgram_.Ended(); }, 30000)) << "the new main program never ended on quit";
      EXPECT_EQ(newProgram_.status.value_or(-1), 0) << "the new main program did not end with 0 on quit";
    }
    newProgram_.Kill();
    watch_.reset();
    kalvor_.VerifySqlErrors();
    isp_.Stop();
    board_->Stop();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // Lays the disk's files out under "\USB HD\": the offer's marker, the
  // built Updater and the complete package, none of them marked executable.
  void WriteUpdateDisk() {
    temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.1");
    temp_.Write("USB HD/UPDATE/updaterQ57.a", ReadAll(BinDir() + "/Updater"));
    // A marker the disk check reads only when it makes no offer: after the
    // update it shows that the disk was looked at.
    temp_.Write("USB HD/usbcalib.a", "");
    // The programs go on the disk without their debug sections, as a
    // release package carries them: the built main program is some hundred
    // megabytes of debug information, and copying that to the disk, through
    // the install and back for the comparison took most of this test's time
    // on a busy machine.
    temp_.MakeDir("USB HD/UPDATE/1");
    for (const auto& p : kPrograms) {
      const std::string built = BinDir() + "/" + p.built;
      ASSERT_TRUE(fs::exists(built)) << p.built << " was not built";
      const std::string package = temp_ / (std::string("USB HD/UPDATE/1/") + p.package);
      const std::string cmd = "objcopy --strip-debug '" + built + "' '" + package + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      fs::permissions(package, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
    }
    const std::string english = ReadAll(BinDir() + "/../Lang/ENGLISH.db");
    ASSERT_FALSE(english.empty()) << "the English text table was not built";
    for (int i = 0; i < 5; ++i) {
      temp_.Write(std::string("USB HD/UPDATE/1/") + kLanguages[i] + ".db",
                  LanguageDatabase(english, i + 1, temp_ / "scratch.db"));
    }
    temp_.Write("USB HD/UPDATE/1/duzevaz.a", flasher::testing::HexImage(duzevaz_));
    temp_.Write("USB HD/UPDATE/1/variac.a", flasher::testing::HexImage(variac_));
  }

  bool ScreenShows(const std::string& text) {
    for (const auto& line : PanelClient(root_).Command("show")) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The first page id the program on the panel shows, or -1.
  int ShownPage() {
    auto lines = PanelClient(root_).Command("show");
    if (lines.empty() || lines[0].rfind("page ", 0) != 0) return -1;
    return std::atoi(lines[0].c_str() + 5);
  }

  bool ChipHolds(const std::vector<std::uint8_t>& image) {
    const std::vector<std::uint8_t> flash = isp_.Flash();
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
  }

  // The Updater's draw log: each text it drew (the counter), in order.
  Lines CountersDrawn() const {
    Lines out;
    for (const auto& line : testing_support::LinesWithoutTimes(temp_.Read("dev/draw.log"))) {
      const std::string head = "Updater UPDATER text \"";
      if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
    }
    return out;
  }
  std::string LastDrawn(const std::string& what) const {
    std::string last;
    for (const auto& line : testing_support::LinesWithoutTimes(temp_.Read("dev/draw.log"))) {
      if (line.rfind("Updater UPDATER " + what, 0) == 0) last = line;
    }
    return last;
  }

  // A child of this test by its name (a program adopted when its parent
  // ended), waited for up to timeoutMs; -1 when none came.
  static pid_t FirstChild(const std::string& name, int timeoutMs = 0) {
    pid_t pid = -1;
    WaitFor([&] {
      auto found = ChildrenNamed(name);
      if (!found.empty()) pid = found[0];
      return pid > 0;
    }, timeoutMs);
    return pid;
  }

  const std::vector<std::uint8_t> duzevaz_ = BoardImage(11);
  const std::vector<std::uint8_t> variac_ = BoardImage(12);
  std::unique_ptr<sim::board::BoardSim> board_ = std::make_unique<sim::board::BoardSim>();
  sim::IspSimulator isp_;
  KalvorProcess kalvor_{root_};
  Adopted updater_, newProgram_;
  std::unique_ptr<FlasherWatch> watch_;
};

TEST_F(UpdateOfferTest, AnAcceptedDiskUpdateInstallsFlashesBothBoardsAndStartsTheNewProgram) {
  WriteUpdateDisk();
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(WaitFor([&] { return ScreenShows("DO YOU WANT TO UPDATE"); }, 15000))
      << "the update offer never showed";

  watch_ = std::make_unique<FlasherWatch>(fs::canonical(root_).string() + "/FlashDisk/Melkaris/");
  const auto yes = std::chrono::steady_clock::now();
  // The program ends inside the click, before it can answer.
  PanelClient(root_).Command("click MessageYes");
  ASSERT_EQ(kalvor_.WaitForExit(20000), 1) << "accepting the update must end the main program with code 1";
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/UpdaterQ57.exe"), temp_.Read("USB HD/UPDATE/updaterQ57.a"));

  // The main program has closed COM1 and ended: the line now leads to the
  // boards' boot loader.
  const std::size_t gpioBeforeFlashing = temp_.Read("dev/gpio.log").size();
  board_->Stop();
  sim::IspSimOptions chip;
  chip.chip = *sim::FindIspChipModel("LPC1768");
  chip.baud = 115200;
  chip.watchGpio = sim::IspControlPins{47, 43};
  std::string error;
  ASSERT_TRUE(isp_.Start(chip, &error)) << "the boot-loader simulator did not start: " << error;

  updater_.pid = FirstChild("UpdaterQ57.exe", 10000);
  ASSERT_GT(updater_.pid, 0) << "the Updater was not running once the main program had ended";
  // A flash takes as long as the machine lets the line run: wait while
  // bytes still cross it, not for a fixed total. The stall bound covers the
  // Updater's quiet start (its 12 s of waits and the installs).
  const auto lineTraffic = [&] { return isp_.BytesFromHost() + isp_.BytesToHost(); };
  ASSERT_TRUE(WaitWhileProgressing([&] { return ChipHolds(duzevaz_); }, lineTraffic, 60000))
      << "the chip never held the duzevaz image (the line stood still for 60 s)";
  ASSERT_TRUE(WaitWhileProgressing([&] { return ChipHolds(variac_); }, lineTraffic, 60000))
      << "the chip never held the variac image (the line stood still for 60 s)";
  ASSERT_TRUE(WaitFor([&] { return CountersDrawn().size() >= 4; }, 30000))
      << "the counter after the second flasher never showed";
  const std::string gpioLog = temp_.Read("dev/gpio.log").substr(gpioBeforeFlashing);

  // The flashers are done: the new main program finds its board again.
  isp_.Stop();
  board_ = std::make_unique<sim::board::BoardSim>();
  ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1 again";

  ASSERT_TRUE(WaitFor([&] { return updater_.Ended(); }, 60000)) << "the Updater never ended";
  EXPECT_EQ(updater_.status.value_or(-1), 1) << "the Updater must end with code 1";
  newProgram_.pid = FirstChild("Melkaris1.exe", 10000);
  ASSERT_GT(newProgram_.pid, 0) << "the Updater did not leave the new main program running";
  ASSERT_TRUE(WaitFor([&] { return ShownPage() >= 0; }, 60000)) << "the new main program never showed a page";
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - yes);
  RecordProperty("update_ms", static_cast<int>(took.count()));
  std::printf("from YES to the new program's first page: %lld ms\n", static_cast<long long>(took.count()));

  // Every file of the copy list installed, byte for byte.
  for (const auto& p : kPrograms) {
    EXPECT_EQ(temp_.Read(std::string("FlashDisk/Melkaris/") + p.installed),
              temp_.Read(std::string("USB HD/UPDATE/1/") + p.package))
        << p.installed << " is not the package's " << p.package;
  }
  for (const char* lang : kLanguages) {
    EXPECT_EQ(temp_.Read(std::string("FlashDisk/Melkaris/Lang/") + lang + ".db"),
              temp_.Read(std::string("USB HD/UPDATE/1/") + lang + ".db"))
        << lang << ".db is not the package's";
  }
  // The board images were there for the flashers (the chip held them), and
  // the folder they came in is emptied.
  EXPECT_TRUE(fs::is_directory(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_TRUE(fs::is_empty(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "YES");

  // Both real flashers, one after the other, each with the Updater's line.
  const auto runs = watch_->Runs();
  ASSERT_EQ(runs.size(), 2u) << "the flashers did not run once each";
  EXPECT_EQ(runs[0].name, "Dravik.exe");
  EXPECT_EQ(runs[1].name, "DravikVariac.exe");
  for (const auto& run : runs) EXPECT_EQ(run.args, kFlasherArgs) << run.name;
  EXPECT_LT(runs[0].last, runs[1].first) << "the second flasher started before the first had ended";
  // Each run drove the target-select line to its board's level (low for the
  // measurement board, high for the variac board) and low again at its end.
  Lines select;
  for (const auto& l : testing_support::ParseGpioLog(gpioLog)) {
    if (l.pin == kTargetSelectPin && l.what.rfind("dir ", 0) != 0) select.push_back(l.what);
  }
  EXPECT_EQ(select, Lines({"0", "0", "1", "0"})) << gpioLog;

  // The counter from the first step to the last, each in its own paint.
  EXPECT_EQ(CountersDrawn(), Lines({"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"}));
  // The last screen: the splash five rows up, the counter box over it.
  EXPECT_EQ(LastDrawn("blit"), "Updater UPDATER blit bitmap=129 x=0 y=-5 w=488 h=281");
  const std::string counter = LastDrawn("text");
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(counter.c_str() + counter.find("rect="), "rect=%d,%d,%d,%d", &left, &top, &right, &bottom), 4)
      << counter;
  EXPECT_NE(counter.find("fg=FFFFFF bg=6699FF opaque"), std::string::npos) << counter;
  const std::string splashPath = root_ + "/splash.png";
  std::ofstream(splashPath, std::ios::binary) << updater::UpdaterResources().bitmaps.at(129).png;
  auto splash = platform::draw::Canvas::ReadPng(splashPath);
  auto shot = platform::draw::Canvas::ReadPng(root_ + "/dev/screen-Updater.png");
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(shot, nullptr) << "the Updater left no screen image";
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {100, 0}, {240, 3}, {100, 57}, {479, 271}}) {
    EXPECT_EQ(shot->Pixel(x, y), splash->Pixel(x, y + 5)) << "screen " << x << "," << y;
  }
  EXPECT_NE(splash->Pixel(100, 0), splash->Pixel(100, 5)) << "the splash's top rows must differ for the cut to show";
  int box = 0, text = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      box += shot->Pixel(x, y) == 0x6699FF;
      text += shot->Pixel(x, y) == 0xFFFFFF;
    }
  }
  EXPECT_GT(box, (right - left) * (bottom - top) / 2) << "the counter box is not filled with its colour";
  EXPECT_GT(text, 0) << "the counter's text is not drawn";

  // The disk is still attached and its package installed: nothing is
  // offered, neither by the start-up scan nor when the disk is plugged in
  // again, as a user would; its other marker, read only when no offer is
  // made, shows that the check has run.
  EXPECT_FALSE(ScreenShows("DO YOU WANT TO UPDATE"));
  const auto removalSounds = [&] { return testing_support::Count(kalvor_.DebugLog(), "BeepDisabled_"); };
  const std::size_t before = removalSounds();
  fs::remove(temp_ / "dev/DSK3");
  ASSERT_TRUE(WaitFor([&] { return removalSounds() > before; }, 15000)) << "the new program never heard the disk go";
  temp_.Write("dev/DSK3", "");
  bool offered = false;
  ASSERT_TRUE(WaitFor([&] { return (offered = ScreenShows("DO YOU WANT TO UPDATE")) || ScreenShows("USB CALIB ENABLED"); },
                      15000))
      << "the new program never read the disk's markers";
  EXPECT_FALSE(offered) << "the installed package was offered again";
}

// The start-up scan of the disks runs before the question page exists: a
// program started with a disk plugged in (as after an update that failed and
// left its package unmarked) did not offer the package until the disk was
// unplugged and plugged in again.
TEST_F(UpdateOfferTest, AProgramStartedWithTheDiskPluggedInOffersItsPackage) {
  ASSERT_EQ(kalvor_.Quit(), 0) << "the program did not end on quit";
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.1");
  temp_.Write("dev/DSK3", "");
  kalvor_.Start(root_ + "/FlashDisk/Melkaris/Melkaris1.exe");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "the program did not start again; log:\n" << kalvor_.Log();
  EXPECT_TRUE(WaitFor([&] { return ScreenShows("DO YOU WANT TO UPDATE"); }, 15000))
      << "the package of a disk plugged in before the start was not offered";
}

// Accepting an update whose package had no updater (or a folder in its
// place, or an updater cut short) ended the program with nothing running:
// the device was left without its program until it was switched off and on.
TEST_F(UpdateOfferTest, AnAcceptedUpdateWithoutAnUpdaterKeepsTheProgramRunning) {
  struct Case {
    const char* what;
    std::function<void()> lay;
  };
  const Case cases[] = {
      {"no updater on the disk", [] {}},
      {"a folder in the updater's place", [&] { temp_.MakeDir("USB HD/UPDATE/updaterQ57.a"); }},
      // Copied and started, it died at once, after the program had ended.
      {"an updater cut to 300 000 bytes",
       [&] {
         fs::remove_all(temp_ / "USB HD/UPDATE/updaterQ57.a");
         temp_.Write("USB HD/UPDATE/updaterQ57.a", ReadAll(BinDir() + "/Updater").substr(0, 300000));
       }},
  };
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.1");
  const auto removalSounds = [&] { return testing_support::Count(kalvor_.DebugLog(), "BeepDisabled_"); };
  for (const Case& c : cases) {
    c.lay();
    temp_.Write("dev/DSK3", "");
    ASSERT_TRUE(WaitFor([&] { return ScreenShows("DO YOU WANT TO UPDATE"); }, 15000))
        << c.what << ": the update offer never showed";
    const auto yes = PanelClient(root_).Command("click MessageYes");
    ASSERT_FALSE(yes.empty()) << c.what << ": the program ended inside the click; log:\n" << kalvor_.Log();
    EXPECT_EQ(yes.back(), "ok") << c.what;
    EXPECT_TRUE(ScreenShows("Update failed. Nothing was installed.")) << c.what << ": no message said the update failed";
    EXPECT_FALSE(ScreenShows("DO YOU WANT TO UPDATE")) << c.what << ": the question stayed up";
    EXPECT_FALSE(fs::exists(temp_ / "FlashDisk/Melkaris/UpdaterQ57.exe")) << c.what;
    EXPECT_FALSE(kalvor_.Exited()) << c.what;

    // The board link is open again: a START reaches the board.
    ASSERT_TRUE(WaitFor([&] { return !ScreenShows("Update failed. Nothing was installed."); }, 15000)) << c.what << ": the message never went";
    const std::size_t lines = board_->Received().size();
    PanelClient(root_).Command("key START");
    EXPECT_TRUE(WaitFor([&] { return board_->Received().size() > lines; }, 15000))
        << c.what << ": nothing reached the board after the failed update";
    PanelClient(root_).Command("key START");

    const std::size_t before = removalSounds();
    fs::remove(temp_ / "dev/DSK3");
    ASSERT_TRUE(WaitFor([&] { return removalSounds() > before; }, 15000)) << "the program never heard the disk go";
  }
}

}  // namespace
}  // namespace system_test

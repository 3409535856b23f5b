// The Updater run in process on the virtual clock, with a helper program in
// place of the flashers and the main program: the order of its steps, what
// it installs, runs, deletes and marks, what it draws, and how it ends.
#include "updater/updater.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/clock.h"
#include "sim/isp/isp_simulator.h"
#include "platform/win/window.h"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_root.h"
#include "tests/support/spawn.h"
#include "tests/system/kalvor_process.h"

namespace updater {
namespace {

namespace win = platform::win;
namespace fs = std::filesystem;
using testing_support::TempRootTest;
using testing_support::WaitFor;
using testing_support::WithoutTimes;
using Lines = std::vector<std::string>;

// Thrown by the exit step that SetUp installs, so an exit inside UpdaterWinMain unwinds to Run
// with its code and leaves the test program alive. Code after the exit step does not run, just as
// after a real exit.
struct Exited {
  std::uint32_t code;
};

// What one Run ended with. Both ways of ending fill in code, so a test must look at exited too:
// exited true with code 1 is an exit through the exit step, exited false with code 0 is a plain
// return.
struct Outcome {
  bool exited = false;
  std::uint32_t code = 0;  // the exit code, or what UpdaterWinMain returned
  // How far the virtual clock moved during the run. Comparing it with the sum of the traced sleeps
  // shows that no untraced wait slipped in.
  std::uint64_t virtualMs = 0;
};

// Package file, installed name (under the main program's folder), and
// whether the helper program stands in for it (every program and library:
// the Updater installs only whole programs).
struct PackageFile {
  const char* package;
  // Written with forward slashes for the host's file system. A test that compares it with a trace
  // line must turn the slashes into backslashes first.
  const char* installed;
  bool program;
};
// The order is part of the expectation: the first test builds its expected copy lines by walking
// this table, so a row moved here must match a move in the Updater's own order. The two rows under
// update/ are board images, which are gone again when a good run ends.
const PackageFile kDiskList[] = {
    {"ENGLISH.db", "Lang/ENGLISH.db", false},  {"FRENCH.db", "Lang/FRENCH.db", false},
    {"GERMAN.db", "Lang/GERMAN.db", false},    {"ITALIAN.db", "Lang/ITALIAN.db", false},
    {"SPANISH.db", "Lang/SPANISH.db", false},  {"duzevaz.a", "update/duzevaz.hex", false},
    {"variac.a", "update/variac.hex", false},  {"Melkaris1Q57.a", "Melkaris1.exe", true},
    {"lunetraQ57.a", "Lunetra.dll", true},     {"divuridurQ57.a", "Dravik.exe", true},
    {"variacupQ57.a", "DravikVariac.exe", true}, {"LauncherQ57.a", "Launcher.exe", true},
};

// Begins with a space because the helper logs its name and then a space before each argument.
// "Dravik.exe" + kArgs + " image=yes\n" is therefore one whole line of helper.log.
const std::string kArgs = " c:\\duzevaz.hex com1 230400 12000";

// Base of the Updater tests. SetUp puts the hooks in place, a test lays out files under temp_, Run
// drives one whole update, and the test then compares trace_, the installed files and the logs.
// The window layer and the Updater keep state outside the fixture, so a test that calls Run more
// than once must repeat the resets and clear trace_ between runs.
class UpdaterTest : public TempRootTest {
 protected:
  void SetUp() override {
    win::Reset();
    ResetUpdaterState();
    SetVariant(Variant::Q57);
    win::SetResources(UpdaterResources());
    // It must not return: the throw is what stops UpdaterWinMain at this point and hands the code
    // to Run.
    SetExitStep([](std::uint32_t code) { throw Exited{code}; });
    // The line is stored before the hook is called, so inside onTrace_ the size of trace_ already
    // counts the line being reported.
    SetTrace([this](const std::string& line) {
      trace_.push_back(line);
      if (onTrace_) onTrace_(line);
    });
    // Read once as raw bytes. These bytes are the content of each program in the package, so what
    // the Updater installs and starts can really run.
    std::ifstream in(testing_support::BinDir() + "/updater_test_helper", std::ios::binary);
    helper_.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(helper_.empty()) << "the helper program was not built";
    temp_.MakeDir("FlashDisk/Melkaris/Lang");
    // Old content that differs from what a package holds, so a test can tell a replaced language
    // file from a kept one.
    for (const char* lang : {"ENGLISH", "FRENCH", "GERMAN", "ITALIAN", "SPANISH"}) {
      temp_.Write(std::string("FlashDisk/Melkaris/Lang/") + lang + ".db", "old");
    }
  }
  void TearDown() override {
    // The trace callback captures this fixture, so it has to be taken out before the fixture is
    // destroyed.
    SetTrace(nullptr);
    // A test may have chosen the CEDDK variant, and the setting outlives the fixture.
    SetVariant(Variant::Q57);
    win::Reset();
    ResetUpdaterState();
  }

  // The expected content of an entry, used both to write the package and to check the installed
  // file. GERMAN.db gives "new GERMAN.db", a program gives the helper's bytes.
  std::string Bytes(const PackageFile& f) const { return f.program ? helper_ : std::string("new ") + f.package; }
  // The folder must end with a slash, because the package name is simply appended to it.
  void WritePackage(const std::string& folder) {
    for (const auto& f : kDiskList) temp_.Write(folder + f.package, Bytes(f));
  }

  // Runs one update from start to end. The virtual clock lives as long as this call, so the
  // Updater's long sleeps take no real time, and both ways of ending meet again at the time
  // measurement below.
  Outcome Run() {
    Outcome out;
    platform::VirtualClock clock;
    const std::uint64_t start = clock.Now();
    try {
      // Reached in full only when WinMain returns by itself. An exit step leaves through the catch
      // below instead, and exited tells the two apart.
      out.code = static_cast<std::uint32_t>(UpdaterWinMain(nullptr, nullptr, u"", win::SW_SHOW));
    } catch (const Exited& e) {
      out.exited = true;
      out.code = e.code;
    }
    out.virtualMs = clock.Now() - start;
    return out;
  }

  // The helper's record, once the main program's start has reached it.
  std::string HelperLogAfterMainStart() {
    // The Updater does not wait for the main program it starts, so Run can be over before that
    // process has written its line. Reading the log without this wait would make the result depend
    // on timing. The flashers' lines are there by then, since the Updater waits for those.
    EXPECT_TRUE(WaitFor([&] { return temp_.Read("helper.log").find("Melkaris1.exe") != std::string::npos; }))
        << "the main program was never started";
    return temp_.Read("helper.log");
  }
  // The texts drawn on the screen, in drawing order, taken from the draw log and not from the
  // trace: a step that was traced but not drawn shows up as a difference.
  Lines Counters() {
    Lines out;
    std::istringstream in(WithoutTimes(temp_.Read("dev/draw.log")));
    for (std::string line; std::getline(in, line);) {
      auto at = line.find("text \"");
      // The marker text \" is 6 characters long, so the drawn text starts at at + 6. For text
      // "0/5" the closing quote is at at + 9, and 9 - 6 gives a length of 3.
      if (at != std::string::npos) out.push_back(line.substr(at + 6, line.find('"', at + 6) - at - 6));
    }
    return out;
  }
  // The tail of the trace from the first line equal to the given one. If there is no such line the
  // result is empty, so the comparison fails with a readable difference.
  Lines From(const std::string& first) const {
    auto it = std::find(trace_.begin(), trace_.end(), first);
    return Lines(it, trace_.end());
  }

  Lines trace_;
  // Empty unless a test sets it. It lets a test change the files in the middle of a run, at an
  // exactly known step.
  std::function<void(const std::string&)> onTrace_;
  std::string helper_;
};

TEST_F(UpdaterTest, AUsbPackageIsInstalledFlashedMarkedAndTheMainProgramStarted) {
  WritePackage("USB HD/UPDATE/1/");
  temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0");
  const Outcome run = Run();
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.code, 1u);
  // The expected trace is built in three parts: the start, one copy line for each table row, and
  // the steps after the copies. Comparing the whole list also catches an extra step or two steps
  // that changed places.
  Lines want = {"sleep 100", "paint 0/5", "sleep 1000", "sleep 1000"};
  for (const auto& f : kDiskList) {
    std::string installed = f.installed;
    std::replace(installed.begin(), installed.end(), '/', '\\');
    want.push_back(std::string("copy \\USB HD\\UPDATE\\1\\") + f.package + " -> \\FlashDisk\\Melkaris\\" + installed);
  }
  // The order carries the meaning: the images are used by the flashers before the update folder is
  // emptied, and the package is marked after both boards are done.
  for (const char* line : {"sleep 10000", "paint 1/5", "flasher \\FlashDisk\\Melkaris\\Dravik.exe", "sleep 2000",
                           "paint 2/5", "flasher \\FlashDisk\\Melkaris\\DravikVariac.exe", "sleep 2000", "paint 3/5",
                           "sleep 2000", "delete \\FlashDisk\\Melkaris\\Update\\pcu.txt", "sleep 200", "sleep 200",
                           "empty \\FlashDisk\\Melkaris\\update", "paint 4/5", "sleep 2000",
                           "mark \\USB HD\\update\\update.a YES", "start \\FlashDisk\\Melkaris\\Melkaris1.exe",
                           "paint 5/5", "exit 1"}) {
    want.push_back(line);
  }
  EXPECT_EQ(trace_, want);
  // The sum of the sleeps in the trace: 100, two of 1000, 10000, 2000 after each flasher, 2000
  // after 3/5, two of 200 and 2000 after 4/5, together 20500 ms. The flashers add nothing, because
  // they run in real time.
  EXPECT_EQ(run.virtualMs, 100u + 2000 + 10000 + 2000 + 2000 + 2000 + 400 + 2000);
  // What stays: every file of the list but the board images, byte for byte.
  for (const auto& f : kDiskList) {
    // A match at position 0 means the path begins with update/. Those rows were copied too, but
    // the folder is emptied before the run ends.
    if (std::string(f.installed).rfind("update/", 0) == 0) continue;
    EXPECT_EQ(temp_.Read(std::string("FlashDisk/Melkaris/") + f.installed), Bytes(f)) << f.installed;
  }
  struct stat st {};
  ASSERT_EQ(::stat((temp_ / "FlashDisk/Melkaris/Lunetra.dll").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the installed library is not executable";
  // image=yes proves that each image was in place while its flasher ran, although the folder is
  // empty by now. The main program says image=no because the helper knows no image for that name.
  EXPECT_EQ(HelperLogAfterMainStart(), "Dravik.exe" + kArgs + " image=yes\nDravikVariac.exe" + kArgs +
                                           " image=yes\nMelkaris1.exe image=no\n");
  // The folder itself has to survive; just its content goes.
  EXPECT_TRUE(fs::is_directory(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_TRUE(fs::is_empty(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "YES");
  EXPECT_EQ(Counters(), Lines({"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"}));
  // A good update said nothing in the device's log, so nobody reading it
  // could tell that an update had run, from where, or how it ended.
  EXPECT_EQ(WithoutTimes(temp_.Read("dev/debug.log")),
            "Updater: installing the update from \\USB HD\\UPDATE\\1\\\n"
            "Updater: the update is installed, both boards are flashed and the package is marked installed; "
            "\\FlashDisk\\Melkaris\\Melkaris1.exe started\n");
}

TEST_F(UpdaterTest, APcUpdateWaitsForTheHandShakeAndUsesThePcListEvenWithAUsbMarker) {
  temp_.Write("FlashDisk/Melkaris/Update/pcu.txt", "");
  temp_.Write("FlashDisk/Melkaris/Update/Melkaris1Q57.a", helper_);
  for (const char* lang : {"ENGLISH", "FRENCH", "GERMAN", "ITALIAN", "SPANISH"}) {
    temp_.Write(std::string("FlashDisk/Melkaris/Update/") + lang + ".db", std::string("pc ") + lang);
  }
  // Only the first board's image is supplied. That is why the helper later reports image=yes for
  // Dravik.exe and image=no for DravikVariac.exe.
  temp_.Write("FlashDisk/Melkaris/Update/duzevaz.hex", ":00000001FF\n");  // placed by the PC
  WritePackage("USB HD/UPDATE/1/");
  temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0");
  // The flashers a earlier disk update installed; a PC update brings none.
  for (const char* flasher : {"FlashDisk/Melkaris/Dravik.exe", "FlashDisk/Melkaris/DravikVariac.exe"}) {
    // Writing the file does not make it executable, and the Updater has to start it as a program.
    temp_.Write(flasher, helper_);
    fs::permissions(temp_ / flasher, fs::perms::owner_all);
  }
  int waits = 0;
  // Plays the PC's part. At the third "sleep 1000" the trace holds "sleep 100" and three waits,
  // which is size 4; wait.txt is written then, and the wait loop finds it on its next look. The
  // size test makes sure that nothing else happened in between.
  onTrace_ = [&](const std::string& line) {
    if (line == "sleep 1000" && ++waits == 3 && trace_.size() == 4) {
      EXPECT_FALSE(fs::exists(temp_ / "dev/draw.log")) << "something was drawn before wait.txt existed";
      temp_.Write("FlashDisk/Melkaris/Update/wait.txt", "");
    }
  };
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  // The first 15 steps. The sixteenth, at index 15, is the copy of SPANISH.db, which is checked by
  // its content below, and index 16 is the long sleep after the copies. The PC list starts with
  // the main program, unlike the disk list, which starts with the languages.
  const Lines head(trace_.begin(), trace_.begin() + 15);
  EXPECT_EQ(head, Lines({"sleep 100", "sleep 1000", "sleep 1000", "sleep 1000", "sleep 100", "paint 0/5",
                         "sleep 500", "delete \\FlashDisk\\Melkaris\\Update\\pcu.txt", "sleep 1000", "sleep 1000",
                         "copy \\FlashDisk\\Melkaris\\Update\\Melkaris1Q57.a -> \\FlashDisk\\Melkaris\\Melkaris1.exe",
                         "copy \\FlashDisk\\Melkaris\\Update\\ENGLISH.db -> \\FlashDisk\\Melkaris\\Lang\\ENGLISH.db",
                         "copy \\FlashDisk\\Melkaris\\Update\\FRENCH.db -> \\FlashDisk\\Melkaris\\Lang\\FRENCH.db",
                         "copy \\FlashDisk\\Melkaris\\Update\\GERMAN.db -> \\FlashDisk\\Melkaris\\Lang\\GERMAN.db",
                         "copy \\FlashDisk\\Melkaris\\Update\\ITALIAN.db -> \\FlashDisk\\Melkaris\\Lang\\ITALIAN.db"}));
  EXPECT_EQ(trace_[16], "sleep 10000");
  // "pc SPANISH" and not "new SPANISH.db": the file came from the PC's folder and not from the
  // disk.
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lang/SPANISH.db"), "pc SPANISH");
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Dravik.exe"), helper_) << "a PC update installs no flasher";
  // The launcher is in the USB package but not in the PC list, so its absence shows that the disk
  // list was not used.
  EXPECT_FALSE(fs::exists(temp_ / "FlashDisk/Melkaris/Launcher.exe"));
  // The installed flashers program what the PC placed (no variac image here).
  EXPECT_EQ(HelperLogAfterMainStart(), "Dravik.exe" + kArgs + " image=yes\nDravikVariac.exe" + kArgs +
                                           " image=no\nMelkaris1.exe image=no\n");
  EXPECT_TRUE(fs::is_empty(temp_ / "FlashDisk/Melkaris/Update")) << "pcu.txt, wait.txt and the files went with the folder";
  // The marking step does not ask where the files came from: the disk's marker becomes YES
  // although its package was not read.
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "YES");
  EXPECT_EQ(Counters(), Lines({"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"}));
}

TEST_F(UpdaterTest, APackageOnlyOnTheSecondDiskIsReadAndMarkedThere) {
  WritePackage("USB HD2/UPDATE/1/");
  temp_.Write("USB HD2/UPDATE/UPDATE.A", "2.0");
  temp_.MakeDir("USB HD/UPDATE");  // a first disk without a package
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  // Index 4 is the first copy, after "sleep 100", "paint 0/5" and two sleeps of 1000. Its source
  // path shows which disk was chosen.
  EXPECT_EQ(trace_[4], "copy \\USB HD2\\UPDATE\\1\\ENGLISH.db -> \\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  // Both disks are marked in turn, whichever one held the package. The first has no marker file
  // here, and that does not stop the second from being marked.
  EXPECT_EQ(From("mark \\USB HD\\update\\update.a YES"),
            Lines({"mark \\USB HD\\update\\update.a YES", "mark \\USB HD2\\update\\update.a YES",
                   "start \\FlashDisk\\Melkaris\\Melkaris1.exe", "paint 5/5", "exit 1"}));
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lang/GERMAN.db"), "new GERMAN.db");
  EXPECT_EQ(temp_.Read("USB HD2/UPDATE/UPDATE.A"), "YES");
  // The text is not needed here. The call checks that the main program was started and waits until
  // that process has written its line.
  HelperLogAfterMainStart();
}

// Each case offers something that looks like a source but must not count as one. The cases share
// one device root and run in order, so a later case removes what an earlier one left in its way.
TEST_F(UpdaterTest, WithoutASourceTheUpdaterEndsWithOneAndChangesNothing) {
  const struct {
    const char* name;
    std::function<void(testing_support::TempRoot&)> setUp;
  } cases[] = {
      {"nothing attached", [](auto&) {}},
      {"the marker is a folder", [](auto& t) { t.MakeDir("USB HD/UPDATE/UPDATE.A"); t.MakeDir("USB HD2/update/update.a"); }},
      {"the hand-shake file is a folder", [](auto& t) { t.MakeDir("FlashDisk/Melkaris/Update/pcu.txt"); }},
      // Links to the device's own files: the marking step would write
      // through them (a language database here, the results database alike).
      {"the marker is a link", [](auto& t) {
         // Takes away the marker folder that the second case made, so that the link below is the
         // thing being tested.
         fs::remove_all(t / "USB HD");
         t.MakeDir("USB HD/update");
         // The target holds "old". Had the marking step followed the link, the check of ENGLISH.db
         // at the end of the loop would find other content.
         ASSERT_EQ(::symlink((t / "FlashDisk/Melkaris/Lang/ENGLISH.db").c_str(), (t / "USB HD/update/update.a").c_str()), 0);
       }},
      {"the marker's folder is a link", [](auto& t) {
         fs::remove_all(t / "USB HD");
         fs::remove_all(t / "USB HD2");
         // A regular marker file, but reachable only through the linked folder made below. Looking
         // at the last path component alone would accept it.
         t.Write("FlashDisk/Melkaris/Lang/update.a", "2.0");
         t.MakeDir("USB HD2");
         ASSERT_EQ(::symlink((t / "FlashDisk/Melkaris/Lang").c_str(), (t / "USB HD2/update").c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window layer and the Updater remember the previous run, so each case starts from the
    // same clean state that SetUp provides.
    win::Reset();
    win::SetResources(UpdaterResources());
    ResetUpdaterState();
    trace_.clear();
    c.setUp(temp_);
    const Outcome run = Run();
    EXPECT_TRUE(run.exited);
    // A successful update ends with 1 as well, so the code alone proves little. The short trace is
    // what shows that no copy, flash, mark or start took place.
    EXPECT_EQ(run.code, 1u);
    EXPECT_EQ(trace_, Lines({"sleep 100", "paint 0/5", "exit 1"}));
    EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lang/ENGLISH.db"), "old");
    EXPECT_FALSE(fs::exists(temp_ / "FlashDisk/Melkaris/update"));
  }
}

// Three kinds of unusable entry in one package: missing, a link and a folder. None of them may
// touch the installed file, and none of them makes the update fail.
TEST_F(UpdaterTest, PackageEntriesThatAreNoRegularFilesAreSkippedAndTheInstalledFileKept) {
  WritePackage("USB HD/UPDATE/1/");
  temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0");
  temp_.Write("FlashDisk/Melkaris/Launcher.exe", "old launcher");
  temp_.Write("FlashDisk/Melkaris/Lunetra.dll", "old library");
  fs::remove(temp_ / "USB HD/UPDATE/1/FRENCH.db");                    // missing
  fs::remove(temp_ / "USB HD/UPDATE/1/LauncherQ57.a");                 // a link
  // The link points to a file with content of its own. Following it would replace "old launcher"
  // with "not from the package".
  fs::create_symlink(temp_ / "elsewhere", temp_ / "USB HD/UPDATE/1/LauncherQ57.a");
  temp_.Write("elsewhere", "not from the package");
  fs::remove(temp_ / "USB HD/UPDATE/1/lunetraQ57.a");                  // a folder
  temp_.MakeDir("USB HD/UPDATE/1/lunetraQ57.a");
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lang/FRENCH.db"), "old");
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Launcher.exe"), "old launcher");
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lunetra.dll"), "old library");
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/Lang/GERMAN.db"), "new GERMAN.db");
  const std::string debug = WithoutTimes(temp_.Read("dev/debug.log"));
  // The two entries that exist but are not regular files are logged by path. The missing one is
  // passed over without a line.
  EXPECT_NE(debug.find("Updater: skipped package entry \\USB HD\\UPDATE\\1\\LauncherQ57.a (not a regular file)\n"),
            std::string::npos)
      << debug;
  EXPECT_NE(debug.find("Updater: skipped package entry \\USB HD\\UPDATE\\1\\lunetraQ57.a (not a regular file)\n"),
            std::string::npos);
  EXPECT_EQ(debug.find("FRENCH.db"), std::string::npos) << "a missing entry is no news";
  // A package without some files is no failed update: it is marked installed.
  EXPECT_EQ(HelperLogAfterMainStart(), "Dravik.exe" + kArgs + " image=yes\nDravikVariac.exe" + kArgs +
                                           " image=yes\nMelkaris1.exe image=no\n");
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "YES");
}

// Calls the step that clears the update folder directly, on a tree with nested folders and a link
// that leads out of it.
TEST_F(UpdaterTest, DeleteFolderTreeEmptiesDepthFirstKeepsTheFolderAndNeverFollowsALink) {
  temp_.Write("FlashDisk/Melkaris/update/a.hex", "a");
  temp_.Write("FlashDisk/Melkaris/update/sub/deeper/b.hex", "b");
  temp_.Write("keep/precious.txt", "keep");
  // The link has to go, because the folder must end up empty, while the folder it points to keeps
  // its file.
  fs::create_directory_symlink(temp_ / "keep", temp_ / "FlashDisk/Melkaris/update/sub/link");
  EXPECT_TRUE(DeleteFolderTree(u"\\FlashDisk\\Melkaris\\update"));
  EXPECT_TRUE(fs::is_directory(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_TRUE(fs::is_empty(temp_ / "FlashDisk/Melkaris/update"));
  EXPECT_EQ(temp_.Read("keep/precious.txt"), "keep");

  temp_.Write("FlashDisk/Melkaris/update/c.hex", "c");
  // Builds an overlong path that still names the same folder, since each added "\." means the
  // folder itself. The base has 26 characters, and 116 additions of 2 bring it to exactly 258.
  // Only the length can therefore be the reason for the refusal.
  std::u16string longPath = u"\\FlashDisk\\Melkaris\\update";
  while (longPath.size() < 258) longPath += u"\\.";
  longPath.resize(258);
  EXPECT_FALSE(DeleteFolderTree(longPath));
  // A refused path must leave the content untouched, not partly deleted.
  EXPECT_TRUE(fs::exists(temp_ / "FlashDisk/Melkaris/update/c.hex"));
}

TEST_F(UpdaterTest, TheUncalledBackupAndShortcutOperationsCopyTheirFiles) {
  temp_.Write("FlashDisk/Melkaris/MELKARIS.DB", "database");
  // The backup writes two copies, one under database and one under AutoCopy, which mirrors the
  // device's folders.
  temp_.MakeDir("USB HD/AutoCopy/FlashDisk/Melkaris");
  temp_.Write("USB HD/_AutoRun/production_programming.lnk", "shortcut");
  {
    // Kept in a block of its own so that the virtual clock covers the backup alone; a sleep in
    // there costs no real time.
    platform::VirtualClock clock;
    BackupDatabaseToUsb();
  }
  EXPECT_EQ(temp_.Read("USB HD/database/MELKARIS.DB"), "database");
  EXPECT_EQ(temp_.Read("USB HD/AutoCopy/FlashDisk/Melkaris/MELKARIS.DB"), "database");
  CopyProductionShortcut();
  EXPECT_EQ(temp_.Read("USB HD/AutoRun/production_programming.lnk"), "shortcut");
}

TEST_F(UpdaterTest, OutsideAnUpdateTheWindowAnswersItsCommandsAndAccelerators) {
  // The update hangs on the first paint. With that marked as done, painting draws 0/5 and starts
  // no step, so the message loop goes on and handles the messages posted below.
  MarkFirstPaintDone();
  // Posted before the window exists: each reaches the window active then.
  win::PostKey(nullptr, u'a', true);                       // About, over the main window
  // Each dialog must be ended before the next key can reach the main window. The three dialogs are
  // closed in three ways: OK, Cancel and a close message.
  win::PostMessage(nullptr, win::WM_COMMAND, win::IDOK, 0);  // ends the dialog
  win::PostKey(nullptr, u'A', true);
  win::PostMessage(nullptr, win::WM_COMMAND, win::IDCANCEL, 0);
  win::PostKey(nullptr, u'A', true);
  win::PostMessage(nullptr, win::WM_CLOSE, 0, 0);
  win::PostKey(nullptr, u'Q', true);                       // command 1: nothing
  // The command of the menu's Exit entry. It ends the message loop, and without it Run would not
  // come back.
  win::PostMessage(nullptr, win::WM_COMMAND, 40001, 0);    // Exit
  const Outcome run = Run();
  // Leaving through the menu returns from WinMain with 0 and does not go through the exit step,
  // unlike the end of an update.
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.code, 0u);
  EXPECT_TRUE(UpdaterWindowMade());
  EXPECT_EQ(trace_, Lines({"sleep 100", "paint 0/5"}));
  const std::string log = WithoutTimes(temp_.Read("dev/draw.log"));
  const std::string dialog = "Updater #32770 dialog 103 \"About Updater\" \"Updater Version 1.0\" rect=146,91,333,180\n";
  // One line for each About key, a, A and A. A dialog opened by Q would make it four.
  EXPECT_EQ(testing_support::Count(log, dialog), 3u) << log;
}

// Two ways of failing before there is a window: the class name is already taken, or the creation
// itself fails. A complete package is offered, so a run that went on regardless would leave
// traces.
TEST_F(UpdaterTest, WhenTheWindowCannotBeMadeWinMainAnswersZeroBeforeAnyStep) {
  const struct {
    const char* name;
    std::function<void()> setUp;
  } cases[] = {
      {"the class is registered", [] { win::RegisterMainWindowClass(u"UPDATER", UpdaterWndProc); }},
      {"window creation fails", [] { win::FailWindowCreation(1); }},
  };
  WritePackage("USB HD/UPDATE/1/");
  temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win::Reset();
    win::SetResources(UpdaterResources());
    ResetUpdaterState();
    trace_.clear();
    c.setUp();
    const Outcome run = Run();
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.code, 0u);
    // An Exit from the menu also gives exited false and code 0. This flag is what tells a window
    // that was never made from one that was closed.
    EXPECT_FALSE(UpdaterWindowMade());
    // The first sleep comes before the window is made, so it appears even in these runs.
    EXPECT_EQ(trace_, Lines({"sleep 100"}));
    EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "2.0");
  }
}

// A failed step must never lead to the marker that says the package is
// installed: the Updater wrote it, and started the old main program as the
// new one, whatever a copy or a flasher had done.
struct FailedStep {
  const char* name;
  Variant variant;
  // Called after the package and the marker are written and before the run, so it may remove,
  // replace or add to what is there.
  std::function<void(testing_support::TempRoot&)> breakIt;
  // Searched for as a whole, with its newline, so the message has to end exactly where this text
  // ends.
  const char* debugLine;
};

// The board's boot loader on COM1, for a row that runs the real flasher;
// the test stops it when it ends.
sim::IspSimulator& BoardLine() {
  // One simulator for the whole test program, because the row that starts it is a lambda without
  // access to the fixture, while the test body has to stop it.
  static sim::IspSimulator line;
  return line;
}
// A failed ASSERT returns from this function only. The failure is recorded, but the calling test
// continues with its run.
void StartBoardLine(sim::IspLineFault fault) {
  sim::IspSimOptions options;
  options.chip = *sim::FindIspChipModel("LPC1768");
  options.watchGpio = sim::IspControlPins{47, 43};
  options.line = fault;
  std::string error;
  ASSERT_TRUE(BoardLine().Start(options, &error)) << error;
}

class FailedStepTest : public UpdaterTest, public testing::WithParamInterface<FailedStep> {};

// Shared body for the rows below. However a step fails, four things must hold: the marker keeps
// its text, the log names the step, the screen ends with UPDATE FAILED, and the main program is
// started.
TEST_P(FailedStepTest, LeavesThePackageOfferedAndStillStartsTheMainProgram) {
  const FailedStep& c = GetParam();
  SetVariant(c.variant);
  const bool ceddk = c.variant == Variant::Ceddk;
  const std::string disk = ceddk ? "Hard Disk/" : "USB HD/";
  if (ceddk) {
    // Has to come before the package is written, since it lays out the device root that the files
    // below go into.
    system_test::LayOutDevice(root_, "ceddk");
    // The program the device runs before the update, in the helper's place.
    temp_.Write("Mounted_Volume/Melkaris1.exe", helper_);
    fs::permissions(temp_ / "Mounted_Volume/Melkaris1.exe", fs::perms::owner_all);
    for (const auto& f : kDiskList) {
      std::string name = f.package;
      const auto q57 = name.find("Q57");
      // The CEDDK package has the same entries without the variant in their names: in
      // Melkaris1Q57.a the text is found at 9 and three characters are removed, which gives
      // Melkaris1.a. Names without it, such as duzevaz.a, stay as they are.
      if (q57 != std::string::npos) name.erase(q57, 3);
      temp_.Write(disk + "UPDATE/1/" + name, Bytes(f));
    }
  } else {
    WritePackage(disk + "UPDATE/1/");
  }
  temp_.Write(disk + "UPDATE/UPDATE.A", "2.0");
  c.breakIt(temp_);
  const Outcome run = Run();
  // Called for each row, also for those that did not start the simulator, so that COM1 is not held
  // beyond the test.
  BoardLine().Stop();
  EXPECT_TRUE(run.exited);
  // The same code as after a good update. A caller cannot see the failure from it; the marker, the
  // log and the screen carry that.
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(temp_.Read(disk + "UPDATE/UPDATE.A"), "2.0") << "a failed update was marked installed";
  // The trace line of a run that decided to leave the package on offer.
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "unmarked"), trace_.end());
  const std::string debug = WithoutTimes(temp_.Read("dev/debug.log"));
  EXPECT_NE(debug.find(c.debugLine), std::string::npos) << debug;
  EXPECT_NE(debug.find("Updater: the update failed; the package is not marked installed\n"), std::string::npos)
      << debug;
  // The screen ended at "5/5" as after a good update: it must say the
  // update failed.
  const Lines drawn = Counters();
  // Stops the test here if fewer than two texts were drawn, because end() - 2 would then point
  // before the beginning.
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(Lines(drawn.end() - 2, drawn.end()), Lines({"5/5", "UPDATE FAILED"}));
  // The device is left running its main program, which offers the package again.
  EXPECT_NE(HelperLogAfterMainStart().find("Melkaris1.exe image=no\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Updater, FailedStepTest,
    testing::Values(
        FailedStep{"AFlasherThatCannotStart", Variant::Q57,
                   [](auto& t) { fs::remove(t / "USB HD/UPDATE/1/divuridurQ57.a"); },
                   "Updater: \\FlashDisk\\Melkaris\\Dravik.exe could not be started, error 2\n"},
        FailedStep{"TheFirstFlasherFails", Variant::Q57, [](auto& t) { t.Write("exit-Dravik.exe", "4097"); },
                   "Updater: \\FlashDisk\\Melkaris\\Dravik.exe ended with code 4097\n"},
        FailedStep{"TheSecondFlasherFails", Variant::Q57, [](auto& t) { t.Write("exit-DravikVariac.exe", "1"); },
                   "Updater: \\FlashDisk\\Melkaris\\DravikVariac.exe ended with code 1\n"},
        // A flasher that never ends would keep the device from its main
        // program for good.
        FailedStep{"AFlasherThatNeverEnds", Variant::Q57,
                   [](auto& t) {
                     // The helper sleeps for good on this word, so only the Updater's own limit
                     // can end it.
                     t.Write("exit-Dravik.exe", "hang");
                     // Short enough to keep the test quick. The value also appears in the expected
                     // log line, so the two must change together.
                     SetFlasherTimeLimit(300);
                   },
                   "Updater: \\FlashDisk\\Melkaris\\Dravik.exe did not end within 300 ms and was stopped\n"},
        // The real flasher on a boot-loader line that answers with one XOFF
        // and then only listens.
        FailedStep{"AFlasherOnALineHeldByXoff", Variant::Q57,
                   [](auto& t) {
                     // WritePackage has already put the helper under this name, so the copy has to
                     // be allowed to overwrite it.
                     fs::copy_file(testing_support::BinDir() + "/Dravik", t / "USB HD/UPDATE/1/divuridurQ57.a",
                                   fs::copy_options::overwrite_existing);
                     // The helper merely checks that an image exists, but the real flasher needs
                     // one it can read: a small Intel HEX file with a data record and an end
                     // record.
                     t.Write("USB HD/UPDATE/1/duzevaz.a", ":0400000001020304F2\n:00000001FF\n");
                     StartBoardLine(sim::IspLineFault::XoffOnce);
                   },
                   "Updater: \\FlashDisk\\Melkaris\\Dravik.exe ended with code 4097\n"},
        FailedStep{"ACopyThatFails", Variant::Q57, [](auto& t) { t.MakeDir("FlashDisk/Melkaris/Launcher.exe/x"); },
                   "Updater: \\USB HD\\UPDATE\\1\\LauncherQ57.a could not be copied to "
                   "\\FlashDisk\\Melkaris\\Launcher.exe\n"},
        FailedStep{"ACeddkDeviceWithoutItsRamDisk", Variant::Ceddk, [](auto& t) { fs::remove_all(t / "RAM Disk"); },
                   "Updater: \\Hard Disk\\UPDATE\\1\\Melkaris1.a could not be copied to \\RAM Disk\\Melkaris1.exe\n"},
        // A main program cut short: the one installed before keeps running.
        FailedStep{"ACutMainProgram", Variant::Q57,
                   [](auto& t) {
                     const std::string whole = t.Read("USB HD/UPDATE/1/Melkaris1Q57.a");
                     // The whole program is installed first. Without it there would be nothing to
                     // keep, and the main program could not be started at the end.
                     t.Write("FlashDisk/Melkaris/Melkaris1.exe", whole);
                     fs::permissions(t / "FlashDisk/Melkaris/Melkaris1.exe", fs::perms::owner_all);
                     t.Write("USB HD/UPDATE/1/Melkaris1Q57.a", whole.substr(0, whole.size() / 2));
                   },
                   "Updater: \\USB HD\\UPDATE\\1\\Melkaris1Q57.a is not a whole program for this device; "
                   "\\FlashDisk\\Melkaris\\Melkaris1.exe is kept\n"}),
    [](const testing::TestParamInfo<FailedStep>& info) { return std::string(info.param.name); });

// A package program cut short (a copy that stopped) was installed over the
// one that ran: a cut main program left the device with no program running,
// a cut flasher could stop half-way through a board, and the package was
// marked installed all the same.
TEST_F(UpdaterTest, ACutProgramOfThePackageLeavesTheInstalledOneInPlace) {
  // One row for the main program, one for a flasher and one for the library, since each of them
  // has to be checked before it replaces the installed file.
  const struct {
    const char* package;
    const char* installed;
  } cases[] = {
      {"Melkaris1Q57.a", "FlashDisk/Melkaris/Melkaris1.exe"},
      {"divuridurQ57.a", "FlashDisk/Melkaris/Dravik.exe"},
      {"lunetraQ57.a", "FlashDisk/Melkaris/Lunetra.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    win::Reset();
    win::SetResources(UpdaterResources());
    ResetUpdaterState();
    trace_.clear();
    // Removes what the previous case left. An old helper.log would already name Melkaris1.exe and
    // end the wait for the main program too early, and an old debug.log would spoil the line
    // count.
    fs::remove_all(temp_ / "FlashDisk/Melkaris");
    fs::remove_all(temp_ / "USB HD");
    fs::remove(temp_ / "helper.log");
    fs::remove(temp_ / "dev/debug.log");
    temp_.MakeDir("FlashDisk/Melkaris/Lang");
    WritePackage("USB HD/UPDATE/1/");
    temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0");
    // What the device ran before: whole programs, as an earlier update left them.
    for (const char* program : {"FlashDisk/Melkaris/Melkaris1.exe", "FlashDisk/Melkaris/Dravik.exe",
                                "FlashDisk/Melkaris/DravikVariac.exe", "FlashDisk/Melkaris/Lunetra.dll"}) {
      // The path added after the helper's bytes makes each installed program differ from the
      // package's copy and from the others, while it still runs. Without it a replaced file could
      // not be told from a kept one.
      temp_.Write(program, helper_ + std::string(program));
      fs::permissions(temp_ / program, fs::perms::owner_all);
    }
    const std::string before = temp_.Read(c.installed);
    const std::string whole = temp_.Read(std::string("USB HD/UPDATE/1/") + c.package);
    // Keeps the first two thirds: of 900 bytes, 600 remain. The beginning is intact, so a look at
    // the start of the file alone would not notice the cut.
    temp_.Write(std::string("USB HD/UPDATE/1/") + c.package, whole.substr(0, whole.size() * 2 / 3));

    const Outcome run = Run();
    EXPECT_EQ(run.code, 1u);
    EXPECT_EQ(temp_.Read(c.installed), before) << "the program installed before was replaced";
    // The counterpart to the kept program: this entry is whole, so it does replace the installed
    // one, and the path added above is gone.
    EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/DravikVariac.exe"), helper_) << "a whole program is installed";
    for (const auto& entry : fs::directory_iterator(temp_ / "FlashDisk/Melkaris")) {
      EXPECT_NE(entry.path().extension(), ".new") << "left behind: " << entry.path();
    }
    EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "2.0") << "the package was marked installed";
    const std::string debug = WithoutTimes(temp_.Read("dev/debug.log"));
    EXPECT_NE(debug.find(std::string(c.package) + " is not a whole program for this device"), std::string::npos)
        << debug;
    // The three are the start of the update, the cut program and the closing line that says the
    // update failed. Flashers that end with 0 add none.
    EXPECT_EQ(testing_support::Count(debug, "Updater: "), 3u)
        << "the update's start and the cut program are its only lines: " << debug;
    EXPECT_NE(std::find(trace_.begin(), trace_.end(), "paint UPDATE FAILED"), trace_.end());
    EXPECT_NE(HelperLogAfterMainStart().find("Melkaris1.exe"), std::string::npos);
  }
}

// With no main program to start (none installed, the package without one),
// the package was marked installed and the device was left with nothing
// running and no word of it.
TEST_F(UpdaterTest, AMainProgramThatDoesNotStartLeavesThePackageUnmarked) {
  WritePackage("USB HD/UPDATE/1/");
  fs::remove(temp_ / "USB HD/UPDATE/1/Melkaris1Q57.a");
  // Longer than the marks the Updater writes, so the check below shows that the full former text
  // is back and not just its beginning.
  temp_.Write("USB HD/UPDATE/UPDATE.A", "2.0 the new version");
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "2.0 the new version");
  // The mark is set before the main program is started, so a failed start has to take it back. The
  // trace shows this order: mark, start, unmark, and then the failure on the screen.
  EXPECT_EQ(From("mark \\USB HD\\update\\update.a YES"),
            Lines({"mark \\USB HD\\update\\update.a YES", "start \\FlashDisk\\Melkaris\\Melkaris1.exe",
                   "unmark \\USB HD\\update\\update.a", "unmarked", "paint 5/5", "paint UPDATE FAILED", "exit 1"}));
  const std::string debug = WithoutTimes(temp_.Read("dev/debug.log"));
  EXPECT_NE(debug.find("Updater: \\FlashDisk\\Melkaris\\Melkaris1.exe could not be started, error 2\n"),
            std::string::npos)
      << debug;
  EXPECT_EQ(Counters().back(), "UPDATE FAILED");
}

// The disk's marker was a hard link to the results database: marking the
// package wrote "YES" into the database (refusing links in the last
// component stops symbolic links only).
TEST_F(UpdaterTest, MarkingAHardLinkedMarkerLeavesTheFileItSharesItsBytesWith) {
  WritePackage("USB HD/UPDATE/1/");
  temp_.Write("FlashDisk/Melkaris/melkaris.db", "2.0 the results database");
  // Both names now stand for the same file, and neither is a symbolic link. Writing in place
  // through one would change what is read through the other.
  ASSERT_EQ(::link((temp_ / "FlashDisk/Melkaris/melkaris.db").c_str(), (temp_ / "USB HD/UPDATE/UPDATE.A").c_str()), 0);
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  // The database keeps its text while the marker reads YES. Both can be true only if the marker
  // became a separate file.
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/melkaris.db"), "2.0 the results database");
  EXPECT_EQ(temp_.Read("USB HD/UPDATE/UPDATE.A"), "YES");
  HelperLogAfterMainStart();
}

// RunFlasherAndWait's answer is true only for a flasher that ran and ended
// with a code other than 0; a program that cannot start answers false.
TEST_F(UpdaterTest, RunFlasherAndWaitAnswersWhetherTheFlasherEndedWithACodeOtherThanZero) {
  for (const char* flasher : {"FlashDisk/Melkaris/Dravik.exe", "FlashDisk/Melkaris/DravikVariac.exe"}) {
    temp_.Write(flasher, helper_);
    fs::permissions(temp_ / flasher, fs::perms::owner_all);
  }
  // Only this flasher gets an exit code file; the other has none and ends with 0.
  temp_.Write("exit-DravikVariac.exe", "3");
  // False covers two outcomes, a flasher that ended with 0 and one that did not start, as the
  // third call shows. A caller cannot take false alone as success.
  EXPECT_FALSE(RunFlasherAndWait(u"\\FlashDisk\\Melkaris\\Dravik.exe")) << "exit code 0";
  EXPECT_TRUE(RunFlasherAndWait(u"\\FlashDisk\\Melkaris\\DravikVariac.exe")) << "exit code 3";
  EXPECT_FALSE(RunFlasherAndWait(u"\\FlashDisk\\Melkaris\\Missing.exe")) << "cannot start";
  // Two lines for three calls, because the missing program left no record. No image was placed,
  // which has no effect on how the helper ends.
  EXPECT_EQ(temp_.Read("helper.log"),
            "Dravik.exe" + kArgs + " image=no\nDravikVariac.exe" + kArgs + " image=no\n");
}

// The menu resource 102 was missing from the program's resources.
TEST_F(UpdaterTest, TheResourcesHoldMenu102WithExitAndAbout) {
  const auto menus = UpdaterResources().menus;
  // Ends the test here if the menu is absent, because at() below would throw.
  ASSERT_EQ(menus.count(102), 1u);
  // 40001 is the command that the window test above posts to leave the program, so the menu and
  // that test have to agree on it.
  EXPECT_EQ(menus.at(102), (std::vector<win::MenuPopup>{{u"&File", {{u"E&xit", 40001}}}, {u"&Help", {{u"&About", 40002}}}}));
}

// Here the installed paths start at the device root, because the files go to two places: the main
// program and both flashers to the RAM disk, the rest to Mounted_Volume. The table's order is
// again the order in which the CEDDK Updater copies.
const PackageFile kCeddkList[] = {
    {"ENGLISH.db", "Mounted_Volume/Lang/ENGLISH.db", false},  {"FRENCH.db", "Mounted_Volume/Lang/FRENCH.db", false},
    {"GERMAN.db", "Mounted_Volume/Lang/GERMAN.db", false},    {"ITALIAN.db", "Mounted_Volume/Lang/ITALIAN.db", false},
    {"SPANISH.db", "Mounted_Volume/Lang/SPANISH.db", false},  {"duzevaz.a", "Mounted_Volume/update/duzevaz.hex", false},
    {"variac.a", "Mounted_Volume/update/variac.hex", false},  {"Melkaris1.a", "RAM Disk/Melkaris1.exe", true},
    {"lunetra.a", "Mounted_Volume/Lunetra.dll", true},        {"divuridur.a", "RAM Disk/Dravik.exe", true},
    {"variacup.a", "RAM Disk/DravikVariac.exe", true},        {"Launcher.a", "Mounted_Volume/Launcher.exe", true},
};

class CeddkUpdaterTest : public UpdaterTest {
 protected:
  void SetUp() override {
    // Has to come first, because the base SetUp selects the Q57 variant and would undo the choice
    // below. The inherited TearDown switches back.
    UpdaterTest::SetUp();
    SetVariant(Variant::Ceddk);
    // The device root as a CEDDK device image holds it, not folders made to
    // suit the Updater.
    system_test::LayOutDevice(root_, "ceddk");
  }
  void WriteCeddkPackage(const std::string& folder) {
    for (const auto& f : kCeddkList) temp_.Write(folder + f.package, Bytes(f));
  }
  void ExpectInstalled() {
    for (const auto& f : kCeddkList) {
      // The board images are skipped, because the update folder is emptied once the flashers are
      // done.
      if (std::string(f.installed).find("/update/") != std::string::npos) continue;
      EXPECT_EQ(temp_.Read(f.installed), Bytes(f)) << f.installed;
    }
    // The main program is in two places after a good run: on the RAM disk, where the table puts
    // it, and here, where the Updater copies it and starts it from.
    EXPECT_EQ(temp_.Read("Mounted_Volume/Melkaris1.exe"), helper_);
    EXPECT_TRUE(fs::is_empty(temp_ / "Mounted_Volume/update"));
  }
};

TEST_F(CeddkUpdaterTest, ADiskPackageInstallsIntoRamDiskRunsTheFlashersThereAndStartsTheCopiedMainProgram) {
  WriteCeddkPackage("Hard Disk/UPDATE/1/");
  temp_.Write("Hard Disk/update/update.a", "2.0");
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  EXPECT_EQ(Lines(trace_.begin(), trace_.begin() + 4),
            Lines({"sleep 100", "paint 0/5", "sleep 1000",
                   "copy \\Hard Disk\\UPDATE\\1\\ENGLISH.db -> \\Mounted_Volume\\Lang\\ENGLISH.db"}));
  // The copy from the RAM disk comes after the second flasher, and the boards are reset between
  // the marking and the start of the main program.
  EXPECT_EQ(From("flasher \\RAM Disk\\DravikVariac.exe"),
            Lines({"flasher \\RAM Disk\\DravikVariac.exe", "copy \\RAM Disk\\Melkaris1.exe -> \\Mounted_Volume\\Melkaris1.exe",
                   "sleep 2000", "paint 3/5", "sleep 2000", "empty \\Mounted_Volume\\update", "paint 4/5", "sleep 2000",
                   "mark \\Hard Disk\\update\\update.a YESOLD", "reset pulse", "sleep 20",
                   "start \\Mounted_Volume\\Melkaris1.exe", "sleep 1000", "paint 5/5", "exit 1"}));
  ExpectInstalled();
  EXPECT_EQ(HelperLogAfterMainStart(), "Dravik.exe" + kArgs + " image=yes\nDravikVariac.exe" + kArgs +
                                           " image=yes\nMelkaris1.exe image=no\n");
  EXPECT_EQ(temp_.Read("Hard Disk/update/update.a"), "YESOLD");
  // The reset pulse: boot-select low, reset high then low.
  const std::string gpio = WithoutTimes(temp_.Read("dev/gpio.log"));
  // Pin 130 is boot-select and pin 176 is reset. Both are made outputs before they are driven, and
  // the five lines must follow each other directly; other lines may stand before or after them.
  const auto pulse = gpio.find("130 dir out\n176 dir out\n130 0\n176 1\n176 0\n");
  EXPECT_NE(pulse, std::string::npos) << gpio;
}

TEST_F(CeddkUpdaterTest, TheHandShakeFileIsDeletedAtOnceAndLeadsToTheSecondDisk) {
  temp_.Write("Mounted_Volume/update/pcu.txt", "");
  temp_.Write("Mounted_Volume/update/wait.txt", "");
  WriteCeddkPackage("Hard Disk2/UPDATE/1/");
  // Neither disk gets a marker file, just the folder. The hand-shake file alone starts this
  // update, and the package is found on the second disk.
  temp_.MakeDir("Hard Disk/update");
  temp_.MakeDir("Hard Disk2/update");
  const Outcome run = Run();
  EXPECT_EQ(run.code, 1u);
  // Unlike the Q57 variant, this one paints first and deletes pcu.txt without waiting for
  // wait.txt.
  EXPECT_EQ(Lines(trace_.begin(), trace_.begin() + 5),
            Lines({"sleep 100", "paint 0/5", "delete \\Mounted_Volume\\update\\pcu.txt", "sleep 1000",
                   "copy \\Hard Disk2\\UPDATE\\1\\ENGLISH.db -> \\Mounted_Volume\\Lang\\ENGLISH.db"}));
  ExpectInstalled();
  HelperLogAfterMainStart();
  // The file did not exist before the run, so marking creates it, and it does so on both disks.
  EXPECT_EQ(temp_.Read("Hard Disk/update/update.a"), "YESOLD");
  EXPECT_EQ(temp_.Read("Hard Disk2/update/update.a"), "YESOLD");
}

// The built CEDDK Updater run once as a process on the same package: the
// same installs, flasher runs, marker and reset pulse as in process, the
// counters drawn, and the exit code 1 that the device sees. Its waits are
// real here (about 20 s).
TEST_F(CeddkUpdaterTest, TheProgramInstallsFlashesMarksAndStartsTheMainProgram) {
  WriteCeddkPackage("Hard Disk/UPDATE/1/");
  temp_.Write("Hard Disk/update/update.a", "2.0");
  const std::string exe = testing_support::BinDir() + "/Updater-ceddk";
  const auto started = std::chrono::steady_clock::now();
  testing_support::SpawnOptions options;
  // Collects what the program prints, so that a run that hangs can be explained in the failure
  // message.
  options.output = root_ + "/updater.out";
  const pid_t child = testing_support::Spawn(exe, {exe}, options);
  ASSERT_GE(child, 0) << "fork failed";
  int status = 0;
  // With WNOHANG the call answers 0 while the child runs and its process id once it has ended,
  // which also fills in status. The limit of two minutes leaves ample room above the real waits.
  const bool ended = WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 120000);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "Updater-ceddk never ended; its output:\n" << temp_.Read("updater.out");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // Puts the measured time into the test report; no check depends on it.
  RecordProperty("update_ms", static_cast<int>(took.count()));
  // The exit code may be read from status only after a normal exit, not after a signal, so this
  // has to be checked first.
  ASSERT_TRUE(WIFEXITED(status)) << "Updater-ceddk did not exit normally";
  EXPECT_EQ(WEXITSTATUS(status), 1);

  ExpectInstalled();
  EXPECT_EQ(HelperLogAfterMainStart(), "Dravik.exe" + kArgs + " image=yes\nDravikVariac.exe" + kArgs +
                                           " image=yes\nMelkaris1.exe image=no\n");
  EXPECT_EQ(temp_.Read("Hard Disk/update/update.a"), "YESOLD");
  const std::string gpio = WithoutTimes(temp_.Read("dev/gpio.log"));
  EXPECT_NE(gpio.find("130 dir out\n176 dir out\n130 0\n176 1\n176 0\n"), std::string::npos) << gpio;
  EXPECT_EQ(Counters(), Lines({"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"}));
}

}  // namespace
}  // namespace updater

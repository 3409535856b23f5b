/*
 * Starts real programs inside a temporary root and checks how they are found, run, waited for,
 * killed and reaped, along with the pure functions that split a command line and map an exit code
 * to an 8-bit status. The process tests install copies of proc_test_child, which writes its pid,
 * working folder, KALVOR_ROOT and arguments to a file, then sleeps and ends with the code it was
 * given. The tests read that record back by line number, so the order in which the child writes it
 * matters here. Full exit codes travel beside the 8-bit status through files in dev/exit, which
 * must be empty again afterwards.
 */
#include "platform/proc/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;
using testing_support::WaitFor;

using testing_support::BinDir;

// Copies the test child to a host path under its installed name.
void Install(const std::string& hostPath) {
  // copy_file does not create folders, so the parents have to exist first.
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::filesystem::copy_file(BinDir() + "/proc_test_child", hostPath,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(hostPath.c_str(), 0755);
}

// A blank line keeps its place, so the record's indexes hold even when the child found no
// KALVOR_ROOT. The newline at the end adds no extra entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Alive(pid_t pid) {
  // A zombie counts as gone: it has ended, only nobody reaped it.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // A process that is gone leaves the stream unopened and the text empty, so the search below
  // finds nothing and the answer is false.
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  // The line reads "pid (name) state ...", and the name may itself hold a bracket, so the last one
  // counts. In "42 (x)y) S 1" it is at index 7 and the state letter at 9.
  auto close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z';
}

// Unlike Alive, this stays true for a zombie, whose /proc entry lasts until its parent reaps it.
// It turns false only after the reaping.
bool Exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(SplitCommandLine, BlanksQuotesAndLiteralBackslashes) {
  // Quotes group blanks and are dropped, even in the middle of a word: a"b c"d gives the single
  // argument "ab cd". An empty pair of quotes still yields an empty argument, while a line of
  // blanks yields none.
  struct {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"c:\\duzevaz.hex com1 230400 12000", {u"c:\\duzevaz.hex", u"com1", u"230400", u"12000"}},
      {u"/f", {u"/f"}},
      {u"", {}},
      {u"  \t ", {}},
      {u"  a\t\tb  ", {u"a", u"b"}},
      {u"\"\\USB HD\\x y\" next", {u"\\USB HD\\x y", u"next"}},
      {u"a\"b c\"d e", {u"ab cd", u"e"}},
      {u"\"\" x", {u"", u"x"}},
      {u"end\\\" still", {u"end\\ still"}},  // the quote opens a group; the backslash stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << platform::DevicePath(c.line).Utf8();
  }
}

// Codes up to 255 pass unchanged. 4097 (0x1001) becomes 192 + 1 = 193, and a code from 0x1100 to
// 0x18FF keeps only its high byte: 0x18FF becomes 224 + 7 = 231.
TEST(ExitStatus, NeverZeroForAFailure) {
  struct {
    std::uint32_t code;
    std::uint8_t status;
  } cases[] = {
      {0, 0},          {1, 1},          {3, 3},           {255, 255},       {0xFFFFFFFFu, 255},
      {4097, 193},     {4105, 201},     {4352, 224},      {4352 + 9, 224},  {6144 + 255, 231},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ExitStatusFor(c.code), c.status) << c.code;
  // Codes outside those ranges land at 232 or above. Plain truncation would turn 256, 0x1000 and
  // 0x1900 into 0, which reads as success.
  for (std::uint32_t code : {256u, 0x01000000u, 0x1000u, 0x1900u, 70000u}) {
    EXPECT_GE(platform::ExitStatusFor(code), 232) << code;
  }
}

// The flasher's failure kinds, seen through an 8-bit status, must not read as
// one of the small codes (bad input 1, port 2, line set-up 3) or as each other.
TEST(ExitStatus, FlasherFailureKindsStayApart) {
  // The set starts with success and the small codes. insert() reports false for a status already
  // there, so one check covers a clash with those codes and with earlier failure kinds.
  std::set<int> seen = {0, 1, 2, 3};
  for (std::uint32_t step = 4097; step <= 4105; ++step) EXPECT_TRUE(seen.insert(platform::ExitStatusFor(step)).second) << step;
  for (std::uint32_t group = 0x11; group <= 0x18; ++group) {
    EXPECT_TRUE(seen.insert(platform::ExitStatusFor((group << 8) + 7)).second) << group;
  }
}

TEST(StartProcessAndWait, PassesArgumentsRootAndTheFullExitCode) {
  TempRoot root;
  Install(root / "FlashDisk/Melkaris/Dravik.exe");
  // A value that neither the child nor an untouched result would give, so the 0 expected below
  // must have been written by the call.
  std::uint32_t code = 77;
  // Installed as Dravik.exe but started as dravik.exe: the path is matched without regard to case.
  // The first three arguments are the child's output file, exit code and sleep, and only what
  // follows them is recorded.
  ASSERT_EQ(platform::StartProcessAndWait(u"\\FlashDisk\\Melkaris\\dravik.exe",
                                          u"run.txt 0 0 c:\\duzevaz.hex \"two words\" 12000", &code),
            platform::ERROR_SUCCESS);
  EXPECT_EQ(code, 0u);
  // A relative name landed in the root: the child's working folder.
  auto lines = Lines(root.Read("run.txt"));
  ASSERT_EQ(lines.size(), 6u) << root.Read("run.txt");
  EXPECT_EQ(lines[1], root.path()) << "working folder";
  EXPECT_EQ(lines[2], root.path()) << "KALVOR_ROOT";
  EXPECT_EQ(lines[3], "c:\\duzevaz.hex");
  EXPECT_EQ(lines[4], "two words");
  EXPECT_EQ(lines[5], "12000");

  // Codes that fit and codes that do not all reach this parent whole.
  for (std::uint32_t want : {1u, 3u, 255u, 4097u, 4352u + 255u, 6144u, 0xFFFFFFFFu}) {
    // Goes through a signed 32-bit value, so 0xFFFFFFFF is passed as "-1". The child parses that
    // and casts it back to the same 32 bits.
    std::string line = "x.txt " + std::to_string(static_cast<std::int64_t>(static_cast<std::int32_t>(want)));
    code = 0;
    ASSERT_EQ(platform::StartProcessAndWait(u"\\FlashDisk\\Melkaris\\Dravik.exe",
                                            std::u16string(line.begin(), line.end()), &code),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(code, want);
  }
  // is_empty throws on a missing path, so the folder itself must be there as well as hold nothing.
  EXPECT_TRUE(std::filesystem::is_empty(root / "dev/exit")) << "a channel file was left behind";
}

TEST(StartProcess, RefusesProgramsOutsideTheRootOrMissing) {
  TempRoot root;
  // The folder exists, so the first refusal below is about the missing program. The refusals after
  // it are for things that do exist or lie outside the root, and they give ERROR_ACCESS_DENIED
  // instead.
  root.MakeDir("Windows");
  std::uint32_t code = 0;
  EXPECT_EQ(platform::StartProcess(u"\\Windows\\update.exe", u"/f"), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::StartProcessAndWait(u"..\\..\\..\\bin\\true", u"", &code), platform::ERROR_ACCESS_DENIED);
  EXPECT_EQ(platform::StartProcess(u"/bin/true", u""), platform::ERROR_ACCESS_DENIED);
  ASSERT_EQ(symlink("/bin/true", (root / "Windows/true.exe").c_str()), 0);
  EXPECT_EQ(platform::StartProcess(u"\\Windows\\true.exe", u""), platform::ERROR_ACCESS_DENIED)
      << "a link to a program outside the root";
  EXPECT_EQ(platform::StartProcess(u"\\Windows", u""), platform::ERROR_ACCESS_DENIED) << "a folder";
  root.Write("Windows/data.txt", "not a program");
  EXPECT_EQ(platform::StartProcess(u"\\Windows\\data.txt", u""), platform::ERROR_ACCESS_DENIED);
}

TEST(StartProcess, ReapsAChildNobodyWaitsFor) {
  TempRoot root;
  Install(root / "FlashDisk/Melkaris/UpdaterQ57.exe");
  pid_t pid = -1;
  // The child ends with 5000 after 100 ms. That code does not fit in 8 bits and nobody collects
  // it, so both the process and its entry in dev/exit are left to the reaper.
  ASSERT_EQ(platform::StartProcess(u"\\FlashDisk\\Melkaris\\UpdaterQ57.exe", u"up.txt 5000 100", &pid),
            platform::ERROR_SUCCESS);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return !Exists(pid); }, 5000))
      << "the child that nobody waited for was never reaped (still a zombie)";
  // The pid handed back is that of the program itself, not of a helper in between.
  EXPECT_EQ(Lines(root.Read("up.txt")).at(0), std::to_string(pid));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::is_empty(root / "dev/exit"); }, 2000))
      << "the reaper left the child's full exit code behind";
}

TEST(KillProcessByName, EndsOnlyExactNamesInsideTheRoot) {
  TempRoot root;
  TempRoot elsewhere;  // a folder outside the root with a same-named program
  // Two roots are alive at once, so the variable is pointed at the first one explicitly; the
  // device paths below are resolved there.
  setenv("KALVOR_ROOT", root.path().c_str(), 1);
  Install(root / "FlashDisk/Melkaris/Updater.exe");
  Install(root / "FlashDisk/Melkaris/updater.exe");
  Install(elsewhere / "Updater.exe");

  // Inside: one waited for on a thread (to see its exit code), one of another
  // case started without waiting.
  std::uint32_t killedCode = 0;
  // The call returns only when the program ends, hence the thread. killedCode belongs to it until
  // the join.
  std::thread waiter([&] {
    platform::StartProcessAndWait(u"\\FlashDisk\\Melkaris\\Updater.exe", u"in.txt 0 30000", &killedCode);
  });
  // A failed check ends whatever still runs inside the root and joins the
  // waiter, rather than leaving 30 s programs behind.
  struct EndInside {
    std::thread& waiter;
    // Declared after the thread, so it is destroyed first. A std::thread destroyed while still
    // joinable would end the whole test program.
    ~EndInside() {
      platform::KillProcessByName(u"Updater.exe");
      platform::KillProcessByName(u"updater.exe");
      if (waiter.joinable()) waiter.join();
    }
  } endInside{waiter};
  testing_support::ChildGuard outsideGuard;
  pid_t lower = -1;
  ASSERT_EQ(platform::StartProcess(u"\\FlashDisk\\Melkaris\\updater.exe", u"lower.txt 0 30000", &lower),
            platform::ERROR_SUCCESS);
  // Outside: started directly, with the same file name.
  std::string outsideExe = elsewhere / "Updater.exe";
  std::string outFile = elsewhere / "out.txt";
  // Same argument order as above: output file, exit code 0, 30 s of sleep. The output path is
  // absolute because this child inherits the test's working folder, not the root.
  char* argv[] = {outsideExe.data(), outFile.data(), const_cast<char*>("0"), const_cast<char*>("30000"), nullptr};
  pid_t outside = -1;
  ASSERT_EQ(posix_spawn(&outside, outsideExe.c_str(), nullptr, nullptr, argv, environ), 0);
  outsideGuard.Adopt(outside);

  // The child renames its record into place before it sleeps, so once the three files exist, all
  // three programs are running and the records are complete.
  ASSERT_TRUE(WaitFor([&] {
    return std::filesystem::exists(root / "in.txt") && std::filesystem::exists(root / "lower.txt") &&
           std::filesystem::exists(outFile);
  })) << "the three programs never started";
  pid_t inside = std::stoi(Lines(root.Read("in.txt")).at(0));

  EXPECT_EQ(platform::KillProcessByName(u"Updater.exe"), 1);
  // Joining first makes killedCode readable here and means that the wait, and with it the reaping,
  // is over before Exists is asked.
  waiter.join();
  EXPECT_EQ(killedCode, 9u) << "a killed program reads as exit code 9";
  EXPECT_FALSE(Exists(inside));
  // Alive, not Exists: this is the test's own unreaped child, so if it had been killed, its zombie
  // would still have a /proc entry.
  EXPECT_TRUE(Alive(outside)) << "the same-named program outside the root was killed";
  EXPECT_TRUE(Alive(lower)) << "a name that differs in case was killed";
  EXPECT_EQ(platform::KillProcessByName(u"Updater"), 0) << "names compare whole";

  EXPECT_EQ(platform::KillProcessByName(u"updater.exe"), 1);
  EXPECT_TRUE(WaitFor([&] { return !Exists(lower); })) << "updater.exe was never ended and reaped";
  kill(outside, SIGKILL);
  int status = 0;
  outsideGuard.Wait(&status);
}

}  // namespace

namespace {

// A package copy cut short was taken for a program: the Updater installed it
// and the device was left with a main program that could not run.
TEST(IsProgramFile, OnlyAWholeProgramOfThisMachine) {
  TempRoot root;
  Install(root / "whole.exe");
  EXPECT_TRUE(platform::IsProgramFile(u"whole.exe"));
  const std::string whole = root.Read("whole.exe");
  // Keeps the cuts meaningful: even a tenth, at least 409 bytes, still holds the whole 64-byte ELF
  // header, so a check of the header alone would accept it.
  ASSERT_GT(whole.size(), 4096u);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut to a tenth", whole.substr(0, whole.size() / 10)},
      {"cut to half", whole.substr(0, whole.size() / 2)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"the ELF header only", whole.substr(0, 64)},
      {"empty", ""},
      {"a script", "#!/bin/sh\nexit 0\n"},
      {"another machine", [&] {
         // The length stays right and only the machine differs. The XOR changes the byte whatever
         // it was; x86-64's 0x3E becomes 0x41.
         std::string other = whole;
         other[18] = static_cast<char>(other[18] ^ 0x7F);  // e_machine's low byte
         return other;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write("cut.exe", c.bytes);
    // With the execute bit set, a refusal has to come from the contents and not from the mode.
    chmod((root / "cut.exe").c_str(), 0755);
    EXPECT_FALSE(platform::IsProgramFile(u"cut.exe"));
  }
  EXPECT_FALSE(platform::IsProgramFile(u"missing.exe"));
  root.MakeDir("folder.exe");
  EXPECT_FALSE(platform::IsProgramFile(u"folder.exe"));
}

}  // namespace

/*
 * Checks how debug text is cut into timed lines, how it reaches dev/debug.log, and how that log is
 * moved to dev/debug.old at its bound. The file tests run in a temporary root and read the logs
 * back from there, mostly with the times removed. To fill a log they repeat a block of a little
 * over 64 KiB, so sizes are judged to within one such call. The last two tests check where the
 * root and its dev folder lie.
 */
#include "platform/core/debug.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

using DebugLog = testing_support::TempRootTest;

// A CR, an LF or either pairing of the two ends one line, while a second LF makes an empty line
// that still gets its time. With 42 as the time, the five pieces of "a\rb\r\nc\n\nd" give five
// timed lines, the last left open. When the text continues an open line, its first piece gets no
// time.
TEST(DebugLines, EveryLineStartsWithItsTimeAndEndsInOneLineFeed) {
  const struct {
    const char* text;
    bool atLineStart;
    const char* lines;
  } kCases[] = {
      {"BeepEnabled_\r", true, "42 BeepEnabled_\n"},
      {"EXIT KEY PRESSED\n", true, "42 EXIT KEY PRESSED\n"},
      {"SaveThread \r\n", true, "42 SaveThread \n"},
      {"currCounter: 5 \n\r", true, "42 currCounter: 5 \n"},
      {"a\rb\r\nc\n\nd", true, "42 a\n42 b\n42 c\n42 \n42 d"},
      {"\r\n\r\n", true, "42 \n42 \n"},
      {"PREJETO:", true, "42 PREJETO:"},
      {">10RA03:1:000\r", false, ">10RA03:1:000\n"},
      {"failed.", false, "failed."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatDebugLines(c.text, c.atLineStart, 42), c.lines) << c.text;
  }
}

TEST_F(DebugLog, KeepsTheTextAndOpenLinesWithTimesOnTheLogClock) {
  // Taken on the log's own clock before and after the calls, so each line's time must lie between
  // the two.
  const std::uint64_t before = LogTimeMs();
  DebugOut(u"BeepEnabled_\r");
  // Has no line end, so the next call continues the same line without a second time. Four calls
  // therefore give three lines.
  DebugOut(u"PREJETO:");
  DebugOutA("ab\n");
  DebugOut(u"\u03a9 \u20ac\r\n");
  const std::uint64_t after = LogTimeMs();
  const std::string log = ReadFile(root_ + "/dev/debug.log");
  // The escapes are the UTF-8 bytes of the omega and euro signs that went in as UTF-16.
  EXPECT_EQ(testing_support::WithoutTimes(log), "BeepEnabled_\nPREJETO:ab\n\xce\xa9 \xe2\x82\xac\n");
  EXPECT_EQ(log.find('\r'), std::string::npos) << "a carriage return reached the log";
  std::istringstream lines(log);
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    std::uint64_t ms = 0;
    // Reads the number at the start of the line; a line that begins with text fails here.
    ASSERT_TRUE(std::istringstream(line) >> ms) << "a line without a time: " << line;
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
  }
  EXPECT_EQ(n, 3);
}

// The long filler makes a mixed-up write visible: a line that was cut or joined with another no
// longer ends in 200 dots. The whole output stays far below the log's bound, so all lines are
// found in one file.
TEST_F(DebugLog, EachCallStaysWholeWhenProcessesWriteAtOnce) {
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  const std::string filler(200, '.');
  pid_t children[kWriters];
  testing_support::ChildGuard guards[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    guards[w].Adopt(children[w]);
    if (children[w] == 0) {
      for (int i = 0; i < kLines; ++i) {
        DebugOutA("writer " + std::to_string(w) + " line " + std::to_string(i) + " " + filler + "\n");
      }
      // Skips destructors, so a child neither acts on the guards copied from its siblings nor
      // removes the shared root.
      _exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = children[w];
    int status = 0;
    ASSERT_EQ(guards[w].Wait(&status), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(ReadFile(root_ + "/dev/debug.log"));
  std::set<std::string> seen;
  std::string line;
  while (std::getline(log, line)) {
    ASSERT_EQ(line.substr(line.size() - filler.size()), filler) << "torn line: " << line;
    ASSERT_NE(line.find(" writer "), std::string::npos) << "a line without its time: " << line;
    // Writer and line number make each line different, so the set must reach 4 times 300, or 1200;
    // a lost line leaves it smaller.
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines));
}

// Under a board that floods the line the log grew without a bound until the
// flash disk was full.
TEST_F(DebugLog, AFloodRotatesTheLogAtItsBoundAndKeepsTheLatestLines) {
  constexpr std::size_t kDebugLogLimit = 8 * 1024 * 1024;  // the README's bound
  // Board lines as the receive handler logs them, 64 KiB a call.
  std::string block;
  while (block.size() < 64 * 1024) block += "PREJETO:>10R000:0.085:170\r\n";
  // Three times the bound makes the log rotate more than once, so an existing debug.old has to be
  // replaced as well.
  const std::size_t calls = 3 * kDebugLogLimit / block.size() + 1;
  for (std::size_t i = 0; i < calls; ++i) DebugOutA(block);
  DebugOutA("the last line\n");

  const std::string log = ReadFile(root_ + "/dev/debug.log");
  const std::string old = ReadFile(root_ + "/dev/debug.old");
  // A call's lines gain a time each: the bound is passed by at most one call.
  const std::size_t call = FormatDebugLines(block, true, LogTimeMs()).size();
  EXPECT_LE(log.size(), kDebugLogLimit + call);
  EXPECT_GE(old.size(), kDebugLogLimit);
  EXPECT_LE(old.size(), kDebugLogLimit + call);
  EXPECT_NE(log.find(" the last line\n"), std::string::npos) << "the newest line is not in debug.log";
  EXPECT_EQ(testing_support::WithoutTimes(log.substr(0, log.find('\n') + 1)), "PREJETO:>10R000:0.085:170\n")
      << "the new log does not start with a whole line";
}

// With a folder named debug.old the rotation failed without a word, and the
// log grew past its bound for as long as the program ran.
TEST_F(DebugLog, AFailedRotationStopsTheLogAtItsBoundAndSaysSoOnce) {
  constexpr std::size_t kDebugLogLimit = 8 * 1024 * 1024;  // the README's bound
  // The folder has something in it, so a plain rename over it cannot succeed.
  ASSERT_TRUE(std::filesystem::create_directories(root_ + "/dev/debug.old/kept"));
  std::string block;
  while (block.size() < 64 * 1024) block += "PREJETO:>10R000:0.085:170\r\n";
  // Nearly twice the bound, so many calls meet the full log and the notice has many chances to
  // appear twice.
  const std::size_t calls = 2 * kDebugLogLimit / block.size();
  for (std::size_t i = 0; i < calls; ++i) DebugOutA(block);
  DebugOutA("a line past the bound\n");

  const std::string notice = "debug log: full, and debug.old cannot be replaced; nothing more is logged until it can\n";
  std::string log = ReadFile(root_ + "/dev/debug.log");
  const std::size_t call = FormatDebugLines(block, true, LogTimeMs()).size();
  // The 32 bytes leave room for the time in front of the notice.
  EXPECT_LE(log.size(), kDebugLogLimit + call + notice.size() + 32) << "the log grew past its bound";
  EXPECT_EQ(testing_support::Count(log, notice), 1u) << "the failed rotation was not said exactly once";
  EXPECT_EQ(log.find("a line past the bound"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/dev/debug.old")) << "the folder in the way was touched";

  // Once the folder is gone the log rotates and takes lines again.
  std::filesystem::remove_all(root_ + "/dev/debug.old");
  // The rotation is tried again by a later call, without a restart. The notice was the end of the
  // full log, so it moves to debug.old with it.
  DebugOutA("the log goes on\n");
  log = ReadFile(root_ + "/dev/debug.log");
  EXPECT_NE(log.find(" the log goes on\n"), std::string::npos);
  EXPECT_LT(log.size(), kDebugLogLimit);
  EXPECT_EQ(testing_support::Count(ReadFile(root_ + "/dev/debug.old"), notice), 1u);
}

// The line whose call found the log past its bound was written to the log
// before the rotation, and so went to debug.old and not to the new log.
TEST_F(DebugLog, TheLineThatRotatesTheLogBeginsTheNewOne) {
  constexpr std::size_t kDebugLogLimit = 8 * 1024 * 1024;  // the README's bound
  std::string block;
  while (block.size() < 64 * 1024) block += "PREJETO:>10R000:0.085:170\r\n";
  // Up to the bound, without a rotation yet.
  DebugOutA(block);
  // Stops at the first size at or above the bound, which only the next call will find. The count
  // of 256 ends the loop should the log never get there.
  for (int i = 0; i < 256 && std::filesystem::file_size(root_ + "/dev/debug.log") < kDebugLogLimit; ++i) {
    DebugOutA(block);
  }
  ASSERT_FALSE(std::filesystem::exists(root_ + "/dev/debug.old")) << "the log rotated before its bound";
  DebugOutA("the line that rotates\n");

  const std::string log = testing_support::WithoutTimes(ReadFile(root_ + "/dev/debug.log"));
  const std::string old = ReadFile(root_ + "/dev/debug.old");
  // The whole new log is compared, so nothing of the earlier blocks may have come along.
  EXPECT_EQ(log, "the line that rotates\n") << "the new log does not begin with the line that rotated it";
  EXPECT_EQ(old.find("the line that rotates"), std::string::npos) << "the rotating line went to debug.old";
}

TEST_F(DebugLog, DevPathCreatesTheDevFolderUnderTheRoot) {
  EXPECT_EQ(DeviceRoot(), root_);
  // The call itself creates the dev folder, which is why the folder is checked only afterwards.
  EXPECT_EQ(DevPath("gpio"), root_ + "/dev/gpio");
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/dev"));
}

// Uses no temporary root, since it needs the variable unset first. A relative value is then taken
// from the working directory, and its trailing slash is dropped.
TEST(DeviceRoot, DefaultsToDeviceUnderTheWorkingDirectory) {
  testing_support::ScopedEnv root("KALVOR_ROOT", std::nullopt);
  EXPECT_EQ(DeviceRoot(), std::filesystem::current_path().string() + "/device");
  root.Set("rel/root/");
  EXPECT_EQ(DeviceRoot(), std::filesystem::current_path().string() + "/rel/root");
}

}  // namespace
}  // namespace platform

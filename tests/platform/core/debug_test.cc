#include "platform/core/debug.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/core/root.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

using DebugLog = testing_support::TempRootTest;

TEST_F(DebugLog, AppendsTextVerbatimWithoutAddingLineEnds) {
  DebugOut(u"BeepEnabled_\r");
  DebugOut(u"PREJETO:");
  DebugOutA("ab\n");
  DebugOut(u"\u03a9 \u20ac\r\n");
  EXPECT_EQ(ReadFile(root_ + "/dev/debug.log"),
            "BeepEnabled_\rPREJETO:ab\n\xce\xa9 \xe2\x82\xac\r\n");
}

TEST_F(DebugLog, EachCallStaysWholeWhenProcessesWriteAtOnce) {
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  const std::string filler(200, '.');
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      for (int i = 0; i < kLines; ++i) {
        DebugOutA("writer " + std::to_string(w) + " line " + std::to_string(i) + " " + filler + "\n");
      }
      _exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(ReadFile(root_ + "/dev/debug.log"));
  std::set<std::string> seen;
  std::string line;
  while (std::getline(log, line)) {
    ASSERT_EQ(line.substr(line.size() - filler.size()), filler) << "torn line: " << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines));
}

TEST_F(DebugLog, DevPathCreatesTheDevFolderUnderTheRoot) {
  EXPECT_EQ(DeviceRoot(), root_);
  EXPECT_EQ(DevPath("gpio"), root_ + "/dev/gpio");
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/dev"));
}

TEST(DeviceRoot, DefaultsToDeviceUnderTheWorkingDirectory) {
  unsetenv("KALVOR_ROOT");
  EXPECT_EQ(DeviceRoot(), std::filesystem::current_path().string() + "/device");
  setenv("KALVOR_ROOT", "rel/root/", 1);
  EXPECT_EQ(DeviceRoot(), std::filesystem::current_path().string() + "/rel/root");
  unsetenv("KALVOR_ROOT");
}

}  // namespace
}  // namespace platform

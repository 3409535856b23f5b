// Every file the platform writes under dev/ is opened as a regular file
// only, never through a link: a link there sent the device's logs and pin
// levels into whatever file it named (the results database among them).
// And the root lock tells a lock file it cannot use from another holder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/core/debug.h"
#include "platform/core/root.h"
#include "platform/gpio/gpio.h"
#include "platform/sound/sound.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

struct DevFile {
  const char* entry;
  std::function<void()> write;  // something that writes the entry
};

class DevFileTest : public testing_support::TempRootTest, public ::testing::WithParamInterface<DevFile> {};

TEST_P(DevFileTest, IsNeverWrittenThroughALink) {
  const DevFile& c = GetParam();
  std::filesystem::create_directories(root_ + "/dev");
  // A store's header, as the link's target: it must keep its bytes.
  const std::string header = std::string("SQLite format 3") + '\0' + std::string(84, '\x01');
  const std::string victim = root_ + "/melkaris.db";
  std::ofstream(victim, std::ios::binary) << header;
  const std::string entry = root_ + "/dev/" + c.entry;
  ASSERT_EQ(::symlink(victim.c_str(), entry.c_str()), 0);
  c.write();
  c.write();
  EXPECT_EQ(ReadFile(victim), header) << "written through dev/" << c.entry;
  EXPECT_TRUE(std::filesystem::is_symlink(entry));
}

INSTANTIATE_TEST_SUITE_P(
    Platform, DevFileTest,
    ::testing::Values(DevFile{"debug.log", [] { DebugOutA("a line\n"); }},
                      DevFile{"sound.log", [] { PlayAsync(std::string_view("\\Windows\\none.wav"), 0); }},
                      DevFile{"gpio.log", [] { SetPinLevel(3, 0); }},
                      DevFile{"gpio", [] {
                                SetPinLevel(3, 0);
                                SetPinLevel(7, 0);
                              }}),
    [](const ::testing::TestParamInfo<DevFile>& info) {
      std::string name;
      for (const char* p = info.param.entry; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// A lock that cannot be had says why: another holder (no problem named) is
// told apart from a lock file that is no lock file at all.
class RootLockTest : public testing_support::TempRootTest {};

TEST_F(RootLockTest, NamesWhatIsWrongWithItsFile) {
  std::filesystem::create_directories(root_ + "/dev");
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* problem;
  } rows[] = {
      {"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a folder"},
      {"Link", [this](const std::string& p) { std::filesystem::create_symlink(root_ + "/elsewhere", p); },
       "it is a link"},
      {"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.make(root_ + "/dev/" + row.name + ".lock");
    std::string problem = "unset";
    EXPECT_FALSE(LockDeviceRoot(row.name, &problem));
    EXPECT_EQ(problem, row.problem);
  }
  ASSERT_TRUE(LockDeviceRoot("Held"));
  std::string problem = "unset";
  EXPECT_FALSE(LockDeviceRoot("Held", &problem)) << "a second lock of one name was taken";
  EXPECT_EQ(problem, "") << "a lock another holder has is not a broken lock file";
}

}  // namespace
}  // namespace platform

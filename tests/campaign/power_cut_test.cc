// The power-cut shim on its own: real shell commands run with it preloaded
// on a watched folder, then the cut; each file must hold what its last sync
// (or a sync of the whole disk) kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/campaign/power_cut.h"
#include "tests/support/bin_dir.h"

namespace campaign {
namespace {

struct CutCase {
  const char* name;
  const char* commands;  // run by sh in the watched folder
  const char* file;
  const char* kept;      // its content after the cut; nullptr: no such file
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PowerCutShimTest : public testing::TestWithParam<CutCase> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kalvor-cut-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    top_ = fs::canonical(tmpl);
    tree_ = top_ / "disk";
    shadow_ = top_ / "kept";
    fs::create_directories(tree_);
    std::ofstream(tree_ / "old") << "old";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path top_, tree_, shadow_;
};

TEST_P(PowerCutShimTest, CutKeepsWhatTheLastSyncKept) {
  const CutCase& c = GetParam();
  Baseline(tree_, shadow_);
  const std::string cmd = "cd '" + tree_.string() + "' && LD_PRELOAD='" + testing_support::BinDir() +
                          "/libkalvor_power_cut.so' KALVOR_CUT_TREE='" + tree_.string() + "' KALVOR_CUT_SHADOW='" +
                          shadow_.string() + "' sh -c '" + c.commands + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Cut(tree_, shadow_);
  if (c.kept) {
    ASSERT_TRUE(fs::exists(tree_ / c.file)) << c.file << " is gone";
    EXPECT_EQ(Read(tree_ / c.file), c.kept);
  } else {
    EXPECT_FALSE(fs::exists(tree_ / c.file)) << c.file << " is still there";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerCutShimTest,
    testing::Values(
        CutCase{"WritesAfterTheSyncAreDropped", "printf synced | dd of=f conv=fsync status=none; printf more >> f",
                "f", "synced"},
        CutCase{"DataSyncKeepsToo", "printf data | dd of=f conv=fdatasync status=none", "f", "data"},
        CutCase{"NeverSyncedFileIsEmpty", "printf lost > f", "f", ""},
        CutCase{"OverwriteWithoutSyncKeepsTheOldContent", "printf new > old", "old", "old"},
        CutCase{"WholeDiskSyncKeepsEveryFile", "mkdir -p a/b; printf all > a/b/f; sync", "a/b/f", "all"},
        CutCase{"SyncedThenRenamedKeepsUnderTheNewName",
                "printf new | dd of=t conv=fsync status=none; mv t old", "old", "new"},
        CutCase{"RenamedBeforeItsSyncKeepsNothing", "printf new > t; mv t old", "old", ""},
        CutCase{"RemovedStaysRemoved", "printf x | dd of=f conv=fsync status=none; rm f", "f", nullptr}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace campaign

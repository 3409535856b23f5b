// The settings one user action changes, cut by a power loss at each of the
// action's syncs in turn: the action runs in a process of its own with the
// power-cut shim preloaded, which ends it as it enters its N-th sync, and
// what no sync kept is then dropped. The database (opened as the restart
// opens it, rolling back what a journal holds) and the clock file must show
// the whole old state or the whole new one after every cut.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/database.h"
#include "store/settings.h"
#include "tests/campaign/power_cut.h"
#include "tests/store/store_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;

class SettingsCutTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    SaveNarrowStringSetting(Setting::SettingNarrowText(44, "\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db"));
    SaveIntSetting(Setting(82, 2));
    SaveIntSetting(Setting(83, 1));
    // Choices of the setup pages away from the factory's, for the reset.
    for (int id : {48, 53, 54}) SaveIntSetting(Setting(id, 7));
    oldSettings_ = Snapshot();
    CloseResultsDatabase();
    fs::create_directories(root_ + "/dev");
    std::ofstream(root_ + "/dev/clock") << "5\n";
    pristine_ = root_ + "-pristine";
    fs::remove_all(pristine_);
    fs::copy(root_, pristine_, fs::copy_options::recursive);
  }
  void TearDown() override {
    fs::remove_all(pristine_);
    fs::remove_all(root_ + "-kept");
    StoreTest::TearDown();
  }

  // The device as it was before the action, nothing left of an earlier cut.
  void PutBack() {
    fs::remove_all(root_);
    fs::copy(pristine_, root_, fs::copy_options::recursive);
  }

  // The action cut as it enters its sync `n`, or after its end when it
  // ended before (false).
  bool RunCutAt(const std::string& action, int n) {
    const std::string kept = root_ + "-kept", at = root_ + "-cut-at";
    campaign::Baseline(root_, kept);
    std::ofstream(at) << n << "\n";
    const std::string program = testing_support::BinDir() + "/store_settings_child";
    testing_support::SpawnOptions options;
    options.env = {"LD_PRELOAD=" + testing_support::BinDir() + "/libkalvor_power_cut.so",
                   "KALVOR_CUT_TREE=" + fs::canonical(root_).string(), "KALVOR_CUT_SHADOW=" + kept,
                   "KALVOR_CUT_AT=" + at,
                   "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                       ":verify_asan_link_order=0"};
    const pid_t child = testing_support::Spawn(program, {program, action}, options);
    EXPECT_GE(child, 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    fs::remove(at);
    // The power goes here too when the action ended: what it left unsynced
    // is lost all the same.
    campaign::Cut(root_, kept);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << action << ": the child failed: " << status;
    return false;
  }

  // What the restart finds, in the terms of the action.
  std::string State(const std::string& action) {
    if (action == "clock") {
      std::ifstream in(root_ + "/dev/clock");
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text == "5\n") return "old";
      return text.size() > 1 && text.back() == '\n' && text.find_first_not_of("-0123456789\n") == std::string::npos
                 ? "new"
                 : "torn: '" + text + "'";
    }
    EXPECT_TRUE(OpenResultsDatabase());
    std::string state;
    if (action == "language") {
      state = One("SELECT SettingValue FROM Settings WHERE SettingID = 44") + " " +
              One("SELECT SettingValue FROM Settings WHERE SettingID = 82");
      if (state == "\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db 2") state = "old";
      if (state == "\\FlashDisk\\Melkaris\\Lang\\FRENCH.db 3") state = "new";
    } else if (action == "operator") {
      state = One("SELECT group_concat(Operator_Name || ':' || last_used) FROM Operator");
      if (state == "Default:1") state = "old";
      if (state == "Default:0,NEW:1") state = "new";
    } else if (action == "reset") {
      state = Snapshot();
      if (state == oldSettings_) state = "old";
      else if (state == resetSettings_) state = "new";
      else state = "a part of the reset";
    } else if (action == "sound") {
      state = One("SELECT SettingValue FROM Settings WHERE SettingID = 83");
      state = state == "1" ? "old" : state == "0" ? "new" : state;
    }
    CloseResultsDatabase();
    return state;
  }

  // The rows a factory reset writes or empties.
  static std::string Snapshot() {
    std::string all;
    for (const char* table : {"Settings", "StandardLimits", "StandardTimers"}) {
      for (const std::string& row : Rows(std::string("SELECT * FROM ") + table + " ORDER BY 1")) all += row + "\n";
    }
    return all;
  }

  std::string pristine_;
  std::string oldSettings_, resetSettings_;  // before and after a whole reset
};

// A cut between the two rows of a language choice left SettingID 44 naming
// the new file and 82 the old button; one inside ADD NEW left no operator in
// use; a factory reset cut short left some settings reset and the standard
// limits gone; a power loss right after the date was set left an empty
// clock file.
TEST_F(SettingsCutTest, EveryCutLeavesTheWholeOldOrTheWholeNewSettings) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the shim is not preloaded under ThreadSanitizer";
#endif
  // The whole reset, as the sweep's end must find it.
  ASSERT_FALSE(RunCutAt("reset", 1000));
  ASSERT_TRUE(OpenResultsDatabase());
  resetSettings_ = Snapshot();
  CloseResultsDatabase();
  ASSERT_NE(resetSettings_, oldSettings_);
  for (const std::string action : {"language", "operator", "sound", "reset", "clock"}) {
    int cuts = 0;
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE(action + " cut at sync " + std::to_string(n));
      PutBack();
      const bool cut = RunCutAt(action, n);
      const std::string state = State(action);
      if (!cut) {
        // A clock file renamed into place may lose the rename (the old
        // offset), never its content; a committed setting stays.
        if (action == "clock") EXPECT_TRUE(state == "old" || state == "new") << state;
        else EXPECT_EQ(state, "new") << "the action ended but its settings are not stored";
        break;
      }
      ++cuts;
      EXPECT_TRUE(state == "old" || state == "new") << state;
    }
    EXPECT_GT(cuts, 0) << action << " made no sync";
  }
}

}  // namespace

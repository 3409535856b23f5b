// The filing of an auto-test run cut by SIGKILL, through the panel of the
// real Kalvor program with the board simulator: the program is killed at
// moments swept across the whole save (the wait before it, the filing, the
// integrity check, the backup copy, the header rewrite and the reset of the
// working run), started again, and SAVE is tried on the run it resumes.
// After every restart the run is filed once with its working run empty, or
// not filed and still open; SAVE then files it once or is refused.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/system/auto_stored_run.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// Kill moments in ms after the save thread began, in shards short enough for
// one test each: close together where the filing commits (after the save's
// first 300 ms) and the working run is reset, wider apart over the rest; the
// last ones fall after the save.
const std::vector<std::vector<int>> kMoments = {
    {0, 100, 150, 200, 250}, {300, 350, 400, 450, 525}, {600, 750, 900, 1100, 1500}};

class KalvorAutoSaveKillTest : public BoardPageTest, public testing::WithParamInterface<int> {
 protected:
  std::string Db() const { return root_ + "/FlashDisk/Melkaris/melkaris.db"; }
  std::size_t SaveThreads() { return testing_support::Count(temp_.Read("dev/debug.log"), "SaveMeasurement::SaveThread"); }
  std::string Filings() {
    return Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 49 AND AUTO_TEST_SAVED = 1");
  }
  std::string FiledSteps() { return Query("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = 7 AND Measurement_Type != 49"); }
  std::string OpenSteps() { return Query("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = -1 AND Measurement_Type != 49"); }

  void EnterRun() {
    Do("click EnterAutoTest");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: LINE\""); }, 15000))
        << "ENTER never opened the run's step list; the header shows " << Line("Header");
  }
  // SAVE on the AUTO menu, SAVE on the save page; true once the save thread
  // has begun.
  void BeginSave() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavePage; }, 4000))
        << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
    const std::size_t threads = SaveThreads();
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return SaveThreads() > threads; }, 3000))
        << "SAVE on the save page never began the save";
  }
};

// A kill after the filing's commit and before the page emptied the working
// run left the run filed and still open with every step: SAVE after the
// restart filed the same measurements a second time.
TEST_P(KalvorAutoSaveKillTest, KilledSaveFilesTheRunOnceAtMost) {
  ASSERT_NO_FATAL_FAILURE(StartOnPage(kAutoMenuPage, "", kStoredRun));
  ASSERT_EQ(kalvor_.Quit(), 0);
  const std::string before = Db() + ".before";
  fs::copy_file(Db(), before, fs::copy_options::overwrite_existing);

  for (const int moment : kMoments[static_cast<std::size_t>(GetParam())]) {
    SCOPED_TRACE("killed " + std::to_string(moment) + " ms after the save thread began");
    // The stored run as it was before any save; a journal a kill left
    // behind belongs to the file being replaced.
    for (const char* left : {"-journal", "-wal", "-shm"}) fs::remove(Db() + left);
    fs::copy_file(before, Db(), fs::copy_options::overwrite_existing);
    kalvor_ = KalvorProcess(root_);
    ASSERT_NO_FATAL_FAILURE(StartKalvor(kAutoMenuPage));
    ASSERT_NO_FATAL_FAILURE(EnterRun());
    ASSERT_NO_FATAL_FAILURE(BeginSave());
    std::this_thread::sleep_for(std::chrono::milliseconds(moment));
    kalvor_.Kill();

    kalvor_ = KalvorProcess(root_);
    ASSERT_NO_FATAL_FAILURE(StartKalvor(kAutoMenuPage));
    const std::string filed = Filings(), open = OpenSteps();
    std::printf("kill at %d ms: filings %s, steps left in the working run %s\n", moment, filed.c_str(), open.c_str());
    if (filed == "1") {
      EXPECT_EQ(FiledSteps(), "1") << "the filed run lacks its step";
      EXPECT_EQ(open, "0") << "the run is filed and its working run still holds the filed step";
    } else {
      EXPECT_EQ(filed, "0");
      EXPECT_EQ(open, "1") << "the run is neither filed nor open";
      EXPECT_EQ(FiledSteps(), "0");
    }

    // SAVE on the resumed run: a filed run is refused, an open one is filed.
    ASSERT_NO_FATAL_FAILURE(EnterRun());
    if (open == "0") {
      EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox", "\"No stored measurements."); },
                                        4000))
          << "SAVE on the emptied run never answered that nothing is stored";
    } else {
      ASSERT_NO_FATAL_FAILURE(BeginSave());
      EXPECT_TRUE(testing_support::WaitFor([&] { return Filings() != filed; }, 15000))
          << "SAVE never filed the open run";
      ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 15000))
          << "the AUTO menu never came back after the save";
    }
    EXPECT_EQ(Filings(), "1") << "the run is not filed exactly once";
    EXPECT_EQ(FiledSteps(), "1") << "the step is not filed exactly once";
    kalvor_.Kill();
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, KalvorAutoSaveKillTest, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& i) { return "Moments" + std::to_string(i.param); });

}  // namespace
}  // namespace system_test

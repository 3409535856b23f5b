// One whole run of the real Kalvor with leak detection on: start, a manual
// RPE 4-wire measurement, its save through the save page, SEND TO USB onto a
// disk that is present, and quit. Every allocation the program made must be
// freed or still reachable when it ends: LeakSanitizer reports anything else
// on the program's standard error (dev/kalvor.log) and ends it with its own
// exit code. Only a build with AddressSanitizer can see leaks.
#include <filesystem>
#include <string>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksSeen = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeaksSeen = true;
#else
constexpr bool kLeaksSeen = false;
#endif
#else
constexpr bool kLeaksSeen = false;
#endif

constexpr int kLeakRunMeasurementPage = 2;

class WholeRunLeakTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    if (!kLeaksSeen) GTEST_SKIP() << "leaks are only seen in a build with AddressSanitizer";
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, kLeakRunMeasurementPage));
    Customer acme;
    ASSERT_EQ(acme.Add(u"ACME"), kNameDone);
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    // The child's own sanitizer options replace whatever the test run set:
    // leak detection on, the report on its standard error.
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0", "ASAN_OPTIONS=detect_leaks=1"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kLeakRunMeasurementPage; }, 30000))
        << "the measurement page was never shown";
  }
  void TearDown() override {
    kalvor_.Kill();
    board_.Stop();
  }

  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  std::string Screen() {
    std::string s;
    for (const auto& l : kalvor_.Show()) s += l + "\n";
    return s;
  }
  // The `show` line of an element path, or "".
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  bool Shows(const std::string& text) { return Screen().find(text) != std::string::npos; }
  bool WaitForPage(int page, int timeoutMs = 15000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  std::vector<std::filesystem::path> Archives() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_ / "USB HD", ec)) {
      if (e.path().extension() == ".zbs") found.push_back(e.path());
    }
    return found;
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(WholeRunLeakTest, StartMeasureSaveExportAndQuitLeaveNothingUnfreed) {
  // The measurement: a manual 4-wire run started and ended with START.
  ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_.WaitForLine(">01S110::248", ms); }))
      << "START never sent the manual 4-wire start";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("\"0.123\""); }, 15000))
      << "the run never showed its value; the screen:\n" << Screen();
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
      << "the run never ended";
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageBox").empty(); }, 8000))
      << "the run's message never went";

  // The save: the save page, then SAVE stores it under the only customer and
  // returns to the measurement page.
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
      << "SAVE never opened the save page; the screen:\n" << Screen();
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kLeakRunMeasurementPage; }, 15000))
      << "the save never returned to the measurement page; the screen:\n" << Screen();
  ASSERT_EQ(testing_support::QueryDevice(root_, "SELECT COUNT(*) FROM Measurement"), "1") << "the save stored no row";

  // The export: a disk arrives, then MENU, MEMORY, SEND TO USB and YES.
  temp_.MakeDir("USB HD");
  temp_.Write("dev/DSK3", "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageBox").empty(); }, 8000))
      << "the saved message never went";
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; }))
      << "MENU never opened the settings menu";
  ASSERT_EQ(Command("click ButtoMemory"), "ok");
  ASSERT_TRUE(WaitForPage(25)) << "the memory menu never came";
  ASSERT_EQ(Command("click ButtonSendToUsb"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("MessageYes").empty(); }, 8000))
      << "SEND TO USB never asked; the screen:\n" << Screen();
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Archives().empty(); }, 20000))
      << "the customer's archive never reached the disk; the screen:\n" << Screen();
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Shows("Exporting to USB disk..."); }, 15000))
      << "the export message never hid itself";

  // Quit: a clean end, and no leak report on the program's error output.
  EXPECT_EQ(kalvor_.Quit(60000), 0) << "Kalvor did not end with 0 on quit; its output:\n" << kalvor_.Log();
  EXPECT_EQ(kalvor_.Log().find("LeakSanitizer"), std::string::npos) << kalvor_.Log();
  kalvor_.VerifySqlErrors();
}

}  // namespace
}  // namespace system_test

// The insulation resistance and HV flash tests of the real Kalvor program,
// driven through the panel with the board simulator on COM1: the frames on
// the line, the values and verdicts on the screen, the HV probe question,
// READY and the hold-to-run test, the stored result and a picture of each
// page with its result.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/bin_dir.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class KalvorInsulationTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    if (hold_.joinable()) hold_.join();
    kalvor_.QuitExpectingZero();
  }

  // A device that starts on `page` with one customer to save under and the
  // given integer settings.
  void Start(int page, const std::vector<std::pair<int, int>>& settings = {}) {
    ASSERT_TRUE(OpenResultsDatabase());
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, page));
    for (const auto& [id, value] : settings) UpdateIntSettingAlways(Setting(id, value));
    Customer acme;
    ASSERT_EQ(acme.Add(u"ACME"), kNameDone);
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 30000))
        << "page " << page << " never came up";
  }

  std::vector<std::string> Panel(const std::string& command) { return PanelClient(root_).Command(command); }
  std::string Line(const std::string& path) {
    std::string found;
    for (const std::string& l : Panel("show")) {
      const std::string p = l.substr(0, l.find(' '));
      if (p == path || (p.size() > path.size() && p.compare(p.size() - path.size() - 1, std::string::npos,
                                                             "." + path) == 0)) {
        found = l;
      }
    }
    return found;
  }
  bool Shows(const std::string& path, const std::string& what) {
    const std::string l = Line(path);
    return !l.empty() && l.find(what) != std::string::npos;
  }
  void WaitShows(const std::string& path, const std::string& what, int ms = 15000) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return Shows(path, what); }, ms))
        << path << " never showed " << what << "; it shows: " << Line(path);
  }
  int CountReceived(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : board_.Received()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  bool Received(const std::string& prefix) { return CountReceived(prefix) > 0; }
  // How often the program asked for a sound ("BeepGoodResult_\n"): the
  // sound itself is left out when another played less than 200 ms before,
  // as the key sound of the START that ends a run does.
  std::size_t SoundRequests(const std::string& line) {
    return testing_support::Count(testing_support::WithoutTimes(kalvor_.DebugLog()), line);
  }
  // The last level written to a GPIO pin, from dev/gpio.log ("ms pin [name] level").
  int LastLevel(int pin) {
    const std::string log = temp_.Read("dev/gpio.log");
    int level = -1;
    std::size_t start = 0;
    while (start < log.size()) {
      std::size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      std::istringstream line(log.substr(start, end - start));
      std::vector<std::string> words;
      for (std::string w; line >> w;) words.push_back(w);
      if (words.size() >= 3 && words[1] == std::to_string(pin) && (words.back() == "0" || words.back() == "1") &&
          words[words.size() - 2] != "dir") {
        level = std::stoi(words.back());
      }
      start = end + 1;
    }
    return level;
  }
  // START held down on its pin for `ms`, as a user's finger would.
  void HoldStart(int ms) {
    const std::string cmd = "'" + testing_support::BinDir() + "/kalvor-gpio' --root '" + root_ + "' hold 29 0 " +
                            std::to_string(ms);
    hold_ = std::thread([cmd] { (void)std::system(cmd.c_str()); });
  }
  std::string Snap(const std::string& name) {
    const std::string path = root_ + "/" + name + ".png";
    auto answer = Panel("snap " + path);
    EXPECT_FALSE(answer.empty());
    if (!answer.empty()) { EXPECT_EQ(answer.back(), "ok"); }
    // Kept for a look by a person: the build folder holds the last one.
    std::filesystem::copy_file(path, testing_support::BinDir() + "/../" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
  std::thread hold_;
};

TEST_F(KalvorInsulationTest, ManualRunShowsItsValuesAVerdictAndIsStored) {
  ASSERT_NO_FATAL_FAILURE(Start(3));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Received(">01S499::012"); }, 10000))
      << "showing page 3 never entered the function on the board";
  const std::size_t goodBefore = SoundRequests("BeepGoodResult_\n");

  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Received(">01S420::252"); }))
      << "START never sent the 500 V manual start";
  WaitShows("RISOVoltage", "\"1025\"");
  WaitShows("rezultat.textBlock", "\"85.3\"");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Received(">01E400::236"); }, 8000))
      << "START never ended the run";
  WaitShows("resulticon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return SoundRequests("BeepGoodResult_\n") > goodBefore; }, 5000))
      << "the good-result sound was never asked for";
  EXPECT_EQ(CountReceived(">01S499::012"), 1) << "a run does not enter the function again";
  Snap("riso-result");

  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "no save page";
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT count(*) FROM RISOResults") == "1"; }, 8000))
      << "SAVE on the save page stored no insulation row";
  EXPECT_EQ(Query("SELECT Voltage || '|' || MODE || '|' || Result_ID_TEXT || '|' || Voltage_TEXT || '|' || "
                  "ifnull(TIMER_VALUE_TEXT, 'NULL') || '|' || ifnull(V0nom_TEXT, 'NULL') FROM RISOResults"),
            "2|0|85.3 M_|500 V|NULL|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE || '|' || length(MEASUREMENT_HEX) FROM Measurement"), "20|161");

  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 3; }, 10000)) << "no return to page 3";
  EXPECT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return Received(">01E499::254"); }))
      << "leaving for the function menu never left the function on the board";
}

TEST_F(KalvorInsulationTest, HvProbeQuestionReadyAndAHoldToRunTest) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  EXPECT_EQ(LastLevel(69), 1) << "page 4 shown: outputs idle";
  EXPECT_EQ(LastLevel(55), 0);

  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
      << "the first START never asked for the probe";
  EXPECT_FALSE(Line("probe1").empty()) << "250 V takes the first probe";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY");
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 0 && LastLevel(55) == 1; }, 5000))
      << "READY never drove 69 low and 55 high";
  EXPECT_FALSE(Received(">01P700")) << "nothing reaches the board before the test starts";
  EXPECT_FALSE(Received(">01S70"));

  HoldStart(3000);
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01S700:"); }, 10000)) << "no start frame";
  EXPECT_EQ(CountReceived(">01P700:"), 2) << "the limit frame goes twice before the start";
  WaitShows("PFResult", "\"510\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01E799::001"); }, 15000))
      << "releasing START never stopped the test";
  WaitShows("statusicon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 5000))
      << "the end never put the outputs back to idle";
  Snap("hv-result");
}

// BURN (mode 9): no limit and no characteristic to choose, the test runs
// while START is held and ends without a verdict; its result is not saved.
TEST_F(KalvorInsulationTest, BurnModeRunsWithoutVerdictAndIsNotSaved) {
  ASSERT_NO_FATAL_FAILURE(Start(4, {{22, 9}}));
  EXPECT_FALSE(Line("Mode").empty());
  EXPECT_TRUE(Line("Limit").empty()) << Line("Limit");
  EXPECT_TRUE(Line("ITChar").empty()) << Line("ITChar");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
      << "the first START never asked for the probe";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  WaitShows("ReadyText", "READY");
  HoldStart(2500);
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01S703:"); }, 10000)) << "no BURN start frame";
  EXPECT_TRUE(testing_support::WaitFor([&] { return Received(">01E799::001"); }, 15000))
      << "releasing START never stopped the test";
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(69) == 1 && LastLevel(55) == 0; }, 5000))
      << "the end never put the outputs back to idle";
  for (const char* icon : {"statusicon.OK", "statusicon.OKS", "statusicon.NOTOK", "statusicon.NOTOKS"}) {
    EXPECT_TRUE(Line(icon).empty()) << "BURN gives no verdict: " << Line(icon);
  }
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox", "BURN mode results are not saved"); }))
      << "SAVE never refused the BURN result";
  EXPECT_NE(kalvor_.ShownPage(), 13) << "no save page for a BURN result";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

}  // namespace
}  // namespace system_test

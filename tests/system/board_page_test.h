// The fixture of the system tests that drive one measurement page of the
// real Kalvor program through the panel with the board simulator on COM1:
// starting on a scenario, a customer to save under, reading the screen and
// the board's line, pictures of the page.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "tests/support/device_logs.h"
#include "tests/system/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {

// The rules of one of the board's fault scenarios, by its file name without
// ".scenario" (sim/board/scenarios, the folder named at build time).
inline std::string ScenarioRules(const std::string& name) {
  const std::string path = std::string(KALVOR_BOARD_SCENARIOS) + "/" + name + ".scenario";
  std::ifstream in(path);
  EXPECT_TRUE(in) << "no scenario file " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BoardPageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    ReleaseHolds();
    kalvor_.QuitExpectingZero();
    StopOtherPeers();
    board_.reset();
  }
  // The peers a test adds beside the board, stopped after the program ends.
  virtual void StopOtherPeers() {}

  // The board answers by `rules` first, then by its default scenario.
  void Start(const std::string& rules = "") {
    sim::board::Scenario scenario;
    std::string error;
    const std::string text = rules + "\n" + std::string(sim::board::DefaultScenarioText());
    ASSERT_TRUE(sim::board::ParseScenario(text, &scenario, &error)) << error;
    board_ = std::make_unique<sim::board::BoardSim>(std::move(scenario));
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000))
        << "the first measurement page never came up";
  }

  // A first start makes the database; a customer to save under is added and
  // the program starts again on it.
  void StartWithCustomer() {
    Start();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Restart({}));
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000));
  }

  // The same on a device whose start page is `page` (SettingID 33), the
  // board playing `rules` before its default scenario and `statements`
  // changing the database before the second start.
  void StartOnPage(int page, const std::string& rules = "", std::vector<std::string> statements = {}) {
    Start(rules);
    if (HasFatalFailure()) return;
    statements.push_back("UPDATE Settings SET SettingValue = '" + std::to_string(page) + "' WHERE SettingID = 33");
    ASSERT_NO_FATAL_FAILURE(Restart(statements));
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 30000))
        << "page " << page << " never came up as the start page";
  }

  // The program quits, the customer ACME (7) is added and `statements` run
  // on the database, then the program starts again.
  void Restart(const std::vector<std::string>& statements) {
    ASSERT_EQ(kalvor_.Quit(), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db), SQLITE_OK);
    std::vector<std::string> all = {
        "UPDATE Customer SET last_save = 0",
        "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, 'HALL 3', 'PRESS 2', '', 0, 0, 1)",
        "INSERT INTO Location (Location_ID, Location_name, last_save, last_recall) VALUES(3, 'HALL 3', 1, 0)",
        "INSERT INTO Department (Department_ID, Department_name, last_save, last_recall) VALUES(5, 'PRESS 2', 1, 0)"};
    all.insert(all.end(), statements.begin(), statements.end());
    for (const std::string& sql : all) {
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
    kalvor_ = KalvorProcess(root_);
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel again";
    // Start-up lets sounds play a while after the first page, with the good
    // sound: a test that counts sounds starts after it.
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          const std::string log = kalvor_.DebugLog();
          const std::size_t run = log.rfind("INIT HARDKEYS\n");
          return run != std::string::npos && log.find("BeepGoodResult_", run) != std::string::npos;
        },
        30000))
        << "start-up never allowed the sounds";
  }

  std::vector<std::string> Panel(const std::string& command) { return PanelClient(root_).Command(command); }
  // The screen line of the element at `path` (or ending in "." + path).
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
  int CountReceived(const std::string& line) {
    int n = 0;
    for (const std::string& l : board_->Received()) n += l == line;
    return n;
  }
  // The lines the board received from the first `from` on.
  std::vector<std::string> ReceivedSince(std::size_t from) {
    const auto all = board_->Received();
    return from < all.size() ? std::vector<std::string>(all.begin() + from, all.end()) : std::vector<std::string>{};
  }
  std::string Query(const std::string& sql) const { return QueryDevice(root_, sql); }

  // How often the debug output holds `line` ("BeepDisabled_\n": the
  // program asked for the refusal sound, which plays unless another sound
  // played in the last 200 ms).
  std::size_t CountDebug(const std::string& line) {
    return testing_support::Count(testing_support::WithoutTimes(kalvor_.DebugLog()), line);
  }
  // How often dev/sound.log names the sound file `file` ("rsult OK.wav").
  std::size_t CountSounds(const std::string& file) { return testing_support::Count(temp_.Read("dev/sound.log"), file); }
  // The last level written to GPIO `pin` (dev/gpio.log), -1 when none was.
  int LastLevel(unsigned pin) {
    int level = -1;
    for (const auto& l : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
      if (l.pin == pin && (l.what == "0" || l.what == "1")) level = l.what == "1";
    }
    return level;
  }
  // A pin held at `level` for `ms` by kalvor-gpio, as a finger holds a key
  // (START is pin 29, active low) or a probe opens a contact.
  void HoldPin(int pin, int level, int ms) {
    const std::string cmd = "'" + testing_support::BinDir() + "/kalvor-gpio' --root '" + root_ + "' hold " +
                            std::to_string(pin) + " " + std::to_string(level) + " " + std::to_string(ms);
    holds_.emplace_back([cmd] { (void)std::system(cmd.c_str()); });
  }
  // Waits until every held pin is let go.
  void ReleaseHolds() {
    for (std::thread& t : holds_) t.join();
    holds_.clear();
  }
  // A pin set to `level` until something changes it again.
  void SetPin(int pin, int level) {
    const std::string cmd = "'" + testing_support::BinDir() + "/kalvor-gpio' --root '" + root_ + "' set " +
                            std::to_string(pin) + " " + std::to_string(level);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // The warning overlay shows `text`.
  bool MessageShows(const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    for (const char* box : {"MessageBox", "MessageBox1", "MessageBoxFull", "MessageBox1Full"}) {
      if (Shows(box, quoted)) return true;
    }
    return false;
  }

  void Snap(const std::string& name) {
    const std::string path = root_ + "/" + name + ".png";
    auto answer = Panel("snap " + path);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), "ok");
    // Kept for a look at the page: KALVOR_SNAP_DIR names a folder to copy to.
    if (const char* dir = std::getenv("KALVOR_SNAP_DIR")) {
      std::filesystem::copy_file(path, std::string(dir) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  std::unique_ptr<sim::board::BoardSim> board_;
  KalvorProcess kalvor_{root_};
  std::vector<std::thread> holds_;
};

}  // namespace system_test

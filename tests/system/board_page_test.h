// The fixture of the system tests that drive one measurement page of the
// real Kalvor program through the panel with the board simulator on COM1:
// starting on a scenario, a customer to save under, reading the screen and
// the board's line, pictures of the page.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "tests/system/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {

class BoardPageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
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
    ASSERT_EQ(kalvor_.Quit(), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db), SQLITE_OK);
    for (const char* sql :
         {"UPDATE Customer SET last_save = 0",
          "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, 'HALL 3', 'PRESS 2', '', 0, 0, 1)",
          "INSERT INTO Location (Location_ID, Location_name, last_save, last_recall) VALUES(3, 'HALL 3', 1, 0)",
          "INSERT INTO Department (Department_ID, Department_name, last_save, last_recall) VALUES(5, 'PRESS 2', 1, 0)"}) {
      EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
    kalvor_ = KalvorProcess(root_);
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel again";
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000));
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
};

}  // namespace system_test

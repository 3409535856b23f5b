// The fixture of the system tests that drive one measurement page of the
// real Kalvor program through the panel with the board simulator on COM1:
// starting on a scenario, a customer to save under, reading the screen, the
// board's line and the sound log, reaching a page, saving, pictures.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw/canvas.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "tests/support/device_logs.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {

// The AUTO menu and the save page, where the auto-test tests lead.
inline constexpr int kAutoMenuPage = 49;
inline constexpr int kSavePage = 13;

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
  void SetUp() override { LayOutDevice(root_, deviceConfig_); }
  void TearDown() override {
    // What the program was doing when a test failed.
    if (HasFailure()) {
      const std::string log = temp_.Read("dev/debug.log");
      const std::size_t keep = 6000;
      std::cerr << "the end of dev/debug.log:\n" << (log.size() > keep ? log.substr(log.size() - keep) : log) << "\n";
    }
    ReleaseHolds();
    kalvor_.QuitExpectingZero();
    StopOtherPeers();
    board_.reset();
  }
  // The peers a test adds beside the board, stopped after the program ends.
  virtual void StopOtherPeers() {}

  // The board answers by `rules` first, then by its default scenario.
  void Start(const std::string& rules = "") {
    ASSERT_NO_FATAL_FAILURE(StartBoard(rules));
    ASSERT_NO_FATAL_FAILURE(StartKalvor());
  }

  // A first start makes the database; a customer to save under is added,
  // `statements` change it further (settings, a page to start on) and the
  // program starts again on it. The board answers by `rules` first.
  void StartWithCustomer(const std::vector<std::string>& statements = {}, const std::string& rules = "",
                         int startPage = 0) {
    ASSERT_NO_FATAL_FAILURE(Start(rules));
    ASSERT_EQ(kalvor_.Quit(), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/" + Storage() + "/melkaris.db").c_str(), &db), SQLITE_OK);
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
    ASSERT_NO_FATAL_FAILURE(Restart(startPage));
  }

  // The program ends and starts again on the same device root; it comes up
  // on `page` (0: the first measurement page).
  void Restart(int page = 0) {
    ASSERT_EQ(kalvor_.Quit(), 0);
    kalvor_ = KalvorProcess(root_);
    ASSERT_NO_FATAL_FAILURE(StartKalvor(page));
  }

  void StartBoard(const std::string& rules) {
    sim::board::Scenario scenario;
    std::string error;
    const std::string text = rules + "\n" + std::string(sim::board::DefaultScenarioText());
    ASSERT_TRUE(sim::board::ParseScenario(text, &scenario, &error)) << error;
    board_ = std::make_unique<sim::board::BoardSim>(std::move(scenario));
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
  }
  void StartKalvor(int page = 0) {
    goodBeforeStart_ = CountSounds("rsult OK.wav");
    kalvor_.Start(program_);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    if (page == 0) {
      ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000))
          << "the first measurement page never came up";
    } else {
      ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 30000))
          << "the program did not come up on page " << page;
    }
  }

  // The program plays the good-result sound once sounds are allowed after
  // start-up; the counts of the verdict sounds' requests taken then are what
  // later ones are measured from.
  void WaitForSoundsAllowed() {
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountSounds("rsult OK.wav") > goodBeforeStart_; }, 15000))
        << "sounds were never allowed";
    goodAskedAtStart_ = CountDebug(kGoodSoundAsked);
    badAskedAtStart_ = CountDebug(kBadSoundAsked);
  }

  // The program on a device whose start page is `page` (SettingID 33), with
  // the customer to save under, the board playing `rules` before its default
  // scenario and `statements` changing the database before the second
  // start; a test that counts sounds starts once start-up allows them.
  void StartOnPage(int page, const std::string& rules = "", std::vector<std::string> statements = {}) {
    statements.push_back("UPDATE Settings SET SettingValue = '" + std::to_string(page) + "' WHERE SettingID = 33");
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(statements, rules, page));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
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
  // A panel command that must answer "ok".
  void Do(const std::string& command) {
    auto lines = Panel(command);
    ASSERT_FALSE(lines.empty()) << command << ": no answer";
    ASSERT_EQ(lines.back(), "ok") << command;
  }
  int CountReceived(const std::string& line) {
    int n = 0;
    for (const std::string& l : board_->Received()) n += l == line;
    return n;
  }
  void WaitReceived(const std::string& line, int times = 1) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(line) >= times; }, 10000))
        << "the board never got " << line << " (" << times << " times)";
  }
  // The lines the board received from the first `from` on.
  std::vector<std::string> ReceivedSince(std::size_t from) {
    const auto all = board_->Received();
    return from < all.size() ? std::vector<std::string>(all.begin() + from, all.end()) : std::vector<std::string>{};
  }
  std::size_t CountSounds(const std::string& file) { return testing_support::Count(temp_.Read("dev/sound.log"), file); }
  void WaitForSound(const std::string& file, std::size_t before) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountSounds(file) > before; }, 5000))
        << file << " never played; sound log:\n" << temp_.Read("dev/sound.log");
  }
  // The program's requests for the gated sounds, as their debug lines: a
  // request plays only when no other sound played in the last 200 ms, so a
  // sound that follows another at once (a verdict right after the START's
  // key sound) is counted by its request. The CEDDK build traces only the
  // key and refusal sounds.
  static constexpr const char* kKeySoundAsked = "BeepEnabled_\n";
  static constexpr const char* kRefusalSoundAsked = "BeepDisabled_\n";
  static constexpr const char* kGoodSoundAsked = "BeepGoodResult_\n";
  static constexpr const char* kBadSoundAsked = "BeepBadResult_\n";
  static constexpr const char* kSaveSoundAsked = "BeepSave_\n";
  void WaitForSoundAsked(const std::string& line, std::size_t before) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(line) > before; }, 5000))
        << "the program never asked for the sound " << line;
  }

  // The function menu, then the page's button (on the menu's second screen
  // when asked).
  void ShowFunction(const std::string& button, int page, bool secondScreen = false) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonRpe4Wire").empty(); }, 3000, 5))
        << "the function menu never came up";
    if (secondScreen) Do("click GoToScren_2");
    Do("click " + button);
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 5000))
        << "page " << page << " never came up";
  }
  // START until the board gets the frame once more.
  void PressStart(const std::string& frame) {
    const int before = CountReceived(frame);
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(frame) > before; }, 4000))
        << "START never sent " << frame;
  }
  // SAVE on the page and SAVE on the save page until the table has a row.
  void SaveInto(const std::string& table) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page";
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT COUNT(*) FROM " + table) == "1"; }, 8000))
        << "the " << table << " row was never stored";
  }
  // SAVE on a page whose result may not be stored: the page answers with the
  // message and stays.
  void SaveRefused(int page, const std::string& message) {
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox", message); }, 4000))
        << "SAVE never answered \"" << message << "\"; the message box shows: " << Line("MessageBox");
    EXPECT_EQ(kalvor_.ShownPage(), page) << "a refused SAVE left the page";
  }
  // The last level written to a GPIO pin (dev/gpio.log), -1 when none was.
  int LastLevel(unsigned pin) {
    int level = -1;
    for (const auto& l : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
      if (l.pin == pin && (l.what == "0" || l.what == "1")) level = l.what == "1";
    }
    return level;
  }
  void WaitBlob(const std::string& length) {
    EXPECT_TRUE(testing_support::WaitFor(
        [&] { return Query("SELECT length(MEASUREMENT_HEX) FROM Measurement") == length; }, 20000))
        << "the value blob of " << length << " bytes was never stored";
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql, Storage()); }
  // The program's folder under the device root.
  std::string Storage() const { return deviceConfig_ == "ceddk" ? "Mounted_Volume" : "FlashDisk/Melkaris"; }

  // How often the debug output holds `line` ("BeepDisabled_\n": the
  // program asked for the refusal sound, which plays unless another sound
  // played in the last 200 ms).
  std::size_t CountDebug(const std::string& line) {
    return testing_support::Count(testing_support::WithoutTimes(kalvor_.DebugLog()), line);
  }
  // How often the debug output holds `line` after the last time the program
  // sent `frame` to a peer (its debug output logs every frame it sends, just
  // before sending it, at the end of a line: an empty read of the line before
  // leaves its "PREJETO:" unterminated in front): what a run asked for after
  // its start frame, however fast the peer's answer ended it. 0 when the
  // frame was never sent.
  std::size_t CountDebugAfterSent(const std::string& frame, const std::string& line) {
    const std::string log = testing_support::WithoutTimes(kalvor_.DebugLog());
    const std::size_t at = log.rfind(frame + "\n");
    if (at == std::string::npos) return 0;
    return testing_support::Count(log.substr(at + frame.size() + 1), line);
  }
  // START's key on the panel's GPIO (active low).
  static constexpr int kStartPin = kQ57StartPin;
  // A pin held at `level` for `ms` by kalvor-gpio, as a finger holds a key
  // (START is kStartPin, active low) or a probe opens a contact; with `ms` 0 it
  // is held until ReleaseHolds lets it go (to the other level), however long
  // the machine takes to get there.
  void HoldPin(int pin, int level, int ms) {
    if (ms <= 0) {
      ASSERT_NO_FATAL_FAILURE(SetPin(pin, level));
      letGo_.emplace_back(pin, 1 - level);
      return;
    }
    const std::string cmd = "'" + testing_support::BinDir() + "/kalvor-gpio' --root '" + root_ + "' hold " +
                            std::to_string(pin) + " " + std::to_string(level) + " " + std::to_string(ms);
    holds_.emplace_back([cmd] { (void)std::system(cmd.c_str()); });
  }
  // Waits until every held pin is let go.
  void ReleaseHolds() {
    for (const auto& [pin, level] : letGo_) SetPin(pin, level);
    letGo_.clear();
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
    auto canvas = platform::draw::Canvas::ReadPng(path);
    ASSERT_TRUE(canvas) << "snap wrote no PNG";
    EXPECT_EQ(canvas->Width(), 480);
    EXPECT_EQ(canvas->Height(), 272);
    // Kept for a look at the page: KALVOR_SNAP_DIR names a folder to copy to.
    if (const char* dir = std::getenv("KALVOR_SNAP_DIR")) {
      std::filesystem::copy_file(path, std::string(dir) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The hardware and its program; a fixture for the CEDDK build sets both in
  // its constructor.
  std::string deviceConfig_ = "q57";
  std::string program_ = "Kalvor";
  std::unique_ptr<sim::board::BoardSim> board_;
  KalvorProcess kalvor_{root_};
  std::size_t goodAskedAtStart_ = 0, badAskedAtStart_ = 0;
  std::size_t goodBeforeStart_ = 0;
  std::vector<std::thread> holds_;
  std::vector<std::pair<int, int>> letGo_;  // pins held until ReleaseHolds, with the level to go back to
};

}  // namespace system_test

// The RCD test of the real Kalvor program on its start page 8, driven through
// the panel with the board simulator on COM1: the board readout while idle,
// a single test with its verdict, the save, a whole AUTO sequence and the
// refusals of START while the board reports no supply. One picture of the
// page with a result is kept in the device root (rcd-result.png).
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class KalvorRcdTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.reset();
  }

  // The board answers with these rules first, then with its default ones.
  void StartBoard(const std::string& rules) {
    sim::board::Scenario scenario;
    std::string error;
    const std::string text = rules + "\n" + std::string(sim::board::DefaultScenarioText());
    ASSERT_TRUE(sim::board::ParseScenario(text, &scenario, &error)) << error;
    board_ = std::make_unique<sim::board::BoardSim>(std::move(scenario));
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
  }
  void StartKalvor() {
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 8; }, 30000))
        << "the RCD page never came up as the start page";
  }
  // A first start makes the database; the statements then change it (the RCD
  // page becomes the start page) and the program starts again on it.
  void StartOnRcdPage(std::vector<std::string> statements = {}, const std::string& rules = "") {
    StartBoard(rules);
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_EQ(kalvor_.Quit(), 0);
    statements.push_back("UPDATE Settings SET SettingValue = '8' WHERE SettingID = 33");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db), SQLITE_OK);
    for (const std::string& sql : statements) {
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
    kalvor_ = KalvorProcess(root_);
    StartKalvor();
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
  bool MessageShows(const std::string& text) {
    return Shows("MessageBox", "\"" + text + "\"") || Shows("MessageBox1", "\"" + text + "\"");
  }
  int CountReceived(const std::string& line) {
    int n = 0;
    for (const std::string& l : board_->Received()) n += l == line;
    return n;
  }
  // The lines the board received from `from` on that start with `prefix`.
  std::vector<std::string> ReceivedStarting(const std::vector<std::string>& prefixes, std::size_t from = 0) {
    std::vector<std::string> out;
    const auto lines = board_->Received();
    for (std::size_t i = from; i < lines.size(); ++i) {
      for (const std::string& p : prefixes) {
        if (lines[i].rfind(p, 0) == 0) out.push_back(lines[i]);
      }
    }
    return out;
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  bool PressUntil(const std::string& key, const std::function<bool()>& done, int waitMs = 4000) {
    return kalvor_.PressKeyUntil(key, done, waitMs);
  }
  void WaitForReady() {
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
        << "READY never showed; screen line: " << Line("ReadyText");
  }
  void Save(const std::string& table) {
    ASSERT_TRUE(PressUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "SAVE never opened the save page";
    bool stored = false;
    for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
      PanelClient(root_).Command("key SAVE");
      stored = testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM " + table) == "1"; }, 8000);
    }
    ASSERT_TRUE(stored) << "the result row was never stored";
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return Query("SELECT length(MEASUREMENT_HEX) FROM Measurement") == "100"; }, 20000))
        << "the value blob was never stored";
  }

  std::unique_ptr<sim::board::BoardSim> board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(KalvorRcdTest, ReadoutThenASingleTestWithItsVerdictAPictureAndTheSave) {
  StartOnRcdPage({"UPDATE Customer SET last_save = 0",
                  "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, '', '', '', 0, 0, 1)"});
  // Showing the page ends any function, then starts the readout.
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S299::010") > 0; }, 10000))
      << "the readout frame never came";
  const auto opening = ReceivedStarting({">01E299", ">01S299"});
  ASSERT_GE(opening.size(), 2u);
  EXPECT_EQ(opening[0], ">01E299::252");
  EXPECT_EQ(opening[1], ">01S299::010");
  WaitForReady();
  WaitShows("ReResult", "\"230\"");
  WaitShows("UcResult", "\"229\"");

  const std::size_t before = board_->Received().size();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(">01S210:30:092") > 0; }, 8000))
      << "START never sent the start frame";
  // The contact-voltage page holds the factory choice, 50 V (SettingID 53 = 1).
  EXPECT_EQ(ReceivedStarting({">01P", ">01S2"}, before),
            (std::vector<std::string>{">01P252::252", ">01S210:30:092"}))
      << "the contact-voltage and polarity frame comes before the start";
  WaitShows("rezultat.textBlock", "\"25\"");
  WaitShows("statusicon.OK", "Image");
  WaitShows("RCDunitText", "\"ms\"");

  // The picture of the page with its result; KALVOR_PICTURES names a folder
  // that keeps it for a person to look at.
  const char* keep = std::getenv("KALVOR_PICTURES");
  const std::string picture = std::string(keep ? keep : root_.c_str()) + "/rcd-result.png";
  auto answer = Panel("snap " + picture);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.back(), "ok");

  Save("RCDResults");
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED "
                  "FROM Measurement"),
            "7|8|41|1");
  EXPECT_EQ(Query("SELECT Result_ID || '|' || MODE || '|' || Type || '|' || IDELN || '|' || Result_ID_TEXT || '|' "
                  "|| RCD_RESULT_STATE || '|' || Polarity_TEXT FROM RCDResults"),
            "25.0|1|0|1|25 ms|1|POS");
}

TEST_F(KalvorRcdTest, TheAutoSequenceRunsSixTestsAndPasses) {
  StartOnRcdPage({"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                  "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9", "UPDATE Customer SET last_save = 0",
                  "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, '', '', '', 0, 0, 1)"});
  WaitForReady();
  const std::size_t before = board_->Received().size();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(">01S201:30:092") > 0; }, 8000))
      << "START never began the AUTO sequence; the board received:\n" << Joined(board_->Received())
      << "screen:\n" << Joined(Panel("show"));
  WaitShows("rezultat.textBlock", "\"PASS\"", 30000);
  WaitShows("statusicon.OK", "Image");
  EXPECT_EQ(ReceivedStarting({">01P", ">01S2"}, before),
            (std::vector<std::string>{">01P252::252", ">01S201:30:092", ">01P253::253", ">01S201:30:092",
                                      ">01P252::252", ">01S211:30:093", ">01P253::253", ">01S211:30:093",
                                      ">01P252::252", ">01S231:30:095", ">01P253::253", ">01S231:30:095"}));
  Save("RCDResults");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "46");
  EXPECT_EQ(Query("SELECT MODE || '|' || Result_RE || '|' || Result_IDELN || '|' || Result_tKIDELN || '|' || "
                  "Polarity_TEXT FROM RCDResults"),
            "5|-1.0|25.0|18.0|");
}

TEST_F(KalvorRcdTest, StartIsRefusedWithoutTheReadyStatusAndAfterTheSupplyFault) {
  // The readout is never answered with the ready status.
  StartOnRcdPage({}, "on >01S299::010\n  delay 1\n");
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S299::010") > 0; }, 10000));
  EXPECT_TRUE(PressUntil("START", [&] { return MessageShows("Supply not detected. Check the connection."); }))
      << "the refusal 225 never showed";
  EXPECT_EQ(CountReceived(">01P252::252"), 0) << "nothing was started";
}

TEST_F(KalvorRcdTest, ASupplyFaultShowsReadyInRedAndRefusesWithItsOwnText) {
  StartOnRcdPage({}, "on >01S299::010\n  delay 20\n  reply >10K209::\n");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"NOT READY\""); }, 15000))
      << "the supply fault never showed";
  EXPECT_TRUE(PressUntil("START", [&] { return MessageShows("Supply fault. Check the mains."); }))
      << "the refusal 315 never showed";
  EXPECT_EQ(CountReceived(">01P252::252"), 0);
}


struct ModeCase {
  const char* name;
  int mode;
  const char* frame;
  const char* shown;
  const char* unit;
};

class KalvorRcdModeTest : public KalvorRcdTest, public testing::WithParamInterface<ModeCase> {};

// Type 0 (AC, general) at 30 mA in each single-test mode against the default
// board: every result passes.
TEST_P(KalvorRcdModeTest, EachModeRunsOnceWithItsVerdict) {
  const ModeCase& c = GetParam();
  StartOnRcdPage({"UPDATE Settings SET SettingValue = '" + std::to_string(c.mode) + "' WHERE SettingID = 10"});
  WaitForReady();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(c.frame) > 0; }, 8000)) << "START never sent " << c.frame;
  WaitShows("rezultat.textBlock", std::string("\"") + c.shown + "\"");
  WaitShows("RCDunitText", std::string("\"") + c.unit + "\"");
  WaitShows("statusicon.OK", "Image");
}

INSTANTIATE_TEST_SUITE_P(Modes, KalvorRcdModeTest,
                         testing::Values(ModeCase{"TwiceIdn", 0, ">01S220:30:093", "21", "ms"},
                                         ModeCase{"HalfIdn", 2, ">01S200:30:091", ">1000", "ms"},
                                         ModeCase{"FiveTimesIdn", 3, ">01S230:30:094", "18", "ms"},
                                         ModeCase{"Ramp", 4, ">01S240:30:095", "22.5", "mA"}),
                         [](const testing::TestParamInfo<ModeCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

// Phase rotation, clamp current, residual voltage and leakage current on the
// real Kalvor program, driven through the panel with the board simulator on
// COM1: the frames on the line, the values and verdicts on the screen, the
// sounds, and the rows a SAVE stores.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/canvas.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "tests/system/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class KalvorSupplyTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.reset();
  }

  // The board answers with these rules first, then with its default ones. A
  // first start makes the database; the statements then change it and the
  // program starts again on it.
  void Start(const std::vector<std::string>& statements, const std::string& rules = "") {
    sim::board::Scenario scenario;
    std::string error;
    const std::string text = rules + "\n" + std::string(sim::board::DefaultScenarioText());
    ASSERT_TRUE(sim::board::ParseScenario(text, &scenario, &error)) << error;
    board_ = std::make_unique<sim::board::BoardSim>(std::move(scenario));
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    ASSERT_NO_FATAL_FAILURE(StartKalvor());
    ASSERT_EQ(kalvor_.Quit(), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db), SQLITE_OK);
    std::vector<std::string> all = {"UPDATE Customer SET last_save = 0",
                                    "INSERT INTO Customer VALUES(7, 'ACME', 1, 0, 'HALL 3', 'PRESS 2', '', 0, 0, 1)",
                                    "INSERT INTO Location (Location_ID, Location_name, last_save, last_recall) "
                                    "VALUES(3, 'HALL 3', 1, 0)",
                                    "INSERT INTO Department (Department_ID, Department_name, last_save, last_recall) "
                                    "VALUES(5, 'PRESS 2', 1, 0)"};
    all.insert(all.end(), statements.begin(), statements.end());
    for (const std::string& sql : all) {
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
    kalvor_ = KalvorProcess(root_);
    ASSERT_NO_FATAL_FAILURE(StartKalvor());
  }
  void StartKalvor() {
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000))
        << "the first measurement page never came up";
    const std::size_t before = soundsAtStart_;
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountSounds("rsult OK.wav") > before; }, 15000))
        << "sounds were never allowed";
    soundsAtStart_ = CountSounds("rsult OK.wav");
    badAtStart_ = CountSounds("result BAD.wav");
  }

  std::vector<std::string> Panel(const std::string& command) { return PanelClient(root_).Command(command); }
  void Do(const std::string& command) {
    auto lines = Panel(command);
    ASSERT_FALSE(lines.empty()) << command << ": no answer";
    ASSERT_EQ(lines.back(), "ok") << command;
  }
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
  std::size_t CountSounds(const std::string& file) {
    const std::string log = temp_.Read("dev/sound.log");
    std::size_t n = 0;
    for (auto at = log.find(file); at != std::string::npos; at = log.find(file, at + 1)) ++n;
    return n;
  }
  void WaitForSound(const std::string& file, std::size_t before) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountSounds(file) > before; }, 5000))
        << file << " never played; sound log:\n" << temp_.Read("dev/sound.log");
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
  std::string Query(const std::string& sql) const { return QueryDevice(root_, sql); }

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
  void WaitBlob(const std::string& length) {
    EXPECT_TRUE(testing_support::WaitFor(
        [&] { return Query("SELECT length(MEASUREMENT_HEX) FROM Measurement") == length; }, 20000))
        << "the value blob of " << length << " bytes was never stored";
  }
  std::string Snap(const std::string& name) {
    const std::string path = root_ + "/" + name + ".png";
    auto answer = Panel("snap " + path);
    EXPECT_TRUE(!answer.empty() && answer.back() == "ok") << "snap failed";
    auto canvas = platform::draw::Canvas::ReadPng(path);
    EXPECT_TRUE(canvas) << "snap wrote no PNG";
    if (canvas) {
      EXPECT_EQ(canvas->Width(), 480);
      EXPECT_EQ(canvas->Height(), 272);
    }
    return path;
  }

  std::unique_ptr<sim::board::BoardSim> board_;
  KalvorProcess kalvor_{root_};
  std::size_t soundsAtStart_ = 0, badAtStart_ = 0;
};

TEST_F(KalvorSupplyTest, PhaseRotationFromArmingToAStoredResult) {
  Start({});
  ShowFunction("Button3PRot", 12);
  WaitReceived(">01S399::011");
  WaitReceived(">01R300::248");
  WaitShows("UL12Result", "\"398\"");
  WaitShows("UL23Result", "\"401\"");
  WaitShows("UL31Result", "\"399\"");
  WaitShows("ReadyText", "TextBlock");
  PressStart(">01S300::249");
  WaitShows("rezultat.textBlock", "\"1.2.3\"");
  WaitForSound("rsult OK.wav", soundsAtStart_);
  Snap("phase-rotation");

  SaveInto("PHASEROTResults");
  WaitBlob("80");
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || Marker_2_Text || '|' || Marker_3_Text || "
                  "'|' || VISTORN_CODE || '|' || MEAS_PASSED FROM Measurement"),
            "7|12|HALL 3|PRESS 2|260|1");
  EXPECT_EQ(Query("SELECT Result_ID || '|' || Result_UL12 || '|' || Result_UL23 || '|' || Result_UL31 || '|' || "
                  "Limit1 || '|' || Result_ID_TEXT || '|' || Result_UL12_TEXT || '|' || Result_UL23_TEXT || '|' || "
                  "Result_UL31_TEXT || '|' || Limit_TEXT FROM PHASEROTResults"),
            "1.0|398.0|401.0|399.0|0|1.2.3 |398 V|401 V|399 V|1.2.3");
  // A second SAVE of the same result is refused; EXIT leads to the boot
  // screen and ends the phase function.
  Do("key EXIT");
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 0; }, 4000))
      << "EXIT never reached the boot screen";
  WaitReceived(">01E399::253");
}

TEST_F(KalvorSupplyTest, PhaseStartIsRefusedWithoutTheBoardReadyAndAWrongSequenceFails) {
  // The board reports the phases missing (K 301) until the test lets it
  // find them (K 300); the sequence test then finds "2.1.3".
  Start({}, "on >01S399::011\n  reply >10K301::\non >01S300::249\n  delay 300\n  reply >10R304::\n");
  ShowFunction("Button3PRot", 12);
  WaitReceived(">01S399::011");
  // A sound right after the menu's button sound is swallowed by the sound
  // gap: START again until the refusal is heard.
  const std::size_t disabled = CountSounds("enabledbeep.wav");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountSounds("enabledbeep.wav") > disabled; }, 3000))
      << "START without the board's ready message never played the disabled sound";
  EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("MessageBox", "Supply not detected"); }, 5000))
      << "START without the board's ready message never showed text 225";
  EXPECT_EQ(CountReceived(">01S300::249"), 0) << "the refused START sent nothing";
  ASSERT_TRUE(board_->Send(">10K300::241\r\n"));
  WaitShows("ReadyText", "TextBlock");
  PressStart(">01S300::249");
  WaitShows("rezultat.textBlock", "\"2.1.3\"");
  WaitForSound("result BAD.wav", badAtStart_);
}

TEST_F(KalvorSupplyTest, ClampRunEndsAtTheSecondStopAndIsStored) {
  Start({});
  ShowFunction("ButtonILeakClamp", 6);
  PressStart(">01S900::255");
  WaitShows("rezultat.textBlock", "\"2.5\"");
  WaitShows("IClampUnitBox", "\"mA\"");
  Snap("clamp");
  EXPECT_TRUE(Shows("Limit", " mA\"")) << "the Limit tab shows the range's own limit: " << Line("Limit");
  WaitReceived(">01R900::254");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E999::003") > 0; }, 4000))
      << "STOP never ended the clamp run";
  EXPECT_EQ(CountReceived(">01E999::003"), 1);
  WaitShows("statusicon.OK", "Image");
  SaveInto("CLAMPResults");
  WaitBlob("120");
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED "
                  "FROM Measurement"),
            "7|6|280|1");
  EXPECT_EQ(Query("SELECT round(Result_ID, 1) || '|' || Range || '|' || Result_ID_TEXT || '|' || Range_TEXT "
                  "FROM CLAMPResults"),
            "2.5|0|2.5 mA|1000 mA");
}

TEST_F(KalvorSupplyTest, ResidualVoltageArmsItselfShowsTheBoardsVerdictAndIsStored) {
  Start({});
  ShowFunction("ButtonUresTres", 7);
  WaitReceived(">01E600::238");
  WaitReceived(">01P600:230:142");
  WaitReceived(">01S600::252");
  WaitShows("rezultat.textBlock", "\"31\"");
  WaitShows("statusicon.OK", "Image");
  WaitShows("uInputResult", "\"231\"");
  Snap("ures");
  WaitForSound("rsult OK.wav", soundsAtStart_);
  WaitReceived(">01S600::252", 2);  // armed again after the verdict
  SaveInto("URESResults");
  WaitBlob("50");
  EXPECT_EQ(Query("SELECT Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED FROM Measurement"),
            "7|241|1");
  EXPECT_EQ(Query("SELECT Result_ID || '|' || Mode || '|' || Connection || '|' || ResState || '|' || Result_ID_TEXT "
                  "|| '|' || UINPUT_TEXT || '|' || URES_UNIT FROM URESResults"),
            "31.0|7.0|0|1|31 V|231 V|V");
}

TEST_F(KalvorSupplyTest, LeakageSocketRunAsksFirstAndEndsAtTheFirstStop) {
  Start({"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"});
  ShowFunction("ButtonILeak1", 11, true);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
      << "START never asked the socket question";
  Do("click MessageYes");
  WaitReceived(">01S803::001");
  WaitShows("Voltage", "\"229\"");
  WaitShows("rezultat.textBlock", "\"2.10\"");
  Snap("leak");
  WaitReceived(">01R800::253");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= 3; }, 4000))
      << "STOP never ended the socket run";
  SaveInto("LEAKResults");
  WaitBlob("120");
  EXPECT_EQ(Query("SELECT Measurement_Type || '|' || MEAS_PASSED FROM Measurement"), "11|1");
  EXPECT_EQ(Query("SELECT MODE || '|' || POLARITY || '|' || Result_ID_TEXT || '|' || voltage_TEXT FROM LEAKResults"),
            "16|0|2.10 mA|229 V");
}

TEST_F(KalvorSupplyTest, ReducedBoardVariantWithdrawsTheLeakagePolarity) {
  Start({"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"},
        "on >01SA00::007\n  delay 20\n  reply >10RA00:230.0:\n  reply >10RA01:50.0:\n  reply >10RA02:0:\n"
        "  reply >10RA03:1:\n  reply >10RA04:1:\n  reply >10RA05:1:\n");
  ShowFunction("ButtonILeak1", 11, true);
  WaitShows("PolairtyTab", "\"P-P\"");
  EXPECT_NE(Line("PolairtyTab").find("disabled"), std::string::npos) << Line("PolairtyTab");
}

}  // namespace
}  // namespace system_test

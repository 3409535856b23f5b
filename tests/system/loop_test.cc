// The loop page of the real Kalvor program, driven through the panel with
// the board simulator on COM1 and the loop adapter simulator on COM6 (COM0
// on the CEDDK hardware): the frames on both lines, the values, warnings and
// verdicts on the screen, the stored rows, and a picture of the page with a
// result.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "sim/loop/loop_adapter_sim.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorLoopTest : public BoardPageTest {
 protected:
  void StopOtherPeers() override {
    if (adapter_) adapter_->Stop();
  }

  void ShowLoopPage() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonZLineLopp").empty(); }, 3000, 5))
        << "the function menu never came up";
    ASSERT_EQ(Panel("click ButtonZLineLopp").back(), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 5000))
        << "page 9 never came up";
  }

  // The program starts on the loop page in the adapter mode L-N (SettingID
  // 16 = 12) and the adapter is plugged in while it runs: its voltage cycle
  // makes the page ready.
  void StartWithAdapter(sim::loop::Knobs knobs = sim::loop::Knobs()) {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer({"UPDATE Settings SET SettingValue = '12' WHERE SettingID = 16",
                                               "UPDATE Settings SET SettingValue = '9' WHERE SettingID = 33"},
                                              "", 9));
    ASSERT_NO_FATAL_FAILURE(PlugAdapter(knobs));
  }
  // The adapter arrives; on the loop page its voltage cycle begins.
  void PlugAdapter(sim::loop::Knobs knobs = sim::loop::Knobs(), bool onLoopPage = true) {
    if (adapter_) adapter_->Stop();
    adapter_ = std::make_unique<sim::loop::LoopAdapterSim>(knobs);
    std::string error;
    ASSERT_TRUE(adapter_->Start(adapterDevice_, &error)) << error;
    if (!onLoopPage) return;
    ASSERT_TRUE(adapter_->WaitForRequests(sim::loop::kVoltageRequest, 1, 15000))
        << "the voltage request never reached the plugged adapter";
  }
  // START until the adapter gets the start command once more.
  void StartAdapterRun() {
    const std::size_t before = adapter_->CountRequests(sim::loop::kStartCommand);
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return adapter_->CountRequests(sim::loop::kStartCommand) > before; }, 8000))
        << "START never reached the adapter";
  }
  // The voltage cycle runs: `n` more voltage requests reach the adapter.
  bool CycleRuns(std::size_t n = 2, int ms = 30000) {
    return adapter_->WaitForRequests(sim::loop::kVoltageRequest,
                                     adapter_->CountRequests(sim::loop::kVoltageRequest) + n, ms);
  }
  // After a fault the voltage cycle makes the page ready again and a START
  // measures with the adapter's result.
  void MeasuresAgain() {
    EXPECT_TRUE(CycleRuns()) << "the voltage cycle never came back";
    WaitShows("ReadyText", "\"READY\"");
    ASSERT_NO_FATAL_FAILURE(StartAdapterRun());
    WaitShows("rezultat.textBlock", "\"0.52\"");
  }

  // START until the L-N start frame goes out once more.
  void StartLn() { ASSERT_NO_FATAL_FAILURE(PressStart(">01S500::251")); }

  // START held until the L-N start goes out, then let go; returns once the
  // program has taken the release, which arms the run's stop. The release
  // shows nothing, so EXIT (refused while the run goes on) is pressed three
  // times, each after the program took the one before: each press is taken
  // by a later key poll than the one before, so the second by a poll that
  // began with START up, and the third once that poll took its release.
  void StartLnAndLetGo() {
    const int starts = CountReceived(">01S500::251");
    ASSERT_NO_FATAL_FAILURE(SetPin(kStartPin, 0));
    const bool sent = testing_support::WaitFor([&] { return CountReceived(">01S500::251") > starts; }, 8000);
    ASSERT_NO_FATAL_FAILURE(SetPin(kStartPin, 1));
    ASSERT_TRUE(sent) << "START never sent the L-N start";
    for (int press = 0; press < 3; ++press) {
      const std::size_t exits = CountDebug(kExitTaken);
      ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return CountDebug(kExitTaken) > exits; }))
          << "the program never took EXIT during the run";
    }
  }
  static constexpr const char* kExitTaken = "EXIT KEY PRESSED\n";

  std::string adapterDevice_ = "COM6";
  std::unique_ptr<sim::loop::LoopAdapterSim> adapter_;
};

TEST_F(KalvorLoopTest, BoardRunFromReadyToTheStoredResult) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  const std::size_t before = board_->Received().size();
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_TRUE(board_->WaitForLine(">01S590::004", 5000)) << "showing page 9 never entered the L-N sub-mode";
  const auto shown = ReceivedSince(before);
  const auto end = std::find(shown.begin(), shown.end(), ">01E599::255");
  ASSERT_NE(end, shown.end()) << "the sub-mode was not ended first";
  ASSERT_NE(end + 1, shown.end());
  EXPECT_EQ(*(end + 1), ">01S590::004");
  WaitShows("ReadyText", "\"READY\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R500::250") >= 2; }, 5000))
      << "the idle read requests never went out";
  WaitShows("UlnResult", "\"230\"");

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S500::251") > 0; }))
      << "START never sent the L-N start";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "the loop value never ended the run";
  WaitShows("IpscResult", "\"442\"");
  // R, X and the frequency are on no field: the save below must come after
  // the board's last reply line has reached the program.
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebug(">10R506:50.0:") > 0; }, 5000))
      << "the loop's frequency line never arrived";
  // After a normal end the result stays: no read request until EXIT.
  const int reads = CountReceived(">01R500::250");
  ASSERT_NO_FATAL_FAILURE(Snap("loop-result"));
  EXPECT_EQ(CountReceived(">01R500::250"), reads) << "a read request went out after the run";

  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
      << "SAVE never opened the save page";
  bool stored = false;
  for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
    Panel("key SAVE");
    stored = testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM ZLINEResults") == "1"; }, 8000);
  }
  ASSERT_TRUE(stored) << "the result was never stored";
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || Mode || '|' || ULN_TEXT || '|' || IPSC_TEXT || '|' || "
                  "Limit_Type_TEXT || '|' || ifnull(Length, 'NULL') || '|' || ifnull(Length_Text, 'NULL') "
                  "FROM ZLINEResults"),
            "0.52 _|5|230 V|442 A|STD|NULL|NULL");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "140");
  // The value blob as the PC application reads it: a board L-N result with
  // the limit type OFF (result code 1, mode 5), contact voltage 50 V (the
  // new database's SettingID 53), the loop value 0.52 with two decimals,
  // R 0.50, X 0.14, Ipsc as the page computes it from the nominal voltage
  // (230 / 0.52 = 442.31 A, shown "442"), 230 V, 50 Hz, floats low byte
  // first.
  EXPECT_EQ(Query("SELECT hex(MEASUREMENT_HEX) FROM Measurement"),
            "01A0000000000000000000000000000000000000000000000000000000000000000000000000000032A005A001A04DB81E053FA2"
            "004D0000003FE0004D295C0F3EE000126327DD43A00000000000000000000000000000000C00006643A000000000000000000400"
            "004842A10000000000E00000000000000000000000000000000000000000000000000000");

  // The save returns to the page; the same result is not stored twice.
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 10000))
      << "the save never returned to the loop page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(9, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM ZLINEResults"), "1");
  // A restart keeps the row and comes back on the loop page.
  ASSERT_NO_FATAL_FAILURE(Restart(9));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 9"), "1");
  EXPECT_EQ(Query("SELECT Result_ID_TEXT FROM ZLINEResults"), "0.52 _");
}

// After a normal end the result stays and the board is not asked; the
// Measurement tab brings the live voltage back. A mode chosen on the Mode
// tab ends the old sub-mode and starts the new one, stores SettingID 16 and
// the next START sends that mode's start; the mode already set sends nothing.
TEST_F(KalvorLoopTest, TheMeasurementTabResumesTheVoltageAndAModeChangeSwitchesTheSubMode) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartLn());
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "the loop value never ended the run";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  const int reads = CountReceived(">01R500::250");
  ASSERT_EQ(Panel("click Mode").back(), "ok");
  ASSERT_EQ(Panel("click Measurement").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R500::250") >= reads + 2; }, 8000))
      << "the Measurement tab never resumed the read requests";

  std::size_t before = board_->Received().size();
  ASSERT_EQ(Panel("click Mode").back(), "ok");
  ASSERT_EQ(Panel("click StandardLL").back(), "ok");
  ASSERT_TRUE(board_->WaitForLine(">01S593::007", 5000)) << "L-L never started its sub-mode";
  auto sent = ReceivedSince(before);
  const auto end = std::find(sent.begin(), sent.end(), ">01E599::255");
  const auto sub = std::find(sent.begin(), sent.end(), ">01S593::007");
  EXPECT_TRUE(end != sent.end() && end < sub) << "the old sub-mode was not ended first";
  const auto mode = [&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 16"); };
  EXPECT_TRUE(testing_support::WaitFor([&] { return mode() == "4"; }, 5000)) << "SettingID 16: " << mode();

  before = board_->Received().size();
  ASSERT_EQ(Panel("click StandardLL").back(), "ok");
  ASSERT_EQ(Panel("click Measurement").back(), "ok");
  WaitShows("ReadyText", "\"READY\"");
  sent = ReceivedSince(before);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), ">01S593::007"), 0) << "the mode already set was sent again";
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S503::254"));
}

TEST_F(KalvorLoopTest, StartBeforeTheBoardIsReadyIsRefused) {
  // The board never reports ready.
  Start("on >01S590::004\n  delay 1\n");
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_TRUE(board_->WaitForLine(">01S590::004", 5000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("MessageBox", "\"Supply not detected"); }))
      << "the refusal never showed";
  const auto received = board_->Received();
  EXPECT_TRUE(std::none_of(received.begin(), received.end(),
                           [](const std::string& l) { return l.rfind(">01S500", 0) == 0; }))
      << "nothing is started while the board is not ready";
}

TEST_F(KalvorLoopTest, TheSelectionWizardThroughThePanelStoresEachChoice) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  auto stored = [&](int id, const std::string& value) {
    EXPECT_TRUE(testing_support::WaitFor(
        [&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id)) == value; },
        5000))
        << "SettingID " << id << " never became " << value << "; it is "
        << Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  };
  Do("click LimitType");
  Do("click ModeI2t");
  stored(65, "2");
  // The device, then its nominal current; NEXT closes the panel and the tab
  // names the device.
  Do("click TypeTab");
  Do("click ProtectionTypegG");
  stored(62, "4");
  WaitShows("FusegGNominalCurrentLimit", "");
  Do("click NominalCurrentNext");
  WaitShows("TypeTab", "gG");
  // The cable: material, insulation (EXIT steps back to the material),
  // section, conductors.
  Do("click WireTab");
  Do("click AiConductor");
  stored(60, "1");
  WaitShows("CoatingMaterialGrid", "");
  Do("key EXIT");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Line("CoatingMaterialGrid").empty(); }, 5000))
      << "EXIT did not step back from the insulation to the material";
  WaitShows("MaterialGrid", "");
  Do("click AiConductor");
  Do("click EPRXLPEMatertial");
  stored(61, "2");
  WaitShows("SectionLimit", "");
  Do("click NominalCurrentNext");
  WaitShows("NumberOfConductors", "");
  Do("click NominalCurrentNext");
  WaitShows("WireTab", "\"ALUMINIUM\"");
  WaitShows("ZlineParams", "\"DEVICE = gG, ");
  // The disconnection time belongs to the trip-current limit.
  Do("click LimitType");
  Do("click ModeTripCurr");
  stored(65, "3");
  Do("click TsetTab");
  Do("click MaxTrip04");
  stored(64, "2");
  // A restart keeps every choice.
  ASSERT_NO_FATAL_FAILURE(Restart(9));
  EXPECT_EQ(Query("SELECT group_concat(SettingValue, '|') FROM (SELECT SettingValue FROM Settings WHERE SettingID "
                  "IN (60, 61, 62, 64, 65) ORDER BY SettingID)"),
            "1|2|4|2|3");
}

// A board status code in place of the results of an L-N start: the warning
// it shows, and whether the run ends at once or only at the next START.
// The START key's release arms the stop, so every handler that stops ends
// a run at once when the code comes after the release (the deferral of a
// stop that was not armed is the page tests' concern); code 3 only warns.
// Either way a further START measures again.
struct BoardCode {
  const char* name;
  const char* code;  // the K line's code, three digits
  const char* text;  // the start of the warning's English text
  bool endsAtOnce;
};

void PrintTo(const BoardCode& c, std::ostream* os) { *os << c.name; }

class KalvorLoopCodeTest : public KalvorLoopTest, public testing::WithParamInterface<BoardCode> {};

TEST_P(KalvorLoopCodeTest, TheBoardsStatusShowsItsWarningAndEndsTheRunAsItShould) {
  const BoardCode& c = GetParam();
  // The first L-N start has no answer of its own: the code follows the
  // START key's release, as from a board that takes longer than a finger.
  ASSERT_NO_FATAL_FAILURE(Start("once >01S500::251\n  delay 1\n"));
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartLnAndLetGo());
  ASSERT_TRUE(board_->Send(sim::board::CompleteReply(std::string(">10K") + c.code + "::")));
  WaitShows("MessageBox", std::string("\"") + c.text, 8000);
  if (c.endsAtOnce) {
    ASSERT_TRUE(board_->WaitForLine(">01E500::237", 8000)) << "code " << c.code << " did not end the run";
  } else {
    EXPECT_EQ(CountReceived(">01E500::237"), 0) << "code " << c.code << " ended the run without a START";
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E500::237") > 0; }, 4000))
        << "START never ended the run left by code " << c.code;
    EXPECT_EQ(CountReceived(">01S500::251"), 1) << "the START that ended the run started another";
  }
  // The page measures again.
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartLn());
  WaitShows("rezultat.textBlock", "\"0.52\"");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KalvorLoopCodeTest,
    testing::Values(BoardCode{"Polarity", "003", "Check the polarity", false},
                    BoardCode{"NotReady", "502", "Supply not detected", true},
                    BoardCode{"ContactVoltage", "503", "Contact voltage too high", true},
                    BoardCode{"Tripped", "504", "RCD tripped early", true},
                    BoardCode{"EarthFault", "505", "Earth fault", true},
                    BoardCode{"BoardFault", "511", "Board reports a fault", true},
                    BoardCode{"Connection", "598", "Check the connection", true}),
    [](const testing::TestParamInfo<BoardCode>& info) { return std::string(info.param.name); });

TEST_F(KalvorLoopTest, SupplyFaultShowsNotReadyAndRefusesStartWithItsOwnText) {
  ASSERT_NO_FATAL_FAILURE(Start("on >01S590::004\n  delay 100\n  reply >10K510::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  WaitShows("ReadyText", "\"NOT READY\"");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("MessageBox", "\"Supply fault"); }))
      << "the refusal after K510 never showed text 315; the message box shows: " << Line("MessageBox");
  EXPECT_EQ(CountReceived(">01S500::251"), 0) << "nothing is started after a supply fault";
}

TEST_F(KalvorLoopTest, ABoardFaultAfterTheResultLeavesNothingToSave) {
  // The result comes, then the board reports its fault.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {}, "once >01S500::251\n  delay 300\n  reply >10R501:0.52:\n  reply >10R503:442:\n"
          "  reply >10R504:0.50:\n  reply >10R505:0.14:\n  delay 500\n  reply >10K511::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartLn());
  WaitShows("rezultat.textBlock", "\"0.52\"");
  WaitShows("MessageBox", "\"Board reports a fault");
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("MessageBox", "\"No stored measurements"); }, 4000))
      << "SAVE after K511 never answered text 277; the message box shows: " << Line("MessageBox");
  EXPECT_NE(kalvor_.ShownPage(), 13) << "SAVE after K511 opened the save page";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

// The time-based limits judge the loop by its R and X. A run's icon and
// sound were judged on the R and X of the run before (0 and 0 after the
// start), which the board sends after the loop value, so a long loop got the
// OK icon and the next short one NOT OK. Each run's icon, sound, box and
// stored verdict now agree, judged on its own values.
struct TimeLimit {
  const char* name;
  const char* limitType;  // SettingID 65
  const char* mode;       // SettingID 16
  const char* start;      // the mode's start frame
};

void PrintTo(const TimeLimit& c, std::ostream* os) { *os << c.name; }

class KalvorLoopTimeLimitTest : public KalvorLoopTest, public testing::WithParamInterface<TimeLimit> {};

TEST_P(KalvorLoopTimeLimitTest, EachRunIsJudgedOnItsOwnLoop) {
  const TimeLimit& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnPage(
      9, ScenarioRules("loop-two-loops"),
      {std::string("UPDATE Settings SET SettingValue = '") + c.limitType + "' WHERE SettingID = 65",
       std::string("UPDATE Settings SET SettingValue = '") + c.mode + "' WHERE SettingID = 16"}));
  WaitShows("ReadyText", "\"READY\"");
  struct Run {
    const char* value;
    const char* icon;
    const char* sound;
    const char* otherSound;
  };
  const Run runs[] = {{"\"20.6\"", "statusicon.NOTOK", kBadSoundAsked, kGoodSoundAsked},
                      {"\"0.06\"", "statusicon.OK", kGoodSoundAsked, kBadSoundAsked}};
  for (const Run& r : runs) {
    const std::size_t sound = CountDebug(r.sound);
    const std::size_t other = CountDebug(r.otherSound);
    const int ends = CountReceived(">01E500::237");
    ASSERT_NO_FATAL_FAILURE(PressStart(c.start));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E500::237") > ends; }, 15000))
        << "the run never ended";
    WaitShows("rezultat.textBlock", r.value);
    WaitShows(r.icon, "Image");
    WaitForSoundAsked(r.sound, sound);
    EXPECT_EQ(CountDebug(r.otherSound), other) << "the run with " << r.value << " asked for " << r.otherSound;
    if (r.icon == std::string("statusicon.NOTOK")) {
      ASSERT_NO_FATAL_FAILURE(SaveInto("ZLINEResults"));
      EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || Result_State || '|' || MEAS_PASSED || '|' || LOOPR || '|' || "
                      "LOOPX FROM ZLINEResults JOIN Measurement USING (Measurement_ID)"),
                "20.6 _|0|0|20.0|5.0");
      ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 10000))
          << "the save never returned to the loop page";
      WaitShows("ReadyText", "\"READY\"");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, KalvorLoopTimeLimitTest,
                         testing::Values(TimeLimit{"TripCurrent", "3", "5", ">01S500::251"},
                                         TimeLimit{"Ut", "4", "14", ">01S501::252"}),
                         [](const testing::TestParamInfo<TimeLimit>& info) { return std::string(info.param.name); });

// With no limit, a run that ends on a board fault measured nothing: it
// played the good-result sound all the same. It ends with the key sound.
TEST_F(KalvorLoopTest, ARunEndedByABoardFaultWithoutALimitPlaysNoGoodSound) {
  ASSERT_NO_FATAL_FAILURE(StartOnPage(9, "once >01S500::251\n  delay 1\n"));
  WaitShows("ReadyText", "\"READY\"");
  // The program's requests for the sound, which plays only when no other
  // sound played in the last 200 ms.
  const std::size_t good = CountDebug("BeepGoodResult_\n");
  ASSERT_NO_FATAL_FAILURE(StartLnAndLetGo());
  ASSERT_TRUE(board_->Send(sim::board::CompleteReply(">10K503::")));
  WaitShows("MessageBox", "\"Contact voltage too high", 8000);
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 8000)) << "code 503 did not end the run";
  // The end of the faulty run, sound included, comes before the next start.
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartLn());
  EXPECT_EQ(CountDebug("BeepGoodResult_\n"), good) << "the run that measured nothing asked for the good-result sound";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug("BeepGoodResult_\n") > good; }, 5000))
      << "the run with a value asked for no good-result sound";
}

class KalvorLoopAdapterTest : public KalvorLoopTest {};

TEST_F(KalvorLoopTest, AdapterRunTakesTheVoltageCycleAndTheAdaptersResult) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_EQ(Panel("click Mode").back(), "ok");
  ASSERT_EQ(Panel("click TOLVALN").back(), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 16") == "12"; },
                                       5000))
      << "the adapter mode was never stored";
  // The page's loaded mode follows the stored one at the next start (until
  // then the stop routine still ends a board run).
  ASSERT_EQ(kalvor_.Quit(), 0);
  kalvor_ = KalvorProcess(root_);
  kalvor_.Start("Kalvor");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel again";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 30000))
      << "the program did not come back on the loop page";
  // The adapter is plugged in while the program runs.
  adapter_ = std::make_unique<sim::loop::LoopAdapterSim>();
  std::string error;
  ASSERT_TRUE(adapter_->Start("COM6", &error)) << error;
  ASSERT_TRUE(adapter_->WaitForRequests(sim::loop::kVoltageRequest, 2, 15000))
      << "the voltage requests never reached the adapter";
  EXPECT_EQ(adapter_->Requests().front(), (std::vector<std::uint8_t>{0x71}));
  EXPECT_EQ(adapter_->ReceivedBytes().substr(0, 6), std::string("\x01\x05\x71\x7F\x0A\x04", 6));
  EXPECT_TRUE(adapter_->WaitForAcks(2, 10000)) << "the program never acknowledged the answers";
  WaitShows("ReadyText", "\"READY\"");
  WaitShows("UlnResult", "\"230\"");

  const std::size_t boardBefore = board_->Received().size();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return adapter_->CountRequests(sim::loop::kStartCommand) > 0; },
                                    8000))
      << "START never reached the adapter";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  for (const std::string& l : ReceivedSince(boardBefore)) {
    EXPECT_TRUE(l.rfind(">01S50", 0) != 0 && l != ">01E500::237") << "the board got " << l;
  }
  ASSERT_NO_FATAL_FAILURE(Snap("loop-adapter-result"));
}

// The adapter's status byte in place of a result: the page's text for it
// (none for status 3, which the link ends by itself), the run ended, and the
// next START measures.
struct AdapterStatus {
  const char* name;
  int status;
  const char* text;  // empty: no warning of its own
};

void PrintTo(const AdapterStatus& c, std::ostream* os) { *os << c.name; }

class KalvorLoopAdapterStatusTest : public KalvorLoopTest, public testing::WithParamInterface<AdapterStatus> {};

TEST_P(KalvorLoopAdapterStatusTest, TheStatusEndsTheRunAndTheNextStartMeasures) {
  const AdapterStatus& c = GetParam();
  sim::loop::Knobs knobs;
  knobs.status = c.status;
  knobs.measuringMs = 500;
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter(knobs));
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartAdapterRun());
  if (*c.text) WaitShows("MessageBox", std::string("\"") + c.text, 15000);
  EXPECT_TRUE(adapter_->WaitForAcks(adapter_->Acks() + 1, 15000)) << "the status answer was never acknowledged";
  EXPECT_FALSE(Shows("rezultat.textBlock", "\"0.52\"")) << "the values of a failed measurement were shown";
  adapter_->SetStatus(0);
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
  for (const std::string& l : board_->Received()) {
    EXPECT_TRUE(l.rfind(">01S50", 0) != 0 && l != ">01E500::237") << "the board got " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, KalvorLoopAdapterStatusTest,
                         testing::Values(AdapterStatus{"MeasurementError", 1, "Loop adapter: measurement error"},
                                         AdapterStatus{"VoltageUnstable", 2, "Loop adapter: voltage unstable"},
                                         AdapterStatus{"NoRowOfThePage", 3, ""},
                                         AdapterStatus{"NotDetected", 4, "Supply not detected"},
                                         AdapterStatus{"OutOfWindow", 5, "Supply not detected"},
                                         AdapterStatus{"Overheated", 6, "Loop adapter: overheated"}),
                         [](const testing::TestParamInfo<AdapterStatus>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(KalvorLoopAdapterTest, AVoltageOutsideTheStartWindowRefusesTheStart) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  // Right after an answer, so that the next one (outside the window of the
  // L-N mode) is the one the armed start reads.
  ASSERT_TRUE(adapter_->WaitForAcks(adapter_->Acks() + 1, 10000));
  adapter_->SetVoltage(300.0f);
  Panel("key START");
  WaitShows("MessageBox", "\"Supply not detected");
  EXPECT_EQ(adapter_->CountRequests(sim::loop::kStartCommand), 0u) << "a start outside the window went out";
  adapter_->SetVoltage(230.0f);
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
}

TEST_F(KalvorLoopAdapterTest, TheAdaptersStopSignalEndsTheRunWithItsText) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  adapter_->StopSignalNext();
  ASSERT_NO_FATAL_FAILURE(StartAdapterRun());
  WaitShows("MessageBox", "\"Loop adapter stopped the test");
  EXPECT_FALSE(Shows("rezultat.textBlock", "\"0.52\"")) << "a stopped run showed a result";
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
}

TEST_F(KalvorLoopAdapterTest, ARefusedRequestKeepsTheCycleGoing) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  adapter_->NakNext();
  EXPECT_TRUE(testing_support::WaitFor([&] { return adapter_->ReceivedBytes().size() > 0 && !adapter_->GetKnobs().nakNext; },
                                       10000))
      << "the refusal was never sent";
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
}

TEST_F(KalvorLoopAdapterTest, ASilentAdapterEndsTheRunThroughTheAnswerTimeOut) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  // The adapter falls silent as START arms the measurement: the voltage
  // answer the start waits for never comes.
  adapter_->SetSilent(true);
  Panel("key START");
  // Code 501 and voltage 0 after the answer time-out (voltage 0 lies below
  // the field's range: it shows "<100"); polling again later.
  EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("UlnResult", "\"<100\""); }, 20000))
      << "the answer time-out never showed voltage 0; it shows: " << Line("UlnResult");
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Shows("ReadyText", "\"READY\""); }, 5000))
      << "the page stayed ready after the answer time-out";
  EXPECT_TRUE(CycleRuns(1, 20000)) << "polling never started again after the time-out";
  adapter_->SetSilent(false);
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
  EXPECT_EQ(adapter_->CountRequests(sim::loop::kStartCommand), 1u) << "a start went out that nobody asked for";
}

TEST_F(KalvorLoopAdapterTest, RemovalEndsTheCycleAndPluggingInAgainStartsIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  WaitShows("UlnResult", "\"230\"");
  adapter_->Stop();
  WaitShows("UlnResult", "\"<100\"");  // voltage 0, below the field's range
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Shows("ReadyText", "\"READY\""); }, 10000))
      << "the page stayed ready without its adapter";
  ASSERT_NO_FATAL_FAILURE(PlugAdapter());
  ASSERT_NO_FATAL_FAILURE(MeasuresAgain());
}

TEST_F(KalvorLoopAdapterTest, TheCycleRunsAgainAfterMenuAndAfterASave) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(StartAdapterRun());
  WaitShows("rezultat.textBlock", "\"0.52\"");
  ASSERT_NO_FATAL_FAILURE(SaveInto("ZLINEResults"));
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 10000))
      << "the save never returned to the loop page";
  EXPECT_TRUE(CycleRuns()) << "the voltage cycle did not run after the save";
  // Plugged while another page is shown: MENU, the adapter again, back.
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() != 9; })) << "MENU never left the page";
  ASSERT_NO_FATAL_FAILURE(PlugAdapter(sim::loop::Knobs(), false));
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  EXPECT_TRUE(CycleRuns()) << "the voltage cycle did not run on the page shown again";
  // One request per cycle, whatever brought the page back.
  const std::string bytes = adapter_->ReceivedBytes();
  const std::string request("\x01\x05\x71\x7F\x0A\x04", 6);
  EXPECT_EQ(bytes.find(request + request), std::string::npos) << "two voltage requests went out back to back";
}

// The CEDDK hardware has the adapter on "COM0:", the port it shares with the
// printer; the loop page takes the port for the adapter while it is shown.
class KalvorLoopCeddkTest : public KalvorLoopTest {
 protected:
  KalvorLoopCeddkTest() {
    deviceConfig_ = "ceddk";
    program_ = "Kalvor-ceddk";
    adapterDevice_ = "COM0";
  }
};

TEST_F(KalvorLoopCeddkTest, TheAdapterOnCom0RunsTheCycleAndMeasures) {
  ASSERT_NO_FATAL_FAILURE(StartWithAdapter());
  EXPECT_EQ(adapter_->ReceivedBytes().substr(0, 6), std::string("\x01\x05\x71\x7F\x0A\x04", 6));
  EXPECT_TRUE(adapter_->WaitForAcks(1, 10000)) << "the program never acknowledged the answer";
  WaitShows("ReadyText", "\"READY\"");
  WaitShows("UlnResult", "\"230\"");
  ASSERT_NO_FATAL_FAILURE(StartAdapterRun());
  WaitShows("rezultat.textBlock", "\"0.52\"");
}

}  // namespace
}  // namespace system_test

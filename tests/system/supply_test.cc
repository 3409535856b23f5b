// Phase rotation, clamp current, residual voltage and leakage current on the
// real Kalvor program, driven through the panel with the board simulator on
// COM1: the frames on the line, the values and verdicts on the screen, the
// sounds, and the rows a SAVE stores.
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorSupplyTest : public BoardPageTest {
 protected:
  // The board answers with these rules first, then with its default ones;
  // the statements change the database before the program's second start.
  void Start(const std::vector<std::string>& statements, const std::string& rules = "") {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(statements, rules));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }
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
  ASSERT_NO_FATAL_FAILURE(SaveRefused(12, "No stored measurements"));
  PressStart(">01S300::249");
  WaitShows("rezultat.textBlock", "\"1.2.3\"");
  WaitForSoundAsked(kGoodSoundAsked, goodAskedAtStart_);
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
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 12; }, 10000))
      << "the save never returned to the page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(12, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM PHASEROTResults"), "1");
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
  const std::size_t disabled = CountDebug(kRefusalSoundAsked);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountDebug(kRefusalSoundAsked) > disabled; }, 3000))
      << "START without the board's ready message never asked for the disabled sound";
  EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("MessageBox", "Supply not detected"); }, 5000))
      << "START without the board's ready message never showed text 225";
  EXPECT_EQ(CountReceived(">01S300::249"), 0) << "the refused START sent nothing";
  ASSERT_TRUE(board_->Send(">10K300::241\r\n"));
  WaitShows("ReadyText", "TextBlock");
  PressStart(">01S300::249");
  WaitShows("rezultat.textBlock", "\"2.1.3\"");
  WaitForSoundAsked(kBadSoundAsked, badAskedAtStart_);
}

TEST_F(KalvorSupplyTest, ClampRunEndsAtTheSecondStopAndIsStored) {
  Start({});
  ShowFunction("ButtonILeakClamp", 6);
  ASSERT_NO_FATAL_FAILURE(SaveRefused(6, "No stored measurements"));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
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
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 6; }, 10000))
      << "the save never returned to the page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(6, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CLAMPResults"), "1");
}

// The Range tab: a range chosen takes effect at once (the next START sends
// its frame, the Limit tab shows its own control) and is stored in
// SettingID 28 when the tab is left.
TEST_F(KalvorSupplyTest, ClampRangeChosenOnItsTabStartsInThatRangeAndIsStored) {
  Start({});
  ShowFunction("ButtonILeakClamp", 6);
  const auto range = [&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 28"); };
  const std::string before = range();
  Do("click Range");
  Do("click RangeHigh");
  EXPECT_EQ(range(), before) << "the range is stored only when the tab is left";
  Do("click Limit");
  EXPECT_TRUE(testing_support::WaitFor([&] { return range() == "2"; }, 5000)) << "SettingID 28: " << range();
  EXPECT_FALSE(Line("IClampLimitHigh").empty()) << "the Limit tab shows the high range's control";
  EXPECT_TRUE(Line("IClampLimitLow").empty()) << Line("IClampLimitLow");
  Do("click Measurement");
  PressStart(">01S902::001");
  EXPECT_EQ(CountReceived(">01S900::255"), 0);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E999::003") > 0; }, 4000))
      << "STOP never ended the clamp run";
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
  WaitForSoundAsked(kGoodSoundAsked, goodAskedAtStart_);
  WaitReceived(">01S600::252", 2);  // armed again after the verdict
  SaveInto("URESResults");
  WaitBlob("50");
  EXPECT_EQ(Query("SELECT Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED FROM Measurement"),
            "7|241|1");
  EXPECT_EQ(Query("SELECT Result_ID || '|' || Mode || '|' || Connection || '|' || ResState || '|' || Result_ID_TEXT "
                  "|| '|' || UINPUT_TEXT || '|' || URES_UNIT FROM URESResults"),
            "31.0|7.0|0|1|31 V|231 V|V");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 7; }, 10000))
      << "the save never returned to the page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(7, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM URESResults"), "1");
}

TEST_F(KalvorSupplyTest, LeakageSocketRunAsksFirstAndEndsAtTheFirstStop) {
  Start({"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"});
  ShowFunction("ButtonILeak1", 11, true);
  ASSERT_NO_FATAL_FAILURE(SaveRefused(11, "No stored measurements"));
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
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 11; }, 10000))
      << "the save never returned to the page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(11, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM LEAKResults"), "1");
}

// Mode and polarity chosen on their tabs: the socket mode hides the Range
// tab and offers the polarity, both are stored, and YES then starts the
// socket run with the chosen polarity's frame.
TEST_F(KalvorSupplyTest, LeakageModeAndPolarityChosenOnTheirTabsAreStoredAndUsed) {
  Start({"UPDATE Settings SET SettingValue = '0' WHERE SettingID = 77"});
  ShowFunction("ButtonILeak1", 11, true);
  const auto setting = [&](int id) {
    return Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  };
  EXPECT_FALSE(Line("Range").empty()) << "the clamp mode offers its ranges";
  EXPECT_TRUE(Line("PolairtyTab").empty()) << Line("PolairtyTab");
  Do("click Mode");
  Do("click ModeSocker");
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(77) == "16"; }, 5000)) << "SettingID 77: " << setting(77);
  EXPECT_TRUE(Line("Range").empty()) << Line("Range");
  Do("click PolairtyTab");
  Do("click POLNEG");
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(79) == "1"; }, 5000)) << "SettingID 79: " << setting(79);
  Do("click Measurement");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
      << "START never asked the socket question";
  Do("click MessageYes");
  WaitReceived(">01S801::255");
  EXPECT_EQ(CountReceived(">01S803::001"), 0);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= 3; }, 4000))
      << "STOP never ended the socket run";
}

TEST_F(KalvorSupplyTest, ReducedBoardVariantWithdrawsTheLeakagePolarity) {
  Start({"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"},
        "on >01SA00::007\n  delay 20\n  reply >10RA00:230.0:\n  reply >10RA01:50.0:\n  reply >10RA02:0:\n"
        "  reply >10RA03:1:\n  reply >10RA04:1:\n  reply >10RA05:1:\n");
  ShowFunction("ButtonILeak1", 11, true);
  WaitShows("PolairtyTab", "\"P-P\"");
  EXPECT_NE(Line("PolairtyTab").find("disabled"), std::string::npos) << Line("PolairtyTab");
  // A socket run on that supply: its blob says phase-to-phase (0xE0, byte 16).
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
      << "START never asked the socket question";
  Do("click MessageYes");
  WaitShows("rezultat.textBlock", "\"2.10\"");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= 3; }, 4000))
      << "STOP never ended the socket run";
  SaveInto("LEAKResults");
  WaitBlob("120");
  EXPECT_EQ(Query("SELECT hex(substr(MEASUREMENT_HEX, 17, 1)) FROM Measurement"), "E0");
}

// A board code on the line while the page waits or measures, sent by a
// scenario rule in place of the answer to `frame`: the text it shows.
struct SupplyCode {
  const char* name;
  const char* rule;   // scenario statements
  const char* text;   // the start of the English text shown
  const char* where;  // the overlay's text element
};

void PrintTo(const SupplyCode& c, std::ostream* os) { *os << c.name; }

class KalvorPhaseCodeTest : public KalvorSupplyTest, public testing::WithParamInterface<SupplyCode> {};

TEST_P(KalvorPhaseCodeTest, TheBoardsCodeShowsItsWarning) {
  const SupplyCode& c = GetParam();
  Start({}, c.rule);
  ShowFunction("Button3PRot", 12);
  WaitReceived(">01S399::011");
  WaitShows(c.where, std::string("\"") + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KalvorPhaseCodeTest,
    testing::Values(SupplyCode{"NoSupply", "once >01R300::248\n  reply >10K302::\n", "Supply not detected", "MessageBox"},
                    SupplyCode{"Voltage", "once >01R300::248\n  reply >10K303::\n", "Voltage out of range", "MessageBox"},
                    SupplyCode{"Current", "once >01R300::248\n  reply >10K304::\n", "Current out of range", "MessageBox"},
                    SupplyCode{"Frequency", "once >01R300::248\n  reply >10K305::\n", "Frequency out of range",
                               "MessageBox"},
                    SupplyCode{"Power", "once >01R300::248\n  reply >10K306::\n", "Power out of range", "MessageBox"}),
    [](const testing::TestParamInfo<SupplyCode>& info) { return std::string(info.param.name); });

class KalvorUresCodeTest : public KalvorSupplyTest, public testing::WithParamInterface<SupplyCode> {};

TEST_P(KalvorUresCodeTest, TheWarningHidesAndTheMeasurementIsArmedAgain) {
  const SupplyCode& c = GetParam();
  Start({}, c.rule);
  ShowFunction("ButtonUresTres", 7);
  WaitReceived(">01S600::252");
  WaitShows(c.where, std::string("\"") + c.text);
  // The overlay hides itself and the page arms the board again.
  WaitReceived(">01S600::252", 2);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KalvorUresCodeTest,
    testing::Values(SupplyCode{"Swapped", "once >01S60*\n  delay 100\n  reply >10K600::\n  delay 300\n  reply >10K602::\n",
                               "Phase and neutral swapped", "MessageBox"},
                    SupplyCode{"NoPe", "once >01S60*\n  delay 100\n  reply >10K600::\n  delay 300\n  reply >10K604::\n",
                               "PE not connected", "MessageBox"}),
    [](const testing::TestParamInfo<SupplyCode>& info) { return std::string(info.param.name); });

// The leakage page in socket mode: a board event on the first read request
// of a run.
struct LeakEvent {
  const char* name;
  const char* code;
  const char* text;   // the start of the English text shown
  const char* where;  // the overlay's text element
  bool endsRun;
  bool alarm;  // the PE alarm: the speaker pin high and the looped HV warning sound
};

void PrintTo(const LeakEvent& c, std::ostream* os) { *os << c.name; }

class KalvorLeakEventTest : public KalvorSupplyTest, public testing::WithParamInterface<LeakEvent> {};

TEST_P(KalvorLeakEventTest, TheEventShowsItsTextAndEndsTheRunOrNot) {
  const LeakEvent& c = GetParam();
  Start({"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"},
        std::string("once >01R800::253\n  delay 100\n  reply >10K") + c.code + "::\n");
  ShowFunction("ButtonILeak1", 11, true);
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
      << "START never asked the socket question";
  Do("click MessageYes");
  WaitReceived(">01S803::001");
  WaitShows(c.where, std::string("\"") + c.text);
  if (c.alarm) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(45) == 1; }, 5000))
        << "the speaker pin never went high";
    // The speaker pin alone would pass an alarm that makes no sound.
    WaitForSound("HV warning.wav", 0);
  }
  if (c.endsRun) {
    WaitReceived(">01E800::240", 3);
  } else {
    // The run goes on: read requests continue and nothing ends it.
    const int reads = CountReceived(">01R800::253");
    WaitReceived(">01R800::253", reads + 2);
    EXPECT_EQ(CountReceived(">01E800::240"), 0) << "code " << c.code << " ended the run";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Events, KalvorLeakEventTest,
    testing::Values(LeakEvent{"LeakageOverLimit", "800", "Leakage current above limit!", "MessageBox1", true, false},
                    LeakEvent{"PeCurrentOverLimit", "804", "PE current above limit!", "MessageBox1", true, false},
                    LeakEvent{"PeDisconnected", "801", "PE DISCONNECTED!", "MessageBox", true, true},
                    LeakEvent{"VoltageUnstable", "806", "Test voltage unstable", "MessageBox", false, false}),
    [](const testing::TestParamInfo<LeakEvent>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

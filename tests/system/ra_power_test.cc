// The earth resistance and power pages of the real Kalvor program, driven
// through the panel with the board simulator on COM1: the frames on the
// line, the values and verdicts on the screen, the stored rows, and a
// picture of each page with a result.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorRaPowerTest : public BoardPageTest {};

TEST_F(KalvorRaPowerTest, EarthResistanceRunFromReadyToTheStoredResult) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  const std::size_t before = board_->Received().size();
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  ASSERT_TRUE(board_->WaitForLine(">01S592::006", 5000)) << "showing page 10 never entered the idle mode";
  const auto shown = ReceivedSince(before);
  const auto end = std::find(shown.begin(), shown.end(), ">01E599::255");
  ASSERT_NE(end, shown.end()) << "the idle mode was not ended first";
  ASSERT_NE(end + 1, shown.end());
  EXPECT_EQ(*(end + 1), ">01S592::006");
  WaitShows("ReadyText", "\"READY\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R500::250") >= 2; }, 5000))
      << "the idle read requests never went out";
  WaitShows("UlnResult", "\"230\"");

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S502:30:096") > 0; }))
      << "START never sent the 30 mA start";
  EXPECT_EQ(CountReceived(">01P501:50.0:188") + CountReceived(">01P501:25.0:190"), 1)
      << "one contact-voltage frame before the start";
  WaitShows("rezultat.textBlock", "\"12.3\"");
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "Uc never ended the run";
  WaitShows("RaUcResult", "\"0.4\"");
  WaitShows("statusicon.OK", "Image");
  // After a normal end the result stays: no read request until EXIT.
  const int reads = CountReceived(">01R500::250");
  ASSERT_NO_FATAL_FAILURE(Snap("ra-result"));
  EXPECT_EQ(CountReceived(">01R500::250"), reads) << "a read request went out after the run";

  ASSERT_NO_FATAL_FAILURE(SaveInto("RAResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || ULN_TEXT || '|' || nominalCurrent || '|' || "
                  "nominalCurrent_TEXT || '|' || ifnull(Mode, 'NULL') FROM RAResults"),
            "12.3 _|0.4 V|1|30 mA|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "80");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "80");

  // The same result is not stored twice; a restart keeps the row.
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 10; }, 10000))
      << "the save never returned to the earth resistance page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(10, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM RAResults"), "1");
  ASSERT_NO_FATAL_FAILURE(Restart(10));
  EXPECT_EQ(Query("SELECT COUNT(*) || '|' || Result_ID_TEXT FROM RAResults"), "1|12.3 _");
}

TEST_F(KalvorRaPowerTest, StartBeforeTheBoardIsReadyIsRefused) {
  // The board never reports ready.
  Start("on >01S592::006\n  delay 1\n");
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  ASSERT_TRUE(board_->WaitForLine(">01S592::006", 5000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("MessageBox", "\"Supply not detected"); }))
      << "the refusal never showed";
  EXPECT_EQ(CountReceived(">01P501:50.0:188") + CountReceived(">01P501:25.0:190"), 0);
  const auto received = board_->Received();
  EXPECT_TRUE(std::none_of(received.begin(), received.end(),
                           [](const std::string& l) { return l.rfind(">01S502", 0) == 0; }))
      << "nothing is started while the board is not ready";
}

TEST_F(KalvorRaPowerTest, PowerRunAsksThenShowsTheMaximaAndStoresThem) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }))
      << "START never asked";
  EXPECT_EQ(CountReceived(">01S802::000"), 0) << "nothing before YES";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  ASSERT_TRUE(board_->WaitForLine(">01S802::000", 5000)) << "YES never sent the polarity 0 start";
  WaitShows("rezultat.textBlock", "\"1.50\"");
  ASSERT_TRUE(board_->WaitForLine(">01R800::253", 5000)) << "the first set never started the read requests";
  WaitShows("PResult", "\"1.");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= 3; }, 5000))
      << "STOP never sent the end frames";
  WaitShows("MaxInidicator", "-MAX-");
  WaitShows("rezultat.textBlock", "\"1.51\"");
  ASSERT_NO_FATAL_FAILURE(Snap("power-result"));

  ASSERT_NO_FATAL_FAILURE(SaveInto("POWERResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || round(VA_MAX) || '|' || POLARITY || '|' || "
                  "ifnull(TIMER_VALUE_TEXT, 'NULL') FROM POWERResults"),
            "1.51 kVA|1512.0|0|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "181");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "301");
}

// During a run the board counts down (K509 65 s: 62 s shown as "1:2", the bar
// one step a second) and then loses the supply (K510): WAIT, and the
// run goes on: neither code ends it, and the bar keeps moving.
TEST_F(KalvorRaPowerTest, CountdownAndSupplyLossDuringARunLeaveItRunning) {
  ASSERT_NO_FATAL_FAILURE(Start(
      "once >01S502:30:096\n  delay 50\n  reply >10K509:65.0:\n  delay 1500\n  reply >10K510::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
  WaitShows("TimerBox_Copy", "\"1:2\"");
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Line("progressBar_Copy").find("value 0 ") == std::string::npos && !Line("progressBar_Copy").empty(); },
      5000))
      << "the countdown bar never moved: " << Line("progressBar_Copy");
  WaitShows("ReadyText", "\"WAIT\"", 8000);
  const std::string bar = Line("progressBar_Copy");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("progressBar_Copy") != bar; }, 5000))
      << "the run stopped counting after K510: " << bar;
  EXPECT_EQ(CountReceived(">01E500::237"), 0) << "K509 or K510 ended the run";
}

// The timed power mode: the board's start event starts the set time, and the
// run ends by itself with the three end frames and the maxima, no STOP.
TEST_F(KalvorRaPowerTest, TimedPowerRunEndsByItselfAfterTheSetTime) {
  // The page offers no mode button: the stored mode (SettingID 25) is timed.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({"INSERT OR REPLACE INTO Settings VALUES (25, '1')"}));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  WaitShows("PowerMode", "\"00:10\"");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); })) << "START never asked";
  ASSERT_EQ(Panel("click MessageYes").back(), "ok");
  ASSERT_TRUE(board_->WaitForLine(">01S802::000", 5000)) << "YES never sent the start";
  ASSERT_TRUE(board_->WaitForLine(">01R800::253", 5000)) << "the first set never came";
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E800::240") >= 3; }, 30000))
      << "the timed run never ended by itself";
  WaitShows("MaxInidicator", "-MAX-");
  ASSERT_NO_FATAL_FAILURE(SaveInto("POWERResults"));
  EXPECT_EQ(Query("SELECT MODE || '|' || TIMER_VALUE FROM POWERResults"), "1|10");
}

// The power page's tabs through the panel: each stores its setting when it
// is left (the polarity at once), and the MODE tab shows the time chosen
// when it is left.
TEST_F(KalvorRaPowerTest, PowerTabsStoreTheirSettingsWhenLeft) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  const auto setting = [&](int id) {
    return Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  };
  ASSERT_EQ(Panel("click PowerLimit").back(), "ok");
  const std::string limitBefore = setting(26);
  ASSERT_EQ(Panel("click PUIPowerLimit.StandardLimit3").back(), "ok");
  const std::string chosen = Line("PUIPowerLimit.StandardLimit3");
  ASSERT_EQ(Panel("click IpeLimit").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(26) != limitBefore; }, 5000))
      << "leaving the limit tab never stored SettingID 26 (" << limitBefore << "); chosen: " << chosen;
  const std::string peBefore = setting(27);
  ASSERT_EQ(Panel("click CurrentLimit.StandardLimit4").back(), "ok");
  ASSERT_EQ(Panel("click RCDPOL").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(27) != peBefore; }, 5000))
      << "leaving the PE limit tab never stored SettingID 27 (" << peBefore << ")";
  ASSERT_EQ(Panel("click POLNEG").back(), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(43) == "1"; }, 5000)) << "SettingID 43: " << setting(43);
  ASSERT_EQ(Panel("click PowerMode").back(), "ok");
  ASSERT_EQ(Panel("click RpeNewTimer.StandardTimer2").back(), "ok");
  ASSERT_EQ(Panel("click PowerMeasuremetn").back(), "ok");
  WaitShows("PowerMode", "\"00:30\"");
  // A time chosen on the editor makes the mode timed.
  EXPECT_TRUE(testing_support::WaitFor([&] { return setting(25) == "1"; }, 5000)) << "SettingID 25: " << setting(25);
  // The stored choices come back after a restart.
  ASSERT_NO_FATAL_FAILURE(Restart(5));
  WaitShows("PowerMode", "\"00:30\"");
  WaitShows("RCDPOL", "\"ON\"");
  EXPECT_EQ(setting(43), "1");
}

// A board status code in place of the countdown of a 30 mA start: the
// warning it shows and the end of the run. The START key's release arms the
// stop, so each of these handlers ends a run started from the panel at once
// (the deferral of a stop that was not armed is the page tests' concern). A
// further START measures again.
struct RaCode {
  const char* name;
  const char* code;
  const char* text;  // the start of the warning's English text
};

void PrintTo(const RaCode& c, std::ostream* os) { *os << c.name; }

class KalvorRaCodeTest : public KalvorRaPowerTest, public testing::WithParamInterface<RaCode> {};

TEST_P(KalvorRaCodeTest, TheBoardsStatusShowsItsWarningAndEndsTheRun) {
  const RaCode& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      Start(std::string("once >01S502:30:096\n  delay 300\n  reply >10K") + c.code + "::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
  WaitShows("MessageBox", std::string("\"") + c.text, 8000);
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 8000)) << "code " << c.code << " did not end the run";
  // The page measures again.
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
  WaitShows("rezultat.textBlock", "\"12.3\"");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KalvorRaCodeTest,
    testing::Values(RaCode{"ContactVoltage", "503", "Contact voltage too high"},
                    RaCode{"Tripped", "504", "RCD tripped early"},
                    RaCode{"EarthFault", "505", "Earth fault"},
                    RaCode{"EarthFaultShown", "506", "Earth fault"},
                    RaCode{"TrippedShown", "507", "RCD tripped early"},
                    RaCode{"ContactLimit", "508", "Contact voltage >"},
                    RaCode{"BoardFault", "511", "Board reports a fault"},
                    RaCode{"Connection", "598", "Check the connection"}),
    [](const testing::TestParamInfo<RaCode>& info) { return std::string(info.param.name); });

TEST_F(KalvorRaPowerTest, SupplyFaultShowsWaitInRedAndRefusesStartWithItsOwnText) {
  ASSERT_NO_FATAL_FAILURE(Start("on >01S592::006\n  delay 150\n  reply >10K510::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  WaitShows("ReadyText", "\"WAIT\"");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("MessageBox", "\"Supply fault"); }))
      << "the refusal after K510 never showed text 315; the message box shows: " << Line("MessageBox");
  EXPECT_EQ(CountReceived(">01S502:30:096"), 0) << "nothing is started after a supply fault";
  // MENU ends the idle mode.
  const int ends = CountReceived(">01E599::255");
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() != 10; })) << "MENU never left the page";
  WaitReceived(">01E599::255", ends + 1);
}

// A power event from the board on the first read request of a run.
struct PowerEvent {
  const char* name;
  const char* code;
  const char* text;  // on the overlay with the OK button
};

void PrintTo(const PowerEvent& c, std::ostream* os) { *os << c.name; }

class KalvorPowerEventTest : public KalvorRaPowerTest, public testing::WithParamInterface<PowerEvent> {};

TEST_P(KalvorPowerEventTest, TheEventEndsTheRunWithItsTextAndTheMaxima) {
  const PowerEvent& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(std::string("once >01R800::253\n  delay 100\n  reply >10K") + c.code + "::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); })) << "START never asked";
  Do("click MessageYes");
  WaitReceived(">01S802::000");
  WaitShows("MessageBox1", std::string("\"") + c.text);
  EXPECT_FALSE(Line("WarningOK").empty()) << "the event's warning has no OK button";
  WaitReceived(">01E800::240", 3);
  WaitShows("MaxInidicator", "-MAX-");
}

INSTANTIATE_TEST_SUITE_P(Events, KalvorPowerEventTest,
                         testing::Values(PowerEvent{"LeakageOverLimit", "800", "Leakage current above limit!"},
                                         PowerEvent{"PeCurrentOverLimit", "804", "PE current above limit!"}),
                         [](const testing::TestParamInfo<PowerEvent>& info) { return std::string(info.param.name); });

TEST_F(KalvorRaPowerTest, PowerPeDisconnectedEndsTheRunAndRaisesTheAlarm) {
  ASSERT_NO_FATAL_FAILURE(Start("once >01R800::253\n  delay 100\n  reply >10K801::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); })) << "START never asked";
  Do("click MessageYes");
  WaitReceived(">01E800::240", 3);
  WaitShows("MessageBox", "PE DISCONNECTED!");
  EXPECT_TRUE(testing_support::WaitFor([&] { return LastLevel(45) == 1; }, 5000)) << "the speaker pin never went high";
  WaitForSound("HV warning.wav", 0);
}

TEST_F(KalvorRaPowerTest, PowerPeCurrentWarningRunsUntilTheBoardEndsIt) {
  // K802 on the first read request, K805 on the second.
  ASSERT_NO_FATAL_FAILURE(Start(
      "once >01R800::253\n  delay 100\n  reply >10K802::\nonce >01R800::253\n  delay 100\n  reply >10K805::\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); })) << "START never asked";
  Do("click MessageYes");
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Line("IpeOverEvent").empty(); }, 10000))
      << "K802 never showed the PE current event";
  WaitForSound("HV warning.wav", 0);
  EXPECT_TRUE(testing_support::WaitFor([&] { return Line("IpeOverEvent").empty(); }, 10000))
      << "K805 never ended the PE current event";
  EXPECT_EQ(CountReceived(">01E800::240"), 0) << "the events ended the run";
}

TEST_F(KalvorRaPowerTest, ReducedBoardVariantWithdrawsThePowerPolarity) {
  ASSERT_NO_FATAL_FAILURE(
      Start("on >01SA00::007\n  delay 20\n  reply >10RA00:230.0:\n  reply >10RA01:50.0:\n  reply >10RA02:0:\n"
            "  reply >10RA03:1:\n  reply >10RA04:1:\n  reply >10RA05:1:\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  WaitShows("RCDPOL", "\"P-P\"");
  EXPECT_NE(Line("RCDPOL").find("disabled"), std::string::npos) << Line("RCDPOL");
}

}  // namespace
}  // namespace system_test

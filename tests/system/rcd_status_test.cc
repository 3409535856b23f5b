// The RCD page of the real Kalvor program against the board's fault
// scenarios (sim/board/scenarios), driven through the panel: each stopping
// status code with its text, a trip in a half-IΔn test and a device never
// switched on again in the AUTO sequence, and type B withdrawn on early
// hardware.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr const char* kRead = ">01R200::247";

std::string SetSetting(int id, int value) {
  return "UPDATE Settings SET SettingValue = '" + std::to_string(value) + "' WHERE SettingID = " + std::to_string(id);
}
// The test mode (SettingID 10): 0 is 2 × IΔn, 5 the AUTO sequence.
std::string Mode(int mode) { return SetSetting(10, mode); }

class KalvorRcdStatusTest : public BoardPageTest {
 protected:
  void StartRcdPage(const std::string& rules, std::vector<std::string> statements) {
    ASSERT_NO_FATAL_FAILURE(StartOnPage(8, rules, std::move(statements)));
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
        << "READY never showed; screen line: " << Line("ReadyText");
  }
  // Waits until `more` further read requests came: the readout is on.
  void WaitForMoreReads(int more) {
    const int target = CountReceived(kRead) + more;
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(kRead) >= target; }, 10000))
        << "the readout stopped at " << CountReceived(kRead) << " read requests";
  }
};

struct StatusCase {
  int code;
  const char* text;
};

class KalvorRcdStatusCodeTest : public KalvorRcdStatusTest, public testing::WithParamInterface<StatusCase> {};

// A status code in place of the 2 × IΔn trip time stops the run, shows its
// text over the measurement view and leaves the readout on; 207 stops
// without a sound.
TEST_P(KalvorRcdStatusCodeTest, StopsTheRunAndShowsItsText) {
  const StatusCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartRcdPage(ScenarioRules("rcd-" + std::to_string(c.code)), {Mode(0)}));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S220:30:093") > 0; }, 8000))
      << "START never sent the 2 × IΔn start";
  // The START's key sound is asked for, and played, by the time the start
  // frame is sent.
  const std::size_t keySoundsPlayed = CountSounds("buttonenabled.wav");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(c.text); }, 10000))
      << "the warning \"" << c.text << "\" never showed";
  // The run has ended: READY is back and the tabs can be used again.
  WaitShows("ReadyText", "\"READY\"");
  WaitForMoreReads(2);
  EXPECT_FALSE(Line("MeasurementPage").empty()) << "the measurement view is not shown";
  // The stop of a run without a result plays the key sound, except on 207:
  // there it is asked for with sounds held back, and never played. The board
  // answers the start at once, so the stop may be over before the test sees
  // the start frame: its key sound is the one asked for after that frame
  // went out (START's own comes before it).
  if (c.code == 207) {
    // The warning hides itself 2 s on with a click of its own, logged before
    // it goes: once it is gone, that click is the only one after the start.
    EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows(c.text); }, 10000))
        << "the warning never hid itself";
    EXPECT_EQ(CountSounds("buttonenabled.wav"), keySoundsPlayed + 1) << "the stop on 207 was not silent";
  } else {
    EXPECT_GT(CountDebugAfterSent(">01S220:30:093", kKeySoundAsked), 0u) << "the stop played no key sound";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KalvorRcdStatusCodeTest,
    testing::Values(StatusCase{202, "Supply not detected. Check the connection."},
                    StatusCase{203, "Contact voltage too high."}, StatusCase{204, "RCD tripped early."},
                    StatusCase{205, "Earth fault. Test stopped."}, StatusCase{206, "Earth fault. Test stopped."},
                    StatusCase{207, "Contact voltage > 50 V"},
                    StatusCase{208, "Wrong connection. Check L, N and PE."},
                    StatusCase{210, "Measurement not possible in this mode."},
                    StatusCase{211, "Board reports a fault. Test stopped."},
                    StatusCase{299, "Start refused by the measurement board."}),
    [](const testing::TestParamInfo<StatusCase>& i) { return "K" + std::to_string(i.param.code); });

// A trip in the first half-IΔn test ends the AUTO sequence at once, failed:
// no further start frame goes out.
TEST_F(KalvorRcdStatusTest, ATripAtHalfIdnEndsTheAutoSequenceFailed) {
  ASSERT_NO_FATAL_FAILURE(StartRcdPage(ScenarioRules("rcd-half-trip"), {Mode(5), SetSetting(9, 1)}));
  const std::size_t before = board_->Received().size();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S201:30:092") > 0; }, 8000))
      << "START never began the AUTO sequence";
  WaitShows("statusicon.NOTOK", "Image", 10000);
  WaitForMoreReads(2);
  int starts = 0;
  for (const std::string& l : ReceivedSince(before)) starts += l.rfind(">01S2", 0) == 0;
  EXPECT_EQ(starts, 1) << "the sequence went on after the trip";
  ASSERT_NO_FATAL_FAILURE(Snap("rcd-auto-half-trip"));
}

// A device that trips at 1 × IΔn and is never switched on again: the
// sequence waits with text 210 shown, and START then ends it.
TEST_F(KalvorRcdStatusTest, WithoutReadyAfterATripTheSequenceWaitsUntilStart) {
  ASSERT_NO_FATAL_FAILURE(StartRcdPage(ScenarioRules("rcd-no-ready-after-trip"), {Mode(5), SetSetting(9, 1)}));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S201:30:092") > 0; }, 8000))
      << "START never began the AUTO sequence";
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S211:30:093") > 0; }, 10000))
      << "the sequence never reached 1 × IΔn";
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("No mains supply."); }, 10000))
      << "text 210 never showed while the sequence waits";
  const std::size_t waiting = board_->Received().size();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E200::234") > 0; }, 4000))
      << "START never ended the waiting sequence";
  EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows("No mains supply."); }, 5000))
      << "the wait's text stayed after the end";
  for (const std::string& l : ReceivedSince(waiting)) {
    EXPECT_NE(l.rfind(">01S2", 0), 0u) << "a test was started after the wait: " << l;
  }
}

// The reduced variant (A05 = 1) on hardware version 03: a stored type B
// (type 2) becomes type 1 with the setting written, and TypeB stays off.
TEST_F(KalvorRcdStatusTest, TypeBIsWithdrawnOnEarlyHardware) {
  ASSERT_NO_FATAL_FAILURE(StartRcdPage(ScenarioRules("rcd-a05-early"),
                                       {SetSetting(9, 2), "INSERT OR REPLACE INTO Settings VALUES(72, '03')"}));
  EXPECT_TRUE(testing_support::WaitFor([&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 9") == "1"; },
                                       10000))
      << "the stored type B was not replaced; it is " << Query("SELECT SettingValue FROM Settings WHERE SettingID = 9");
  ASSERT_EQ(Panel("click Type").back(), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("TypeB").empty(); }, 5000)) << "the type tab never opened";
  EXPECT_NE(Line("TypeB").find("disabled"), std::string::npos) << Line("TypeB");
  EXPECT_NE(Line("TypeB").find("unchecked"), std::string::npos) << Line("TypeB");
}

}  // namespace
}  // namespace system_test

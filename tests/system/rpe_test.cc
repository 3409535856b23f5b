// The earth-continuity tests of the real Kalvor program, driven through the
// panel with the board simulator on COM1: the frames on the line, the values
// and verdicts on the screen, the sounds, the refusals of timed runs and the
// lead compensation with the settings it writes.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorRpeTest : public BoardPageTest {
 protected:
  // Started once sounds are allowed: the keys are live from then on, and the
  // good-result sound that announced it is counted in soundsAtStart_.
  void Start(const std::string& rules = "") {
    ASSERT_NO_FATAL_FAILURE(BoardPageTest::Start(rules));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }
  // A first start makes the database; the customer to save under is added,
  // the statements then change it and the program starts again on it.
  void StartWithDatabase(const std::vector<std::string>& statements, const std::string& rules = "") {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(statements, rules));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }

  void WaitForMessage(const std::string& text, int ms = 15000) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(text); }, ms))
        << "the message \"" << text << "\" never showed";
  }
  bool Received(const std::string& frame) { return board_->ReceivedBytes().find(frame) != std::string::npos; }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  std::string Sounds() { return temp_.Read("dev/sound.log"); }
  std::string Setting(int id) {
    sqlite3* db = nullptr;
    std::string value = "<none>";
    if (sqlite3_open((root_ + "/" + Storage() + "/melkaris.db").c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = "SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id);
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
  }
  void ShowRpe4Wire() {
    ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRpe4Wire", 2));
    ASSERT_TRUE(testing_support::WaitFor([&] { return Received(">01S199::009\r\n"); }, 5000))
        << "showing page 2 never reset the board's display";
  }
  bool PressUntil(const std::string& key, const std::function<bool()>& done, int waitMs = 4000) {
    return kalvor_.PressKeyUntil(key, done, waitMs);
  }
  // START until the board gets the start frame once more.
  void StartRun(const std::string& frame) { PressStart(frame); }
  // START until the run has ended (the tabs are enabled again).
  void StopRun() {
    EXPECT_TRUE(PressUntil("START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; },
                           8000))
        << "the run never ended";
  }
  void WaitForRunEnd() {
    EXPECT_TRUE(testing_support::WaitFor([&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; },
                                         15000))
        << "the run never ended (the tabs stayed disabled)";
  }
};

TEST_F(KalvorRpeTest, FourWireManualRunShowsItsValuesAndAVerdict) {
  Start();
  ShowRpe4Wire();
  StartRun(">01S110::248");
  WaitShows("rezultat.textBlock", "\"0.123\"");
  WaitShows("RPE4WireIm", "\"24.8\"");
  EXPECT_NE(Line("RPEMeasurement").find("disabled"), std::string::npos) << "the tabs stay enabled during a run";
  EXPECT_TRUE(Shows("statusicon.PleaseWait", "Image"));

  const std::size_t good = CountDebug(kGoodSoundAsked);
  StopRun();
  EXPECT_TRUE(Received(">01E100::233\r\n"));
  WaitShows("statusicon.OK", "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(kGoodSoundAsked) > good; }, 5000))
      << "the good-result sound was never asked for";
  EXPECT_EQ(Line("statusicon.NOTOK"), "");
}

struct VerdictCase {
  const char* name;
  const char* resistance;
  const char* current;
  const char* icon;   // the status icon's image
  const char* sound;  // the sound it asks for, as its debug line
};

class KalvorRpeVerdictTest : public KalvorRpeTest, public testing::WithParamInterface<VerdictCase> {};

// The standard limit of a new device is 0.300 ohm; the current threshold of
// the standard limit is 10 A.
TEST_P(KalvorRpeVerdictTest, FourWireVerdictOnTheStatusIcon) {
  const VerdictCase& c = GetParam();
  Start(std::string("on >01S110::248\n  delay 50\n  reply >10K107::\n  delay 300\n  reply >10R100:") + c.resistance +
        ":\n  delay 20\n  reply >10R101:" + c.current + ":\non >01R100::246\n  reply >10R100:" + c.resistance + ":\n");
  ShowRpe4Wire();
  StartRun(">01S110::248");
  WaitShows("rezultat.textBlock", std::string("\"") + c.resistance + "\"");
  WaitShows("RPE4WireIm", std::string("\"") + c.current + "\"");
  const std::size_t before = CountDebug(c.sound);
  StopRun();
  WaitShows(std::string("statusicon.") + c.icon, "Image");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(c.sound) > before; }, 5000))
      << c.sound << " was never asked for";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, KalvorRpeVerdictTest,
                         testing::Values(VerdictCase{"Pass", "0.123", "24.8", "OK", "BeepGoodResult_\n"},
                                         VerdictCase{"PassLowCurrent", "0.123", "9.5", "OKS", "BeepGoodResult_\n"},
                                         VerdictCase{"Fail", "0.512", "24.8", "NOTOK", "BeepBadResult_\n"}),
                         [](const testing::TestParamInfo<VerdictCase>& i) { return i.param.name; });

TEST_F(KalvorRpeTest, AnUnansweredEndIsRetriedThenReportedOnce) {
  // The board never confirms the end frame.
  Start("on >01E100::233\n  delay 1\n");
  ShowRpe4Wire();
  StartRun(">01S110::248");
  WaitShows("rezultat.textBlock", "\"0.123\"");
  StopRun();
  EXPECT_EQ(CountReceived(">01E100::233"), 30) << "ten tries of three copies each";
  WaitForMessage("No answer from the measurement board.");
  // The shown value still gets its verdict.
  WaitShows("statusicon.OK", "Image");
}

TEST_F(KalvorRpeTest, ABoardThatStopsAnsweringEndsTheRunWithoutAnEndFrame) {
  // The start is confirmed, but no result ever comes.
  Start("on >01S110::248\n  reply >10K107::\non >01R100::246\n  delay 1\n");
  ShowRpe4Wire();
  StartRun(">01S110::248");
  WaitForRunEnd();
  WaitForMessage("No answer from the measurement board.");
  EXPECT_FALSE(Received(">01E100::233\r\n")) << "a run the board gave up on sends no end frame";
  EXPECT_EQ(Line("statusicon.OK"), "");
  EXPECT_EQ(Line("statusicon.NOTOK"), "");
}

TEST_F(KalvorRpeTest, TimedRunAboveThreeHundredSecondsIsRefused) {
  StartWithDatabase({"UPDATE Settings SET SettingValue = '1' WHERE SettingID = 6",
                     "UPDATE StandardTimers SET TimerValue = 301 WHERE MenuID = 2"});
  ShowRpe4Wire();
  EXPECT_TRUE(PressUntil("START", [&] { return MessageShows("Time above the limit for this current."); }))
      << "the refusal never showed";
  EXPECT_TRUE(testing_support::WaitFor([&] { return !MessageShows("Time above the limit for this current."); },
                                       10000))
      << "the refusal never hid itself";
  EXPECT_FALSE(Received(">01S114::252\r\n")) << "a refused run sends nothing";
  EXPECT_FALSE(Received(">01S110::248\r\n"));
}

TEST_F(KalvorRpeTest, TimedRunOfThreeHundredSecondsStartsAndCountsDown) {
  StartWithDatabase({"UPDATE Settings SET SettingValue = '1' WHERE SettingID = 6",
                     "UPDATE StandardTimers SET TimerValue = 300 WHERE MenuID = 2"});
  ShowRpe4Wire();
  StartRun(">01S114::252");
  // Code 107 starts the measuring time: the progress moves.
  EXPECT_TRUE(testing_support::WaitFor(
      [&] { return Line("progressBar").find("value 0 ") == std::string::npos && !Line("progressBar").empty(); },
      10000))
      << "the progress never moved: " << Line("progressBar");
  StopRun();
}

TEST_F(KalvorRpeTest, SaveThroughTheSavePageStoresTheRowUnderTheChosenLevels) {
  // The fixture's customer ACME is filed under HALL 3 and PRESS 2.
  StartWithDatabase({});
  ShowRpe4Wire();
  StartRun(">01S110::248");
  WaitShows("rezultat.textBlock", "\"0.123\"");
  StopRun();
  WaitShows("statusicon.OK", "Image");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !MessageShows("No answer from the measurement board."); }, 5000));
  ASSERT_TRUE(PressUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "SAVE never opened the save page";
  EXPECT_TRUE(Shows("CustomerName", "\"ACME\""));
  // The key poll misses a key pressed while it still carries out the last
  // one (the switch to the save page): SAVE again until the save starts; a
  // second save of one result is refused anyway.
  bool stored = false;
  for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
    Do("key SAVE");
    stored = testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM RPE4WIREResults") == "1"; }, 8000);
  }
  ASSERT_TRUE(stored) << "the result row was never stored; screen:\n" << Joined(Panel("show"));
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT length(MEASUREMENT_HEX) FROM Measurement") == "100"; }, 20000))
      << "the value blob was never stored";
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || Marker_2_Text || '|' || Marker_3_Text || "
                  "'|' || VISTORN_CODE || '|' || MEAS_PASSED || '|' || length(SAFETY_HEADER) FROM Measurement"),
            "7|2|HALL 3|PRESS 2|121|1|300");
  EXPECT_EQ(Query("SELECT Result_TEXT || '|' || CurrentIM_TEXT || '|' || MODE || '|' || Limit_Type || '|' || "
                  "(r.Measurement_ID = m.Measurement_ID) FROM RPE4WIREResults r, Measurement m"),
            "0.123 _|24.8 A|0|2|1");
}

// ---- RPE 2-wire ----------------------------------------------------------------

TEST_F(KalvorRpeTest, TwoWireRunsInBothCurrentRanges) {
  Start();
  ASSERT_EQ(kalvor_.ShownPage(), 1) << "a new device starts on the 2-wire page";
  StartRun(">01S000::246");
  // Two decimals below 20 ohm at 200 mA.
  WaitShows("rezultat.textBlock", "\"0.09\"");
  WaitShows("RPE2WireIm", "\"150\"");
  StopRun();
  // 150 mA is below the 200 mA threshold.
  WaitShows("statusicon.OKS", "Image");
  EXPECT_TRUE(Received(">01E000::232\r\n"));

  Do("click RPECurrent");
  Do("click Rpe2Wire25A");
  Do("click RPEMeasurement");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(3) == "1"; }, 5000)) << "the range was never stored";
  StartRun(">01S010::247");
  WaitShows("RPE2WireIm", "\"24.6\"");
  StopRun();
  WaitShows("statusicon.OK", "Image");
}

struct ReadingCase {
  const char* name;
  const char* value;  // the resistance field of R000, with the scenario's escapes
  const char* shown;  // the result box's text, as `show` quotes it
  const char* icon;   // the verdict icon; "" for none
};

class KalvorRpeReadingTest : public KalvorRpeTest, public testing::WithParamInterface<ReadingCase> {};

// A resistance field with no number in it was read as 0.00 ohm: shown,
// passed with the good-result sound and savable.
TEST_P(KalvorRpeReadingTest, TwoWireShowsJudgesAndSavesOnlyANumber) {
  const ReadingCase& c = GetParam();
  const std::string reading = std::string("reply >10R000:") + c.value + ":\n";
  StartWithDatabase({}, "on >01S000::246\n  delay 50\n  reply >10K007::\n  delay 300\n  " + reading +
                            "  delay 20\n  reply >10R001:0.150:\non >01R000::245\n  " + reading);
  StartRun(">01S000::246");
  WaitShows("RPE2WireIm", "\"150\"");
  StopRun();
  // The end of the run asks for its sound after the end frame: the verdict's,
  // or the key sound when there is nothing to judge.
  const char* sound = *c.icon ? kGoodSoundAsked : kKeySoundAsked;
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(">01E000::232", sound) > 0; }, 5000))
      << sound << " was never asked for after the end";
  EXPECT_TRUE(Shows("rezultat.textBlock", c.shown)) << Line("rezultat.textBlock");
  for (const char* icon : {"OK", "OKS", "NOTOK"}) {
    EXPECT_EQ(Line(std::string("statusicon.") + icon).empty(), std::string(icon) != c.icon) << icon;
  }
  if (*c.icon) {
    EXPECT_EQ(CountDebugAfterSent(">01E000::232", kBadSoundAsked), 0u);
    return;
  }
  EXPECT_EQ(CountDebugAfterSent(">01E000::232", kGoodSoundAsked), 0u) << "no reading passed";
  EXPECT_EQ(CountDebugAfterSent(">01E000::232", kBadSoundAsked), 0u) << "no reading failed";
  SaveRefused(1, "No stored measurements.");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Values, KalvorRpeReadingTest,
    testing::Values(ReadingCase{"Number", "0.085", "\"0.09\"", "OKS"}, ReadingCase{"Letters", "abc", "\"\"", ""},
                    ReadingCase{"Empty", "", "\"\"", ""}, ReadingCase{"NotANumber", "nan", "\"\"", ""},
                    ReadingCase{"Blanks", "\\x20\\x20\\x20", "\"\"", ""}),
    [](const testing::TestParamInfo<ReadingCase>& i) { return i.param.name; });

TEST_F(KalvorRpeTest, TwoWireSaveStoresItsRowWithTheRangeAndOutcome) {
  StartWithDatabase({});
  StartRun(">01S000::246");
  WaitShows("RPE2WireIm", "\"150\"");
  StopRun();
  WaitShows("statusicon.OKS", "Image");
  ASSERT_TRUE(PressUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "SAVE never opened the save page";
  ASSERT_TRUE(PressUntil("SAVE", [&] { return Query("SELECT COUNT(*) FROM RPE2WIREResults") == "1"; }, 8000))
      << "the result row was never stored";
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT length(MEASUREMENT_HEX) FROM Measurement") == "110"; }, 20000))
      << "the 2-wire value blob was never stored";
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED "
                  "FROM Measurement"),
            "7|1|3|3");
  EXPECT_EQ(Query("SELECT Current || '|' || Compensation || '|' || Result_TEXT || '|' || CurrentIM_TEXT || '|' || "
                  "Current_TEXT FROM RPE2WIREResults"),
            "0|0|0.09 _|150 mA|200 mA");
}

TEST_F(KalvorRpeTest, LeadCompensationIsAcceptedAndStored) {
  Start();
  Do("click RPECurrent");
  Do("click Rpe2Wire25A");
  Do("click RPEMeasurement");
  Do("click RPEComp");
  WaitForMessage("Short the test leads and press START.");
  StartRun(">01S014::251");  // a compensation runs with the timed frame of its range
  // Four seconds of measuring, the end, then the completion a second later.
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(2) == "1"; }, 20000))
      << "the compensation was never switched on";
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(5).rfind("0.085", 0) == 0; }, 5000))
      << "SettingID 5 holds " << Setting(5);
  WaitShows("RPEComp", "\"0.085 \xCE\xA9\"");
}

// The completion after a refused value writes the stored compensation back
// unchanged; stored as "0.0", a text the program never writes, that write-back
// shows as "0.000000" and tells that the completion has run.
TEST_F(KalvorRpeTest, CompensationAboveFiveOhmIsDropped) {
  StartWithDatabase({"UPDATE Settings SET SettingValue = '0.0' WHERE SettingID = 5"},
                    "on >01S014::251\n  delay 50\n  reply >10K007::\n  delay 300\n  reply >10R000:5.5:\n"
                    "on >01R000::245\n  reply >10R000:5.5:\n");
  Do("click RPECurrent");
  Do("click Rpe2Wire25A");
  Do("click RPEMeasurement");
  Do("click RPEComp");
  ASSERT_EQ(Setting(5), "0.0") << "the page rewrote the compensation before the run";
  StartRun(">01S014::251");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Received(">01E000::232\r\n"); }, 15000))
      << "the compensation run never ended";
  WaitForMessage("Leads compensated.");  // code 19
  // "<none>": the program holds the database for a write just then.
  std::string stored;
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        stored = Setting(5);
        return stored != "0.0" && stored != "<none>";
      },
      10000))
      << "the completion after code 19 never wrote the compensation back";
  EXPECT_EQ(stored, "0.000000") << "a compensation above 5 ohm replaced the stored one";
  EXPECT_EQ(Setting(2), "0") << "a compensation above 5 ohm is not switched on";
}

class KalvorRpeClearCompensationTest : public KalvorRpeTest, public testing::WithParamInterface<bool> {};

// Above the 25 A range the question 20 decides whether the stored
// compensation is cleared.
TEST_P(KalvorRpeClearCompensationTest, AnswerToCodeTwenty) {
  const bool yes = GetParam();
  StartWithDatabase({"UPDATE Settings SET SettingValue = '1' WHERE SettingID = 2",
                     "UPDATE Settings SET SettingValue = '0.120000' WHERE SettingID = 5",
                     "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 3"},
                    "on >01S014::251\n  delay 50\n  reply >10K007::\n  delay 300\n  reply >10R000:25.0:\n"
                    "on >01R000::245\n  reply >10R000:25.0:\n");
  Do("click RPEComp");
  StartRun(">01S014::251");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("MessageYes", ""); }, 20000))
      << "the question never came";
  Do(yes ? "click MessageYes" : "click MessageNo");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(2) == (yes ? "0" : "1"); }, 5000))
      << "SettingID 2 holds " << Setting(2);
  if (yes) {
    EXPECT_EQ(Setting(5).rfind("0.0", 0), 0u) << Setting(5);
  } else {
    EXPECT_EQ(Setting(5).rfind("0.12", 0), 0u) << Setting(5);
  }
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, KalvorRpeClearCompensationTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Yes" : "No"; });

}  // namespace
}  // namespace system_test

// A day's work on the pages whose start leaves the saved mark to the board:
// a result saved, the page measures again, and the new result is saved too.
// Driven through the panel of the real Kalvor program with the board
// simulator on COM1.
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class SaveAgainTest : public BoardPageTest {
 public:
  // The measurements the table below names.
  void MeasurePower() {
    ASSERT_NO_FATAL_FAILURE(MeasureAskedRun(">01S802::000"));
    WaitShows("MaxInidicator", "-MAX-");
  }
  void MeasureLeakage() {
    ASSERT_NO_FATAL_FAILURE(MeasureAskedRun(">01S803::001"));
    WaitShows("rezultat.textBlock", "\"2.10\"");
  }
  // The AUTO sequence of six tests at 30 mA: READY from the board's readout
  // before the first, then START; the box starts each sequence failed and
  // only its last test turns it to PASS. The board reports ready (K200) again
  // after the last test; a save taken before that left the page without the
  // supply state when it came back.
  void MeasureRcdAuto() {
    if (CountReceived(">01S201:30:092") == 0) {
      ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
          << "READY never showed; screen line: " << Line("ReadyText");
    }
    const int lastTests = CountReceived(">01S231:30:095");
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S201:30:092"));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S231:30:095") >= lastTests + 2; }, 30000))
        << "the sequence never reached its last test";
    WaitShows("rezultat.textBlock", "\"PASS\"", 30000);
    EXPECT_TRUE(testing_support::WaitFor(
        [&] { return CountDebugAfterSent(">01S231:30:095", ">10K200::240") > 0; }, 10000))
        << "the board never reported ready after the last test";
  }
  // The HV test: the probe question, READY, then START held until the board
  // has been read twice, as a finger holds it; letting go ends the test.
  void MeasureHv() {
    const int reads = CountReceived(">01R700::252");
    const int ends = CountReceived(">01E799::001");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }, 4000))
        << "START never asked for the probe";
    Do("click MessageYes");
    WaitShows("ReadyText", "READY");
    ASSERT_NO_FATAL_FAILURE(HoldPin(kStartPin, 0, 0));
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R700::252") >= reads + 2; }, 15000))
        << "held START never ran the test";
    ReleaseHolds();
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01E799::001") > ends; }, 15000))
        << "letting START go never ended the test";
    WaitShows("statusicon.OK", "Image");
  }

 protected:
  // SAVE on the page opens the save page, and SAVE there stores the result
  // as the table's `rows`-th row.
  void SaveAs(const std::string& table, int rows) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "SAVE", [&] { return Query("SELECT COUNT(*) FROM " + table) == std::to_string(rows); }, 8000))
        << "the " << table << " row " << rows << " was never stored";
  }

  // START asks first; YES starts the run, whose first readings start the
  // read requests; START ends it with the three end frames.
  void MeasureAskedRun(const std::string& startFrame) {
    const int starts = CountReceived(startFrame);
    const int reads = CountReceived(">01R800::253");
    const int ends = CountReceived(">01E800::240");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
        << "START never asked";
    Do("click MessageYes");
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(startFrame) > starts; }, 5000))
        << "YES never sent " << startFrame;
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R800::253") > reads; }, 5000))
        << "the run's readings never started the read requests";
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= ends + 3; }, 5000))
        << "STOP never ended the run";
  }
};

struct SaveAgainCase {
  const char* name;
  const char* button;  // on the function menu
  bool secondScreen;   // of the function menu
  int page;
  const char* table;
  std::vector<std::string> settings;
  void (SaveAgainTest::*measure)();
};

void PrintTo(const SaveAgainCase& c, std::ostream* os) { *os << c.name; }

class SaveAgainPageTest : public SaveAgainTest, public testing::WithParamInterface<SaveAgainCase> {};

TEST_P(SaveAgainPageTest, ASecondResultAfterASaveIsStoredToo) {
  // After a save these pages refused every later result as "Result already
  // saved.": the board's results during a run never cleared the mark.
  const SaveAgainCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(c.settings));
  ASSERT_NO_FATAL_FAILURE(ShowFunction(c.button, c.page, c.secondScreen));
  ASSERT_NO_FATAL_FAILURE((this->*c.measure)());
  ASSERT_NO_FATAL_FAILURE(SaveAs(c.table, 1));
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == c.page; }, 10000))
      << "the save never returned to page " << c.page;

  ASSERT_NO_FATAL_FAILURE((this->*c.measure)());
  ASSERT_NO_FATAL_FAILURE(SaveAs(c.table, 2));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SaveAgainPageTest,
    testing::Values(SaveAgainCase{"Power", "ButtonP_U_Isoc", false, 5, "POWERResults", {}, &SaveAgainTest::MeasurePower},
                    // The socket mode.
                    SaveAgainCase{"Leakage",
                                  "ButtonILeak1",
                                  true,
                                  11,
                                  "LEAKResults",
                                  {"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"},
                                  &SaveAgainTest::MeasureLeakage},
                    // The AUTO mode (5) of the RCD page, type AC.
                    SaveAgainCase{"RcdAuto",
                                  "ButtonRCD",
                                  false,
                                  8,
                                  "RCDResults",
                                  {"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                                   "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9"},
                                  &SaveAgainTest::MeasureRcdAuto},
                    SaveAgainCase{"Hv", "ButtonHVFlash", false, 4, "HVFlashResults", {}, &SaveAgainTest::MeasureHv}),
    [](const testing::TestParamInfo<SaveAgainCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

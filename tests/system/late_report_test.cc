// A run's result is taken to the save page before the board has finished
// with it: the supply, gone after the run, is reported back while the save
// page is shown. After the save the page must measure again, and its second
// result is stored too. Driven through the panel of the real
// Kalvor program with the board simulator on COM1; the test plays the
// board's late report itself, at the moment the save page is up.
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

// The board's answers to a page's first run, before its default scenario:
// the run ends as usual, then the supply is reported gone (the residual
// current device tripped, a phase lost) until the test reports it back.
// Later runs take the default answers, in which the supply comes back by
// itself. The RCD runs its AUTO sequence at 30 mA: its last test is the
// second 5 × IΔn start.
constexpr const char* kRcdLastTestThenOff = R"(
once >01S23*
  delay 200
  reply >10R203:18.0:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
once >01S23*
  delay 200
  reply >10R203:18.0:
  delay 300
  reply >10K201::
)";
// A single test at 1 × IΔn: the device trips and stays off.
constexpr const char* kRcdTripThenOff = R"(
once >01S21*
  delay 200
  reply >10R203:24.5:
  delay 300
  reply >10K201::
)";
constexpr const char* kEarthRunThenOff = R"(
once >01S502:*
  delay 50
  reply >10K509:6.0:
  delay 100
  reply >10R500:230.0:
  delay 20
  reply >10R502:12.3:
  delay 20
  reply >10R506:50.0:
  delay 500
  reply >10R503:0.4:
  delay 300
  reply >10K501::
)";
constexpr const char* kLoopRunThenOff = R"(
once >01S500::251
  delay 300
  reply >10R501:0.52:
  reply >10R503:442:
  reply >10R504:0.50:
  reply >10R505:0.14:
  reply >10R506:50.0:
  delay 300
  reply >10K501::
)";
constexpr const char* kPhaseRunThenOff = R"(
once >01S300::249
  delay 300
  reply >10R305::
  delay 300
  reply >10K301::
)";

struct LateReportCase {
  const char* name;
  int page;
  const char* table;
  std::vector<std::string> settings;
  const char* rules;
  // What the page shows once the board reports the supply there.
  const char* readyText;
  const char* startFrame;
  // The frame of the run's last test, and what the result box shows after it.
  const char* lastFrame;
  const char* result;
  // The board's report of the supply gone after the run, and of its return.
  const char* supplyGone;
  const char* supplyBack;
};

void PrintTo(const LateReportCase& c, std::ostream* os) { *os << c.name; }

class LateReportPageTest : public BoardPageTest, public testing::WithParamInterface<LateReportCase> {
 protected:
  // READY, START, and the run to its result.
  void Measure(const LateReportCase& c) {
    WaitShows("ReadyText", c.readyText);
    ASSERT_FALSE(HasFailure()) << "START cannot begin without the supply";
    const int lastTests = CountReceived(c.lastFrame);
    ASSERT_NO_FATAL_FAILURE(PressStart(c.startFrame));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(c.lastFrame) > lastTests; }, 30000))
        << "the run never reached its last test " << c.lastFrame;
    WaitShows("rezultat.textBlock", c.result, 30000);
  }
  // The board's report `line` while the save page is shown; it has reached
  // the program when its debug output logs it.
  void SendWhileSavePageShown(const std::string& line) {
    const std::size_t before = CountDebug(line);
    ASSERT_TRUE(board_->Send(line + "\r\n")) << "the board could not send " << line;
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebug(line) > before; }, 10000))
        << "the program never received " << line;
    ASSERT_EQ(kalvor_.ShownPage(), 13) << "the save page was left before the board's report";
  }
  void OpenSavePage() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
  }
  // SAVE on the save page stores the result as the table's `rows`-th row.
  void StoreAs(const std::string& table, int rows) {
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "SAVE", [&] { return Query("SELECT COUNT(*) FROM " + table) == std::to_string(rows); }, 8000))
        << "the " << table << " row " << rows << " was never stored";
  }
};

TEST_P(LateReportPageTest, ThePageMeasuresAgainAfterTheSave) {
  // The supply pages lost the board's report of the supply back that came
  // while the save page was shown, and back on the page START was refused
  // for good.
  const LateReportCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnPage(c.page, c.rules, c.settings));
  ASSERT_NO_FATAL_FAILURE(Measure(c));
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(c.lastFrame, c.supplyGone) > 0; }, 10000))
      << "the board never reported the supply gone after the run";
  ASSERT_NO_FATAL_FAILURE(OpenSavePage());
  ASSERT_NO_FATAL_FAILURE(SendWhileSavePageShown(c.supplyBack));
  ASSERT_NO_FATAL_FAILURE(StoreAs(c.table, 1));
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == c.page; }, 10000))
      << "the save never returned to page " << c.page;
  // Back on the page the stored result is still shown.
  WaitShows("rezultat.textBlock", c.result);

  ASSERT_NO_FATAL_FAILURE(Measure(c));
  ASSERT_NO_FATAL_FAILURE(OpenSavePage());
  ASSERT_NO_FATAL_FAILURE(StoreAs(c.table, 2));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LateReportPageTest,
    testing::Values(
        // The AUTO mode (5) of the RCD page, type A general.
        LateReportCase{"RcdAuto", 8, "RCDResults",
                       {"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                        "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9"},
                       kRcdLastTestThenOff, "\"READY\"", ">01S201:30:092", ">01S231:30:095", "\"PASS\"",
                       ">10K201::", ">10K200::240"},
        // The factory setting: a single test at 1 × IΔn, type AC general.
        LateReportCase{"RcdSingle", 8, "RCDResults", {}, kRcdTripThenOff, "\"READY\"", ">01S210:30:092",
                       ">01S210:30:092", "\"25\"", ">10K201::", ">10K200::240"},
        LateReportCase{"EarthResistance", 10, "RAResults", {}, kEarthRunThenOff, "\"READY\"", ">01S502:30:096",
                       ">01S502:30:096", "\"12.3\"", ">10K501::", ">10K500::243"},
        // The board's L-N loop.
        LateReportCase{"Loop", 9, "ZLINEResults", {}, kLoopRunThenOff, "\"READY\"", ">01S500::251", ">01S500::251",
                       "\"0.52\"", ">10K501::", ">10K500::243"},
        LateReportCase{"PhaseRotation", 12, "PHASEROTResults", {}, kPhaseRunThenOff, "TextBlock", ">01S300::249",
                       ">01S300::249", "\"1.2.3\"", ">10K301::", ">10K300::241"}),
    [](const testing::TestParamInfo<LateReportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

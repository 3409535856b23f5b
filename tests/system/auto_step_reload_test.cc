// A step of a run applies its stored parameters to its page without storing
// them; once the run mode is left, the next ordinary showing of that page
// reads the page's own settings again. The real Kalvor with the board
// simulator, through the panel, for the power page and the loop page.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorAutoStepReloadTest : public BoardPageTest {
 protected:
  // Test 1 "RELOAD" with the one step `stepSql` (AUTOStep ID 21).
  void StartWithStep(const std::string& stepSql) {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
        {stepSql, "INSERT INTO AUTOTest VALUES (1, 'RELOAD', 21, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, '')"}));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }
  // The run mode's test list, the run entered, START: the step's page.
  void RunStepPage(int page) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("GoToScren_2").empty(); }, 3000, 5))
        << "the function menu never came up";
    Do("click GoToScren_2");
    Do("click BootonAUTO_STD");
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 5000)) << "no AUTO menu";
    Do("click EnterAutoTest");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: RELOAD\""); }, 5000)) << Line("Header");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == page; }, 4000))
        << "START never showed the step's page";
  }
  // Out of the run: EXIT until the BootScreen, then the page from the
  // function menu.
  void ShowPageOutsideTheRun(const std::string& button, int page) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 0; }, 3000, 8))
        << "EXIT never led out of the run; page " << kalvor_.ShownPage();
    // The BootScreen still shows its second screen, where AUTO was.
    if (Line("ButtonRpe4Wire").empty()) Do("click GoToScren_1");
    ASSERT_NO_FATAL_FAILURE(ShowFunction(button, page));
  }
  std::string Setting(int id) {
    return Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  }
};

TEST_F(KalvorAutoStepReloadTest, ThePowerPageTakesItsOwnSettingsBackAfterAStep) {
  // Timed for 30 s with polarity 1; the page's own settings: manual, polarity 0.
  ASSERT_NO_FATAL_FAILURE(StartWithStep(
      "INSERT INTO AUTOStep (ID, TYPE, I_PARAM1_NAME, I_PARAM1_VALUE, I_PARAM2_NAME, I_PARAM2_VALUE, I_PARAM3_NAME, "
      "I_PARAM3_VALUE, F_PARAM1_NAME, F_PARAM1_VALUE, I_PARAM4_NAME, I_PARAM4_VALUE, I_PARAM5_NAME, I_PARAM5_VALUE, "
      "AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (21, 5, 'MODE', 1, 'TIMER VALUE', 30, 'POLARITETA', 1, 'LIM', "
      "100.000000, 'SEL LIM BUTT', 0, 'SEL TIMER BUTT', 1, 1, 0, -999)"));
  const std::string mode = Setting(25), polarity = Setting(43);
  ASSERT_NO_FATAL_FAILURE(RunStepPage(5));
  WaitShows("PowerMode", "\"00:30\"");
  WaitShows("RCDPOL", "\"ON\"");
  ASSERT_NO_FATAL_FAILURE(ShowPageOutsideTheRun("ButtonP_U_Isoc", 5));
  WaitShows("RCDPOL", "\"OFF\"");
  EXPECT_FALSE(Shows("PowerMode", "\"00:30\"")) << Line("PowerMode");
  EXPECT_EQ(Setting(25), mode) << "the step's mode was stored";
  EXPECT_EQ(Setting(43), polarity) << "the step's polarity was stored";
}

TEST_F(KalvorAutoStepReloadTest, TheLoopPageTakesItsOwnModeBackAfterAStep) {
  // L-L with the limit type OFF; the page's own mode is L-N (SettingID 16 = 5).
  ASSERT_NO_FATAL_FAILURE(StartWithStep(
      "INSERT INTO AUTOStep (ID, TYPE, I_PARAM1_NAME, I_PARAM1_VALUE, I_PARAM2_NAME, I_PARAM2_VALUE, AUTO_TEST_ID, "
      "LAST_EDIT, PRIORITY) VALUES (21, 9, 'MODE', 4, 'LIMIT', 0, 1, 0, -999)"));
  ASSERT_EQ(Setting(16), "5");
  ASSERT_NO_FATAL_FAILURE(RunStepPage(9));
  ASSERT_TRUE(board_->WaitForLine(">01S593::007", 5000)) << "the step's L-L sub-mode was never started";
  const std::size_t before = board_->Received().size();
  ASSERT_NO_FATAL_FAILURE(ShowPageOutsideTheRun("ButtonZLineLopp", 9));
  ASSERT_TRUE(testing_support::WaitFor(
      [&] {
        const auto sent = ReceivedSince(before);
        return std::find(sent.begin(), sent.end(), ">01S590::004") != sent.end();
      },
      5000))
      << "showing the page again never went back to its own L-N sub-mode";
  EXPECT_EQ(Setting(16), "5") << "the step's mode was stored";
}

}  // namespace
}  // namespace system_test

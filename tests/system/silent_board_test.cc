// A board that falls silent after one good reading, on every measurement page
// whose run control watches for the board's answers, through the real Kalvor
// program driven by the panel with the board simulator on COM1: the page says
// the board does not answer and keeps neither the reading nor a verdict, and
// SAVE stores nothing. A run that only the board's silence ends (manual) and
// one that its own time ends (timed) take different ways to the same end.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

struct SilentBoardCase {
  const char* name;
  const char* scenario;   // sim/board/scenarios, without ".scenario"
  int page;
  const char* setup;      // an SQL statement run before the program starts, or null
  const char* startFrame;
  bool holdToRun;         // HV: the probe question, READY, then START held
  const char* reading;    // the result box's text while the reading stands
  const char* warning;    // the page's text for a board that does not answer
  const char* saveAnswer; // what SAVE answers afterwards; null: the page takes no key
};

class KalvorSilentBoardTest : public BoardPageTest, public testing::WithParamInterface<SilentBoardCase> {
 protected:
  bool SilentBoardTabsEnabled() { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }
  std::vector<std::string> SilentBoardVerdictIcons() {
    std::vector<std::string> shown;
    for (const char* icon : {"OK", "OKS", "NOTOK", "NOTOKS"}) {
      if (!Line(std::string("statusicon.") + icon).empty()) shown.push_back(icon);
    }
    return shown;
  }
  void SilentBoardStartRun(const SilentBoardCase& c) {
    if (!c.holdToRun) {
      PressStart(c.startFrame);
      return;
    }
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("correctProbes").empty(); }))
        << "the first START never asked for the probe";
    Do("click MessageYes");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "READY"); }, 5000))
        << "YES never showed READY";
    ASSERT_NO_FATAL_FAILURE(HoldPin(kStartPin, 0, 0));
    ASSERT_TRUE(board_->WaitForLine(c.startFrame, 10000)) << "holding START never sent " << c.startFrame;
  }
};

TEST_P(KalvorSilentBoardTest, ReadingFromBeforeTheSilenceIsNoResult) {
  const SilentBoardCase& c = GetParam();
  std::vector<std::string> setup;
  if (c.setup) setup.push_back(c.setup);
  ASSERT_NO_FATAL_FAILURE(StartOnPage(c.page, ScenarioRules(c.scenario), setup));
  ASSERT_NO_FATAL_FAILURE(SilentBoardStartRun(c));
  WaitShows("rezultat.textBlock", std::string("\"") + c.reading + "\"");
  const std::size_t good = CountDebug(kGoodSoundAsked), key = CountDebug(kKeySoundAsked);
  // The manual run waits for the no-answer check (4 s), a timed one for its
  // time and the stop's unanswered tries (2.4 s).
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(c.warning); }, 20000))
      << "the silent board was never reported";
  if (c.saveAnswer) {
    // The page's end routine enables the tabs and asks for a sound: a
    // pass's, or the key sound when there is nothing to judge.
    EXPECT_TRUE(testing_support::WaitFor(
        [&] {
          return SilentBoardTabsEnabled() &&
                 (CountDebug(kKeySoundAsked) > key || CountDebug(kGoodSoundAsked) > good);
        },
        10000))
        << "the run never ended";
  }
  EXPECT_EQ(CountDebug(kGoodSoundAsked), good) << "the reading from before the silence passed";
  EXPECT_TRUE(Shows("rezultat.textBlock", "\"\"")) << Line("rezultat.textBlock");
  EXPECT_EQ(SilentBoardVerdictIcons(), std::vector<std::string>{});
  if (c.saveAnswer) {
    SaveRefused(c.page, c.saveAnswer);
  } else {
    ReleaseHolds();
    EXPECT_FALSE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() != c.page; }, 1500, 2))
        << "SAVE left the page";
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, KalvorSilentBoardTest,
    testing::Values(
        SilentBoardCase{"Rpe4WireManual", "rpe4-silent-after-reading", 2, nullptr, ">01S110::248", false, "0.130",
                        "No answer from the measurement board.", "No stored measurements."},
        // 25 A timed (SettingID 6: the RPE 4-wire mode): the time ends the
        // run before the no-answer check would (at 4 s), when the board has
        // been silent since its reading for more (3 s) or less (1 s) than a
        // no-answer period; the stop's tries then go unanswered too.
        SilentBoardCase{"Rpe4WireTimedThreeSeconds", "rpe4-silent-after-reading", 2,
                        "UPDATE StandardTimers SET TimerValue = 3 WHERE MenuID = 2; "
                        "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 6",
                        ">01S114::252", false, "0.130", "No answer from the measurement board.",
                        "No stored measurements."},
        SilentBoardCase{"Rpe4WireTimedOneSecond", "rpe4-silent-after-reading", 2,
                        "UPDATE StandardTimers SET TimerValue = 1 WHERE MenuID = 2; "
                        "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 6",
                        ">01S114::252", false, "0.130", "No answer from the measurement board.",
                        "No stored measurements."},
        // 200 mA timed for 1 s (SettingID 0: the RPE 2-wire mode).
        SilentBoardCase{"Rpe2WireTimedOneSecond", "rpe2-silent-after-reading", 1,
                        "UPDATE StandardTimers SET TimerValue = 1 WHERE MenuID = 1; "
                        "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 0",
                        ">01S004::250", false, "0.13", "The measurement board does not answer.",
                        "No stored measurements."},
        // The alarm state takes no key.
        SilentBoardCase{"HvFlash", "hv-silent-after-reading", 4, nullptr, ">01S70*", true, "1",
                        "DANGER: high voltage fault. Test stopped.", nullptr}),
    [](const testing::TestParamInfo<SilentBoardCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

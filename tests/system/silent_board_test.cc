// A board that falls silent after one good reading, on every measurement page,
// through the real Kalvor program driven by the panel with the board simulator
// on COM1: the page says the board does not answer and keeps neither the
// reading nor a verdict, no verdict sound is asked for, and SAVE stores
// nothing. A run that only the board's silence ends (manual), one that its own
// time ends (timed) and one the user stops take different ways to the same
// end.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

// Insulation at 500 V, manual: the start's voltage, then one whole set for
// the first read request, then nothing.
constexpr const char* kInsulationSilent = R"(
on >01S420::252
  delay 50
  reply >10R400:500.0:
once >01R400::249
  reply >10R400:500.0:
  reply >10R402:200:
  reply >10R403:500.0:
on >01R400::249
on >01E400::236
)";
// Power, polarity 0: one set of 5 VA, then no read request answered.
constexpr const char* kPowerSilent = R"(
on >01S802::000
  delay 50
  reply >10K803::
  delay 100
  reply >10R800:5.0:
  reply >10R801:4.0:
  reply >10R802:0.80:
  reply >10R803:230.0:
  reply >10R804:0.02:
  reply >10R805:0.0001:
on >01R800::253
)";
// Leakage on the socket: the mains voltage and 2 mA, then nothing.
constexpr const char* kLeakageSilent = R"(
on >01S803::001
  delay 100
  reply >10R803:230:
  reply >10R805:0.002:
on >01R800::253
)";
// The clamp at its low range: 2 mA, then nothing.
constexpr const char* kClampSilent = R"(
on >01S900::255
  delay 100
  reply >10R900:0.002:
on >01R900::254
)";
// Earth resistance at 30 mA: the countdown, the voltage and the resistance,
// but never the contact voltage that ends the run.
constexpr const char* kEarthSilent = R"(
on >01S502:*
  delay 50
  reply >10K509:20.0:
  delay 100
  reply >10R500:229:
  delay 20
  reply >10R502:20.0:
on >01R500::250
)";

// The loop, L-N: the voltage, but never the loop value.
constexpr const char* kLoopSilent = R"(
on >01S500::251
  delay 100
  reply >10R500:229.0:
)";
// RCD at 1 × IΔn: the voltages, but never the trip.
constexpr const char* kRcdSilent = R"(
on >01S21*
  delay 100
  reply >10R200:228:
  reply >10R201:231:
)";

struct SilentBoardCase {
  const char* name;
  const char* scenario;   // sim/board/scenarios, without ".scenario"; null: `rules`
  int page;
  const char* setup;      // an SQL statement run before the program starts, or null
  const char* startFrame;
  bool holdToRun;         // HV: the probe question, READY, then START held
  const char* reading;    // the result box's text while the reading stands
  const char* warning;    // the page's text for a board that does not answer
  const char* saveAnswer; // what SAVE answers afterwards; null: the page takes no key
  const char* rules = nullptr;
  bool answerYes = false;           // START asks a question first, answered YES
  const char* stopFrame = nullptr;  // the user stops the run: START until the board gets it
  // What the page shows once the board has been silent for longer than a
  // no-answer period, before the user stops the run.
  const char* silentElement = nullptr;
  const char* silentShows = nullptr;
  // Where `reading` shows.
  const char* readingElement = "rezultat.textBlock";
};

class KalvorSilentBoardTest : public BoardPageTest, public testing::WithParamInterface<SilentBoardCase> {
 protected:
  bool SilentBoardTabsEnabled() { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }
  std::vector<std::string> SilentBoardVerdictIcons() {
    std::vector<std::string> shown;
    for (const char* group : {"statusicon.", "resulticon."}) {
      for (const char* icon : {"OK", "OKS", "NOTOK", "NOTOKS"}) {
        if (!Line(std::string(group) + icon).empty()) shown.push_back(std::string(group) + icon);
      }
    }
    return shown;
  }
  void SilentBoardStartRun(const SilentBoardCase& c) {
    if (c.answerYes) {
      EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
          << "START never asked its question";
      Do("click MessageYes");
      WaitReceived(c.startFrame);
      return;
    }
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
  ASSERT_NO_FATAL_FAILURE(StartOnPage(c.page, c.scenario ? ScenarioRules(c.scenario) : c.rules, setup));
  ASSERT_NO_FATAL_FAILURE(SilentBoardStartRun(c));
  WaitShows(c.readingElement, std::string("\"") + c.reading + "\"");
  const std::size_t good = CountDebug(kGoodSoundAsked), key = CountDebug(kKeySoundAsked);
  // A refusal's or a warning's error sound asks for the bad-result sound
  // too; a verdict's comes without the error's line before it.
  const auto verdictBad = [&] {
    return CountDebug(kBadSoundAsked) - CountDebug(std::string("PlayError_\n") + kBadSoundAsked);
  };
  const std::size_t bad = verdictBad();
  if (c.stopFrame) {
    // A run that does not poll its board ends only by its stop, here well
    // after a no-answer period.
    if (c.silentElement) WaitShows(c.silentElement, c.silentShows);
    const int stops = CountReceived(c.stopFrame);
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(c.stopFrame) > stops; }, 8000))
        << "START never ended the run with " << c.stopFrame;
  }
  // The manual run waits for the no-answer check (4 s), a timed one for its
  // time and the stop's unanswered tries (2.4 s).
  if (c.warning) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows(c.warning); }, 20000))
        << "the silent board was never reported";
    ASSERT_NO_FATAL_FAILURE(Snap(std::string("silent-board-") + c.name));
  }
  if (c.saveAnswer && !c.rules) {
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
  EXPECT_EQ(verdictBad(), bad) << "the reading from before the silence failed";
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
                        "DANGER: high voltage fault. Test stopped.", nullptr},
        // The functions without a no-answer code of their own: the run's read
        // requests go unanswered, or the result that ends it never comes.
        SilentBoardCase{"Insulation500VManual", nullptr, 3, nullptr, ">01S420::252", false, "200",
                        "The measurement board does not answer.", "No stored measurements.", kInsulationSilent},
        SilentBoardCase{"PowerManual", nullptr, 5, nullptr, ">01S802::000", false, "5.0",
                        "The measurement board does not answer.", "No stored measurements.", kPowerSilent, true},
        SilentBoardCase{"LeakageSocket", nullptr, 11, "UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77",
                        ">01S803::001", false, "2.00", "The measurement board does not answer.",
                        "No stored measurements.", kLeakageSilent, true},
        SilentBoardCase{"Clamp", nullptr, 6, nullptr, ">01S900::255", false, "2.0",
                        "The measurement board does not answer.", "No stored measurements.", kClampSilent},
        SilentBoardCase{"EarthResistance30mA", nullptr, 10, nullptr, ">01S502:30:096", false, "20.0",
                        "The measurement board does not answer.", "No stored measurements.", kEarthSilent, false,
                        ">01E500::237", "progressBar_Copy", "value 4 "},
        // Stopped as soon as the reading stands: the board had not yet been
        // silent for a no-answer period, and the run ends without a result.
        SilentBoardCase{"LoopStoppedAtOnce", nullptr, 9, nullptr, ">01S500::251", false, "229", nullptr,
                        "No stored measurements.", kLoopSilent, false, ">01E500::237", nullptr, nullptr,
                        "UlnResult"},
        SilentBoardCase{"RcdStoppedAtOnce", nullptr, 8, nullptr, ">01S210:30:092", false, "231", nullptr,
                        "No stored measurements.", kRcdSilent, false, ">01E200::234", nullptr, nullptr,
                        "ReResult"}),
    [](const testing::TestParamInfo<SilentBoardCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

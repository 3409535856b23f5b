// The RCD test of the real Kalvor program on its start page 8, driven through
// the panel with the board simulator on COM1: the board readout while idle,
// a single test with its verdict, the save, a whole AUTO sequence and the
// refusals of START while the board reports no supply. One picture of the
// page with a result is kept in the device root (rcd-result.png).
#include <functional>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorRcdTest : public BoardPageTest {
 protected:
  // The program on a device whose start page is the RCD page, with the
  // customer to save under; `statements` change the database before the
  // second start and the board answers by `rules` first.
  void StartOnRcdPage(const std::vector<std::string>& statements = {}, const std::string& rules = "") {
    ASSERT_NO_FATAL_FAILURE(StartOnPage(8, rules, statements));
  }

  // The lines the board received from `from` on that start with `prefix`.
  std::vector<std::string> ReceivedStarting(const std::vector<std::string>& prefixes, std::size_t from = 0) {
    std::vector<std::string> out;
    for (const std::string& line : ReceivedSince(from)) {
      for (const std::string& p : prefixes) {
        if (line.rfind(p, 0) == 0) out.push_back(line);
      }
    }
    return out;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  bool PressUntil(const std::string& key, const std::function<bool()>& done, int waitMs = 4000) {
    return kalvor_.PressKeyUntil(key, done, waitMs);
  }
  void WaitForReady() {
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"READY\""); }, 15000))
        << "READY never showed; screen line: " << Line("ReadyText");
  }
  void Save(const std::string& table) {
    ASSERT_NO_FATAL_FAILURE(SaveInto(table));
    WaitBlob("100");
  }
};

TEST_F(KalvorRcdTest, ReadoutThenASingleTestWithItsVerdictAPictureAndTheSave) {
  StartOnRcdPage();
  // Showing the page ends any function, then starts the readout.
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S299::010") > 0; }, 10000))
      << "the readout frame never came";
  const auto opening = ReceivedStarting({">01E299", ">01S299"});
  ASSERT_GE(opening.size(), 2u);
  EXPECT_EQ(opening[0], ">01E299::252");
  EXPECT_EQ(opening[1], ">01S299::010");
  WaitForReady();
  WaitShows("ReResult", "\"230\"");
  WaitShows("UcResult", "\"229\"");

  const std::size_t before = board_->Received().size();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(">01S210:30:092") > 0; }, 8000))
      << "START never sent the start frame";
  // The contact-voltage page holds the factory choice, 50 V (SettingID 53 = 1).
  EXPECT_EQ(ReceivedStarting({">01P", ">01S2"}, before),
            (std::vector<std::string>{">01P252::252", ">01S210:30:092"}))
      << "the contact-voltage and polarity frame comes before the start";
  WaitShows("rezultat.textBlock", "\"25\"");
  WaitShows("statusicon.OK", "Image");
  WaitShows("RCDunitText", "\"ms\"");

  Snap("rcd-result");

  Save("RCDResults");
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || VISTORN_CODE || '|' || MEAS_PASSED "
                  "FROM Measurement"),
            "7|8|41|1");
  EXPECT_EQ(Query("SELECT Result_ID || '|' || MODE || '|' || Type || '|' || IDELN || '|' || Result_ID_TEXT || '|' "
                  "|| RCD_RESULT_STATE || '|' || Polarity_TEXT FROM RCDResults"),
            "25.0|1|0|1|25 ms|1|POS");
}

TEST_F(KalvorRcdTest, TheAutoSequenceRunsSixTestsAndPasses) {
  StartOnRcdPage({"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                  "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9"});
  WaitForReady();
  const std::size_t before = board_->Received().size();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(">01S201:30:092") > 0; }, 8000))
      << "START never began the AUTO sequence; the board received:\n" << Joined(board_->Received())
      << "screen:\n" << Joined(Panel("show"));
  WaitShows("rezultat.textBlock", "\"PASS\"", 30000);
  WaitShows("statusicon.OK", "Image");
  EXPECT_EQ(ReceivedStarting({">01P", ">01S2"}, before),
            (std::vector<std::string>{">01P252::252", ">01S201:30:092", ">01P253::253", ">01S201:30:092",
                                      ">01P252::252", ">01S211:30:093", ">01P253::253", ">01S211:30:093",
                                      ">01P252::252", ">01S231:30:095", ">01P253::253", ">01S231:30:095"}));
  Save("RCDResults");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "46");
  EXPECT_EQ(Query("SELECT MODE || '|' || Result_RE || '|' || Result_IDELN || '|' || Result_tKIDELN || '|' || "
                  "Polarity_TEXT FROM RCDResults"),
            "5|-1.0|25.0|18.0|");
}

TEST_F(KalvorRcdTest, StartIsRefusedWithoutTheReadyStatusAndAfterTheSupplyFault) {
  // The readout is never answered with the ready status.
  StartOnRcdPage({}, "on >01S299::010\n  delay 1\n");
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S299::010") > 0; }, 10000));
  EXPECT_TRUE(PressUntil("START", [&] { return MessageShows("Supply not detected. Check the connection."); }))
      << "the refusal 225 never showed";
  EXPECT_EQ(CountReceived(">01P252::252"), 0) << "nothing was started";
}

TEST_F(KalvorRcdTest, ASupplyFaultShowsReadyInRedAndRefusesWithItsOwnText) {
  StartOnRcdPage({}, "on >01S299::010\n  delay 20\n  reply >10K209::\n");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("ReadyText", "\"NOT READY\""); }, 15000))
      << "the supply fault never showed";
  EXPECT_TRUE(PressUntil("START", [&] { return MessageShows("Supply fault. Check the mains."); }))
      << "the refusal 315 never showed";
  EXPECT_EQ(CountReceived(">01P252::252"), 0);
}

// At half IΔn the board's "no trip" (R204) is the pass: the page shows it,
// stores it and sounds it as one. It sounded as a fail (the bad-result sound
// only) while the page showed and stored the pass.
TEST_F(KalvorRcdTest, HalfIdnNoTripSoundsAsThePassItShowsAndStores) {
  StartOnRcdPage({"UPDATE Settings SET SettingValue = '2' WHERE SettingID = 10"},
                 "once >01S200:30:091\n  delay 200\n  reply >10R204:1000:\n");
  WaitForReady();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(">01S200:30:091") > 0; }, 8000))
      << "START never sent the start frame";
  WaitShows("rezultat.textBlock", "\">1000\"");
  WaitShows("statusicon.OK", "Image");
  // The save comes after the verdict's sounds were asked for.
  Save("RCDResults");
  EXPECT_EQ(Query("SELECT MEAS_PASSED FROM Measurement"), "1");
  EXPECT_EQ(CountDebugAfterSent(">01S200:30:091", kBadSoundAsked), 0u) << "the pass sounded as a fail";
  EXPECT_GT(CountDebugAfterSent(">01S200:30:091", kGoodSoundAsked), 0u) << "the pass never sounded";
}

struct ModeCase {
  const char* name;
  int mode;
  const char* frame;
  const char* shown;
  const char* unit;
};

class KalvorRcdModeTest : public KalvorRcdTest, public testing::WithParamInterface<ModeCase> {};

// Type 0 (AC, general) at 30 mA in each single-test mode against the default
// board: every result passes.
TEST_P(KalvorRcdModeTest, EachModeRunsOnceWithItsVerdict) {
  const ModeCase& c = GetParam();
  StartOnRcdPage({"UPDATE Settings SET SettingValue = '" + std::to_string(c.mode) + "' WHERE SettingID = 10"});
  WaitForReady();
  ASSERT_TRUE(PressUntil("START", [&] { return CountReceived(c.frame) > 0; }, 8000)) << "START never sent " << c.frame;
  WaitShows("rezultat.textBlock", std::string("\"") + c.shown + "\"");
  WaitShows("RCDunitText", std::string("\"") + c.unit + "\"");
  WaitShows("statusicon.OK", "Image");
}

INSTANTIATE_TEST_SUITE_P(Modes, KalvorRcdModeTest,
                         testing::Values(ModeCase{"TwiceIdn", 0, ">01S220:30:093", "21", "ms"},
                                         ModeCase{"HalfIdn", 2, ">01S200:30:091", ">1000", "ms"},
                                         ModeCase{"FiveTimesIdn", 3, ">01S230:30:094", "18", "ms"},
                                         ModeCase{"Ramp", 4, ">01S240:30:095", "22.5", "mA"}),
                         [](const testing::TestParamInfo<ModeCase>& i) { return i.param.name; });

}  // namespace
}  // namespace system_test

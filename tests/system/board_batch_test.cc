// A board status line and the result lines after it, sent in one piece: the
// real Kalvor program through the panel with the board simulator on COM1.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorBoardBatchTest : public BoardPageTest {
 protected:
  void Start(const std::string& rules, const std::vector<std::string>& statements = {}) {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(statements, rules));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }
  // The status image of the page's "statusicon", "" for none.
  std::string ShownIcon() {
    std::string shown;
    for (const char* icon : {"OK", "OKS", "NOTOK", "NOTOKS"}) {
      if (!Line(std::string("statusicon.") + icon).empty()) shown += icon;
    }
    return shown;
  }
};

TEST_F(KalvorBoardBatchTest, PowerRunsFromAStartAndFirstSetSentTogether) {
  // The power run's K803 and its first set in one piece lost the set: the
  // read requests never started and the run only ended at its timeout.
  // The limit (2 kVA) lies above the board's sets of about 1.5 kVA: a pass.
  ASSERT_NO_FATAL_FAILURE(Start(
      "on >01S802::000\n  state POWER\n  delay 50\n"
      "  send >10K803::000\\r\\n>10R800:1500.0:000\\r\\n>10R801:1400.0:000\\r\\n>10R802:0.93:000\\r\\n"
      ">10R803:230.0:000\\r\\n>10R804:6.5:000\\r\\n>10R805:0.0008:000\\r\\n\n",
      {"UPDATE StandardLimits SET LimitValue = 2000.0 WHERE MenuID = 5"}));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonP_U_Isoc", 5));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
      << "START never asked";
  Do("click MessageYes");
  WaitReceived(">01S802::000");
  WaitShows("rezultat.textBlock", "\"1.50\"");
  WaitReceived(">01R800::253");
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= 3; }, 5000))
      << "STOP never ended the run";
  WaitShows("MaxInidicator", "-MAX-");
  WaitShows("rezultat.textBlock", "\"1.51\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return ShownIcon() == "OK"; }, 8000))
      << "the page shows the status image \"" << ShownIcon() << "\" after the run, not \"OK\"";
}

TEST_F(KalvorBoardBatchTest, ResidualVoltageShowsTheResultsSentWithTheMeasuringStatus) {
  // K603 and the results after it in one piece lost the results: no
  // residual voltage, no verdict, and the measurement was never armed again.
  ASSERT_NO_FATAL_FAILURE(Start(
      "once >01S60*\n  delay 50\n  reply >10K600::\n  delay 300\n"
      "  send >10K603::000\\r\\n>10R600:231:000\\r\\n>10R601:215:000\\r\\n>10R604:31:000\\r\\n"
      ">10R605::000\\r\\n>10R602::000\\r\\n\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonUresTres", 7));
  WaitReceived(">01S600::252");
  WaitShows("rezultat.textBlock", "\"31\"");
  WaitShows("uInputResult", "\"231\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return ShownIcon() == "OK"; }, 8000))
      << "the page shows the status image \"" << ShownIcon() << "\", not \"OK\"";
  WaitForSoundAsked(kGoodSoundAsked, goodAskedAtStart_);
  WaitReceived(">01S600::252", 2);  // the run is over: armed again
}

}  // namespace
}  // namespace system_test

// The earth resistance and power pages of the real Kalvor program, driven
// through the panel with the board simulator on COM1: the frames on the
// line, the values and verdicts on the screen, the stored rows, and a
// picture of each page with a result.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorRaPowerTest : public BoardPageTest {
 protected:
  void SaveUntil(const std::string& countQuery) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
        << "SAVE never opened the save page";
    bool stored = false;
    for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
      Panel("key SAVE");
      stored = testing_support::WaitFor([&] { return Query(countQuery) == "1"; }, 8000);
    }
    ASSERT_TRUE(stored) << "the result was never stored";
  }

  void ShowFunction(const std::string& button, int page, bool secondMenuPage) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonRpe4Wire").empty(); }, 3000, 5))
        << "the function menu never came up";
    if (secondMenuPage) Panel("click GoToScren_2");
    ASSERT_EQ(Panel("click " + button).back(), "ok") << button;
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 5000))
        << "page " << page << " never came up";
  }
};

TEST_F(KalvorRaPowerTest, EarthResistanceRunFromReadyToTheStoredResult) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  const std::size_t before = board_->Received().size();
  ShowFunction("ButtonRA", 10, false);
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

  ASSERT_NO_FATAL_FAILURE(SaveUntil("SELECT COUNT(*) FROM RAResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || ULN_TEXT || '|' || nominalCurrent || '|' || "
                  "nominalCurrent_TEXT || '|' || ifnull(Mode, 'NULL') FROM RAResults"),
            "12.3 _|0.4 V|1|30 mA|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "80");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "80");
}

TEST_F(KalvorRaPowerTest, StartBeforeTheBoardIsReadyIsRefused) {
  // The board never reports ready.
  Start("on >01S592::006\n  delay 1\n");
  ShowFunction("ButtonRA", 10, false);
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
  ShowFunction("ButtonP_U_Isoc", 5, false);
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

  ASSERT_NO_FATAL_FAILURE(SaveUntil("SELECT COUNT(*) FROM POWERResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || round(VA_MAX) || '|' || POLARITY || '|' || "
                  "ifnull(TIMER_VALUE_TEXT, 'NULL') FROM POWERResults"),
            "1.51 kVA|1512.0|0|NULL");
  EXPECT_EQ(Query("SELECT VISTORN_CODE FROM Measurement"), "181");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "301");
}

}  // namespace
}  // namespace system_test

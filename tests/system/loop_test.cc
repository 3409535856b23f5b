// The loop page of the real Kalvor program, driven through the panel with
// the board simulator on COM1 and the loop adapter simulator on COM6: the
// frames on both lines, the values and verdicts on the screen, the stored
// rows, and a picture of the page with a result.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/loop/loop_adapter_sim.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class KalvorLoopTest : public BoardPageTest {
 protected:
  void StopOtherPeers() override {
    if (adapter_) adapter_->Stop();
  }

  void ShowLoopPage() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonZLineLopp").empty(); }, 3000, 5))
        << "the function menu never came up";
    ASSERT_EQ(Panel("click ButtonZLineLopp").back(), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 5000))
        << "page 9 never came up";
  }

  std::unique_ptr<sim::loop::LoopAdapterSim> adapter_;
};

TEST_F(KalvorLoopTest, BoardRunFromReadyToTheStoredResult) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  const std::size_t before = board_->Received().size();
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_TRUE(board_->WaitForLine(">01S590::004", 5000)) << "showing page 9 never entered the L-N sub-mode";
  const auto shown = ReceivedSince(before);
  const auto end = std::find(shown.begin(), shown.end(), ">01E599::255");
  ASSERT_NE(end, shown.end()) << "the sub-mode was not ended first";
  ASSERT_NE(end + 1, shown.end());
  EXPECT_EQ(*(end + 1), ">01S590::004");
  WaitShows("ReadyText", "\"READY\"");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R500::250") >= 2; }, 5000))
      << "the idle read requests never went out";
  WaitShows("UlnResult", "\"230\"");

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01S500::251") > 0; }))
      << "START never sent the L-N start";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "the loop value never ended the run";
  WaitShows("IpscResult", "\"442\"");
  // After a normal end the result stays: no read request until EXIT.
  const int reads = CountReceived(">01R500::250");
  ASSERT_NO_FATAL_FAILURE(Snap("loop-result"));
  EXPECT_EQ(CountReceived(">01R500::250"), reads) << "a read request went out after the run";

  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
      << "SAVE never opened the save page";
  bool stored = false;
  for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
    Panel("key SAVE");
    stored = testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM ZLINEResults") == "1"; }, 8000);
  }
  ASSERT_TRUE(stored) << "the result was never stored";
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || Mode || '|' || ULN_TEXT || '|' || IPSC_TEXT || '|' || "
                  "Limit_Type_TEXT || '|' || ifnull(Length, 'NULL') || '|' || ifnull(Length_Text, 'NULL') "
                  "FROM ZLINEResults"),
            "0.52 _|5|230 V|442 A|STD|NULL|NULL");
  EXPECT_EQ(Query("SELECT length(MEASUREMENT_HEX) FROM Measurement"), "140");
}

TEST_F(KalvorLoopTest, StartBeforeTheBoardIsReadyIsRefused) {
  // The board never reports ready.
  Start("on >01S590::004\n  delay 1\n");
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_TRUE(board_->WaitForLine(">01S590::004", 5000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return Shows("MessageBox", "\"Supply not detected"); }))
      << "the refusal never showed";
  const auto received = board_->Received();
  EXPECT_TRUE(std::none_of(received.begin(), received.end(),
                           [](const std::string& l) { return l.rfind(">01S500", 0) == 0; }))
      << "nothing is started while the board is not ready";
}

TEST_F(KalvorLoopTest, AdapterRunTakesTheVoltageCycleAndTheAdaptersResult) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ShowLoopPage());
  ASSERT_EQ(Panel("click Mode").back(), "ok");
  ASSERT_EQ(Panel("click TOLVALN").back(), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 16") == "12"; },
                                       5000))
      << "the adapter mode was never stored";
  // The page's loaded mode follows the stored one at the next start (until
  // then the stop routine still ends a board run).
  ASSERT_EQ(kalvor_.Quit(), 0);
  kalvor_ = KalvorProcess(root_);
  kalvor_.Start("Kalvor");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel again";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 9; }, 30000))
      << "the program did not come back on the loop page";
  // The adapter is plugged in while the program runs.
  adapter_ = std::make_unique<sim::loop::LoopAdapterSim>();
  std::string error;
  ASSERT_TRUE(adapter_->Start("COM6", &error)) << error;
  ASSERT_TRUE(adapter_->WaitForRequests(sim::loop::kVoltageRequest, 2, 15000))
      << "the voltage requests never reached the adapter";
  EXPECT_EQ(adapter_->Requests().front(), (std::vector<std::uint8_t>{0x71}));
  EXPECT_EQ(adapter_->ReceivedBytes().substr(0, 6), std::string("\x01\x05\x71\x7F\x0A\x04", 6));
  EXPECT_TRUE(adapter_->WaitForAcks(2, 10000)) << "the program never acknowledged the answers";
  WaitShows("ReadyText", "\"READY\"");
  WaitShows("UlnResult", "\"230\"");

  const std::size_t boardBefore = board_->Received().size();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return adapter_->CountRequests(sim::loop::kStartCommand) > 0; },
                                    8000))
      << "START never reached the adapter";
  WaitShows("rezultat.textBlock", "\"0.52\"");
  for (const std::string& l : ReceivedSince(boardBefore)) {
    EXPECT_TRUE(l.rfind(">01S50", 0) != 0 && l != ">01E500::237") << "the board got " << l;
  }
  ASSERT_NO_FATAL_FAILURE(Snap("loop-adapter-result"));
}

}  // namespace
}  // namespace system_test

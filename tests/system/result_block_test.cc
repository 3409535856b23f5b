// The board's last result lines of a run in one read: the page shows the
// result, its verdict and the value that ends the run, as it does when the
// lines come one by one. Driven through the panel of the real Kalvor program
// with the board simulator on COM1.
#include <string>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class ResultBlockTest : public BoardPageTest {};

TEST_F(ResultBlockTest, EarthResistanceAndUcInOneReadShowTheResultAndItsVerdict) {
  // The run's last two result lines, R502 and R503, reach the page in one
  // read: the result, its verdict and Uc all stand, as after two reads.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {}, "once >01S502:30:096\n  delay 100\n  send >10R502:12.3:000\\r\\n>10R503:0.4:000\\r\\n\n"));
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
  WaitShows("ReadyText", "\"READY\"");
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
  ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "Uc never ended the run";
  WaitShows("RaUcResult", "\"0.4\"");
  WaitShows("rezultat.textBlock", "\"12.3\"");
  WaitShows("statusicon.OK", "Image");
  ASSERT_NO_FATAL_FAILURE(SaveInto("RAResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || ULN_TEXT FROM RAResults"), "12.3 _|0.4 V");
}

}  // namespace
}  // namespace system_test

// The board's last result lines of a run in one read, or cut by the end of a
// read: the page shows the result, its verdict and the value that ends the
// run, as it does when whole lines come one by one. Driven through the panel of the real Kalvor program
// with the board simulator on COM1.
#include <ostream>
#include <string>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

class ResultBlockTest : public BoardPageTest {
 protected:
  // An earth resistance run on the board's answer `rules` to its start:
  // Uc ends it, and the result, its verdict and Uc all stand.
  void RunEarthResistance(const std::string& rules) {
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer({}, rules));
    ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRA", 10));
    WaitShows("ReadyText", "\"READY\"");
    ASSERT_NO_FATAL_FAILURE(PressStart(">01S502:30:096"));
    ASSERT_TRUE(board_->WaitForLine(">01E500::237", 15000)) << "Uc never ended the run";
    WaitShows("RaUcResult", "\"0.4\"");
    WaitShows("rezultat.textBlock", "\"12.3\"");
    WaitShows("statusicon.OK", "Image");
  }
};

TEST_F(ResultBlockTest, EarthResistanceAndUcInOneReadShowTheResultAndItsVerdict) {
  // The run's last two result lines, R502 and R503, reach the page in one
  // read: the result, its verdict and Uc all stand, as after two reads.
  ASSERT_NO_FATAL_FAILURE(
      RunEarthResistance("once >01S502:30:096\n  delay 100\n  send >10R502:12.3:000\\r\\n>10R503:0.4:000\\r\\n\n"));
  ASSERT_NO_FATAL_FAILURE(SaveInto("RAResults"));
  EXPECT_EQ(Query("SELECT Result_ID_TEXT || '|' || ULN_TEXT FROM RAResults"), "12.3 _|0.4 V");
}

struct CutCase {
  const char* name;
  const char* rules;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ResultCutTest : public ResultBlockTest, public testing::WithParamInterface<CutCase> {};

TEST_P(ResultCutTest, ALineCutByTheEndOfAReadStillReachesThePage) {
  // The program handles what one read of the port brings; a read that ended
  // inside a line lost the line: R502 cut after the line before it left Uc
  // shown, an empty result and no verdict, and R503 cut never ended the run.
  // Each piece the board sends here holds a CR, which wakes the program's
  // read, so the read ends where the piece does. The rest follows at once,
  // as on a line: a piece waits only a short while for its rest, and a
  // loaded machine must not make the rest look late.
  ASSERT_NO_FATAL_FAILURE(RunEarthResistance(GetParam().rules));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ResultCutTest,
    testing::Values(CutCase{"R502AfterR500", "once >01S502:30:096\n  delay 100\n"
                                             "  send >10R500:230.0:000\\r\\n>10R502:12.\n  delay 5\n"
                                             "  send 3:000\\r\\n>10R503:0.4:000\\r\\n\n"},
                    CutCase{"R503AfterR502", "once >01S502:30:096\n  delay 100\n"
                                             "  send >10R502:12.3:000\\r\\n>10R50\n  delay 5\n"
                                             "  send 3:0.4:000\\r\\n\n"}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

// RECALL around auto-test runs, through the panel of the real Kalvor program
// with the board simulator: the built-in customer that holds the open runs
// ("auto") is never the recall customer, and neither it nor its working rows
// are offered on the recall pages.
#include <string>
#include <vector>

#include "tests/system/auto_stored_run.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr int kRecallMenuPage = 17;
constexpr int kRecallCustomerPage = 18;

class KalvorAutoRecallTest : public BoardPageTest {
 protected:
  std::string Screen() {
    std::string all;
    for (const std::string& line : Panel("show")) all += line + "\n";
    return all;
  }
  std::string Recalled() { return Query("SELECT group_concat(Customer_name) FROM Customer WHERE last_recall = 1"); }
  void EnterRun() {
    Do("click EnterAutoTest");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: LINE\""); }, 15000))
        << "ENTER never opened the run's step list; the header shows " << Line("Header");
  }
  void RecallMenu() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == kRecallMenuPage; }, 4000))
        << "RECALL never showed the recall menu; the screen:\n" << Screen();
  }
  // The recall menu's rows, as the screen lists them.
  std::string Rows() {
    std::string rows;
    for (int i = 0; i < 4; ++i) rows += Line("LevelNamesList#" + std::to_string(i)) + "\n";
    return rows;
  }
};

// A run's steps are stored for the built-in customer, which took the recall
// mark, and filing the run did not move it: RECALL after the save opened
// "auto" with an empty list.
TEST_F(KalvorAutoRecallTest, FiledRunMakesItsCustomerTheRecallCustomer) {
  ASSERT_NO_FATAL_FAILURE(StartOnPage(kAutoMenuPage, "", kStoredRun));
  ASSERT_NO_FATAL_FAILURE(EnterRun());
  // The second step is measured in the run and stored for the built-in
  // customer.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 1; }, 4000))
      << "START on the AUTO menu never showed the step's page";
  PressStart(">01S000::246");
  WaitShows("rezultat.textBlock", "\"0.09\"");
  const int ends = CountReceived(">01E000::232");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E000::232") > ends; }, 8000))
      << "START never stopped the manual run";
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = 1") == "3"; }, 20000))
      << "the second step was never stored";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 20000))
      << "the AUTO menu never came back after the step";
  EXPECT_NE(Recalled(), "auto") << "a step stored for the built-in customer made it the recall customer";

  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavePage; }, 4000))
      << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE", [&] { return Query("SELECT AUTO_TEST_SAVED FROM Measurement WHERE Measurement_ID = 100") == "1"; },
      8000))
      << "the run was never filed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 15000))
      << "the AUTO menu never came back after the save";
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Shows("MessageBox", "\"Measurement saved."); }, 10000))
      << "the saving message never went";
  EXPECT_EQ(Recalled(), "ACME");

  ASSERT_NO_FATAL_FAILURE(RecallMenu());
  WaitShows("CustomerName", "\"ACME\"");
  WaitShows("LevelNamesList#0", "LINE001");
}

// A run entered and left without a measurement put its own row, stored for
// the built-in customer, on the recall menu: customer "auto" with a row
// "AUTO TEST" that viewed as a failed run of no steps.
TEST_F(KalvorAutoRecallTest, RunLeftWithoutAMeasurementIsNotOffered) {
  // The test LINE of two RPE 2-wire steps, never run, and one result stored
  // for ACME.
  std::vector<std::string> sql(kStoredRun.begin(), kStoredRun.begin() + 4);
  sql.push_back("INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, Operator_name, "
                "DateTime, Customer_ID, last_save, last_recall, MEAS_PASSED, VISTORN_CODE, SAFETY_HEADER, "
                "MEASUREMENT_HEX) VALUES (50, 1, 1, 'Ann', '2026.11.30 09:00:00 ', 7, 1, 1, 1, 125, zeroblob(300), "
                "zeroblob(100))");
  sql.push_back("INSERT INTO RPE2WIREResults (Measurement_ID, Result_ID, Result_TEXT) VALUES (50, 0.12, '0.12')");
  ASSERT_NO_FATAL_FAILURE(StartOnPage(kAutoMenuPage, "", sql));
  ASSERT_NO_FATAL_FAILURE(EnterRun());
  ASSERT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = -1 AND Measurement_Type = 49"), "1")
      << "ENTER stored no row for the run";

  ASSERT_NO_FATAL_FAILURE(RecallMenu());
  WaitShows("CustomerName", "\"ACME\"");
  WaitShows("LevelNamesList#0", "001");
  EXPECT_EQ(Rows().find("AUTO"), std::string::npos) << "the recall menu lists:\n" << Rows();
  EXPECT_NE(Recalled(), "auto");

  // Before the first customer lies the built-in one: the left arrow of the
  // customer page stops at ACME.
  Do("click CustomerName");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kRecallCustomerPage; }, 8000))
      << "CustomerName never opened the customer page";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Line("LevelNamesList#" + std::to_string(i)).find("\"auto\""), std::string::npos)
        << "the customer page lists the built-in customer";
  }
  const std::size_t refusals = CountDebug("BeepDisabled_");
  Do("click NavBut.LeftNavigation");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug("BeepDisabled_") > refusals; }, 5000))
      << "the left arrow from the first customer was not refused";
  EXPECT_FALSE(Shows("NameTextBox", "\"auto\"")) << Line("NameTextBox");
  EXPECT_NE(Recalled(), "auto");
}

}  // namespace
}  // namespace system_test

// Filing a run of an auto test under a customer, through the panel of the
// real Kalvor program with the board simulator on COM1: SAVE on the AUTO
// menu before a step is measured, the save page in run mode, the run filed
// and its emptied copy shown, a second SAVE, and the database after the
// program has quit and again after a restart.
//
// The device holds, before the program starts, a stored auto test of two
// RPE 2-wire steps and an open run of it with its first step measured, as
// the run stores them.
#include <string>
#include <vector>

#include "tests/system/auto_stored_run.h"
#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr int kSavingAutoMenuPage = 49;
constexpr int kSavingSavePage = 13;

class KalvorAutoSaveTest : public BoardPageTest {
 protected:
  // What a warning shows, the message box's line.
  bool WarningShows(const std::string& text) { return Shows("MessageBox", "\"" + text); }

  // SAVE on the shown page until the warning shows the text.
  void SaveRefused(const std::string& what) {
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return WarningShows("No stored measurements."); }, 4000))
        << what << ": SAVE never answered text 277; the message box shows: " << Line("MessageBox");
    EXPECT_NE(kalvor_.ShownPage(), kSavingSavePage) << what << ": SAVE opened the save page";
  }

  // The database as the filed run leaves it: instance 1 under customer 7
  // with numbers, instance 2 the working copy of the built-in customer.
  void ExpectFiled(const std::string& when) {
    EXPECT_EQ(Query("SELECT group_concat(Measurement_ID || ':' || Customer_ID || ':' || Measurement_Counter || ':' || "
                    "Marker_2_Text || ':' || AUTO_TEST_FINISHED || AUTO_TEST_SAVED, ' ') FROM (SELECT * FROM "
                    "Measurement WHERE AUTO_TEST_ID_INSTANCE = 1 ORDER BY Measurement_ID)"),
              "100:7:1:LINE001:11 101:7:1:LINE001:11")
        << when;
    EXPECT_EQ(Query("SELECT MEAS_PASSED || ' ' || last_recall || ' ' || length(SAFETY_HEADER) || ' ' || "
                    "length(MEASUREMENT_HEX) FROM Measurement WHERE Measurement_ID = 100"),
              "0 1 350 80")
        << when << ": the own row (one of two steps measured)";
    EXPECT_EQ(Query("SELECT autoTest_counter || ' ' || last_counter FROM Customer WHERE Customer_ID = 7"), "2 2")
        << when;
    EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 81"), "2") << when;
    EXPECT_EQ(Query("SELECT group_concat(Measurement_Type || ':' || Customer_ID || ':' || Measurement_Counter || ':' "
                    "|| AUTO_TEST_SAVED, ' ') FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = 2"),
              "49:-1:-1:0")
        << when << ": the emptied copy";
    EXPECT_EQ(Query("SELECT group_concat(ID || ':' || LAST_EDIT, ' ') FROM "
                    "(SELECT * FROM AUTOTESTResults ORDER BY ID)"),
              "1:0 2:1")
        << when;
    EXPECT_EQ(Query("SELECT Measurement_ID FROM AUTOTESTResults WHERE ID = 2"),
              Query("SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = 2"))
        << when;
  }
};

TEST_F(KalvorAutoSaveTest, SaveFilesTheRunAndLeavesAnEmptyCopy) {
  ASSERT_NO_FATAL_FAILURE(StartOnPage(kSavingAutoMenuPage, "", kStoredRun));
  WaitShows("Header", "\"SELECT AUTO TEST\"");

  // The test list: nothing to save yet.
  SaveRefused("test list");

  // ENTER resumes the open run on its step list.
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: LINE\""); }, 15000))
      << "ENTER never opened the run's step list";

  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavingSavePage; }, 4000))
      << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
  WaitShows("LocationName", "caption \"AUTO TEST\"");
  WaitShows("LocationName", "\"LINE001\"");

  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE", [&] { return Query("SELECT AUTO_TEST_SAVED FROM Measurement WHERE Measurement_ID = 100") == "1"; },
      8000))
      << "the run was never filed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kSavingAutoMenuPage; }, 10000))
      << "the AUTO menu never came back after the save";
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Shows("MessageBox", "\"Measurement saved."); }, 10000))
      << "the saving message never went";
  // The working copy's step list: no step has a result.
  WaitShows("ItemIndexSTEP1", "\"01\"");
  EXPECT_TRUE(Shows("ItemResultSTEP1", "\"\"")) << Line("ItemResultSTEP1");
  EXPECT_TRUE(Line("ItemImageSTEP_Ok_1").empty()) << "a verdict image shows: " << Line("ItemImageSTEP_Ok_1");

  SaveRefused("after the save");

  ASSERT_EQ(kalvor_.Quit(), 0);
  ExpectFiled("after quitting");

  kalvor_ = KalvorProcess(root_);
  ASSERT_NO_FATAL_FAILURE(StartKalvor(kSavingAutoMenuPage));
  ExpectFiled("after a restart");
  Do("click EnterAutoTest");
  WaitShows("Header", "\"Running: LINE\"");
  SaveRefused("the resumed copy");
}

}  // namespace
}  // namespace system_test

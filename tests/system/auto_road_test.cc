// The auto-test road end to end on the real Kalvor program with the board
// simulator on COM1, driven through the panel as an operator would: a test
// made on the editing pages, run, named, commented, filed under a customer
// and found again after a restart; and a visual inspection as a step of a
// run.
#include <string>
#include <vector>

#include "tests/system/auto_menu_test.h"

namespace system_test {
namespace {

class KalvorAutoRoadTest : public AutoMenuTest {
 protected:
  void ClickTo(const std::string& element, int page) {
    Do("click " + element);
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 8000))
        << element << " never led to page " << page << "; page " << kalvor_.ShownPage() << " is shown";
  }
  // Letters and blanks typed on the name page's own keyboard.
  void Type(const std::string& text) {
    for (char c : text) {
      Do(c == ' ' ? std::string("click SpaceButton") : "click QWERTYKeyboard.Key" + std::string(1, c));
    }
    WaitShows("TNameTextBox", "\"" + text + "\"");
  }
  // The program started again on the same device root, on whatever page it
  // comes up on.
  void RestartAnywhere() {
    ASSERT_EQ(kalvor_.Quit(), 0);
    kalvor_ = KalvorProcess(root_);
    kalvor_.Start(program_);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() > 0; }, 30000))
        << "the program never showed a page after the restart";
  }
  // The filed run as the database holds it: the run's own row and its two
  // steps under customer 7, numbered in turn, the run's name,
  // the comment on its first step, and its measured values.
  void ExpectFiledRun(const std::string& when) {
    EXPECT_EQ(Query("SELECT group_concat(Measurement_Type || ':' || Customer_ID || ':' || Measurement_Counter || "
                    "':' || Marker_2_Text || ':' || AUTO_TEST_SAVED, ' ') FROM (SELECT * FROM Measurement WHERE "
                    "AUTO_TEST_ID_INSTANCE = " + filed_ + " ORDER BY Measurement_ID)"),
              "49:7:1:PUMP001:1 2:7:1:PUMP001:1 1:7:2:PUMP001:1")
        << when << ": the steps numbered in turn, the run's own row with the first";
    EXPECT_EQ(Query("SELECT NAME || '|' || NAME_AUTO_TEST || '|' || ALL_STEPS_NUM || '|' || CURR_STEP_NUM || '|' || "
                    "(PASS_STEP_NUM + FAIL_STEP_NUM) FROM AUTOTESTResults WHERE ID = " + filed_),
              "NORTH|001 PUMP|2|1|2")
        << when;
    EXPECT_EQ(Query("SELECT m.Comment || '|' || r.Result_TEXT || '|' || r.MODE FROM Measurement m JOIN "
                    "RPE4WIREResults r ON r.Measurement_ID = m.Measurement_ID WHERE m.AUTO_TEST_ID_INSTANCE = " +
                    filed_),
              "AB|0.123 _|1")
        << when << ": the commented 4-wire step";
    EXPECT_EQ(Query("SELECT IFNULL(m.Comment, '') || '|' || r.Result_TEXT || '|' || r.Current FROM Measurement m "
                    "JOIN RPE2WIREResults r ON r.Measurement_ID = m.Measurement_ID WHERE m.AUTO_TEST_ID_INSTANCE = " +
                    filed_),
              "|0.085 _|1")
        << when << ": the 2-wire step";
    EXPECT_EQ(Query("SELECT group_concat(TYPE || ':' || AUTO_TEST_ID, ' ') FROM (SELECT * FROM AUTOStep WHERE TYPE "
                    "IS NOT NULL ORDER BY ID)"),
              "2:1 1:1")
        << when << ": the test's steps";
    EXPECT_EQ(Query("SELECT NAME FROM AUTOTest"), "PUMP") << when;
  }

  std::string filed_;
};

TEST_F(KalvorAutoRoadTest, NewTestIsMadeRunNamedCommentedFiledAndOutlivesARestart) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());

  // MENU, AUTO TEST, CREATE NEW: the test is named on the name page.
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; }, 4000))
      << "MENU never showed the settings menu";
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonAUTOTest", kAutoMenuPage));
  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
  ASSERT_NO_FATAL_FAILURE(Type("PUMP"));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 45));

  // An RPE 4-wire step made timed and an RPE 2-wire step at 25 A, each with
  // its page's own controls, then COMPLETE.
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe4Wire", 2));
  WaitShows("AUTOComplete", "\"DONE\"");
  Do("click RPEMode");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("ModePage").empty(); }, 5000))
      << "the mode tab never showed its buttons";
  Do("click TimerButtonButton.TimerValueButon");
  Do("click RPEMeasurement");
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 45));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe2Wire", 1));
  WaitShows("AUTOComplete", "\"DONE\"");
  Do("click RPECurrent");
  Do("click Rpe2Wire25A");
  Do("click RPEMeasurement");
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 45));
  WaitShows("StepsText", "\"Steps: 2/8\"");
  // The mode and the range the controls chose are the steps' stored ones.
  EXPECT_EQ(Query("SELECT CAST(I_PARAM1_VALUE AS INTEGER) FROM AUTOStep WHERE TYPE = 2"), "1")
      << "the 4-wire step is not timed";
  EXPECT_EQ(Query("SELECT CAST(I_PARAM10_VALUE AS INTEGER) FROM AUTOStep WHERE TYPE = 1"), "1")
      << "the 2-wire step is not at 25 A";

  // Enter on the step selection: the test's steps on the AUTO menu; USE runs
  // it.
  Do("scan 0x5a");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 8000))
      << "Enter never left the step selection";
  WaitShows("Header", "\"Auto test: PUMP\"");
  Do("click Use");
  WaitShows("Header", "\"Running: PUMP\"");

  // The unnamed run USE opened is ended and deleted; NEW on the run list
  // names the next one on the name page.
  Do("click StepExeEnd");
  Answer("End this run?", "MessageNo");
  Answer("Delete this run?", "MessageYes");
  WaitShows("Header", "\"RUNS\"");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults"), "0");
  ASSERT_NO_FATAL_FAILURE(ClickTo("NewAutoTestInstance", 42));
  ASSERT_NO_FATAL_FAILURE(Type("NORTH"));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", kAutoMenuPage));
  WaitShows("Header", "\"Running: PUMP\"");
  const std::string instance = Instance();
  ASSERT_EQ(Query("SELECT NAME FROM AUTOTESTResults"), "NORTH");

  // Step 1, timed: it ends by itself and the AUTO menu comes back.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000))
      << "START on the AUTO menu never showed the 4-wire page";
  WaitShows("MeasurementAUTOLabel", "\"AUTO RUN\"");
  PressStart(">01S114::252");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 20000))
      << "the AUTO menu never came back after the 4-wire step";
  WaitShows("ItemResultSTEP1", "0.123");
  // Step 2, manual at 25 A: START ends it.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 1; }, 4000))
      << "START on the AUTO menu never showed the 2-wire page";
  PressStart(">01S010::247");
  WaitShows("rezultat.textBlock", "0.");
  const int ends = CountReceived(">01E000::232");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E000::232") > ends; }, 4000))
      << "START never stopped the 2-wire run";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 20000))
      << "the AUTO menu never came back after the 2-wire step";
  WaitShows("ItemResultSTEP2", "0.085");
  EXPECT_EQ(Query("SELECT group_concat(Measurement_Type || ':' || Customer_ID || ':' || AUTO_TEST_ID_INSTANCE, ' ') "
                  "FROM (SELECT * FROM Measurement ORDER BY Measurement_ID)"),
            "49:-1:" + instance + " 2:-1:" + instance + " 1:-1:" + instance);
  EXPECT_EQ(Query("SELECT CURR_STEP_NUM || '|' || (PASS_STEP_NUM + FAIL_STEP_NUM) FROM AUTOTESTResults"), "1|2")
      << "the step to run next stays on the last one; both steps are judged";

  // COMMENT on the first, measured step.
  Do("click ItemButtonSTEP1");
  WaitShows("Description", "\"1 / 2 \"");
  ASSERT_NO_FATAL_FAILURE(ClickTo("StepExeAddComment", 42));
  ASSERT_NO_FATAL_FAILURE(Type("AB"));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", kAutoMenuPage));
  EXPECT_EQ(Query("SELECT Comment FROM Measurement WHERE Measurement_Type = 2"), "AB");

  // SAVE: the save page for the run, SAVE there files it under ACME.
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavePage; }, 4000))
      << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
  WaitShows("LocationName", "caption \"AUTO TEST\"");
  WaitShows("LocationName", "\"PUMP001\"");
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE", [&] { return Query("SELECT AUTO_TEST_SAVED FROM Measurement WHERE Measurement_Type = 49 AND "
                                 "AUTO_TEST_ID_INSTANCE = " + instance) == "1"; },
      8000))
      << "the run was never filed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 10000))
      << "the AUTO menu never came back after the save";
  filed_ = instance;

  ASSERT_NO_FATAL_FAILURE(RestartAnywhere());
  ExpectFiledRun("after a restart");

  // The test and its steps on the AUTO menu's editing list ...
  if (kalvor_.ShownPage() == kAutoMenuPage) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() != kAutoMenuPage; }, 4000));
  }
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; }, 4000))
      << "MENU never showed the settings menu";
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonAUTOTest", kAutoMenuPage));
  WaitShows("ItemMainLeftTEST1", "\"PUMP\"");
  Do("click AutoViewEdit");
  WaitShows("Header", "\"Auto test: PUMP\"");
  EXPECT_TRUE(Shows("ItemMainSTEP1", "RPE 4")) << Line("ItemMainSTEP1");
  EXPECT_TRUE(Shows("ItemMainSTEP2", "RPE 2")) << Line("ItemMainSTEP2");
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Shows("Header", "\"AUTO TESTS\""); }, 4000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 24; }, 4000));

  // ... and in the run mode, where ENTER resumes the emptied working copy,
  // not the filed run.
  ASSERT_NO_FATAL_FAILURE(OpenRunMode());
  WaitShows("ItemMainLeftTEST1", "\"PUMP\"");
  Do("click EnterAutoTest");
  WaitShows("Header", "\"Running: PUMP\"");
  WaitShows("ItemIndexSTEP1", "\"01\"");
  EXPECT_TRUE(Shows("ItemResultSTEP1", "\"\"")) << Line("ItemResultSTEP1");
  EXPECT_TRUE(Line("ItemImageSTEP_Ok_1").empty()) << Line("ItemImageSTEP_Ok_1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults WHERE ID != " + filed_ + " AND LAST_EDIT = 1 AND "
                  "CURR_STEP_NUM = 0"),
            "1");
  ASSERT_EQ(kalvor_.Quit(), 0);
  ExpectFiledRun("after quitting again");
}

TEST_F(KalvorAutoRoadTest, VisualInspectionRunsAsAStepAndIsStoredLinkedToTheRun) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({StepRow(51, 50, 5, {}),
                                             "UPDATE AUTOStep SET F_PARAM1_NAME = 'LID 7' WHERE ID = 51",
                                             AutoTestRow(5, "LOOK", {51})}));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  ASSERT_NO_FATAL_FAILURE(OpenRunMode());
  Do("click EnterAutoTest");
  WaitShows("Header", "\"Running: LOOK\"");
  const std::string instance = Instance();

  // START on page 50 is PASS, then the same step again with FAIL: each
  // verdict is the step's stored result, the second replacing the first.
  struct Verdict {
    const char* act;
    const char* image;   // the step row's verdict image
    const char* passed;  // MEAS_PASSED and RESULT_1
    const char* counts;  // the step to run next stays on the one, last step
  };
  const Verdict verdicts[] = {{"key START", "ItemImageSTEP_Ok_1", "1|1", "0|1|0"},
                              {"click FailTab", "ItemImageSTEP_notOk_1", "0|0", "0|0|1"}};
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.act);
    // START on the AUTO menu runs the step on page 50: the stored part name,
    // the run's label, and nothing for the board.
    const std::size_t boardLines = board_->Received().size();
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 50; }, 4000))
        << "START on the AUTO menu never showed the visual inspection";
    WaitShows("CheckPartTextBox2", "\"LID 7\"");
    WaitShows("MeasurementAUTOLabel", "\"AUTO RUN\"");
    // A key pressed while the step's page still settles can go unseen: the
    // key again until the AUTO menu is back (the verdict guard takes one).
    const std::string act = v.act;
    if (act.rfind("key ", 0) == 0) {
      ASSERT_TRUE(kalvor_.PressKeyUntil(act.substr(4), [&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 4000))
          << "the verdict never led back to the AUTO menu";
    } else {
      Do(act);
      ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kAutoMenuPage; }, 15000))
          << "the verdict never led back to the AUTO menu";
    }
    EXPECT_EQ(board_->Received().size(), boardLines) << "the board got a frame during the visual step";
    WaitShows(v.image, "Image");
    EXPECT_TRUE(Shows("ItemSubSTEP1", "\"PART: LID 7\"")) << Line("ItemSubSTEP1");
    EXPECT_EQ(Query("SELECT group_concat(m.Customer_ID || '|' || m.Measurement_Counter || '|' || m.AUTO_TEST_ID || "
                    "'|' || m.AUTO_TEST_ID_INSTANCE || '|' || m.AUTO_STEP_ID || '|' || m.MEAS_PASSED || '|' || "
                    "r.RESULT_1 || '|' || r.NAME, ' ') FROM Measurement m JOIN VISUAL_INSPResults r ON "
                    "r.Measurement_ID = m.Measurement_ID WHERE m.Measurement_Type = 50"),
              "-1|-1|5|" + instance + "|51|" + v.passed + "|LID 7");
    EXPECT_EQ(Counts(), v.counts);
  }
}

}  // namespace
}  // namespace system_test

// The visual inspection on the real Kalvor program, driven through the panel
// with the board simulator on COM1: the part name typed on the page's
// keyboard and an external one, PASS, FAIL and START with their sounds, the
// rows a SAVE stores, EXIT, and the viewer on a stored inspection and a
// stored auto-test run.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr int kVisualPage = 50;

class KalvorVisualTest : public BoardPageTest {
 protected:
  // The part-name panel opened and what it holds erased with Backspace.
  void OpenEmptyPanel() {
    Do("click SelectPartTab");
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("SelectPartPage").empty(); }, 5000))
        << "SelectPartTab never opened the part-name panel";
    for (int i = 0; i < 40 && !Shows("TNameTextBox", "\"\""); ++i) Do("scan 102");
    WaitShows("TNameTextBox", "\"\"");
  }
  void WaitForVerdict(const std::string& text) { WaitShows("rezultat.textBlock", "\"" + text + "\"", 5000); }
  bool Checked(const std::string& tab) { return Shows(tab, " checked "); }
  // RECALL on the viewer until its data rows 1-9 are shown.
  void ShowDataRows() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return !Line("MeasurementData.DataName3").empty(); }, 3000))
        << "RECALL never showed the data rows";
  }
};

TEST_F(KalvorVisualTest, NamePassFailSaveAndExitThroughThePanel) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  ASSERT_NO_FATAL_FAILURE(ShowFunction("BootonVisual", kVisualPage, true));
  const std::size_t boardLines = board_->Received().size();
  WaitShows("CheckPartTextBox2", "\"Part name\"");
  EXPECT_TRUE(Checked("Measurement"));
  ASSERT_NO_FATAL_FAILURE(SaveRefused(kVisualPage, "No stored measurements"));

  // The name: the page's keys, then an external keyboard's (scan codes).
  ASSERT_NO_FATAL_FAILURE(OpenEmptyPanel());
  EXPECT_FALSE(Line("QWERTYKeyboard").empty());
  EXPECT_FALSE(Line("cursor").empty());
  Do("click QWERTYKeyboard.KeyL");
  Do("click QWERTYKeyboard.KeyI");
  Do("click QWERTYKeyboard.KeyD");
  Do("scan 0x29 0x16");  // " 1"
  WaitShows("TNameTextBox", "\"LID 1\"");
  // Up to 30 characters; the 31st is refused with the refusal sound.
  for (int i = 0; i < 25; ++i) Do("scan 0x1C");
  const std::string thirty = "LID 1" + std::string(25, 'A');
  WaitShows("TNameTextBox", "\"" + thirty + "\"");
  const std::size_t refusals = CountDebug("BeepDisabled_\n");
  Do("scan 0x1C");
  EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug("BeepDisabled_\n") > refusals; }, 3000))
      << "a 31st character was not refused";
  EXPECT_TRUE(Shows("TNameTextBox", "\"" + thirty + "\""));
  Do("click Enter");
  WaitShows("CheckPartTextBox2", "\"" + thirty + "\"");
  EXPECT_TRUE(Line("SelectPartPage").empty()) << "Enter closes the panel";
  // Enter with the panel closed does nothing.
  Do("scan 90");
  EXPECT_TRUE(Shows("CheckPartTextBox2", "\"" + thirty + "\""));

  // PASS, FAIL and START, each replacing the verdict before it: the verdict
  // text, its look and sound; the clicked tab is deselected again.
  struct Verdict {
    std::string act, text, sound, tab;
    bool pass;
  };
  const Verdict verdicts[] = {{"click PassTab", "PASS", "BeepGoodResult_\n", "PassTab", true},
                              {"click FailTab", "FAIL", "BeepBadResult_\n", "FailTab", false},
                              {"key START", "PASS", "BeepGoodResult_\n", "", true}};
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.act);
    // The sound the page asks for: whether the player then lets it through
    // depends on how long ago the sound before it played (at least 200 ms
    // apart, on the program's timer), which the sound tests cover.
    const std::size_t before = CountDebug(v.sound);
    Do(v.act);
    WaitForVerdict(v.text);
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebug(v.sound) > before; }, 10000))
        << v.sound << " was never asked for";
    EXPECT_EQ(Line("rezultat.GoodResult").empty(), !v.pass) << Line("rezultat.GoodResult");
    if (!v.tab.empty()) { EXPECT_TRUE(Shows(v.tab, " unchecked ")) << Line(v.tab); }
    EXPECT_TRUE(Line("statusicon.OK").empty() && Line("statusicon.NOTOK").empty())
        << "the verdict is the box's, not the status icon's";
  }

  // A new name clears the verdict, and SAVE then has nothing to store.
  ASSERT_NO_FATAL_FAILURE(OpenEmptyPanel());
  Do("scan 0x2D 0x1C 0x43 0x4B 0x52");  // "RAIL" and a key no layout holds
  WaitShows("TNameTextBox", "\"RAIL\"");
  Do("scan 90");  // the external Enter
  WaitShows("CheckPartTextBox2", "\"RAIL\"");
  WaitShows("rezultat.textBlock", "\"\"");
  ASSERT_NO_FATAL_FAILURE(SaveRefused(kVisualPage, "No stored measurements"));

  Do("click FailTab");
  WaitForVerdict("FAIL");
  ASSERT_NO_FATAL_FAILURE(SaveInto("VISUAL_INSPResults"));
  WaitBlob("150");
  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Type || '|' || Marker_2_Text || '|' || Marker_3_Text || "
                  "'|' || VISTORN_CODE || '|' || MEAS_PASSED || '|' || length(SAFETY_HEADER) FROM Measurement"),
            "7|50|HALL 3|PRESS 2|320|0|300");
  EXPECT_EQ(Query("SELECT RESULT_1 || '|' || NAME || '|' || (RESULT_2 IS NULL) || (RESULT_3 IS NULL) || "
                  "(RESULT_F_1 IS NULL) FROM VISUAL_INSPResults"),
            "0|RAIL|111");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kVisualPage; }, 10000))
      << "the save never returned to the page";
  ASSERT_NO_FATAL_FAILURE(SaveRefused(kVisualPage, "Result already saved."));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM VISUAL_INSPResults"), "1");
  EXPECT_EQ(board_->Received().size(), boardLines) << "the board got a frame while the inspection was shown";

  // EXIT with the panel open closes it and selects the Measurement tab; with
  // the panel closed it leaves for the boot screen.
  Do("click SelectPartTab");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("SelectPartPage").empty(); }, 5000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Line("SelectPartPage").empty(); }, 3000))
      << "EXIT never closed the part-name panel";
  EXPECT_EQ(kalvor_.ShownPage(), kVisualPage);
  EXPECT_TRUE(Checked("Measurement"));
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 0; }, 4000))
      << "EXIT never reached the boot screen";
}

// A stored inspection and a stored run of three steps given to the customer,
// written into the database, each opened in the viewer from the recall menu.
TEST_F(KalvorVisualTest, ViewerShowsAStoredInspectionAndARun) {
  const std::string measurement =
      "INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, Operator_name, DateTime, "
      "Customer_ID, last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, MEAS_PASSED, "
      "AUTO_TEST_ID_INSTANCE) VALUES ";
  ASSERT_NO_FATAL_FAILURE(StartOnPage(kVisualPage, "",
      {"UPDATE Customer SET last_recall = 0", "UPDATE Customer SET last_recall = 1 WHERE Customer_ID = 7",
       measurement + "(20, 5, 50, 'ANNA', '2024.03.07 09:05:02 ', 7, 0, 1, 'NOTE', 'HALL 3', 'PRESS 2', 0, -1)",
       "INSERT INTO VISUAL_INSPResults (NAME, RESULT_1, Measurement_ID) VALUES ('LID', 0, 20)",
       measurement + "(21, 6, 49, 'ANNA', '2024.03.07 10:00:00 ', 7, 0, 0, '', 'HALL 3', 'PRESS 2', 0, 4)",
       "INSERT INTO AUTOTESTResults (ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, "
       "Measurement_ID, NAME_AUTO_TEST) VALUES (4, 'RUN 1', 3, 3, 2, 1, 21, '003 PUMPS')"}));

  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
      << "RECALL never showed the recall menu";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
      << "RECALL on the recall menu never opened the viewer";
  WaitShows("rezultat.textBlock", "\"FAIL\"");
  EXPECT_TRUE(Line("rezultat.GoodResult").empty()) << "the fail look";
  EXPECT_FALSE(Line("statusicon.NOTOK").empty()) << "the status icon's fail image";
  EXPECT_FALSE(Line("VisualInspHeader").empty());
  EXPECT_TRUE(Shows("RecallResult1Value", "\"\"")) << "result line 1 is empty";
  ASSERT_NO_FATAL_FAILURE(ShowDataRows());
  EXPECT_TRUE(Shows("MeasurementData.DataValue1", "\"VISUAL\""));
  EXPECT_TRUE(Shows("MeasurementData.DataValue2", "\"NOT OK\"")) << Line("MeasurementData.DataValue2");
  EXPECT_TRUE(Shows("MeasurementData.DataValue3", "\"FAIL\"")) << Line("MeasurementData.DataValue3");

  // The run, the newest entry of the recall menu, tapped to be recalled.
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }));
  Do("click LevelNamesList#0");
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT last_recall FROM Measurement WHERE Measurement_ID = 21") == "1"; }, 5000))
      << "the tap never recalled the run";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }));
  WaitShows("rezultat.textBlock", "\"FAIL\"");
  EXPECT_FALSE(Line("statusicon.NOTOK").empty());
  EXPECT_FALSE(Line("AutoTestHeader").empty());
  EXPECT_TRUE(Shows("AUTOTESTTab", " unchecked \"3\" caption \"STEPS\"")) << Line("AUTOTESTTab");
  ASSERT_NO_FATAL_FAILURE(ShowDataRows());
  EXPECT_TRUE(Shows("MeasurementData.DataValue1", "\"AUTO TEST\"")) << Line("MeasurementData.DataValue1");
  EXPECT_TRUE(Shows("MeasurementData.DataValue2", "\"003 PUMPS\"")) << Line("MeasurementData.DataValue2");
  EXPECT_TRUE(Shows("MeasurementData.DataValue3", "\"FAIL\"")) << "no verdict row before the result row";
  EXPECT_TRUE(Shows("MeasurementData.DataValue4", "\"3\""));
  EXPECT_TRUE(Shows("MeasurementData.DataValue5", "\"2\""));
  EXPECT_TRUE(Shows("MeasurementData.DataValue6", "\"1\""));
  // Back to the results screen, where the steps tab opens the step list.
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return !Line("AUTOTESTTab").empty(); }, 3000, 5))
      << "RECALL never came back to the results screen";
  Do("click AUTOTESTTab");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 17; }, 5000))
      << "the steps tab never opened the run's step list";
}

}  // namespace
}  // namespace system_test

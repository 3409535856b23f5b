// Running stored auto tests in the real Kalvor program, driven through the
// panel with the board simulator on COM1: the run mode's test list, a run
// created and resumed, its RPE steps measured on their page and stored
// linked to the run with its counts, the questions of the run, the way back
// out, the start into the AUTO menu and the faults on the way.
//
// The tests are stored as SQL rows in the step store's layout before the
// program starts: RPE 4-wire steps timed at 3 s against the standard limit.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/system/auto_menu_test.h"

namespace system_test {
namespace {

// An RPE 4-wire step of test `test`: timed (MODE 1) for 3 s on the first
// timer preset, standard limit (LimitMode 2) of 0.300 ohm on the first limit
// preset.
std::string TimedRpe4Step(int id, int test) {
  return "INSERT INTO AUTOStep (ID, TYPE, I_PARAM1_NAME, I_PARAM1_VALUE, I_PARAM2_NAME, I_PARAM2_VALUE, "
         "I_PARAM3_NAME, I_PARAM3_VALUE, I_PARAM4_NAME, I_PARAM4_VALUE, F_PARAM1_NAME, F_PARAM1_VALUE, "
         "I_PARAM5_NAME, I_PARAM5_VALUE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (" +
         std::to_string(id) +
         ", 2, 'MODE', 1, 'TIMER VALUE', 3, 'TIMER Butt', 0, 'LimitMode', 2, 'LIMIT', 0.300000, "
         "'LIMIT BUTTON', 0, " +
         std::to_string(test) + ", 0, -999)";
}

// An open run of test 1 as the program stores one: its own Measurement row of
// type 49 for the built-in customer and its AUTOTESTResults row.
std::vector<std::string> OpenRun(int measurementId, int instance, const std::string& name) {
  const std::string m = std::to_string(measurementId), i = std::to_string(instance);
  return {"INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
          "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID) VALUES (" + m + ", -1, 49, -1, 1, " + i + ", -1)",
          "INSERT INTO AUTOTESTResults (ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, "
          "Measurement_ID, LAST_EDIT, NAME_AUTO_TEST) VALUES (" + i + ", '" + name + "', 2, 0, 0, 0, " + m +
              ", 0, 'ALPHA')"};
}

class KalvorAutoRunTest : public AutoMenuTest {
 protected:
  // Test 1 "ALPHA" with two timed RPE 4-wire steps (11, 12) and test 2
  // "EMPTY" without steps, then `more`.
  void StartWithTests(const std::string& rules = "", std::vector<std::string> more = {}) {
    std::vector<std::string> sql = {TimedRpe4Step(11, 1), TimedRpe4Step(12, 1), AutoTestRow(1, "ALPHA", {11, 12}),
                                    AutoTestRow(2, "EMPTY", {})};
    sql.insert(sql.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(StartWithCustomer(sql, rules));
    ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  }
  void Enter() {
    Do("click EnterAutoTest");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: ALPHA\""); },
                                         5000))
        << "ENTER never opened the run's steps; the header shows " << Line("Header");
  }
  // START on the AUTO menu (the step's page comes up), START there; the
  // measurement runs and its result is stored. Returns the lines the board
  // got from that START on.
  std::vector<std::string> RunStep() {
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000))
        << "START on the AUTO menu never showed the step's page";
    const std::size_t from = board_->Received().size();
    PressStart(">01S114::252");
    EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
        << "the AUTO menu never came back after the step";
    return ReceivedSince(from);
  }
};

TEST_F(KalvorAutoRunTest, RunModeListsTheTestsWithStepsAndEnterCreatesARun) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests());
  OpenRunMode();
  WaitShows("Header", "\"SELECT AUTO TEST\"");
  EXPECT_TRUE(Shows("ItemIndexTEST1", "\"001\""));
  EXPECT_TRUE(Shows("ItemMainLeftTEST1", "\"ALPHA\""));
  EXPECT_TRUE(Shows("ItemMainRightTEST1", "\"0 /2\""));
  EXPECT_EQ(Line("ItemGridTEST2"), "") << "a test without steps is not listed";
  EXPECT_TRUE(Shows("Description", "\"1 / 1 \""));

  Enter();
  EXPECT_TRUE(Shows("Header", "\"Running: ALPHA\"")) << Line("Header");
  EXPECT_EQ(Query("SELECT Measurement_Type || '|' || Customer_ID || '|' || Measurement_Counter || '|' || AUTO_TEST_ID "
                  "|| '|' || AUTO_TEST_ID_INSTANCE FROM Measurement"),
            "49|-1|-1|1|" + Instance());
  EXPECT_EQ(Query("SELECT NAME || '|' || NAME_AUTO_TEST || '|' || ALL_STEPS_NUM || '|' || CURR_STEP_NUM || '|' || "
                  "PASS_STEP_NUM || '|' || FAIL_STEP_NUM || '|' || LAST_EDIT FROM AUTOTESTResults"),
            "|ALPHA|2|0|0|0|1");
  EXPECT_TRUE(Shows("ItemMainSTEP1", "RPE 4")) << Line("ItemMainSTEP1");
  EXPECT_TRUE(Shows("ItemMainSTEP2", "RPE 4")) << Line("ItemMainSTEP2");

  // EXIT goes back to the test list, and ENTER there resumes the same run.
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Shows("Header", "\"SELECT AUTO TEST\""); }, 3000));
  Enter();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults"), "1") << "ENTER resumed the open run";
  // EXIT twice: the test list, then the function menu with the run mode over.
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Shows("Header", "\"SELECT AUTO TEST\""); }, 3000));
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 0; }, 3000))
      << "EXIT on the test list never showed the function menu";
}

TEST_F(KalvorAutoRunTest, StepsRunOnTheirPageAndAreStoredLinkedToTheRun) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests(ScenarioRules("rpe4-steps-pass-then-fail")));
  OpenRunMode();
  Enter();
  const std::string instance = Instance();

  // The step's page with the step's parameters, its tabs locked.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000));
  WaitShows("MeasurementAUTOLabel", "\"AUTO RUN\"");
  EXPECT_NE(Line("RPEMeasurement").find(" disabled "), std::string::npos) << Line("RPEMeasurement");
  const std::size_t goodBefore = CountDebug(kGoodSoundAsked) + CountDebug(kSaveSoundAsked);
  const std::size_t clicksBefore = CountDebug(kKeySoundAsked);
  const std::size_t from = board_->Received().size();
  PressStart(">01S114::252");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("Saving..."); }, 15000))
      << "the saving message never showed";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
      << "the AUTO menu never came back after the step";

  // One timed measurement's frames, as a single run sends them: its start
  // once, read requests, then its end (the page's own entry and leave frames
  // around them are the page's).
  std::vector<std::string> frames = ReceivedSince(from);
  const auto start = std::find(frames.begin(), frames.end(), ">01S114::252");
  const auto end = std::find(frames.begin(), frames.end(), ">01E100::233");
  ASSERT_TRUE(start != frames.end() && end != frames.end() && start < end) << "no start and end frame in order";
  EXPECT_EQ(std::count(frames.begin(), frames.end(), ">01S114::252"), 1);
  for (auto f = start + 1; f != end; ++f) EXPECT_EQ(*f, ">01R100::246") << "a frame inside the run";

  EXPECT_EQ(Query("SELECT Customer_ID || '|' || Measurement_Counter || '|' || AUTO_TEST_ID || '|' || "
                  "AUTO_TEST_ID_INSTANCE || '|' || AUTO_STEP_ID || '|' || MEAS_PASSED FROM Measurement WHERE "
                  "Measurement_Type = 2"),
            "-1|-1|1|" + instance + "|11|1");
  EXPECT_EQ(Counts(), "1|1|0");
  WaitShows("ItemResultSTEP1", "0.123");
  EXPECT_TRUE(Shows("ItemImageSTEP_Ok_1", "Image"));
  EXPECT_TRUE(Shows("Description", "\"2 / 2 \"")) << "the next step is selected";
  EXPECT_GT(CountDebug(kKeySoundAsked), clicksBefore);
  EXPECT_EQ(CountDebug(kGoodSoundAsked) + CountDebug(kSaveSoundAsked), goodBefore)
      << "a step's save asks for no save sound";
  EXPECT_FALSE(MessageShows("All steps done. Save the auto test."));

  // The second step completes the count: the finish is announced.
  RunStep();
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("All steps done. Save the auto test."); }, 5000))
      << "the finished run was never announced";
  EXPECT_EQ(Counts(), "1|1|1");
  WaitShows("ItemImageSTEP_notOk_2", "Image");

  // The same step again: its measurement is replaced, the finish is not
  // announced a second time.
  ASSERT_TRUE(testing_support::WaitFor([&] { return !MessageShows("All steps done. Save the auto test."); }, 5000));
  RunStep();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 2"), "2");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE AUTO_STEP_ID = 12"), "1");
  EXPECT_EQ(Counts(), "1|1|1");
  EXPECT_FALSE(testing_support::WaitFor([&] { return MessageShows("All steps done. Save the auto test."); }, 2000))
      << "the finish was announced twice for one start";
  EXPECT_EQ(testing_support::Count(kalvor_.DebugLog(), "SaveMeasurement::SaveThread"), 3u)
      << "each step's end handed back once";
}

// The first START pressed as soon as a step's page showed was sometimes not
// taken: the finished run's notice, shown 300 ms after the menu came back,
// lay over the step's page (opened before or after it) and refused START
// until it hid itself. Each round presses once on the AUTO menu and once on
// the step's page, right after each appears; every third round opens the
// page while the notice is up, and a restart of the run arms the next one.
TEST_F(KalvorAutoRunTest, OneStartRightAfterTheStepsPageAppearsStartsTheStep) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests());
  OpenRunMode();
  Enter();
  for (int round = 1; round <= 9; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round % 3 == 0) {
      ASSERT_TRUE(testing_support::WaitFor([&] { return MessageShows("All steps done. Save the auto test."); }, 5000))
          << "the finished run was never announced";
    }
    const int starts = CountReceived(">01S114::252");
    ASSERT_NO_FATAL_FAILURE(Do("key START"));
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 2; }, 5000))
        << "START on the AUTO menu never showed the step's page";
    ASSERT_NO_FATAL_FAILURE(Do("key START"));
    ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S114::252") > starts; }, 5000))
        << "the one START pressed on the step's page never started the step";
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
        << "the AUTO menu never came back after the step";
    if (round % 3 == 0) {
      ASSERT_TRUE(testing_support::WaitFor([&] { return !MessageShows("All steps done."); }, 10000));
      Do("click StepExeBack");
      Answer("Restart the run?", "MessageYes");
      ASSERT_TRUE(testing_support::WaitFor([&] { return Counts() == "0|0|0"; }, 5000)) << Counts();
    }
  }
}

TEST_F(KalvorAutoRunTest, RepeatEmptiesTheRunAndEndThenNoDeletesIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests());
  OpenRunMode();
  Enter();
  const std::string instance = Instance();
  RunStep();
  ASSERT_EQ(Counts(), "1|1|0");

  Do("click StepExeBack");
  Answer("Restart the run?", "MessageYes");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Counts() == "0|0|0"; }, 5000)) << Counts();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 2"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 49"), "1");

  RunStep();
  Do("click StepExeEnd");
  Answer("End this run?", "MessageNo");
  Answer("Delete this run?", "MessageYes");
  WaitShows("Header", "\"RUNS\"");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " + instance), "0");
  EXPECT_TRUE(Shows("AutoExecuteBack", "\"DELETE\""));
  EXPECT_TRUE(Shows("EnterAutoTest", "\"CONTINUE\""));
}

TEST_F(KalvorAutoRunTest, NewWithEightOpenRunsAndCommentWithoutAMeasurementAreRefused) {
  std::vector<std::string> runs;
  for (int i = 1; i <= 9; ++i) {
    for (const std::string& s : OpenRun(100 + i, i, "00" + std::to_string(i))) runs.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(StartWithTests("", runs));
  OpenRunMode();
  Enter();
  EXPECT_EQ(Query("SELECT LAST_EDIT FROM AUTOTESTResults WHERE ID = 9"), "1") << "ENTER resumed the last by NAME";

  Do("click StepExeAddComment");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("No measurement for this step."); }, 5000))
      << "COMMENT without a measurement was not refused";

  // The ninth run deleted: eight stay open, and NEW is refused.
  Do("click StepExeEnd");
  Answer("End this run?", "MessageNo");
  Answer("Delete this run?", "MessageYes");
  WaitShows("Header", "\"RUNS\"");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults"), "8");
  const std::size_t refusals = CountDebug("BeepDisabled_\n");
  Do("click NewAutoTestInstance");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("Too many open runs. Maximum 8"); }, 5000))
      << "NEW with eight open runs was not refused";
  EXPECT_GT(CountDebug("BeepDisabled_\n"), refusals);

  // DELETE on the run list takes the selected run after the question.
  Do("click AutoExecuteBack");
  Answer("Delete this run?", "MessageYes");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM AUTOTESTResults") == "7"; }, 5000));
}

TEST_F(KalvorAutoRunTest, StartOnTheAutoMenuWhenItWasTheLastFunction) {
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {TimedRpe4Step(11, 1), AutoTestRow(1, "ALPHA", {11}), "UPDATE Settings SET SettingValue = '49' WHERE SettingID = 33"},
      "", 49));
  WaitShows("Header", "\"SELECT AUTO TEST\"");
  EXPECT_TRUE(Shows("ItemMainLeftTEST1", "\"ALPHA\""));

  // Without a stored test the start ends on the function menu.
  ASSERT_EQ(kalvor_.Quit(), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/" + Storage() + "/melkaris.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM AUTOTest", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  kalvor_ = KalvorProcess(root_);
  kalvor_.Start(program_);
  ASSERT_TRUE(kalvor_.WaitForPanel());
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Line("ButtonRpe4Wire").empty(); }, 30000))
      << "the program did not come up on the function menu";
  EXPECT_EQ(kalvor_.ShownPage(), 0);
}

TEST_F(KalvorAutoRunTest, RpeVariantsOfBothFunctionsRunAsStepsOfOneTest) {
  // 2-wire at 200 mA, manual, standard limit; 2-wire at 25 A, manual, SET L
  // (10 m of 1.5 mm2 copper); 4-wire manual, SET Z (fuse type B, 16 A, 1.5 mm2).
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {StepRow(31, 1, 3, {{"I_PARAM10", "0"}, {"I_PARAM1", "0"}, {"I_PARAM9", "2"}, {"F_PARAM1", "0.300000"},
                          {"I_PARAM5", "0"}}),
       StepRow(32, 1, 3, {{"I_PARAM10", "1"}, {"I_PARAM1", "0"},
                          {"I_PARAM9", "1"}, {"F_PARAM1", "10.000000"}, {"I_PARAM8", "0"}, {"F_PARAM2", "1.500000"},
                          {"I_PARAM7", "0"}, {"I_PARAM5", "0"}}),
       StepRow(33, 2, 3, {{"I_PARAM1", "0"}, {"I_PARAM4", "0"}, {"F_PARAM1", "0.300000"}, {"I_PARAM5", "0"},
                          {"F_PARAM4", "16.000000"}, {"I_PARAM6", "0"}, {"F_PARAM2", "1.500000"}, {"I_PARAM7", "0"}}),
       AutoTestRow(3, "MIX", {31, 32, 33})}));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  OpenRunMode();
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: MIX\""); }, 5000)) << Line("Header");

  struct Step {
    int page;
    const char* start;
    const char* end;  // the end frame the run is stopped with
  };
  const Step steps[] = {{1, ">01S000::246", ">01E000::232"}, {1, ">01S010::247", ">01E000::232"},
                        {2, ">01S110::248", ">01E100::233"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.start);
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == step.page; }, 4000))
        << "START on the AUTO menu never showed page " << step.page;
    PressStart(step.start);
    const int ends = CountReceived(step.end);
    WaitShows("rezultat.textBlock", "0.");
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(step.end) > ends; }, 4000))
        << "START never stopped the manual run";
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
        << "the AUTO menu never came back after the step";
  }
  const std::string instance = Instance();
  EXPECT_EQ(Query("SELECT group_concat(Measurement_Type || ':' || AUTO_STEP_ID || ':' || AUTO_TEST_ID_INSTANCE, ' ') "
                  "FROM (SELECT * FROM Measurement WHERE Measurement_Type != 49 ORDER BY Measurement_ID)"),
            "1:31:" + instance + " 1:32:" + instance + " 2:33:" + instance);
  EXPECT_EQ(testing_support::Count(kalvor_.DebugLog(), "SaveMeasurement::SaveThread"), 3u) << "each step handed back once";
  EXPECT_EQ(Query("SELECT CURR_STEP_NUM FROM AUTOTESTResults"), "2");
}

TEST_F(KalvorAutoRunTest, InsulationStepIsStoredLinkedAndItsPageHandedBack) {
  // A manual insulation step at 500 V (U Test 2) against a 1 megohm limit.
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer(
      {StepRow(41, 3, 4, {{"I_PARAM1", "0"}, {"I_PARAM4", "2"}, {"F_PARAM1", "1.000000"}, {"I_PARAM5", "0"}}),
       StepRow(42, 2, 4, {{"I_PARAM1", "1"}, {"I_PARAM2", "3"}, {"I_PARAM3", "0"}, {"I_PARAM4", "2"},
                          {"F_PARAM1", "0.300000"}, {"I_PARAM5", "0"}}),
       AutoTestRow(4, "ISO", {41, 42})}));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  OpenRunMode();
  Do("click EnterAutoTest");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: ISO\""); }, 5000)) << Line("Header");

  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 3; }, 4000))
      << "START on the AUTO menu never showed the insulation page";
  PressStart(">01S420::252");
  WaitShows("rezultat.textBlock", "\"85.3\"");
  const int ends = CountReceived(">01E400::236");
  EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E400::236") > ends; }, 8000))
      << "START never ended the insulation run";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
      << "the AUTO menu never came back after the insulation step";
  const std::string instance = Instance();
  EXPECT_EQ(Query("SELECT m.AUTO_STEP_ID || '|' || m.AUTO_TEST_ID_INSTANCE || '|' || r.Result_ID_TEXT FROM "
                  "Measurement m JOIN RISOResults r ON r.Measurement_ID = m.Measurement_ID"),
            "41|" + instance + "|85.3 M_");
  WaitShows("ItemResultSTEP1", "85.3");

  // The next step is the other function's.
  RunStep();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " + instance +
                  " AND Measurement_Type != 49"),
            "2");
}

// ---- Faults -------------------------------------------------------------------------------

TEST_F(KalvorAutoRunTest, SilentBoardDuringAStepStoresNothingAndStaysOnThePage) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests(ScenarioRules("rpe4-step-silent")));
  OpenRunMode();
  Enter();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000));
  PressStart(">01S114::252");
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("No answer from the measurement board."); }, 20000))
      << "the silent board was never reported";
  EXPECT_FALSE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 3000))
      << "a step without a value went back to the AUTO menu";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 2"), "0");
  EXPECT_EQ(Counts(), "0|0|0");
  EXPECT_EQ(testing_support::Count(kalvor_.DebugLog(), "SaveMeasurement::SaveThread"), 0u);
}

TEST_F(KalvorAutoRunTest, DamagedDatabaseAfterAStepsSaveStopsTheRunThere) {
  // A table the run never touches, with an index of several pages.
  ASSERT_NO_FATAL_FAILURE(StartWithTests(
      "", {"CREATE TABLE Junk (x TEXT)", "CREATE INDEX JunkX ON Junk(x)",
           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
           "INSERT INTO Junk SELECT printf('%08d-filler-filler-filler', n) FROM c"}));
  const std::string db = root_ + "/" + Storage() + "/melkaris.db";
  std::filesystem::create_directories(root_ + "/" + Storage() + "/BackupDB/Last");
  std::filesystem::copy_file(db, root_ + "/" + Storage() + "/BackupDB/Last/melkaris.db",
                             std::filesystem::copy_options::overwrite_existing);
  const long pageSize = std::stol(Query("PRAGMA page_size"));
  const long rootPage = std::stol(Query("SELECT rootpage FROM sqlite_master WHERE name = 'JunkX'"));
  OpenRunMode();
  Enter();
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == 2; }, 4000));
  PressStart(">01S114::252");

  // The index page overwritten while the step measures; the file's change
  // counter moved on, so the program reads the file again.
  {
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f);
    f.seekp((rootPage - 1) * pageSize);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    unsigned char counter[4];
    f.seekg(24);
    f.read(reinterpret_cast<char*>(counter), 4);
    counter[3] = static_cast<unsigned char>(counter[3] + 1);
    f.seekp(24);
    f.write(reinterpret_cast<const char*>(counter), 4);
  }
  EXPECT_TRUE(testing_support::WaitFor([&] { return MessageShows("Database damaged. Measurement not saved."); },
                                       20000))
      << "the damaged database was never reported";
  EXPECT_FALSE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 2000))
      << "the run went back to the AUTO menu after the damaged save";
  EXPECT_EQ(Counts(), "0|0|0") << "nothing was counted";
}

TEST_F(KalvorAutoRunTest, MalformedLineDuringAStepIsDropped) {
  ASSERT_NO_FATAL_FAILURE(StartWithTests(ScenarioRules("rpe4-step-malformed")));
  OpenRunMode();
  Enter();
  RunStep();
  EXPECT_EQ(Query("SELECT MEAS_PASSED FROM Measurement WHERE Measurement_Type = 2"), "1");
  EXPECT_EQ(Counts(), "1|1|0");
}

}  // namespace
}  // namespace system_test

// Editing auto tests on the real Kalvor with the board simulator, driven
// through the panel on a device root laid out by scripts/device: the
// settings menu's AUTO TEST button, a new test named, its steps created on
// the measurement pages, and the AUTO menu's editing commands.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/schema.h"
#include "tests/support/device_logs.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class AutoEditTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    Prepare();
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    StartKalvor();
  }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }
  // Rows the test stores before the program starts.
  virtual void Prepare() {}
  void StartKalvor() {
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000))
        << "the start page never came up";
  }
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  std::string Screen() {
    std::string s;
    for (const auto& l : kalvor_.Show()) s += l + "\n";
    return s;
  }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  void Key(const std::string& key, int page) {
    ASSERT_TRUE(kalvor_.PressKeyUntil(key, [&] { return kalvor_.ShownPage() == page; }))
        << key << " never led to page " << page << " from page " << kalvor_.ShownPage();
  }
  void ClickTo(const std::string& element, int page) {
    ASSERT_EQ(Command("click " + element), "ok") << element;
    ASSERT_TRUE(WaitForPage(page)) << element << " never led to page " << page << "; the screen:\n" << Screen();
  }
  // Waits until the screen holds `text`.
  void See(const std::string& text) {
    ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find(text) != std::string::npos; }))
        << "the screen never showed " << text << ":\n" << Screen();
  }
  // Letters typed on the external keyboard (A-Z and blanks), then waited for
  // in the name box.
  void Scan(const std::string& letters) {
    static const std::pair<char, const char*> kCodes[] = {
        {'A', "0x1c"}, {'B', "0x32"}, {'C', "0x21"}, {'D', "0x23"}, {'E', "0x24"}, {'F', "0x2b"}, {'G', "0x34"},
        {'H', "0x33"}, {'I', "0x43"}, {'J', "0x3b"}, {'K', "0x42"}, {'L', "0x4b"}, {'M', "0x3a"}, {'N', "0x31"},
        {'O', "0x44"}, {'P', "0x4d"}, {'R', "0x2d"}, {'S', "0x1b"}, {'T', "0x2c"}, {'U', "0x3c"}, {'W', "0x1d"},
    };
    std::string codes;
    for (char c : letters) {
      for (const auto& [letter, code] : kCodes) {
        if (letter == c) codes += std::string(" ") + code;
      }
    }
    ASSERT_EQ(Command("scan" + codes), "ok");
  }
  std::size_t DisabledSounds() { return testing_support::Count(temp_.Read("dev/debug.log"), "BeepDisabled_"); }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  void OpenEditing() {
    ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
    ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonAUTOTest", 49));
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(AutoEditTest, NewTestIsNamedAndGivenStepsOnTheMeasurementPages) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  EXPECT_EQ(Line("Header"), "Header TextBlock enabled \"AUTO TESTS\"");
  ASSERT_NO_FATAL_FAILURE(See("Description TextBlock enabled \"0 / 0 \""));

  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
  EXPECT_EQ(Line("NameTextBox"), "NameTextBox Button enabled \"\" caption \"AUTO TEST: 001 \"");
  EXPECT_EQ(Query("SELECT ID || '|' || IFNULL(NAME, 'NULL') || '|' || LAST_EDIT FROM AUTOTest"), "1|NULL|1");
  ASSERT_NO_FATAL_FAILURE(Scan("BOARD"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"BOARD\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 45));
  EXPECT_EQ(Query("SELECT NAME || '|' || LAST_EDIT FROM AUTOTest"), "BOARD|1");
  EXPECT_EQ(Line("NameTextBox"), "NameTextBox Button enabled \"BOARD\" caption \"AUTO TEST 001\"");
  EXPECT_EQ(Line("StepsText"), "StepsText TextBlock enabled \"Steps: 0/8\"");

  // An RPE 4-wire step completed with its button ...
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe4Wire", 2));
  ASSERT_NO_FATAL_FAILURE(See("AUTOComplete Button enabled \"DONE\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 45));
  EXPECT_EQ(Line("StepsText"), "StepsText TextBlock enabled \"Steps: 1/8\"");
  EXPECT_NE(Line("ButtonRpe4Wire").find("caption \"1\""), std::string::npos) << Line("ButtonRpe4Wire");
  // ... and an RPE 2-wire step with the keyboard's Enter.
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe2Wire", 1));
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  ASSERT_TRUE(WaitForPage(45)) << "Enter never completed the RPE 2-wire step";
  EXPECT_EQ(Line("StepsText"), "StepsText TextBlock enabled \"Steps: 2/8\"");
  EXPECT_EQ(Query("SELECT group_concat(TYPE || ':' || PRIORITY || ':' || AUTO_TEST_ID, ',') FROM "
                  "(SELECT * FROM AUTOStep WHERE TYPE IS NOT NULL ORDER BY ID)"),
            "2:-999:1,1:-999:1");
  EXPECT_EQ(Query("SELECT (TEST1_ID >= 0) || (TEST2_ID >= 0) || TEST3_ID FROM AUTOTest WHERE ID = 1"), "11-1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOStep WHERE LAST_EDIT = 1"), "1");

  // Enter on the step page opens the test's steps on the AUTO menu.
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  ASSERT_TRUE(WaitForPage(49)) << "Enter never left the step page";
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Auto test: BOARD\""));

  // The test and its steps outlive the program.
  kalvor_.QuitExpectingZero();
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  ASSERT_NO_FATAL_FAILURE(See("ItemMainLeftTEST1 TextBlock enabled \"BOARD\""));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "2");
}

// Regression: the HV flash page hid its DONE when shown, so a step of it
// could be added only with an external keyboard's Enter; and the page
// switch hid the "AUTO TEST" label every page shows while it builds a step.
// Every function button of the step page, touched only: its page shows DONE
// and the label, and DONE adds the step. Two tests, as one holds 8 steps.
TEST_F(AutoEditTest, EveryStepTheStepPageOffersIsAddedByTouchAlone) {
  struct Offered {
    const char* button;
    int page;
  };
  const Offered offered[] = {{"ButtonRpe2Wire", 1}, {"ButtonRpe4Wire", 2},  {"ButtonRiso", 3},
                             {"ButtonHVFlash", 4},  {"ButtonP_U_Isoc", 5},  {"ButtonILeakClamp", 6},
                             {"ButtonUresTres", 7}, {"ButtonRCD", 8},       {"ButtonZLineLopp", 9},
                             {"ButtonRA", 10},      {"ButtonILeak", 11},    {"Button3PRot", 12},
                             {"ButtonVisual", 50}};
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  std::string types;
  int inTest = 0;
  for (const Offered& o : offered) {
    SCOPED_TRACE(o.button);
    if (inTest == 0) {
      // A new test named on the page's own keyboard; END shows the full
      // test's steps, EXIT the test list again.
      if (kalvor_.ShownPage() == 45) {
        ASSERT_NO_FATAL_FAILURE(ClickTo("EndButton", 49));
        ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return !Line("AutoCreateNew").empty(); }))
            << "EXIT never led back to the test list";
      }
      ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
      const std::string name = types.empty() ? "A" : "B";
      ASSERT_EQ(Command("click QWERTYKeyboard.Key" + name), "ok");
      ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"" + name + "\""));
      ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 45));
    }
    ASSERT_NO_FATAL_FAILURE(ClickTo(o.button, o.page));
    ASSERT_NO_FATAL_FAILURE(See("AUTOComplete Button enabled \"DONE\""));
    ASSERT_NO_FATAL_FAILURE(See("MeasurementAUTOLabel TextBlock enabled \"AUTO TEST\""));
    ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 45));
    inTest = (inTest + 1) % 8;
    ASSERT_NO_FATAL_FAILURE(
        See("StepsText TextBlock enabled \"Steps: " + std::to_string(inTest == 0 ? 8 : inTest) + "/8\""));
    types += (types.empty() ? "" : ",") + std::to_string(o.page);
  }
  EXPECT_EQ(Query("SELECT group_concat(TYPE, ',') FROM (SELECT TYPE FROM AUTOStep WHERE TYPE IS NOT NULL ORDER BY "
                  "ID)"),
            types);
}

class AutoEditWithTestsTest : public AutoEditTest {
 protected:
  void Prepare() override {
    // ALPHA (marked) with one step; STD a standard test with one step.
    ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (2, 1, 1, -999)");
    const int alphaStep = SelectInt("SELECT MAX(ID) FROM AUTOStep");
    ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (1, 2, 1, -999)");
    const int stdStep = SelectInt("SELECT MAX(ID) FROM AUTOStep");
    ExecNarrowSql("INSERT INTO AUTOTest (ID, NAME, TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, "
                  "TEST7_ID, TEST8_ID, TEST9_ID, TEST10_ID, LAST_EDIT, LAST_USED, STD_TEST, TEST_CODE) VALUES "
                  "(1, 'ALPHA', ?, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 0, ''), "
                  "(2, 'STD', ?, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 1, '')",
                  {alphaStep, stdStep});
  }
  std::string Tests() const {
    return Query("SELECT group_concat(ID || ':' || IFNULL(NAME, 'NULL') || ':' || LAST_EDIT, ',') FROM "
                 "(SELECT * FROM AUTOTest ORDER BY ID)");
  }
};

TEST_F(AutoEditWithTestsTest, LeavingTheNewTestsNamePageDiscardsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  const std::string before = Tests();
  EXPECT_EQ(before, "1:ALPHA:1,2:STD:0");
  // EXIT: back to the AUTO menu with the database as it was.
  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
  EXPECT_EQ(Tests(), "1:ALPHA:1,2:STD:0,3:NULL:1");
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 49));
  EXPECT_EQ(Tests(), before);
  // MENU, RECALL and the function-menu key discard it the same way before
  // their own action, which then leads to the key's page (RECALL is refused
  // on this page: it stays). The discard comes before the page changes, so
  // the page is waited for before anything else is pressed. The key is held
  // until the discard: the key poll may still be carrying out the EXIT that
  // came before when the page shows, and would miss a short press.
  struct Leaving {
    const char* key;
    int pin;
    int page;
  };
  for (const Leaving& leaving : {Leaving{"MENU", kQ57MenuPin, 24}, Leaving{"RECALL", kQ57RecallPin, 42},
                                 Leaving{"FUNCTION", kQ57FunctionPin, 0}}) {
    SCOPED_TRACE(leaving.key);
    if (kalvor_.ShownPage() != 49) { ASSERT_NO_FATAL_FAILURE(OpenEditing()); }
    ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
    EXPECT_EQ(Tests(), "1:ALPHA:1,2:STD:0,3:NULL:1");
    ASSERT_TRUE(kalvor_.HoldKeyUntil(leaving.pin, [&] { return Tests() == before; }))
        << leaving.key << " left " << Tests();
    ASSERT_TRUE(WaitForPage(leaving.page))
        << leaving.key << " never led to page " << leaving.page << "; the screen:\n" << Screen();
    if (leaving.page == 42) { ASSERT_NO_FATAL_FAILURE(Key("EXIT", 49)); }
    EXPECT_EQ(Tests(), before);
  }
}

TEST_F(AutoEditWithTestsTest, NameRulesThroughThePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
  // Nothing typed.
  ASSERT_EQ(Command("click Enter"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Enter a name first."));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find("Enter a name first.") == std::string::npos; }))
      << "the warning never went";
  // A blank first is refused.
  std::size_t disabled = DisabledSounds();
  ASSERT_EQ(Command("click SpaceButton"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return DisabledSounds() > disabled; })) << "a leading blank was taken";
  // Another test's name.
  ASSERT_NO_FATAL_FAILURE(Scan("ALPHA"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"ALPHA\""));
  ASSERT_EQ(Command("click Enter"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("This name exists already."));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find("This name exists already.") == std::string::npos; }))
      << "the warning never went";
  // Nine characters at most.
  ASSERT_NO_FATAL_FAILURE(Scan("BCDE"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"ALPHABCDE\""));
  disabled = DisabledSounds();
  ASSERT_NO_FATAL_FAILURE(Scan("F"));
  ASSERT_TRUE(testing_support::WaitFor([&] { return DisabledSounds() > disabled; })) << "a tenth character was taken";
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 45));
  EXPECT_EQ(Tests(), "1:ALPHA:0,2:STD:0,3:ALPHABCDE:1");
}

TEST_F(AutoEditWithTestsTest, StandardTestRefusesDeleteAndStepChangesButOpensItsStepReadOnly) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  // STD is the second row.
  ASSERT_EQ(Command("click ItemButtonTEST2"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("ItemRectTEST2"));
  ASSERT_EQ(Command("click AutoDelete"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Standard tests cannot be changed."));
  EXPECT_EQ(Line("WarningOk"), "");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find("Standard tests") == std::string::npos; }))
      << "the warning never went";
  ASSERT_EQ(Command("click AutoViewEdit"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Auto test: STD\""));
  ASSERT_EQ(Command("click StepCreateNew"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Standard test."));
  EXPECT_EQ(kalvor_.ShownPage(), 49);
  ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find("Standard test.") == std::string::npos; }))
      << "the warning never went";
  ASSERT_NO_FATAL_FAILURE(ClickTo("StepViewEdit", 1));
  // Read-only: the page says so; its COMPLETE leads back to the steps.
  ASSERT_NO_FATAL_FAILURE(See("MeasurementAUTOLabel TextBlock enabled \"AUTO RUN\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 49));
  EXPECT_EQ(Tests(), "1:ALPHA:0,2:STD:1");
}

TEST_F(AutoEditWithTestsTest, DeleteOfATestAsksAndYesRemovesItWithItsSteps) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  ASSERT_EQ(Command("click AutoDelete"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Delete the auto test ALPHA?"));
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Tests() == "2:STD:1"; })) << Tests();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"), "0");
  ASSERT_NO_FATAL_FAILURE(See("Description TextBlock enabled \"1 / 1 \""));
}

// A deleted test's run, opened and never measured, stayed stored; the next
// new test took the deleted one's number and resumed that run as its own.
TEST_F(AutoEditWithTestsTest, DeleteTakesTheTestsUnmeasuredRunAndTheNextNewTestRunsItsOwn) {
  // ALPHA entered in the run mode and left without a measurement.
  ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("GoToScren_2").empty(); }, 3000, 5))
      << "the function menu never came up";
  ASSERT_EQ(Command("click GoToScren_2"), "ok");
  ASSERT_NO_FATAL_FAILURE(ClickTo("BootonAUTO_STD", 49));
  ASSERT_EQ(Command("click EnterAutoTest"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Running: ALPHA\""));
  EXPECT_EQ(Query("SELECT group_concat(NAME_AUTO_TEST) FROM AUTOTESTResults"), "ALPHA");
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Screen().find("\"SELECT AUTO TEST\"") != std::string::npos; }))
      << "EXIT never led back to the test list";
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 0));

  // ALPHA deleted in the edit mode: its run goes with it.
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  ASSERT_EQ(Command("click AutoDelete"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Delete the auto test ALPHA?"));
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Tests() == "2:STD:1"; })) << Tests();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM AUTOTESTResults"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");

  // A new test takes number 001; USE runs it as a run of its own.
  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateNew", 42));
  ASSERT_NO_FATAL_FAILURE(Scan("BETA"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"BETA\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 45));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe4Wire", 2));
  ASSERT_NO_FATAL_FAILURE(See("AUTOComplete Button enabled \"DONE\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 45));
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  ASSERT_TRUE(WaitForPage(49)) << "Enter never left the step page";
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Auto test: BETA\""));
  EXPECT_EQ(Tests(), "1:BETA:1,2:STD:0");
  ASSERT_EQ(Command("click Use"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Running: BETA\""));
  EXPECT_EQ(Query("SELECT group_concat(NAME_AUTO_TEST || ':' || CURR_STEP_NUM) FROM AUTOTESTResults"), "BETA:0");
}

TEST_F(AutoEditWithTestsTest, CopyRenameAndTheStepCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenEditing());
  // ADD STEPS: a copy of ALPHA under a new name.
  ASSERT_NO_FATAL_FAILURE(ClickTo("AutoCreateAddSteps", 42));
  EXPECT_EQ(Line("HeaderText"), "HeaderText TextBlock enabled \"COPY AUTO TEST\"");
  EXPECT_EQ(Line("NameTextBox"), "NameTextBox Button enabled \"\" caption \"AUTO TEST: 003\"");
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"ALPHA\""));
  ASSERT_EQ(Command("scan 0x66 0x66 0x66 0x66 0x66"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"\""));
  ASSERT_NO_FATAL_FAILURE(Scan("BETA"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"BETA\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 49));
  EXPECT_EQ(Tests(), "1:ALPHA:0,2:STD:0,3:BETA:1");
  EXPECT_EQ(Query("SELECT group_concat(TYPE) FROM AUTOStep WHERE AUTO_TEST_ID = 3"), "2");
  ASSERT_NO_FATAL_FAILURE(See("ItemMainLeftTEST3 TextBlock enabled \"BETA\""));

  // VIEW/EDIT of the copy, then its rename.
  ASSERT_EQ(Command("click AutoViewEdit"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Auto test: BETA\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("StepRenameTest", 42));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"BETA\""));
  ASSERT_EQ(Command("scan 0x66 0x66 0x66 0x66"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"\""));
  ASSERT_NO_FATAL_FAILURE(Scan("ALPHA"));
  ASSERT_NO_FATAL_FAILURE(See("TNameTextBox TextBox enabled \"ALPHA\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 49));
  // A rename may take another test's name.
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"Auto test: ALPHA\""));
  EXPECT_EQ(Tests(), "1:ALPHA:0,2:STD:0,3:ALPHA:1");

  // View/edit of the step: its page for editing, and back.
  ASSERT_NO_FATAL_FAILURE(ClickTo("StepViewEdit", 2));
  ASSERT_NO_FATAL_FAILURE(See("MeasurementAUTOLabel TextBlock enabled \"AUTO TEST\""));
  ASSERT_NO_FATAL_FAILURE(ClickTo("AUTOComplete", 49));
  ASSERT_NO_FATAL_FAILURE(See("Description TextBlock enabled \"1 / 1 \""));

  // Delete of the step.
  ASSERT_EQ(Command("click StepDelete"), "ok");
  ASSERT_NO_FATAL_FAILURE(See("Delete this step?"));
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 3") == "0"; }))
      << "the step was never deleted";
  EXPECT_EQ(Query("SELECT TEST1_ID FROM AUTOTest WHERE ID = 3"), "-1");

  // USE without steps: the disabled sound, still editing.
  ASSERT_TRUE(testing_support::WaitFor([&] { return Screen().find("No steps in") == std::string::npos; }))
      << "the warning never went";
  const std::size_t disabled = DisabledSounds();
  ASSERT_EQ(Command("click Use"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return DisabledSounds() > disabled; })) << "USE was not refused";
  EXPECT_EQ(kalvor_.ShownPage(), 49);

  // EXIT: the test list, then the settings menu.
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 49));
  ASSERT_NO_FATAL_FAILURE(See("Header TextBlock enabled \"AUTO TESTS\""));
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 24));
}

}  // namespace
}  // namespace system_test

// The page-switch controller: the remembered function, the save page's
// refusals and save, RECALL, MENU and the function menu with what they stop
// and reset on the page left behind.
#include "shell/page_switch.h"

#include <sqlite3.h>

#include "instrument/run_control.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/ures_function.h"
#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/shell_state.h"
#include "shell/usb_disks.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

// Puts a recording page into every slot these tests visit. In the log, 1 is the RPE page, 3 RISO,
// 4 HV, 8 RCD, 10 RA, 13 the save page, 17 the recall menu and 49 the AUTO menu.
class PageSwitchTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    for (PageId id : {kBootScreenPage, kRpe2WirePage, kRisoPage, kHvPage, kUresPage, kRcdPage, kRaPage,
                      kSaveCustomerMenuPage, kSelectCustomerPage, kSelectDepartmentPage, kRecallMenuPage,
                      kRecallSelectCustomerPage, kMainMenuPage, kAutoMenuPage}) {
      AddPage(id);
      RecordRules(id);
    }
  }

  std::u16string WarningText() const { return warning_->MessageText()->Text(); }
  bool WarningUp() const { return warning_->IsVisible(); }

  // Shows the page as the user would have reached it.
  void Reach(PageId id) {
    ShowPage(id);
    // Cleared after the switch, so exact comparisons of the log see just what the tested action
    // caused.
    log_->Clear();
  }
};

// arrange runs once the save page is shown and the state of the previous case is gone; text is the
// warning expected then.
struct SaveRefusal {
  const char* name;
  std::function<void(PageSwitchTest&)> arrange;
  std::string text;
};

// The first case also has no customer, yet expects the "already saved" text, which proves that
// this check comes before the customer check.
TEST_F(PageSwitchTest, SaveOnTheSavePageRefusesInItsOrder) {
  // Text 311 is "NO %s SELECTED 100%", so the expected warning also shows that the final percent
  // sign survives the formatting.
  const SaveRefusal cases[] = {
      {"already saved", [](PageSwitchTest&) { ResultSaved = true; }, "T278"},
      {"no customer", [](PageSwitchTest&) {}, "NO CUSTOMER SELECTED 100%"},
      {"no marker number left",
       [](PageSwitchTest& t) {
         const int id = t.AddCustomer("ACME", true);
         // HALL already holds marker number 250. ROOF, entered below, is not stored for this
         // customer and would need a number beyond it, so SAVE must refuse.
         t.Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID, Marker_2_Text, MARKER_2_ID) VALUES (1, " +
                std::to_string(id) + ", 'HALL', 250)");
         GetPage(kSaveCustomerMenuPage)->FindName<platform::ui::TextBlock>(u"LocationName")->SetText(u"ROOF");
       },
       "NO NUMBER FOR CUSTOMER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResultSaved = false;
    // All cases share one database, so the rows of the case before must go.
    Exec("DELETE FROM Measurement; DELETE FROM Customer;");
    RememberedFunction = kRpe2WirePage;
    Reach(kSaveCustomerMenuPage);
    c.arrange(*this);
    EXPECT_EQ(SaveFromSaveMenu(), 0);
    EXPECT_EQ(Utf8(WarningText()), c.text);
    EXPECT_TRUE(WarningUp());
    EXPECT_FALSE(log_->Has("1:saveResult ACME")) << "a refused save reached the page";
  }
}

// A database another process held past the busy wait, or one that could not
// be opened, read as one without a customer: SAVE said "No CUSTOMER
// selected." where the result was not stored because the memory failed.
TEST_F(PageSwitchTest, SaveTellsOfAStoreThatCannotBeReadNotOfAMissingCustomer) {
  // mend must fully undo fail, because the next case and the closing SAVE use the same store.
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::function<void()> mend;
  };
  // Lives outside the lambdas because fail opens this connection and mend closes it.
  sqlite3* other = nullptr;
  const Case cases[] = {
      {"held by another process",
       [&] {
         ASSERT_EQ(sqlite3_open(sqlite3_db_filename(ResultsDatabase(), "main"), &other), SQLITE_OK);
         // The exclusive transaction of a second connection to the same file keeps the program's
         // connection from reading the customer.
         ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         // The busy wait is the program's; here it ends at once.
         sqlite3_busy_timeout(ResultsDatabase(), 0);
         // Announced because the error watch fails the test on an SQL error it was not told of.
         // The "not open" case announces none.
         sqlErrors_.Expect("database is locked");
       },
       [&] {
         sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
         sqlite3_close(other);
         sqlite3_busy_timeout(ResultsDatabase(), 5000);
       }},
      {"not open", [] { CloseResultsDatabase(); }, [] { ASSERT_TRUE(OpenResultsDatabase()); }},
  };
  AddCustomer("ACME", true);
  RememberedFunction = kRcdPage;
  // With an answer of 1, a save that wrongly went on would succeed and be caught by the checks of
  // ResultSaved and the log.
  RecordRules(kRcdPage, [](NavPage& p) { p.saveAnswer = 1; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultSaved = false;
    Reach(kSaveCustomerMenuPage);
    // Drops earlier sounds, so the comparison below sees those of this SAVE alone.
    Sounds();
    ASSERT_NO_FATAL_FAILURE(c.fail());
    EXPECT_EQ(SaveFromSaveMenu(), 0);
    // Mended right after SAVE, so the checks and the next case run with a usable store.
    c.mend();
    EXPECT_EQ(Utf8(WarningText()), "T450");
    EXPECT_TRUE(WarningUp());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"error"});
    EXPECT_FALSE(ResultSaved);
    EXPECT_FALSE(log_->Has("8:saveResult ACME")) << "a save went on without its customer";
    // Verified within the loop, so an announced error that did not come is reported under its own
    // case.
    sqlErrors_.Verify();
  }
  // With the store back, the same SAVE stores.
  Reach(kSaveCustomerMenuPage);
  // ResultSaved is still false after the refused saves, so this one is not turned away as already
  // stored.
  EXPECT_EQ(SaveFromSaveMenu(), 1);
  EXPECT_TRUE(log_->Has("8:saveResult ACME"));
}

TEST_F(PageSwitchTest, SaveRunsTheRememberedPagesRoutineWithTheLastSavedCustomer) {
  AddCustomer("ACME", true);
  RecordRules(kRcdPage, [](NavPage& p) { p.saveAnswer = 1; });
  RememberedFunction = kRcdPage;
  Reach(kSaveCustomerMenuPage);

  EXPECT_EQ(SaveFromSaveMenu(), 1);
  EXPECT_TRUE(log_->Has("8:saveResult ACME"));
  EXPECT_TRUE(ResultSaved);
  EXPECT_TRUE(MessageShown);
  EXPECT_EQ(Utf8(WarningText()), "T317");

  // A second SAVE finds the result stored.
  log_->Clear();
  // ResultSaved stays set from the first SAVE, so the refusal comes before the page is asked and
  // the log stays empty.
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  EXPECT_EQ(Utf8(WarningText()), "T278");
  EXPECT_TRUE(log_->calls.empty());
}

// An answer of 0 from the page's routine means nothing was stored: the warning is T277 and
// ResultSaved stays false, so SAVE can be tried again.
TEST_F(PageSwitchTest, NothingSavedShowsItsTextAndAPageMayRefuseTheStore) {
  AddCustomer("ACME", true);
  RememberedFunction = kRpe2WirePage;  // its routine answers 0
  Reach(kSaveCustomerMenuPage);
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  EXPECT_TRUE(log_->Has("1:saveResult ACME"));
  EXPECT_EQ(Utf8(WarningText()), "T277");
  EXPECT_FALSE(ResultSaved);

  // As the HV page refuses a BURN result.
  std::dynamic_pointer_cast<NavPage>(GetPage(kHvPage))->refusesStore = true;
  RememberedFunction = kHvPage;
  log_->Clear();
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  // The page is asked whether it refuses before its save routine is called.
  EXPECT_TRUE(log_->Has("4:refusesStore"));
  EXPECT_FALSE(log_->Has("4:saveResult ACME")) << "a refused result must not be stored";
  EXPECT_FALSE(ResultSaved);
}

TEST_F(PageSwitchTest, SaveFromTheAutoMenuReturnsThereWithTheButtonSound) {
  Reach(kAutoMenuPage);
  ShowSavePage();
  EXPECT_EQ(RememberedFunction.load(), kAutoMenuPage);
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_TRUE(log_->Has("13:prepareShow"));
  EXPECT_TRUE(log_->Has("13:refresh"));
  Sounds();

  // The argument tells who returns: false is the button, which clicks, and true is the save
  // thread, which stays silent.
  ReturnToFunctionPage(false);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_FALSE(ReturningToFunctionPage) << "the return flag must be clear for the next switch";

  // After the save thread's return no sound plays.
  ShowSavePage();
  Sounds();
  ReturnToFunctionPage(true);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(Sounds().empty());
}

// The function the save page remembers hears that it is left (the HV page
// takes its READY down then), also when the save page is opened again.
TEST_F(PageSwitchTest, SaveTellsTheRememberedFunctionItIsLeft) {
  RecordRules(kHvPage, [](NavPage& p) { p.notesMoments = true; });
  Reach(kHvPage);
  ShowSavePage();
  EXPECT_EQ(RememberedFunction.load(), kHvPage);
  EXPECT_TRUE(log_->Has("4:leavingForSave shown"));
  log_->Clear();
  // Now the save page is the one shown, so HV is reached through RememberedFunction and the entry
  // lacks "shown".
  ShowSavePage();
  EXPECT_TRUE(log_->Has("4:leavingForSave")) << "the save page shown again did not tell the remembered function";
}

// The function RECALL leaves behind hears it (the insulation page frees a
// start its board refused then): the shown measurement page, also when
// nothing is stored and it stays shown, else the remembered function.
TEST_F(PageSwitchTest, RecallTellsTheFunctionItLeaves) {
  RecordRules(kRisoPage, [](NavPage& p) { p.notesMoments = true; });
  RecordRules(kHvPage, [](NavPage& p) { p.notesMoments = true; });
  // HV is remembered while RISO is shown, so the exact log below proves that the shown page is
  // told and the remembered one is not.
  RememberedFunction = kHvPage;
  Reach(kRisoPage);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), kRisoPage);
  EXPECT_EQ(log_->calls, std::vector<std::string>{"3:leavingForRecall"}) << "nothing stored";

  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (1, " + std::to_string(id) + ")");
  Reach(kRisoPage);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_TRUE(log_->Has("3:leavingForRecall"));

  // Set again because the RECALL before may have changed it. The main menu is no measurement page,
  // so the remembered function is the one to hear.
  RememberedFunction = kHvPage;
  Reach(kMainMenuPage);
  ShowRecallPage();
  EXPECT_TRUE(log_->Has("4:leavingForRecall")) << "from the main menu the remembered function was not told";
  EXPECT_FALSE(log_->Has("3:leavingForRecall"));
}

TEST_F(PageSwitchTest, RecallWithNothingStoredKeepsThePageAndTheRememberedFunction) {
  // Differs from the shown page, so a RECALL that stored the page it came from would be noticed.
  RememberedFunction = kUresPage;
  Reach(kRpe2WirePage);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);
  EXPECT_EQ(RememberedFunction.load(), kUresPage);
  EXPECT_EQ(Utf8(WarningText()), "T277");
  EXPECT_TRUE(MessageShown);
  EXPECT_EQ(SharedPortUse.load(), 2);
}

TEST_F(PageSwitchTest, RecallFromTheBootScreenReturnsToTheBootScreen) {
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (1, " + std::to_string(id) + ")");
  RememberedFunction = kRisoPage;
  Reach(kBootScreenPage);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_EQ(RememberedFunction.load(), kBootScreenPage);
  EXPECT_TRUE(log_->Has("17:prepareShow"));
  EXPECT_TRUE(log_->Has("17:refresh"));
  // The test page starts with an empty LocationName, so this caption was written by the switch.
  EXPECT_EQ(Utf8(GetPage(kRecallMenuPage)->FindName<platform::ui::TextBlock>(u"LocationName")->Text()), "LOCATION");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});

  ReturnToFunctionOrBootScreen();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);

  // From the recall customer page there is no click, and 18 is not remembered.
  Reach(kRecallSelectCustomerPage);
  Sounds();
  ShowRecallPage();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(RememberedFunction.load(), kBootScreenPage);
}

TEST_F(PageSwitchTest, MenuOnTheMainMenuOnlyClearsTheAutoModes) {
  // Moments are noted so that a wrong "3:leavingForMenu" would appear in the log, which must stay
  // empty.
  RecordRules(kRisoPage, [](NavPage& p) { p.notesMoments = true; });
  RememberedFunction = kRisoPage;
  Reach(kMainMenuPage);
  AutoEditMode = true;
  ShowMainMenu();
  EXPECT_FALSE(AutoEditMode);
  EXPECT_TRUE(log_->calls.empty()) << "the remembered function heard of a menu it was not left for";
}

TEST_F(PageSwitchTest, MenuResetsTheFunctionPageLeftBehind) {
  RecordRules(kRisoPage, [](NavPage& p) { p.notesMoments = true; });
  Reach(kRisoPage);
  instrument::Run().SkipNextTimeout = true;
  ShowMainMenu();
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
  EXPECT_EQ(RememberedFunction.load(), kRisoPage);
  EXPECT_TRUE(log_->Has("3:resetDisplay"));
  EXPECT_TRUE(log_->Has("3:leavingForMenu"));
  EXPECT_FALSE(instrument::Run().SkipNextTimeout);

  // The residual-voltage page keeps its pending time-out skip.
  Reach(kUresPage);
  // The same flag that leaving RISO cleared above must outlast leaving this page.
  instrument::Run().SkipNextTimeout = true;
  ShowMainMenu();
  EXPECT_TRUE(instrument::Run().SkipNextTimeout);
}

TEST_F(PageSwitchTest, MenuStopsTheEarthResistanceRun) {
  Reach(kRaPage);
  SupplyOk = true;
  SupplyFault = true;
  ShowMainMenu();
  // The page does not note its moments here, so leavingForMenu is absent from this exact list.
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"10:resetDisplay", "10:stopMeasurement", "10:selectMeasurementTab"}));
  EXPECT_FALSE(SupplyOk);
  EXPECT_FALSE(SupplyFault);
}

TEST_F(PageSwitchTest, FunctionMenuStopsTheLastStoredFunctionNotTheShownPage) {
  // Setting 33 holds the slot of the last stored function, here 8 for RCD. RCD is therefore
  // stopped although the main menu is shown.
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(kMainMenuPage);
  SupplyOk = true;
  ShowBootScreen();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  EXPECT_TRUE(log_->Has("8:stopMeasurement"));
  EXPECT_FALSE(SupplyOk);
  EXPECT_FALSE(log_->Has("24:selectMeasurementTab"));
}

TEST_F(PageSwitchTest, FunctionMenuInAnAutoRunStopsTheShownPage) {
  // Set to RCD on purpose: in an AUTO run the shown page 1 is stopped instead, and no entry for 8
  // may appear.
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(kRpe2WirePage);
  AutoRunMode = true;
  ShowBootScreen();
  EXPECT_FALSE(AutoRunMode);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"1:stopMeasurement", "1:selectMeasurementTab"}));

  // From the AUTO menu its OnHide runs.
  Reach(kAutoMenuPage);
  AutoRunMode = true;
  ShowBootScreen();
  // Unlike a measurement page, the AUTO menu is stopped without a tab being selected.
  EXPECT_EQ(log_->calls, std::vector<std::string>{"49:stopMeasurement"});

  // On the BootScreen nothing is stopped.
  Reach(kBootScreenPage);
  AutoEditMode = true;
  ShowBootScreen();
  EXPECT_TRUE(log_->calls.empty());
  EXPECT_FALSE(AutoEditMode);
}

TEST_F(PageSwitchTest, InstalledActionsCarryTheKeys) {
  InstallPageSwitchActions();
  // Gives ShowBootScreen a function to stop, so its log entry proves that the key ran the whole
  // action and not just a page change.
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(kMainMenuPage);
  FunctionKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
  EXPECT_TRUE(log_->Has("8:stopMeasurement")) << "the function-menu key did not reach ShowBootScreen";
}

}  // namespace
}  // namespace nav_test

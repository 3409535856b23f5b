// The page-switch controller: the remembered function, the save page's
// refusals and save, RECALL, MENU and the function menu with what they stop
// and reset on the page left behind.
#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/shell_state.h"
#include "shell/usb_disks.h"
#include "instrument/run_control.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

class PageSwitchTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    for (PageId id : {0, 1, 3, 4, 7, 8, 10, 13, 14, 16, 17, 18, 24, 49}) {
      AddPage(id);
      RecordRules(id);
    }
  }

  std::u16string WarningText() const { return warning_->MessageText()->Text(); }
  bool WarningUp() const { return warning_->IsVisible(); }

  // Shows the page as the user would have reached it.
  void Reach(PageId id) {
    ShowPage(id);
    log_->Clear();
  }
};

struct SaveRefusal {
  const char* name;
  std::function<void(PageSwitchTest&)> arrange;
  std::string text;
};

TEST_F(PageSwitchTest, SaveOnTheSavePageRefusesInItsOrder) {
  const SaveRefusal cases[] = {
      {"already saved", [](PageSwitchTest&) { ResultSaved = true; }, "T278"},
      {"no customer", [](PageSwitchTest&) {}, "NO CUSTOMER SELECTED 100%"},
      {"no marker number left",
       [](PageSwitchTest& t) {
         const int id = t.AddCustomer("ACME", true);
         t.Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID, Marker_2_Text, MARKER_2_ID) VALUES (1, " +
                std::to_string(id) + ", 'HALL', 250)");
         GetPage(13)->FindName<platform::ui::TextBlock>(u"LocationName")->SetText(u"ROOF");
       },
       "NO NUMBER FOR CUSTOMER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResultSaved = false;
    Exec("DELETE FROM Measurement; DELETE FROM Customer;");
    RememberedFunction = 1;
    Reach(13);
    c.arrange(*this);
    EXPECT_EQ(SaveFromSaveMenu(), 0);
    EXPECT_EQ(Utf8(WarningText()), c.text);
    EXPECT_TRUE(WarningUp());
    EXPECT_FALSE(log_->Has("1:saveResult ACME")) << "a refused save reached the page";
  }
}

TEST_F(PageSwitchTest, SaveRunsTheRememberedPagesRoutineWithTheLastSavedCustomer) {
  AddCustomer("ACME", true);
  RecordRules(8, [](NavPage& p) { p.saveAnswer = 1; });
  RememberedFunction = 8;
  Reach(13);

  EXPECT_EQ(SaveFromSaveMenu(), 1);
  EXPECT_TRUE(log_->Has("8:saveResult ACME"));
  EXPECT_TRUE(ResultSaved);
  EXPECT_TRUE(MessageShown);
  EXPECT_EQ(Utf8(WarningText()), "T317");

  // A second SAVE finds the result stored.
  log_->Clear();
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  EXPECT_EQ(Utf8(WarningText()), "T278");
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(PageSwitchTest, NothingSavedShowsItsTextAndAPageMayRefuseTheStore) {
  AddCustomer("ACME", true);
  RememberedFunction = 1;  // its routine answers 0
  Reach(13);
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  EXPECT_TRUE(log_->Has("1:saveResult ACME"));
  EXPECT_EQ(Utf8(WarningText()), "T277");
  EXPECT_FALSE(ResultSaved);

  // As the HV page refuses a BURN result.
  std::dynamic_pointer_cast<NavPage>(GetPage(4))->refusesStore = true;
  RememberedFunction = 4;
  log_->Clear();
  EXPECT_EQ(SaveFromSaveMenu(), 0);
  EXPECT_TRUE(log_->Has("4:refusesStore"));
  EXPECT_FALSE(log_->Has("4:saveResult ACME")) << "a refused result must not be stored";
  EXPECT_FALSE(ResultSaved);
}

TEST_F(PageSwitchTest, SaveFromTheAutoMenuReturnsThereWithTheButtonSound) {
  Reach(49);
  ShowSavePage();
  EXPECT_EQ(RememberedFunction.load(), 49);
  EXPECT_EQ(CurrentPageId.load(), 13);
  EXPECT_TRUE(log_->Has("13:prepareShow"));
  EXPECT_TRUE(log_->Has("13:refresh"));
  Sounds();

  ReturnToFunctionPage(false);
  EXPECT_EQ(CurrentPageId.load(), 49);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_FALSE(ReturningToFunctionPage) << "the return flag must be clear for the next switch";

  // After the save thread's return no sound plays.
  ShowSavePage();
  Sounds();
  ReturnToFunctionPage(true);
  EXPECT_EQ(CurrentPageId.load(), 49);
  EXPECT_TRUE(Sounds().empty());
}

// The function the save page remembers hears that it is left (the HV page
// takes its READY down then), also when the save page is opened again.
TEST_F(PageSwitchTest, SaveTellsTheRememberedFunctionItIsLeft) {
  RecordRules(4, [](NavPage& p) { p.notesMoments = true; });
  Reach(4);
  ShowSavePage();
  EXPECT_EQ(RememberedFunction.load(), 4);
  EXPECT_TRUE(log_->Has("4:leavingForSave shown"));
  log_->Clear();
  ShowSavePage();
  EXPECT_TRUE(log_->Has("4:leavingForSave")) << "the save page shown again did not tell the remembered function";
}

// The function RECALL leaves behind hears it (the insulation page frees a
// start its board refused then): the shown measurement page, also when
// nothing is stored and it stays shown, else the remembered function.
TEST_F(PageSwitchTest, RecallTellsTheFunctionItLeaves) {
  RecordRules(3, [](NavPage& p) { p.notesMoments = true; });
  RecordRules(4, [](NavPage& p) { p.notesMoments = true; });
  RememberedFunction = 4;
  Reach(3);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), 3);
  EXPECT_EQ(log_->calls, std::vector<std::string>{"3:leavingForRecall"}) << "nothing stored";

  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (1, " + std::to_string(id) + ")");
  Reach(3);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), 17);
  EXPECT_TRUE(log_->Has("3:leavingForRecall"));

  RememberedFunction = 4;
  Reach(24);
  ShowRecallPage();
  EXPECT_TRUE(log_->Has("4:leavingForRecall")) << "from the main menu the remembered function was not told";
  EXPECT_FALSE(log_->Has("3:leavingForRecall"));
}

TEST_F(PageSwitchTest, RecallWithNothingStoredKeepsThePageAndTheRememberedFunction) {
  RememberedFunction = 7;
  Reach(1);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), 1);
  EXPECT_EQ(RememberedFunction.load(), 7);
  EXPECT_EQ(Utf8(WarningText()), "T277");
  EXPECT_TRUE(MessageShown);
  EXPECT_EQ(SharedPortUse.load(), 2);
}

TEST_F(PageSwitchTest, RecallFromTheBootScreenReturnsToTheBootScreen) {
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (1, " + std::to_string(id) + ")");
  RememberedFunction = 3;
  Reach(0);
  ShowRecallPage();
  EXPECT_EQ(CurrentPageId.load(), 17);
  EXPECT_EQ(RememberedFunction.load(), 0);
  EXPECT_TRUE(log_->Has("17:prepareShow"));
  EXPECT_TRUE(log_->Has("17:refresh"));
  EXPECT_EQ(Utf8(GetPage(17)->FindName<platform::ui::TextBlock>(u"LocationName")->Text()), "LOCATION");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});

  ReturnToFunctionOrBootScreen();
  EXPECT_EQ(CurrentPageId.load(), 0);

  // From the recall customer page there is no click, and 18 is not remembered.
  Reach(18);
  Sounds();
  ShowRecallPage();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(RememberedFunction.load(), 0);
}

TEST_F(PageSwitchTest, MenuOnTheMainMenuOnlyClearsTheAutoModes) {
  RecordRules(3, [](NavPage& p) { p.notesMoments = true; });
  RememberedFunction = 3;
  Reach(24);
  AutoEditMode = true;
  ShowMainMenu();
  EXPECT_FALSE(AutoEditMode);
  EXPECT_TRUE(log_->calls.empty()) << "the remembered function heard of a menu it was not left for";
}

TEST_F(PageSwitchTest, MenuResetsTheFunctionPageLeftBehind) {
  RecordRules(3, [](NavPage& p) { p.notesMoments = true; });
  Reach(3);
  instrument::Run().SkipNextTimeout = true;
  ShowMainMenu();
  EXPECT_EQ(CurrentPageId.load(), 24);
  EXPECT_EQ(RememberedFunction.load(), 3);
  EXPECT_TRUE(log_->Has("3:resetDisplay"));
  EXPECT_TRUE(log_->Has("3:leavingForMenu"));
  EXPECT_FALSE(instrument::Run().SkipNextTimeout);

  // The residual-voltage page keeps its pending time-out skip.
  Reach(7);
  instrument::Run().SkipNextTimeout = true;
  ShowMainMenu();
  EXPECT_TRUE(instrument::Run().SkipNextTimeout);
}

TEST_F(PageSwitchTest, MenuStopsTheEarthResistanceRun) {
  Reach(10);
  SupplyOk = true;
  SupplyFault = true;
  ShowMainMenu();
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"10:resetDisplay", "10:stopMeasurement", "10:selectMeasurementTab"}));
  EXPECT_FALSE(SupplyOk);
  EXPECT_FALSE(SupplyFault);
}

TEST_F(PageSwitchTest, FunctionMenuStopsTheLastStoredFunctionNotTheShownPage) {
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(24);
  SupplyOk = true;
  ShowBootScreen();
  EXPECT_EQ(CurrentPageId.load(), 0);
  EXPECT_TRUE(log_->Has("8:stopMeasurement"));
  EXPECT_FALSE(SupplyOk);
  EXPECT_FALSE(log_->Has("24:selectMeasurementTab"));
}

TEST_F(PageSwitchTest, FunctionMenuInAnAutoRunStopsTheShownPage) {
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(1);
  AutoRunMode = true;
  ShowBootScreen();
  EXPECT_FALSE(AutoRunMode);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"1:stopMeasurement", "1:selectMeasurementTab"}));

  // From the AUTO menu its OnHide runs.
  Reach(49);
  AutoRunMode = true;
  ShowBootScreen();
  EXPECT_EQ(log_->calls, std::vector<std::string>{"49:stopMeasurement"});

  // On the BootScreen nothing is stopped.
  Reach(0);
  AutoEditMode = true;
  ShowBootScreen();
  EXPECT_TRUE(log_->calls.empty());
  EXPECT_FALSE(AutoEditMode);
}

TEST_F(PageSwitchTest, SelectPagesArePreparedForTheirCustomer) {
  ShowSelectCustomer(nullptr);
  EXPECT_EQ(CurrentPageId.load(), 14);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"14:setCustomer none", "14:openAddPanel"}));

  // A department page with departments but no level-3 record for the
  // customer loads the last saved one; without departments the add panel
  // opens.
  AddCustomer("ACME", true);
  std::shared_ptr<Customer> acme = Customer::CustomerByName(u"ACME");  // loaded without level records
  Exec("INSERT INTO Department (Department_name, last_save, last_recall, last_counter) VALUES ('LAB', 0, 0, 0)");
  log_->Clear();
  ShowSelectDepartment(acme);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"16:setCustomer ACME", "16:loadLastSaved"}));
  log_->Clear();
  ShowSelectDepartment(LoadLastSavedCustomer());
  EXPECT_EQ(log_->calls, std::vector<std::string>{"16:setCustomer ACME"}) << "its level-3 record stays";
  Exec("DELETE FROM Department");
  log_->Clear();
  ShowSelectDepartment(acme);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"16:setCustomer ACME", "16:openAddPanel"}));
}

TEST_F(PageSwitchTest, ClearConfirmationCollapsesTheQuestionFirst) {
  AddPage(23);
  RecordRules(23);
  question_->SetVisibility(Visibility::Visible);
  RequestClearAllMemory();
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_EQ(CurrentPageId.load(), 23);
  EXPECT_TRUE(log_->Has("23:setClearMode 1009"));

  ShowClearRequest(31, nullptr, 0);
  EXPECT_TRUE(question_->IsVisible());
  EXPECT_EQ(question_->ConfirmCode(), 31);
}

TEST_F(PageSwitchTest, InstalledActionsCarryTheKeys) {
  InstallPageSwitchActions();
  UpdateIntSettingAlways(Setting(33, 8));
  Reach(24);
  FunctionKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), 0);
  EXPECT_TRUE(log_->Has("8:stopMeasurement")) << "the function-menu key did not reach ShowBootScreen";
}

}  // namespace
}  // namespace nav_test

// The clearing page (23) in mode 1009 on its real XAML, with the real
// question box: clearing the whole memory, the newest result (a single
// measurement or an auto-test instance written straight into the
// database) and the auto tests without stored steps; EXIT back to the menu.
#include "memory/clear_confirmation.h"
#include "memory/memory_navigation.h"
#include "memory/clear_memory_main.h"
#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

// Opens the clearing page in its whole-memory mode before each test. Tests write their rows
// straight into the database, press a button, answer the question box, and then compare the rows,
// settings and sounds that are left.
class ClearMemoryTest : public MemoryTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemoryTest::SetUp());
    menu_ = AddPage(kMemoryMenuPage, u"MemoryMenu");
    clear_ = std::dynamic_pointer_cast<ClearConformationDialog>(AddPage(kClearConfirmationPage,
                                                                        u"ClearConformationDialog"));
    ASSERT_TRUE(menu_ && clear_);
    AskClearAllMemory();
    Pump();
    // Empties the list of sounds, so that the tests do not count those of opening the page.
    Sounds();
  }
  void TearDown() override {
    menu_.reset();
    clear_.reset();
    MemoryTest::TearDown();
  }
  bool Press(std::u16string_view name) { return Click(clear_->FindElement(name)); }
  bool QuestionShown() const { return question_->GetVisibility() == Visibility::Visible; }
  std::string Question() const { return Utf8(question_->MessageText()->Text()); }
  // The defaults describe a single measurement: -1 stands for no instance and no auto test.
  // Measurement(acme, 5, 49, 9) writes the own row of instance 9.
  static void Measurement(int customerId, int counter, int type = 1, int instance = -1, int autoTest = -1,
                          int saved = 0) {
    // The bound values follow the columns, so counter and type come before the customer, unlike in
    // the parameters. Both last_ marks start at 0.
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
                  "AUTO_TEST_ID_INSTANCE, AUTO_TEST_ID, AUTO_TEST_SAVED, last_save, last_recall) "
                  "VALUES (?, ?, ?, ?, ?, ?, 0, 0)",
                  {counter, type, customerId, instance, autoTest, saved});
  }
  // Setting 81 holds the number the next measurement will get. A row already stored under that id
  // is replaced.
  static void SetNextNumber(int n) { ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (81, ?)", {n}); }
  static std::string SettingText(int id) {
    // A setting that is not stored makes at(0) throw, so the test fails instead of reading past
    // the end.
    return testing_support::Rows("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id)).at(0);
  }
  static std::vector<std::string> Rows(const std::string& sql) { return testing_support::Rows(sql); }

  Ref<UserControl> menu_;
  Ref<ClearConformationDialog> clear_;
};

TEST_F(ClearMemoryTest, WholeMemoryModeShowsItsNameAndExitReturnsToTheMenu) {
  EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
  EXPECT_EQ(clear_->Mode(), ClearConformationDialog::kClearAllMode);
  auto name = clear_->FindName<platform::ui::Button>(u"ClearName");
  EXPECT_EQ(Utf8(name->Text()), "T13");
  EXPECT_EQ(Utf8(name->Content()), "T21");
  EXPECT_TRUE(clear_->FindElement(u"ClearAutoTests")->IsVisible());
  ExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kMemoryMenuPage);
}

TEST_F(ClearMemoryTest, ClearingWithOnlyTheBuiltInCustomerDeletesNothing) {
  ExecNarrowSql("INSERT INTO AUTOTest (ID, NAME) VALUES (3, 'T')");
  // A step of auto test 3 under the built-in customer. The memory is thus not empty, yet without a
  // real customer the clearing is refused.
  Measurement(-1, 1, 1, -1, 3);
  ASSERT_TRUE(Press(u"ClearLocation"));
  // The warning takes the place of the question, so there is no YES that could start a delete.
  EXPECT_EQ(Message(), "T277");
  EXPECT_FALSE(QuestionShown());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AUTOTest WHERE ID = 3"), 1);
}

TEST_F(ClearMemoryTest, ClearingTheWholeMemoryAsksThenDeletesEverythingStored) {
  const int acme = AddCustomer(u"ACME");
  AddLocation(u"Hall");
  AddDepartment(u"Lab");
  Measurement(acme, 4);
  // Starts away from 1, so that the 1 read back afterwards must come from the clearing.
  SetNextNumber(5);
  ASSERT_TRUE(Press(u"ClearLocation"));
  ASSERT_TRUE(QuestionShown());
  EXPECT_EQ(Question(), "T396");
  ASSERT_TRUE(Click(question_->FindElement(u"MessageNo")));
  EXPECT_FALSE(QuestionShown());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 1) << "NO deleted something";

  ASSERT_TRUE(Press(u"ClearLocation"));
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  EXPECT_FALSE(QuestionShown());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 0);
  // The built-in customer is the one row that outlives the clearing of the whole memory.
  EXPECT_EQ(Rows("SELECT Customer_ID FROM Customer"), (std::vector<std::string>{"-1"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Location"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Department"), 0);
  for (int id : {81, 84, 85}) EXPECT_EQ(SettingText(id), "1") << "setting " << id;
  // The save sound comes some time after YES, so it is polled for. Each poll empties the list, so
  // the search covers just the sounds since the poll before.
  ASSERT_TRUE(PumpUntil([&] {
    const auto s = Sounds();
    return std::find(s.begin(), s.end(), "save") != s.end();
  })) << "the save sound never followed the clearing";
}

TEST_F(ClearMemoryTest, ClearResultsWithNothingStoredWarns) {
  // Not even a customer is stored here, and the button answers with the warning instead of a
  // question.
  ASSERT_TRUE(Press(u"ClearResults"));
  EXPECT_EQ(Message(), "T277");
  EXPECT_FALSE(QuestionShown());
}

TEST_F(ClearMemoryTest, NewestSingleMeasurementQuestionNamesItsLevels) {
  struct Case {
    const char16_t* level2;
    const char16_t* level3;
    std::string question;
  };
  // An empty level drops out together with its slash: Hall without a department gives "ACME/Hall:
  // 7", not "ACME/Hall/: 7".
  const Case cases[] = {
      {u"Hall", u"Lab", "T246\n ACME/Hall/Lab: 7"},
      {u"Hall", u"", "T246\n ACME/Hall: 7"},
      {u"", u"", "T246\n ACME: 7"},
  };
  const int acme = AddCustomer(u"ACME");
  Measurement(acme, 7);
  ExecNarrowSql("UPDATE Measurement SET last_recall = 1");
  for (const Case& c : cases) {
    // The level names are set on the customer that LoadLastSavedCustomer returns, and the question
    // has to pick them up from there.
    auto customer = LoadLastSavedCustomer();
    customer->SetLevel2Text(c.level2);
    customer->SetLevel3Text(c.level3);
    ASSERT_TRUE(Press(u"ClearResults"));
    ASSERT_TRUE(QuestionShown()) << c.question;
    EXPECT_EQ(Question(), c.question);
    EXPECT_EQ(question_->ConfirmCode(), ClearConformationDialog::kQuestionCode);
    // Answering NO closes the question and keeps measurement 7, which the next round asks about
    // again.
    ASSERT_TRUE(Click(question_->FindElement(u"MessageNo")));
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 1);
}

TEST_F(ClearMemoryTest, YesDeletesTheNewestSingleMeasurementThroughItsRecord) {
  const int acme = AddCustomer(u"ACME");
  const int beta = AddCustomer(u"BETA");
  Measurement(acme, 7);
  Measurement(beta, 8);
  ExecNarrowSql("UPDATE Measurement SET last_recall = 1");
  // With 8 as the newest measurement the next number is 9. Deleting 8 makes it free again, so the
  // setting goes back to 8.
  SetNextNumber(9);
  ASSERT_TRUE(Press(u"ClearResults"));
  // The newest result is looked for across the customers: BETA's 8 wins over ACME's 7.
  EXPECT_EQ(Question(), "T246\n BETA: 8");
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  EXPECT_EQ(Rows("SELECT Measurement_Counter FROM Measurement"), (std::vector<std::string>{"7"}));
  EXPECT_EQ(SettingText(81), "8") << "the last number given goes back by one";
  EXPECT_FALSE(MessageShown.load());
  const auto sounds = Sounds();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "save"), sounds.end());
}

TEST_F(ClearMemoryTest, NewestUnderTheBuiltInCustomerWarns) {
  // A real customer exists, so the warning comes from the newest measurement lying under the
  // built-in one, not from an empty customer list.
  AddCustomer(u"ACME");
  Measurement(-1, 9);
  ASSERT_TRUE(Press(u"ClearResults"));
  EXPECT_EQ(Message(), "T277");
  EXPECT_FALSE(QuestionShown());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 1);
}

TEST_F(ClearMemoryTest, NewestInstanceIsDeletedWholeAndTheNumberMovesOnlyWhenItWasTheLast) {
  struct Case {
    int nextNumber;
    std::string after;
  };
  // The instance holds 5 (its own row), 6 and 7; a customer's 4 comes before.
  const Case cases[] = {{8, "5"}, {12, "12"}};
  for (const Case& c : cases) {
    ExecNarrowSql("DELETE FROM Measurement");
    // The first round deletes measurements but not ACME, so the second round takes another name.
    const int acme = AddCustomer(c.nextNumber == 8 ? u"ACME" : u"ACME2");
    Measurement(acme, 4);
    Measurement(acme, 5, 49, 9);
    Measurement(acme, 6, 1, 9);
    Measurement(acme, 7, 2, 9);
    // With 8 next, the instance's 7 was the last number given, and deleting 5 to 7 brings the
    // setting back to 5. With 12 next, later numbers are already given out, so it stays.
    SetNextNumber(c.nextNumber);
    ASSERT_TRUE(Press(u"ClearResults"));
    ASSERT_TRUE(QuestionShown());
    // The question shows 5, the number of the instance's own row, and not 7, the newest
    // measurement in it.
    EXPECT_EQ(Question(), std::string(" T393\n ") + (c.nextNumber == 8 ? "ACME" : "ACME2") + ": 5?");
    EXPECT_EQ(clear_->Instance(), 9);
    ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
    // Joins number and recall mark into one text. The helper wrote the mark as 0, so "4:1" shows
    // that the remaining measurement was marked along the way.
    EXPECT_EQ(Rows("SELECT Measurement_Counter || ':' || last_recall FROM Measurement"),
              (std::vector<std::string>{"4:1"}));
    EXPECT_EQ(SettingText(81), c.after) << "next number " << c.nextNumber;
  }
}

TEST_F(ClearMemoryTest, ClearAutoTestsKeepsThoseWithStoredSteps) {
  // With no auto tests to clear, the button warns with T334 and asks nothing.
  ASSERT_TRUE(Press(u"ClearAutoTests"));
  EXPECT_EQ(Message(), "T334");
  EXPECT_FALSE(QuestionShown());
  HideWarning();
  // The warning's own hiding plays its click 2000 ms later; it must not
  // land among the sounds of the clearing below.
  ASSERT_TRUE(WarningMessage::WaitForAutoHides(5000)) << "the warning never hid itself";

  const int acme = AddCustomer(u"ACME");
  // Test 1 has an unsaved step and test 3 a saved one, so both stay. Test 2 has no stored step of
  // its own and is the one to go.
  ExecNarrowSql("INSERT INTO AUTOTest (ID, NAME) VALUES (1, 'USED'), (2, 'UNUSED'), (3, 'SAVED')");
  ExecNarrowSql("INSERT INTO AUTOStep (ID, AUTO_TEST_ID) VALUES (10, 1), (20, 2), (21, 2), (30, 3)");
  Measurement(-1, 1, 1, -1, 1, 0);   // an unsaved step of test 1
  Measurement(acme, 2, 1, 5, 3, 1);  // a saved step of test 3
  Measurement(acme, 3, 49, 6, 2, 1);  // only an instance row names test 2
  Sounds();
  ASSERT_TRUE(Press(u"ClearAutoTests"));
  ASSERT_TRUE(QuestionShown());
  EXPECT_EQ(Question(), "T392");
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  EXPECT_EQ(Rows("SELECT ID FROM AUTOTest WHERE ID != -1 ORDER BY ID"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Rows("SELECT ID FROM AUTOStep WHERE ID != -1 ORDER BY ID"), (std::vector<std::string>{"10", "30"}));
  // Row 3, the instance row that names test 2, is deleted along with the test; the steps of tests
  // 1 and 3 are kept.
  EXPECT_EQ(Rows("SELECT Measurement_Counter FROM Measurement ORDER BY 1"), (std::vector<std::string>{"1", "2"}));
  // One click for the button, one for YES, then the sound of success.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click", "good"}));

  // Nothing left to remove: the error sound.
  ASSERT_TRUE(Press(u"ClearAutoTests"));
  // The question comes up even though nothing can be removed, since tests 1 and 3 are still
  // stored. It is after YES that the clearing finds nothing to do.
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click", "error"}));
}

// Page 30, which nothing shows, by direct calls on its real XAML.
TEST_F(ClearMemoryTest, ClearMemoryMainPageLeadsToTheWholeMemoryQuestionPage) {
  SetLevelCaption(1, u"CLIENT");
  // The fixture does not build page 30, so this test adds it.
  auto main = std::dynamic_pointer_cast<ClearMemoryesMain>(AddPage(kClearMemoryMainPage, u"ClearMemoryesMain"));
  ASSERT_TRUE(main);
  main->ShowCaptions();
  EXPECT_EQ(Utf8(main->FindName<platform::ui::Button>(u"CustomerName")->Text()), "CLIENT");
  EXPECT_EQ(main->FindElement(u"LocationName")->GetVisibility(), Visibility::Collapsed);
  EXPECT_EQ(main->FindElement(u"DepartmentName")->GetVisibility(), Visibility::Collapsed);
  ShowPage(kClearMemoryMainPage);
  Pump();
  Sounds();
  // Without a customer the level buttons only sound.
  for (const char16_t* name : {u"CustomerName", u"MeasurementNOName"}) {
    // Raises the event on the button directly instead of going through the fixture's Click helper.
    main->FindName<platform::ui::Button>(name)->Click().Raise(nullptr, {});
    EXPECT_EQ(CurrentPageId.load(), kClearMemoryMainPage);
  }
  // The location and department buttons are collapsed, so their handlers are called directly.
  main->OnLocationClick(nullptr, {});
  main->OnDepartmentClick(nullptr, {});
  EXPECT_EQ(CurrentPageId.load(), kClearMemoryMainPage);
  // Four clicks: two from the raised buttons and two from the handlers called directly.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click", "click", "click"}));
  ASSERT_TRUE(Click(main->FindElement(u"ClearAll")));
  EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
  EXPECT_EQ(clear_->Mode(), ClearConformationDialog::kClearAllMode);
  // ClearAll has left for the clearing page, so page 30 must be shown again before its own EXIT
  // can be tried.
  ShowPage(kClearMemoryMainPage);
  ExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kMemoryMenuPage);
}

}  // namespace
}  // namespace memory_test

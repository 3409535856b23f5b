// The level clearing pages (31 to 33) and the page that leads to them (30),
// on their real XAML with the real clearing page (23) and question box. Only
// page 30 leads here and nothing shows page 30, so the tests call them.
//
// The location and department lists carry no customer or location column:
// marking a location or department last recalled, the type-ahead over them
// and loading the last-recalled one are statements SQLite refuses, and the
// tests announce each.
#include "controls/qwerty.h"
#include "memory/memory_navigation.h"
#include "memory/clear_confirmation.h"
#include "memory/clear_levels.h"
#include "memory/clear_memory_main.h"
#include "shell/key_actions.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "tests/support/step_operations.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/window_timers.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

using platform::ui::Button;
using platform::ui::TextBlock;
using platform::ui::TextBox;

class ClearLevelsTest : public MemoryTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside the base returns from the base's function alone; the wrapper is
    // what ends this SetUp too.
    ASSERT_NO_FATAL_FAILURE(MemoryTest::SetUp());
    menu_ = AddPage(kMemoryMenuPage, u"MemoryMenu");
    // The cast gives null if AddPage built another type. The assertion at the end of SetUp catches
    // that, so the tests may dereference the pages unchecked.
    clear_ = std::dynamic_pointer_cast<ClearConformationDialog>(
        AddPage(kClearConfirmationPage, u"ClearConformationDialog"));
    main_ = std::dynamic_pointer_cast<ClearMemoryesMain>(AddPage(kClearMemoryMainPage, u"ClearMemoryesMain"));
    pages_[0] = std::dynamic_pointer_cast<ClearLevelPage>(AddPage(kClearLevel1Page, u"ClearLevel1"));
    pages_[1] = std::dynamic_pointer_cast<ClearLevelPage>(AddPage(kClearLevel2Page, u"ClearLevel2"));
    pages_[2] = std::dynamic_pointer_cast<ClearLevelPage>(AddPage(kClearLevel3Page, u"ClearLevel3"));
    ASSERT_TRUE(menu_ && clear_ && main_ && pages_[0] && pages_[1] && pages_[2]);
  }
  void TearDown() override {
    // The fixture lets go of its pages before the base tears down, so it no longer keeps them
    // alive at that point.
    menu_.reset();
    clear_.reset();
    main_.reset();
    for (auto& page : pages_) page.reset();
    MemoryTest::TearDown();
  }

  // Level must be 1 to 3, as nothing checks it: level 1 is pages_[0], level 3 is pages_[2].
  ClearLevelPage& Page(int level) { return *pages_[level - 1]; }
  // Relies on the three level pages taking consecutive slots in the page table: level 3 is the
  // slot of kClearLevel1Page plus 2.
  static PageId PageOf(int level) { return PageAtSlot(PageSlot(kClearLevel1Page) + level - 1); }
  // A level outside 1 to 3 shows nothing, and the current page stays as it was.
  static void Show(int level, const std::shared_ptr<Customer>& record) {
    if (level == 1) ShowClearLevel1(record);
    if (level == 2) ShowClearLevel2(record);
    if (level == 3) ShowClearLevel3(record);
  }

  // What the user sees of a page's named element.
  static std::string Caption(UserControl& page, std::u16string_view name) {
    return Utf8(page.FindName<Button>(name)->Text());
  }
  // A button carries two texts. Caption reads its Text and Value its Content, so NameTextBox on
  // page 31 yields both "CLIENT" and "ACME".
  static std::string Value(UserControl& page, std::u16string_view name) {
    return Utf8(page.FindName<Button>(name)->Content());
  }
  static bool Shown(UserControl& page, std::u16string_view name) { return page.FindElement(name)->IsVisible(); }
  // The search text is split over two elements: this one holds what was typed and OstanekTexta the
  // rest of the match. For BRAVO after two letters they read "BR" and "AVO".
  static std::string Typed(UserControl& page) { return Utf8(page.FindName<TextBox>(u"TNameTextBox")->Text()); }
  static std::string Rest(UserControl& page) { return Utf8(page.FindName<TextBlock>(u"OstanekTexta")->Text()); }
  bool Press(UserControl& page, std::u16string_view name) { return Click(page.FindElement(name)); }
  // The arrows belong to the NavBut control and are looked up inside it, not on the page itself.
  bool Arrow(ClearLevelPage& page, bool next) {
    auto nav = page.FindName<UserControl>(u"NavBut");
    return Click(nav->FindElement(next ? u"RightNavigation" : u"LeftNavigation"));
  }

  // A customer whose current location and department are the named ones
  // (none for an empty name).
  static std::shared_ptr<Customer> CustomerAt(const std::u16string& name, const std::u16string& location,
                                              const std::u16string& department) {
    std::shared_ptr<Customer> customer(Customer::CustomerByName(name));
    // A department hangs on a location, so without a location the department argument is ignored.
    if (location.empty()) return customer;
    customer->SetCurrentLocation(Location::LocationWithName(LocationIdByName(location), location, customer.get()));
    if (department.empty()) return customer;
    // The department is attached to the location the customer now holds, so this must come after
    // SetCurrentLocation.
    Location* at = customer->GetCurrentLocation();
    at->SetCurrentDepartment(Department::DepartmentWithName(DepartmentByName(department)->GetId(), department, at));
    return customer;
  }
  static std::vector<std::string> Rows(const std::string& sql) { return testing_support::Rows(sql); }
  // Statements over a column the lists do not have, refused by SQLite.
  void ExpectMissingColumn(int times) { sqlErrors_.Expect("no such column", times); }

  Ref<UserControl> menu_;
  Ref<ClearConformationDialog> clear_;
  Ref<ClearMemoryesMain> main_;
  std::array<Ref<ClearLevelPage>, 3> pages_;
};

TEST_F(ClearLevelsTest, EachPageOpensOnTheRecordOfItsLevel) {
  // Without this call the level 1 caption is "CUSTOMER", as the clearing test below expects. A
  // different word shows that the page takes its caption from the level settings.
  SetLevelCaption(1, u"CLIENT");
  AddCustomer(u"ACME");
  AddLocation(u"Hall");
  AddDepartment(u"Lab");
  struct Case {
    int level;
    std::string caption, value;
  };
  // Pages 32 and 33 keep the caption of their layout.
  const Case cases[] = {{1, "CLIENT", "ACME"}, {2, "LOCATION", "Hall"}, {3, "MACHINE", "Lab"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PageOf(c.level));
    Show(c.level, CustomerAt(u"ACME", u"Hall", u"Lab"));
    Pump();
    ClearLevelPage& page = Page(c.level);
    EXPECT_EQ(CurrentPageId.load(), PageOf(c.level));
    EXPECT_EQ(Caption(page, u"NameTextBox"), c.caption);
    EXPECT_EQ(Value(page, u"NameTextBox"), c.value);
    // These two texts belong to the closed search. Opening it turns them into T41 and T37, and
    // closing it brings them back.
    EXPECT_EQ(Value(page, u"NewRecord"), "T19");
    EXPECT_EQ(Value(page, u"Enter"), "T247");
    for (const char16_t* name : {u"NewRecord", u"Enter", u"NavBut"}) EXPECT_TRUE(Shown(page, name)) << Utf8(name);
    for (const char16_t* name : {u"QWERTYKeyboard", u"TNameTextBox", u"OstanekTexta"}) {
      EXPECT_FALSE(Shown(page, name)) << Utf8(name);
    }
    EXPECT_FALSE(page.SearchOpen());
    // Completion is already switched on while the keyboard is still hidden, so the first letter
    // typed can be completed.
    EXPECT_TRUE(page.FindName<QWERTY>(u"QWERTYKeyboard")->IsAutoComplete());
  }
  // The customer page carries the search results the program never fills.
  EXPECT_EQ(Page(1).FindElement(u"SearchRes")->GetVisibility(), Visibility::Collapsed);
  // Without a location or department the value line stays empty.
  Show(3, CustomerAt(u"ACME", u"Hall", u""));
  // No Pump runs between Show and this read, so the value has to be in place when Show returns.
  EXPECT_EQ(Value(Page(3), u"NameTextBox"), "");
}

TEST_F(ClearLevelsTest, CustomerArrowsMoveAndMarkWithTheDisabledSoundAtEitherEnd) {
  AddCustomer(u"ACME");
  AddCustomer(u"BETA");
  ClearLevelPage& page = Page(1);
  // BETA is the last customer, so the first press of the next arrow is already at the upper end.
  Show(1, CustomerAt(u"BETA", u"", u""));
  Pump();
  // Reading the sounds also empties the list. This call drops those of opening the page, so that
  // the next check sees the arrow's sound alone.
  Sounds();
  ASSERT_TRUE(Arrow(page, true));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
  EXPECT_EQ(Value(page, u"NameTextBox"), "BETA");

  ASSERT_TRUE(Arrow(page, false));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_EQ(Value(page, u"NameTextBox"), "ACME");
  // A single row is expected: moving to ACME gives it the recall mark, and no other customer may
  // hold one.
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE last_recall = 1"), std::vector<std::string>{"ACME"});

  // Below the first customer lies the built-in one, and nothing below it.
  ASSERT_TRUE(Arrow(page, false));
  EXPECT_EQ(page.GetCustomer()->GetId(), kAutoCustomerId);
  ASSERT_TRUE(Arrow(page, false));
  // Two presses are collected here: the step down to the built-in customer clicks, and the one
  // after it is refused.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "disabled"}));
  EXPECT_EQ(page.GetCustomer()->GetId(), kAutoCustomerId);
}

TEST_F(ClearLevelsTest, LocationAndDepartmentArrowsStepThroughTheirLists) {
  AddCustomer(u"ACME");
  for (const char16_t* name : {u"Hall", u"Yard"}) AddLocation(name);
  for (const char16_t* name : {u"Lab", u"Shop"}) AddDepartment(name);
  struct Case {
    int level;
    std::string first, second;
  };
  const Case cases[] = {{2, "Hall", "Yard"}, {3, "Lab", "Shop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PageOf(c.level));
    ClearLevelPage& page = Page(c.level);
    Show(c.level, CustomerAt(u"ACME", u"Hall", u"Lab"));
    Pump();
    Sounds();
    // The page opens on the first entry, so this press is refused. It marks nothing, which is why
    // no SQL error is announced before it.
    ASSERT_TRUE(Arrow(page, false));
    EXPECT_EQ(Value(page, u"NameTextBox"), c.first);
    // Announced before the one press that moves. The refused presses at both ends run no marking
    // statement, so the round's total stays at two.
    ExpectMissingColumn(2);  // the two statements of the mark
    ASSERT_TRUE(Arrow(page, true));
    EXPECT_EQ(Value(page, u"NameTextBox"), c.second);
    ASSERT_TRUE(Arrow(page, true));
    EXPECT_EQ(Value(page, u"NameTextBox"), c.second);
    // Traced for page 32: back from Hall is refused, forward reaches Yard, forward from Yard is
    // refused.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled", "click", "disabled"}));
    // Checked inside the loop, so that a missing or extra error is reported under the page that
    // caused it.
    sqlErrors_.Verify();
  }
  // A customer without a current location has nowhere to move.
  Show(2, CustomerAt(u"ACME", u"", u""));
  Sounds();
  ASSERT_TRUE(Arrow(Page(2), true));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
}

TEST_F(ClearLevelsTest, CustomerSearchTypesAheadAndTakesTheCustomerFound) {
  for (const char16_t* name : {u"ACME", u"BETA", u"BRAVO"}) AddCustomer(name);
  ClearLevelPage& page = Page(1);
  // The page opens on ACME, so BRAVO at the end can come from the search alone.
  Show(1, CustomerAt(u"ACME", u"", u""));
  Pump();
  ASSERT_TRUE(Press(page, u"Enter"));
  EXPECT_TRUE(page.SearchOpen());
  EXPECT_TRUE(Shown(page, u"QWERTYKeyboard"));
  EXPECT_FALSE(Shown(page, u"NavBut"));
  EXPECT_EQ(Value(page, u"NewRecord"), "T41");
  EXPECT_EQ(Value(page, u"Enter"), "T37");
  EXPECT_EQ(Value(page, u"NameTextBox"), "");

  // BETA and BRAVO share the B, so it is the second letter that settles on BRAVO and leaves "AVO"
  // as the rest.
  ASSERT_NO_FATAL_FAILURE(Type(page, u"BR"));
  EXPECT_EQ(Typed(page), "BR");
  EXPECT_EQ(Rest(page), "AVO");
  // CLEAR types a blank while the search is open; it asks nothing.
  ASSERT_TRUE(Press(page, u"NewRecord"));
  // With the search closed the same button opens the clearing page. Staying on page 31 shows that
  // the open search gives it another meaning.
  EXPECT_EQ(CurrentPageId.load(), kClearLevel1Page);

  // Enter closes the search and takes the match. The blank typed just before does not lose it: the
  // page still goes to BRAVO.
  ASSERT_TRUE(Press(page, u"Enter"));
  EXPECT_FALSE(page.SearchOpen());
  EXPECT_FALSE(Shown(page, u"QWERTYKeyboard"));
  EXPECT_TRUE(Shown(page, u"NavBut"));
  EXPECT_EQ(Value(page, u"Enter"), "T247");
  EXPECT_EQ(Value(page, u"NewRecord"), "T19");
  EXPECT_EQ(Value(page, u"NameTextBox"), "BRAVO");
  // Taking a customer from the search moves the recall mark to it, just as the arrows do.
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE last_recall = 1"), std::vector<std::string>{"BRAVO"});
  EXPECT_EQ(page.GetCustomer()->GetName(), u"BRAVO");
}

TEST_F(ClearLevelsTest, LocationAndDepartmentSearchesLookInTheirOwnLists) {
  AddCustomer(u"ACME");
  AddLocation(u"Hall");
  AddDepartment(u"Lab");
  struct Case {
    int level;
    std::string table;    // the list the type-ahead asked
    std::string shownAfter;  // the page's record once the search closed
  };
  // Closing loads the last-recalled location (falling back to the last
  // saved one) and its department, which no statement can find.
  const Case cases[] = {{2, "FROM Location", "Hall"}, {3, "FROM Department", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PageOf(c.level));
    ClearLevelPage& page = Page(c.level);
    // Gives ACME the recall mark, so that a last-recalled customer exists when the search is
    // closed.
    ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_name = 'ACME'");
    Show(c.level, CustomerAt(u"ACME", u"Hall", u"Lab"));
    Pump();
    ASSERT_TRUE(Press(page, u"Enter"));
    // One letter runs one look-up, and SQLite refuses it. The error must be announced before the
    // typing that causes it.
    ExpectMissingColumn(1);
    ASSERT_NO_FATAL_FAILURE(Type(page, u"H"));
    // A refused look-up returns no match to compare, so the text of the failed statement is what
    // shows which list was asked.
    const std::vector<SqlError> errors = sqlErrors_.Errors();
    // Must be fatal, because back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(errors.empty());
    // The added " WHERE" requires the condition to follow the table name directly, as in "FROM
    // Location WHERE".
    EXPECT_NE(errors.back().sql.find(c.table + " WHERE"), std::string::npos) << errors.back().sql;
    EXPECT_NE(errors.back().sql.find("LIKE"), std::string::npos) << errors.back().sql;
    sqlErrors_.Verify();

    // EXIT closes the search and the page stays.
    ExpectMissingColumn(3);
    ExitKeyPressed();
    Pump();
    sqlErrors_.Verify();
    // With the search closed, EXIT leaves for the clearing page. Here it is used up by closing the
    // search.
    EXPECT_EQ(CurrentPageId.load(), PageOf(c.level));
    EXPECT_FALSE(page.SearchOpen());
    EXPECT_FALSE(Shown(page, u"QWERTYKeyboard"));
    EXPECT_EQ(Value(page, u"NameTextBox"), c.shownAfter);
  }
}

TEST_F(ClearLevelsTest, ClearAsksTheClearingPageInThePagesModeAndYesDeletesTheRecord) {
  struct Case {
    int level;
    std::string caption, value;
    // For customers the query asks for ids from 0 up, which leaves out the built-in customer with
    // id -1. One row is then expected at each of the three levels.
    std::string rowsLeft;  // what is left of the level's list after YES
  };
  const Case cases[] = {
      {1, "CUSTOMER", "ACME", "SELECT Customer_name FROM Customer WHERE Customer_ID >= 0"},
      {2, "LOCATION", "Hall", "SELECT Location_name FROM Location"},
      {3, "MACHINE", "Lab", "SELECT Department_name FROM Department"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PageOf(c.level));
    // The rounds share one database, so each starts from emptied lists. The built-in customer, id
    // -1, is spared.
    ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID >= 0");
    ExecNarrowSql("DELETE FROM Location");
    ExecNarrowSql("DELETE FROM Department");
    AddCustomer(u"ACME");
    const int other = AddCustomer(u"OTHER");
    AddLocation(u"Hall");
    AddLocation(u"Yard");
    AddDepartment(u"Lab");
    AddDepartment(u"Shop");
    // The mark is on OTHER while the page opens on ACME, so that after the delete the page has a
    // marked customer to go on with.
    ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_name = 'OTHER'");
    ClearLevelPage& page = Page(c.level);
    Show(c.level, CustomerAt(u"ACME", u"Hall", u"Lab"));
    Pump();
    Sounds();

    ASSERT_TRUE(Press(page, u"NewRecord"));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
    ASSERT_EQ(CurrentPageId.load(), kClearConfirmationPage);
    // The level travels as one number: the level page's mode becomes the clearing page's mode and
    // then the confirm code of the question.
    EXPECT_EQ(clear_->Mode(), page.Mode());
    EXPECT_EQ(Caption(*clear_, u"ClearName"), c.caption);
    EXPECT_EQ(Value(*clear_, u"ClearName"), c.value);

    // NO goes back to the clearing page in the same mode.
    ASSERT_TRUE(Press(*clear_, u"ClearLocation"));
    ASSERT_EQ(question_->GetVisibility(), Visibility::Visible);
    EXPECT_EQ(question_->ConfirmCode(), page.Mode());
    ASSERT_TRUE(Click(question_->FindElement(u"MessageNo")));
    EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
    // The mode and the name must outlive a NO, because the next press asks the same question
    // again.
    EXPECT_EQ(clear_->Mode(), page.Mode());
    EXPECT_EQ(Value(*clear_, u"ClearName"), c.value);

    ASSERT_TRUE(Press(*clear_, u"ClearLocation"));
    ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
    EXPECT_EQ(question_->GetVisibility(), Visibility::Collapsed);
    // The box and the flag are checked separately: a flag left set after the box has collapsed
    // would still report a message on screen.
    EXPECT_FALSE(MessageShown.load());
    EXPECT_EQ(CurrentPageId.load(), PageOf(c.level)) << "YES returns to the level page";
    const std::vector<std::string> left = Rows(c.rowsLeft);
    // The two checks belong together: the count shows that the right record went, the size that
    // its neighbour stayed. On page 32 Hall is gone and Yard is left.
    EXPECT_EQ(std::count(left.begin(), left.end(), c.value), 0) << c.value << " was not deleted";
    EXPECT_EQ(left.size(), 1u);
    if (c.level == 1) {
      // The page goes on with the customer that holds the recall mark.
      EXPECT_EQ(page.GetCustomer()->GetId(), other);
      EXPECT_EQ(Value(page, u"NameTextBox"), "OTHER");
    }
  }
}

TEST_F(ClearLevelsTest, TheBuiltInCustomerIsNeverCleared) {
  // The arrows reach the built-in customer below the first one; clearing it
  // deleted the row that holds the auto tests' unsaved steps, with them.
  const int acme = AddCustomer(u"ACME");
  // A step of auto test 3, stored under the built-in customer -1. It must still be there after
  // YES.
  ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID) "
                "VALUES (1, 1, -1, 3)");
  ClearLevelPage& page = Page(1);
  Show(1, CustomerAt(u"ACME", u"", u""));
  Pump();
  ASSERT_TRUE(Arrow(page, false));
  // Fatal, because the rest proves nothing unless the page really stands on the built-in customer.
  ASSERT_EQ(page.GetCustomer()->GetId(), kAutoCustomerId);
  ASSERT_TRUE(Press(page, u"NewRecord"));
  ASSERT_TRUE(Press(*clear_, u"ClearLocation"));
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  // Sorted by id, the built-in customer comes first, followed by ACME.
  EXPECT_EQ(Rows("SELECT Customer_ID FROM Customer ORDER BY 1"),
            (std::vector<std::string>{"-1", std::to_string(acme)}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = -1"), 1);
  // As after a delete that failed: the whole-memory clearing.
  EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
  // A delete that succeeds returns to the level page instead, so this mode tells the two outcomes
  // apart.
  EXPECT_EQ(clear_->Mode(), ClearConformationDialog::kClearAllMode);
}

TEST_F(ClearLevelsTest, ExitOnTheClearingPageReturnsToTheLevelPageWithItsRecord) {
  AddCustomer(u"ACME");
  AddLocation(u"Hall");
  // The customer built here has no department, so level 3 would have no record to come back to.
  for (int level : {1, 2}) {
    Show(level, CustomerAt(u"ACME", u"Hall", u""));
    Pump();
    ASSERT_TRUE(Press(Page(level), u"NewRecord"));
    ASSERT_EQ(CurrentPageId.load(), kClearConfirmationPage);
    // The way back depends on how the clearing page was opened: from a level page EXIT returns
    // there, from the whole-memory mode it goes to the menu.
    ExitKeyPressed();
    Pump();
    EXPECT_EQ(CurrentPageId.load(), PageOf(level));
    EXPECT_EQ(Value(Page(level), u"NameTextBox"), level == 1 ? "ACME" : "Hall");
  }
}

TEST_F(ClearLevelsTest, ExitMarksTheShownRecordAndOpensTheWholeMemoryClearing) {
  AddCustomer(u"ACME");
  AddCustomer(u"BETA");
  AddLocation(u"Hall");
  AddDepartment(u"Lab");
  // ACME starts with the mark, so finding it on BETA at the end shows that leaving the page moved
  // it.
  ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_name = 'ACME'");
  struct Case {
    int level;
    int refusedStatements;  // the mark of a location or a department
  };
  // The customer list has the recall column, so page 31 marks without an error. On pages 32 and 33
  // the mark takes two statements, and both are refused.
  const Case cases[] = {{1, 0}, {2, 2}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << PageOf(c.level));
    Show(c.level, CustomerAt(u"BETA", u"Hall", u"Lab"));
    Pump();
    ExpectMissingColumn(c.refusedStatements);
    ExitKeyPressed();
    Pump();
    sqlErrors_.Verify();
    EXPECT_EQ(CurrentPageId.load(), kClearConfirmationPage);
    EXPECT_EQ(clear_->Mode(), ClearConformationDialog::kClearAllMode);
    EXPECT_EQ(Value(*clear_, u"ClearName"), "T21");
  }
  // Read after the three rounds: BETA alone holds the mark, and the refused statements of the
  // other two pages have not disturbed it.
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer WHERE last_recall = 1"), std::vector<std::string>{"BETA"});
}

TEST_F(ClearLevelsTest, TheKeyboardTimerReachesThePagesAndDoesNothing) {
  AddCustomer(u"BETA");
  // Compares the two member functions to see whether the level page has its own timer step. The
  // inner parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_TRUE((testing_support::kOverrides<&ClearLevelPage::OnKeyboardTimer, &ShellPage::OnKeyboardTimer>))
      << "the clearing pages have no timer step of their own";
  // The page table must know the three pages, or a look-up by page id would not find them.
  for (int level : {1, 2, 3}) {
    EXPECT_TRUE(GetShellPage(PageOf(level))) << "page " << PageOf(level) << " is not in the page table";
  }
  ClearLevelPage& page = Page(1);
  Show(1, CustomerAt(u"BETA", u"", u""));
  Pump();
  ASSERT_TRUE(Press(page, u"Enter"));
  ASSERT_NO_FATAL_FAILURE(Type(page, u"B"));
  // Drops the sounds of opening the search and typing, so the empty list at the end speaks for the
  // timer step alone.
  Sounds();
  // The step runs in the middle of a search, where a change would show: "B" and "ETA" must be the
  // same afterwards.
  OnKeyboardTapTimer();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kClearLevel1Page);
  EXPECT_TRUE(page.SearchOpen());
  EXPECT_EQ(Typed(page), "B");
  EXPECT_EQ(Rest(page), "ETA");
  EXPECT_EQ(Sounds(), std::vector<std::string>{});
}

TEST_F(ClearLevelsTest, ClearMemoryMainLevelButtonsOpenTheLevelPagesTheCustomerHas) {
  AddCustomer(u"ACME");
  AddLocation(u"Hall");
  AddDepartment(u"Lab");
  struct Case {
    std::u16string location, department;
    PageId customerPage, locationPage, departmentPage;  // where each button leads
  };
  // kClearMemoryMainPage as a target means that the button stays on page 30. With Hall but no
  // department, the department button leads nowhere and the other two open their pages.
  const Case cases[] = {
      {u"Hall", u"Lab", kClearLevel1Page, kClearLevel2Page, kClearLevel3Page},
      {u"Hall", u"", kClearLevel1Page, kClearLevel2Page, kClearMemoryMainPage},
      {u"", u"", kClearLevel1Page, kClearMemoryMainPage, kClearMemoryMainPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.location) + "/" + Utf8(c.department));
    // The customer is handed over before the page is shown, and the three buttons of the row then
    // work on the same one.
    main_->HoldCustomer(CustomerAt(u"ACME", c.location, c.department));
    const std::pair<const char16_t*, PageId> buttons[] = {
        {u"CustomerName", c.customerPage}, {u"LocationName", c.locationPage}, {u"DepartmentName", c.departmentPage}};
    for (const auto& [name, expected] : buttons) {
      // Shown again for each button, because the button before it may have left for a level page.
      ShowPage(kClearMemoryMainPage);
      Pump();
      Sounds();
      // The location and department buttons are collapsed on the page.
      main_->FindName<Button>(name)->Click().Raise(nullptr, {});
      Pump();
      EXPECT_EQ(CurrentPageId.load(), expected) << Utf8(name);
      // The click sounds whether or not the button leads anywhere, so the sound alone does not
      // tell that a page was opened.
      EXPECT_EQ(Sounds(), std::vector<std::string>{"click"}) << Utf8(name);
    }
  }
  // The level page opened on the held customer.
  EXPECT_EQ(Value(Page(1), u"NameTextBox"), "ACME");
}

}  // namespace
}  // namespace memory_test

// The three level lists of the save path (14, 15, 16): their rows and
// selection, the press that selects and the press that confirms, adding a
// name by keyboard and barcode, and deleting a name.

#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/page_switch.h"
#include "controls/qwerty.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

std::string Text(const Ref<platform::ui::Element>& e) {
  if (auto box = std::dynamic_pointer_cast<platform::ui::TextBox>(e)) return Utf8(box->Text());
  if (auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(e)) return Utf8(block->Text());
  if (auto button = std::dynamic_pointer_cast<platform::ui::ButtonBase>(e)) return Utf8(button->Content());
  return "<none>";
}

// Both helpers fill the database first and then open the list by clicking on the save page, so
// each test goes through the real page switch. An ASSERT that fails inside a helper ends only the
// helper, not the test that called it.
class SelectLevelTest : public MemoryTest {
 protected:
  // Customers A, B, C in that order, B last saved, from the save page.
  void OpenCustomersWithB() {
    AddCustomer(u"A");
    const int b = AddCustomer(u"B");
    AddCustomer(u"C");
    // This has to follow the last AddCustomer, because adding a customer also makes it the last
    // saved one. Without it C would be current and B would not be tested as a row in the middle.
    SetLastSaved(b);
    ShowSavePage();
    ASSERT_TRUE(Click(save_->FindElement(u"CustomerName")));
    ASSERT_EQ(CurrentPageId.load(), kSelectCustomerPage);
  }
  // ACME last saved with the two texts, locations X then Y, and the page of
  // the level opened from the save page.
  void OpenLevel(int level, std::u16string level2 = u"", std::u16string level3 = u"") {
    AddCustomer(u"ACME");
    // Relies on ACME being the last saved customer right after it was added; the level texts would
    // otherwise go to another customer.
    auto customer = LoadLastSavedCustomer();
    customer->SetLevel2Text(level2.c_str());
    customer->SetLevel3Text(level3.c_str());
    if (level == 2) {
      AddLocation(u"X");
      AddLocation(u"Y");
    } else {
      AddDepartment(u"X");
      AddDepartment(u"Y");
    }
    ShowSavePage();
    ASSERT_TRUE(Click(save_->FindElement(level == 2 ? u"LocationName" : u"DepartmentName")));
    // Level 2 must land on slot 15 and level 3 on slot 16.
    ASSERT_EQ(PageSlot(CurrentPageId.load()), 13 + level);
  }
  // The casts give the branches one common type, since the three pages are different classes. The
  // reference is to the fixture's own page, so it stays usable across page switches within a test.
  SelectLevelPage& Page(int level) {
    return level == 1 ? static_cast<SelectLevelPage&>(*customers_)
                      : level == 2 ? static_cast<SelectLevelPage&>(*locations_) : *departments_;
  }
};

// Rows run against the order of adding: A, B, C is listed as C, B, A, which puts B at index 1.
// Unlike the two level lists, this one has no "BLANK" row.
TEST_F(SelectLevelTest, CustomersShowNewestFirstWithTheLastSavedSelected) {
  OpenCustomersWithB();
  EXPECT_EQ(Rows(*customers_->List()), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(customers_->List()->SelectedIndex(), 1);
  EXPECT_EQ(Text(customers_->FindElement(u"NameTextBox")), "B");
  // The name line is a button with two strings: Text() is its caption, and the content that the
  // helper reads is the current name. Both are checked so that neither is written over the other.
  EXPECT_EQ(Utf8(customers_->FindName<platform::ui::Button>(u"NameTextBox")->Text()), "CUSTOMER");
  EXPECT_EQ(Text(customers_->FindElement(u"header")), "LIST CUSTOMER");
  EXPECT_FALSE(customers_->AddPanelOpen());
}

// A customer without a department opens the department page on the
// department saved last, not on the newest row; one with a department of its
// own keeps it.
TEST_F(SelectLevelTest, DepartmentPageLoadsTheLastSavedDepartmentIntoACustomerWithoutOne) {
  // The department page never loaded the last saved department: the call the
  // page switch makes for it had no page behind it.
  AddCustomer(u"ACME");
  // Gives ACME a location but leaves its department empty, which is the state this test needs.
  LoadLastSavedCustomer()->SetLevel2Text(u"HALL");
  AddDepartment(u"X");
  AddDepartment(u"Y");
  // The comparison yields 1 for X and 0 for every other row, so exactly one department is marked.
  // X is the older of the two, which keeps "last saved" apart from "newest": the expected index is
  // 1, where the newest row would give 0.
  ExecNarrowSql("UPDATE Department SET last_save = (Department_name = 'X')");
  ShowSavePage();
  ASSERT_TRUE(Click(save_->FindElement(u"DepartmentName")));
  ASSERT_EQ(CurrentPageId.load(), kSelectDepartmentPage);
  EXPECT_EQ(Rows(*departments_->List()), (std::vector<std::string>{"Y", "X", "BLANK"}));
  EXPECT_EQ(departments_->List()->SelectedIndex(), 1);
  EXPECT_EQ(Text(departments_->FindElement(u"NameTextBox")), "X");
  // The department is in the customer's row as soon as the page has opened, before any press or
  // EXIT.
  EXPECT_EQ(ReadCustomer("ACME").level3, "X");

  ExitKeyPressed();
  ASSERT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(Utf8(save_->FindName<platform::ui::Button>(u"DepartmentName")->Content()), "X");

  // Y saved last now, but ACME has X of its own.
  ExecNarrowSql("UPDATE Department SET last_save = (Department_name = 'Y')");
  ASSERT_TRUE(Click(save_->FindElement(u"DepartmentName")));
  // Had the mark won over the customer's own department, the name would be Y and the index 0.
  EXPECT_EQ(Text(departments_->FindElement(u"NameTextBox")), "X");
  EXPECT_EQ(departments_->List()->SelectedIndex(), 1);
  EXPECT_EQ(ReadCustomer("ACME").level3, "X");
}

// Both level lists end with "BLANK"; with no current name the newest row is
// chosen, and EXIT stores it.
TEST_F(SelectLevelTest, LevelListsEndWithBlankAndExitStoresTheSelection) {
  for (int level : {2, 3}) {
    SCOPED_TRACE(level);
    // Each pass starts from empty tables, so the rows are only those of its own OpenLevel and ACME
    // exists once. The customer row with ID -1 is kept.
    ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID <> -1; DELETE FROM Location; DELETE FROM Department");
    OpenLevel(level, level == 3 ? u"HALL" : u"");
    SelectLevelPage& page = Page(level);
    EXPECT_EQ(Rows(*page.List()), (std::vector<std::string>{"Y", "X", "BLANK"}));
    EXPECT_EQ(page.List()->SelectedIndex(), 0);
    EXPECT_TRUE(page.FindElement(u"Delete")->IsVisible());
    // No row was pressed; EXIT alone must store the preselected row 0, which is Y.
    ExitKeyPressed();
    EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
    const CustomerRow row = ReadCustomer("ACME");
    EXPECT_EQ(level == 2 ? row.level2 : row.level3, "Y");
  }
}

TEST_F(SelectLevelTest, CurrentNameIsSelectedAndBlankFilesWithoutLocation) {
  // X was added before Y, so it stands at index 1 and "BLANK" at index 2. PUMP is there to show
  // that the department is cleared along with the location.
  OpenLevel(2, u"X", u"PUMP");
  EXPECT_EQ(locations_->List()->SelectedIndex(), 1);
  PressRow(*locations_, 2);  // "BLANK": selected only
  EXPECT_EQ(CurrentPageId.load(), kSelectLocationPage);
  // A first press here leaves the customer's row as it was, whereas the customer page already
  // writes its mark on the first press.
  EXPECT_EQ(ReadCustomer("ACME").level2, "X");
  PressRow(*locations_, 2);  // the same row again: confirmed
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  const CustomerRow row = ReadCustomer("ACME");
  EXPECT_EQ(row.level2, "") << "the save page turns BLANK into no location";
  EXPECT_EQ(row.level3, "") << "and no location means no department";
}

// Starts with B selected at index 1 and presses row 0, which is C. The first press moves the
// selection and the last-saved mark from B to C; the second press on the same row leaves the page,
// and only then does a page show C as the name.
TEST_F(SelectLevelTest, CustomerPressMarksAtOnceAndSecondPressConfirms) {
  OpenCustomersWithB();
  PressRow(*customers_, 0);
  EXPECT_EQ(CurrentPageId.load(), kSelectCustomerPage) << "a first press only selects";
  EXPECT_EQ(customers_->List()->SelectedIndex(), 0);
  EXPECT_EQ(ReadCustomer("C").lastSave, 1) << "the customer page marks the pressed customer at once";
  EXPECT_EQ(ReadCustomer("B").lastSave, 0);
  EXPECT_EQ(Text(customers_->FindElement(u"NameTextBox")), "B") << "the name line is not rewritten";
  PressRow(*customers_, 0);
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(Text(save_->FindElement(u"CustomerName")), "C");
}

// The confirming half waits for the UI thread: nothing happens until its
// queue is handled.
TEST_F(SelectLevelTest, DelayedRowPressRunsOnTheUiThread) {
  OpenCustomersWithB();
  // The press is posted rather than carried out, so the test decides when the UI thread works. The
  // first Pump handles the press itself; the delayed half arrives later as a pending task.
  ASSERT_TRUE(host_->PostClick(customers_->List()->ItemAt(2)));
  Pump();
  EXPECT_EQ(customers_->List()->SelectedIndex(), 2) << "the list moves its selection on the press";
  ASSERT_TRUE(testing_support::WaitFor([&] { return host_->PendingTasks() > 0; }, 5000))
      << "the delayed half was never handed to the UI thread";
  // Must be read between the wait and the second Pump. At this point the task is queued but not
  // handled, so A may not be marked yet.
  EXPECT_EQ(ReadCustomer("A").lastSave, 0) << "the delayed half ran before the UI thread handled its queue";
  Pump();
  EXPECT_EQ(ReadCustomer("A").lastSave, 1) << "the task handed to the UI thread was not the delayed half";
}

// One name to add at one level. The label becomes the end of the test's name, and a non-empty
// message is the text expected when the name is refused.
struct AddCase {
  const char* label;
  int level;
  std::u16string typed;
  std::string message;  // "" when the name is added
};

// GoogleTest finds this by argument lookup and prints the label in its output; otherwise it would
// print the bytes of the struct.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }

class AddNameTest : public SelectLevelTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddNameTest, AddsOrRefusesWithItsText) {
  const AddCase& c = GetParam();
  // OLD exists as customer, location and department, so a duplicate can be tried at each level,
  // and OLD is the customer that receives an added location or department.
  AddCustomer(u"OLD");
  auto customer = LoadLastSavedCustomer();
  customer->SetLevel2Text(u"OLD");
  AddLocation(u"OLD");
  AddDepartment(u"OLD");
  ShowSavePage();
  ASSERT_TRUE(Click(save_->FindElement(c.level == 1 ? u"CustomerName" : c.level == 2 ? u"LocationName"
                                                                                      : u"DepartmentName")));
  SelectLevelPage& page = Page(c.level);
  ASSERT_TRUE(Click(page.FindElement(u"AddNewCustomerB")));
  ASSERT_TRUE(page.AddPanelOpen());
  EXPECT_EQ(Text(page.FindElement(u"TNameTextBox")), c.level == 1 ? "" : "OLD") << "the start text";
  page.FindName<platform::ui::TextBox>(u"TNameTextBox")->SetText(u"");
  // The box was cleared from outside the keyboard, so the keyboard takes over the empty text
  // before typing starts. The typed name must not be joined to the start text.
  page.Keyboard()->SyncFromTarget();
  Type(page, c.typed);
  ASSERT_TRUE(Click(page.FindElement(u"AddCustomer")));

  const std::string name = Utf8(c.typed);
  if (c.message.empty()) {
    EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
    EXPECT_FALSE(page.AddPanelOpen());
    // Each fragment carries the table together with its name column. For DOCK the query becomes
    // SELECT COUNT(*) FROM Location WHERE Location_name = 'DOCK' AND last_save = 1, so a count of
    // 1 proves that the name was added once and marked as last saved.
    const char* table = c.level == 1 ? "Customer WHERE Customer_name" : c.level == 2 ? "Location WHERE Location_name"
                                                                                       : "Department WHERE Department_name";
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " = '" + name + "' AND last_save = 1"), 1);
    // A new customer has a row of its own; a new location or department is stored in the row of
    // OLD.
    const CustomerRow row = ReadCustomer(c.level == 1 ? name : "OLD");
    // A name "BLANK" is a name in its list, and no location on the save page.
    const std::string filed = name == "BLANK" ? "" : name;
    if (c.level == 1) {
      EXPECT_EQ(row.lastSave, 1);
    } else {
      EXPECT_EQ(c.level == 2 ? row.level2 : row.level3, filed);
    }
    const std::u16string shown = c.level == 1 ? u"CustomerName" : c.level == 2 ? u"LocationName" : u"DepartmentName";
    EXPECT_EQ(Text(save_->FindElement(shown)), filed);
  } else {
    EXPECT_EQ(Message(), c.message);
    EXPECT_TRUE(MessageShown.load());
    EXPECT_EQ(PageSlot(CurrentPageId.load()), 13 + c.level) << "the add panel stays";
    EXPECT_TRUE(page.AddPanelOpen());
    // Trailing spaces are left out of the comparison. For the empty name find_last_not_of returns
    // npos, adding 1 wraps it to 0, and substr(0, 0) gives the empty string.
    EXPECT_EQ(Text(page.FindElement(u"TNameTextBox")), Utf8(c.typed).substr(0, Utf8(c.typed).find_last_not_of(' ') + 1))
        << "the typed text stays";
  }
}

// A slash or colon is refused in a customer name, while the same slash is accepted in a location.
// The labels must be unique and made of letters, digits or underscores, because they end up in
// test names.
INSTANTIATE_TEST_SUITE_P(
    Names, AddNameTest,
    testing::Values(AddCase{"CustomerAdded", 1, u"NEWCO", ""}, AddCase{"LocationAdded", 2, u"DOCK", ""},
                    AddCase{"DepartmentAdded", 3, u"PUMP", ""}, AddCase{"EmptyName", 1, u"", "T260"},
                    AddCase{"ExistingCustomer", 1, u"OLD", "T261"}, AddCase{"ExistingLocation", 2, u"OLD", "T261"},
                    AddCase{"ExistingDepartment", 3, u"OLD", "T261"},
                    AddCase{"CustomerWithSlash", 1, u"A/B", "T324"},
                    AddCase{"CustomerWithColon", 1, u"A:B", "T324"},
                    AddCase{"LocationWithSlash", 2, u"A/B", ""},
                    AddCase{"BlankLocation", 2, u"BLANK", ""}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.label); });

// Twelve characters fit. The thirteenth leaves the text unchanged and gives the "disabled" sound.
TEST_F(SelectLevelTest, NamesAreTrimmedAndTheThirteenthCharacterIsRefused) {
  OpenLevel(2);
  ASSERT_TRUE(Click(locations_->FindElement(u"AddNewCustomerB")));
  locations_->FindName<platform::ui::TextBox>(u"TNameTextBox")->SetText(u"");
  Type(*locations_, u"ABCDEFGHIJKL");
  // Reading the sounds also empties the record, so the next check sees only what the thirteenth
  // key caused.
  Sounds();
  Type(*locations_, u"M");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled"}));
  EXPECT_EQ(Text(locations_->FindElement(u"TNameTextBox")), "ABCDEFGHIJKL");

  Type(*locations_, u"");
  // Puts spaces on both sides straight into the box; the stored location must have lost both.
  locations_->FindName<platform::ui::TextBox>(u"TNameTextBox")->SetText(u"  PIER  ");
  ASSERT_TRUE(Click(locations_->FindElement(u"AddCustomer")));
  EXPECT_EQ(ReadCustomer("ACME").level2, "PIER");
}

// The external keyboard reaches the add panel only while it is open.
TEST_F(SelectLevelTest, TypedKeysAndEnterReachTheOpenAddPanel) {
  OpenLevel(3, u"HALL");
  Sounds();
  // This is the code that types A further down, so the refusal is due to the closed panel and not
  // to an unknown key.
  Scan({0x1C});
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled"})) << "the list view takes no typed keys";
  ASSERT_TRUE(Click(departments_->FindElement(u"AddNewCustomerB")));
  departments_->FindName<platform::ui::TextBox>(u"TNameTextBox")->SetText(u"");
  for (int code : {0x2B, 0x1C, 0x31}) Scan({code});  // F A N
  EXPECT_EQ(Text(departments_->FindElement(u"TNameTextBox")), "FAN");
  // Enter does the work of the add button: it stores FAN and returns to the save page.
  Scan({kScanEnter});
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(ReadCustomer("ACME").level3, "FAN");
}

// EXIT works in two steps. With the panel open it only goes back to the list, and a second EXIT
// leaves the page and stores the selected row, so ACME keeps X and nothing is added.
TEST_F(SelectLevelTest, ExitInTheAddPanelReturnsToTheList) {
  OpenLevel(2, u"X");
  ASSERT_TRUE(Click(locations_->FindElement(u"AddNewCustomerB")));
  EXPECT_EQ(Text(locations_->FindElement(u"header")), "ADD LOCATION");
  ExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kSelectLocationPage);
  EXPECT_FALSE(locations_->AddPanelOpen());
  EXPECT_TRUE(locations_->FindElement(u"LevelNamesGrid")->IsVisible());
  EXPECT_EQ(Text(locations_->FindElement(u"header")), "LIST LOCATION");
  ExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(ReadCustomer("ACME").level2, "X");
}

TEST_F(SelectLevelTest, ScannedCustomerIsCutTo24AndMarkedAsBarcode) {
  ShowSavePage();
  ASSERT_TRUE(Click(save_->FindElement(u"CustomerName")));
  ASSERT_TRUE(customers_->AddPanelOpen()) << "without customers the page opens to add one";
  // 30 characters: A and B in turns.
  std::vector<int> codes = {kScanBarcodeStart};
  std::string want;
  for (int i = 0; i < 30; ++i) {
    codes.push_back(i % 2 ? 0x32 : 0x1C);
    want += i % 2 ? 'B' : 'A';
  }
  codes.push_back(kScanBarcodeEnd);
  for (int c : codes) Scan({c});
  // The end code confirms the name by itself; no add button is clicked.
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  const CustomerRow row = ReadCustomer(want.substr(0, 24));
  EXPECT_EQ(row.name, want.substr(0, 24));
  EXPECT_EQ(row.bar, 1);
  EXPECT_EQ(row.lastSave, 1);
  EXPECT_EQ(Text(save_->FindElement(u"CustomerName")), want.substr(0, 24));

  // A refused scan leaves an empty line for the next one.
  ASSERT_TRUE(Click(save_->FindElement(u"CustomerName")));
  ASSERT_TRUE(Click(customers_->FindElement(u"AddNewCustomerB")));
  // The same scan is cut to the same 24 characters and now meets the customer just added, hence
  // the refusal. Typed text stays after a refusal, but scanned text is cleared from both the box
  // and the keyboard, so that the next scan does not continue it.
  for (int c : codes) Scan({c});
  EXPECT_EQ(Message(), "T261");
  EXPECT_EQ(Text(customers_->FindElement(u"TNameTextBox")), "");
  EXPECT_EQ(customers_->Keyboard()->GetText(), u"");
}

struct DeleteCase {
  const char* label;
  int level;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.label; }

class DeleteNameTest : public SelectLevelTest, public testing::WithParamInterface<DeleteCase> {};

// Deleting the current location or department takes it out of every
// customer's level texts: a save made afterwards must not be filed under it.
TEST_P(DeleteNameTest, DeleteAsksAndClearsTheNameFromCustomers) {
  const int level = GetParam().level;
  const int other = AddCustomer(u"OTHER");
  // OTHER is still the last saved customer here, so both calls change OTHER; ACME takes over that
  // place in OpenLevel. For the department case location and department are both named Y, which
  // shows that deleting a department leaves an equally named location alone.
  LoadLastSavedCustomer()->SetLevel2Text(u"Y");
  LoadLastSavedCustomer()->SetLevel3Text(level == 3 ? u"Y" : u"KEEP");
  (void)other;
  OpenLevel(level, u"Y", level == 3 ? u"Y" : u"PUMP");
  SelectLevelPage& page = Page(level);
  ASSERT_EQ(page.List()->SelectedIndex(), 0);

  ASSERT_TRUE(Click(page.FindElement(u"Delete")));
  EXPECT_TRUE(question_->IsVisible());
  EXPECT_TRUE(MessageShown.load());
  EXPECT_EQ(Utf8(question_->MessageText()->Text()), "Delete Y?");
  // NO must also reset MessageShown, not just hide the question, and the rows must be as before.
  ASSERT_TRUE(Click(question_->NoButton()));
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(Rows(*page.List()), (std::vector<std::string>{"Y", "X", "BLANK"})) << "NO deletes nothing";

  ASSERT_TRUE(Click(page.FindElement(u"Delete")));
  ASSERT_TRUE(Click(question_->YesButton()));
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(Rows(*page.List()), (std::vector<std::string>{"X", "BLANK"}));
  // The selection stays at index 0, where X has moved up. This is why the EXIT further down stores
  // X.
  EXPECT_EQ(page.List()->SelectedIndex(), 0);
  // OTHER is checked along with ACME because the deletion has to reach customers that are not
  // current.
  for (const char* name : {"ACME", "OTHER"}) {
    const CustomerRow row = ReadCustomer(name);
    if (level == 2) {
      EXPECT_EQ(row.level2, "") << name;
      EXPECT_EQ(row.level3, "") << name << ": no location, no department";
    } else {
      EXPECT_EQ(row.level2, "Y") << name;
      EXPECT_EQ(row.level3, "") << name;
    }
  }

  // Nothing was stored as the customer's choice: saving now files under no
  // deleted name; EXIT stores what the list selects.
  ExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  const CustomerRow row = ReadCustomer("ACME");
  EXPECT_EQ(level == 2 ? row.level2 : row.level3, "X");

  // The last name gone: DELETE disappears.
  ASSERT_TRUE(Click(save_->FindElement(level == 2 ? u"LocationName" : u"DepartmentName")));
  ASSERT_TRUE(Click(page.FindElement(u"Delete")));
  ASSERT_TRUE(Click(question_->YesButton()));
  // With X deleted too, only "BLANK" is left. It cannot be deleted, so the button goes, and it is
  // not selected by itself, so the index is -1.
  EXPECT_EQ(Rows(*page.List()), (std::vector<std::string>{"BLANK"}));
  EXPECT_FALSE(page.FindElement(u"Delete")->IsVisible());
  EXPECT_EQ(page.List()->SelectedIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(Levels, DeleteNameTest,
                         testing::Values(DeleteCase{"Location", 2}, DeleteCase{"Department", 3}),
                         [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace memory_test

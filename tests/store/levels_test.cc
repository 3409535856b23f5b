// The memory levels: customers with their marks, navigation and search, and
// the flat Location and Department lists.
#include "store/auto_tests.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"

namespace {

// A name view that keeps the last text shown, as a page element would.
class TextView : public NameView {
 public:
  void ShowText(std::u16string_view text) override { text_ = text; }
  // Plants a starting text from the test itself, so that a later check can tell whether the store
  // called ShowText on this view.
  void SetText(std::u16string_view text) { text_ = text; }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

// StartDatabase leaves the built-in customer -1 in the table, so no test here begins with an empty
// customer list. Expected rows are written with their columns joined by '|'.
class LevelsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }
  // Returns the id the record took in Add. The check is an EXPECT because gtest's ASSERT macros
  // need a function that returns void; after a failed add the test goes on with whatever id the
  // record holds.
  static int AddCustomer(std::u16string_view name) {
    Customer c;
    EXPECT_EQ(c.Add(name), kNameDone);
    return c.GetId();
  }
  // Lists the ids of the customers that carry a mark, ascending and joined by commas. A result of
  // "2" therefore also proves that nobody else is marked; two holders would read "2,3". The column
  // name is pasted into the SQL as it stands.
  static std::string Marks(const char* column) {
    auto rows = Rows(std::string("SELECT Customer_ID FROM Customer WHERE ") + column +
                     " = 1 ORDER BY Customer_ID");
    std::string out;
    for (const auto& r : rows) out += (out.empty() ? "" : ",") + r;
    return out;
  }
  // Narrows each UTF-16 unit to one char, which is right for ASCII names, the kind used in this
  // file.
  static std::string Utf8(std::u16string_view s) { return std::string(s.begin(), s.end()); }
};

TEST_F(LevelsTest, AddingCustomersGivesCodesIdsAndTheLastSavedMark) {
  Customer first;
  EXPECT_EQ(first.Add(u"ACME"), kNameDone);
  EXPECT_EQ(first.GetId(), 1);  // not 0, which SQLite would hand out after -1
  EXPECT_EQ(One("SELECT * FROM Customer WHERE Customer_ID = 1"), "1|ACME|1|0||||1|0|1");

  struct Case {
    const char16_t* name;
    int code;
  } const cases[] = {
      {u"ACME:1", kNameBadCharacter}, {u"a/b", kNameBadCharacter}, {u"why?", kNameBadCharacter},
      {u"", kNameEmpty},              {u"ACME", kNameExists},      {u"O'Neil & 100%", kNameDone},
  };
  // The last case alone stores a row. The refused names use up no id, so O'Neil & 100% gets 2,
  // right after ACME's 1, and its quote and percent sign must reach the table unchanged.
  for (const Case& c : cases) {
    Customer record;
    EXPECT_EQ(record.Add(c.name), c.code) << Utf8(c.name);
  }
  EXPECT_EQ(One("SELECT Customer_ID, Customer_name FROM Customer WHERE last_save = 1"),
            "2|O'Neil & 100%");
  // ACME took the mark when it was added; the later add must have removed it there, or this would
  // read "1,2".
  EXPECT_EQ(Marks("last_save"), "2");

  // The flag is global and is looked at when a customer is added: 4711 is stored with 1, while
  // customer 2, added before the switch, keeps 0.
  BarcodeEntry = true;
  EXPECT_EQ(AddCustomer(u"4711"), 3);
  EXPECT_EQ(GetCustomerBar(3), 1);
  EXPECT_EQ(GetCustomerBar(2), 0);
}

TEST_F(LevelsTest, RenameChecksTheNameAndStoresIt) {
  int id = AddCustomer(u"ACME");
  AddCustomer(u"Beta");
  auto c = Customer::CustomerByName(u"ACME");
  ASSERT_EQ(c->GetId(), id);
  // The refused names must leave both the row and the record's id alone, since the fourth rename
  // goes through the same record and has to land in row 1.
  EXPECT_EQ(c->Rename(u"A:B"), kNameBadCharacter);
  EXPECT_EQ(c->Rename(u""), kNameEmpty);
  EXPECT_EQ(c->Rename(u"Beta"), kNameExists);
  EXPECT_EQ(c->Rename(u"Gamma's"), kNameDone);
  EXPECT_EQ(One("SELECT Customer_name FROM Customer WHERE Customer_ID = 1"), "Gamma's");
  // An unknown name yields a record with id -1, not a null pointer, so callers have to test the
  // id.
  EXPECT_EQ(Customer::CustomerByName(u"Nobody")->GetId(), -1);
  // A rename that reaches no row reports it.
  EXPECT_EQ(Customer::CustomerWithElements(42, u"gone", nullptr)->Rename(u"Delta"),
            kNameNotStored);
}

TEST_F(LevelsTest, NavigationIncludesTheBuiltInCustomerAndShowsTheName) {
  AddCustomer(u"One");
  AddCustomer(u"Two");
  auto nameBlock = std::make_shared<TextView>();
  // The record is built from the values given here, without a search by name; the id must match a
  // stored row for the navigation below to start in the right place.
  auto one = Customer::CustomerWithElements(1, u"One", nameBlock);

  // Ids decide the order, so the built-in customer at -1 comes directly before customer 1.
  auto prev = one->LoadPrevious();
  ASSERT_NE(prev, nullptr);
  EXPECT_EQ(prev->GetId(), kAutoCustomerId);
  EXPECT_EQ(prev->GetName(), u"auto");
  EXPECT_EQ(nameBlock->Text(), u"auto");
  EXPECT_EQ(Marks("last_save"), "-1");  // activation marks it
  EXPECT_EQ(prev->LoadPrevious(), nullptr);

  // Walks from -1 to 1 to 2. The name block is handed on from record to record, which is why the
  // last one still writes to the view given to the first.
  auto next = prev->LoadNext()->LoadNext();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetId(), 2);
  EXPECT_EQ(nameBlock->Text(), u"Two");
  EXPECT_EQ(next->GetElements()[0], nameBlock);
  // Running off the end returns null and moves nothing: the mark stays on customer 2.
  EXPECT_EQ(next->LoadNext(), nullptr);
  EXPECT_EQ(Marks("last_save"), "2");
}

TEST_F(LevelsTest, DeleteMovesTheMarksToTheNextElseTheFirstCustomer) {
  for (auto name : {u"A", u"B", u"C"}) AddCustomer(name);
  // Adding C left last_save on customer 3, so both marks are first put on B. Otherwise the delete
  // below would have no mark to pass on.
  Customer::CustomerWithElements(2, u"B", nullptr)->MarkLastSaved();
  Customer::CustomerWithElements(2, u"B", nullptr)->MarkLastRecalled();

  EXPECT_EQ(Customer::CustomerWithElements(2, u"B", nullptr)->Delete(), 1);
  EXPECT_EQ(Marks("last_save"), "3");
  EXPECT_EQ(Marks("last_recall"), "3");

  // With C gone, customers -1 and 1 remain. The marks go to 1, so the built-in customer does not
  // count as the first one.
  EXPECT_EQ(Customer::CustomerWithElements(3, u"C", nullptr)->Delete(), 1);
  EXPECT_EQ(Marks("last_save"), "1");  // no higher id: the first customer
  EXPECT_EQ(Marks("last_recall"), "1");

  // A customer without marks: nothing moves.
  int d = AddCustomer(u"D");  // takes last_save
  // D took last_save when it was added. Giving the mark back to A makes D an unmarked customer,
  // the case wanted here.
  Customer::CustomerWithElements(1, u"A", nullptr)->MarkLastSaved();
  EXPECT_EQ(Customer::CustomerWithElements(d, u"D", nullptr)->Delete(), 1);
  EXPECT_EQ(Marks("last_save"), "1");

  // The only customer carrying a mark: nobody can take it.
  EXPECT_EQ(Customer::CustomerWithElements(1, u"A", nullptr)->Delete(), 0);
  // The 0 returned above tells that the mark found no new holder, not that the delete failed: row
  // 1 is gone and the built-in customer is left.
  EXPECT_EQ(Rows("SELECT Customer_ID FROM Customer"), std::vector<std::string>{"-1"});
}

TEST_F(LevelsTest, DeletingACustomerOrItsMeasurementsRemovesTheirRows) {
  int id = AddCustomer(u"ACME");
  // The literal customer 1 relies on the first added customer getting that id. The RISOResults row
  // hangs on measurement 10 and has to go together with it.
  ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(10, 1)");
  ExecNarrowSql("INSERT INTO RISOResults(Measurement_ID) VALUES(10)");
  auto c = Customer::CustomerWithElements(id, u"ACME", nullptr);
  EXPECT_EQ(c->CountMeasurements(), 1);
  EXPECT_TRUE(DeleteCustomerMeasurements(*c));
  EXPECT_EQ(One("SELECT COUNT(*) FROM RISOResults"), "0");
  // The previous call removed measurement 10, so a new one is needed to show that deleting the
  // customer takes its measurements along.
  ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(11, 1)");
  c->Delete();
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "0");
}

TEST_F(LevelsTest, ClearingTheWholeMemoryKeepsTheBuiltInCustomerAndTheAutoTests) {
  const int id = AddCustomer(u"ACME");
  ExecNarrowSql("INSERT INTO Location VALUES(1,'HALL',1,1);INSERT INTO Department VALUES(1,'PRESS',1,1,0);");
  ExecNarrowSql("INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(10, " + std::to_string(id) + ")");
  ExecNarrowSql("INSERT INTO LEAKResults(ID, Measurement_ID) VALUES(1, 10)");
  ExecNarrowSql("INSERT INTO AUTOTest(ID, NAME) VALUES(3, 'DAILY')");
  const char* const kResultTables[] = {"RPE2WIREResults", "RPE4WIREResults", "RCDResults",     "PHASEROTResults",
                                       "RISOResults",     "ZLINEResults",    "URESResults",    "HVFlashResults",
                                       "POWERResults",    "CLAMPResults",    "RAResults",      "VISUAL_INSPResults",
                                       "AUTOTESTResults"};
  // These rows get no Measurement_ID, so they cannot disappear along with measurement 10; each
  // table has to be cleared by a statement of its own. LEAKResults is left out of the list because
  // its row above is tied to that measurement.
  for (const char* table : kResultTables) ExecNarrowSql(std::string("INSERT INTO ") + table + "(ID) VALUES(1)");
  // Shows that the definition is there beforehand, so that the same count after clearing means it
  // was kept.
  EXPECT_EQ(CountAutoTests(), 1);

  DeleteAllStoredResults();

  for (const char* table : kResultTables) {
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  }
  for (const char* table : {"Measurement", "LEAKResults", "Location", "Department"}) {
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  }
  EXPECT_EQ(Rows("SELECT Customer_ID FROM Customer"), std::vector<std::string>{"-1"});
  EXPECT_EQ(CountAutoTests(), 1) << "the auto-test definitions stay";
}

// Clearing the whole memory runs its statements in the device's order:
// the result tables each function registers take their places among the
// store's own, and the leakage results go with their Measurement rows.
TEST_F(LevelsTest, ClearingTheWholeMemoryRunsItsStatementsInTheirOrder) {
  std::vector<std::string> statements;
  {
    // The trace lives in a block of its own and ends before the comparison, so it covers the
    // clearing and nothing else.
    testing_support::StatementTrace trace;
    DeleteAllStoredResults();
    for (const std::string& sql : trace.Texts()) {
      // rfind with position 0 tests for a prefix. Statements that do not begin with DELETE are
      // left out of the comparison.
      if (sql.rfind("DELETE", 0) == 0) statements.push_back(sql);
    }
  }
  const std::vector<std::string> expected = {
      "DELETE FROM Measurement;",     "DELETE FROM RPE2WIREResults;",
      "DELETE FROM RPE4WIREResults;", "DELETE FROM RCDResults;",
      "DELETE FROM PHASEROTResults;", "DELETE FROM RISOResults;",
      "DELETE FROM ZLINEResults;",    "DELETE FROM URESResults;",
      "DELETE FROM HVFlashResults;",  "DELETE FROM POWERResults;",
      "DELETE FROM CLAMPResults;",    "DELETE FROM RAResults;",
      "DELETE FROM Customer WHERE Customer_ID != -1;",
      "DELETE FROM Location;",        "DELETE FROM Department;",
      "DELETE FROM VISUAL_INSPResults;", "DELETE FROM AUTOTESTResults;"};
  // Comparing whole vectors checks the order and also rejects a missing, repeated or extra DELETE.
  // A new result table therefore needs its place in the expected list.
  EXPECT_EQ(statements, expected);
}

TEST_F(LevelsTest, CountingACustomerWithoutMeasurementsRestartsItsCounters) {
  int id = AddCustomer(u"ACME");
  auto c = Customer::CustomerWithElements(id, u"ACME", nullptr);
  c->SetLastCounter(12);
  // The same value is read back below as setting 81. Both counters start away from 1, at 12 and
  // 40, so that a restart can be seen.
  SaveStoredCountSetting(40);
  EXPECT_EQ(c->GetLastCounter(), 12);

  ExecNarrowSql("INSERT INTO Measurement(Customer_ID, Measurement_Counter) VALUES(1, 11)");
  // With one measurement present, counting changes nothing: the counters stay at 12 and 40.
  EXPECT_EQ(c->CountMeasurements(), 1);
  EXPECT_EQ(c->GetLastCounter(), 12);
  EXPECT_EQ(GetIntSetting(81)->GetValue(), 40);

  ExecNarrowSql("INSERT INTO Measurement(Customer_ID, Measurement_Counter) VALUES(-1, -1)");
  // Two rows are stored by now, but the one with customer -1 and counter -1 is not counted.
  EXPECT_EQ(CountStoredMeasurements(), 1);

  ExecNarrowSql("DELETE FROM Measurement WHERE Customer_ID = 1");
  // Counting has a side effect when it finds nothing: the customer's counter goes from 12 to 1 and
  // the stored count from 40 to 1. Code that merely wants the number must expect this.
  EXPECT_EQ(c->CountMeasurements(), 0);
  EXPECT_EQ(c->GetLastCounter(), 1);
  EXPECT_EQ(GetIntSetting(81)->GetValue(), 1);
  EXPECT_EQ(StoredCountSetting()->GetValue(), 1);
  // A customer without a row reports 0, which differs from the 1 of a restarted counter.
  EXPECT_EQ(Customer::CustomerWithElements(99, u"none", nullptr)->GetLastCounter(), 0);
}

TEST_F(LevelsTest, PrefixSearchTakesTypedWildcardsLiterally) {
  // AC fits ACME, Acorn, AC%DC and AC_1. The expected hit is AC%DC, third by id, because '%' sorts
  // before 'M', '_' and 'o': the name order picks the match, not the id.
  for (auto name : {u"ACME", u"Acorn", u"AC%DC", u"AC_1", u"ABC", u"100%"}) AddCustomer(name);
  struct Case {
    const char16_t* text;
    const char* found;  // "" for none
  } const cases[] = {
      {u"AC", "AC%DC"}, {u"ac", "AC%DC"}, {u"ACM", "ACME"}, {u"AC%", "AC%DC"},
      {u"AC_", "AC_1"}, {u"%", ""},       {u"_", ""},       {u"100%", "100%"},
      {u"", ""},        {u"Z", ""},       {u"au", "auto"},
  };
  for (const Case& c : cases) {
    // No match gives a null pointer, unlike CustomerByName; an empty prefix counts as no match
    // too. The built-in customer can be found, as "au" shows.
    auto found = FindCustomerByPrefix(c.text);
    EXPECT_EQ(found ? Utf8(found->GetName()) : std::string(), c.found) << Utf8(c.text);
  }
}

TEST_F(LevelsTest, AutoTestInstanceNamesCountSavedInstancesOfTheCustomer) {
  int id = AddCustomer(u"ACME");
  const char* const rows[] = {
      "(5, 1, 49, 1)", "(5, 1, 49, 1)",  // two saved instances
      "(5, 0, 49, 1)",                   // not saved
      "(5, 1, 3, 1)",                    // a step, not an instance
      "(6, 1, 49, 1)",                   // another test
      "(5, 1, 49, -1)",                  // another customer
  };
  for (const char* r : rows) {
    ExecNarrowSql(std::string("INSERT INTO Measurement(AUTO_TEST_ID, AUTO_TEST_SAVED, "
                              "Measurement_Type, Customer_ID) VALUES") + r);
  }
  // An unrelated local type is enough here: the function needs GetName and GetId from the test it
  // is given.
  struct Test {
    std::u16string GetName() const { return u"T"; }
    int GetId() const { return 5; }
  };
  std::u16string name;
  MakeAutoTestInstanceName(*Customer::CustomerWithElements(id, u"ACME", nullptr), name, Test{});
  // Of the six rows the first two match test 5, saved, type 49 and customer 1. The next instance
  // is 2 + 1 = 3, written with three digits.
  EXPECT_EQ(name, u"T003");
  MakeAutoTestInstanceName(*Customer::CustomerWithElements(id, u"ACME", nullptr), name, u"Daily",
                           7);
  // Test 7 has no rows, so numbering starts at 001. The old content of name is replaced, not
  // extended.
  EXPECT_EQ(name, u"Daily001");
}

TEST_F(LevelsTest, LoadersReadTextsCountersAndMarks) {
  // The built-in customer exists already but carries no mark, and the loader does not fall back to
  // it.
  EXPECT_EQ(LoadLastSavedCustomer(), nullptr);
  int id = AddCustomer(u"ACME");
  // Gives the name Hall a location row, so that the customer's level 2 text can be resolved to id
  // 3 further down.
  ExecNarrowSql("INSERT INTO Location VALUES(3, 'Hall', 0, 0)");
  auto c = LoadLastSavedCustomer();
  ASSERT_NE(c, nullptr);
  c->SetLevel2Text(u"Hall");
  c->SetLevel3Text(u"Press 4");
  c->SetCommentText(u"first check's comment");
  c->SetAutoTestCounter(7);
  c->SaveAutoTestCounter();
  EXPECT_EQ(One("SELECT Level_2_Text, Level_3_Text, Comment_Text, autoTest_counter FROM Customer "
                "WHERE Customer_ID = 1"),
            "Hall|Press 4|first check's comment|7");

  auto saved = LoadLastSavedCustomer();
  EXPECT_EQ(saved->GetLevel2Text(), u"Hall");
  EXPECT_EQ(saved->GetLevel2()->GetId(), 3);
  EXPECT_EQ(saved->GetLevel3Text(), u"Press 4");
  // No department is called Press 4. The text is kept all the same, and the level record reports
  // -1 for the missing row.
  EXPECT_EQ(saved->GetLevel3()->GetId(), -1);
  EXPECT_EQ(saved->GetCommentText(), u"first check's comment");
  EXPECT_EQ(saved->GetAutoTestCounter(), 7);

  // No last-recalled customer: the last saved one, with autoTest_counter 1.
  auto recalled = LoadLastRecalledCustomer();
  EXPECT_EQ(recalled->GetId(), id);
  EXPECT_EQ(recalled->GetAutoTestCounter(), 7);
  saved->MarkLastRecalled();
  // Customer 1 now holds the recall mark itself. Loaded that way its counter reads 1, although the
  // row holds 7 and the fallback above returned 7.
  EXPECT_EQ(LoadLastRecalledCustomer()->GetAutoTestCounter(), 1);

  c->SetLevel2Text(nullptr);
  EXPECT_EQ(One("SELECT Level_2_Text FROM Customer WHERE Customer_ID = 1"), "");
  EXPECT_EQ(c->GetLevel2Text(), u"Hall");  // the record is left as it was

  // A value other than 0 is stored first, because loading the built-in customer changes this
  // setting: 9 becomes 0.
  SaveStoredCountSetting(9);
  auto autoCustomer = LoadAutoCustomer();
  ASSERT_NE(autoCustomer, nullptr);
  EXPECT_EQ(autoCustomer->GetId(), kAutoCustomerId);
  EXPECT_EQ(autoCustomer->GetName(), u"auto");
  EXPECT_EQ(StoredCountSetting()->GetValue(), 0);  // a fresh record

  // The first customer is the one with id 1; the built-in one at -1 is passed over, unlike in
  // LoadPrevious.
  EXPECT_EQ(LoadFirstCustomer()->GetId(), 1);
  std::u16string longComment(80, u'c');
  c->SetCommentText(longComment);
  EXPECT_EQ(c->GetCommentText().size(), kCommentTextMax);
}

TEST_F(LevelsTest, LocationsAndDepartmentsAreFlatNameLists) {
  Location hall;
  EXPECT_EQ(hall.Add(u""), kNameEmpty);
  EXPECT_EQ(hall.Add(u"Hall/1"), kNameDone);  // no character check at this level
  Location yard;
  EXPECT_EQ(yard.Add(u"Yard"), kNameDone);
  EXPECT_EQ(Location().Add(u"Yard"), kNameExists);
  // The third column is 1 for Yard alone: the later add took the mark from Hall/1. The departments
  // below behave the same way.
  EXPECT_EQ(Rows("SELECT * FROM Location ORDER BY Location_ID"),
            (std::vector<std::string>{"1|Hall/1|0|0", "2|Yard|1|0"}));
  EXPECT_EQ(CountLocations(), 2);
  EXPECT_EQ(LocationIdByName(u"Yard"), 2);
  // As with customers, an unknown name gives a record with id -1 instead of null.
  EXPECT_EQ(LocationByName(u"Nowhere")->GetId(), -1);

  Department press;
  EXPECT_EQ(press.Add(u"Press"), kNameDone);
  EXPECT_EQ(Department().Add(u"Press"), kNameExists);
  Department lathe;
  EXPECT_EQ(lathe.Add(u"Lathe"), kNameDone);
  EXPECT_EQ(Rows("SELECT * FROM Department ORDER BY Department_ID"),
            (std::vector<std::string>{"1|Press|0|0|1", "2|Lathe|1|0|1"}));
  EXPECT_EQ(CountDepartments(), 2);

  // The owner is never stored; its address is just carried from record to record. The pointer must
  // stay valid for as long as the records use it, so owner is declared before them.
  Customer owner;
  auto element = std::make_shared<TextView>();
  auto first = Location::LocationWithName(1, u"Hall/1", &owner, element);
  auto next = first->LoadNext();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetName(), u"Yard");
  EXPECT_EQ(next->GetParent(), &owner);
  EXPECT_EQ(next->GetElement(), element);
  EXPECT_EQ(next->LoadNext(), nullptr);
  EXPECT_EQ(next->LoadNextByName(), nullptr);
  EXPECT_EQ(first->LoadNextByName()->GetId(), 2);
  // A name that is not in the list starts the walk at the first row, whereas Yard, being last,
  // ended it with null above.
  EXPECT_EQ(Location::LocationWithName(-1, u"unknown", nullptr)->LoadNextByName()->GetId(), 1);
  EXPECT_EQ(Department::DepartmentWithName(2, u"Lathe")->LoadPrevious()->GetName(), u"Press");

  EXPECT_TRUE(DeleteDepartmentByName(*Department::DepartmentWithName(1, u"Press")));
  EXPECT_TRUE(DeleteLocationByName(*first));
  EXPECT_EQ(Rows("SELECT Location_name FROM Location"), std::vector<std::string>{"Yard"});
  EXPECT_EQ(CountDepartments(), 1);
}

// The lists have no customer or location column: operations restricted by one
// find nothing, and those that would change rows report that they did not.
TEST_F(LevelsTest, OperationsRestrictedByAParentFindAndChangeNothing) {
  int id = AddCustomer(u"ACME");
  Location hall;
  hall.Add(u"Hall");
  Department press;
  press.Add(u"Press");
  auto customer = Customer::CustomerWithElements(id, u"ACME", nullptr);
  auto location = Location::LocationWithName(hall.GetId(), u"Hall", customer.get());
  auto department = Department::DepartmentWithName(press.GetId(), u"Press", location.get());
  // The statements name parent columns the flat lists do not have: SQLite
  // refuses each one.
  sqlErrors_.Expect("no such column: Customer_ID", 5);
  sqlErrors_.Expect("no such column: Location_ID", 8);
  // Taken after the adds, so that the comparison covers names and marks alike.
  auto before = Rows("SELECT * FROM Location") ;
  auto beforeDep = Rows("SELECT * FROM Department");

  // Yard is valid and unused, so this rename gets as far as the UPDATE, which SQLite refuses. The
  // empty and the existing name are turned down with their own codes.
  EXPECT_EQ(location->Rename(u"Yard"), kNameNotStored);
  EXPECT_EQ(location->Rename(u""), kNameEmpty);
  EXPECT_EQ(location->Rename(u"Hall"), kNameExists);
  EXPECT_FALSE(location->MarkLastRecalled());
  EXPECT_EQ(department->Rename(u"Lathe"), kNameNotStored);
  EXPECT_FALSE(department->MarkLastRecalled());
  EXPECT_EQ(Rows("SELECT * FROM Location"), before);
  EXPECT_EQ(Rows("SELECT * FROM Department"), beforeDep);

  EXPECT_EQ(FindLocationByPrefix(customer.get(), u"Ha"), nullptr);
  EXPECT_EQ(FindDepartmentByPrefix(location.get(), u"Pr"), nullptr);
  EXPECT_EQ(LoadLastSavedDepartment(location.get()), nullptr);
  EXPECT_EQ(LoadLastRecalledDepartment(location.get()), nullptr);
  // This loader has no parent to restrict by, so it finds Press where the two lookups within the
  // location returned null.
  EXPECT_EQ(LoadLastSavedDepartmentAny()->GetName(), u"Press");

  // Without a stored row the count after the refused delete would prove nothing.
  ExecNarrowSql("INSERT INTO Measurement(Customer_ID) VALUES(1)");
  EXPECT_FALSE(DeleteLocationMeasurements(*location));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");

  // The last-recalled location falls back to the last saved one.
  auto recalled = LoadLastRecalledLocation(customer.get());
  ASSERT_NE(recalled, nullptr);
  EXPECT_EQ(recalled->GetName(), u"Hall");
  // The record found by the fallback still carries the customer it was asked for.
  EXPECT_EQ(recalled->GetParent(), customer.get());
}

TEST_F(LevelsTest, FirstRowsTakeTheLastSavedMark) {
  ExecNarrowSql("INSERT INTO Location VALUES(5, 'Yard', 0, 0)");
  ExecNarrowSql("INSERT INTO Location VALUES(8, 'Hall', 0, 0)");
  ExecNarrowSql("INSERT INTO Department VALUES(2, 'Lathe', 0, 0, 1)");
  auto l = LoadLastSavedLocation(nullptr);
  ASSERT_NE(l, nullptr);
  // Hall would come first by name, so getting 5 and not 8 shows that names do not decide which row
  // is first.
  EXPECT_EQ(l->GetId(), 5);
  // The load writes as well as reads: the row it chose now holds the mark in the table, where both
  // rows had 0 before.
  EXPECT_EQ(One("SELECT Location_ID FROM Location WHERE last_save = 1"), "5");
  EXPECT_EQ(LoadLastSavedDepartmentAny()->GetId(), 2);
  EXPECT_EQ(One("SELECT last_save FROM Department WHERE Department_ID = 2"), "1");
  ExecNarrowSql("DELETE FROM Location");
  EXPECT_EQ(LoadLastSavedLocation(nullptr), nullptr);
}

TEST_F(LevelsTest, ActivateWithLevelsShowsCustomerAndLocation) {
  int id = AddCustomer(u"ACME");
  Location hall;
  hall.Add(u"Hall");
  Department press;
  press.Add(u"Press");
  std::array<ElementRef, 5> elements;
  for (auto& e : elements) e = std::make_shared<TextView>();
  // Any write to this element would replace the text, even one that merely cleared it.
  static_cast<TextView&>(*elements[2]).SetText(u"untouched");
  // Adding ACME had given it last_save. Moving the mark to the built-in customer makes the later
  // check prove that activation brought it back.
  Customer::CustomerWithElements(-1, u"auto", nullptr)->MarkLastSaved();
  // The location and department lookups within a parent are refused by SQLite.
  sqlErrors_.Expect("no such column: Customer_ID");
  sqlErrors_.Expect("no such column: Location_ID", 2);

  auto c = ActivateCustomerWithLevels(Customer::CustomerWithElements(id, u"ACME", elements));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<TextView&>(*elements[0]).Text(), u"ACME");
  EXPECT_EQ(Marks("last_save"), "1");
  ASSERT_NE(c->GetCurrentLocation(), nullptr);
  EXPECT_EQ(static_cast<TextView&>(*elements[1]).Text(), u"Hall");
  // Press is stored, but the search for departments within a location is refused, so none becomes
  // current and element 2 is not written.
  EXPECT_FALSE(c->GetCurrentLocation()->HasCurrentDepartment());
  EXPECT_EQ(static_cast<TextView&>(*elements[2]).Text(), u"untouched");
  EXPECT_EQ(ActivateCustomerWithLevels(nullptr), nullptr);
}

TEST_F(LevelsTest, LevelNamesSetTheCaptionAndTheSetting) {
  LoadLevelCaptions();
  EXPECT_EQ(LevelCaption(1), u"CUSTOMER");
  EXPECT_EQ(LevelCaption(3), u"MACHINE");
  SetLevel2Name(u"SITE");
  EXPECT_EQ(LevelCaption(2), u"SITE");
  // The name of level 2 is kept as setting 35 and that of level 3 as setting 36.
  EXPECT_EQ(One("SELECT SettingValue FROM Settings WHERE SettingID = 35"), "SITE");

  SetLevel1Name(u"A caption longer than nineteen");
  // The 30 characters are cut to 19, which ends the caption in the middle of "than".
  EXPECT_EQ(LevelCaption(1), u"A caption longer th");
  // In this mode a new name changes the caption in memory but not the setting: level 3 shows BAY
  // while setting 36 keeps MACHINE. The flag is global, so the renames that should be stored come
  // before it.
  AutoEditMode = true;
  SetLevel3Name(u"BAY");
  EXPECT_EQ(LevelCaption(3), u"BAY");
  EXPECT_EQ(One("SELECT SettingValue FROM Settings WHERE SettingID = 36"), "MACHINE");
  EXPECT_TRUE(IsValidMemoryName(u"plain name"));
  EXPECT_FALSE(IsValidMemoryName(u"a:b"));
}

}  // namespace

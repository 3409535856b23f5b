/*
 * Turns the customer, location and department rows of the results database into record objects,
 * and steps through, adds, renames, marks and deletes them. ReadCustomer and ReadLevel run the
 * queries and hand each row to a static factory; the loaders choose rows by mark, id or name. The
 * last_save and last_recall columns are the state shared between calls: loaders fall back from the
 * recall mark to the save mark, and stepping to another customer moves the save mark. Locations
 * and departments hold a plain pointer to their parent, which must outlive them. The last part
 * empties the whole memory and stores the level captions.
 */
#include "store/levels.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/text.h"
#include "store/database.h"
#include "store/function_tables.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"


namespace {

// The limit counts UTF-16 units; a text of that length or shorter comes back whole.
std::u16string Cut(std::u16string_view text, std::size_t max) {
  return std::u16string(text.substr(0, std::min(text.size(), max)));
}

// These format only integers into a statement. Names and other texts are passed as arguments for
// the '?' marks, so a quote in a name cannot end the SQL text. The string is a printf format, so a
// literal percent sign in it would have to be doubled.
std::string Sql(const char* fmt, int a) { return platform::Format(fmt, a); }
std::string Sql(const char* fmt, int a, int b) { return platform::Format(fmt, a, b); }

// A LIKE pattern that matches names starting with `text`, taking '%', '_' and
// the escape character itself literally (used with ESCAPE '\').
std::u16string PrefixPattern(std::u16string_view text) {
  std::u16string p;
  for (char16_t c : text) {
    // The text 5%_a becomes 5\%\_a and, with the closing wildcard, 5\%\_a%. The backslash has to
    // be escaped as well, or one typed by the user would take away the meaning of the character
    // after it.
    if (c == u'%' || c == u'_' || c == u'\\') p += u'\\';
    p += c;
  }
  p += u'%';
  return p;
}

// Customer rows, columns as "SELECT *" gives them.
enum CustomerColumn {
  // The numbers are column positions, 0 for the id up to 9 for autoTest_counter, and match the
  // order of the ten values Customer::Add inserts. A column put in between would shift every later
  // one, here and in that INSERT.
  kId = 0, kName, kLastSave, kLastRecall, kLevel2, kLevel3, kComment, kLastCounter, kBar,
  kAutoTestCounter,
};

// Reads customer rows; the last row wins unless firstOnly. withTexts builds
// the level records and comment; withCounter takes autoTest_counter.
std::unique_ptr<Customer> ReadCustomer(std::string_view sql, SqlArgs args, bool withTexts,
                                       bool withCounter, bool firstOnly = false) {
  Statement st(ResultsDatabase(), sql);
  st.Bind(args);
  std::unique_ptr<Customer> result;
  while (st.NextRowWithText()) {
    // Without withCounter the record carries 1, whatever the row holds.
    int counter = withCounter ? st.ColumnInt(kAutoTestCounter) : 1;
    if (withTexts) {
      // CustomerWithTexts looks up the location and the department by name, so each row read this
      // way runs two further queries while this statement is still open.
      result = Customer::CustomerWithTexts(st.ColumnInt(kId), st.ColumnWide(kName),
                                           st.ColumnWide(kLevel2), st.ColumnWide(kLevel3),
                                           st.ColumnWide(kComment), counter);
    } else {
      // The record starts without display elements and without level records; LoadNext and
      // LoadPrevious put in their own elements afterwards.
      result = Customer::CustomerWithElements(st.ColumnInt(kId), st.ColumnWide(kName), nullptr);
      result->SetAutoTestCounter(counter);
    }
    if (firstOnly) break;
  }
  return result;
}

// Location and Department rows: id and name are columns 0 and 1.
template <class Record, class Make>
std::unique_ptr<Record> ReadLevel(std::string_view sql, SqlArgs args, bool firstOnly, Make make) {
  Statement st(ResultsDatabase(), sql);
  st.Bind(args);
  std::unique_ptr<Record> result;
  // Each row replaces the record of the row before, so without firstOnly the last row is returned;
  // no row at all gives null. The make callback adds the parent and the element, which the row
  // does not hold.
  while (st.NextRowWithText()) {
    result = make(st.ColumnInt(0), st.ColumnWide(1));
    if (firstOnly) break;
  }
  return result;
}

std::unique_ptr<Location> ReadLocation(std::string_view sql, SqlArgs args, bool firstOnly,
                                       Customer* parent, const ElementRef& element) {
  return ReadLevel<Location>(sql, args, firstOnly, [&](int id, const std::u16string& name) {
    return Location::LocationWithName(id, name, parent, element);
  });
}

std::unique_ptr<Department> ReadDepartment(std::string_view sql, SqlArgs args, bool firstOnly,
                                           Location* parent, const ElementRef& element) {
  return ReadLevel<Department>(sql, args, firstOnly, [&](int id, const std::u16string& name) {
    return Department::DepartmentWithName(id, name, parent, element);
  });
}

}  // namespace

// --- Elements and names -----------------------------------------------------------------

void SetElementText(const ElementRef& element, std::u16string_view text) {
  // An empty reference is skipped, so records without a display element can still call ShowName.
  if (element) element->ShowText(text);
}

// An empty name passes this test; Customer::Add and Customer::Rename check for that case
// themselves.
bool IsValidMemoryName(std::u16string_view name) {
  return name.find_first_of(u"/:?") == std::u16string_view::npos;
}

// --- Customer -------------------------------------------------------------------------------

Customer::~Customer() = default;

// Fills slot 0 alone, the one ShowName writes to. ActivateCustomerWithLevels hands slots 1 and 2
// to the location and the department, which then show nothing.
std::unique_ptr<Customer> Customer::CustomerWithElements(int id, std::u16string_view name,
                                                         const ElementRef& nameElement) {
  return CustomerWithElements(id, name, {nameElement, nullptr, nullptr, nullptr, nullptr});
}

std::unique_ptr<Customer> Customer::CustomerWithElements(
    int id, std::u16string_view name, const std::array<ElementRef, 5>& elements) {
  auto c = std::make_unique<Customer>();
  c->id_ = id;
  c->SetName(name);
  c->elements_ = elements;
  return c;
}

std::unique_ptr<Customer> Customer::CustomerWithTexts(int id, std::u16string_view name,
                                                      std::u16string_view level2,
                                                      std::u16string_view level3,
                                                      std::u16string_view comment,
                                                      int autoTestCounter) {
  auto c = std::make_unique<Customer>();
  c->id_ = id;
  c->SetName(name);
  c->comment_ = Cut(comment, kCommentTextMax);
  c->autoTestCounter_ = autoTestCounter;
  // LocationByName and DepartmentByName return a record even when no row has the name, then with
  // id -1. Both levels are therefore set after this factory, also for empty texts, and keep the
  // customer's text although its location or department was deleted.
  c->level2_ = LocationByName(level2);
  c->level2_->SetName(level2);
  c->level3_ = DepartmentByName(level3);
  c->level3_->SetName(level3);
  return c;
}

std::unique_ptr<Customer> Customer::CustomerByName(std::u16string_view name) {
  auto c = ReadCustomer("SELECT * FROM Customer WHERE Customer_name = ?", {name}, false, true);
  // The result is never null: an unknown name gives a record with id -1 and no database row is
  // added. The built-in customer's row has the id -1 too, so the id alone does not tell the two
  // apart.
  if (!c) c = CustomerWithElements(-1, name, nullptr);
  return c;
}

bool Customer::NameExists(std::u16string_view name) {
  return SelectIntWide(u"SELECT COUNT(*) FROM Customer WHERE Customer_name = ?", {name}) > 0;
}

void Customer::SetName(std::u16string_view name) { name_ = Cut(name, kLevelNameMax); }

void Customer::ShowName() const { SetElementText(elements_[0], name_); }

std::unique_ptr<Customer> Customer::LoadNext() const {
  // The search starts from the id and does not need this customer's own row, which lets Delete
  // call it after removing that row. Gaps do not matter: with ids 1, 4 and 7, the next after 1 is
  // 4.
  auto c = ReadCustomer(Sql("SELECT * FROM Customer WHERE Customer_ID = (SELECT min(Customer_ID) "
                            "FROM Customer WHERE Customer_ID > %d)",
                            id_),
                        {}, false, false);
  if (!c) return nullptr;
  // The elements must be in place before ActivateCustomer, which shows the name on them. That call
  // also makes the neighbour the last saved customer, so stepping writes to the database.
  c->elements_ = elements_;
  return ActivateCustomer(std::move(c));
}

std::unique_ptr<Customer> Customer::LoadPrevious() const {
  auto c = ReadCustomer(Sql("SELECT * FROM Customer WHERE Customer_ID = (SELECT max(Customer_ID) "
                            "FROM Customer WHERE Customer_ID < %d)",
                            id_),
                        {}, false, false);
  if (!c) return nullptr;
  c->elements_ = elements_;
  return ActivateCustomer(std::move(c));
}

bool Customer::NextLocation() {
  if (!currentLocation_) return false;
  // The current location is replaced only when a neighbour was found; at the end of the list it
  // stays and false is returned. The new record brings no current department, and unlike customer
  // stepping nothing is shown or marked here.
  auto next = currentLocation_->LoadNext();
  if (!next) return false;
  currentLocation_ = std::move(next);
  return true;
}

bool Customer::PreviousLocation() {
  if (!currentLocation_) return false;
  auto prev = currentLocation_->LoadPrevious();
  if (!prev) return false;
  currentLocation_ = std::move(prev);
  return true;
}

bool Customer::NextLevel2() {
  if (!level2_) return false;
  // Goes by name, not by the id the record holds, because SetLevel2Text can give the record
  // another name while its id stays the same.
  auto next = level2_->LoadNextByName();
  if (!next) return false;
  level2_ = std::move(next);
  return true;
}

bool Customer::PreviousLevel2() {
  if (!level2_) return false;
  auto prev = level2_->LoadPrevious();
  if (!prev) return false;
  level2_ = std::move(prev);
  return true;
}

bool Customer::NextLevel3() {
  if (!level3_) return false;
  // Goes by id. A level text without a department row has id -1, so the step finds the lowest id
  // above -1, which is the first department.
  auto next = level3_->LoadNext();
  if (!next) return false;
  level3_ = std::move(next);
  return true;
}

bool Customer::PreviousLevel3() {
  if (!level3_) return false;
  auto prev = level3_->LoadPrevious();
  if (!prev) return false;
  level3_ = std::move(prev);
  return true;
}

void Customer::MarkLastSaved() const {
  // The old mark must be cleared first; in the other order the clearing would also remove the new
  // mark. If no row has this id, no customer is left marked.
  ExecNarrowSql("UPDATE Customer SET last_save = 0 WHERE last_save = 1");
  ExecNarrowSql(Sql("UPDATE Customer SET last_save = 1 WHERE Customer_ID = %d", id_));
}

void Customer::MarkLastRecalled() const {
  // Clears before setting, for the same reason as in MarkLastSaved.
  ExecNarrowSql("UPDATE Customer SET last_recall = 0 WHERE last_recall = 1");
  ExecNarrowSql(Sql("UPDATE Customer SET last_recall = 1 WHERE Customer_ID = %d", id_));
}

int Customer::Add(std::u16string_view name) {
  if (name.empty()) return kNameEmpty;
  if (!IsValidMemoryName(name)) return kNameBadCharacter;
  // The three checks come before any write, so a refused name leaves the last_save mark where it
  // was.
  if (NameExists(name)) return kNameExists;
  // The inserted row carries last_save 1 itself, so the previous holder has to give up the mark
  // first.
  ExecNarrowSql("UPDATE Customer SET last_save = 0 WHERE last_save = 1");
  // The values follow the column order of CustomerColumn: a NULL id that SQLite fills in, the
  // name, last_save 1, last_recall 0, three empty texts, last_counter 1, the barcode flag and
  // autoTest_counter 1.
  int id = InsertSql(u"INSERT INTO Customer VALUES(NULL,?,1,0,'','','',1,?,1)",
                     {name, BarcodeEntry.load() ? 1 : 0});
  // After the built-in row -1 alone, SQLite hands out id 0; customers start at 1.
  if (id == 0) {
    ExecNarrowSql("UPDATE Customer SET Customer_ID = 1 WHERE Customer_ID = 0;");
    id = 1;
  }
  id_ = id;
  SetName(name);
  return kNameDone;
}

int Customer::Rename(std::u16string_view name) const {
  if (!IsValidMemoryName(name)) return kNameBadCharacter;
  if (name.empty()) return kNameEmpty;
  // Giving a customer the name it already has ends here too, since its own row is counted.
  if (NameExists(name)) return kNameExists;
  // Zero changed rows means that no row has this id, and a negative result is treated the same
  // way. The record's own name_ is not touched; only the database row gets the new name.
  if (ExecChanges(Sql("UPDATE Customer SET Customer_name = ? WHERE Customer_ID = %d", id_),
                  {name}) <= 0) {
    return kNameNotStored;
  }
  return kNameDone;
}

void Customer::SetLevel2Text(const char16_t* text) {
  // A null text stores an empty text in the row but leaves the level record in memory as it is. An
  // existing record takes the new name and keeps its id.
  if (text) {
    if (!level2_) level2_ = LocationByName(text);
    level2_->SetName(text);
  }
  UpdateTextWhere("Customer", "Level_2_Text", "Customer_ID", id_, text ? text : u"");
}

void Customer::SetLevel3Text(const char16_t* text) {
  if (text) {
    if (!level3_) level3_ = DepartmentByName(text);
    level3_->SetName(text);
  }
  UpdateTextWhere("Customer", "Level_3_Text", "Customer_ID", id_, text ? text : u"");
}

void Customer::SetCommentText(std::u16string_view text) {
  // The cut text is stored, not the one passed in, so the row and the record hold the same
  // comment.
  comment_ = Cut(text, kCommentTextMax);
  UpdateTextWhere("Customer", "Comment_Text", "Customer_ID", id_, comment_);
}

int Customer::GetLastCounter() const {
  int n = SelectInt(Sql("SELECT last_counter FROM Customer WHERE Customer_ID = %d", id_));
  // SelectInt's -1 stands for a missing value here and is turned into 0, so callers never see a
  // negative counter from that case.
  return n == -1 ? 0 : n;
}

void Customer::SetLastCounter(int counter) const {
  ExecNarrowSql(
      Sql("UPDATE Customer Set last_counter = %d WHERE Customer_ID = %d", counter, id_));
}

void Customer::SaveAutoTestCounter() const {
  ExecNarrowSql(Sql("UPDATE Customer SET autoTest_counter = '%d' WHERE Customer_ID = %d",
                    autoTestCounter_, id_));
}

int Customer::CountMeasurements() const {
  int n = SelectInt(Sql("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = %d", id_));
  // Counting has a side effect: a customer without measurements gets its last counter and the
  // stored count setting put back to 1. Only an exact 0 does this; a result of -1 changes nothing.
  if (n == 0) {
    SetLastCounter(1);
    SaveStoredCountSetting(1);
  }
  return n;
}

int Customer::Delete() const {
  int lastSave = 0;
  int lastRecall = 0;
  // The marks are read before the row is deleted, because afterwards nothing tells whether this
  // customer held them.
  SelectIntIntWhere("Customer", lastSave, lastRecall, "last_save", "last_recall", "Customer_ID",
                    id_);
  ExecNarrowSql(Sql("DELETE FROM Customer WHERE Customer_ID = %d", id_));

  // Moves one mark to the next customer by id, else to the first; false when
  // no other customer can take it.
  auto moveMark = [this](void (Customer::*mark)() const) {
    // With customers 1, 4 and 7, deleting 4 passes the mark to 7. Deleting 7 finds no higher id
    // and goes on to LoadFirstCustomer. LoadNext also shows the new customer's name on this
    // customer's elements.
    if (auto next = LoadNext()) {
      ((*next).*mark)();
      return true;
    }
    auto first = LoadFirstCustomer();
    // Null means that at most the built-in customer is left. The own id can turn up only if the
    // row is still there after the delete, and such a row must not be given the mark again.
    if (!first || first->GetId() == id_) return false;
    ((*first).*mark)();
    return true;
  };
  int result = 1;
  // Only a mark the deleted customer held is moved. The result is 0 when one of them found no
  // taker, otherwise 1, also when there was no mark to move.
  if (lastSave == 1 && !moveMark(&Customer::MarkLastSaved)) result = 0;
  if (lastRecall == 1 && !moveMark(&Customer::MarkLastRecalled)) result = 0;
  return result;
}

void Customer::SetCurrentLocation(std::unique_ptr<Location> location) {
  currentLocation_ = std::move(location);
}
void Customer::SetLevel3(std::unique_ptr<Department> department) {
  level3_ = std::move(department);
}
std::shared_ptr<SaveMeasurement> Customer::RecallLastFiltered(int instanceId, int recallFilter) {
  recallInstanceId_ = instanceId;
  recallFilter_ = recallFilter;
  // The record is kept in recall_ and shared with the caller. RecallPrevious, RecallNext and
  // HasNextMeasurement work on it, and they return false until a recall has found a measurement.
  recall_ = LoadLastRecalledMeasurement(this, instanceId, recallFilter);
  return recall_;
}

std::shared_ptr<SaveMeasurement> Customer::RecallLast() { return RecallLastFiltered(-1, 0); }

bool Customer::RecallPrevious() { return recall_ && recall_->LoadPrevious(this) != nullptr; }

bool Customer::RecallNext() { return recall_ && recall_->LoadNext(this) != nullptr; }

bool Customer::HasNextMeasurement() const {
  return recall_ && recall_->HasNext(this);
}

std::u16string Customer::GetLevel2Text() const { return level2_ ? level2_->GetName() : u""; }
std::u16string Customer::GetLevel3Text() const { return level3_ ? level3_->GetName() : u""; }

// --- Customer loaders -----------------------------------------------------------------------

std::unique_ptr<Customer> LoadLastSavedCustomer() {
  return ReadCustomer("SELECT * FROM Customer WHERE last_save = 1", {}, true, true);
}

std::unique_ptr<Customer> LoadLastRecalledCustomer() {
  // The built-in customer holds open runs, no stored result: a mark left on
  // it by an older program is passed over.
  auto c = ReadCustomer("SELECT * FROM Customer WHERE last_recall = 1 AND Customer_ID != -1", {}, true, false);
  // With no recall mark the last saved customer takes its place; the result is still null when
  // that mark is missing as well.
  return c ? std::move(c) : LoadLastSavedCustomer();
}

std::unique_ptr<Customer> LoadAutoCustomer() {
  auto c = ReadCustomer("SELECT * FROM Customer WHERE Customer_ID = -1", {}, true, false);
  // Called whether or not the built-in row was found.
  NewStoredCountSetting();
  return c;
}

std::unique_ptr<Customer> LoadFirstCustomer() {
  // Without ORDER BY the row is simply the first one SQLite delivers. Unlike LoadNext this shows
  // no name and moves no mark, so the caller has to do that.
  return ReadCustomer("SELECT * FROM Customer  WHERE Customer_ID != -1 LIMIT 1", {}, false,
                      false, true);
}

std::unique_ptr<Customer> ActivateCustomer(std::unique_ptr<Customer> customer) {
  if (!customer) return customer;
  // Shows on slot 0, so the elements must be set before this is called. Null passes through
  // unchanged, which lets callers hand in a loader's result without testing it.
  customer->ShowName();
  customer->MarkLastSaved();
  return customer;
}

std::unique_ptr<Customer> ActivateCustomerWithLevels(std::unique_ptr<Customer> customer) {
  customer = ActivateCustomer(std::move(customer));
  if (!customer) return customer;
  // The location keeps a plain pointer to the customer. Returning the unique_ptr moves only the
  // ownership, not the object, so the pointer stays valid as long as the caller keeps the
  // customer.
  customer->SetCurrentLocation(LoadLastRecalledLocation(customer.get()));
  if (Location* location = customer->GetCurrentLocation()) {
    location->SetElement(customer->GetElements()[1]);
    location->ShowName();
    // The department is looked up by the location's id, so the location has to be settled first.
    // Null is a normal result here: the department search does not fall back to other locations,
    // and slot 2 then keeps what it shows.
    location->SetCurrentDepartment(LoadLastRecalledDepartment(location));
    if (Department* department = location->GetCurrentDepartment()) {
      department->SetElement(customer->GetElements()[2]);
      department->ShowName();
    }
  }
  return customer;
}

// --- Location -------------------------------------------------------------------------------

Location::~Location() = default;

std::unique_ptr<Location> Location::LocationOfCustomer(Customer* parent) {
  // The parent is neither owned nor copied; it only supplies the customer id for later queries.
  auto l = std::make_unique<Location>();
  l->parent_ = parent;
  return l;
}

std::unique_ptr<Location> Location::LocationWithName(int id, std::u16string_view name,
                                                     Customer* parent, const ElementRef& element) {
  auto l = std::make_unique<Location>();
  l->id_ = id;
  l->SetName(name);
  l->parent_ = parent;
  l->element_ = element;
  return l;
}

void Location::SetName(std::u16string_view name) { name_ = Cut(name, kLevelNameMax); }
void Location::ShowName() const { SetElementText(element_, name_); }

std::unique_ptr<Location> Location::LoadNext() const {
  // The parent and the element are handed on to the new record, so it can replace this one and
  // show its name in the same place.
  return ReadLocation(Sql("SELECT * FROM Location WHERE Location_ID = (SELECT min(Location_ID) "
                          "FROM Location WHERE Location_ID > %d)",
                          id_),
                      {}, false, parent_, element_);
}

std::unique_ptr<Location> Location::LoadPrevious() const {
  return ReadLocation(Sql("SELECT * FROM Location WHERE Location_ID = (SELECT max(Location_ID) "
                          "FROM Location WHERE Location_ID < %d)",
                          id_),
                      {}, false, parent_, element_);
}

std::unique_ptr<Location> Location::LoadNextByName() const {
  int id = LocationIdByName(name_);
  // A name that has no row steps to the first location instead of ending the list.
  // LoadFirstLocation also sets that row's last_save mark.
  if (id == -1) return LoadFirstLocation();
  // A temporary record with the id found by name, made so that LoadNext can search from it and
  // pass on the parent and the element.
  auto byId = LocationWithName(id, name_, parent_, element_);
  return byId->LoadNext();
}

void Location::SetCurrentDepartment(std::unique_ptr<Department> department) {
  currentDepartment_ = std::move(department);
}

bool Location::NextDepartment() {
  if (!currentDepartment_) return false;
  auto next = currentDepartment_->LoadNext();
  if (!next) return false;
  currentDepartment_ = std::move(next);
  return true;
}

bool Location::PreviousDepartment() {
  if (!currentDepartment_) return false;
  auto prev = currentDepartment_->LoadPrevious();
  if (!prev) return false;
  currentDepartment_ = std::move(prev);
  return true;
}

int Location::Add(std::u16string_view name) {
  if (name.empty()) return kNameEmpty;
  // The name is compared across all locations, whatever the parent, and before the old last_save
  // mark is cleared.
  if (LocationIdByName(name) != -1) return kNameExists;
  ExecNarrowSql("UPDATE Location SET last_save = 0 WHERE last_save = 1");
  id_ = InsertSql(u"INSERT INTO Location VALUES(NULL,?,1,0)", {name});
  SetName(name);
  return kNameDone;
}

int Location::Rename(std::u16string_view name) const {
  if (name.empty()) return kNameEmpty;
  if (LocationIdByName(name) != -1) return kNameExists;
  int customerId = parent_ ? parent_->GetId() : -1;
  if (ExecChanges(Sql("UPDATE Location SET Location_name = ? WHERE Location_ID = %d AND "
                      "Customer_ID = %d",
                      id_, customerId),
                  {name}) <= 0) {
    return kNameNotStored;
  }
  return kNameDone;
}

bool Location::MarkLastRecalled() const {
  int customerId = parent_ ? parent_->GetId() : -1;
  // One transaction holds the clearing and the marking, so the two are committed together.
  store::Transaction transaction;
  int cleared = ExecChanges(
      Sql("UPDATE Location SET last_recall = 0 WHERE last_recall = 1 AND Customer_ID = %d",
          customerId));
  int marked = ExecChanges(
      Sql("UPDATE Location SET last_recall = 1 WHERE Location_ID = %d AND Customer_ID = %d", id_,
          customerId));
  transaction.Commit();
  // Clearing 0 rows is fine, since there may have been no mark yet; only a negative count is a
  // failure. The new mark counts only if its UPDATE changed a row.
  return cleared >= 0 && marked > 0;
}

// --- Department ------------------------------------------------------------------------------

std::unique_ptr<Department> Department::DepartmentOfLocation(Location* parent) {
  auto d = std::make_unique<Department>();
  d->parent_ = parent;
  return d;
}

std::unique_ptr<Department> Department::DepartmentWithName(int id, std::u16string_view name,
                                                           Location* parent,
                                                           const ElementRef& element) {
  auto d = std::make_unique<Department>();
  d->id_ = id;
  d->SetName(name);
  d->parent_ = parent;
  d->element_ = element;
  return d;
}

void Department::SetName(std::u16string_view name) { name_ = Cut(name, kLevelNameMax); }
void Department::ShowName() const { SetElementText(element_, name_); }

std::unique_ptr<Department> Department::LoadNext() const {
  return ReadDepartment(
      Sql("SELECT * FROM Department WHERE Department_ID = (SELECT min(Department_ID) FROM "
          "Department WHERE Department_ID > %d)",
          id_),
      {}, false, parent_, element_);
}

std::unique_ptr<Department> Department::LoadPrevious() const {
  return ReadDepartment(
      Sql("SELECT * FROM Department WHERE Department_ID = (SELECT max(Department_ID) FROM "
          "Department WHERE Department_ID < %d)",
          id_),
      {}, false, parent_, element_);
}

int Department::Add(std::u16string_view name) {
  if (name.empty()) return kNameEmpty;
  // DepartmentByName never returns null, so its id can be read directly; -1 means the name is
  // free.
  if (DepartmentByName(name)->GetId() != -1) return kNameExists;
  ExecNarrowSql("UPDATE Department SET last_save = 0 WHERE last_save = 1");
  id_ = InsertSql(u"INSERT INTO Department VALUES(NULL,?,1,0,1)", {name});
  SetName(name);
  return kNameDone;
}

int Department::Rename(std::u16string_view name) const {
  if (name.empty()) return kNameEmpty;
  if (DepartmentByName(name)->GetId() != -1) return kNameExists;
  int locationId = parent_ ? parent_->GetId() : -1;
  // The row must match both the id and the parent's id. A department without a parent is looked
  // for under location -1, and no match gives kNameNotStored. The record keeps its old name_ in
  // memory.
  if (ExecChanges(Sql("UPDATE Department SET Department_name = ? WHERE Department_ID = %d AND "
                      "Location_ID = %d",
                      id_, locationId),
                  {name}) <= 0) {
    return kNameNotStored;
  }
  return kNameDone;
}

bool Department::MarkLastRecalled() const {
  int locationId = parent_ ? parent_->GetId() : -1;
  store::Transaction transaction;
  int cleared = ExecChanges(
      Sql("UPDATE Department SET last_recall = 0 WHERE last_recall = 1 AND Location_ID = %d",
          locationId));
  int marked = ExecChanges(
      Sql("UPDATE Department SET last_recall = 1 WHERE Department_ID = %d AND Location_ID = %d",
          id_, locationId));
  transaction.Commit();
  // Same rule as for locations: having no earlier mark is no failure, but a new mark that changed
  // no row is.
  return cleared >= 0 && marked > 0;
}

// --- Location and Department loaders ---------------------------------------------------------

int LocationIdByName(std::u16string_view name) {
  return SelectIntWide(u"SELECT Location_ID FROM Location WHERE Location_name = ?", {name});
}

std::unique_ptr<Location> LocationByName(std::u16string_view name) {
  // Never null. A name without a row gives a record with that name, id -1 and no parent, which
  // CustomerWithTexts and SetLevel2Text rely on.
  return Location::LocationWithName(LocationIdByName(name), name, nullptr);
}

std::unique_ptr<Department> DepartmentByName(std::u16string_view name) {
  int id =
      SelectIntWide(u"SELECT Department_ID FROM Department WHERE Department_name = ?", {name});
  return Department::DepartmentWithName(id, name);
}

std::unique_ptr<Location> LoadFirstLocation() {
  auto l = ReadLocation("SELECT * FROM Location LIMIT 1", {}, true, nullptr, nullptr);
  // Reading writes here: the row gets the last_save mark, so a later LoadLastSavedLocation finds
  // it directly.
  if (l) ExecNarrowSql(Sql("UPDATE Location SET last_save = 1 WHERE Location_ID = %d", l->GetId()));
  return l;
}

std::unique_ptr<Location> LoadLastSavedLocation(Customer* customer) {
  auto l = ReadLocation("SELECT * FROM Location WHERE last_save = 1", {}, false, customer, nullptr);
  if (l) return l;
  l = LoadFirstLocation();
  // LoadFirstLocation knows no customer, so its record is rebuilt with the one given here as
  // parent.
  if (l) l = Location::LocationWithName(l->GetId(), l->GetName(), customer);
  return l;
}

std::unique_ptr<Location> LoadLastRecalledLocation(Customer* customer) {
  int customerId = customer ? customer->GetId() : -1;
  auto l = ReadLocation(
      Sql("SELECT * FROM Location WHERE last_recall = 1 AND Customer_ID = %d", customerId), {},
      false, customer, nullptr);
  // The search goes from the recall mark to the save mark and from there to the first location. It
  // gives null only when none of these finds a row.
  return l ? std::move(l) : LoadLastSavedLocation(customer);
}

std::unique_ptr<Department> LoadFirstDepartment() {
  auto d = ReadDepartment("SELECT * FROM Department LIMIT 1", {}, true, nullptr, nullptr);
  if (d) {
    ExecNarrowSql(
        Sql("UPDATE Department SET last_save = 1 WHERE Department_ID = %d", d->GetId()));
  }
  return d;
}

std::unique_ptr<Department> LoadLastSavedDepartmentAny() {
  auto d = ReadDepartment("SELECT * FROM Department WHERE last_save = 1", {}, false, nullptr,
                          nullptr);
  // Not tied to a location, and it ends at the first department when no row is marked.
  // LoadLastSavedDepartment differs in both: it looks within one location and returns null when
  // that has no marked row.
  return d ? std::move(d) : LoadFirstDepartment();
}

std::unique_ptr<Department> LoadLastSavedDepartment(Location* location) {
  int locationId = location ? location->GetId() : -1;
  return ReadDepartment(
      Sql("SELECT * FROM Department WHERE last_save = 1 AND Location_ID = %d", locationId), {},
      false, location, nullptr);
}

std::unique_ptr<Department> LoadLastRecalledDepartment(Location* location) {
  int locationId = location ? location->GetId() : -1;
  auto d = ReadDepartment(
      Sql("SELECT * FROM Department WHERE last_recall = 1 AND Location_ID = %d", locationId), {},
      false, location, nullptr);
  // The last saved department is searched within the same location, so the result never belongs to
  // another one.
  return d ? std::move(d) : LoadLastSavedDepartment(location);
}

// --- Search ------------------------------------------------------------------------------------

std::unique_ptr<Customer> FindCustomerByPrefix(std::u16string_view text) {
  // An empty text would make the pattern a lone wildcard, which matches every name; it finds
  // nothing instead.
  if (text.empty()) return nullptr;
  std::u16string pattern = PrefixPattern(text);
  // Of several matches the first in name order is taken. SQLite's LIKE ignores the case of ASCII
  // letters by default, so a typed "ab" also finds "Abc".
  return ReadCustomer(
      "SELECT * FROM Customer WHERE Customer_name LIKE ? ESCAPE '\\' ORDER BY Customer_name",
      {pattern}, false, false, true);
}

std::unique_ptr<Location> FindLocationByPrefix(Customer* customer, std::u16string_view text) {
  if (text.empty()) return nullptr;
  std::u16string pattern = PrefixPattern(text);
  int customerId = customer ? customer->GetId() : -1;
  return ReadLocation(Sql("SELECT * FROM Location WHERE Customer_ID = %d AND Location_name LIKE ? "
                          "ESCAPE '\\' ORDER BY Location_name",
                          customerId),
                      {pattern}, true, customer, nullptr);
}

std::unique_ptr<Department> FindDepartmentByPrefix(Location* location, std::u16string_view text) {
  if (text.empty()) return nullptr;
  std::u16string pattern = PrefixPattern(text);
  int locationId = location ? location->GetId() : -1;
  // Searches only the departments of the given location, or those stored under -1 when there is
  // none, and takes the first match by name.
  return ReadDepartment(Sql("SELECT * FROM Department WHERE Location_ID = %d AND Department_name "
                            "LIKE ? ESCAPE '\\' ORDER BY Department_name",
                            locationId),
                        {pattern}, true, location, nullptr);
}

// --- Counts and deletes -----------------------------------------------------------------------

int CountStoredMeasurements() {
  // Rows whose counter is -1 are left out here, whereas Customer::CountMeasurements counts every
  // row of its customer.
  return SelectInt("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter != -1");
}
int CountLocations() { return SelectInt("SELECT COUNT(*) FROM Location"); }
int CountDepartments() { return SelectInt("SELECT COUNT(*) FROM Department"); }

bool DeleteCustomerMeasurements(const Customer& customer) {
  ExecNarrowSql(Sql("DELETE FROM Measurement WHERE Customer_ID = %d", customer.GetId()));
  return true;
}

bool DeleteLocationByName(const Location& location) {
  ExecNarrowSql("DELETE FROM Location WHERE Location_name = ?", {location.GetName()});
  return true;
}

bool DeleteDepartmentByName(const Department& department) {
  ExecNarrowSql("DELETE FROM Department WHERE Department_name = ?", {department.GetName()});
  return true;
}

bool DeleteLocationMeasurements(const Location& location) {
  // False both when the delete failed and when the location had no measurements. The three deletes
  // above return true without looking at the outcome.
  return ExecChanges(
             Sql("DELETE FROM Measurement WHERE Location_ID = %d", location.GetId())) > 0;
}

namespace {

// The store's own statements at their places among the registered result
// tables' (store/function_tables.h): Measurement first, the levels before the
// tables placed after the function pages', the auto-test results last. A
// table registered without a statement of its own goes with its Measurement
// rows (foreign-key cascade).
struct ClearStatement {
  const char* sql;
  int place;
};
// The customer statement spares id -1, the built-in customer that LoadAutoCustomer reads. The
// three statements at 17 run in the order written here.
constexpr ClearStatement kOwnClearStatements[] = {
    {"DELETE FROM Measurement;", 5},
    {"DELETE FROM Customer WHERE Customer_ID != -1;", 17},
    {"DELETE FROM Location;", 17},
    {"DELETE FROM Department;", 17},
    {"DELETE FROM AUTOTESTResults;", 99},
};

}  // namespace

void DeleteAllStoredResults() {
  std::vector<std::pair<std::string, int>> statements;
  for (const ClearStatement& s : kOwnClearStatements) statements.emplace_back(s.sql, s.place);
  for (const store::RegisteredTable& t : store::RegisteredResultTables()) {
    if (t.schema.clearedWithMemory) {
      // The table name is formatted into the text because SQLite accepts bound arguments for
      // values only, not for table names.
      statements.emplace_back(platform::Format("DELETE FROM %s;", t.table), t.schema.place);
    }
  }
  // A registered table at place 10 is emptied after Measurement at 5 and before Customer at 17;
  // one at 18 follows Department. The sort must be stable to keep the order within 17, where the
  // store's own statements, added first, also precede a registered table with that place.
  std::stable_sort(statements.begin(), statements.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [sql, place] : statements) ExecNarrowSql(sql);
}

void MakeAutoTestInstanceName(const Customer& customer, std::u16string& out,
                              std::u16string_view testName, int testId) {
  // Counts the saved runs of this test for this customer; 49 is the measurement type of an auto
  // test.
  int n = SelectInt(platform::Format(
      "SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = %d AND AUTO_TEST_SAVED = 1 AND "
      "Measurement_Type == %d AND Customer_ID = %d",
      testId, 49, customer.GetId()));
  // Four saved runs give the suffix 005. Three digits are the least width, not a limit, so after
  // 999 runs the suffix is 1000.
  out = std::u16string(testName) + platform::FormatW(u"%03d", n + 1);
}

// --- Level captions --------------------------------------------------------------------------

namespace {
void SetLevelName(int level, std::u16string_view text) {
  SetLevelCaption(level, text);
  // A string_view need not end in a terminator, and the setting takes a C string, so the text is
  // copied first.
  std::u16string value(text);
  // Levels 1, 2 and 3 go to the settings 34, 35 and 36.
  UpdateStringSetting(Setting::SettingWideText(33 + level, value.c_str()));
}
}  // namespace

void SetLevel1Name(std::u16string_view text) { SetLevelName(1, text); }
void SetLevel2Name(std::u16string_view text) { SetLevelName(2, text); }
void SetLevel3Name(std::u16string_view text) { SetLevelName(3, text); }

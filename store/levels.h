// The three memory levels under which measurements are filed: customers
// (table Customer, level 1) and the two flat name lists Location (level 2)
// and Department (level 3), shared by all customers. A customer row and each
// measurement keep their level-2 and level-3 texts themselves.
//
// Records are created by the loaders and owned by the caller (unique_ptr); a
// Customer owns its level-2, level-3 and current Location records, a Location
// its current Department. Parent links are plain pointers to the owner.
// Element references are counted references to where a page shows a
// record's name (ShowName): a NameView, which the shell makes from a page
// element, so the store itself knows nothing of the UI.
//
// Threads: the memory pages call these on the UI thread; the save thread reads
// a customer's texts and counters. Records are not shared between threads
// while one changes them; the database work is safe from any thread.
//
// Results of Add and Rename: kNameDone, kNameEmpty, kNameExists,
// kNameBadCharacter; kNameNotStored when the statement changed no row.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>


class SaveMeasurement;
class Location;
class Department;

// A place that shows a name; the shell's ElementNameView (text_elements.h)
// wraps a page element. Safe from any thread.
class NameView {
 public:
  virtual ~NameView() = default;
  virtual void ShowText(std::u16string_view text) = 0;
};
using ElementRef = std::shared_ptr<NameView>;

constexpr int kNameDone = 0;
constexpr int kNameEmpty = 1;
constexpr int kNameExists = 2;
constexpr int kNameBadCharacter = 3;
constexpr int kNameNotStored = -1;

// Capacities in characters, without the terminator.
constexpr std::size_t kLevelNameMax = 55;
constexpr std::size_t kCommentTextMax = 59;

// The built-in customer "auto", under which auto-test steps are stored.
constexpr int kAutoCustomerId = -1;

// Shows a text in the view; nothing for an empty reference.
void SetElementText(const ElementRef& element, std::u16string_view text);

// True when the name holds none of '/', ':' and '?'.
bool IsValidMemoryName(std::u16string_view name);

class Customer {
 public:
  Customer() = default;  // id -1, no elements, autoTest_counter 1
  ~Customer();
  Customer(const Customer&) = delete;
  Customer& operator=(const Customer&) = delete;

  static std::unique_ptr<Customer> CustomerWithElements(int id, std::u16string_view name,
                                                        const ElementRef& nameElement);
  static std::unique_ptr<Customer> CustomerWithElements(int id, std::u16string_view name,
                                                        const std::array<ElementRef, 5>& elements);
  // Also creates the level-2 and level-3 records named by the two texts.
  static std::unique_ptr<Customer> CustomerWithTexts(int id, std::u16string_view name,
                                                     std::u16string_view level2,
                                                     std::u16string_view level3,
                                                     std::u16string_view comment,
                                                     int autoTestCounter);
  // Id (-1 when no row has the name), name and autoTest_counter of the last
  // row with that name.
  static std::unique_ptr<Customer> CustomerByName(std::u16string_view name);
  static bool NameExists(std::u16string_view name);

  int GetId() const { return id_; }
  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string_view name);
  void ShowName() const;
  const std::array<ElementRef, 5>& GetElements() const { return elements_; }

  // Next (previous) customer by id, the built-in -1 included; it takes over
  // this record's elements and is activated. Null at the end.
  std::unique_ptr<Customer> LoadNext() const;
  std::unique_ptr<Customer> LoadPrevious() const;

  // The current Location for the recall pages; false (no change) at the end.
  bool NextLocation();
  bool PreviousLocation();
  // The level-2 and level-3 records; false (no change) at the end.
  bool NextLevel2();
  bool PreviousLevel2();
  bool NextLevel3();
  bool PreviousLevel3();

  void MarkLastSaved() const;
  void MarkLastRecalled() const;

  // Adds a row for the name (bar from BarcodeEntry) and makes it last saved;
  // the record takes the new id and the name. A first customer gets id 1.
  int Add(std::u16string_view name);
  // Renames the row; the record's own name is left to the caller.
  int Rename(std::u16string_view name) const;

  // Null writes an empty text and leaves the record.
  void SetLevel2Text(const char16_t* text);
  void SetLevel3Text(const char16_t* text);
  void SetCommentText(std::u16string_view text);
  const std::u16string& GetCommentText() const { return comment_; }

  int GetLastCounter() const;
  void SetLastCounter(int counter) const;
  int GetAutoTestCounter() const { return autoTestCounter_; }
  void SetAutoTestCounter(int counter) { autoTestCounter_ = counter; }
  void SaveAutoTestCounter() const;

  // Counts the customer's measurements; with none, last_counter and
  // SettingID 81 become 1.
  int CountMeasurements() const;

  // Deletes the row (its measurements follow by cascade) and moves the
  // last_save and last_recall marks it carried; 0 when a mark found no new
  // owner, else 1.
  int Delete() const;

  Location* GetCurrentLocation() const { return currentLocation_.get(); }
  void SetCurrentLocation(std::unique_ptr<Location> location);
  Location* GetLevel2() const { return level2_.get(); }
  Department* GetLevel3() const { return level3_.get(); }
  void SetLevel3(std::unique_ptr<Department> department);
  // Level texts: the names of the level records; empty without them.
  std::u16string GetLevel2Text() const;
  std::u16string GetLevel3Text() const;

  // The recall position of the recall pages: the recall record with its
  // instance and filter (RecallFilter).
  //
  // RecallLast: instance -1, filter 0, the record LoadLastRecalledMeasurement
  // gives (null when the customer holds none). RecallLastFiltered: the same
  // with the given instance and filter. Both replace the recall record.
  std::shared_ptr<SaveMeasurement> RecallLast();
  std::shared_ptr<SaveMeasurement> RecallLastFiltered(int instanceId, int recallFilter);
  // Moves the recall record to the previous (next) of this customer's
  // measurements, wrapping around; false without a recall record or a row.
  bool RecallPrevious();
  bool RecallNext();
  // True when a stand-alone measurement or auto-test instance row of this
  // customer has a higher number than the recall record.
  bool HasNextMeasurement() const;
  const std::shared_ptr<SaveMeasurement>& GetRecalledMeasurement() const { return recall_; }
  int GetRecallInstanceId() const { return recallInstanceId_; }
  int GetRecallFilter() const { return recallFilter_; }

 private:
  std::u16string name_;
  int id_ = -1;
  std::array<ElementRef, 5> elements_;
  std::unique_ptr<Location> currentLocation_;
  int autoTestCounter_ = 1;
  std::u16string comment_;
  std::unique_ptr<Department> level3_;
  std::unique_ptr<Location> level2_;
  std::shared_ptr<SaveMeasurement> recall_;
  int recallInstanceId_ = -1;
  int recallFilter_ = 0;
};

class Location {
 public:
  Location() = default;
  ~Location();
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;

  static std::unique_ptr<Location> LocationOfCustomer(Customer* parent);
  static std::unique_ptr<Location> LocationWithName(int id, std::u16string_view name,
                                                    Customer* parent,
                                                    const ElementRef& element = nullptr);

  int GetId() const { return id_; }
  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string_view name);
  void ShowName() const;
  void SetElement(const ElementRef& element) { element_ = element; }
  const ElementRef& GetElement() const { return element_; }
  Customer* GetParent() const { return parent_; }

  // Smallest id above / largest id below; the new record keeps the parent and
  // element. Null at the end.
  std::unique_ptr<Location> LoadNext() const;
  std::unique_ptr<Location> LoadPrevious() const;
  // The row after the one named like this record (LoadFirstLocation when no
  // row has the name).
  std::unique_ptr<Location> LoadNextByName() const;

  void SetCurrentDepartment(std::unique_ptr<Department> department);
  Department* GetCurrentDepartment() const { return currentDepartment_.get(); }
  bool HasCurrentDepartment() const { return currentDepartment_ != nullptr; }
  bool NextDepartment();
  bool PreviousDepartment();

  // kNameEmpty, kNameExists, or kNameDone with the record taking the new id.
  int Add(std::u16string_view name);
  // Renames within the parent customer; the list has no customer column, so
  // this stores nothing and gives kNameNotStored after the name checks.
  int Rename(std::u16string_view name) const;
  // Marks the row last recalled within the parent customer; false when the
  // statements changed nothing (the list has no customer column).
  bool MarkLastRecalled() const;

 private:
  int id_ = -1;
  ElementRef element_;
  Customer* parent_ = nullptr;
  std::unique_ptr<Department> currentDepartment_;
  std::u16string name_;
};

class Department {
 public:
  Department() = default;
  Department(const Department&) = delete;
  Department& operator=(const Department&) = delete;

  static std::unique_ptr<Department> DepartmentOfLocation(Location* parent);
  static std::unique_ptr<Department> DepartmentWithName(int id, std::u16string_view name,
                                                        Location* parent = nullptr,
                                                        const ElementRef& element = nullptr);

  int GetId() const { return id_; }
  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string_view name);
  void ShowName() const;
  void SetElement(const ElementRef& element) { element_ = element; }
  const ElementRef& GetElement() const { return element_; }
  Location* GetParent() const { return parent_; }
  // No operation sets it: always null.
  SaveMeasurement* GetMeasurement() const { return nullptr; }

  std::unique_ptr<Department> LoadNext() const;
  std::unique_ptr<Department> LoadPrevious() const;

  int Add(std::u16string_view name);
  int Rename(std::u16string_view name) const;  // as Location::Rename, by location
  bool MarkLastRecalled() const;               // as Location::MarkLastRecalled

 private:
  int id_ = -1;
  ElementRef element_;
  Location* parent_ = nullptr;
  std::u16string name_;
};

// --- Customer loaders -------------------------------------------------------------
std::unique_ptr<Customer> LoadLastSavedCustomer();
std::unique_ptr<Customer> LoadLastRecalledCustomer();
// Also gives the stored-count setting a fresh record (NewStoredCountSetting).
std::unique_ptr<Customer> LoadAutoCustomer();
std::unique_ptr<Customer> LoadFirstCustomer();

// Null passes through; otherwise shows the name and marks it last saved.
std::unique_ptr<Customer> ActivateCustomer(std::unique_ptr<Customer> customer);
// As ActivateCustomer, then loads the current Location (last recalled) into
// the second element and its current Department into the third.
std::unique_ptr<Customer> ActivateCustomerWithLevels(std::unique_ptr<Customer> customer);

// --- Location and Department loaders -------------------------------------------------
std::unique_ptr<Location> LocationByName(std::u16string_view name);  // id -1 when none
int LocationIdByName(std::u16string_view name);
std::unique_ptr<Department> DepartmentByName(std::u16string_view name);  // id -1 when none
std::unique_ptr<Location> LoadLastSavedLocation(Customer* customer);
std::unique_ptr<Location> LoadLastRecalledLocation(Customer* customer);
std::unique_ptr<Location> LoadFirstLocation();
std::unique_ptr<Department> LoadLastSavedDepartmentAny();
std::unique_ptr<Department> LoadLastSavedDepartment(Location* location);
std::unique_ptr<Department> LoadLastRecalledDepartment(Location* location);
std::unique_ptr<Department> LoadFirstDepartment();

// --- Search: the first row, by name, whose name starts with the text ('%' and
// '_' in the text match themselves). An empty text finds nothing.
std::unique_ptr<Customer> FindCustomerByPrefix(std::u16string_view text);
std::unique_ptr<Location> FindLocationByPrefix(Customer* customer, std::u16string_view text);
std::unique_ptr<Department> FindDepartmentByPrefix(Location* location, std::u16string_view text);

// --- Counts and deletes -----------------------------------------------------------------
int CountStoredMeasurements();
int CountLocations();
int CountDepartments();
bool DeleteCustomerMeasurements(const Customer& customer);
bool DeleteLocationByName(const Location& location);
bool DeleteDepartmentByName(const Department& department);
// Through a department column of Measurement, which the schema does not have:
// deletes nothing and gives false.
bool DeleteLocationMeasurements(const Location& location);
// The whole-memory clear: every stored measurement and result table and the
// level lists go; the built-in customer -1, the auto-test definitions and the
// settings stay. Runs inside the caller's transaction when it holds one.
void DeleteAllStoredResults();

// The auto test's name followed by "%03d" of the number of its saved
// instances for the customer plus one ("T003").
void MakeAutoTestInstanceName(const Customer& customer, std::u16string& out,
                              std::u16string_view testName, int testId);
template <class AutoTestT>
void MakeAutoTestInstanceName(const Customer& customer, std::u16string& out,
                              const AutoTestT& test) {
  MakeAutoTestInstanceName(customer, out, test.GetName(), test.GetId());
}

// Level captions: copy the text into the caption and write SettingID 34, 35
// or 36 with UpdateStringSetting.
void SetLevel1Name(std::u16string_view text);
void SetLevel2Name(std::u16string_view text);
void SetLevel3Name(std::u16string_view text);

// The auto-test store: the stored tests (table AUTOTest), the linking of their
// step rows (AUTOStep) into a test, and the counts over tests and their
// stored results (Measurement).
//
// A test holds up to eight steps in the slots TEST1_ID ... TEST8_ID, linked
// slots first, in the order the steps were added. Every step row is stored
// with PRIORITY -999 and an empty slot reads {-1, -1, 999}, so sorting the
// slots by priority only moves the empty ones behind the linked ones.
//
// Statements that take integers are formatted with them; names are bound
// parameters. The database layer reports no SQL error to these operations: a
// failed statement simply has no effect, and a count that yields no row is -1.
//
// Threads: every operation runs on the UI thread on the program's one
// connection, except AutoTest::GetId, which the result records also call on
// the save thread while they store a step result. The record is not locked.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/auto_step_params.h"

// One slot of a test: the step row's ID, its TYPE (MeasurementType) and its
// PRIORITY. An empty slot is {-1, -1, 999}.
struct AutoTestSlot {
  int stepId = -1;
  int type = -1;
  int priority = 999;
};

inline constexpr int kAutoTestSlots = 8;
inline constexpr int kEmptySlotPriority = 999;
// A test or run name holds at most this many characters on the record.
inline constexpr std::size_t kAutoTestNameLength = 30;

// One AUTOTest row in memory. A record returned by a load belongs to the
// caller; it holds no other resource.
class AutoTest {
 public:
  // Runs a wide statement that selects whole AUTOTest rows (SELECT *) and
  // builds the record of the last row read; null when no row came. A NULL
  // NAME reads "<->", TEST9_ID and TEST10_ID are not kept, and each linked
  // slot takes TYPE and PRIORITY from its step row (a linked ID without a
  // row counts as linked with TYPE -1 and PRIORITY -999).
  static std::unique_ptr<AutoTest> FromRow(std::u16string_view sql);

  // Inserts an empty test with the given ID (NAME NULL, LAST_EDIT 1) and
  // returns its record: used count 0, eight empty slots, empty name. The mark
  // of the test edited before stays until the new one is named.
  static std::unique_ptr<AutoTest> CreateEmpty(int newId);

  // Copies this test and its steps into a new test numbered by
  // NextFreeAutoTestId, named with text 384, a blank and this name, cut to 9
  // characters, and marks the copy last edited. False when the new row did
  // not get the expected ID; then nothing of the copy stays (one
  // transaction), so no orphan step row is later listed under that number.
  bool Copy() const;

  // Writes NAME (bound), copies it into the record (cut to 30 characters)
  // and marks the test last edited.
  void Rename(std::u16string_view name);
  // Writes NAME and TEST1_ID ... TEST8_ID from the record, -1 into TEST9_ID
  // and TEST10_ID.
  void Update() const;
  // Only this test carries LAST_EDIT = 1 afterwards.
  void MarkLastEdited() const;
  // The same with LAST_USED.
  void MarkLastUsed() const;

  // Creates a step row of the type for this test with the parameters its
  // page shows (store::AutoStep::Insert), links it into the next free slot
  // and sorts the slots. Creates nothing when the test already has 8 steps;
  // links nothing when the row could not be created. True when a step was
  // added.
  bool AddStep(int type, const std::optional<AutoStepParams>& params);
  // Unlinks and deletes the step; the step of the slot before it becomes the
  // test's marked step (none when it was the first). The used count stays.
  void RemoveStep(int stepId);
  // Deletes every linked step row and empties the slots.
  void ClearSteps();
  // Linked slots before empty ones, in their order, then Update.
  void SortSteps();
  // Deletes the test's open instances that hold no measurement, the linked
  // step rows, then the test row, in one transaction; saved measurements
  // that name the test (and the instances holding them) stay. Refused, with
  // nothing deleted, while an open instance of the test holds a measurement:
  // the next new test takes this number and would resume that run as its
  // own, and deleting the run would lose what was measured. True when the
  // test was deleted.
  bool Delete();
  void SetStdTest(bool standard) { stdTest_ = standard; }

  int GetId() const { return id_; }
  const std::u16string& GetName() const { return name_; }
  const std::u16string& GetTestCode() const { return testCode_; }
  bool IsStdTest() const { return stdTest_; }
  int GetLastUsed() const { return lastUsed_; }
  int GetUsedCount() const { return usedCount_; }
  void SetUsedCount(int count) { usedCount_ = count; }
  // The slots whose step ID is 0 or more.
  int CountSteps() const;
  // Slot 0 to 7; an empty slot outside that range.
  AutoTestSlot GetSlot(int index) const;
  int GetStepId(int index) const { return GetSlot(index).stepId; }

 private:
  AutoTest() = default;

  int usedCount_ = 0;
  std::u16string name_;
  std::u16string testCode_;
  int id_ = -1;
  int lastUsed_ = 0;
  bool stdTest_ = false;
  std::array<AutoTestSlot, kAutoTestSlots> slots_{};
};

// --- Loading ------------------------------------------------------------------

std::unique_ptr<AutoTest> LoadAutoTestById(int testId);
// The row with LAST_EDIT = 1; of several, the one with the highest ID.
std::unique_ptr<AutoTest> LoadLastEditedAutoTest();
// The test with the smallest ID above / the largest ID below the argument.
std::unique_ptr<AutoTest> LoadNextAutoTest(int testId);
std::unique_ptr<AutoTest> LoadPrevAutoTest(int testId);

// --- Test numbers ---------------------------------------------------------------

// 1 when no test 1 exists; otherwise the lowest number above a stored test
// that is itself free (tests 1, 2, 4 give 3).
int NextFreeAutoTestId();
// The nearest stored test number below / above the argument; -1 for none.
int PrevAutoTestId(int testId);
int NextAutoTestId(int testId);

// --- Counts -------------------------------------------------------------------

int CountAutoTests();
bool IsStdAutoTest(int testId);
// Whether a test carries this name (bound).
bool AutoTestNameExists(std::u16string_view name);
// The test's instances not yet saved into a customer's memory (their own
// rows, type 49).
int CountUnsavedAutoTestInstances(int testId);
// The test's step measurements (instance rows never counted) not yet saved,
// and those saved.
int CountUnsavedAutoTestMeasurements(int testId);
int CountSavedAutoTestMeasurements(int testId);
// The instance's step measurements: its rows less its own; 0 for an instance
// with only its own row, -1 for one without any row.
int CountInstanceStepMeasurements(int instanceId);

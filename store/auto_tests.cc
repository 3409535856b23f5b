#include "store/auto_tests.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "store/auto_instance_rows.h"
#include "store/auto_step_row.h"
#include "store/database.h"
#include "store/language.h"
#include "store/save_measurement.h"

namespace {

constexpr int kProvisionalNameText = 384;
constexpr std::size_t kProvisionalNameLength = 9;
constexpr std::uint32_t kBeforeCopyInsertMs = 200;

// AUTOTest columns by position (SELECT * reads them so).
enum Column {
  kColId = 0,
  kColName = 1,
  kColFirstStep = 2,  // TEST1_ID ... TEST8_ID, then TEST9_ID, TEST10_ID
  kColLastEdit = 12,
  kColLastUsed = 13,
  kColStdTest = 14,
  kColTestCode = 15,
  kColumnCount = 16,
};

std::u16string Cut(std::u16string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// TYPE and PRIORITY of a linked step. A linked ID without a row keeps its
// place among the linked slots: TYPE -1 (it opens no page) and the step
// priority, so sorting never moves it behind an empty slot.
AutoTestSlot LoadSlot(int stepId) {
  AutoTestSlot slot{stepId, -1, store::kAutoStepPriority};
  Statement st(ResultsDatabase(), std::string_view(platform::Format(
                                      "SELECT TYPE,PRIORITY FROM AUTOStep WHERE ID = %d", stepId)));
  if (st.Prepared() && st.Step()) {
    if (!st.IsNull(0)) slot.type = st.ColumnInt(0);
    if (!st.IsNull(1)) slot.priority = st.ColumnInt(1);
  }
  return slot;
}

// Runs one statement on the connection; true when it ran to its end and
// changed exactly one row.
bool ChangedOneRow(Statement& st) {
  if (!st.Prepared()) return false;
  while (st.Step()) {
  }
  return st.LastResult() == SQLITE_DONE && sqlite3_changes(ResultsDatabase()) == 1;
}

// A copy of a step row for another test: the parameters, the part name,
// LAST_EDIT and PRIORITY; the labels other than F_PARAM1_NAME are not copied.
// The new row's ID, or -1 when no row was created (no source row).
int CopyStepRow(int sourceStepId, int newTestId) {
  static const char kCopy[] =
      "INSERT INTO AUTOStep (TYPE, F_PARAM1_NAME, F_PARAM1_VALUE, F_PARAM2_VALUE, F_PARAM3_VALUE, "
      "F_PARAM4_VALUE, F_PARAM5_VALUE, F_PARAM6_VALUE, F_PARAM7_VALUE, F_PARAM8_VALUE, F_PARAM9_VALUE, "
      "F_PARAM10_VALUE, I_PARAM1_VALUE, I_PARAM2_VALUE, I_PARAM3_VALUE, I_PARAM4_VALUE, I_PARAM5_VALUE, "
      "I_PARAM6_VALUE, I_PARAM7_VALUE, I_PARAM8_VALUE, I_PARAM9_VALUE, I_PARAM10_VALUE, LAST_EDIT, "
      "PRIORITY, AUTO_TEST_ID) SELECT TYPE, F_PARAM1_NAME, F_PARAM1_VALUE, F_PARAM2_VALUE, "
      "F_PARAM3_VALUE, F_PARAM4_VALUE, F_PARAM5_VALUE, F_PARAM6_VALUE, F_PARAM7_VALUE, F_PARAM8_VALUE, "
      "F_PARAM9_VALUE, F_PARAM10_VALUE, I_PARAM1_VALUE, I_PARAM2_VALUE, I_PARAM3_VALUE, I_PARAM4_VALUE, "
      "I_PARAM5_VALUE, I_PARAM6_VALUE, I_PARAM7_VALUE, I_PARAM8_VALUE, I_PARAM9_VALUE, I_PARAM10_VALUE, "
      "LAST_EDIT, PRIORITY, %d FROM AUTOStep WHERE ID = %d";
  // Longer than the 200 bytes of FormatStatement: formatted whole.
  Statement st(ResultsDatabase(), std::string_view(platform::Format(kCopy, newTestId, sourceStepId)));
  if (!ChangedOneRow(st)) return -1;
  return static_cast<int>(sqlite3_last_insert_rowid(ResultsDatabase()));
}

void MarkTestLastEdited(int testId) {
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 0 WHERE LAST_EDIT = 1");
  ExecNarrowSql(platform::Format("UPDATE AUTOTest SET LAST_EDIT = 1 WHERE ID = %d", testId));
}

}  // namespace

std::unique_ptr<AutoTest> AutoTest::FromRow(std::u16string_view sql) {
  bool found = false;
  int id = -1;
  std::u16string name;
  std::u16string testCode;
  std::array<int, kAutoTestSlots> stepIds{};
  int lastUsed = 0;
  int stdTest = 0;
  {
    Statement st(ResultsDatabase(), sql);
    // Every matching row is read; the last one wins.
    while (st.Prepared() && st.Step()) {
      if (st.ColumnCount() < kColumnCount) break;
      found = true;
      id = st.ColumnInt(kColId);
      name = st.IsNull(kColName) ? std::u16string(u"<->") : st.ColumnWide(kColName);
      for (int i = 0; i < kAutoTestSlots; ++i) {
        stepIds[static_cast<std::size_t>(i)] =
            st.IsNull(kColFirstStep + i) ? -1 : st.ColumnInt(kColFirstStep + i);
      }
      lastUsed = st.ColumnInt(kColLastUsed);
      stdTest = st.ColumnInt(kColStdTest);
      testCode = st.ColumnWide(kColTestCode);
    }
  }
  if (!found) return nullptr;

  std::unique_ptr<AutoTest> test(new AutoTest);
  test->id_ = id;
  test->name_ = Cut(std::move(name), kAutoTestNameLength);
  test->testCode_ = Cut(std::move(testCode), kAutoTestNameLength);
  test->lastUsed_ = lastUsed;
  test->stdTest_ = stdTest != 0;
  test->usedCount_ = 0;
  for (std::size_t i = 0; i < test->slots_.size(); ++i) {
    if (stepIds[i] < 0) {
      test->slots_[i] = AutoTestSlot{};
    } else {
      test->slots_[i] = LoadSlot(stepIds[i]);
      ++test->usedCount_;
    }
  }
  return test;
}

std::unique_ptr<AutoTest> AutoTest::CreateEmpty(int newId) {
  ExecNarrowSql(platform::Format(
      "INSERT INTO AUTOTest (ID,TEST1_ID,TEST2_ID,TEST3_ID,TEST4_ID,TEST5_ID,TEST6_ID,TEST7_ID,TEST8_ID,"
      "TEST9_ID,TEST10_ID,LAST_EDIT,LAST_USED,STD_TEST) VALUES(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,1,1,0);",
      newId, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  std::unique_ptr<AutoTest> test(new AutoTest);
  test->id_ = newId;
  return test;
}

bool AutoTest::Copy() const {
  const std::u16string provisional =
      Cut(std::u16string(GetText(kProvisionalNameText)) + u" " + name_, kProvisionalNameLength);
  const int newId = NextFreeAutoTestId();

  // The pause comes before the transaction, which then holds the connection
  // for its statements only.
  platform::Sleep(kBeforeCopyInsertMs);

  // One transaction: a copy whose test row does not get its number leaves
  // none of its step rows behind (they would be listed under the next test
  // that takes that number).
  store::Transaction transaction;
  std::array<int, kAutoTestSlots> copied;
  copied.fill(-1);
  std::size_t next = 0;
  for (const AutoTestSlot& slot : slots_) {
    if (slot.stepId < 0) break;
    const int newStepId = CopyStepRow(slot.stepId, newId);
    // A linked ID without a row has nothing to copy; the copy closes the gap.
    if (newStepId >= 0) copied[next++] = newStepId;
  }

  bool inserted = false;
  {
    Statement st(ResultsDatabase(),
                 std::u16string_view(platform::FormatW(
                     u"INSERT INTO AUTOTest (ID,NAME,TEST1_ID,TEST2_ID,TEST3_ID,TEST4_ID,TEST5_ID,TEST6_ID,"
                     u"TEST7_ID,TEST8_ID,TEST9_ID,TEST10_ID,LAST_EDIT,LAST_USED,STD_TEST) "
                     u"VALUES(%d,?,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)",
                     newId, copied[0], copied[1], copied[2], copied[3], copied[4], copied[5], copied[6],
                     copied[7], -1, -1, 1, 1, 0)));
    inserted = st.Bind({SqlArg(provisional)}) && ChangedOneRow(st) &&
               sqlite3_last_insert_rowid(ResultsDatabase()) == newId;
  }
  if (!inserted) {
    // Rolled back by the transaction; deleted here as well for a caller that
    // already holds a transaction, in which this one cannot open.
    for (std::size_t i = 0; i < next; ++i) {
      ExecNarrowSql(platform::Format("DELETE FROM AUTOStep WHERE ID = %d", copied[i]));
    }
    return false;
  }
  MarkTestLastEdited(newId);
  if (transaction.Open()) transaction.Commit();
  return true;
}

void AutoTest::Rename(std::u16string_view name) {
  ExecSql(platform::FormatW(u"UPDATE AUTOTest SET NAME = ? WHERE ID = %d", id_), {SqlArg(name)});
  name_ = Cut(std::u16string(name), kAutoTestNameLength);
  MarkLastEdited();
}

void AutoTest::Update() const {
  ExecSql(platform::FormatW(u"UPDATE AUTOTest SET NAME = ?, TEST1_ID = %d, TEST2_ID = %d, TEST3_ID = %d, "
                            u"TEST4_ID = %d, TEST5_ID = %d, TEST6_ID = %d, TEST7_ID = %d, TEST8_ID = %d, "
                            u"TEST9_ID = %d, TEST10_ID = %d WHERE ID = %d",
                            slots_[0].stepId, slots_[1].stepId, slots_[2].stepId, slots_[3].stepId,
                            slots_[4].stepId, slots_[5].stepId, slots_[6].stepId, slots_[7].stepId, -1, -1,
                            id_),
          {SqlArg(name_)});
}

void AutoTest::MarkLastEdited() const { MarkTestLastEdited(id_); }

void AutoTest::MarkLastUsed() const {
  ExecNarrowSql("UPDATE AUTOTest SET LAST_USED = 0 WHERE LAST_USED = 1");
  ExecNarrowSql(platform::Format("UPDATE AUTOTest SET LAST_USED = 1 WHERE ID = %d", id_));
}

bool AutoTest::AddStep(int type, const std::optional<AutoStepParams>& params) {
  // A ninth step has no slot: nothing is created for it.
  if (usedCount_ >= kAutoTestSlots || CountSteps() >= kAutoTestSlots) return false;
  store::AutoStep step;  // the test's current step until it is linked
  if (!step.Insert(type, id_, params)) return false;
  const int stepId = step.GetId();
  const int priority = step.GetPriority();

  ExecNarrowSql(platform::Format("UPDATE AUTOTest SET TEST%d_ID = %d WHERE ID = %d", usedCount_ + 1, stepId, id_));
  slots_[static_cast<std::size_t>(usedCount_)] = AutoTestSlot{stepId, type, priority};
  ++usedCount_;
  SortSteps();
  return true;
}

void AutoTest::RemoveStep(int stepId) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].stepId != stepId) continue;
    slots_[i] = AutoTestSlot{};
    ExecNarrowSql(platform::Format("DELETE FROM AUTOStep WHERE ID = %d", stepId));
    ExecNarrowSql(platform::Format("UPDATE  AUTOStep SET  LAST_EDIT  = 0 WHERE AUTO_TEST_ID = %d", id_));
    // The first slot has no step before it: then no step is marked and the
    // step list opens on its first row.
    if (i > 0) {
      ExecNarrowSql(
          platform::Format("UPDATE  AUTOStep SET  LAST_EDIT  = 1 WHERE ID = %d", slots_[i - 1].stepId));
    }
  }
  SortSteps();
}

void AutoTest::ClearSteps() {
  for (AutoTestSlot& slot : slots_) {
    if (slot.stepId >= 0) ExecNarrowSql(platform::Format("DELETE FROM AUTOStep WHERE ID = %d", slot.stepId));
    slot = AutoTestSlot{};
  }
  usedCount_ = 0;
  Update();
}

void AutoTest::SortSteps() {
  for (std::size_t i = 0; i + 1 < slots_.size(); ++i) {
    for (std::size_t j = i + 1; j < slots_.size(); ++j) {
      if (slots_[i].priority > slots_[j].priority) std::swap(slots_[i], slots_[j]);
    }
  }
  Update();
}

bool AutoTest::Delete() {
  store::JoinedTransaction transaction;
  // Every page that deletes a test comes here, whatever it asked the user
  // before; the run stays with its test until it is saved or deleted.
  if (CountUnsavedAutoTestMeasurements(id_) >= 1) return false;
  // An instance opened and never measured belongs to nothing once its test
  // is gone; the next new test takes this number and would resume it.
  DeleteUnmeasuredOpenInstances(id_);
  for (const AutoTestSlot& slot : slots_) {
    if (slot.stepId < 0) break;
    ExecNarrowSql(platform::Format("DELETE FROM AUTOStep WHERE ID = %d", slot.stepId));
  }
  ExecNarrowSql(platform::Format("DELETE FROM AUTOTest WHERE ID = %d", id_));
  transaction.Commit();
  return true;
}

int AutoTest::CountSteps() const {
  int n = 0;
  for (const AutoTestSlot& slot : slots_) {
    if (slot.stepId >= 0) ++n;
  }
  return n;
}

AutoTestSlot AutoTest::GetSlot(int index) const {
  if (index < 0 || index >= kAutoTestSlots) return AutoTestSlot{};
  return slots_[static_cast<std::size_t>(index)];
}

std::unique_ptr<AutoTest> LoadAutoTestById(int testId) {
  return AutoTest::FromRow(platform::FormatW(u"SELECT * FROM AUTOTest WHERE ID = %d", testId));
}

std::unique_ptr<AutoTest> LoadLastEditedAutoTest() {
  return AutoTest::FromRow(u"SELECT * FROM AUTOTest WHERE LAST_EDIT = 1");
}

std::unique_ptr<AutoTest> LoadNextAutoTest(int testId) {
  return AutoTest::FromRow(platform::FormatW(
      u"SELECT * FROM AUTOTest WHERE ID = (SELECT MIN(ID) FROM AUTOTest WHERE ID > %d)", testId));
}

std::unique_ptr<AutoTest> LoadPrevAutoTest(int testId) {
  return AutoTest::FromRow(platform::FormatW(
      u"SELECT * FROM AUTOTest WHERE ID = (SELECT MAX(ID) FROM AUTOTest WHERE ID < %d)", testId));
}

int NextFreeAutoTestId() {
  if (SelectInt("SELECT COUNT(*) FROM AUTOTest WHERE ID = 1") <= 0) return 1;
  return SelectInt(
      "SELECT MIN(ID+1) as newID FROM AUTOTest where ID + 1 NOT IN (SELECT ID FROM AUTOTest) ORDER by ID;");
}

int PrevAutoTestId(int testId) {
  return SelectInt(platform::Format(
      "SELECT MAX(ID) as newID FROM AUTOTest where ID  IN (SELECT ID FROM AUTOTest) AND ID < %d ORDER by ID;",
      testId));
}

int NextAutoTestId(int testId) {
  return SelectInt(platform::Format(
      "SELECT MIN(ID) as newID FROM AUTOTest where ID  IN (SELECT ID FROM AUTOTest) AND ID > %d ORDER by ID;",
      testId));
}

int CountAutoTests() { return SelectInt("SELECT COUNT(*) FROM AUTOTest;"); }

bool IsStdAutoTest(int testId) {
  return SelectInt(platform::Format("SELECT COUNT(*) FROM AUTOTest WHERE ID = %d AND STD_TEST = 1 ", testId)) > 0;
}

bool AutoTestNameExists(std::u16string_view name) {
  return SelectIntWide(u"SELECT COUNT(*) FROM AUTOTest WHERE NAME = ?", {SqlArg(name)}) >= 1;
}

int CountUnsavedAutoTestInstances(int testId) {
  return SelectInt(platform::Format(
      "SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = %d AND AUTO_TEST_SAVED = 0  AND Measurement_Type = %d;",
      testId, kAutoTestInstanceType));
}

int CountUnsavedAutoTestMeasurements(int testId) {
  return SelectInt(platform::Format(
      "SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = %d AND AUTO_TEST_SAVED = 0  AND Measurement_Type != %d;",
      testId, kAutoTestInstanceType));
}

int CountSavedAutoTestMeasurements(int testId) {
  return SelectInt(platform::Format(
      "SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = %d AND AUTO_TEST_SAVED = 1  AND Measurement_Type != %d;",
      testId, kAutoTestInstanceType));
}

int CountInstanceStepMeasurements(int instanceId) {
  const int rows =
      SelectInt(platform::Format("SELECT COUNT(*) FROM Measurement WHERE  AUTO_TEST_ID_INSTANCE = %d;", instanceId));
  return rows < 0 ? -1 : rows - 1;
}

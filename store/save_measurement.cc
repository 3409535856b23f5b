// The record: construction, the loaders and the recall navigation, deleting,
// and the rows a save inserts (the counter is meas_counter.cc, the thread
// save_thread.cc).
#include "store/save_measurement.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/save_internal.h"
#include "store/settings.h"

using save_internal::Call;
using save_internal::kLastAcceptedCounter;
using save_internal::Shell;

namespace {

using platform::Format;

// Counts UTF-16 units, not visible characters. A text of n units or fewer comes back whole.
std::u16string CutText(std::u16string_view s, std::size_t n) {
  return std::u16string(s.substr(0, std::min(n, s.size())));
}

// A null customer reads as -1, which is also the id of the built-in customer, so queries built
// with this id then work on the built-in customer's rows.
int IdOf(const Customer* c) { return c ? c->GetId() : -1; }

// Inserts one row; the new row id, or 0 when nothing was inserted (the
// connection's last row id would belong to an earlier statement then).
int InsertRow(std::string_view sql, SqlArgs args = {}) {
  sqlite3* db = ResultsDatabase();
  Statement st(db, sql);
  // A statement that was not prepared or bound is not stepped. Callers treat 0 as "no row", so an
  // id from here must be checked before it is used.
  if (!st.Prepared() || !st.Bind(args)) return 0;
  st.Step();
  if (st.LastResult() != SQLITE_DONE) return 0;
  return static_cast<int>(sqlite3_last_insert_rowid(db));
}

// The fifteen columns the loaders read, in their order.
constexpr const char* kRowColumns =
    "Measurement_ID, Measurement_Counter, Measurement_Type, Operator_name, DateTime, Comment, "
    "Customer_ID, Marker_2_Text, Marker_3_Text, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, "
    "AUTO_STEP_ID, AUTO_TEST_FINISHED, AUTO_TEST_SAVED, MEAS_PASSED";

// Stand-alone measurements and auto-test instance rows; steps are skipped.
constexpr const char* kNavigationFilter = "(AUTO_TEST_ID_INSTANCE = -1 OR Measurement_Type = 49)";

// One Measurement row in plain values, its fields in the order of kRowColumns. It separates
// reading the database from building a record, since the same row can make a new record or refill
// an existing one.
struct Row {
  int id = 0, counter = 0, type = 0;
  std::u16string op, dateTime, comment;
  int customerId = 0;
  std::u16string marker2, marker3;
  int autoTestId = -1, instanceId = -1, stepId = -1, finished = 0, saved = 0, passed = -1;
};

// Steps through every row; the last one read wins.
std::optional<Row> ReadLastRow(const std::string& where, SqlArgs args = {}) {
  // The condition is pasted into the SQL as it stands, so callers put numbers into it and pass
  // texts through args. A new column goes at the end of kRowColumns, or the column numbers below
  // shift.
  Statement st(ResultsDatabase(), Format("SELECT %s FROM Measurement WHERE %s", kRowColumns,
                                         where.c_str()));
  // A failed statement gives the same nullopt as a query without rows; the loaders then report
  // that there is no such measurement.
  if (!st.Prepared() || !st.Bind(args)) return std::nullopt;
  std::optional<Row> row;
  while (st.Step()) {
    Row r;
    r.id = st.ColumnInt(0);
    r.counter = st.ColumnInt(1);
    r.type = st.ColumnInt(2);
    r.op = st.ColumnWide(3);
    r.dateTime = st.ColumnWide(4);
    r.comment = st.ColumnWide(5);
    r.customerId = st.ColumnInt(6);
    r.marker2 = st.ColumnWide(7);
    r.marker3 = st.ColumnWide(8);
    r.autoTestId = st.ColumnInt(9);
    r.instanceId = st.ColumnInt(10);
    r.stepId = st.ColumnInt(11);
    r.finished = st.ColumnInt(12);
    r.saved = st.ColumnInt(13);
    // NULL means that no verdict was stored. It becomes -1 so that it stays distinct from a stored
    // 0.
    r.passed = st.IsNull(14) ? -1 : st.ColumnInt(14);
    row = std::move(r);
  }
  return row;
}

}  // namespace

// --- Construction -----------------------------------------------------------------------

SaveMeasurement::SaveMeasurement() = default;

// Texts are cut to their field limits on the way in, and the date text is parsed once here. The
// customer is kept as a plain pointer that this constructor does not own, so it must outlive the
// record unless HoldCustomer is used.
SaveMeasurement::SaveMeasurement(int measurementId, int counter, int type,
                                 std::u16string_view operatorName, std::u16string_view dateTime,
                                 Customer* customer, std::u16string_view comment,
                                 std::u16string_view marker2Text, std::u16string_view marker3Text)
    : comment_(CutText(comment, kMeasCommentMax)),
      measurementId_(measurementId),
      operator_(CutText(operatorName, kMeasOperatorMax)),
      type_(type),
      counter_(counter),
      marker2_(CutText(marker2Text, kMeasMarkerTextMax)),
      marker3_(CutText(marker3Text, kMeasMarkerTextMax)),
      dateTime_(ParseMeasurementDateTime(dateTime)),
      customer_(customer) {}

SaveMeasurement::SaveMeasurement(int measurementId, int counter, int type,
                                 std::u16string_view operatorName, std::u16string_view dateTime,
                                 Customer* customer, std::u16string_view comment,
                                 std::u16string_view marker2Text, std::u16string_view marker3Text,
                                 int autoTestId, int autoTestInstanceId, int autoStepId,
                                 int autoTestFinished, int autoTestSaved)
    : SaveMeasurement(measurementId, counter, type, operatorName, dateTime, customer, comment,
                      marker2Text, marker3Text) {
  // These are set in the body because a constructor that delegates to another one cannot
  // initialise members itself.
  autoTestId_ = autoTestId;
  autoTestInstanceId_ = autoTestInstanceId;
  autoStepId_ = autoStepId;
  autoTestFinished_ = autoTestFinished;
  autoTestSaved_ = autoTestSaved;
}

SaveMeasurement::~SaveMeasurement() {
  // A save operation that never reached EndSave: its transaction rolls back
  // with it, which the log must show, or the loss is silent.
  if (saving_) platform::DebugOutA("SaveMeasurement: a save was never ended and is rolled back\r\n");
}

// Copies the identity, texts and customer, but not the auto-test fields, the verdict, the result
// text or an open save. An open save belongs to one record and cannot be shared.
void SaveMeasurement::Assign(const SaveMeasurement& o) {
  if (&o == this) return;
  measurementId_ = o.measurementId_;
  operator_ = o.operator_;
  type_ = o.type_;
  counter_ = o.counter_;
  dateTime_ = o.dateTime_;
  comment_ = o.comment_;
  customer_ = o.customer_;
  // Copied together with the plain pointer: if the other record keeps its customer alive by
  // sharing it, this record must share it too, or customer_ would dangle once the other one is
  // gone.
  heldCustomer_ = o.heldCustomer_;
  marker2_ = o.marker2_;
  marker3_ = o.marker3_;
}

void SaveMeasurement::AssignWithAutoTest(const SaveMeasurement& o) {
  if (&o == this) return;
  Assign(o);
  autoTestId_ = o.autoTestId_;
  autoTestInstanceId_ = o.autoTestInstanceId_;
  autoStepId_ = o.autoStepId_;
  autoTestFinished_ = o.autoTestFinished_;
  autoTestSaved_ = o.autoTestSaved_;
}

void SaveMeasurement::SetComment(std::u16string_view comment) {
  comment_ = CutText(comment, kMeasCommentMax);
}

void SaveMeasurement::SetResultText(std::u16string_view text) {
  resultText_ = CutText(text, kMeasResultTextMax);
}

void SaveMeasurement::HoldCustomer(std::shared_ptr<Customer> customer) {
  // The plain pointer is taken before the move, because the moved-from shared pointer is empty
  // afterwards.
  customer_ = customer.get();
  heldCustomer_ = std::move(customer);
}

// --- Reads and writes of one record ------------------------------------------------------

int SaveMeasurement::GetTimeMeasured() const {
  int t = SelectInt(Format("SELECT TIME_MEASURED FROM Measurement WHERE Measurement_ID = %d",
                           measurementId_));
  // A missing row or value reads as -1, and a save without a time source stores 0; both are
  // reported as 1, so callers get at least 1.
  return t < 1 ? 1 : t;
}

// Writes straight to the row under measurementId_ and keeps no copy in the record, so the row has
// to be inserted first.
void SaveMeasurement::SetVistornCode(int code) {
  ExecNarrowSql(Format("UPDATE Measurement SET VISTORN_CODE = %d WHERE Measurement_ID = %d;",
                       code, measurementId_));
}

// --- Loaders -------------------------------------------------------------------------------

platform::SystemTime ParseMeasurementDateTime(std::u16string_view text) {
  // Fields are read at fixed positions and the separators are not checked. In a text whose time
  // part is "14:05:09", hour 14 comes from position 11, minute 5 from 14 and second 9 from 17. A
  // field that starts beyond the end of the text is 0, so a short or empty text gives zeros
  // instead of an error.
  auto field = [&](std::size_t from, std::size_t len) -> std::uint16_t {
    if (from >= text.size()) return 0;
    return static_cast<std::uint16_t>(platform::TextToInt(text.substr(from, len)));
  };
  platform::SystemTime t{};
  t.year = field(0, 4);
  t.month = field(5, 2);
  t.day = field(8, 2);
  t.hour = field(11, 2);
  t.minute = field(14, 2);
  t.second = field(17, 2);
  return t;
}

namespace {

// Going through the constructors applies the same cutting and date parsing to loaded rows as to
// new records. The row's verdict is not passed on here; a loader that needs it has to set it
// itself.
std::unique_ptr<SaveMeasurement> RecordOf(const Row& r, Customer* customer, bool withAutoTest) {
  if (withAutoTest)
    return std::make_unique<SaveMeasurement>(r.id, r.counter, r.type, r.op, r.dateTime, customer,
                                             r.comment, r.marker2, r.marker3, r.autoTestId,
                                             r.instanceId, r.stepId, r.finished, r.saved);
  return std::make_unique<SaveMeasurement>(r.id, r.counter, r.type, r.op, r.dateTime, customer,
                                           r.comment, r.marker2, r.marker3);
}

}  // namespace

std::unique_ptr<SaveMeasurement> LoadMeasurementById(int measurementId) {
  auto row = ReadLastRow(Format("Measurement_ID = %d", measurementId));
  if (!row) return nullptr;
  // The record gets the auto customer whichever customer the row belongs to. It is built with a
  // null customer first, and HoldCustomer then stores the pointer and the shared ownership
  // together.
  std::shared_ptr<Customer> autoCustomer = LoadAutoCustomer();
  auto rec = RecordOf(*row, nullptr, true);
  rec->HoldCustomer(std::move(autoCustomer));
  // The verdict is copied by hand because RecordOf leaves it out.
  rec->storedVerdict_ = row->passed;
  return rec;
}

std::unique_ptr<SaveMeasurement> LoadLastSavedMeasurement(Customer* customer) {
  // A save moves last_save to its new row, so this finds the customer's newest saved row,
  // auto-test steps included.
  auto row = ReadLastRow(Format("Customer_ID = %d AND last_save = 1", IdOf(customer)));
  if (!row) return nullptr;
  return RecordOf(*row, customer, true);
}

std::unique_ptr<SaveMeasurement> LoadLastRecalledMeasurement(Customer* customer, int instanceId,
                                                             int recallFilter) {
  // Stays empty for a filter that is neither 0, 1 nor the step filter, and also when no row is
  // marked. Both cases fall back to the last saved measurement below, so null means that the
  // customer has no such row either.
  std::optional<Row> row;
  if (recallFilter == 0 || recallFilter == 1) {
    row = ReadLastRow(Format("Customer_ID = %d AND last_recall = 1 AND %s", IdOf(customer),
                             kNavigationFilter));
  } else if (recallFilter == kRecallFilterSteps) {
    row = ReadLastRow(Format("Customer_ID = %d AND last_recall = 1 AND AUTO_TEST_ID_INSTANCE = "
                             "%d AND Measurement_Type != 49",
                             IdOf(customer), instanceId));
  }
  if (!row) return LoadLastSavedMeasurement(customer);
  return RecordOf(*row, customer, true);
}

namespace {

// Builds a temporary record from the row and copies it over m. A null customer falls back to the
// one m already has. Without the auto-test part, m keeps its earlier auto-test ids and flags.
void FillFrom(SaveMeasurement& m, const Row& r, Customer* customer, bool withAutoTest) {
  auto fresh = RecordOf(r, customer ? customer : m.GetCustomer(), withAutoTest);
  if (withAutoTest) {
    m.AssignWithAutoTest(*fresh);
  } else {
    m.Assign(*fresh);
  }
}

// The customer's navigable row whose counter is the aggregate (MAX/MIN) of
// the navigable counters matching `bound`.
std::optional<Row> NavigableRow(int customerId, const char* aggregate, const std::string& bound) {
  // The filter stands in both queries: inside, so that a step's counter cannot be the MAX or MIN,
  // and outside, so that a step sharing that counter is not returned. With no candidate the
  // aggregate is NULL, the comparison matches nothing and the result is nullopt.
  return ReadLastRow(Format("Customer_ID = %d AND %s AND Measurement_Counter = (SELECT %s("
                            "Measurement_Counter) FROM Measurement WHERE Customer_ID = %d AND %s%s)",
                            customerId, kNavigationFilter, aggregate, customerId,
                            kNavigationFilter, bound.c_str()));
}

}  // namespace

SaveMeasurement* SaveMeasurement::LoadById(int measurementId) {
  auto row = ReadLastRow(Format("Measurement_ID = %d", measurementId));
  if (!row) return nullptr;
  Customer* keep = customer_;
  // FillFrom overwrites heldCustomer_ with the temporary record's empty one. This second reference
  // keeps the customer alive until it is put back, so that a reload changes the measurement but
  // not whose record it is.
  auto keepHeld = heldCustomer_;
  FillFrom(*this, *row, keep, true);
  heldCustomer_ = keepHeld;
  customer_ = keep;
  return this;
}

SaveMeasurement* SaveMeasurement::LoadLast(Customer* customer) {
  // An empty bound lets the aggregate run over all of the customer's navigable rows.
  auto row = NavigableRow(IdOf(customer), "MAX", "");
  if (!row) return nullptr;
  FillFrom(*this, *row, customer, false);
  // FillFrom keeps the old customer when it is given null, so the argument is stored again here,
  // null included.
  customer_ = customer;
  return this;
}

SaveMeasurement* SaveMeasurement::LoadFirst(Customer* customer) {
  auto row = NavigableRow(IdOf(customer), "MIN", "");
  if (!row) return nullptr;
  FillFrom(*this, *row, customer, false);
  customer_ = customer;
  return this;
}

SaveMeasurement* SaveMeasurement::LoadPrevious(Customer* customer) {
  // The bound is added inside the subquery and brings its own leading AND. With counters 3, 5 and
  // 9 and the record at 5, the largest counter below 5 is 3.
  auto row = NavigableRow(IdOf(customer), "MAX", Format(" AND Measurement_Counter < %d", counter_));
  // Going back from the first measurement wraps round to the last: from 3 in the list 3, 5, 9 the
  // result is 9. Null therefore means that the customer has no navigable row.
  if (!row) return LoadLast(customer);
  FillFrom(*this, *row, customer, false);
  customer_ = customer;
  return this;
}

SaveMeasurement* SaveMeasurement::LoadNext(Customer* customer) {
  auto row = NavigableRow(IdOf(customer), "MIN", Format(" AND Measurement_Counter > %d", counter_));
  // The mirror case of LoadPrevious: going on from 9 in the list 3, 5, 9 wraps round to 3.
  if (!row) return LoadFirst(customer);
  FillFrom(*this, *row, customer, false);
  customer_ = customer;
  return this;
}

// Does not wrap round as LoadNext does, so at the last measurement this is false although LoadNext
// would still load one. A failed query reads as -1 and gives false as well.
bool SaveMeasurement::HasNext(const Customer* customer) const {
  return SelectInt(Format("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = %d AND %s AND "
                          "Measurement_Counter > %d",
                          IdOf(customer), kNavigationFilter, counter_)) > 0;
}

bool SaveMeasurement::HasPrevious(const Customer* customer) const {
  return SelectInt(Format("SELECT COUNT(*) FROM Measurement WHERE Customer_ID = %d AND %s AND "
                          "Measurement_Counter < %d",
                          IdOf(customer), kNavigationFilter, counter_)) > 0;
}

namespace {

// A move of last_recall to one measurement of a customer's list.
struct RecallMark {
  int customerId;
  int counter;
  int instanceId;
  int recallFilter;
};

// Lists 0 and 1 are the customer's single measurements and instances; list 2
// the steps of one instance. A mark replaces the mark before it only within
// the same rows.
bool SameRecallScope(const RecallMark& a, const RecallMark& b) {
  const bool aSteps = a.recallFilter == kRecallFilterSteps;
  const bool bSteps = b.recallFilter == kRecallFilterSteps;
  // The instance is compared for step lists alone. Two marks in the main list share a scope even
  // if their instance ids differ, because StoreRecallMark does not use the id there.
  return a.customerId == b.customerId && aSteps == bSteps && (!aSteps || a.instanceId == b.instanceId);
}

void StoreRecallMark(const RecallMark& mark) {
  const int id = mark.customerId;
  // Both writes or neither: the list must never be left with no row marked.
  store::JoinedTransaction turn;
  // In both branches the old mark is cleared before the new one is set, and the clearing covers
  // one list. Moving the mark in the main list thus leaves the marked step inside an instance as
  // it was, and the other way round.
  if (mark.recallFilter == 0 || mark.recallFilter == 1) {
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE last_recall = 1 AND "
                         "Customer_ID = %d AND (AUTO_TEST_ID_INSTANCE = -1 OR  "
                         "AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = %d)",
                         id, kAutoTestInstanceType));
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE Customer_ID = %d AND "
                         "Measurement_Counter = %d AND(AUTO_TEST_ID_INSTANCE = -1 OR  "
                         "AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = %d)",
                         id, mark.counter, kAutoTestInstanceType));
  } else if (mark.recallFilter == kRecallFilterSteps) {
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE last_recall = 1 AND "
                         "Customer_ID = %d AND AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type "
                         "!= %d",
                         id, mark.instanceId, kAutoTestInstanceType));
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE Customer_ID = %d AND "
                         "Measurement_Counter = %d AND AUTO_TEST_ID_INSTANCE = %d AND "
                         "Measurement_Type != %d",
                         id, mark.counter, mark.instanceId, kAutoTestInstanceType));
  }
  turn.Commit();
}

// The recall-mark writer: a thread of its own, started with the first mark
// handed to it. It never ends: the program ends with its process, a test
// with its main.
struct RecallMarkWriter {
  // Held for short list and flag changes, not during database work, so a page that hands over a
  // mark does not wait for the storage.
  std::mutex mutex;                  // guards the three fields below
  std::condition_variable changed;   // a mark handed over, or marks stored
  std::vector<RecallMark> waiting;   // in the order handed over
  bool storing = false;              // the writer has taken (or waits for) its turn
  bool started = false;
};

RecallMarkWriter& MarkWriter() {
  static auto* writer = new RecallMarkWriter;  // its thread outlives static destruction
  return *writer;
}

// Only a thread that holds the transaction turn takes the waiting marks: a
// mark the writer took is then never stored after a write that another
// thread's transaction made later.
std::vector<RecallMark> TakeWaitingMarks(RecallMarkWriter& w) {
  std::lock_guard<std::mutex> lock(w.mutex);
  // The exchange empties the list in the same locked step that reads it, so a mark is handed to
  // one thread and not stored twice.
  return std::exchange(w.waiting, {});
}

std::mutex g_marksTakenHookMutex;  // guards the hook below
std::function<void()> g_marksTakenHook;

void RunMarksTakenHook() {
  // The hook is copied under the lock and called outside it, so it may replace itself through
  // SetRecallMarksTakenHook without a deadlock.
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_marksTakenHookMutex);
    hook = g_marksTakenHook;
  }
  if (hook) hook();
}

// Runs in rounds: wait for marks, wait for the transaction turn, take and store what has gathered
// by then, commit, and report. The queue's lock is free during the wait for the turn, so more
// marks can arrive and go in with the same commit.
void WriteRecallMarks() {
  RecallMarkWriter& w = MarkWriter();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.changed.wait(lock, [&] { return !w.waiting.empty(); });
      // Set under the same lock that saw the marks. FinishRecallMarks would otherwise find an
      // empty list and return while the marks are taken but not yet committed.
      w.storing = true;
    }
    {
      store::Transaction turn;
      const std::vector<RecallMark> marks = TakeWaitingMarks(w);
      RunMarksTakenHook();
      for (const RecallMark& mark : marks) StoreRecallMark(mark);
      turn.Commit();
    }
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      // Cleared after the transaction's block has closed, so whoever waits for this flag continues
      // when the writer's turn is over.
      w.storing = false;
    }
    w.changed.notify_all();
  }
}

// Stores the waiting marks on this thread, in its open transaction, or when
// no writer thread could be started.
void FinishRecallMarksHere(RecallMarkWriter& w) {
  for (const RecallMark& mark : TakeWaitingMarks(w)) StoreRecallMark(mark);
  w.changed.notify_all();
}

}  // namespace

void MarkRecalledByCounter(const Customer& customer, int counter, int instanceId,
                           int recallFilter) {
  // Writes on the calling thread before returning, without the queue.
  StoreRecallMark({customer.GetId(), counter, instanceId, recallFilter});
}

void MarkRecalledByCounterLater(const Customer& customer, int counter, int instanceId,
                                int recallFilter) {
  // StoreRecallMark would do nothing for other filters, so such a mark is dropped before it can
  // take a place in the queue.
  if (recallFilter != 0 && recallFilter != 1 && recallFilter != kRecallFilterSteps) return;
  const RecallMark mark{customer.GetId(), counter, instanceId, recallFilter};
  RecallMarkWriter& w = MarkWriter();
  // The writer cannot get its turn while this thread has a transaction open, so the mark goes into
  // that transaction and is committed or rolled back with it.
  if (store::TransactionOpenOnThisThread()) {
    // The marks waiting are older than this one.
    FinishRecallMarksHere(w);
    StoreRecallMark(mark);
    return;
  }
  bool writerRuns = true;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Fast scrolling replaces the waiting mark instead of adding to the queue: counters 4, 5 and 6
    // tapped in one list before the writer's turn leave just 6 to store. The comparison stops at
    // the newest entry, so marks of different lists keep their order.
    if (!w.waiting.empty() && SameRecallScope(w.waiting.back(), mark)) {
      w.waiting.back() = mark;
    } else {
      w.waiting.push_back(mark);
    }
    if (!w.started) {
      // Started under the lock, so two callers cannot both start a writer. If it fails, started
      // stays false and the next mark tries again.
      try {
        std::thread(WriteRecallMarks).detach();
        w.started = true;
      } catch (const std::system_error&) {
        writerRuns = false;  // no thread to be had: stored here
      }
    }
  }
  w.changed.notify_all();
  if (!writerRuns) FinishRecallMarksHere(w);
}

void SetRecallMarksTakenHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_marksTakenHookMutex);
  g_marksTakenHook = std::move(hook);
}

void FinishRecallMarks() {
  RecallMarkWriter& w = MarkWriter();
  // With this thread's transaction open the writer would wait for its turn.
  if (store::TransactionOpenOnThisThread()) return FinishRecallMarksHere(w);
  std::unique_lock<std::mutex> lock(w.mutex);
  // Both conditions are needed: an empty list alone may mean that the writer has taken the marks
  // and is still storing them.
  w.changed.wait(lock, [&] { return w.waiting.empty() && !w.storing; });
}

// --- Deleting ------------------------------------------------------------------------------

bool SaveMeasurement::Delete() {
  int cid = IdOf(customer_);
  // The last_save mark has to be handed on if this row holds it, or the customer would be left
  // without a last saved measurement.
  if (SelectInt(Format("SELECT COUNT(*) FROM Measurement WHERE last_save = 1 AND "
                       "Measurement_ID =%d",
                       measurementId_)) > 0) {
    // The heir is the customer's next lower Measurement_ID. With ids 10, 12 and 15, deleting 15
    // hands the mark to 12.
    int target = SelectInt(Format("SELECT Measurement_ID FROM Measurement WHERE Measurement_ID = "
                                  "(SELECT max(Measurement_ID) FROM Measurement WHERE "
                                  "Measurement_ID < %d AND Customer_ID = %d)",
                                  measurementId_, cid));
    // Nothing lower exists, so the lowest of the remaining ids takes over: deleting 10 from 10, 12
    // and 15 gives 12. If this is -1 too, the customer has no other row and no mark is passed on.
    if (target == -1)
      target = SelectInt(Format("SELECT min(Measurement_ID) FROM Measurement WHERE Customer_ID = "
                                "%d AND Measurement_ID != %d",
                                cid, measurementId_));
    if (target != -1) {
      ExecNarrowSql(Format("UPDATE Measurement SET last_save = 1 WHERE Measurement_ID = %d", target));
      ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE Measurement_ID = %d", target));
    }
  }
  // Read before the DELETE, because the number cannot be looked up once the row is gone.
  int storedCounter = SelectInt(Format(
      "SELECT Measurement_Counter FROM Measurement WHERE Measurement_ID = %d", measurementId_));
  ExecNarrowSql(Format("DELETE FROM Measurement WHERE Measurement_ID = %d", measurementId_));
  // Lowering the next number after any delete would hand out a number that
  // is still stored; only giving back the last number handed out is safe.
  int next = GetIntSetting(kStoredCountSettingId)->GetValue();
  // If the next number is 8, deleting number 7 sets it back to 7, while deleting number 5 leaves
  // it at 8. Rows without a number of their own hold -1 and do not touch it.
  if (storedCounter != -1 && storedCounter == next - 1)
    UpdateIntSetting(Setting(kStoredCountSettingId, next - 1));
  return true;
}

// --- Saving ----------------------------------------------------------------------------------

bool SaveMeasurement::Save(Customer* customer) {
  // On true, the transaction in saving_ stays open: the caller adds its result row and blobs and
  // must then call EndSave, which commits the lot. On false, no transaction is left open and
  // GetCustomer still returns this customer.
  customer_ = customer;
  // Drops a save that was begun on this record and not ended, which rolls it back before a new one
  // starts.
  saving_.reset();
  outcome_ = SaveOutcome::kFailed;
  if (!customer_) return false;
  bool replace = false;
  // Measurements of the built-in customer get counter -1. They take no number, so they need
  // neither the gate nor the check for a number in use.
  if (customer_->GetId() == kAutoCustomerId) {
    counter_ = -1;
    saving_ = std::make_unique<store::Transaction>();
  } else {
    // Held from the choice of the number until it has been advanced, so that two saves cannot pick
    // the same one. The gate is taken before the transaction; taking them in the other order
    // elsewhere could deadlock.
    std::lock_guard<save_internal::ClockGate> lock(save_internal::CounterGate());
    // The warnings and the beeps wait on the clock: they come before the
    // transaction opens, which holds the connection's one transaction turn.
    const save_internal::CounterChoice choice = save_internal::ChooseMeasCounter(*customer_);
    // A number already in use is reused by deleting the old measurement. This applies up to 998; a
    // choice of 999 is refused below, so nothing may be deleted for it.
    replace = choice.next <= kLastAcceptedCounter && CounterExists(choice.next);
    if (replace) {
      SaveShell shell = Shell();
      // Three warning sounds, each followed by a 100 ms pause, delay the save by at least 0.3 s.
      for (int i = 0; i < 3; ++i) {
        Call(shell.playDisabledSound);
        platform::Sleep(100);
      }
    }
    saving_ = std::make_unique<store::Transaction>();
    // Runs inside the transaction, so that a save that fails later rolls the number back too and
    // leaves no gap.
    save_internal::AdvanceMeasCounter(*customer_, choice);
    counter_ = choice.next;
    if (SaveBroken()) {
      saving_.reset();
      return false;
    }
    if (counter_ > kLastAcceptedCounter) {
      // Refused by the rule, after text 411: the number still advances, so
      // that every further attempt is refused too until it is lowered.
      saving_->CommitWhole();
      saving_.reset();
      outcome_ = SaveOutcome::kRefused;
      return false;
    }
  }
  // Comes after the transaction has opened, so the old measurement returns if the new row cannot
  // be inserted.
  if (replace) DeleteSameCounterMeasurement(*this, *customer_, counter_);
  if (!InsertMeasurementRow() || SaveBroken()) {
    // Nothing of the save is kept: neither the number nor the replacement.
    saving_.reset();
    // InsertMeasurementRow sets kRefused itself when the customer has no marker number left; that
    // reason must not be overwritten by kFailed.
    if (outcome_ != SaveOutcome::kRefused) outcome_ = SaveOutcome::kFailed;
    return false;
  }
  return true;
}

// False when no save is open. Callers ask this before writing on, because later writes could
// otherwise be stored without the Measurement row they belong to.
bool SaveMeasurement::SaveBroken() const { return saving_ && !saving_->Intact(); }

SaveMeasurement::SaveOutcome SaveMeasurement::EndSave() {
  // Without an open save nothing is done and the earlier outcome is returned, so a second call or
  // a call after a failed Save does no harm.
  if (saving_) {
    const bool whole = saving_->CommitWhole();
    saving_.reset();
    // Both are needed for kStored: the whole transaction committed, and a row id that
    // InsertMeasurementRow has set.
    outcome_ = whole && measurementId_ != 0 ? SaveOutcome::kStored : SaveOutcome::kFailed;
    if (outcome_ == SaveOutcome::kFailed) measurementId_ = 0;  // rolled back: no such row
    if (outcome_ == SaveOutcome::kStored) FlushFlashDisk();
  }
  return outcome_;
}

bool SaveMeasurement::InsertMeasurementRow() {
  if (!customer_) return false;
  const Customer& c = *customer_;
  auto op = CurrentOperator();
  // The shared pointer in op keeps the operator record alive while its name is copied, even if the
  // UI thread replaces the current operator. Without an operator the name is empty.
  operator_ = CutText(op ? op->GetName() : u"", kMeasOperatorMax);

  platform::SystemTime now = platform::GetLocalTime();
  std::string dateTime = Format("%04d.%02d.%02d %02d:%02d:%02d ", now.year, now.month, now.day,
                                now.hour, now.minute, now.second);
  // Parsed back from the text that goes into the row, so the record and the row hold the same
  // time, to the second.
  dateTime_ = ParseMeasurementDateTime(platform::AnsiToWide(dateTime));
  std::u16string folder =
      platform::FormatW(u"%s_%02d%02d%02d%02d%02d_48217", c.GetName().c_str(), now.day, now.month,
                        now.year - 2000, now.hour, now.minute);

  // The row and the marks that point at it go in as one commit: a save cut
  // short leaves all of them or none, and the file is synced once, not once
  // per statement.
  store::JoinedTransaction transaction;
  // Cleared before the insert, so that the new row is the one row of this customer with last_save
  // = 1.
  ExecNarrowSql(Format("UPDATE Measurement SET last_save = 0 WHERE last_save = 1 AND "
                       "Customer_ID = %d",
                       c.GetId()));
  // During an auto-test run the new row starts unmarked, so a step does not take the mark from the
  // list the user last looked at.
  int lastRecall = AutoRunMode ? 0 : 1;

  std::u16string level2 = c.GetLevel2Text();
  // The number is needed before the insert, since it is stored in the row, and it is worked out
  // from the rows already there.
  int marker = ::GetMarker2Id(level2, c.GetId());
  marker2Id_ = marker;
  // All marker numbers of this customer are used up. Save rolls its transaction back on this
  // false, so the clearing of last_save above is undone with it.
  if (marker == -1) {
    transaction.Commit();
    outcome_ = SaveOutcome::kRefused;
    Call(Shell().showWarning, std::u16string_view(FormatTextArgument(GetText(407), LevelCaption(1))));
    return false;
  }
  marker2_ = CutText(level2, kMeasMarkerTextMax);
  marker3_ = CutText(c.GetLevel3Text(), kMeasMarkerTextMax);
  SaveShell shell = Shell();
  // Without an installed time source 0 is stored, which GetTimeMeasured later reports as 1.
  int timeMeasured = shell.timeMeasured ? shell.timeMeasured() : 0;

  // The twelve bound values follow the column list, leaving out the NULL for the id and the 1 for
  // last_save, which stand in the SQL. The level texts go in uncut, unlike the record's own
  // copies: GetMarker2Id compares the full text with Marker_2_Text, and a cut one would not be
  // found again.
  int id = InsertRow(
      "INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, "
      "Operator_name, DateTime, Customer_ID, last_save, last_recall, Comment, Marker_2_Text, "
      "Marker_3_Text, TIME_MEASURED, MEAS_PASSED, MARKER_2_ID) "
      "VALUES(NULL, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
      {counter_, type_, operator_, dateTime, c.GetId(), lastRecall, c.GetCommentText(), level2,
       c.GetLevel3Text(), timeMeasured, measPassed_, marker});

  // Colons and slashes can come from the customer's name and would not work in a folder name, so
  // they become underscores.
  for (char16_t& ch : folder)
    if (ch == u':' || ch == u'/') ch = u'_';
  ExecNarrowSql(Format("UPDATE Measurement SET FOLDER_NAME = ? WHERE Customer_ID = %d", c.GetId()),
                {folder});
  // The built-in customer only holds the steps of open runs: it never
  // becomes the recall customer (filing the run moves the mark instead).
  if (c.GetId() != kAutoCustomerId) {
    ExecNarrowSql("UPDATE Customer SET last_recall = 0 WHERE last_recall = 1");
    ExecNarrowSql(Format("UPDATE Customer SET last_recall = 1 WHERE Customer_ID = %d", c.GetId()));
  }

  // A step of a running auto test leaves the main list's mark alone; a single measurement or the
  // instance's own row takes it.
  if (id != 0 && (!AutoRunMode || type_ == kAutoTestInstanceType)) {
    // May clear the new row's mark as well, which is why the row is marked again afterwards by its
    // id. Rows of customer -1 are included, so that no mark stays behind there.
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE last_recall = 1 AND "
                         "(Customer_ID = %d OR Customer_ID = -1) AND (AUTO_TEST_ID_INSTANCE == -1 "
                         "OR   (AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = %d)) ",
                         c.GetId(), kAutoTestInstanceType));
    ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE Measurement_ID = %d", id));
  }
  transaction.Commit();
  platform::Sleep(2);
  if (id == 0) return false;
  // Set when the row is in; the result row, the blobs and the later updates find the measurement
  // by this id.
  measurementId_ = id;
  return true;
}

// The table name goes into the SQL as text, so it must be a name from the program itself. Save has
// to succeed first, as the row refers to measurementId_. Returns the result row's id, or 0 when
// nothing was inserted.
int SaveMeasurement::InsertResultRow(const char* table) {
  return InsertRow(Format("INSERT INTO %s (ID,Measurement_ID) VALUES(NULL,%d)", table, measurementId_));
}

bool SaveMeasurement::LinkToAutoTest(int t, int i, int s) {
  // Files this measurement as the result of one step. If the step was measured before in the same
  // instance, the new row takes over the old row's comment and the old row is deleted, so a
  // repeated step has one result.
  platform::DebugOutA(
      Format("autoTestId: %d,  autoTestInstanceId: %d,  AutoStepId: %d\n", t, i, s));
  // Has to be read before the DELETE below, which removes the row that holds it. It stays empty
  // when the step had no earlier result.
  std::u16string kept;
  {
    Statement st(ResultsDatabase(),
                 Format("SELECT Comment FROM Measurement WHERE AUTO_TEST_ID = %d AND "
                        "AUTO_TEST_ID_INSTANCE = %d AND AUTO_STEP_ID = %d AND Measurement_ID != %d;",
                        t, i, s, measurementId_));
    while (st.NextRowWithText()) kept = st.ColumnWide(0);
  }
  // Excludes the record's own row, so calling this again with the same ids does not delete the
  // measurement itself.
  ExecNarrowSql(Format("DELETE FROM Measurement WHERE AUTO_TEST_ID = %d AND AUTO_TEST_ID_INSTANCE "
                       "= %d AND AUTO_STEP_ID = %d AND Measurement_ID != %d",
                       t, i, s, measurementId_));
  autoTestId_ = t;
  autoTestInstanceId_ = i;
  autoStepId_ = s;
  ExecNarrowSql(Format("UPDATE Measurement SET AUTO_TEST_ID = %d, AUTO_TEST_ID_INSTANCE = %d, "
                       "AUTO_STEP_ID = %d WHERE Measurement_ID = %d",
                       t, i, s, measurementId_));
  // Written even when empty, so the row's comment is then the step's and no longer the customer
  // comment that the insert put there.
  ExecNarrowSql(Format("UPDATE Measurement SET Comment = ? WHERE Measurement_ID = %d", measurementId_),
                {kept});
  std::string header;
  {
    Statement st(ResultsDatabase(),
                 Format("SELECT SAFETY_HEADER FROM Measurement  WHERE Measurement_ID = %d ",
                        measurementId_));
    while (st.Step()) header = st.ColumnBlob(0);
  }
  // A longer blob is cut to the header's size, while a shorter or missing one is left alone: the
  // comment is placed inside a full header and nowhere else.
  if (header.size() > kSafetyHeaderSize) header.resize(kSafetyHeaderSize);
  if (header.size() == kSafetyHeaderSize) {
    // The header carries a comment of its own, so it is changed along with the Comment column to
    // keep the two the same.
    PutHeaderComment(header, kept);
    ExecNarrowSql("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                  {SqlArg::Blob(header.data(), header.size()), measurementId_});
  }
  int cid = IdOf(customer_);
  // Leaves two marks in the instance: its own row for the main list and this step for the step
  // list. The old marks go first, since this statement would remove the new ones too.
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "last_recall = 1 AND Customer_ID = %d",
                       autoTestInstanceId_, cid));
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_Type = %d",
                       autoTestInstanceId_, kAutoTestInstanceType));
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_ID = %d",
                       autoTestInstanceId_, measurementId_));
  return true;
}

bool SaveMeasurement::SetAutoTestFinished(int flag) {
  // Needs a record that is linked to an instance: with an instance id of -1 the update would reach
  // every stand-alone measurement.
  autoTestFinished_ = flag;
  ExecNarrowSql(Format("UPDATE Measurement SET AUTO_TEST_FINISHED = %d WHERE AUTO_TEST_ID_INSTANCE "
                       "= %d",
                       flag, autoTestInstanceId_));
  // Clears the customer's mark among single measurements and instances, then gives it to this
  // instance's own row. Marks on steps belong to another list and stay.
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE last_recall = 1 AND "
                       "((AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = %d) OR "
                       "AUTO_TEST_ID_INSTANCE = -1) AND Customer_ID = %d",
                       kAutoTestInstanceType, IdOf(customer_)));
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_Type = %d",
                       autoTestInstanceId_, kAutoTestInstanceType));
  return true;
}

bool SaveMeasurement::SetAutoTestSaved(int flag) {
  autoTestSaved_ = flag;
  // Sets the flag on all rows of the instance, steps included, so it can be read from any of them.
  ExecNarrowSql(Format("UPDATE Measurement SET AUTO_TEST_SAVED = %d WHERE AUTO_TEST_ID_INSTANCE = %d",
                       flag, autoTestInstanceId_));
  return true;
}

// Runs after the Measurement row is in, because counter_, marker2Id_ and operator_ get their
// values during the save. A missing customer gives empty texts and id 0.
SafetyHeaderFields SaveMeasurement::GatherSafetyHeaderFields(int functionCode) const {
  SafetyHeaderFields f;
  const Customer* c = customer_;
  f.barcodeCustomer = c && GetCustomerBar(c->GetId()) == 1;
  f.functionCode = functionCode;
  f.counter = counter_;
  const auto source = save_internal::TesterIdentitySource();
  // The identity comes from the tester information page if it has installed a source and that
  // source returns a value; otherwise the stored settings are read.
  if (const std::optional<TesterIdentityFields> identity = source ? source() : std::nullopt) {
    f.testerIdentity = identity->serial;
    f.firmwareText = identity->firmware;
    f.testerDay = identity->day;
    f.testerMonth = identity->month;
    f.testerYear = identity->year;
  } else {
    auto text = [](int id) {
      auto s = GetStringSetting(id);
      // The setting's text can be null, and building a string from a null pointer is not allowed.
      return std::u16string(s->GetText() ? s->GetText() : u"");
    };
    f.testerIdentity = text(70);
    f.firmwareText = text(71);
    f.testerDay = GetIntSetting(74)->GetValue();
    f.testerMonth = GetIntSetting(75)->GetValue();
    f.testerYear = GetIntSetting(76)->GetValue();
  }
  // During a run the record's own comment is used; otherwise it is the customer's comment, the one
  // that the insert stored in the row.
  f.comment = AutoRunMode ? comment_ : (c ? c->GetCommentText() : u"");
  f.time = platform::GetLocalTime();
  f.customerId = c ? c->GetId() : 0;
  f.customerName = c ? c->GetName() : u"";
  f.marker2Id = marker2Id_;
  f.level2Text = c ? c->GetLevel2Text() : u"";
  f.level3Text = c ? c->GetLevel3Text() : u"";
  // An empty level 3 has no department to look up, so the field keeps its default; a name that is
  // not in the table gives -1.
  if (!f.level3Text.empty())
    f.departmentId = SelectInt("SELECT Department_ID FROM Department WHERE Department_name = ?",
                               {f.level3Text});
  f.operatorName = operator_;
  return f;
}

bool SaveMeasurement::WriteSafetyHeader(int functionCode) {
  // The code is stored in its own column as well as in the header. The result below speaks for the
  // header alone.
  SetVistornCode(functionCode);
  SafetyHeader h = BuildSafetyHeader(GatherSafetyHeaderFields(functionCode));
  return ExecChanges("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                     {SqlArg::Blob(h.data(), h.size()), measurementId_}) > 0;
}

bool SaveMeasurement::StoreMeasurementHex(const MeasurementHex& hex) {
  // A row that does not exist changes nothing and gives false, so the caller learns that the blob
  // was not stored.
  return ExecChanges("UPDATE Measurement SET MEASUREMENT_HEX = ? WHERE Measurement_ID = ?",
                     {SqlArg::Blob(hex.data(), hex.size()), measurementId_}) > 0;
}

bool SaveMeasurement::StoreSafetyHeader(const SafetyHeader& header) {
  // Stores a header that is already complete; unlike WriteSafetyHeader it does not touch
  // VISTORN_CODE.
  return ExecChanges("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                     {SqlArg::Blob(header.data(), header.size()), measurementId_}) > 0;
}

// Takes a blob of any length, for records whose data does not have the fixed size of
// MeasurementHex.
bool SaveMeasurement::StoreMeasurementHex(const std::uint8_t* bytes, std::size_t size) {
  return ExecChanges("UPDATE Measurement SET MEASUREMENT_HEX = ? WHERE Measurement_ID = ?",
                     {SqlArg::Blob(bytes, size), measurementId_}) > 0;
}

// --- Marker numbers, names, texts --------------------------------------------------------------

int GetMarker2Id(std::u16string_view text, int customerId) {
  // Equal texts of one customer share a number. An empty text gets 0, a known text its stored
  // number, and a new text the highest number plus one.
  if (text.empty()) return 0;
  int n = SelectInt(Format("SELECT MARKER_2_ID FROM Measurement WHERE Marker_2_Text = ? AND "
                           "Customer_ID = %d",
                           customerId),
                    {text});
  if (n != -1) return n;
  int max = SelectInt(Format("SELECT MAX(MARKER_2_ID) FROM Measurement WHERE Customer_ID = %d",
                             customerId));
  // No row has a number yet, so counting starts at 1. Rows with an empty text hold 0, and the
  // first real text after them gets 1 too.
  if (max == -1) return 1;
  // Numbers end at 250: a highest number of 249 still gives 250, while 250 gives -1, on which the
  // save is refused.
  if (max >= 250) return -1;
  return max + 1;
}

void TrimSpaces(std::u16string& text) {
  // Removes plain spaces and leaves tabs or other blanks. In "  ab c " the first other character
  // is at 2 and the last at 5, so 4 characters remain: "ab c". A text of spaces alone becomes
  // empty.
  std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    text.clear();
    return;
  }
  std::size_t last = text.find_last_not_of(u' ');
  text = text.substr(first, last - first + 1);
}

// Puts the argument in place of the first %s or %S, as plain text: a percent sign inside the
// argument is not interpreted. "No %s, %s" with "A" gives "No A, %s".
std::u16string FormatTextArgument(std::u16string_view text, std::u16string_view argument) {
  std::u16string out;
  bool done = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length check comes before the look at the next character, so a percent sign at the very
    // end is copied as it is.
    if (!done && text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u's' || text[i + 1] == u'S')) {
      out.append(argument);
      ++i;
      done = true;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// SaveMeasurement: the stored measurement (one row of the table Measurement)
// and the base of the fourteen result records; its loaders and the recall
// navigation over one customer's measurements; the save thread with the
// measurement counter; the marker numbers of level-2 texts.
//
// Threads. A record is used by one thread at a time: a page builds it and
// hands it, inside a SaveJob, to the save thread, which owns and destroys it.
// Loaders, navigation and Delete run on the UI thread. All database work goes
// through the one serialized connection and is safe from any thread. Saves
// are serialised: one save's record operation (number, rows, columns, blobs)
// ends before the next one's begins, and the counter is taken and advanced
// under a lock of its own, so overlapping saves get consecutive numbers.
//
// Measurement numbers. SettingID 81 holds the number the next measurement
// gets; automatic numbering never lands on a number the customer already
// holds (GetAndUpdateMeasCounter), and a delete lowers SettingID 81 only when
// it removed the last number given out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "store/blobs.h"

class Customer;
class Statement;
namespace store {
class Transaction;
}

constexpr int kAutoTestInstanceType = 49;
constexpr int kStoredCountSettingId = 81;
// RecallFilter: 0 or 1 visit stand-alone measurements and auto-test instance
// rows; 2 the step measurements of one instance.
constexpr int kRecallFilterSteps = 2;

// Capacities in characters, without the terminator.
constexpr std::size_t kMeasCommentMax = 35;
constexpr std::size_t kMeasOperatorMax = 25;
constexpr std::size_t kMeasMarkerTextMax = 55;
constexpr std::size_t kMeasResultTextMax = 31;

class SaveMeasurement {
 public:
  SaveMeasurement();
  // From stored row values; the date and time are parsed from the DateTime
  // text. The record refers to `customer` without owning it.
  SaveMeasurement(int measurementId, int counter, int type, std::u16string_view operatorName,
                  std::u16string_view dateTime, Customer* customer, std::u16string_view comment,
                  std::u16string_view marker2Text, std::u16string_view marker3Text);
  SaveMeasurement(int measurementId, int counter, int type, std::u16string_view operatorName,
                  std::u16string_view dateTime, Customer* customer, std::u16string_view comment,
                  std::u16string_view marker2Text, std::u16string_view marker3Text,
                  int autoTestId, int autoTestInstanceId, int autoStepId, int autoTestFinished,
                  int autoTestSaved);
  virtual ~SaveMeasurement();
  SaveMeasurement(const SaveMeasurement&) = delete;
  SaveMeasurement& operator=(const SaveMeasurement&) = delete;

  // Copies id, operator, type, counter, date and time, comment, customer and
  // both marker texts (and, with auto test, the five auto-test members).
  void Assign(const SaveMeasurement& other);
  void AssignWithAutoTest(const SaveMeasurement& other);

  // --- Virtual operations, in slot order ---
  // Deletes the stored row (its result row follows by cascade), moves its
  // last_save mark and lowers SettingID 81 when this was the last number
  // given out. Always true.
  virtual bool Delete();
  // Inserts the Measurement row for the record's customer; false when no
  // marker number is left (text 407 shown) or nothing was inserted.
  virtual bool InsertMeasurementRow();
  // Ties the stored row to an auto-test step, replacing the step's earlier
  // measurement and keeping its comment (column and header bytes 91-150).
  virtual bool LinkToAutoTest(int testId, int instanceId, int stepId);
  virtual bool SetAutoTestFinished(int flag);
  virtual bool SetAutoTestSaved(int flag);

  // --- Accessors (no database access) ---
  int GetId() const { return measurementId_; }
  int GetCounter() const { return counter_; }
  int GetType() const { return type_; }
  void SetType(int type) { type_ = type; }
  const std::u16string& GetOperatorName() const { return operator_; }
  const std::u16string& GetComment() const { return comment_; }
  void SetComment(std::u16string_view comment);
  const std::u16string& GetMarker2Text() const { return marker2_; }
  const std::u16string& GetMarker3Text() const { return marker3_; }
  platform::SystemTime GetDateTime() const { return dateTime_; }
  const std::u16string& GetResultText() const { return resultText_; }
  void SetResultText(std::u16string_view text);  // cut to 31
  int GetMeasPassed() const { return measPassed_; }
  void SetOutcome(int verdict) { measPassed_ = verdict; }
  int GetStoredMeasPassed() const { return storedVerdict_; }
  int GetMarker2Id() const { return marker2Id_; }
  int GetAutoTestId() const { return autoTestId_; }
  void SetAutoTestId(int id) { autoTestId_ = id; }
  int GetAutoTestInstanceId() const { return autoTestInstanceId_; }
  void SetAutoTestInstanceId(int id) { autoTestInstanceId_ = id; }
  int GetAutoStepId() const { return autoStepId_; }
  void SetAutoStepId(int id) { autoStepId_ = id; }
  int GetAutoTestFinishedFlag() const { return autoTestFinished_; }
  void SetAutoTestFinishedFlag(int flag) { autoTestFinished_ = flag; }
  int GetAutoTestSavedFlag() const { return autoTestSaved_; }
  void SetAutoTestSavedFlag(int flag) { autoTestSaved_ = flag; }

  Customer* GetCustomer() const { return customer_; }
  // Refers to a customer owned elsewhere.
  void SetCustomer(Customer* customer) { customer_ = customer; }
  // Refers to a customer and keeps it alive with the record: the way a page
  // hands its customer to the save thread.
  void HoldCustomer(std::shared_ptr<Customer> customer);

  // --- Database reads and writes of one record ---
  // TIME_MEASURED of the row; 1 when missing or below 1.
  int GetTimeMeasured() const;
  void SetVistornCode(int code);
  // Whether the record's customer holds a measurement with this number.
  bool CounterExists(int counter) const;

  // Filling loaders: the record, or null with the record unchanged.
  SaveMeasurement* LoadById(int measurementId);
  SaveMeasurement* LoadLast(Customer* customer);
  SaveMeasurement* LoadFirst(Customer* customer);
  // Wrap around to LoadLast / LoadFirst at the ends.
  SaveMeasurement* LoadPrevious(Customer* customer);
  SaveMeasurement* LoadNext(Customer* customer);
  bool HasNext(const Customer* customer) const;
  bool HasPrevious(const Customer* customer) const;

  // --- Saving (the steps every record's save operation takes) ---
  // Takes the number, replaces a measurement the customer holds under it
  // (three disabled beeps), inserts the row. False when refused (number above
  // 998) or nothing was stored. The number, the replacement and the row are
  // written in a transaction that stays open for the rest of the record's
  // save (its result row, columns, blobs and auto-test link); the record's
  // save operation ends it with EndSave, whoever calls that operation: a save
  // the database refuses anywhere stores nothing and takes no number. The
  // counter warnings and the beeps come before it opens.
  bool Save(Customer* customer);
  // How a save ended, for the save thread and every other caller.
  enum class SaveOutcome {
    kNotSaved,  // no save was tried (no save operation for the record)
    kStored,    // the number, the rows and both blobs committed
    kRefused,   // refused by the store's rules, with its own warning shown
    kFailed,    // the database refused a write: nothing stored, no number taken
  };
  // Ends the save: commits its transaction when it is still open and every
  // statement in it succeeded (else rolls it back), then flushes a commit to
  // the flash disk; the outcome. The last step of every record's save
  // operation; later calls only give the same outcome, so the save thread
  // calls it too, for an operation that ended early. A record destroyed with
  // its save still open keeps nothing of it.
  SaveOutcome EndSave();
  // Whether the save's transaction is gone (SQLite rolled it back on a
  // refused write): the rest of the save must write nothing, or it would be
  // stored without its row.
  bool SaveBroken() const;
  // "INSERT INTO table (ID,Measurement_ID) VALUES(NULL,id)"; the new row id,
  // 0 when nothing was inserted.
  int InsertResultRow(const char* table);
  // Builds the SAFETY_HEADER of the common layout with this function code
  // (also stored as VISTORN_CODE) and stores it; false when nothing changed.
  bool WriteSafetyHeader(int functionCode);
  bool StoreMeasurementHex(const MeasurementHex& hex);
  // Blobs of a record whose layout or length is its own (a header without
  // VISTORN_CODE, a MEASUREMENT_HEX of another length); bound parameters.
  bool StoreSafetyHeader(const SafetyHeader& header);
  bool StoreMeasurementHex(const std::uint8_t* bytes, std::size_t size);
  // What WriteSafetyHeader stores, without storing it.
  SafetyHeaderFields GatherSafetyHeaderFields(int functionCode) const;

  // Thread routine of a save; owns the job (see SaveJob).
  static void SaveThread(std::unique_ptr<struct SaveJob> job);

 protected:
  friend std::unique_ptr<SaveMeasurement> LoadMeasurementById(int measurementId);

  int autoTestId_ = -1;
  int autoTestInstanceId_ = -1;
  int autoStepId_ = -1;
  int autoTestFinished_ = 0;
  int autoTestSaved_ = 0;
  int measPassed_ = 0;
  std::u16string comment_;
  int marker2Id_ = 0;
  int measurementId_ = 0;
  std::u16string operator_;
  int type_ = 0;
  int counter_ = 0;
  std::u16string marker2_;
  std::u16string marker3_;
  platform::SystemTime dateTime_{};
  Customer* customer_ = nullptr;
  std::shared_ptr<Customer> heldCustomer_;
  std::u16string resultText_;
  int storedVerdict_ = -1;
  std::unique_ptr<store::Transaction> saving_;  // the open save (Save .. EndSave)
  SaveOutcome outcome_ = SaveOutcome::kNotSaved;
};

// A save handed to the save thread: the record (none for action 49) and the
// action, a MeasurementType.
struct SaveJob {
  std::unique_ptr<SaveMeasurement> record;
  int action = 0;
};

// Starts SaveMeasurement::SaveThread on a thread of its own; false when the
// thread could not start (the job is then dropped).
bool StartSaveThread(std::unique_ptr<SaveJob> job);
// The same for a record and the action that saves it (its page's id): what
// every measurement page's save ends with.
bool StartSaveThread(std::unique_ptr<SaveMeasurement> record, int action);

// The save operation of a record type, registered by the library that holds
// the record (RPE2WIREResults::Save ...); the save thread calls it by action.
// Safe from any thread; registered once at start-up.
using RecordSaveOperation = std::function<void(SaveMeasurement& record)>;
void RegisterRecordSave(int action, RecordSaveOperation operation);

// What the save thread needs of the shell, the overlays, the sounds and the
// auto-test page, which live above the store. The shell installs them at
// start-up; an unset entry does nothing (tests install their own).
struct SaveShell {
  // WarningMessage overlay with this text, MessageShown set (texts 410, 411).
  std::function<void(std::u16string_view text)> showCounterWarning;
  // ShowWarning: overlay without OK, hidden after 2 s (text 407).
  std::function<void(std::u16string_view text)> showWarning;
  // Damaged database with a backup: overlay without OK, warning header
  // without blink, text 330, MessageShown set.
  std::function<void(std::u16string_view text)> showDatabaseDamaged;
  std::function<void()> playSaveSound;
  std::function<void()> playDisabledSound;
  std::function<void()> playButtonSound;
  // Seconds counted by run control for the last run (TimeoutElapsed).
  std::function<int()> timeMeasured;
  // Action 49: AUTOMenu::SetMeasurementAutotestSaved; false when the run was
  // not filed (its changes rolled back): the thread then skips the rest of
  // the action, the save sound included, and only returns to the page; when
  // a statement of the filing failed, it tells the user as saveRefused.
  std::function<bool()> saveAutoTestInstance;
  // A step of an auto-test run is stored and checked: StopBoardPolling,
  // AUTOMenu::UpdateInstanceCounts and LoadSteps, overlay collapsed, button
  // sound, ShowPage(49), and the end-of-instance message; gets the verdict.
  std::function<void(int verdict)> finishAutoTestStep;
  // An auto-test instance is filed (action 49), before the save sound: the
  // AUTOMenu page's instance refresh.
  std::function<void()> finishAutoTestInstance;
  // After the save sound, and after a save that filed nothing: overlay
  // collapsed, MessageShown cleared, ReturnToFunctionPage(true).
  std::function<void()> returnToFunctionPage;
  // The database refused the save (text kNotStoredTextId): the warning, the
  // error sound, the result marked not saved; the page stays, so that SAVE
  // can be pressed again. In an auto-test run the run stays on its step.
  std::function<void(std::u16string_view text)> saveRefused;
};

// The program's own text for a save the database refused.
constexpr int kNotStoredTextId = 450;
void SetSaveShell(SaveShell shell);

// The tester identity the SAFETY_HEADER carries (bytes 42-88): the serial
// text, the firmware text as loaded at start-up and the tester date, as the
// tester information page holds them for the whole run.
struct TesterIdentityFields {
  std::u16string serial;    // SettingID 70
  std::u16string firmware;  // SettingID 71 as it stood when the program started
  int day = 0;              // SettingIDs 74, 75, 76
  int month = 0;
  int year = 0;
};
// The page's answer; the store falls back on the stored rows 70, 71 and 74-76
// without a source or when it answers nothing (its page is gone). Called on
// the save thread.
void SetTesterIdentitySource(std::function<std::optional<TesterIdentityFields>()> source);

// --- Measurement counter and replacement ---------------------------------------------

// The number to give the customer's next measurement, advancing SettingID 81
// and the customer's last_counter past it. Starts from SettingID 81; when the
// customer already holds that number, takes the customer's next free number
// above it (else the smallest free one). Shows text 410 for 950-998 and 411
// for 999 and above, with their waits; refuses nothing. Serialised.
int GetAndUpdateMeasCounter(const Customer& customer);
bool CounterExists(const Customer& customer, int counter);
// Every stored measurement, of all customers and the built-in one: what the
// memory's capacity counts.
int CountAllMeasurements();
bool DeleteSameCounterMeasurement(SaveMeasurement& record, const Customer& customer, int counter);
bool DeleteMeasurementMovingLastSave(SaveMeasurement& record, int measurementId,
                                     const Customer& customer);

// --- Creating loaders (the caller owns the record; null when no row) ----------------
// The record's customer is the built-in customer -1, owned by the record.
std::unique_ptr<SaveMeasurement> LoadMeasurementById(int measurementId);
std::unique_ptr<SaveMeasurement> LoadLastSavedMeasurement(Customer* customer);
// Falls back to LoadLastSavedMeasurement when no row passes the filter.
std::unique_ptr<SaveMeasurement> LoadLastRecalledMeasurement(Customer* customer, int instanceId,
                                                             int recallFilter);
// Moves last_recall to the customer's measurement with that number, within
// the filter's rows; other filters do nothing. The two writes commit as one
// (or with the transaction this thread has open).
void MarkRecalledByCounter(const Customer& customer, int counter, int instanceId,
                           int recallFilter);
// The same, handed to the recall-mark writer: a thread of its own that takes
// the transaction turn and commits the move there, so a touch never waits for
// the disk or for another thread's transaction. A newer mark of the same
// customer and scope replaces one still waiting; marks of other scopes are
// stored in the order they were handed over. On a thread with a transaction
// open the move joins that transaction at once. Safe from any thread.
void MarkRecalledByCounterLater(const Customer& customer, int counter, int instanceId,
                                int recallFilter);
// Waits until every mark handed over is stored. Whoever reads last_recall
// after a mark may have been handed over calls it first; so do closing and
// replacing the results connection, and the program before it ends. On a
// thread with a transaction open (the writer would wait for its turn) the
// waiting marks are stored in that transaction instead. Safe from any thread.
void FinishRecallMarks();
// Run by the recall-mark writer on its thread after it has taken the waiting
// marks and before it stores them; nothing when empty. Lets a test hold the
// writer where a mark is neither waiting nor stored.
void SetRecallMarksTakenHook(std::function<void()> hook);

// "2024.03.07 09:05:02 " by fixed positions; a field that is no number is 0.
platform::SystemTime ParseMeasurementDateTime(std::u16string_view text);

// --- Marker numbers and names ------------------------------------------------------

// The number of a level-2 text within a customer: 0 for an empty text, the
// number in use for it, else the next one; -1 when 250 are in use.
int GetMarker2Id(std::u16string_view level2Text, int customerId);
// Removes leading and trailing blanks (U+0020).
void TrimSpaces(std::u16string& text);

// Waits 300 ms and plays the save sound, on a thread of its own.
bool StartSaveSoundThread();

// A language text with its one documented "%s" replaced by the argument;
// any other '%' is kept as it is.
std::u16string FormatTextArgument(std::u16string_view text, std::u16string_view argument);

// The statements that file a run of an auto test (an "instance") under a
// customer, and the header rewrite that follows.
//
// Filing works on instance I: its own Measurement row (type 49), its
// AUTOTESTResults row and its step measurements, all of the built-in
// customer -1 without numbers. A copy of every one of those rows is made
// through temporary tables (tmp_<I>, tmp1_<I>, tmpResults_<k>_<I'>) for the
// new working instance I'; then I's rows are moved to the customer and
// numbered, and the copies are inserted. The AUTO menu runs the steps in
// order inside one store::Transaction, so a failure part way rolls all of
// them back (autotest/auto_menu_save.cc).
//
// Instance IDs below 1 are refused by every operation here: stand-alone
// measurements carry AUTO_TEST_ID_INSTANCE -1, and an operation keyed by it
// would take all of them for the instance's rows.
//
// Values from rows and users (names, comments, DateTime texts, department
// and operator names) are bound parameters; IDs and table names go into the
// statement texts as "%d" and "%s" of the program's own constants.
//
// Threads: the save thread (and the UI thread for END then YES); the one
// serialized connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "store/function_tables.h"  // ResultTableOfType

class Customer;

namespace store {

// "SELECT MAX(ID) FROM AUTOTESTResults;" plus 1; 0 when that is negative.
int NextInstanceId();

// The DateTime text of a save: "%04d.%02d.%02d %02d:%02d:%02d " (with the
// trailing blank every stored measurement has).
std::u16string InstanceDateTimeText(const platform::SystemTime& t);
// DateTime of the instance's own row.
void SetInstanceDateTime(int instanceId, std::u16string_view dateTime);

// Copies the instance's Measurement rows into tmp_<I> and its AUTOTESTResults
// row into tmp1_<I>, made ready for insertion as instance `newInstanceId`:
// the Measurement copies with no ID, the new instance and both flags 0, the
// AUTOTESTResults copy with no ID and pointing at MAX(Measurement_ID) + 1,
// the first row InsertInstanceCopy inserts (the copy of the own row, which
// the run created before any step). False for an ID below 1.
bool CopyInstanceToTemporaryTables(int instanceId, int newInstanceId);
// MEAS_PASSED of the instance's own row.
void SetInstanceVerdict(int instanceId, bool passed);
// Every row of the instance goes to the customer: Customer_ID, the level-2
// text and its marker number, an empty level-3 text, AUTO_TEST_FINISHED and
// AUTO_TEST_SAVED 1.
void MoveInstanceToCustomer(int instanceId, int customerId, std::u16string_view level2Text, int marker2Id);

// One Measurement row of the instance as the filing lists them, in the
// order the database returns them.
struct InstanceRow {
  int measurementId = 0;
  int copyId = -1;  // the Measurement_ID of its copy, once found
  std::u16string dateTime;  // up to 31 characters
  int type = 0;
  int counter = 0;  // the number it was given
};
// Numbers the instance's rows for the customer: each step row takes the
// number GetAndUpdateMeasCounter answers (which skips numbers the customer
// holds and advances SettingID 81 and the customer's last_counter); the
// own row shares the number of the step row before it, or of the first step
// row when it comes first (with no step row at all it takes a number of its
// own). Returns the rows with their numbers.
std::vector<InstanceRow> NumberInstanceRows(int instanceId, const Customer& customer);
// The saved instance becomes the customer's recall position: its comment,
// then last_recall moved to its own row, and the customer becomes the
// recall customer, as a single save makes it (the step rows, stored for the
// built-in customer, never do).
void MarkInstanceRecalled(int ownMeasurementId, int customerId, std::u16string_view comment);
// Inserts tmp_<I>'s rows (the copies) into Measurement and drops tmp_<I>.
void InsertInstanceCopy(int instanceId);
// Inserts tmp1_<I>'s row into AUTOTESTResults and drops tmp1_<I>; the ID
// the row took (0 when nothing was inserted).
int InsertInstanceResultsCopy(int instanceId);
// For each row that has a result table: finds its copy (the last other row
// with the same DateTime) and copies its result row to it through
// tmpResults_<k>_<I'>. Fills copyId.
void CopyStepResultRows(std::vector<InstanceRow>& rows, int newInstanceId);
// Empties the copy I' of its step measurements (their result rows follow by
// the cascade) and its counts, inside the filing's transaction: a program
// killed between the filing's commit and the page's own reset would
// otherwise find the filed steps a second time in the working run, ready to
// be filed again.
void EmptyInstanceCopy(int newInstanceId);

// ---- The header rewrite ----

// What the step headers of a filed instance take from its customer.
struct StepHeaderCustomer {
  bool barcode = false;  // created from the barcode reader
  int customerId = 0;
  std::u16string name;
};
// One step row's stored values that its header carries.
struct StepHeaderRow {
  int counter = 0;
  std::u16string comment;
  int marker2Id = 0;  // the level-2 text's number; unused when the text is empty
  std::u16string level2Text;
  int departmentId = -1;  // of the department named like the level-3 text
  std::u16string level3Text;
};
// Patches a step's SAFETY_HEADER (300 bytes; a shorter one is first padded
// with zero bytes to 300):
//   0        '4' for a barcode customer, else '3'
//   4-5      Measurement_Counter, low byte first
//   91-150   comment "%-60s", 30 characters UTF-16 big-endian
//   156      Customer_ID, low byte
//   157-180  customer name: a barcode customer's as 8-bit text cut at 24
//            bytes and zero-padded, else "%-24s", 12 characters UTF-16 BE
//   181      level-2 marker number, low byte; 182-205 the level-2 text as the
//            name; with an empty text 181 is 0 and 182-205 stay
//   206      Department_ID, low byte; 207-230 the level-3 text; with an empty
//            text 206 is 0 and 207-230 stay
// Every other byte stays as it was.
void PatchStepSafetyHeader(std::string& header, const StepHeaderCustomer& customer, const StepHeaderRow& row);
// Patches and stores the SAFETY_HEADER of each step row of the instance;
// level-2 marker numbers are those of `marker2CustomerId`.
void PatchInstanceStepHeaders(int instanceId, const StepHeaderCustomer& customer, int marker2CustomerId);

// "%s_%02d%02d%02d%02d%02d_90550" of the name, day, month, year - 2000,
// hour and minute, with every ':' and '/' made '_'.
std::u16string InstanceFolderName(std::u16string_view customerName, const platform::SystemTime& t);
// FOLDER_NAME of the instance's rows that belong to the customer.
void WriteInstanceFolderName(int instanceId, int customerId, std::u16string_view folderName);
// Operator_name of the instance's own row.
void WriteInstanceOperator(int instanceId, std::u16string_view operatorName);

}  // namespace store

/*
 * Saves a finished auto-test instance under a customer and can leave a fresh, open copy of it
 * behind. The copy passes through temporary tables: CopyInstanceToTemporaryTables fills them,
 * InsertInstanceCopy and InsertInstanceResultsCopy write them back and drop them, and
 * CopyStepResultRows then duplicates the result rows. The saved instance is moved and numbered in
 * the database first, because PatchInstanceStepHeaders builds the headers from the stored rows.
 * The temporary tables are the state shared between calls, and they exist only on the connection
 * that made them.
 */
#include "store/auto_test_save.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/text.h"
#include "store/blobs.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/save_measurement.h"

namespace store {

namespace {

using platform::Format;

// InstanceDateTimeText produces 20 characters for a four-digit year, so this cut leaves its texts
// whole.
constexpr std::size_t kDateTimeMax = 31;

// Header fields of a step row.
constexpr std::size_t kCustomerIdByte = 156;
// An ID byte stands before each 24-byte text: 156 before 157 to 180, 181 before 182 to 205, and
// 206 before 207 to 230. The groups touch, so a wider text field would overwrite the next ID.
constexpr std::size_t kCustomerNameByte = 157;
constexpr std::size_t kNameFieldBytes = 24;
constexpr std::size_t kMarker2Byte = 181;
constexpr std::size_t kMarker3Byte = 206;
// Covers bytes 91 to 150, which ends short of the customer ID at 156.
constexpr std::size_t kCommentByte = 91;
constexpr std::size_t kCommentBytes = 60;

}  // namespace

// A highest ID of 7 gives 8; an empty table gives -1 + 1 = 0. Nothing is reserved: the result
// holds only until another instance row is inserted.
int NextInstanceId() {
  const int id = SelectInt("SELECT MAX(ID) FROM AUTOTESTResults;") + 1;
  return id < 0 ? 0 : id;
}

std::u16string InstanceDateTimeText(const platform::SystemTime& t) {
  return platform::FormatW(u"%04d.%02d.%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Changes the instance's own row only. The steps keep their DateTime, by which CopyStepResultRows
// pairs a step with its copy.
void SetInstanceDateTime(int instanceId, std::u16string_view dateTime) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("UPDATE Measurement SET DateTime = ? WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_Type = %d",
                       instanceId, kAutoTestInstanceType),
                {dateTime});
}

// The tables are named after the source instance, so the two insert functions must be given this
// same ID. The copied rows already carry newInstanceId, which therefore has to be the ID that the
// copied AUTOTESTResults row receives later.
bool CopyInstanceToTemporaryTables(int instanceId, int newInstanceId) {
  if (instanceId < 1) return false;
  ExecNarrowSql(Format("CREATE TEMPORARY TABLE tmp_%d AS SELECT * FROM Measurement WHERE "
                       "AUTO_TEST_ID_INSTANCE = %d;",
                       instanceId, instanceId));
  ExecNarrowSql(Format("CREATE TEMPORARY TABLE tmp1_%d AS SELECT * FROM AUTOTESTResults WHERE ID = %d;",
                       instanceId, instanceId));
  const int maxId = SelectInt("SELECT MAX(Measurement_ID) FROM Measurement;");
  // A table made by CREATE TABLE AS has no key constraint, so the ID can be set to NULL here, and
  // the insert back then assigns a new one. The cleared flags make the copy an open run again.
  ExecNarrowSql(Format("UPDATE tmp_%d SET Measurement_ID = NULL ,AUTO_TEST_ID_INSTANCE = %d, "
                       "AUTO_TEST_FINISHED = 0, AUTO_TEST_SAVED = 0;",
                       instanceId, newInstanceId));
  // Points the results row at the ID expected for the first row inserted next: with 40 as the
  // highest, 41. No other measurement may be inserted before InsertInstanceCopy runs.
  ExecNarrowSql(Format("UPDATE tmp1_%d SET ID = NULL , Measurement_ID = %d", instanceId, maxId + 1));
  return true;
}

// Only the instance's own row changes; the steps keep their verdicts.
void SetInstanceVerdict(int instanceId, bool passed) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("UPDATE Measurement SET meas_passed = %d WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_Type = %d",
                       passed ? 1 : 0, instanceId, kAutoTestInstanceType));
}

// Covers the own row and the steps alike. AUTO_TEST_SAVED = 1 takes the instance out of the open
// count and out of the name check for new instances.
void MoveInstanceToCustomer(int instanceId, int customerId, std::u16string_view level2Text, int marker2Id) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("UPDATE Measurement SET Customer_ID = %d, Marker_2_Text = ?, Marker_3_Text = ?, "
                       "AUTO_TEST_FINISHED = 1, AUTO_TEST_SAVED = 1, MARKER_2_ID = %d WHERE "
                       "AUTO_TEST_ID_INSTANCE = %d",
                       customerId, marker2Id, instanceId),
                {level2Text, u""});  // an empty text, not NULL
}

// Gives each step row a new number from the customer's counter and lets the instance's own row
// share one of them. The returned rows also carry the type and DateTime that CopyStepResultRows
// needs.
std::vector<InstanceRow> NumberInstanceRows(int instanceId, const Customer& customer) {
  std::vector<InstanceRow> rows;
  if (instanceId < 1) return rows;
  {
    Statement st(ResultsDatabase(),
                 Format("SELECT Measurement_ID,Measurement_Counter,Measurement_Type, DateTime  FROM "
                        "Measurement WHERE AUTO_TEST_ID_INSTANCE = %d;",
                        instanceId));
    // All rows are read and the statement is released before numbering starts, so the table is not
    // updated under a running query.
    while (st.Step()) {
      InstanceRow row;
      row.measurementId = st.ColumnInt(0);
      row.type = st.ColumnInt(2);
      row.dateTime = st.ColumnWide(3).substr(0, kDateTimeMax);
      rows.push_back(std::move(row));
    }
  }
  auto setCounter = [](const InstanceRow& row) {
    ExecNarrowSql(Format("UPDATE Measurement SET Measurement_Counter = %d WHERE Measurement_ID = %d;", row.counter,
                         row.measurementId));
  };
  // The own row takes the number of the step row before it; when it comes
  // first it waits for the first step row's number.
  std::vector<InstanceRow*> waiting;
  bool numbered = false;
  int last = 0;
  // Steps numbered 12 and 13 followed by the own row give it 13; an own row ahead of them gets 12.
  // The vector no longer grows here, so the pointers in waiting stay valid.
  for (InstanceRow& row : rows) {
    if (row.type == kAutoTestInstanceType) {
      if (numbered) {
        row.counter = last;
        setCounter(row);
      } else {
        waiting.push_back(&row);
      }
      continue;
    }
    row.counter = GetAndUpdateMeasCounter(customer);
    setCounter(row);
    last = row.counter;
    if (!numbered) {
      numbered = true;
      for (InstanceRow* w : waiting) {
        w->counter = last;
        setCounter(*w);
      }
      waiting.clear();
    }
  }
  // No step row to share with: a number of its own, never one the customer
  // already holds.
  for (InstanceRow* w : waiting) {
    w->counter = GetAndUpdateMeasCounter(customer);
    setCounter(*w);
  }
  return rows;
}

// Each mark is cleared before it is set, since the reverse order would erase the new one. Among
// measurements only this customer's marks are cleared, and step rows of auto tests are passed
// over; the customer mark is cleared for all customers.
void MarkInstanceRecalled(int ownMeasurementId, int customerId, std::u16string_view comment) {
  ExecNarrowSql(Format("UPDATE Measurement SET Comment = ? WHERE Measurement_ID = %d", ownMeasurementId), {comment});
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 0 WHERE last_recall = 1 AND Customer_ID = %d AND "
                       "(AUTO_TEST_ID_INSTANCE == -1 OR   (AUTO_TEST_ID_INSTANCE != -1 AND Measurement_Type = %d)) ",
                       customerId, kAutoTestInstanceType));
  ExecNarrowSql(Format("UPDATE Measurement SET last_recall = 1 WHERE Measurement_ID = %d", ownMeasurementId));
  ExecNarrowSql("UPDATE Customer SET last_recall = 0 WHERE last_recall = 1");
  ExecNarrowSql(Format("UPDATE Customer SET last_recall = 1 WHERE Customer_ID = %d", customerId));
}

// Must run before CopyStepResultRows, which looks up the new rows. Dropping the table frees its
// name, so the same instance can be copied again.
void InsertInstanceCopy(int instanceId) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("INSERT INTO Measurement SELECT * FROM tmp_%d;", instanceId));
  ExecNarrowSql(Format("DROP TABLE tmp_%d;", instanceId));
}

// Returns the ID of the new row, or 0 when nothing was inserted; EmptyInstanceCopy ignores a 0.
// The temporary table is dropped in both cases.
int InsertInstanceResultsCopy(int instanceId) {
  if (instanceId < 1) return 0;
  const int inserted = ExecChanges(Format("INSERT INTO AUTOTESTResults SELECT * FROM tmp1_%d;", instanceId));
  // IDs are taken as the maximum plus one, so the new row is the highest.
  const int id = inserted > 0 ? SelectInt("SELECT MAX(ID) FROM AUTOTESTResults;") : 0;
  ExecNarrowSql(Format("DROP TABLE tmp1_%d;", instanceId));
  return id;
}

void CopyStepResultRows(std::vector<InstanceRow>& rows, int newInstanceId) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    InstanceRow& row = rows[k];
    // The copy has a new ID but kept its DateTime, so the same time under a different ID
    // identifies it. This needs the DateTime as it was when the copy was taken.
    row.copyId = SelectInt(Format("SELECT Measurement_ID FROM Measurement WHERE Measurement_ID != %d AND DateTime = ?",
                                  row.measurementId),
                           {std::u16string_view(row.dateTime)});
    // Types without a result table have nothing more to copy, though their copyId is already set.
    const char* table = ResultTableOfType(row.type);
    if (!table) continue;
    const int index = static_cast<int>(k);
    // The row index keeps the table names apart within one call. As with the measurements, a NULL
    // ID lets the insert assign a new one, while Measurement_ID ties the result to the copied
    // step.
    ExecNarrowSql(Format("CREATE TEMPORARY TABLE tmpResults_%d_%d AS SELECT * FROM %s WHERE Measurement_ID = %d;",
                         index, newInstanceId, table, row.measurementId));
    ExecNarrowSql(Format("UPDATE tmpResults_%d_%d SET ID = NULL ,Measurement_ID = %d;", index, newInstanceId,
                         row.copyId));
    ExecNarrowSql(Format("INSERT INTO %s SELECT * FROM tmpResults_%d_%d;", table, index, newInstanceId));
    ExecNarrowSql(Format("DROP TABLE tmpResults_%d_%d;", index, newInstanceId));
  }
}

// Turns the copy into a run that has not started: its steps go, while its own row and its name
// stay. The guard matters most here, because -1 would match every stand-alone measurement and
// delete it.
void EmptyInstanceCopy(int newInstanceId) {
  if (newInstanceId < 1) return;
  ExecNarrowSql(Format("DELETE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type != %d;",
                       newInstanceId, kAutoTestInstanceType));
  ExecNarrowSql(Format("UPDATE AUTOTESTResults SET CURR_STEP_NUM = 0, PASS_STEP_NUM = 0, FAIL_STEP_NUM = 0 "
                       "WHERE ID = %d;",
                       newInstanceId));
}

// ---- The header rewrite ----

void PatchStepSafetyHeader(std::string& header, const StepHeaderCustomer& customer, const StepHeaderRow& row) {
  // A short or empty header is filled with zeros, so the fixed offsets below always lie inside the
  // buffer.
  if (header.size() < kSafetyHeaderSize) header.resize(kSafetyHeaderSize, '\0');
  auto* b = reinterpret_cast<std::uint8_t*>(header.data());
  b[0] = customer.barcode ? '4' : '3';
  // Only the low 16 bits of the counter fit: 70000 is passed on as 4464.
  PutHexShort(b, 4, static_cast<std::uint16_t>(row.counter));
  PutHeaderText(b, kCommentByte, kCommentBytes, static_cast<int>(kCommentBytes), row.comment);
  // One byte holds the ID, so 300 is stored as 44.
  b[kCustomerIdByte] = static_cast<std::uint8_t>(customer.customerId & 0xFF);
  if (customer.barcode) {
    // Zeroed first, so a shorter name leaves no rest of the old one behind. A name of 24 bytes or
    // more fills the field without a terminating zero.
    std::memset(b + kCustomerNameByte, 0, kNameFieldBytes);
    const std::string narrow = platform::WideToAnsi(customer.name);
    std::memcpy(b + kCustomerNameByte, narrow.data(), std::min(narrow.size(), kNameFieldBytes));
  } else {
    PutHeaderText(b, kCustomerNameByte, kNameFieldBytes, static_cast<int>(kNameFieldBytes), customer.name);
  }
  if (!row.level2Text.empty()) {
    b[kMarker2Byte] = static_cast<std::uint8_t>(row.marker2Id & 0xFF);
    PutHeaderText(b, kMarker2Byte + 1, kNameFieldBytes, static_cast<int>(kNameFieldBytes), row.level2Text);
  } else {
    // Only the ID byte is cleared; the text bytes after it keep what they held.
    b[kMarker2Byte] = 0;
  }
  if (!row.level3Text.empty()) {
    b[kMarker3Byte] = static_cast<std::uint8_t>(row.departmentId & 0xFF);
    PutHeaderText(b, kMarker3Byte + 1, kNameFieldBytes, static_cast<int>(kNameFieldBytes), row.level3Text);
  } else {
    b[kMarker3Byte] = 0;
  }
}

// Takes the counter, comment and level texts from the database, so it has to run after
// NumberInstanceRows and MoveInstanceToCustomer to pick up their values.
void PatchInstanceStepHeaders(int instanceId, const StepHeaderCustomer& customer, int marker2CustomerId) {
  if (instanceId < 1) return;
  struct Stored {
    int measurementId;
    StepHeaderRow row;
    std::string header;
  };
  std::vector<Stored> steps;
  {
    Statement st(ResultsDatabase(),
                 Format("SELECT Measurement_ID,Measurement_Counter, Comment,Marker_2_Text,Marker_3_Text, "
                        "SAFETY_HEADER  FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type != %d;",
                        instanceId, kAutoTestInstanceType));
    while (st.Step()) {
      Stored s;
      s.measurementId = st.ColumnInt(0);
      s.row.counter = st.ColumnInt(1);
      s.row.comment = st.ColumnWide(2);
      s.row.level2Text = st.ColumnWide(3);
      s.row.level3Text = st.ColumnWide(4);
      // Cut here and padded in PatchStepSafetyHeader, so the blob written back is exactly
      // kSafetyHeaderSize bytes long.
      s.header = st.ColumnBlob(5).substr(0, kSafetyHeaderSize);
      steps.push_back(std::move(s));
    }
  }
  for (Stored& s : steps) {
    // An empty text needs no ID, because the patch then writes 0 whatever the row holds.
    if (!s.row.level2Text.empty()) s.row.marker2Id = GetMarker2Id(s.row.level2Text, marker2CustomerId);
    if (!s.row.level3Text.empty()) s.row.departmentId = DepartmentByName(s.row.level3Text)->GetId();
    PatchStepSafetyHeader(s.header, customer, s.row);
    ExecNarrowSql("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                  {SqlArg::Blob(s.header.data(), s.header.size()), s.measurementId});
  }
}

std::u16string InstanceFolderName(std::u16string_view customerName, const platform::SystemTime& t) {
  const std::u16string name(customerName);
  // The year goes in as two digits, so 2031 becomes 31.
  std::u16string folder = platform::FormatW(u"%s_%02d%02d%02d%02d%02d_90550", name.c_str(), t.day, t.month,
                                            t.year - 2000, t.hour, t.minute);
  // Runs over the finished name, whose other parts are digits and underscores, so only the
  // customer's text can change: A/B at 09:05 begins with A_B_ and ends in 0905_90550.
  for (char16_t& ch : folder) {
    if (ch == u':' || ch == u'/') ch = u'_';
  }
  return folder;
}

// The row must already belong to the customer, so before MoveInstanceToCustomer this matches
// nothing. The own row and the steps get the same folder.
void WriteInstanceFolderName(int instanceId, int customerId, std::u16string_view folderName) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("UPDATE Measurement SET FOLDER_NAME = ? WHERE Customer_ID = %d AND AUTO_TEST_ID_INSTANCE = %d",
                       customerId, instanceId),
                {folderName});
}

// Recorded on the instance's own row only; the operator stored with each step stays.
void WriteInstanceOperator(int instanceId, std::u16string_view operatorName) {
  if (instanceId < 1) return;
  ExecNarrowSql(Format("UPDATE Measurement SET Operator_name = ? WHERE AUTO_TEST_ID_INSTANCE = %d AND "
                       "Measurement_Type = %d",
                       instanceId, kAutoTestInstanceType),
                {operatorName});
}

}  // namespace store

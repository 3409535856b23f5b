/*
 * Keeps one auto-test run as six column members backed by a table row, and derives two byte blobs
 * from them. Save takes the base Measurement row first, then inserts the result row whose ID keys
 * the columns, and writes the blobs. A stored run comes back through ConstructFromRecord, which
 * finds that ID, followed by Load, which fills the columns. The setters write a single column at
 * once but leave the blobs alone, so the two Write methods have to be called again before the
 * blobs show a changed count.
 */
#include "measure/autotest/autotest_results.h"

#include <utility>

#include "platform/core/clock.h"
#include "store/auto_test_instances.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/result_rows.h"

namespace {

constexpr char kCurrStep[] = "CURR_STEP_NUM";
constexpr char kAllSteps[] = "ALL_STEPS_NUM";
constexpr char kPassSteps[] = "PASS_STEP_NUM";
constexpr char kFailSteps[] = "FAIL_STEP_NUM";
constexpr char kName[] = "NAME";
constexpr char kTestLabel[] = "NAME_AUTO_TEST";

constexpr std::size_t kCommonHeaderEnd = 256;
constexpr std::size_t kVerdictCountByte = 297;
constexpr std::size_t kFirstStepByte = 298;
constexpr std::size_t kLabelBytes = 20;
constexpr int kLabelWidth = 60;

IntColumn Int(int value, const char* column) { return IntColumn(value, kAutoTestResultsTable, column); }
TextColumn Text(std::u16string_view text, const char* column) {
  return TextColumn(text, kAutoTestResultsTable, column);
}

// The column's value from the row whose ID is `rowId`; `kept` when no row
// gives one.
IntColumn LoadInt(int rowId, const char* column, const IntColumn& kept) {
  // The load column searches by ID, and a hit is rebuilt through Int so that the member is the
  // same kind of column the constructors and setters make.
  IntColumn c = IntColumn::IntColumnForLoad(kAutoTestResultsTable, "ID", column);
  return c.Load(rowId) ? Int(c.GetValue(), column) : kept;
}
TextColumn LoadText(int rowId, const char* column, const TextColumn& kept) {
  TextColumn c = TextColumn::TextColumnForLoad(kAutoTestResultsTable, "ID", column);
  return c.Load(rowId) ? Text(c.GetText(), column) : kept;
}

}  // namespace

InstanceSafetyHeader BuildInstanceSafetyHeader(SafetyHeaderFields common, int passPlusFail,
                                               const std::vector<int>& stepCodes) {
  common.functionCode = kAutoTestFunctionCode;
  common.comment.clear();  // padded to 30 blanks
  const SafetyHeader head = BuildSafetyHeader(common);
  InstanceSafetyHeader h{};
  // Only the first 256 bytes are taken over; whatever the common header has after them is dropped,
  // and the rest of h stays zero from its initialisation.
  std::copy(head.begin(), head.begin() + kCommonHeaderEnd, h.begin());
  // One byte only: 3 passed and 2 failed steps give 5, and a sum of 256 wraps to 0.
  h[kVerdictCountByte] = static_cast<std::uint8_t>(passPlusFail & 0xFF);
  std::size_t at = kFirstStepByte;
  for (int code : stepCodes) {
    // Codes take two bytes each from 298 on, so 26 fit: the last starts at 348, where 348 + 2 is
    // not above 350; the next would start at 350 and ends the loop.
    if (at + 2 > kInstanceHeaderSize) break;
    PutHexShort(h.data(), at, static_cast<std::uint16_t>(code));
    at += 2;
  }
  return h;
}

InstanceMeasurementHex BuildInstanceMeasurementHex(std::u16string_view testLabel, int allSteps,
                                                   int passCount, int failCount) {
  InstanceMeasurementHex hex{};
  PutHeaderText(hex.data(), 0, kLabelBytes, kLabelWidth, testLabel);
  hex[30] = static_cast<std::uint8_t>(allSteps & 0xFF);
  hex[34] = static_cast<std::uint8_t>(passCount & 0xFF);
  hex[38] = static_cast<std::uint8_t>(failCount & 0xFF);
  return hex;
}

// ---- AUTOTESTResults ---------------------------------------------------------------

AUTOTESTResults::AUTOTESTResults()
    : currStep_(Int(0, kCurrStep)),
      allSteps_(Int(0, kAllSteps)),
      passCount_(Int(0, kPassSteps)),
      failCount_(Int(0, kFailSteps)),
      name_(Text(u"", kName)),
      testLabel_(Text(u"", kTestLabel)) {
  SetType(kAutoTestInstanceType);
}

AUTOTESTResults::AUTOTESTResults(std::u16string_view name, std::u16string_view testLabel,
                                 std::shared_ptr<Customer> customer, int autoTestId, int allSteps,
                                 int currStep, int passCount, int failCount)
    : currStep_(Int(currStep, kCurrStep)),
      allSteps_(Int(allSteps, kAllSteps)),
      passCount_(Int(passCount, kPassSteps)),
      failCount_(Int(failCount, kFailSteps)),
      name_(Text(name, kName)),
      testLabel_(Text(testLabel, kTestLabel)) {
  SetType(kAutoTestInstanceType);
  HoldCustomer(std::move(customer));
  SetAutoTestId(autoTestId);
}

std::unique_ptr<AUTOTESTResults> AUTOTESTResults::ConstructFromRecord(const SaveMeasurement& stored) {
  std::unique_ptr<AUTOTESTResults> record(new AUTOTESTResults());
  record->AssignWithAutoTest(stored);
  // Found here so that Load has a key; with -1 no row matches and the zeros and empty texts
  // remain.
  record->id_ = FindIdByMeasurementId(stored.GetId());
  return record;
}

int AUTOTESTResults::FindIdByMeasurementId(int measurementId) {
  return store::FindInstanceIdByMeasurementId(measurementId);
}

std::unique_ptr<AUTOTESTResults> AUTOTESTResults::LoadLastEdited() {
  const int measurementId = store::LastEditedInstanceMeasurementId();
  if (measurementId == -1) return nullptr;
  std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(measurementId);
  if (!stored) return nullptr;
  std::unique_ptr<AUTOTESTResults> record = ConstructFromRecord(*stored);
  record->Load();
  return record;
}

int AUTOTESTResults::CountUnsavedInstances(int autoTestId) { return store::CountUnsavedInstances(autoTestId); }

bool AUTOTESTResults::InstanceNameExists(int autoTestId, std::u16string_view name) {
  return store::InstanceNameExists(autoTestId, name);
}

void AUTOTESTResults::MarkLastEditById(int autoTestId, int id) {
  // Without an instance the test's mark stays where it is: clearing it would
  // lose the run the menu resumes.
  if (id < 1) return;
  store::MarkInstanceLastEdit(autoTestId, id);
}

void AUTOTESTResults::Save() {
  // A refused base save returns without EndSave, which is paired only with a BeginRecordSave that
  // succeeded.
  if (!BeginRecordSave(*this)) return;
  {
    store::Transaction transaction;
    const int row = InsertResultRow(kAutoTestResultsTable);
    if (row < 1) {  // no row: nothing to fill, no instance to link
      EndSave();
      return;
    }
    // Set before the columns and blobs are written, because the row ID is the key for each
    // column's Save.
    id_ = row;
    for (IntColumn* c : {&currStep_, &allSteps_, &passCount_, &failCount_}) c->Save(id_);
    name_.Save(id_);
    testLabel_.Save(id_);
    WriteSafetyHeader();
    WriteMeasurementHex();
    transaction.Commit();
  }
  if (AutoRunMode) {
    // The instance is linked to itself: its own row ID serves as the instance ID, with -1 in place
    // of a step.
    LinkToAutoTest(GetAutoTestId(), id_, -1);
    // The link rewrites the header's comment field on a step's 300 bytes and
    // stores those alone, which would cut this header's step list off; the
    // whole header is written again, now under the instance's own ID.
    WriteSafetyHeader();
  }
  EndSave();
}

bool AUTOTESTResults::Load() {
  store::Transaction transaction;
  // Each current column is passed as the fallback, so a missing row leaves it unchanged, and the
  // true returned below says nothing about whether a row was found.
  currStep_ = LoadInt(id_, kCurrStep, currStep_);
  allSteps_ = LoadInt(id_, kAllSteps, allSteps_);
  passCount_ = LoadInt(id_, kPassSteps, passCount_);
  failCount_ = LoadInt(id_, kFailSteps, failCount_);
  name_ = LoadText(id_, kName, name_);
  testLabel_ = LoadText(id_, kTestLabel, testLabel_);
  transaction.Commit();
  return true;
}

bool AUTOTESTResults::WriteSafetyHeader() {
  const Customer* customer = GetCustomer();
  // Counter and marker are settled before GatherSafetyHeaderFields runs, so that the header is
  // built from the corrected values.
  if (customer && customer->GetId() == kAutoCustomerId) counter_ = -1;
  // The stored row's marker number: the record's own after its save, and the
  // one the filing under a customer gave it after a reload.
  const int marker = store::StoredMarker2Id(GetMeasurementId());
  // An answer of -1 means no stored marker, and the record then keeps its own number.
  if (marker != -1) marker2Id_ = marker;
  const InstanceSafetyHeader h =
      BuildInstanceSafetyHeader(GatherSafetyHeaderFields(kAutoTestFunctionCode),
                                GetPassCount() + GetFailCount(),
                                store::InstanceStepCodes(GetAutoTestInstanceId()));
  return store::StoreSafetyHeaderBytes(GetMeasurementId(), h.data(), h.size());
}

bool AUTOTESTResults::WriteMeasurementHex() {
  const InstanceMeasurementHex hex =
      BuildInstanceMeasurementHex(GetTestLabel(), GetAllSteps(), GetPassCount(), GetFailCount());
  return StoreMeasurementHex(hex.data(), hex.size());
}

int AUTOTESTResults::SetCurrStep(int value) {
  currStep_ = Int(value, kCurrStep);
  // Before Save there is no row, so the value stays in memory and Save writes it later; from then
  // on each setter writes through at once.
  if (id_ >= 1) currStep_.Save(id_);
  return value;
}

int AUTOTESTResults::SetPassCount(int value) {
  passCount_ = Int(value, kPassSteps);
  if (id_ >= 1) passCount_.Save(id_);
  return value;
}

int AUTOTESTResults::SetFailCount(int value) {
  failCount_ = Int(value, kFailSteps);
  if (id_ >= 1) failCount_.Save(id_);
  return value;
}

int AUTOTESTResults::SetAllSteps(int value) {
  allSteps_ = Int(value, kAllSteps);
  if (id_ >= 1) allSteps_.Save(id_);
  return value;
}

void AUTOTESTResults::MarkLastEdit(int autoTestId) { MarkLastEditById(autoTestId, id_); }

void AUTOTESTResults::MoveLastEditToNeighbour(int autoTestId) {
  if (id_ < 1) return;
  // Calls the store directly instead of MarkLastEditById, whose guard against IDs below 1 would
  // leave the mark on the instance about to be deleted when no neighbour exists.
  store::MarkInstanceLastEdit(autoTestId, store::NeighbourInstanceId(id_));
}

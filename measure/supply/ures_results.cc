/*
 * Stores a residual voltage result in three forms: a table row, a function code for the safety
 * header and a binary block. One shared column list drives Save, Load and the recall registration,
 * so a change to a column reaches them together. The code and the block are computed from values_
 * alone, so a recalled record needs Load before they mean anything.
 */
#include "measure/supply/ures_results.h"

#include "measure/supply/record_support.h"
#include "platform/core/clock.h"
#include "store/columns.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace supply {
namespace {

constexpr std::uint8_t kVoltageTag = 0x0C;

// Save order: values, then the integers and indices, the texts, the two
// voltages and the unit.
ColumnList<UresValues> UresSaveColumns() {
  using C = RecordColumn<UresValues>;
  // The recall view reads a record by these column names (ResState, Connection, UINPUT_TEXT), so a
  // rename here has to be made there too.
  return {
      C::Verdict(&UresValues::result),
      C::Float("URES", &UresValues::ures),
      C::Float("TRES", &UresValues::tres),
      C::Int("Mode", &UresValues::mode),
      C::Float("Limit_U", &UresValues::limitU),
      C::Float("Limit_t", &UresValues::limitT),
      C::Int("Connection", &UresValues::connection),
      C::Int("ResState", &UresValues::verdict),
      C::Text("Result_ID_TEXT", &UresValues::resultText),
      C::Text("Mode_TEXT", &UresValues::modeText),
      C::Text("URES_TEXT", &UresValues::uresText),
      C::Text("TRES_TEXT", &UresValues::tresText),
      C::Text("Limit_U_TEXT", &UresValues::limitUText),
      C::Text("Limit_t_TEXT", &UresValues::limitTText),
      C::Text("Connection_TEXT", &UresValues::connectionText),
      C::Text("UTRIGGER_TEXT", &UresValues::triggerText),
      C::Text("UINPUT_TEXT", &UresValues::inputText),
      C::Float("Utrigger", &UresValues::trigger),
      C::Float("UInput", &UresValues::input),
      C::Text("URES_UNIT", &UresValues::unitText),
  };
}

const ColumnList<UresValues>& UresColumns() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const ColumnList<UresValues> columns = UresSaveColumns();
  return columns;
}

}  // namespace

int UresFunctionCode(int mode, int connection) {
  // LINEAR with connection 0 gives 0xF1, NONLINEAR with connection 1 gives 0xF2. A mode other than
  // 7 counts as NONLINEAR.
  return 0xF0 + (mode == kUresLinear ? 1 : 0) + (connection != 0 ? 2 : 0);
}

UresHex BuildUresHex(const UresValues& v) {
  // Starts as zeros, so the bytes after 21 stay 0 up to the fixed size of 50.
  UresHex hex{};
  std::uint8_t* b = hex.data();
  b[0] = kVoltageTag;
  PutHexValue(b, 1, 60.0f);  // the same voltage limit for both connections
  b[5] = kParameterKind;
  const std::uint16_t seconds = v.connection == 0 || v.limitT == 0.0f ? 1 : 5;
  PutHexShort(b, 6, seconds);
  b[8] = kParameterKind;
  b[9] = kVoltageTag;
  PutHexValue(b, 10, HeldTo(v.input, 10.0f, 650.0f));
  b[14] = DecimalsOnly(v.inputText) | kParameterKind;
  b[16] = kVoltageTag;
  PutHexValue(b, 17, HeldTo(v.result, 10.0f, 460.0f));
  std::uint8_t result = DecimalsAndRelation(v.resultText);
  // The result byte is finished in a local, as this call may still change it by the verdict, and
  // is stored only then.
  SetHexKindIfNotEvaluated(result, v.verdict);
  b[21] = result;
  return hex;
}

// Only the base part is taken over here; values_ keeps its defaults until Load reads the row.
std::unique_ptr<URESResults> URESResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<URESResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

URESResults::URESResults(const UresValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  // Replaces whatever the caller put in limitTText, so only limitUText has to be filled.
  values_.limitTText = values_.limitUText;
  SetType(kUresType);
  HoldCustomer(std::move(customer));
}

void URESResults::Save() { SaveResultRecord(*this, kUresTable, values_, UresColumns()); }

bool URESResults::Load() {
  UresValues v = LoadResultRow(kUresTable, GetId(), UresColumns());
  // Has to come before the move below, which leaves v's texts unspecified.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

bool URESResults::WriteSafetyHeader() {
  // The qualified name is needed: this class's own WriteSafetyHeader hides the base one that takes
  // a code.
  return SaveMeasurement::WriteSafetyHeader(UresFunctionCode(values_.mode, values_.connection));
}

bool URESResults::WriteMeasurementHex() {
  const UresHex hex = BuildUresHex(values_);
  return StoreMeasurementHex(hex.data(), hex.size());
}

void RegisterUresRecalledRecord() {
  RegisterRecalledRecordOf<URESResults>(kUresType, &URESResults::CopyFromMeasurement, &UresColumns);
}

}  // namespace supply

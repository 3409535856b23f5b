/*
 * Stores a phase sequence result as a table row and as a fixed-size blob, both from the same
 * PhaseValues. One column list serves saving, loading and the recall viewer, so a changed column
 * reaches all three. A record made by CopyFromMeasurement holds default values until Load fills
 * them, and a blob built earlier would carry those defaults.
 */
#include "measure/supply/phase_results.h"

#include "measure/supply/record_support.h"
#include "platform/core/clock.h"
#include "store/columns.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace supply {
namespace {

constexpr std::uint8_t kVoltageTag = 12;
constexpr float kLowestVoltage = 360.0f;
constexpr float kHighestVoltage = 460.0f;

const ColumnList<PhaseValues>& PhaseColumns() {
  using C = RecordColumn<PhaseValues>;
  static const ColumnList<PhaseValues> columns = {
      C::Verdict(&PhaseValues::sequence),
      C::Float("Result_UL12", &PhaseValues::ul12),
      C::Float("Result_UL23", &PhaseValues::ul23),
      C::Float("Result_UL31", &PhaseValues::ul31),
      C::Int("Limit1", &PhaseValues::reference),
      C::Text("Result_ID_TEXT", &PhaseValues::resultText),
      C::Text("Result_UL12_TEXT", &PhaseValues::ul12Text),
      C::Text("Result_UL23_TEXT", &PhaseValues::ul23Text),
      C::Text("Result_UL31_TEXT", &PhaseValues::ul31Text),
      C::Text("Limit_TEXT", &PhaseValues::referenceText),
  };
  return columns;
}

// Fills the tag, the value and the format byte of one field. With at = 21 the value starts at 22,
// the format byte is 26, and 27 stays zero before the next field at 28. A reading of 480 V goes in
// as 460 and 0 V as 360, while the row keeps the number as received.
void PutVoltage(std::uint8_t* b, std::size_t at, float volts, std::u16string_view text) {
  b[at] = kVoltageTag;
  PutHexValue(b, at + 1, HeldTo(volts, kLowestVoltage, kHighestVoltage));
  b[at + 5] = DecimalsAndRelation(text) | kParameterKind;
}

// The blob numbers the sequence differently from the row: 1, 0 and 2 become 1, 2 and 3, which
// leaves 0 for any other code.
std::uint8_t SequenceByte(float code) {
  if (code == 1.0f) return 1;
  if (code == 0.0f) return 2;
  if (code == 2.0f) return 3;
  return 0;
}

}  // namespace

PhaseHex BuildPhaseHex(const PhaseValues& v) {
  PhaseHex hex{};
  std::uint8_t* b = hex.data();
  PutVoltage(b, 21, v.ul12, v.ul12Text);
  PutVoltage(b, 28, v.ul23, v.ul23Text);
  PutVoltage(b, 35, v.ul31, v.ul31Text);
  b[42] = SequenceByte(v.sequence);
  b[43] = kParameterKind;
  return hex;
}

std::unique_ptr<PHASEROTResults> PHASEROTResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<PHASEROTResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

PHASEROTResults::PHASEROTResults(const PhaseValues& values, std::shared_ptr<Customer> customer)
    : values_(values) {
  SetType(kPhaseType);
  HoldCustomer(std::move(customer));
}

void PHASEROTResults::Save() { SaveResultRecord(*this, kPhaseTable, values_, PhaseColumns()); }

bool PHASEROTResults::Load() {
  PhaseValues v = LoadResultRow(kPhaseTable, GetId(), PhaseColumns());
  // Must come before the move, which may leave v.resultText empty.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

bool PHASEROTResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(kPhaseFunctionCode); }

bool PHASEROTResults::WriteMeasurementHex() {
  const PhaseHex hex = BuildPhaseHex(values_);
  return StoreMeasurementHex(hex.data(), hex.size());
}

void RegisterPhaseRecalledRecord() {
  RegisterRecalledRecordOf<PHASEROTResults>(kPhaseType, &PHASEROTResults::CopyFromMeasurement, &PhaseColumns);
}

}  // namespace supply

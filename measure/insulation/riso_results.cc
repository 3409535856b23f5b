/*
 * Turns the page's insulation values into a table row and a fixed-size blob, and reads the row
 * back. Saving and loading share one column list, so a field added there takes part in both. The
 * blob is built by a pure function from numbers and shown texts together: the numbers give the
 * values, the texts give decimal places and relation flags. The pass flag in it is judged from the
 * texts at save time.
 */
#include "measure/insulation/riso_results.h"

#include "measure/insulation/riso_rules.h"
#include "platform/core/clock.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/auto_test_link.h"
#include "store/database.h"
#include "store/limit_checks.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace insulation {

namespace {

constexpr std::uint8_t kResistanceTag = 0x4F;
constexpr std::uint8_t kVoltageTag = 0x0C;
constexpr std::uint8_t kParameterKind = 0xA0;
constexpr std::uint8_t kVoltageNotReachedBits = 0x20;
// Includes the bit of kVoltageNotReachedBits (0x60 = 0x40 | 0x20), so the builder sets one
// constant or the other.
constexpr std::uint8_t kFailBits = 0x60;
constexpr float kStoredResistanceCeiling = 1000.0f;

std::uint8_t Decimals(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

// Relies on the modes being contiguous from kRisoManual (0) to kRisoAutoRamp (3).
bool ValidMode(int mode) { return mode >= kRisoManual && mode <= kRisoAutoRamp; }
bool ValidIndex(int index) { return index >= 0 && index < kRisoVoltageCount; }

const ColumnList<RisoValues>& RisoColumns() {
  using C = RecordColumn<RisoValues>;
  using V = RisoValues;
  // Built once, on the first call, and handed out by reference afterwards. TIMER_VALUE_TEXT and
  // V0nom_TEXT have no entry, so neither is written or read through this list.
  static const ColumnList<RisoValues> columns = {
      C::Verdict(&V::result),
      C::Limit(&V::limit),
      C::Int("Voltage", &V::voltageIndex),
      C::Int("MODE", &V::mode),
      C::Int("TIMER_VALUE", &V::timerValue),
      C::Float("UISON", &V::uison),
      C::Float("IISON", &V::iison),
      C::Text("Result_ID_TEXT", &V::resultText),
      C::Text("Voltage_TEXT", &V::voltageText),
      C::Text("Limit_ID_TEXT", &V::limitText),
      C::Text("MODE_TEXT", &V::modeText),
      C::Text("UISON_TEXT", &V::uisonText),
      C::Text("IISON_TEXT", &V::iisonText),
      C::Float("VPN", &V::vpn),
      C::Float("V0nom", &V::v0nom),
      C::Text("VPN_TEXT", &V::vpnText),
  };
  return columns;
}

}  // namespace

RisoHex BuildRisoHex(const RisoValues& v, int timeMeasured, bool passed) {
  // Value-initialised to zero: each field skipped below stays zero in the blob.
  RisoHex hex{};
  std::uint8_t* b = hex.data();
  b[0] = kResistanceTag;
  PutHexValue(b, 1, v.limit);
  b[5] = Decimals(v.limitText) | kParameterKind;
  if (v.mode == kRisoTimed) {
    PutHexShort(b, 6, static_cast<std::uint16_t>(v.timerValue));
    b[8] = kParameterKind;
  }
  b[9] = kVoltageTag;
  // An unknown index stores 1, not the 0 that RisoNominalVoltage itself would return.
  PutHexValue(b, 10, ValidIndex(v.voltageIndex) ? RisoNominalVoltage(v.voltageIndex) : 1.0f);
  b[14] = Decimals(v.voltageText) | kParameterKind;
  if (ValidMode(v.mode)) {
    b[29] = kVoltageTag;
    PutHexValue(b, 30, v.uison);
    std::uint8_t f = kParameterKind;
    SetHexDecimalsByCount(f, CountDecimalsToBlank(v.uisonText));
    b[34] = f;
  }
  b[36] = kResistanceTag;
  // Above the display range the PC application expects the top of the
  // range, which is the test voltage's number.
  if (!(v.result > kStoredResistanceCeiling)) {
    // A result of exactly 1000 is stored as it is. A result of 1200 at index 2 is stored as 500;
    // with an unknown index nothing is written and bytes 37 onwards stay zero.
    PutHexValue(b, 37, v.result);
  } else if (ValidIndex(v.voltageIndex)) {
    PutHexValue(b, 37, RisoNominalVoltage(v.voltageIndex));
  }
  std::uint8_t f = Decimals(v.resultText);
  SetHexRelationFlags(f, v.resultText);
  // Failure takes precedence over a low voltage. A pass at 480 V on index 2 (500 V) adds 0x20,
  // while a failed resistance adds 0x60 whatever the voltage was.
  if (!passed) {
    f |= kFailBits;
  } else if (!RisoVoltageReached(v.uison, v.voltageIndex)) {
    f |= kVoltageNotReachedBits;
  }
  b[41] = f;
  PutHexShort(b, 99, static_cast<std::uint16_t>(timeMeasured < 1 ? 1 : timeMeasured));
  b[101] = kParameterKind;
  b[116] = kVoltageTag;
  PutHexValue(b, 117, v.vpn);
  b[121] = kParameterKind;
  return hex;
}

std::unique_ptr<RISOResults> RISOResults::RISOResultsForLoad(const SaveMeasurement& stored) {
  auto record = std::make_unique<RISOResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

// The pointers refer to the member's own strings, not the caller's, so the row and the blob both
// use the converted texts.
RISOResults::RISOResults(const RisoValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  for (std::u16string* t : {&values_.resultText, &values_.voltageText, &values_.limitText, &values_.modeText,
                            &values_.uisonText, &values_.iisonText, &values_.vpnText}) {
    *t = KeptText(*t);
  }
  SetType(kRisoMeasurementType);
  HoldCustomer(std::move(customer));
}

int RISOResults::GetFunctionCode(int mode) { return RisoVistornCode(mode); }

void RISOResults::Save() { SaveResultRecord(*this, kRisoTable, values_, RisoColumns()); }

// The base must be named here: this method hides the base's overload of the same name.
bool RISOResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(GetFunctionCode(values_.mode)); }

bool RISOResults::WriteMeasurementHex() {
  const bool passed = store::CheckValueAgainstLimit(values_.resultText, values_.limitText, true);
  const RisoHex hex = BuildRisoHex(values_, GetTimeMeasured(), passed);
  return StoreMeasurementHex(hex.data(), hex.size());
}

// SetResultText comes before the move, which may leave v.resultText empty. The record needs its id
// beforehand, since the row is looked up by it.
bool RISOResults::Load() {
  RisoValues v = LoadResultRow(kRisoTable, GetId(), RisoColumns());
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

void RegisterRisoRecordSave() {
  RegisterRecordSaveOf<RISOResults>(kRisoMeasurementType);
}

void RegisterRisoRecalledRecord() {
  RegisterRecalledRecordOf<RISOResults>(kRisoMeasurementType, &RISOResults::RISOResultsForLoad, &RisoColumns);
}

}  // namespace insulation

/*
 * Turns an HV flash result into its two stored forms: a row of named columns in the result table
 * and a fixed binary image built by BuildHvHex. One column list serves both saving and loading the
 * row, with values_ as the state between them. The image is computed from values_ and the measured
 * time at the moment it is written, so both must be set before that. The registration functions
 * tie the record type to saving and recall.
 */
#include "measure/insulation/hv_results.h"

#include "measure/insulation/hv_rules.h"
#include "platform/core/clock.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/auto_test_link.h"
#include "store/database.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace insulation {

namespace {

constexpr std::uint8_t kCurrentTag = 0x11;
constexpr std::uint8_t kVoltageTag = 0x0C;
constexpr std::uint8_t kParameterKind = 0xA0;
constexpr std::uint8_t kEmptySlot = 0xE0;
constexpr std::uint8_t kFailBits = 0x60;

// Slot offsets.
constexpr std::size_t kAppLimit = 0, kRealLimit = 6, kRampStart = 12, kRising = 18, kTestVoltage = 21,
                      kTimer = 27, kAppCurrent = 30, kRealCurrent = 37, kVoltage = 44, kTime = 51;

// The format bits come from the displayed text, not from the float, so the image follows the
// precision the user saw.
std::uint8_t Decimals(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}
std::uint8_t DecimalsAndRelation(std::u16string_view text) {
  std::uint8_t f = Decimals(text);
  SetHexRelationFlags(f, text);
  return f;
}

// Fills six bytes: the tag, the value from at + 1, and the format at at + 5. The voltage at 44
// thus ends at byte 49, before the time slot at 51.
void PutField(std::uint8_t* b, std::size_t at, std::uint8_t tag, float value, std::uint8_t format) {
  b[at] = tag;
  PutHexValue(b, at + 1, value);
  b[at + 5] = format;
}

const ColumnList<HvValues>& HvColumns() {
  using C = RecordColumn<HvValues>;
  using V = HvValues;
  static const ColumnList<HvValues> columns = {
      C::Verdict(&V::result),
      C::Float("UTEST", &V::utest),
      C::Float("ILEAK", &V::ileak),
      C::Float("UTEST_LIMIT", &V::utestLimit),
      C::Limit(&V::limit),
      C::Int("MODE", &V::mode),
      C::Int("TIMER_VALUE", &V::timerValue),
      C::Int("ITChar", &V::itchar),
      C::Int("ResultOutCome", &V::outcome),
      C::Text("Result_ID_TEXT", &V::resultText),
      C::Text("UTEST_LIMIT_TEXT", &V::utestLimitText),
      C::Text("UTEST_TEXT", &V::utestText),
      C::Text("ILEAK_TEXT", &V::ileakText),
      C::Text("MODE_TEXT", &V::modeText),
      C::Text("ITChar_TEXT", &V::itcharText),
      C::Text("Limit_ID_TEXT", &V::limitText),
      C::Float("Vlast", &V::vlast),
      C::Float("V0", &V::v0),
      C::Int("RisingTime", &V::risingTime),
      C::Float("VHoldTime", &V::vholdTime),
  };
  return columns;
}

}  // namespace

HvHex BuildHvHex(const HvValues& v, int timeMeasured) {
  // Starts all zero, so a slot that no branch below writes stays zero.
  HvHex hex{};
  std::uint8_t* b = hex.data();
  const bool real = v.itchar == kHvReal;
  const bool ramp = v.mode == kHvRamp75 || v.mode == kHvRamp50;
  int t = timeMeasured < 1 ? 1 : timeMeasured;
  // A ramp held for less than a second counts as not having finished rising: with a hold time of
  // 0.4, t becomes 0 and the rising slot gets 0 instead of 5 or 6.
  if (ramp && v.vholdTime < 1.0f) t = 0;
  const std::uint8_t limitFormat = Decimals(v.limitText) | kParameterKind;
  // Any outcome other than 1 sets the fail bits, 0 included.
  const std::uint8_t resultFormat = DecimalsAndRelation(v.resultText) | (v.outcome == 1 ? 0 : kFailBits);
  const std::uint8_t testVoltageFormat = Decimals(v.utestLimitText) | kParameterKind;

  PutField(b, real ? kRealLimit : kAppLimit, kCurrentTag, v.limit, limitFormat);
  PutField(b, kTestVoltage, kVoltageTag, v.utestLimit, testVoltageFormat);

  if (v.mode == kHvPulse) {
    // The pulse has no ramp, timer or hold time; the voltage slot keeps the
    // first reading, and the slots of the other characteristic are marked
    // empty.
    b[real ? kAppLimit + 5 : kRealLimit + 5] = kEmptySlot;
    PutField(b, real ? kRealCurrent : kAppCurrent, kCurrentTag, v.result, resultFormat);
    b[real ? kAppCurrent + 5 : kRealCurrent + 5] = kEmptySlot;
    PutField(b, kVoltage, kVoltageTag, v.v0, DecimalsAndRelation(v.utestText) | kParameterKind);
    return hex;
  }

  const std::uint8_t secondFormat = DecimalsAndRelation(v.ileakText) | kParameterKind;
  // The result goes to the slot of the chosen characteristic and ileak to the other one.
  if (real) {
    PutField(b, kRealCurrent, kCurrentTag, v.result, resultFormat);
    PutField(b, kAppCurrent, kCurrentTag, v.ileak, secondFormat);
  } else {
    PutField(b, kAppCurrent, kCurrentTag, v.result, resultFormat);
    if (v.mode != kHvRamp75) PutField(b, kRealCurrent, kCurrentTag, v.ileak, secondFormat);
  }
  if (ramp) {
    const float share = v.mode == kHvRamp75 ? 0.75f : 0.5f;
    // For a 2000 V test the 75 % ramp starts at 1500 V and the 50 % ramp at 1000 V.
    PutField(b, kRampStart, kVoltageTag, v.utestLimit * share, testVoltageFormat);
    PutHexShort(b, kRising, static_cast<std::uint16_t>(t != 0 ? (v.mode == kHvRamp75 ? 5 : 6) : 0));
    b[kRising + 2] = kParameterKind;
    PutHexShort(b, kTimer, static_cast<std::uint16_t>(v.timerValue));
    b[kTimer + 2] = kParameterKind;
  }
  PutField(b, kVoltage, kVoltageTag, v.utest, Decimals(v.utestText) | kParameterKind);
  const bool holdTime = ramp || v.mode == kHvManual;
  // Ramps and manual mode store the hold time cut to whole seconds, so 59.9 becomes 59; the
  // remaining mode stores t, which is at least 1 there.
  PutHexShort(b, kTime, static_cast<std::uint16_t>(holdTime ? static_cast<int>(v.vholdTime) : t));
  b[kTime + 2] = kParameterKind;
  // Must follow the current fields above: PutField writes the same format byte and would erase the
  // empty mark. Any tag and value already written there remain.
  if (ramp || v.mode == kHvManual) b[real ? kAppCurrent + 5 : kRealCurrent + 5] = kEmptySlot;
  return hex;
}

std::unique_ptr<HVFlashResults> HVFlashResults::ConstructFromRecord(const SaveMeasurement& stored) {
  auto record = std::make_unique<HVFlashResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

HVFlashResults::HVFlashResults(const HvValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  for (std::u16string* t : {&values_.resultText, &values_.utestLimitText, &values_.utestText, &values_.ileakText,
                            &values_.modeText, &values_.itcharText, &values_.limitText}) {
    *t = KeptText(*t);
  }
  // A negative hold time would wrap in the 16-bit time slot: -1 would be stored as 65535.
  if (values_.vholdTime < 0) values_.vholdTime = 0;
  SetType(kHvMeasurementType);
  SetOutcome(values_.outcome);
  HoldCustomer(std::move(customer));
}

void HVFlashResults::Save() { SaveResultRecord(*this, kHvTable, values_, HvColumns()); }

bool HVFlashResults::WriteSafetyHeader() {
  return SaveMeasurement::WriteSafetyHeader(HvVistornCode(values_.mode, values_.itchar));
}

bool HVFlashResults::WriteMeasurementHex() {
  const HvHex hex = BuildHvHex(values_, GetTimeMeasured());
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool HVFlashResults::Load() {
  HvValues v = LoadResultRow(kHvTable, GetId(), HvColumns());
  // The result text is handed on before v is moved from, because its strings are unspecified
  // afterwards.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

void RegisterHvRecordSave() {
  RegisterRecordSaveOf<HVFlashResults>(kHvMeasurementType);
}

void RegisterHvRecalledRecord() {
  RegisterRecalledRecordOf<HVFlashResults>(kHvMeasurementType, &HVFlashResults::ConstructFromRecord, &HvColumns);
}

}  // namespace insulation

/*
 * Gives a clamp current measurement its stored forms: a table row, a safety header and a 120-byte
 * hex block. One column list serves saving, loading and the recall viewer, so the three agree on
 * names and order. A record starts either from fresh values or from a stored base record, whose
 * clamp values then come from Load by record id. The hex block is computed from those values, the
 * measuring time and a verdict worked out from the stored texts.
 */
#include "measure/supply/clamp_results.h"

#include "measure/supply/record_support.h"
#include "platform/core/clock.h"
#include "store/columns.h"
#include "store/limit_checks.h"
#include "store/levels.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace supply {
namespace {

constexpr std::uint8_t kMilliampereTag = 17;
constexpr std::uint8_t kAmpereTag = 18;
constexpr int kAutoTestCustomerId = -1;

const ColumnList<ClampValues>& ClampColumns() {
  using C = RecordColumn<ClampValues>;
  static const ColumnList<ClampValues> columns = {
      C::Verdict(&ClampValues::current),
      C::Limit(&ClampValues::limit),
      C::Int("Range", &ClampValues::range),
      C::Text("Result_ID_TEXT", &ClampValues::resultText),
      C::Text("Range_TEXT", &ClampValues::rangeText),
      C::Text("Limit_ID_TEXT", &ClampValues::limitText),
  };
  return columns;
}

}  // namespace

// The array starts zeroed, so bytes that no group writes stay 0. Range 1 with a limit of 50 puts
// tag 18 at bytes 0, 6 and 29, the value 100 from byte 1 and 50 from byte 7.
ClampHex BuildClampHex(const ClampValues& v, int timeMeasured, bool passes) {
  ClampHex hex{};
  std::uint8_t* b = hex.data();
  const std::uint8_t tag = v.range == 0 ? kMilliampereTag : kAmpereTag;
  b[0] = tag;
  if (v.range >= 0 && v.range <= 2) {
    PutHexValue(b, 1, v.range == 1 ? 100.0f : 1000.0f);
    b[5] = DecimalsOnly(v.rangeText) | kParameterKind;
  }
  b[6] = tag;
  PutHexValue(b, 7, v.limit);
  b[11] = DecimalsAndRelation(v.limitText) | kParameterKind;
  b[29] = tag;
  PutHexValue(b, 30, v.current);
  b[34] = DecimalsAndRelation(v.resultText) | (passes ? 0 : kFailBits);
  // The PC application reads the measuring time as a signed 16-bit number.
  PutHexValue(b, 42, static_cast<float>(static_cast<std::int16_t>(timeMeasured)));
  b[46] = kParameterKind;
  return hex;
}

std::unique_ptr<CLAMPResults> CLAMPResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<CLAMPResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

CLAMPResults::CLAMPResults(const ClampValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  SetType(kClampType);
  HoldCustomer(std::move(customer));
}

void CLAMPResults::Save() { SaveResultRecord(*this, kClampTable, values_, ClampColumns()); }

bool CLAMPResults::Load() {
  ClampValues v = LoadResultRow(kClampTable, GetId(), ClampColumns());
  // Has to come before the move below, after which the strings in v can no longer be relied on.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

bool CLAMPResults::WriteSafetyHeader() {
  SetVistornCode(kClampFunctionCode);
  SafetyHeaderFields fields = GatherSafetyHeaderFields(kClampFunctionCode);
  // The customer may be null, so it is tested before its id is read. counter_ changes together
  // with the header field, which keeps record and header in agreement.
  if (GetCustomer() && GetCustomer()->GetId() == kAutoTestCustomerId) {
    counter_ = GetId();
    fields.counter = counter_;
  }
  return StoreSafetyHeader(BuildSafetyHeader(fields));
}

bool CLAMPResults::WriteMeasurementHex() {
  const bool passes = store::CheckValueAgainstLimit(values_.resultText, values_.limitText, false);
  const ClampHex hex = BuildClampHex(values_, GetTimeMeasured(), passes);
  return StoreMeasurementHex(hex.data(), hex.size());
}

void RegisterClampRecalledRecord() {
  RegisterRecalledRecordOf<CLAMPResults>(kClampType, &CLAMPResults::CopyFromMeasurement, &ClampColumns);
}

}  // namespace supply

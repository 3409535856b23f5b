/*
 * Moves one leakage result between memory, its table row and two binary blobs. A single column
 * list serves both saving and loading, and the header and measurement blobs are built from the
 * values held in memory. A record made from a stored measurement therefore needs Load before
 * either blob is written; until then its mode is 0.
 */
#include "measure/supply/leak_results.h"

#include "measure/supply/record_support.h"
#include "platform/core/clock.h"
#include "store/columns.h"
#include "store/limit_checks.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace supply {
namespace {

constexpr std::uint8_t kMilliampereTag = 17;
constexpr std::uint8_t kAmpereTag = 18;
constexpr std::uint8_t kVoltageTag = 12;
// 7 << 5 = 0xE0: the kind number sits in the top three bits.
constexpr std::uint8_t kPhaseToPhaseKind = 0xE0;  // kind 7
constexpr std::uint8_t kPlainCustomerMark = 0x33;

// The save names the range column "RANGE", the load "Range": one column,
// SQLite's names being case-insensitive.
ColumnList<LeakValues> LeakColumnsNamingRange(const char* range) {
  using C = RecordColumn<LeakValues>;
  return {
      C::Verdict(&LeakValues::result),
      C::Limit(&LeakValues::limit),
      C::Int("MODE", &LeakValues::mode),
      C::Int(range, &LeakValues::range),
      C::Int("POLARITY", &LeakValues::polarity),
      C::Float("voltage", &LeakValues::voltage),
      C::Text("TEXT_MODE", &LeakValues::modeText),
      C::Text("Result_ID_TEXT", &LeakValues::resultText),
      C::Text("Range_TEXT", &LeakValues::rangeText),
      C::Text("Limit_ID_TEXT", &LeakValues::limitText),
      C::Text("POLARITY_TEXT", &LeakValues::polarityText),
      C::Text("voltage_TEXT", &LeakValues::voltageText),
  };
}
// The list is built on the first call and kept, so the returned reference stays valid.
const ColumnList<LeakValues>& SaveColumns() {
  static const ColumnList<LeakValues> columns = LeakColumnsNamingRange("RANGE");
  return columns;
}
const ColumnList<LeakValues>& LoadColumns() {
  static const ColumnList<LeakValues> columns = LeakColumnsNamingRange("Range");
  return columns;
}

// The unit of a shown value: what follows its last blank.
std::u16string_view UnitOf(std::u16string_view text) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  // "0.05 A " is trimmed first and gives "A"; a text without a blank gives an empty view. The view
  // points into the caller's text.
  const std::size_t blank = text.rfind(u' ');
  return blank == std::u16string_view::npos ? std::u16string_view{} : text.substr(blank + 1);
}

void PutClampLayout(std::uint8_t* b, const LeakValues& v, std::uint8_t resultFormat) {
  const std::uint8_t tag = v.range == 0 ? kMilliampereTag : kAmpereTag;
  b[0] = tag;
  // Range 0 gives 1000 mA, range 1 gives 100 A and range 2 gives 1000 A. For another range, bytes
  // 1 to 5 stay zero.
  if (v.range >= 0 && v.range <= 2) {
    PutHexValue(b, 1, v.range == 1 ? 100.0f : 1000.0f);
    b[5] = DecimalsOnly(v.rangeText) | kParameterKind;
  }
  b[6] = tag;
  PutHexValue(b, 7, v.limit);
  b[11] = DecimalsAndRelation(v.limitText) | kParameterKind;
  b[31] = tag;
  PutHexValue(b, 32, v.result);
  b[36] = resultFormat;
}

void PutSocketLayout(std::uint8_t* b, const LeakValues& v, std::uint8_t resultFormat, bool phaseToPhase) {
  b[6] = kMilliampereTag;
  PutHexValue(b, 7, v.limit);
  b[11] = DecimalsAndRelation(v.limitText) | kParameterKind;
  b[15] = v.polarity != 0 ? 1 : 2;
  b[16] = phaseToPhase ? kPhaseToPhaseKind : kParameterKind;
  // The page shows 50 mA and more in A; the blob's rule is in mA.
  float r = v.result;
  // A shown "0.05 A" is held as 0.05 and becomes 50 mA here, so the bounds below compare in one
  // unit.
  if (UnitOf(v.resultText) == u"A") r *= 1000.0f;
  std::uint8_t tag = kMilliampereTag;
  // Below 0.25 mA the value is raised to 0.25. 2500 mA becomes 2.5 A, exactly 1000 stays in mA,
  // and above 10000 it is held at 10 A. The 10000 test must come before the 1000 test, which would
  // also catch those values.
  if (r < 0.25f) {
    r = 0.25f;
  } else if (r > 10000.0f) {
    r = 10.0f;
    tag = kAmpereTag;
  } else if (r > 1000.0f) {
    r /= 1000.0f;
    tag = kAmpereTag;
  }
  b[31] = tag;
  PutHexValue(b, 32, r);
  b[36] = resultFormat;
  b[50] = kVoltageTag;
  PutHexValue(b, 51, HeldTo(v.voltage, 195.0f, 253.0f));
  b[55] = DecimalsAndRelation(v.voltageText) | kParameterKind;
}

}  // namespace

int LeakFunctionCode(int mode) {
  if (mode == kLeakClampMode) return 142;
  if (mode == kLeakSocketMode) return 143;
  return 0;
}

LeakHex BuildLeakHex(const LeakValues& v, bool passes, bool phaseToPhase) {
  // Zeroes all 120 bytes, so positions that a layout skips are stored as 0.
  LeakHex hex{};
  const std::uint8_t resultFormat = DecimalsAndRelation(v.resultText) | (passes ? 0 : kFailBits);
  // Every mode but clamp takes the socket layout, even one for which LeakFunctionCode returns 0.
  if (v.mode == kLeakClampMode) {
    PutClampLayout(hex.data(), v, resultFormat);
  } else {
    PutSocketLayout(hex.data(), v, resultFormat, phaseToPhase);
  }
  return hex;
}

std::unique_ptr<LEAKResults> LEAKResults::ConstructFromRecord(const SaveMeasurement& stored) {
  auto record = std::make_unique<LEAKResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

LEAKResults::LEAKResults(const LeakValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  SetType(kLeakType);
  HoldCustomer(std::move(customer));
}

void LEAKResults::Save() { SaveResultRecord(*this, kLeakTable, values_, SaveColumns()); }

bool LEAKResults::Load() {
  SetType(kLeakType);
  LeakValues v = LoadResultRow(kLeakTable, GetId(), LoadColumns());
  // Must precede the move below, which gives up the text in v.
  SetResultText(v.resultText);
  // Replaces all values; phaseToPhase has no column, so it is false after a load.
  values_ = std::move(v);
  return true;
}

bool LEAKResults::WriteSafetyHeader() {
  // This header is never the barcode customer's '4', and its function code
  // is not the row's VISTORN_CODE.
  SafetyHeader header = BuildSafetyHeader(GatherSafetyHeaderFields(LeakFunctionCode(values_.mode)));
  // Overwrites the mark in the built header, so it has to stand between building and storing.
  header[0] = kPlainCustomerMark;
  return StoreSafetyHeader(header);
}

bool LEAKResults::WriteMeasurementHex() {
  // The verdict is worked out again from the two texts, not taken from a stored outcome.
  const bool passes = store::CheckScaledValueAgainstLimit(values_.resultText, values_.limitText, false);
  const LeakHex hex = BuildLeakHex(values_, passes, values_.phaseToPhase);
  return StoreMeasurementHex(hex.data(), hex.size());
}

void RegisterLeakRecalledRecord() {
  RegisterRecalledRecordOf<LEAKResults>(kLeakType, &LEAKResults::ConstructFromRecord, &LoadColumns);
}

}  // namespace supply

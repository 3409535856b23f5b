/*
 * Turns the values of one power run into a stored record, in two forms: a database row and a fixed
 * byte block. One column list describes the row for saving, loading and recall, so all three stay
 * in step. For the block, small rule functions pick type code, scale and relation flag per
 * quantity, and BuildPowerHex places the results at fixed offsets. WriteMeasurementHex also
 * consumes the run's shared timed-out flag, which decides the duration written.
 */
#include "measure/power/power_results.h"

#include <cmath>

#include "measure/power/power_rules.h"

#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/limit_checks.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace power {

namespace {

// Bits of a group's format byte. The two kinds share bit 0x20, so a byte takes one or the other;
// the relation bits overlap neither and can be OR-ed in.
constexpr std::uint8_t kKind6 = 0xA0;
constexpr std::uint8_t kKind4 = 0x60;
constexpr std::uint8_t kLess = 0x08;
constexpr std::uint8_t kGreater = 0x10;

std::uint8_t Decimals(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

// One group: type byte, value, format byte.
void PutGroup(std::uint8_t* b, std::size_t t, std::uint8_t type, float value, std::uint8_t format) {
  b[t] = type;
  PutHexValue(b, t + 1, value);
  b[t + 5] = format;
}

// With kLess or kGreater as relation, value is the bound that was passed, not the reading.
struct Encoded {
  std::uint8_t type;
  float value;
  std::uint8_t relation;
};

// Readings outside 195 to 253 are stored as the nearer bound plus a flag: 260 becomes 253 with
// kGreater. The bounds themselves are stored unflagged.
Encoded Voltage(float v) {
  if (v < 195.0f) return {12, 195.0f, kLess};
  if (v > 253.0f) return {12, 253.0f, kGreater};
  return {12, v, 0};
}
Encoded Current(float v) { return v > 20.0f ? Encoded{18, 20.0f, kGreater} : Encoded{18, v, 0}; }
// Above 1000 the type changes to 25 and the value is divided by 1000: 1500 is stored as 1.5, while
// exactly 1000 stays type 24.
Encoded Watts(float v) {
  if (v > 5060.0f) return {25, 5.0f, kGreater};
  if (v > 1000.0f) return {25, v / 1000.0f, 0};
  return {24, v, 0};
}
Encoded VoltAmperes(float v) {
  if (v > 5060.0f) return {41, 5.0f, 0};
  if (v > 1000.0f) return {41, v / 1000.0f, 0};
  return {40, v, 0};
}
// The page judges the largest apparent power by the digits it shows it with
// (a maximum that shows the limit's digits passes); the record's verdict
// bits say the same. Beyond the top range it fails.
bool MaximumPasses(float va, float limit) {
  const FieldDisplay shown = DisplayOf(kApparentPower);
  if (shown.ranges.empty()) return !(va > limit);
  // Past this check some range matches any ordinary number; the loop takes the first match, so the
  // ranges must ascend by their upper end.
  if (va > shown.ranges.back().to) return false;
  const DisplayRange* range = &shown.ranges.back();
  for (const DisplayRange& r : shown.ranges) {
    if (va <= r.to) {
      range = &r;
      break;
    }
  }
  // Rounds as the display does, then returns to VA. With scale 1000 and two decimals, 1234 becomes
  // 1.23 and t is 1230; p is 2 - 3 = -1, a last digit worth ten VA.
  const double digits = std::pow(10.0, range->decimals);
  const double scaled = static_cast<double>(va) / static_cast<double>(range->scale);
  const double t = std::round(scaled * digits) / digits * static_cast<double>(range->scale);
  const int p = range->decimals - static_cast<int>(std::lround(std::log10(static_cast<double>(range->scale))));
  return t < static_cast<double>(limit) + store::RoundingHalfStep(p);
}
Encoded PeCurrent(float v) {
  const double d = v;
  if (d < 0.00025) return {17, 0.25f, kLess};
  if (d > 0.05) return {17, 50.0f, kGreater};
  return {17, static_cast<float>(d * 1000.0), 0};
}

// The minimum, average, maximum and shown value of one quantity.
template <class Rule>
void PutQuantity(std::uint8_t* b, std::size_t first, std::array<float, 4> values, std::uint8_t decimals, Rule rule) {
  // Groups start seven bytes apart but fill six, so one byte between them stays zero. All four
  // values share the decimals of the shown text.
  for (int i = 0; i < 4; ++i) {
    const Encoded e = rule(values[i]);
    PutGroup(b, first + 7 * i, e.type, e.value, e.relation | decimals | kKind6);
  }
}

const ColumnList<PowerValues>& PowerColumns() {
  using C = RecordColumn<PowerValues>;
  using V = PowerValues;
  // Built once, on the first call. ShowPowerResult looks fields up by these names, so a renamed
  // column must change there too.
  static const ColumnList<PowerValues> columns = {
      C::Verdict(&V::result), C::Float("PF", &V::pf), C::Float("IPE", &V::ipe), C::Float("P", &V::p),
      C::Float("ULN", &V::uln), C::Float("IL", &V::il), C::Float("Limit_W", &V::limitW),
      C::Float("Limit_PE", &V::limitPe), C::Int("MODE", &V::mode), C::Int("TIMER_VALUE", &V::timerValue),
      C::Int("POLARITY", &V::polarity),
      C::Float("VA_MIN", &V::vaMin), C::Float("VA_AVG", &V::vaAvg), C::Float("VA_MAX", &V::vaMax),
      C::Float("ULN_MIN", &V::ulnMin), C::Float("ULN_AVG", &V::ulnAvg), C::Float("ULN_MAX", &V::ulnMax),
      C::Float("IL_MIN", &V::ilMin), C::Float("IL_AVG", &V::ilAvg), C::Float("IL_MAX", &V::ilMax),
      C::Float("W_MIN", &V::wMin), C::Float("W_AVG", &V::wAvg), C::Float("W_MAX", &V::wMax),
      C::Float("PF_MIN", &V::pfMin), C::Float("PF_AVG", &V::pfAvg), C::Float("PF_MAX", &V::pfMax),
      C::Float("IPE_MIN", &V::ipeMin), C::Float("IPE_AVG", &V::ipeAvg), C::Float("IPE_MAX", &V::ipeMax),
      C::Text("Result_ID_TEXT", &V::resultText), C::Text("PF_TEXT", &V::pfText), C::Text("IPE_TEXT", &V::ipeText),
      C::Text("P_TEXT", &V::pText), C::Text("ULN_TEXT", &V::ulnText), C::Text("IL_TEXT", &V::ilText),
      C::Text("MODE_TEXT", &V::modeText), C::Text("Limit_W_TEXT", &V::limitWText),
      C::Text("Limit_PE_TEXT", &V::limitPeText), C::Text("POLARITY_TEXT", &V::polarityText),
  };
  return columns;
}

}  // namespace

float PowerRunDuration(int timeMeasured, int timerValue, bool timedOut) {
  // The narrowing to 16 bits matters: 40000 turns into -25536, and a negative time falls back to
  // the set time.
  const auto measured = static_cast<std::int16_t>(timeMeasured);
  if (timedOut || measured < 0) return static_cast<float>(timerValue);
  return static_cast<float>(measured);
}

PowerHex BuildPowerHex(const PowerValues& v, float durationSeconds) {
  // Starts zeroed, so bytes no group covers, such as 189 to 216, stay zero.
  PowerHex hex{};
  std::uint8_t* b = hex.data();
  // A limit of exactly 1000 is already stored as 1.0 with type 41, unlike a reading in
  // VoltAmperes.
  if (v.limitW < 1000.0f) {
    PutGroup(b, 12, 40, v.limitW, Decimals(v.limitWText) | kKind6);
  } else {
    PutGroup(b, 12, 41, v.limitW / 1000.0f, Decimals(v.limitWText) | kKind6);
  }
  PutHexShort(b, 18, static_cast<std::uint16_t>(v.timerValue));
  b[20] = kKind6;
  PutQuantity(b, 21, {v.ulnMin, v.ulnAvg, v.ulnMax, v.uln}, Decimals(v.ulnText), Voltage);
  PutQuantity(b, 49, {v.ilMin, v.ilAvg, v.ilMax, v.il}, Decimals(v.ilText), Current);
  PutQuantity(b, 77, {v.wMin, v.wAvg, v.wMax, v.p}, Decimals(v.pText), Watts);
  // Apparent power: no relation flag; the maximum carries the verdict bits.
  const std::uint8_t vaDecimals = Decimals(v.resultText);
  const float va[4] = {v.vaMin, v.vaAvg, v.vaMax, v.result};
  for (int i = 0; i < 4; ++i) {
    const Encoded e = VoltAmperes(va[i]);
    std::uint8_t format = vaDecimals | kKind6;
    // Replaces kKind6 instead of adding to it, since 0xA0 | 0x60 would give 0xE0 and blur the
    // verdict.
    if (i == 2) format = vaDecimals | (MaximumPasses(v.vaMax, v.limitW) ? 0 : kKind4);
    PutGroup(b, 133 + 7 * i, e.type, e.value, format);
  }
  PutQuantity(b, 161, {v.pfMin, v.pfAvg, v.pfMax, v.pf}, Decimals(v.pfText), [](float x) { return Encoded{0, x, 0}; });
  PutQuantity(b, 217, {v.ipeMin, v.ipeAvg, v.ipeMax, v.ipe}, Decimals(v.ipeText), PeCurrent);
  PutHexValue(b, 245, durationSeconds);
  b[249] = kKind6;
  return hex;
}

std::unique_ptr<POWERResults> POWERResults::ConstructFromRecord(const SaveMeasurement& stored) {
  auto record = std::make_unique<POWERResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

POWERResults::POWERResults(const PowerValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  // These are the ten texts PowerColumns stores; a new text member belongs in both lists.
  for (std::u16string* t : {&values_.resultText, &values_.pfText, &values_.ipeText, &values_.pText,
                            &values_.ulnText, &values_.ilText, &values_.modeText, &values_.limitWText,
                            &values_.limitPeText, &values_.polarityText}) {
    *t = KeptText(*t);
  }
  SetType(kPowerMeasurementType);
  HoldCustomer(std::move(customer));
}

void POWERResults::Save() { SaveResultRecord(*this, kPowerTable, values_, PowerColumns()); }

bool POWERResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(kPowerFunctionCode); }

bool POWERResults::WriteMeasurementHex() {
  // Reads and clears the flag in one step, so a timeout counts for one record; a second call would
  // use the measured time.
  const bool timedOut = instrument::Run().RunTimedOut.exchange(false);
  const PowerHex hex = BuildPowerHex(values_, PowerRunDuration(GetTimeMeasured(), values_.timerValue, timedOut));
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool POWERResults::Load() {
  PowerValues v = LoadResultRow(kPowerTable, GetId(), PowerColumns());
  // Must come before the move, which may leave v.resultText empty.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

void RegisterPowerRecordSave() {
  RegisterRecordSaveOf<POWERResults>(kPowerMeasurementType);
}

void RegisterPowerRecalledRecord() {
  RegisterRecalledRecordOf<POWERResults>(kPowerMeasurementType, &POWERResults::ConstructFromRecord, &PowerColumns);
}

}  // namespace power

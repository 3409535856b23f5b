/*
 * Turns the values of a finished earth-continuity measurement into a result row and two binary
 * blobs, and turns a stored row back into values. The record classes keep the page's values and
 * hand them to free functions, which pick the function code and fill a zeroed byte array at fixed
 * offsets. Both records share one set of column descriptions and one routine for the 25 A layout;
 * the 2-wire record adds its range and compensation to them. The two registration functions at the
 * end tie each class to its measurement type number, for the save thread and for the viewer.
 */
#include "measure/continuity/rpe_results.h"

#include "store/recalled_records.h"

#include "measure/continuity/rpe_limits.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "controls/set_limit.h"
#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/database.h"
#include "store/limit_checks.h"
#include "store/program_state.h"
#include "store/result_rows.h"

namespace continuity {

namespace {

// A value field takes six bytes in the blob: one of these tags, four bytes for PutHexValue and a
// format byte. A tag at 0 therefore has its value at 1 and its format at 5.
constexpr std::uint8_t kOhmTag = 0x4D;      // 'M'
constexpr std::uint8_t kAmpereTag = 0x12;
constexpr std::uint8_t kMilliampereTag = 0x11;
constexpr std::uint8_t kSectionTag = 0x70;
constexpr std::uint8_t kLengthTag = 0x6F;
// Fills the upper bits of a format byte for a field that is not the judged result. The result
// field has the verdict bits below in that place, so a format byte gets one or the other.
constexpr std::uint8_t kParameterKind = 0xA0;
constexpr std::uint8_t kPassLowCurrentBits = 0x20;
constexpr std::uint8_t kFailBits = 0x60;

// The count of decimals comes from the text as shown, because the float does not tell how it was
// displayed. Combined with kParameterKind, three decimals give 0xA3.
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

// The verdict bits of a result field: 0x20 pass with a low test current, 0
// pass, 0x60 fail.
std::uint8_t VerdictBits(bool pass, float current, float threshold) {
  // A fail outweighs a low current. The threshold itself is not low: against 200, a pass at 199.9
  // gives 0x20 and a pass at 200 gives 0.
  if (!pass) return kFailBits;
  return current < threshold ? kPassLowCurrentBits : 0;
}

float Clamp(float v, float low, float high) {
  if (v > high) return high;
  if (v < low) return low;
  return v;
}

// Bytes 0 to 63 of the 25 A layout, the same on both pages but for the
// Z-line format byte (4-wire: fixed three decimals).
template <std::size_t N>
void PutHighRangeFields(std::array<std::uint8_t, N>& hex, const Rpe4WireValues& v, int timeMeasured,
                        std::uint8_t zLineFormat) {
  // The array must arrive zeroed, since the fields of the other limit types are skipped here and
  // not cleared. A standard limit fills bytes from 0 on, kSetZ from 9 on and kSetL from 22 on.
  std::uint8_t* b = hex.data();
  if (v.limitType == kStandardLimit) {
    b[0] = kOhmTag;
    PutHexValue(b, 1, v.limit);
    b[5] = DecimalsAndRelation(v.limitText) | kParameterKind;
    // The set time goes out only with a standard limit in timed mode. The measured time at byte 61
    // does not depend on the limit type.
    if (v.mode == 1) {
      PutHexShort(b, 6, static_cast<std::uint16_t>(v.timerValue));
      b[8] = kParameterKind;
    }
  }
  if (v.limitType == kSetZ) {
    b[9] = kOhmTag;
    PutHexValue(b, 10, v.limitZ);
    b[14] = zLineFormat;
    b[15] = HexTypeCode(v.fuseType);
    b[16] = kAmpereTag;
    PutHexValue(b, 17, v.fuseIN);
    b[21] = Decimals(v.fuseINText) | kParameterKind;
  }
  // The section belongs to both computed limits, the fuse one and the conductor one, so it has a
  // condition of its own between their blocks.
  if (v.limitType == kSetZ || v.limitType == kSetL) {
    b[22] = kSectionTag;
    PutHexValue(b, 23, v.section);
    b[27] = Decimals(v.sectionText) | kParameterKind;
  }
  if (v.limitType == kSetL) {
    b[28] = kLengthTag;
    PutHexValue(b, 29, v.length);
    b[33] = Decimals(v.lengthText) | kParameterKind;
    // Stored one-based: material 0 becomes 1, which keeps it apart from the zero of an unused
    // field.
    b[34] = static_cast<std::uint8_t>(v.material + 1);
    b[35] = kParameterKind;
  }
  b[40] = kOhmTag;
  // The number stops at the 20 ohm end of the range, so 23.5 goes out as 20.0. The format byte at
  // 45 is still made from the text as shown.
  PutHexValue(b, 41, v.result > 20.0f ? 20.0f : v.result);
  // The verdict is worked out again from the result text and the numeric limit, not taken from the
  // record's outcome. The limit is formatted with "%f", so 0.3 is compared as "0.300000".
  const bool pass =
      store::CheckValueAgainstLimit(v.resultText, platform::FormatW(u"%f", static_cast<double>(v.limit)), false);
  b[45] = DecimalsAndRelation(v.resultText) | VerdictBits(pass, v.currentIM, HighRangeCurrentThreshold(v.limitType));
  b[47] = kAmpereTag;
  // The current is held within 0.2 to 30: 0.05 goes out as 0.2 and 31 as 30. As with the result,
  // its format byte follows the text and not the clamped number.
  PutHexValue(b, 48, Clamp(v.currentIM, 0.2f, 30.0f));
  b[52] = DecimalsAndRelation(v.currentIMText) | kParameterKind;
  if (v.mode == 1) {
    PutHexShort(b, 61, static_cast<std::uint16_t>(timeMeasured < 1 ? 1 : timeMeasured));
    b[63] = kParameterKind;
  }
}

// The position is a parameter because the field starts at byte 65 in the 25 A layout and at byte
// 55 in the 200 mA one. It covers six bytes from there.
void PutCompensation(std::uint8_t* b, std::size_t tag, const Rpe2WireValues& v) {
  b[tag] = kOhmTag;
  PutHexValue(b, tag + 1, v.compensation == 1 ? v.compensationValue : 0.0f);
  // With compensation off, the value and text left in v are ignored: the field gets 0 with the
  // fixed format 0xA2, which is kParameterKind with two decimals.
  b[tag + 5] = v.compensation == 1 ? (Decimals(v.compensationValueText) | kParameterKind) : 0xA2;
}

// The columns both tables hold, with the values the 4-wire page hands over.
template <class V>
ColumnList<V> SharedColumns() {
  using C = RecordColumn<V>;
  // A column ties a name in the table to a member of V, so this is a template even though the
  // members are declared in Rpe4WireValues. The names must match the tables exactly as they are
  // spelled here.
  return {
      C::Verdict(&V::result),
      C::Limit(&V::limit),
      C::Float("CurrentIM", &V::currentIM),
      C::Int("MODE", &V::mode),
      C::Int("TIMER_VALUE", &V::timerValue),
      C::Text("Result_TEXT", &V::resultText),
      C::Text("Limit_TEXT", &V::limitText),
      C::Text("CurrentIM_TEXT", &V::currentIMText),
      C::Text("Limit_Type_TEXT", &V::limitTypeText),
      C::Text("Limit_Z_Text", &V::limitZText),
      C::Text("Fuse_Type_TEXT", &V::fuseTypeText),
      C::Text("Fuse_IN_Text", &V::fuseINText),
      C::Text("Length_Text", &V::lengthText),
      C::Text("Section_TEXT", &V::sectionText),
      C::Text("Material_TEXT", &V::materialText),
      C::Int("Limit_Type", &V::limitType),
      C::Float("Limit_Z", &V::limitZ),
      C::Int("Fuse_Type", &V::fuseType),
      C::Float("Fuse_IN", &V::fuseIN),
      C::Float("Lenght", &V::length),  // the stored files' spelling
      C::Float("Section", &V::section),
      C::Int("Material", &V::material),
  };
}

const ColumnList<Rpe4WireValues>& Rpe4WireColumns() {
  // Built at the first call and then shared. The language guards the initialisation of a local
  // static, which matters because saving and loading run on different threads.
  static const ColumnList<Rpe4WireValues> columns = SharedColumns<Rpe4WireValues>();
  return columns;
}

// The 2-wire table adds the range and the compensation.
const ColumnList<Rpe2WireValues>& Rpe2WireColumns() {
  // The lambda runs once, so that the list can be extended before it becomes const.
  static const ColumnList<Rpe2WireValues> columns = [] {
    using C = RecordColumn<Rpe2WireValues>;
    ColumnList<Rpe2WireValues> c = SharedColumns<Rpe2WireValues>();
    c.insert(c.end(), {
                          C::Int("Compensation", &Rpe2WireValues::compensation),
                          C::Float("CompensationValue", &Rpe2WireValues::compensationValue),
                          C::Text("CompensationValue_TEXT", &Rpe2WireValues::compensationValueText),
                          C::Int("Current", &Rpe2WireValues::current),
                          C::Text("Current_TEXT", &Rpe2WireValues::currentText),
                      });
    return c;
  }();
  return columns;
}
// Works through pointers, since a braced list cannot hold references, and replaces the ten texts
// in place. It knows the 4-wire members only; the 2-wire constructor treats its two further texts
// itself.
void KeepTexts(Rpe4WireValues& v) {
  for (std::u16string* t : {&v.resultText, &v.currentIMText, &v.limitText, &v.limitTypeText, &v.limitZText,
                            &v.fuseTypeText, &v.fuseINText, &v.lengthText, &v.sectionText, &v.materialText}) {
    *t = KeptText(*t);
  }
}

}  // namespace

// The mode matters for a standard limit alone: that gives 121 or 122, while kSetZ gives 126 in
// either mode. An unknown limit type gives 1.
int Rpe4WireVistornCode(int mode, int limitType) {
  switch (limitType) {
    case kSetZ: return 126;
    case kSetL: return 127;
    case kStandardLimit: return mode == 0 ? 121 : 122;
    default: return 1;
  }
}

// On the 200 mA range the limit type has no influence, and the code is 3 or 4. On the 25 A range
// the choice follows the 4-wire pattern with codes of its own: a timed run with a standard limit
// gives 125.
int Rpe2WireVistornCode(int mode, int range, int limitType) {
  if (range == 0) return mode == 1 ? 4 : 3;
  if (range != 1) return 1;
  switch (limitType) {
    case kSetZ: return 128;
    case kSetL: return 129;
    case kStandardLimit: return mode == 0 ? 124 : 125;
    default: return 1;
  }
}

Rpe4WireHex BuildRpe4WireHex(const Rpe4WireValues& v, int timeMeasured) {
  Rpe4WireHex hex{};
  // The Z line is always shown with three decimals ("0.000 A" is the text
  // the format was taken from).
  PutHighRangeFields(hex, v, timeMeasured, 0xA3);
  return hex;
}

Rpe2WireHex BuildRpe2WireHex(const Rpe2WireValues& v, int timeMeasured) {
  Rpe2WireHex hex{};
  std::uint8_t* b = hex.data();
  // The 25 A range uses the 4-wire layout with the compensation behind it. The 200 mA range,
  // below, has its own offsets: the measured time, for example, is at 34 and not at 61.
  if (v.current != 0) {
    PutHighRangeFields(hex, v, timeMeasured, Decimals(v.limitZText) | kParameterKind);
    PutCompensation(b, 65, v);
    return hex;
  }
  b[0] = kOhmTag;
  PutHexValue(b, 1, v.limit);
  b[5] = Decimals(v.limitText) | kParameterKind;
  if (v.mode == 1) {
    PutHexShort(b, 6, static_cast<std::uint16_t>(v.timerValue));
    b[8] = kParameterKind;
    PutHexShort(b, 34, static_cast<std::uint16_t>(timeMeasured < 1 ? 1 : timeMeasured));
    b[36] = kParameterKind;
  }
  b[44] = kOhmTag;
  PutHexValue(b, 45, v.result > 200.0f ? 200.0f : v.result);
  // On this range the verdict compares the two texts as shown, and currentIM is in milliamperes,
  // so the threshold is 200.
  b[49] = DecimalsAndRelation(v.resultText) |
          VerdictBits(store::CheckValueAgainstLimit(v.resultText, v.limitText, false), v.currentIM, 200.0f);
  b[51] = kMilliampereTag;
  float ma = v.currentIM;
  // The current has a single byte here, in whole milliamperes, so it is held within 10 to 255: 300
  // gives 255, 7.2 gives 10 and 203.6 gives 204. Rounding has to come before the cast, which would
  // cut the fraction off.
  if (ma > 255.0f) {
    b[52] = 255;
  } else if (ma < 10.0f) {
    b[52] = 10;
  } else {
    b[52] = static_cast<std::uint8_t>(RoundToDecimals(ma, 0));
  }
  b[53] = DecimalsAndRelation(v.currentIMText) | kParameterKind;
  PutCompensation(b, 55, v);
  return hex;
}

// ---- RPE4WIREResults ----------------------------------------------------------

std::unique_ptr<RPE4WIREResults> RPE4WIREResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<RPE4WIREResults>();
  // This brings over the fields of the base record. The value columns keep their defaults until
  // Load has read the row.
  record->AssignWithAutoTest(stored);
  return record;
}

RPE4WIREResults::RPE4WIREResults(const Rpe4WireValues& values, std::shared_ptr<Customer> customer)
    : values_(values) {
  KeepTexts(values_);
  SetType(2);
  HoldCustomer(std::move(customer));
}

void RPE4WIREResults::Save() { SaveResultRecord(*this, kRpe4WireTable, values_, Rpe4WireColumns()); }

bool RPE4WIREResults::WriteSafetyHeader() {
  // The base name must be written out, because the method without arguments declared in this class
  // hides the base's version that takes a code.
  return SaveMeasurement::WriteSafetyHeader(Rpe4WireVistornCode(values_.mode, values_.limitType));
}

bool RPE4WIREResults::WriteMeasurementHex() {
  // The time is read in timed mode only. The 1 passed otherwise is a filler that the builder does
  // not look at.
  const int timeMeasured = values_.mode == 1 ? GetTimeMeasured() : 1;
  const Rpe4WireHex hex = BuildRpe4WireHex(values_, timeMeasured);
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool RPE4WIREResults::Load() {
  // The row is read into a local, so an exception while reading leaves values_ as it was. The
  // result text goes to the base before the move, which empties v of its strings.
  Rpe4WireValues v;
  LoadRecordColumns(kRpe4WireTable, GetId(), v, Rpe4WireColumns());
  SetResultText(v.resultText);
  values_ = std::move(v);
  loaded_ = true;
  return true;
}

bool RPE4WIREResults::DeleteWithRows() {
  Delete();
  store::Transaction transaction;
  ExecNarrowSql(platform::Format("DELETE FROM %s WHERE Measurement_ID = %d", kRpe4WireTable, GetId()));
  // The arguments come from values_, so the record has to be loaded before it is deleted; one
  // fresh from CopyFromMeasurement still has 0 in both.
  ResultValue(values_.result).Delete();
  LimitValue(values_.limit).Delete();
  transaction.Commit();
  return true;
}

float RPE4WIREResults::GetResultID() const { return values_.result; }
float RPE4WIREResults::GetLimitID() const { return values_.limit; }
float RPE4WIREResults::GetCurrentIM() const { return values_.currentIM; }
int RPE4WIREResults::GetMode() const { return values_.mode; }
int RPE4WIREResults::GetTimerValue() const { return values_.timerValue; }

// ---- RPE2WIREResults ----------------------------------------------------------

std::unique_ptr<RPE2WIREResults> RPE2WIREResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<RPE2WIREResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

RPE2WIREResults::RPE2WIREResults(const Rpe2WireValues& values, std::shared_ptr<Customer> customer)
    : values_(values) {
  KeepTexts(values_);
  values_.compensationValueText = KeptText(values_.compensationValueText);
  values_.currentText = KeptText(values_.currentText);
  SetType(1);
  HoldCustomer(std::move(customer));
}

bool RPE2WIREResults::InsertMeasurementRow() {
  // Sets the type once more for records that did not come through the constructor with values, so
  // that the row is inserted as type 1.
  SetType(1);
  return SaveMeasurement::InsertMeasurementRow();
}

void RPE2WIREResults::Save() { SaveResultRecord(*this, kRpe2WireTable, values_, Rpe2WireColumns()); }

bool RPE2WIREResults::WriteSafetyHeader() {
  return SaveMeasurement::WriteSafetyHeader(Rpe2WireVistornCode(values_.mode, values_.current, values_.limitType));
}

bool RPE2WIREResults::WriteMeasurementHex() {
  const int timeMeasured = values_.mode == 1 ? GetTimeMeasured() : 1;
  const Rpe2WireHex hex = BuildRpe2WireHex(values_, timeMeasured);
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool RPE2WIREResults::Load() {
  Rpe2WireValues v = LoadResultRow(kRpe2WireTable, GetId(), Rpe2WireColumns());
  SetResultText(v.resultText);
  values_ = std::move(v);
  loaded_ = true;
  return true;
}

bool RPE2WIREResults::DeleteWithRows() {
  Delete();
  store::Transaction transaction;
  ExecNarrowSql(platform::Format("DELETE FROM %s WHERE Measurement_ID = %d", kRpe2WireTable, GetId()));
  ResultValue(values_.result).Delete();
  LimitValue(values_.limit).Delete();
  transaction.Commit();
  return true;
}

float RPE2WIREResults::GetResultID() const { return values_.result; }
float RPE2WIREResults::GetLimitID() const { return values_.limit; }
float RPE2WIREResults::GetCompensationValue() const { return values_.compensationValue; }
int RPE2WIREResults::GetCompensation() const { return values_.compensation; }
int RPE2WIREResults::GetCurrent() const { return values_.current; }
float RPE2WIREResults::GetCurrentIM() const { return values_.currentIM; }
int RPE2WIREResults::GetMode() const { return values_.mode; }
int RPE2WIREResults::GetTimerValue() const { return values_.timerValue; }

void RegisterRpeRecordSaves() {
  // These numbers must agree with the SetType calls in the constructors and with the numbers used
  // for the recalled records below.
  RegisterRecordSaveOf<RPE2WIREResults>(1);
  RegisterRecordSaveOf<RPE4WIREResults>(2);
}

namespace {

// The columns both records share, by their table names.
void AddSharedColumns(RecalledRecord& out, const Rpe4WireValues& v) {
  // A 2-wire result is passed in as its 4-wire base. The impedance, fuse, length, section and
  // material are handed on as texts, without their numbers; limit and result go under the names
  // Limit_ID and Result_ID.
  out.AddText("Result_TEXT", v.resultText);
  out.AddText("Limit_TEXT", v.limitText);
  out.AddText("CurrentIM_TEXT", v.currentIMText);
  out.AddText("Limit_Type_TEXT", v.limitTypeText);
  out.AddText("Limit_Z_Text", v.limitZText);
  out.AddText("Fuse_Type_TEXT", v.fuseTypeText);
  out.AddText("Fuse_IN_Text", v.fuseINText);
  out.AddText("Length_Text", v.lengthText);
  out.AddText("Section_TEXT", v.sectionText);
  out.AddText("Material_TEXT", v.materialText);
  out.AddInt("Limit_Type", v.limitType);
  out.AddInt("TIMER_VALUE", v.timerValue);
  out.AddInt("MODE", v.mode);
  out.AddFloat("Limit_ID", v.limit);
  out.AddFloat("Result_ID", v.result);
  out.AddFloat("CurrentIM", v.currentIM);
}

}  // namespace

void RegisterRpeRecalledRecords() {
  RegisterRecalledRecord(1, [](const SaveMeasurement& stored) {
    std::unique_ptr<RPE2WIREResults> record = RPE2WIREResults::CopyFromMeasurement(stored);
    record->Load();
    // The values are copied before the record is moved into the RecalledRecord, because the
    // pointer is null afterwards.
    const Rpe2WireValues v = record->Values();
    auto out = std::make_unique<RecalledRecord>(std::move(record));
    AddSharedColumns(*out, v);
    out->AddText("Current_TEXT", v.currentText);
    out->AddText("CompensationValue_TEXT", v.compensationValueText);
    out->AddInt("Current", v.current);
    out->AddInt("Compensation", v.compensation);
    out->AddFloat("CompensationValue", v.compensationValue);
    return out;
  });
  RegisterRecalledRecord(2, [](const SaveMeasurement& stored) {
    std::unique_ptr<RPE4WIREResults> record = RPE4WIREResults::CopyFromMeasurement(stored);
    record->Load();
    const Rpe4WireValues v = record->Values();
    auto out = std::make_unique<RecalledRecord>(std::move(record));
    AddSharedColumns(*out, v);
    return out;
  });
}

}  // namespace continuity

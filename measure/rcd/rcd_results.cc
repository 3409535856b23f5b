/*
 * Turns RCD measurement values into a database row and a fixed-layout byte block, and reads the
 * row back. One column list serves saving, loading and the recalled record, while BuildRcdHex
 * writes the block's common bytes and leaves the rest to the AUTO or the single-test writer. The
 * Result fields change meaning with the mode: resultId is a time in a plain single test, a current
 * in ramp mode and a voltage in AUTO, so read v.mode before using them. The registrations tie the
 * class to record type 8, the number the recall renderer also uses.
 */
#include "measure/rcd/rcd_results.h"

#include "controls/page_helpers.h"
#include "measure/rcd/rcd_rules.h"
#include "platform/core/clock.h"
#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/program_state.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace rcd {

namespace {

// A measured field takes six bytes: a unit tag, a four-byte value and a format byte at tag + 5.
// The format byte combines a state with decimals and relation bits.
constexpr std::uint8_t kTimeTag = 0x64;
constexpr std::uint8_t kMilliampereTag = 0x11;
constexpr std::uint8_t kVoltTag = 0x0C;
constexpr std::uint8_t kHertzTag = 0x04;
constexpr std::uint8_t kParameter = 0xA0;
constexpr std::uint8_t kNotPresent = 0xE0;
constexpr std::uint8_t kFailed = 0x60;
// Already contains the kGreater and kLess bits, so it is assigned whole and not combined with a
// relation.
constexpr std::uint8_t kNoValue = 0xB8;
constexpr std::uint8_t kGreater = 0x10;
constexpr std::uint8_t kLess = 0x08;
// Equal to kFailed | kGreater: the limit was passed without a trip.
constexpr std::uint8_t kNoTripEnd = 0x70;
constexpr std::uint8_t kOneDecimalParameter = 0xA1;
// Compared with ==, which works because -1 has an exact float form; a rounded or computed value
// would not match.
constexpr float kNoTrip = -1.0f;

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

// A voltage field clamped to what the PC application shows (100 … 253 V),
// with the flag of the side it was clamped at.
void PutVoltage(std::uint8_t* b, std::size_t tag, float volts, std::u16string_view text) {
  // The decimals come from the text of the unclamped reading: 99.5 V is stored as 100 with kLess
  // set, but with the format of its own text.
  std::uint8_t format = kParameter | Decimals(text);
  if (volts < 100.0f) {
    volts = 100.0f;
    format |= kLess;
  } else if (volts > 253.0f) {
    volts = 253.0f;
    format |= kGreater;
  }
  b[tag] = kVoltTag;
  PutHexValue(b, tag + 1, volts);
  b[tag + 5] = format;
}

std::uint8_t CharacteristicByte(int type) {
  if (type >= 0 && type <= 2) return 1;
  if (type >= 3 && type <= 5) return 2;
  if (type >= 6 && type <= 8) return 3;
  return 0;
}

// Not derivable as type % 3: the last group starts with 2, so type 6 gives 2, type 7 gives 3 and
// type 8 gives 1.
std::uint8_t Waveform(int type) {
  switch (type) {
    case 0: case 3: case 8: return 1;
    case 1: case 4: case 6: return 2;
    case 2: case 5: case 7: return 3;
    default: return 0;
  }
}

// What a 5 × IΔn test without a trip stores in place of a value.
float NoTripAtFiveTimes(int type) {
  switch (type) {
    case 0: case 1: return 50.0f;
    case 3: case 4: return 150.0f;
    case 2: return 200.0f;
    case 5: return 250.0f;
    default: return 1000.0f;
  }
}

void PutSingleTest(std::uint8_t* b, const RcdValues& v) {
  // Combined with the format of the main result only: the current in ramp mode, the time
  // otherwise. The ramp's time field carries no verdict.
  const std::uint8_t verdict = v.resultState == 0 ? kFailed : 0;
  b[22] = kTimeTag;
  if (v.mode == kRampMode) {
    if (v.tripOutValue >= 0) {
      PutHexValue(b, 23, v.resultTKIdeln);
      b[27] = kParameter | DecimalsAndRelation(v.resultTKIdelnText);
    } else {
      // A negative tripOutValue means there is no time to store; the value bytes keep the zeros
      // BuildRcdHex started with.
      b[27] = kNoValue;
    }
    b[29] = kMilliampereTag;
    PutHexValue(b, 30, v.resultId);
    b[34] = DecimalsAndRelation(v.resultIdText) | verdict;
  } else {
    PutHexValue(b, 23, v.resultId);
    b[27] = DecimalsAndRelation(v.resultIdText) | verdict;
  }
  b[41] = kNotPresent;
  PutVoltage(b, 43, v.resultUc, v.resultUcText);
  PutVoltage(b, 50, v.resultRe, v.resultReText);
  b[57] = kHertzTag;
  PutHexValue(b, 58, v.freq);
  b[62] = kOneDecimalParameter;
}

void PutAutoSequence(std::uint8_t* b, const RcdValues& v) {
  static constexpr std::size_t kTags[kAutoStepCount] = {24, 31, 38, 45, 52, 59};
  // In AUTO mode a result's number and its text sit under different names: field 2 takes its value
  // from resultIdeln but its presence from resultIdelText. Keep both lists in step by position,
  // not by name.
  const float values[kAutoStepCount] = {v.resultRe,       v.resultUc,       v.resultIdeln,
                                        v.resultIdel,     v.resultT05Ideln, v.resultTKIdeln};
  // The text that tells whether field k holds a result (k = 1 … 5). The
  // second field reads Result_UC_TEXT, which in this mode holds the first
  // AUTO result's text: the stored format the PC application reads.
  const std::u16string* presence[kAutoStepCount] = {nullptr,           &v.resultUcText,     &v.resultIdelText,
                                                   &v.resultT05IdelnText, &v.resultTKIdelnText, &v.idelnText};
  b[22] = IsTypeB(v.type) ? 4 : 5;
  b[23] = kParameter;
  // Every field starts as "no value" because the loop may stop early, and the fields it doesn't
  // reach must still read as empty.
  for (std::size_t tag : kTags) b[tag + 5] = kNoValue;
  b[kTags[0]] = kTimeTag;
  for (int k = 0; k < kAutoStepCount; ++k) {
    // Field 0 has no presence text and is always written. An empty text ends the sequence, leaving
    // that field with its time tag but still marked kNoValue.
    if (presence[k] && presence[k]->empty()) break;
    const std::size_t tag = kTags[k];
    const float value = values[k];
    bool goOn = true;
    // The first two fields expect no trip: that stores 1000 with kGreater and goes on, while a
    // trip is a failure and ends the sequence.
    if (k < 2) {
      if (value == kNoTrip) {
        PutHexValue(b, tag + 1, 1000.0f);
        b[tag + 5] = kGreater;
      } else {
        PutHexValue(b, tag + 1, value);
        b[tag + 5] = kFailed;
        goOn = false;
      }
    } else if (value == kNoTrip) {
      PutHexValue(b, tag + 1, k < 4 ? 1000.0f : NoTripAtFiveTimes(v.type));
      b[tag + 5] = kNoTripEnd;
      goOn = false;
    } else {
      const int kind = k;  // fields 2 … 5 are the test kinds 2 … 5
      const float lower = static_cast<float>(RcdTripTimeLimit(v.type, kind, 0));
      const float upper = static_cast<float>(RcdTripTimeLimit(v.type, kind, 1));
      PutHexValue(b, tag + 1, value);
      // A time outside the limits is marked failed but does not end the sequence. For type 3, 160
      // ms in field 4 fails against 50 to 150 ms. With an unknown type both limits are -1, so
      // every measured time is marked failed.
      b[tag + 5] = value >= lower && value <= upper ? 0 : kFailed;
    }
    if (!goOn) break;
    if (k + 1 < kAutoStepCount) b[kTags[k + 1]] = kTimeTag;
  }
  b[71] = kNotPresent;
  PutVoltage(b, 73, v.resultId, v.resultReText);
  PutVoltage(b, 80, v.resultTUc, v.resultTUcText);
  b[87] = kHertzTag;
  PutHexValue(b, 88, v.freq);
  b[92] = kOneDecimalParameter;
}

// The columns in the order the save writes them; the load reads the same
// list.
const ColumnList<RcdValues>& RcdColumns() {
  using C = RecordColumn<RcdValues>;
  using V = RcdValues;
  // Built once, on the first call. The recall viewer looks up values by these names, so renaming a
  // column also breaks its rows. IDELN holds the index idn, not milliamperes.
  static const ColumnList<RcdValues> columns = {
      C::Verdict(&V::resultId),
      C::Float("Result_RE", &V::resultRe),
      C::Float("Result_UC", &V::resultUc),
      C::Float("Result_IDELN", &V::resultIdeln),
      C::Float("Result_IDEL", &V::resultIdel),
      C::Float("Result_T05IDELN", &V::resultT05Ideln),
      C::Float("Result_tKIDELN", &V::resultTKIdeln),
      C::Float("Result_tUC", &V::resultTUc),
      C::Text("Delay_TEXT", &V::delayText),
      C::Float("Delay", &V::delay),
      C::Int("Type", &V::type),
      C::Int("IDELN", &V::idn),
      C::Int("MODE", &V::mode),
      C::Int("Polarity", &V::polarity),
      C::Int("RCD_RESULT_STATE", &V::resultState),
      C::Float("FREQ", &V::freq),
      C::Float("TripOutValue", &V::tripOutValue),
      C::Text("Result_ID_TEXT", &V::resultIdText),
      C::Text("Result_RE_TEXT", &V::resultReText),
      C::Text("Result_UC_TEXT", &V::resultUcText),
      C::Text("Result_IDELN_TEXT", &V::resultIdelnText),
      C::Text("Result_IDEL_TEXT", &V::resultIdelText),
      C::Text("Result_T05IDELN_TEXT", &V::resultT05IdelnText),
      C::Text("Result_tKIDELN_TEXT", &V::resultTKIdelnText),
      C::Text("Result_tUC_TEXT", &V::resultTUcText),
      C::Text("Type_TEXT", &V::typeText),
      C::Text("IDELN_TEXT", &V::idelnText),
      C::Text("MODE_TEXT", &V::modeText),
      C::Text("Polarity_TEXT", &V::polarityText),
  };
  return columns;
}

// Covers the same thirteen text fields as RcdColumns; a new text column needs an entry here too.
void KeepTexts(RcdValues& v) {
  for (std::u16string* t : {&v.resultIdText, &v.resultReText, &v.resultUcText, &v.resultIdelnText,
                            &v.resultIdelText, &v.resultT05IdelnText, &v.resultTKIdelnText, &v.resultTUcText,
                            &v.typeText, &v.idelnText, &v.modeText, &v.polarityText, &v.delayText}) {
    *t = KeptText(*t);
  }
}

}  // namespace

int RcdFunctionCode(int mode, int type) {
  switch (mode) {
    case 0: return 42;
    case 1: return 41;
    case 2: return 40;
    case 3: return type == 2 || type == 5 ? 43 : 44;
    case 4: return 45;
    case 5: return 46;
    default: return 0;
  }
}

// Kinds 2 and 3 use the limits at rated current, 4 and 5 those at five times it; bound 0 asks for
// the lower limit, 1 for the upper. Type 5 with kind 4 gives 60 and 200. Arguments out of range
// give -1, and types without a minimum time give a lower limit of 0.
int RcdTripTimeLimit(int type, int kind, int bound) {
  if (kind < 2 || kind > 5 || bound < 0 || bound > 1 || type < 0 || type >= kTypeCount) return -1;
  const bool fiveTimes = kind >= 4;
  int lower = 0, upper = 0;
  if (type == 3 || type == 4) {
    lower = fiveTimes ? 50 : 130;
    upper = fiveTimes ? 150 : 500;
  } else if (type == 5) {
    lower = fiveTimes ? 60 : 130;
    upper = fiveTimes ? 200 : 500;
  } else if (type == 2) {
    upper = fiveTimes ? 150 : 300;
  } else {
    upper = fiveTimes ? 40 : 300;
  }
  return bound == 0 ? lower : upper;
}

RcdHex BuildRcdHex(const RcdValues& v, bool contact50V) {
  // Zeroed first, since several branches skip bytes and rely on them being 0.
  RcdHex hex{};
  std::uint8_t* b = hex.data();
  b[0] = CharacteristicByte(v.type);
  b[1] = kParameter;
  if (IsDelayed(v.type)) {
    b[2] = kTimeTag;
    PutHexValue(b, 3, v.delay);
    b[7] = kParameter | DecimalsAndRelation(v.delayText);
  } else {
    b[7] = kNotPresent;
  }
  b[8] = kMilliampereTag;
  // An index without a current gives 0: the unit tag stays, but value and format remain zero.
  if (const int ma = IdnMilliamps(v.idn)) {
    PutHexValue(b, 9, static_cast<float>(ma));
    b[13] = kParameter;
  }
  b[14] = Waveform(v.type);
  b[15] = kParameter;
  b[16] = v.polarity == 0 ? 1 : 2;
  b[17] = kParameter;
  b[18] = contact50V ? 50 : 25;
  b[19] = kParameter;
  b[20] = 5;
  b[21] = kParameter;
  // Must come before the mode's part: in AUTO, byte 41 lies inside the third field's value (39 to
  // 42), and writing it later would damage that number.
  b[41] = kNotPresent;
  if (v.mode == kAutoMode) {
    PutAutoSequence(b, v);
  } else {
    PutSingleTest(b, v);
  }
  return hex;
}

// Takes over the general record data only; the RCD values come from Load, by the record's id.
std::unique_ptr<RCDResults> RCDResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<RCDResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

RCDResults::RCDResults(const RcdValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  KeepTexts(values_);
  SetType(8);
  HoldCustomer(std::move(customer));
}

void RCDResults::Save() { SaveResultRecord(*this, kRcdTable, values_, RcdColumns()); }

int RCDResults::Load() {
  RcdValues v = LoadResultRow(kRcdTable, GetId(), RcdColumns());
  // Done before the move below, which may leave the texts in v empty.
  SetResultText(v.resultIdText);
  values_ = std::move(v);
  return 1;
}

bool RCDResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(GetFunctionCode()); }

bool RCDResults::WriteMeasurementHex() {
  // The contact-voltage choice of the settings page now, not of the run.
  const bool contact50V = Controls().PageSetting(kContactVoltagePage, 53) == 1;
  const RcdHex hex = BuildRcdHex(values_, contact50V);
  // The block is copied to the front of the larger common buffer, whose remaining bytes stay zero.
  MeasurementHex stored{};
  std::copy(hex.begin(), hex.end(), stored.begin());
  return StoreMeasurementHex(stored);
}

void RegisterRcdRecordSave() {
  RegisterRecordSaveOf<RCDResults>(8);
}

// Passes the column list as a function, so the list is built when first asked for and not at
// registration.
void RegisterRcdRecalledRecord() {
  RegisterRecalledRecordOf<RCDResults>(8, &RCDResults::CopyFromMeasurement, &RcdColumns);
}

}  // namespace rcd

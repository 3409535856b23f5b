/*
 * Turns the values of one earth resistance result into a table row and an 80-byte block, and reads
 * the row back. One column list serves both directions, so a column added there is saved and
 * loaded alike. The block also needs the contact voltage setting, which the values do not carry,
 * so it is read when the block is written. A record made from a stored measurement holds default
 * values until Load fills them.
 */
#include "measure/earth/ra_results.h"

#include "controls/page_helpers.h"
#include "measure/earth/ra_rules.h"
#include "platform/core/clock.h"
#include "shell/page_ids.h"
#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/limit_checks.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace earth {

namespace {

constexpr std::uint8_t kParameterKind = 0xA0;
// Added to the Uc byte when the verdict fails; a pass adds nothing.
constexpr std::uint8_t kFailBits = 0x60;
constexpr float kHexResultCeiling = 2000.0f;
constexpr int kContactVoltageSetting = 53;

std::uint8_t Decimals(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

// Declared once for the save and the load, in the order the save writes.
const ColumnList<RaValues>& RaColumns() {
  using C = RecordColumn<RaValues>;
  static const ColumnList<RaValues> columns = {
      C::Verdict(&RaValues::result),
      C::Float("ULPE", &RaValues::ulpe),
      C::Float("ULN", &RaValues::uc),
      C::Float("IPSC", &RaValues::ipsc),
      C::Limit(&RaValues::limit),
      C::Text("Result_ID_TEXT", &RaValues::resultText),
      C::Text("ULN_TEXT", &RaValues::ucText),
      C::Text("ULPE_TEXT", &RaValues::ulpeText),
      C::Text("IPSC_TEXT", &RaValues::ipscText),
      C::Text("Limit_ID_TEXT", &RaValues::limitText),
      C::Int("nominalCurrent", &RaValues::nominalCurrent),
      C::Text("NominalCurrent_TEXT", &RaValues::nominalCurrentText),
      C::Float("FREQ", &RaValues::frequency),
  };
  return columns;
}

}  // namespace

// The block starts as zeros, so a position not written here stays 0. The values put at 1, 11, 39,
// 53 and 60 each have a marker byte four positions later, at 5, 15, 43, 57 and 64.
RaHex BuildRaHex(const RaValues& v, int contactVoltageSetting) {
  RaHex hex{};
  std::uint8_t* b = hex.data();
  b[0] = 0x11;
  // An index outside the table leaves the current at zero.
  if (const auto current = NominalCurrentOf(v.nominalCurrent)) {
    PutHexValue(b, 1, static_cast<float>(current->milliampere));
  }
  b[5] = kParameterKind;
  b[6] = static_cast<std::uint8_t>(ContactVoltageVolts(contactVoltageSetting));
  b[7] = kParameterKind;
  b[8] = 5;
  b[9] = kParameterKind;
  b[10] = 0x4D;
  // A result of 2500 goes out as 2000, while byte 15 keeps the decimals of the text shown.
  PutHexValue(b, 11, v.result > kHexResultCeiling ? kHexResultCeiling : v.result);
  b[15] = kParameterKind | Decimals(v.resultText);
  b[38] = 0x0C;
  PutHexValue(b, 39, v.uc);
  // The record's verdict is the page's: a reading at or below 0 is under the
  // range ("<0.0") and below any limit, as the page, the viewer and the
  // printout judge it.
  const bool passes = store::CheckValueAgainstLimit(v.resultText, v.limitText, false);
  b[43] = Decimals(v.ucText) | (passes ? 0 : kFailBits);
  b[52] = 0x0C;
  PutHexValue(b, 53, v.ulpe);
  b[57] = kParameterKind | Decimals(v.ulpeText);
  b[59] = 0x04;
  PutHexValue(b, 60, v.frequency);
  b[64] = 0xA1;
  return hex;
}

std::unique_ptr<RAResults> RAResults::ConstructFromRecord(const SaveMeasurement& stored) {
  auto record = std::make_unique<RAResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

RAResults::RAResults(const RaValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  // Row and block both use these texts, so they pass through KeptText before either is written.
  for (std::u16string* t : {&values_.resultText, &values_.ucText, &values_.ulpeText, &values_.ipscText,
                            &values_.limitText, &values_.nominalCurrentText}) {
    *t = KeptText(*t);
  }
  SetType(kRaMeasurementType);
  HoldCustomer(std::move(customer));
}

void RAResults::Save() { SaveResultRecord(*this, kRaTable, values_, RaColumns()); }

bool RAResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(kRaFunctionCode); }

bool RAResults::WriteMeasurementHex() {
  const RaHex hex = BuildRaHex(values_, Controls().PageSetting(kContactVoltagePage, kContactVoltageSetting));
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool RAResults::Load() {
  RaValues v = LoadResultRow(kRaTable, GetId(), RaColumns());
  // The text must be taken before the move below, which may leave the strings of v empty.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

void RegisterRaRecordSave() {
  RegisterRecordSaveOf<RAResults>(kRaMeasurementType);
}

void RegisterRaRecalledRecord() {
  RegisterRecalledRecordOf<RAResults>(kRaMeasurementType, &RAResults::ConstructFromRecord, &RaColumns);
}

}  // namespace earth

/*
 * Turns a loop impedance result into its stored form and reads it back. The constructor takes the
 * page's values and Save writes them as a table row, a header blob and a fixed-layout binary blob,
 * with a link to a running auto test. One column list drives both the writing and the loading, so
 * the two directions stay in step. The code functions and the blob builder depend on their
 * arguments alone; the contact voltage setting is fetched at save time and passed in.
 */
#include "measure/loop/zline_results.h"

#include "controls/page_helpers.h"
#include "platform/core/clock.h"
#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/database.h"
#include "store/result_rows.h"
#include "store/recalled_records.h"

namespace loop {

namespace {

constexpr std::uint8_t kParameterKind = 0xA0;  // SetHexKindFlags kind 6
constexpr std::uint8_t kMeasuredKind = 0xE0;   // kind 7
constexpr std::uint8_t kOhmTag = 0x4D;         // 'M'
constexpr std::uint8_t kAmpereTag = 0x12;
constexpr std::uint8_t kKiloampereTag = 0x13;
constexpr std::uint8_t kVoltTag = 0x0C;
constexpr std::uint8_t kSectionTag = 0x70;  // 'p'
constexpr std::uint8_t kTimeTag = 0x65;     // 'e'
constexpr int kContactVoltageSetting = 53;

// Row of the code tables by mode: 0 L-L, 1 L-N, 2 L-PE, -1 none.
int ModeRow(int mode) {
  switch (mode) {
    case 4:
    case 11: return 0;
    case 5:
    case 12: return 1;
    case 13:
    case 14: return 2;
    default: return -1;
  }
}

std::uint8_t Decimals(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

// The format byte holds the decimals and the kind together. The decimals come from the text as
// shown, not from the float, so the stored format follows the displayed digits.
std::uint8_t ParameterFormat(std::u16string_view text) {
  std::uint8_t f = Decimals(text);
  SetHexKindFlags(f, 6);
  return f;
}

// Exact float comparison works here because the page stores a whole index cast to float. Index 2
// gives 0.4 s; a value outside 0 to 3 gives 0.
float TripSeconds(float index) {
  if (index == 0.0f) return 0.1f;
  if (index == 1.0f) return 0.2f;
  if (index == 2.0f) return 0.4f;
  if (index == 3.0f) return 5.0f;
  return 0.0f;
}

// The columns in the order the save writes them; the load reads them all.
const ColumnList<ZlineValues>& ZlineColumns() {
  using V = ZlineValues;
  using C = RecordColumn<V>;
  // Built once, on the first call, and shared after that. The recall renderer asks for values by
  // these names, such as "Mode" or "IPSC_TEXT", so a renamed column must be renamed there too.
  static const ColumnList<V> columns = {
      C::Verdict(&V::result),
      C::Float("ULN", &V::uln),
      C::Float("ULPE", &V::ulpe),
      C::Float("IPSC", &V::ipsc),
      C::Limit(&V::limit),
      C::Int("Mode", &V::mode),
      C::Int("Result_State", &V::resultState),
      C::Text("Result_ID_TEXT", &V::resultText),
      C::Text("ULN_TEXT", &V::ulnText),
      C::Text("ULPE_TEXT", &V::ulpeText),
      C::Text("IPSC_TEXT", &V::ipscText),
      C::Text("Limit_ID_TEXT", &V::limitText),
      C::Text("Mode_TEXT", &V::modeText),
      C::Float("FREQ", &V::freq),
      C::Text("Limit_Type_TEXT", &V::limitTypeText),
      C::Text("Limit_IN_Text", &V::limitInText),
      C::Text("Limit_IB_Text", &V::limitIbText),
      C::Text("T_SET_Text", &V::tSetText),
      C::Text("Material_TEXT", &V::materialText),
      C::Text("Material_TYPE_TEXT", &V::materialTypeText),
      C::Text("Section_TEXT", &V::sectionText),
      C::Int("Limit_Type", &V::limitType),
      C::Float("Limit_IN", &V::limitIn),
      C::Float("Limit_IB", &V::limitIb),
      C::Float("T_TES_IN", &V::tTesIn),
      C::Int("Material", &V::material),
      C::Int("Material_TYPE", &V::materialType),
      C::Float("Section", &V::section),
      C::Float("LOOPX", &V::loopX),
      C::Float("LOOPR", &V::loopR),
      C::Float("CONDUCTORS", &V::conductors),
      C::Text("CONDUCTORS_TEXT", &V::conductorsText),
      C::Int("PROT_Type", &V::protType),
      C::Text("PROT_Type_TEXT", &V::protTypeText),
  };
  return columns;
}

}  // namespace

int ZlineFunctionCode(int mode, int limitType) {
  const int row = ModeRow(mode);
  if (row < 0 || limitType < 0 || limitType > 4) return 0;
  // Ut is offered on the L-PE loops only; the other rows have no code for it.
  if (limitType == 4 && row != 2) return 0;
  // Each row has four codes of its own: mode 5 with limit type 3 gives 60 + 4 + 3 = 67. Type 4
  // fits only after the last row (60 + 8 + 4 = 72); on row 0 it would give 64, which is already
  // row 1 with type 0.
  return 60 + 4 * row + limitType;
}

int ZlineHexResultCode(int mode, int limitType) {
  // Rows follow ModeRow and columns the limit type, so mode 12 with type 3 gives 8. Types 1 and 2
  // share a code within a row.
  static constexpr int kCodes[3][5] = {{1, 2, 2, 7, 0}, {1, 4, 4, 8, 0}, {1, 5, 5, 9, 9}};
  const int row = ModeRow(mode);
  if (row < 0 || limitType < 0 || limitType > 4) return 0;
  return kCodes[row][limitType];
}

ZlineHex BuildZlineHex(const ZlineValues& v, int contactVoltageSetting) {
  // Zeroed at the start, so the fields of limit types and modes that don't apply stay 0. A full
  // value field is a tag, four bytes of number and a format byte, as in bytes 2, 3 to 6 and 7.
  ZlineHex hex{};
  std::uint8_t* b = hex.data();
  const int lt = v.limitType;
  b[0] = (v.mode == 11 || v.mode == 12 || v.mode == 13) ? 2 : 1;
  b[1] = kParameterKind;
  if (lt == 1) {
    b[2] = kKiloampereTag;
    PutHexValue(b, 3, v.limitIb);
    b[7] = ParameterFormat(v.limitIbText);
  }
  if (lt == 2 || lt == 3 || lt == 4) {
    b[8] = kAmpereTag;
    PutHexValue(b, 9, v.limitIn);
    b[13] = ParameterFormat(v.limitInText);
    b[14] = HexTypeCode(v.protType);
    b[15] = kParameterKind;
  }
  if (lt == 2) {
    // Index 0 is written as 1, which keeps it apart from the 0 left by the other limit types.
    b[22] = static_cast<std::uint8_t>(v.material + 1);
    b[23] = kParameterKind;
    b[24] = kSectionTag;
    PutHexValue(b, 25, v.section);
    b[29] = ParameterFormat(v.sectionText);
    b[30] = static_cast<std::uint8_t>(v.materialType + 1);
    b[31] = kParameterKind;
  }
  if (lt == 3 || lt == 4) {
    b[34] = kTimeTag;
    // The record keeps the trip-time index, while the blob needs seconds; the text supplies only
    // the decimals.
    PutHexValue(b, 35, TripSeconds(v.tTesIn));
    b[39] = ParameterFormat(v.tSetText);
  }
  b[40] = contactVoltageSetting == 0 ? 25 : 50;
  b[41] = kParameterKind;
  b[42] = 5;
  b[43] = kParameterKind;
  b[44] = static_cast<std::uint8_t>(ZlineHexResultCode(v.mode, lt));
  b[45] = kParameterKind;
  b[46] = kOhmTag;
  PutHexValue(b, 47, v.result);
  b[51] = ParameterFormat(v.resultText);
  b[53] = kOhmTag;
  PutHexValue(b, 54, v.loopR);
  // R and X have no text in the record, so their format bytes carry the kind without decimals.
  b[58] = kMeasuredKind;
  b[60] = kOhmTag;
  PutHexValue(b, 61, v.loopX);
  b[65] = kMeasuredKind;
  // The unit is read from the shown text, so a text with a "k" selects the kiloampere tag. The
  // number is passed on unscaled.
  b[67] = v.ipscText.find(u'k') != std::u16string::npos ? kKiloampereTag : kAmpereTag;
  PutHexValue(b, 68, v.ipsc);
  std::uint8_t ipscFormat = Decimals(v.ipscText);
  if (lt == 0) {
    SetHexKindFlags(ipscFormat, 6);
  } else if (lt >= 1 && lt <= 4) {
    SetHexKindIfNotEvaluated(ipscFormat, v.resultState);
  }
  b[72] = ipscFormat;
  // Each pair of modes has its own voltage field, and only that one is filled. An unknown mode
  // leaves all three at 0.
  switch (v.mode) {
    case 4:
    case 11:
      b[81] = kVoltTag;
      PutHexValue(b, 82, v.ulpe);
      b[86] = ParameterFormat(v.ulpeText);
      break;
    case 5:
    case 12:
      b[88] = kVoltTag;
      PutHexValue(b, 89, v.uln);
      b[93] = ParameterFormat(v.ulnText);
      break;
    case 13:
    case 14:
      b[95] = kVoltTag;
      PutHexValue(b, 96, v.ulpe);
      b[100] = ParameterFormat(v.ulpeText);
      break;
    default: break;
  }
  b[102] = 4;
  PutHexValue(b, 103, v.freq);
  // Frequency has no shown text, so a fixed sample text sets its decimals whatever the value.
  b[107] = ParameterFormat(u"50.0 Hz");
  // The count is kept as a float; the cast drops any fraction.
  if (lt == 2) b[112] = static_cast<std::uint8_t>(static_cast<int>(v.conductors));
  b[113] = lt == 2 ? kParameterKind : kMeasuredKind;
  return hex;
}

std::unique_ptr<ZLINEResults> ZLINEResults::CopyFromMeasurement(const SaveMeasurement& stored) {
  auto record = std::make_unique<ZLINEResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

ZLINEResults::ZLINEResults(const ZlineValues& values, std::shared_ptr<Customer> customer) : values_(values) {
  // Works on the record's own copy, not on the caller's values. A text field added to ZlineValues
  // must be added to this list to get the same treatment.
  for (std::u16string* t :
       {&values_.resultText, &values_.ulnText, &values_.ulpeText, &values_.ipscText, &values_.limitText,
        &values_.modeText, &values_.protTypeText, &values_.limitTypeText, &values_.limitInText,
        &values_.limitIbText, &values_.tSetText, &values_.materialText, &values_.materialTypeText,
        &values_.sectionText, &values_.conductorsText}) {
    *t = KeptText(*t);
  }
  SetType(kZlineMeasurementType);
  SetOutcome(values_.resultState);
  HoldCustomer(std::move(customer));
}

void ZLINEResults::Save() {
  // If the save can't begin, no result row or blob is written and EndSave isn't called.
  if (!BeginRecordSave(*this)) return;
  // Not StoreResultRow: the link to a running auto test is written inside
  // the row's transaction, so the row and its step link land together.
  {
    // The row comes first because its number is needed to store the columns. The block ends the
    // transaction's scope before EndSave runs.
    store::Transaction transaction;
    const int row = InsertResultRow(kZlineTable);
    SaveRecordColumns(kZlineTable, row, values_, ZlineColumns());
    WriteSafetyHeader();
    WriteMeasurementHex();
    store::LinkToRunningAutoTest(*this);
    transaction.Commit();
  }
  EndSave();
}

bool ZLINEResults::WriteSafetyHeader() {
  // This method hides the base one of the same name, so the call must name the base class.
  return SaveMeasurement::WriteSafetyHeader(ZlineFunctionCode(values_.mode, values_.limitType));
}

bool ZLINEResults::WriteMeasurementHex() {
  const ZlineHex hex = BuildZlineHex(values_, Controls().PageSetting(kContactVoltagePage, kContactVoltageSetting));
  return StoreMeasurementHex(hex.data(), hex.size());
}

bool ZLINEResults::Load() {
  ZlineValues v = LoadResultRow(kZlineTable, GetId(), ZlineColumns());
  // Must come before the move below, which leaves the texts in v unspecified.
  SetResultText(v.resultText);
  values_ = std::move(v);
  return true;
}

void RegisterZlineRecordSave() {
  RegisterRecordSaveOf<ZLINEResults>(kZlineMeasurementType);
}

void RegisterZlineRecalledRecord() {
  RegisterRecalledRecordOf<ZLINEResults>(kZlineMeasurementType, &ZLINEResults::CopyFromMeasurement, &ZlineColumns);
}

}  // namespace loop

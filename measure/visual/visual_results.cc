/*
 * Stores a visual inspection as a table row and a fixed-size blob, and reads the row back for the
 * viewer. The constructor or Load fills values_, and Save and WriteMeasurementHex work from it, so
 * a record made by ConstructFromRecord needs Load before either. Save, Load and the recall
 * registration share one column list, which ties each column name to its field.
 */
#include "measure/visual/visual_results.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/result_rows.h"

namespace visual {
namespace {

// Counted from 0: the name field takes bytes 91 to 150, so the whole layout has 151 bytes, one
// more than the 150 that are kept.
constexpr std::size_t kNameAt = 91;
constexpr int kNamePadding = 60;

const ColumnList<VisualValues>& VisualColumns() {
  using C = RecordColumn<VisualValues>;
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const ColumnList<VisualValues> columns = {
      C::Int("RESULT_1", &VisualValues::result1),
      C::Text("NAME", &VisualValues::name),
  };
  return columns;
}

}  // namespace

VisualHex BuildVisualHex(int result1, std::u16string_view partName) {
  // The name field is laid down whole (60 bytes) and the blob then cut after
  // its 59th byte, as the PC application reads it.
  std::array<std::uint8_t, kNameAt + 2 * kPartNameLength> whole{};
  PutHexValue(whole.data(), 1, static_cast<float>(result1));
  PutHeaderText(whole.data(), kNameAt, 2 * kPartNameLength, kNamePadding, partName);
  VisualHex hex{};
  std::copy(whole.begin(), whole.begin() + kVisualHexSize, hex.begin());
  return hex;
}

VISUAL_INSPResults::VISUAL_INSPResults(int verdict, std::shared_ptr<Customer> customer,
                                       std::u16string_view partName) {
  SetType(kVisualType);
  HoldCustomer(std::move(customer));
  values_.result1 = verdict;
  values_.name = KeptText(std::u16string(partName));
}

std::unique_ptr<VISUAL_INSPResults> VISUAL_INSPResults::ConstructFromRecord(const SaveMeasurement& stored) {
  auto record = std::make_unique<VISUAL_INSPResults>();
  record->AssignWithAutoTest(stored);
  return record;
}

void VISUAL_INSPResults::Save() { SaveResultRecord(*this, kVisualTable, values_, VisualColumns()); }

bool VISUAL_INSPResults::Load() {
  values_ = LoadResultRow(kVisualTable, GetId(), VisualColumns());
  // Both lines read the value just loaded, so the row has to come first; a verdict of 1 gives text
  // 282 and outcome 1.
  SetResultText(GetText(values_.result1 != 0 ? kPassTextId : kFailTextId));
  SetOutcome(values_.result1);
  return true;
}

bool VISUAL_INSPResults::WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(kVisualFunctionCode); }

bool VISUAL_INSPResults::WriteMeasurementHex() {
  const VisualHex hex = BuildVisualHex(values_.result1, values_.name);
  return StoreMeasurementHex(hex.data(), hex.size());
}

void RegisterVisualRecordSave() { RegisterRecordSaveOf<VISUAL_INSPResults>(kVisualType); }

void RegisterVisualRecalledRecord() {
  RegisterRecalledRecordOf<VISUAL_INSPResults>(kVisualType, &VISUAL_INSPResults::ConstructFromRecord,
                                               &VisualColumns);
}

}  // namespace visual

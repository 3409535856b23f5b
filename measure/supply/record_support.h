// What the four records of this folder share when they store themselves:
// format bytes from a shown text, a value held to a blob's range, and the
// steps after the Measurement row (result row, columns, blobs in one
// transaction, then the link to a running auto test and the flush).
#pragma once

#include <cstdint>
#include <string_view>

#include "store/auto_test_link.h"
#include "store/blobs.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/save_measurement.h"

namespace supply {

inline constexpr std::uint8_t kParameterKind = 0xA0;  // kind 6
inline constexpr std::uint8_t kFailBits = 0x60;       // kind 4

// Bits 0-2 the decimals of the text, then 0x10 for '>', 0x08 for '<' and
// 0x18 for an empty text.
inline std::uint8_t DecimalsAndRelation(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  SetHexRelationFlags(f, text);
  return f;
}

inline std::uint8_t DecimalsOnly(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

inline float HeldTo(float v, float low, float high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// The record's part of a save once its Measurement row is in.
template <class Record, class V>
void StoreResultRow(Record& record, const char* table, const V& values, const ColumnList<V>& columns) {
  {
    store::Transaction transaction;
    const int row = record.InsertResultRow(table);
    SaveRecordColumns(table, row, values, columns);
    record.WriteSafetyHeader();
    record.WriteMeasurementHex();
    transaction.Commit();
  }
  store::LinkToRunningAutoTest(record);
  FlushFlashDisk();
}

}  // namespace supply

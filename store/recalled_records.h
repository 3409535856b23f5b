// The recalled-record registry: how the stored-measurement viewer, a page
// above the function folders, reads a stored result as its function's
// record without including any function's headers.
//
// Each function folder registers, once at start-up, a loader for its
// measurement type: it builds the function's result record from the generic
// stored record (its CopyFromMeasurement / ConstructFromRecord), loads it by
// Measurement_ID and hands it back with its columns readable by the result
// table's column names ("Result_TEXT", "Limit_Type", "CurrentIM", ...). The
// viewer's renderers read those names, as each result record spells them.
//
// A type without a loader has no renderer: the viewer shows its header rows
// only.
//
// Threads: registration runs once at start-up (a page's init-after-load);
// loading runs on the UI thread. The registry itself is safe from any
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/columns.h"
#include "store/save_measurement.h"

// A loaded result record and its columns by name. An unknown column reads as
// the empty text or 0, which is what a renderer shows for a value the row
// does not hold.
class RecalledRecord {
 public:
  explicit RecalledRecord(std::unique_ptr<SaveMeasurement> record) : record_(std::move(record)) {}

  // The function's record itself (its base fields, GetTimeMeasured ...).
  const SaveMeasurement& Record() const { return *record_; }

  std::u16string Text(std::string_view column) const;
  int Int(std::string_view column) const;
  float Float(std::string_view column) const;

  // Filled by the registering folder after the record's Load.
  void AddText(std::string name, std::u16string value) { texts_.emplace_back(std::move(name), std::move(value)); }
  void AddInt(std::string name, int value) { ints_.emplace_back(std::move(name), value); }
  void AddFloat(std::string name, float value) { floats_.emplace_back(std::move(name), value); }

 private:
  std::unique_ptr<SaveMeasurement> record_;
  std::vector<std::pair<std::string, std::u16string>> texts_;
  std::vector<std::pair<std::string, int>> ints_;
  std::vector<std::pair<std::string, float>> floats_;
};

// Builds the function's record from the stored one (which it leaves
// unchanged), loads it and returns it with its columns; never null.
using RecalledRecordLoader = std::function<std::unique_ptr<RecalledRecord>(const SaveMeasurement& stored)>;

// Installs (replaces) the loader of a measurement type.
void RegisterRecalledRecord(int type, RecalledRecordLoader loader);
// The stored record as its function's loaded record; null for a type
// without a loader.
std::unique_ptr<RecalledRecord> LoadRecalledRecord(const SaveMeasurement& stored);

// Every listed column of a loaded record's values, by its column name.
template <class Values>
void AddRecordColumns(RecalledRecord& out, const Values& values, const ColumnList<Values>& columns) {
  for (const RecordColumn<Values>& c : columns) {
    c.Visit(values, [&out](const char* name, const auto& value) {
      using V = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<V, int>) {
        out.AddInt(name, value);
      } else if constexpr (std::is_same_v<V, float>) {
        out.AddFloat(name, value);
      } else {
        out.AddText(name, value);
      }
    });
  }
}

// The loader of a record class that declares its columns once: the record
// built from the stored one by `construct` (the class's own
// ConstructFromRecord or CopyFromMeasurement), loaded, with all its columns.
template <class Record, class Values>
void RegisterRecalledRecordOf(int type, std::unique_ptr<Record> (*construct)(const SaveMeasurement&),
                              const ColumnList<Values>& (*columns)()) {
  RegisterRecalledRecord(type, [construct, columns](const SaveMeasurement& stored) {
    std::unique_ptr<Record> record = construct(stored);
    record->Load();
    const Values values = record->Values();
    auto out = std::make_unique<RecalledRecord>(std::move(record));
    AddRecordColumns(*out, values, columns());
    return out;
  });
}

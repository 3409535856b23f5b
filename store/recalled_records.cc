/*
 * Keeps a process-wide map from measurement type to loader, filled by registration and consulted
 * when a stored record is turned into its function's record, whose columns are then found by name
 * in plain lists.
 */
#include "store/recalled_records.h"

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Guarded by RegistryMutex.
std::map<int, RecalledRecordLoader>& Registry() {
  static auto* r = new std::map<int, RecalledRecordLoader>;
  return *r;
}

template <class T>
T Find(const std::vector<std::pair<std::string, T>>& columns, std::string_view name) {
  // A linear search: the first of two equal names wins.
  for (const auto& [column, value] : columns) {
    if (column == name) return value;
  }
  return T{};
}

}  // namespace

std::u16string RecalledRecord::Text(std::string_view column) const { return Find(texts_, column); }
int RecalledRecord::Int(std::string_view column) const { return Find(ints_, column); }
float RecalledRecord::Float(std::string_view column) const { return Find(floats_, column); }

void RegisterRecalledRecord(int type, RecalledRecordLoader loader) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry()[type] = std::move(loader);
}

std::unique_ptr<RecalledRecord> LoadRecalledRecord(const SaveMeasurement& stored) {
  // The loader is copied out so that it runs without the lock; it may then use the registry itself
  // without a deadlock.
  RecalledRecordLoader loader;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(stored.GetType());
    if (it == Registry().end()) return nullptr;
    loader = it->second;
  }
  return loader ? loader(stored) : nullptr;
}

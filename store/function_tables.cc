/*
 * Keeps one row per measurement type in a vector behind one mutex and answers look-ups and sorted
 * lists from it. Each Register function sets a single field of the type's row, which RowOf creates
 * on first use, so a type's parts may arrive in any order and the last value of a part wins. The
 * two list functions return copies, which their callers use without the lock.
 */
#include "store/function_tables.h"

#include <algorithm>
#include <mutex>

namespace store {

namespace {

struct FunctionRow {
  int type = -1;
  const char* table = nullptr;
  ResultTableSchema schema;
  FactoryDefaults defaults;
  SaveWait saveWait;
};

std::mutex g_mutex;
std::vector<FunctionRow> g_rows;  // guarded by g_mutex, in registration order

// The type's row, added at the end when it has none. Under g_mutex.
FunctionRow& RowOf(int type) {
  for (FunctionRow& r : g_rows) {
    if (r.type == type) return r;
  }
  // Growing the vector may move the rows, so a reference RowOf returned earlier ends here; callers
  // use theirs at once, under the lock.
  g_rows.push_back({});
  g_rows.back().type = type;
  return g_rows.back();
}

}  // namespace

void RegisterResultTable(int type, const char* table) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RowOf(type).table = table;
}

void RegisterResultTableSchema(int type, ResultTableSchema schema) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RowOf(type).schema = schema;
}

void RegisterFactoryDefaults(int type, FactoryDefaults defaults) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RowOf(type).defaults = defaults;
}

void RegisterSaveWait(int type, SaveWait wait) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RowOf(type).saveWait = wait;
}

SaveWait SaveWaitOfType(int type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const FunctionRow& r : g_rows) {
    if (r.type == type) return r.saveWait;
  }
  return {};
}

const char* ResultTableOfType(int type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const FunctionRow& r : g_rows) {
    if (r.type == type) return r.table;
  }
  return nullptr;
}

std::vector<RegisteredTable> RegisteredResultTables() {
  std::vector<RegisteredTable> tables;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const FunctionRow& r : g_rows) {
      // A type that has registered only its name or only its schema is left out.
      if (r.table && r.schema.create) tables.push_back({r.table, r.schema});
    }
  }
  // Sorts the local copies after the lock is released; places 6, 3, 6 become 3, 6, 6, the two
  // equal ones still in registration order.
  std::stable_sort(tables.begin(), tables.end(), [](const RegisteredTable& a, const RegisteredTable& b) {
    return a.schema.place < b.schema.place;
  });
  return tables;
}

std::vector<FactoryDefaults> RegisteredFactoryDefaults() {
  std::vector<FactoryDefaults> writers;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const FunctionRow& r : g_rows) {
      if (r.defaults.write) writers.push_back(r.defaults);
    }
  }
  std::stable_sort(writers.begin(), writers.end(),
                   [](const FactoryDefaults& a, const FactoryDefaults& b) { return a.place < b.place; });
  return writers;
}

}  // namespace store

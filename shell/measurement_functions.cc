#include "shell/measurement_functions.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "store/function_tables.h"

namespace {

std::vector<MeasurementFunction>& Registered() {
  static std::vector<MeasurementFunction> functions;
  return functions;
}

std::atomic<int>& Generation() {
  static std::atomic<int> generation{0};
  return generation;
}

// The registered functions' page ids, one bit each, for the look-up the
// keys and the page switches make from any thread. Bits are only ever set:
// a function once registered keeps its page.
std::atomic<std::uint64_t>& FunctionPageBits() {
  static std::atomic<std::uint64_t> bits{0};
  return bits;
}
static_assert(kPageSlots <= 64, "one bit per page slot");

}  // namespace

void RegisterMeasurementFunction(MeasurementFunction function) {
  if (function.pageId >= 0 && function.pageId < kPageSlots) {
    FunctionPageBits().fetch_or(std::uint64_t{1} << function.pageId);
  }
  if (function.resultTable) store::RegisterResultTable(function.pageId, function.resultTable);
  // The store's part of the function (store/function_tables.h).
  store::RegisterResultTableSchema(function.pageId, function.tableSchema);
  store::RegisterFactoryDefaults(function.pageId, function.factoryDefaults);
  for (MeasurementFunction& f : Registered()) {
    if (f.pageId == function.pageId) {
      f = std::move(function);
      ++Generation();
      return;
    }
  }
  Registered().push_back(std::move(function));
  ++Generation();
}

const std::vector<MeasurementFunction>& MeasurementFunctions() { return Registered(); }

const MeasurementFunction* FindMeasurementFunction(PageId pageId) {
  for (const MeasurementFunction& f : Registered()) {
    if (f.pageId == pageId) return &f;
  }
  return nullptr;
}

bool IsFunctionPage(PageId pageId) {
  if (pageId < 0 || pageId >= kPageSlots) return false;
  return (FunctionPageBits().load() >> pageId) & 1;
}

int MeasurementFunctionsGeneration() { return Generation().load(); }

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
  const int slot = PageSlot(function.pageId);
  if (IsPageSlot(function.pageId)) FunctionPageBits().fetch_or(std::uint64_t{1} << slot);
  // The store's part of the function (store/function_tables.h), which knows
  // the function by its stored Measurement_Type, the slot number.
  if (function.resultTable) store::RegisterResultTable(slot, function.resultTable);
  store::RegisterResultTableSchema(slot, function.tableSchema);
  store::RegisterFactoryDefaults(slot, function.factoryDefaults);
  store::RegisterSaveWait(slot, function.saveWait);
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
  if (!IsPageSlot(pageId)) return false;
  return (FunctionPageBits().load() >> PageSlot(pageId)) & 1;
}

int MeasurementFunctionsGeneration() { return Generation().load(); }

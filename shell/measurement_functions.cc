#include "shell/measurement_functions.h"

#include <atomic>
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

}  // namespace

void RegisterMeasurementFunction(MeasurementFunction function) {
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

int MeasurementFunctionsGeneration() { return Generation().load(); }

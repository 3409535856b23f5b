// The registered measurement functions: what the shared machinery needs to
// know of each function, handed in by the function's own folder.
//
// A function's folder under measure/ describes it once (its page id, page
// class, captions, result table and step button) and app/registration.cc
// registers that description with one line at start-up. The page texts, the
// auto-test step page and the stored auto tests then walk the registered
// functions and never name one, the way store/result_rows.h's records are
// registered by the folder that owns them.
//
// Threads: registration runs on the UI thread at start-up, before any page
// is created; the look-ups are safe from any thread once it is done.
#pragma once

#include <vector>

#include "shell/page_ids.h"
#include "shell/page_texts.h"
#include "store/function_tables.h"

struct MeasurementFunction {
  // The function's page id, which is also its Measurement_Type and the type
  // of its auto-test steps.
  PageId pageId = -1;
  const char16_t* pageClass = nullptr;
  // Its result table (the function's name in capitals plus "Results").
  const char* resultTable = nullptr;
  // Its page's captions, in the order they are applied.
  std::vector<PageTextRow> pageTexts;
  // Its button on the auto-test step page and that button's caption block.
  const char16_t* stepButton = nullptr;
  const char16_t* stepCaption = nullptr;

  // ---- Its result table's creation and its page's factory settings, handed
  // to the store (store/function_tables.h).
  store::ResultTableSchema tableSchema = {};
  store::FactoryDefaults factoryDefaults = {};
};

// Adds the function, or replaces the one registered under its page id (a
// second registration of the same function changes nothing).
void RegisterMeasurementFunction(MeasurementFunction function);

// The registered functions in registration order.
const std::vector<MeasurementFunction>& MeasurementFunctions();
// The function registered under the page id, or null.
const MeasurementFunction* FindMeasurementFunction(PageId pageId);
// Changes with every registration, so that a table built from the
// registered functions knows when to build itself again.
int MeasurementFunctionsGeneration();

#include "measure/supply/leak_function.h"

#include "measure/supply/leak_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kLeakagePage) == instrument::kLeak);

namespace supply {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the leakage function; its texts and column order are an
// external format.
constexpr char kCreateLeakResults[] =
    "CREATE TABLE IF NOT EXISTS LEAKResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "MODE INTEGER, TEXT_MODE TEXT, Range INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "Range_TEXT TEXT, Limit_ID_TEXT TEXT, POLARITY INTEGER, POLARITY_TEXT TEXT, "
    "Measurement_ID INTEGER, voltage REAL, voltage_TEXT TEXT" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteLeakFactorySettings() {
  SaveIntDefault(77, 15);
  SaveIntDefault(78, 0);
  SaveIntDefault(79, 0);
}

}  // namespace
// ---- End of the stored part.

void RegisterLeakFunction() {
  RegisterMeasurementFunction({
      .pageId = kLeakagePage,
      .pageClass = u"LeakCurrent",
      .resultTable = "LEAKResults",
      .pageTexts = {
          {u"FunctionName", 12, TextSetter::L},
          {u"FunctionName1", 12, TextSetter::L},
          {u"FunctionName2", 12, TextSetter::L},
          {u"FunctionName3", 12, TextSetter::L},
          {u"FunctionName4", 12, TextSetter::L},
          {u"Voltageunit1", 81, TextSetter::L},
          {u"Mode", 47, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"PolairtyTab", 280, TextSetter::RT},
          {u"Range", 49, TextSetter::RT},
          {u"ModeClamp", 50, TextSetter::RC},
          {u"ModeSocker", 51, TextSetter::RC},
          {u"POLPOS", 54, TextSetter::RC},
          {u"POLNEG", 53, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 12,
      .creationPlace = 6,
      .languagePlace = 15,
      .stepButton = u"ButtonILeak",
      .stepCaption = u"BOOTLEAK",
      .stepCheckRuns = {u"LEAK"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateLeakResults, .place = 23, .clearedWithMemory = false},
      .factoryDefaults = {.write = WriteLeakFactorySettings, .place = 26},
      // The function menu: leakage opens from the menu's second panel only,
      // and its button there leaves an auto test's modes on.
      .menuButtons = {{.button = u"ButtonILeak", .collapsed = true},
                      {.button = u"ButtonILeak1", .label = u"BOOTLEAK1"}},
      .menuCaptions = {u"BOOTLEAK", u"BOOTLEAK1"},
      .menuKeepsAutoTestModes = true,
  });
  RegisterLeakRecordSave();
  RegisterLeakRecalledRecord();
  RegisterLeakRecallRenderer();
}

}  // namespace supply

#include "measure/supply/clamp_function.h"

#include "measure/supply/clamp_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kClampPage) == instrument::kClamp);

namespace supply {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the clamp function; its texts and column order are an
// external format.
constexpr char kCreateClampResults[] =
    "CREATE TABLE IF NOT EXISTS CLAMPResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Range INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, Range_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Measurement_ID INTEGER" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteClampFactorySettings() {
  SaveIntDefault(84, 1);
  SaveIntDefault(85, 1);
  SaveIntDefault(28, 0);
  SaveFloatDefault(45, 5.0f);
  SaveFloatDefault(46, 5.0f);
  SaveFloatDefault(47, 5.0f);
}

}  // namespace
// ---- End of the stored part.

void RegisterClampFunction() {
  RegisterMeasurementFunction({
      .pageId = kClampPage,
      .pageClass = u"IleakClampUI",
      .resultTable = "CLAMPResults",
      .pageTexts = {
          {u"Header1", 11, TextSetter::L},
          {u"Header2", 11, TextSetter::L},
          {u"Header3", 11, TextSetter::L},
          {u"Range", 49, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 11,
      .creationPlace = 42,
      .languagePlace = 16,
      .stepButton = u"ButtonILeakClamp",
      .stepCaption = u"BOOTCLAMP",
      .stepCheckRuns = {u"I", u"CLAMP"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateClampResults, .place = 15},
      .factoryDefaults = {.write = WriteClampFactorySettings, .place = 9},
      // The function menu.
      .menuButtons = {{.button = u"ButtonILeakClamp"}},
      .menuCaptions = {u"BOOTCLAMP"},
  });
  RegisterClampRecordSave();
  RegisterClampRecalledRecord();
  RegisterClampRecallRenderer();
}

}  // namespace supply

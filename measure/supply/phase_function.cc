#include "measure/supply/phase_function.h"

#include "measure/supply/phase_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kPhasePage) == instrument::kPhase);

namespace supply {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the phase sequence function; its texts and column order are an
// external format.
constexpr char kCreatePhaseRotResults[] =
    "CREATE TABLE IF NOT EXISTS PHASEROTResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Result_UL12 REAL, Result_UL23 REAL, Result_UL31 REAL, Limit1 INTEGER, "
    "Result_ID_TEXT TEXT, Result_UL12_TEXT TEXT, Result_UL23_TEXT TEXT, Result_UL31_TEXT TEXT, "
    "Limit_TEXT TEXT, Measurement_ID INTEGER" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WritePhaseFactorySettings() { SaveIntDefault(41, 0); }

}  // namespace
// ---- End of the stored part.

void RegisterPhaseFunction() {
  RegisterMeasurementFunction({
      .pageId = kPhasePage,
      .pageClass = u"Rot3PUI",
      .resultTable = "PHASEROTResults",
      .pageTexts = {
          {u"Header", 10, TextSetter::L},
          {u"UL12", 78, TextSetter::L},
          {u"UL23", 79, TextSetter::L},
          {u"UL31", 80, TextSetter::L},
          {u"ReadyText", 208, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 10,
      .creationPlace = 47,
      .languagePlace = 17,
      .stepButton = u"Button3PRot",
      .stepCaption = u"BOOTPHASE",
      .stepCheckRuns = {u"PHASE", u"SEQ"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreatePhaseRotResults, .place = 9},
      .factoryDefaults = {.write = WritePhaseFactorySettings, .place = 10},
      // The function menu.
      .menuButtons = {{.button = u"Button3PRot"}},
      .menuCaptions = {u"BOOTPHASE"},
      // The auto test: the page ends its step's run itself.
      .endsOwnRunAfterStepSave = true,
  });
  RegisterPhaseRecordSave();
  RegisterPhaseRecalledRecord();
  RegisterPhaseRecallRenderer();
}

}  // namespace supply

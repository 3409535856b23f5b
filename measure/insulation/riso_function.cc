#include "measure/insulation/riso_function.h"

#include "measure/insulation/riso_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kRisoPage) == instrument::kRiso);

namespace insulation {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the insulation resistance function; its texts and column order are an
// external format.
constexpr char kCreateRisoResults[] =
    "CREATE TABLE IF NOT EXISTS RISOResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Voltage INTEGER, Limit_ID REAL, MODE INTEGER, TIMER_VALUE INTEGER, UISON REAL, IISON REAL, "
    "Result_ID_TEXT TEXT, Voltage_TEXT TEXT, Limit_ID_TEXT TEXT, MODE_TEXT TEXT, "
    "TIMER_VALUE_TEXT TEXT, UISON_TEXT TEXT, IISON_TEXT TEXT, VPN REAL, V0nom REAL, "
    "VPN_TEXT TEXT, V0nom_TEXT TEXT, Measurement_ID INTEGER" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteRisoFactorySettings() {
  SaveIntDefault(12, 0);
  SaveIntDefault(13, 30);
  SaveIntDefault(14, 2);
  SaveFloatDefault(15, 5.0f);
}

}  // namespace
// ---- End of the stored part.

void RegisterRisoFunction() {
  RegisterMeasurementFunction({
      .pageId = kRisoPage,
      .pageClass = u"RisoUI",
      .resultTable = "RISOResults",
      .pageTexts = {
          {u"Header1", 3, TextSetter::L},
          {u"Header2", 3, TextSetter::L},
          {u"Header3", 3, TextSetter::L},
          {u"Header4", 3, TextSetter::L},
          {u"RisoU", 167, TextSetter::L},
          {u"Mode", 47, TextSetter::RT},
          {u"Voltage", 165, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"ManualModeButton", 64, TextSetter::RC},
          {u"AutoRampModeButton", 66, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 3,
      .creationPlace = 39,
      .languagePlace = 24,
      .stepButton = u"ButtonRiso",
      .stepCaption = u"BOOTRISO",
      .stepCheckRuns = {u"M\u03A9"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateRisoResults, .place = 10},
      .factoryDefaults = {.write = WriteRisoFactorySettings, .place = 4},
      // The board's last lines come that much later.
      .saveWait = {.autoTestMs = 400},
      // The function menu.
      .menuButtons = {{.button = u"ButtonRiso"}},
      .menuCaptions = {u"BOOTRISO"},
  });
  RegisterRisoRecordSave();
  RegisterRisoRecalledRecord();
  RegisterRisoRecallRenderer();
}

}  // namespace insulation

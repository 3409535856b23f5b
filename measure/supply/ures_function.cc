#include "measure/supply/ures_function.h"

#include "measure/supply/ures_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kUresPage) == instrument::kUres);

namespace supply {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the residual voltage function; its texts and column order are an
// external format.
constexpr char kCreateUresResults[] =
    "CREATE TABLE IF NOT EXISTS URESResults (ID INTEGER PRIMARY KEY, Result_ID REAL, Mode REAL, "
    "URES REAL, TRES REAL, Measurement_ID INTEGER, Limit_U REAL, Limit_t REAL, "
    "Connection INTEGER, Result_ID_TEXT TEXT, Mode_TEXT TEXT, URES_TEXT TEXT, TRES_TEXT TEXT, "
    "Limit_U_TEXT TEXT, Limit_t_TEXT TEXT, Connection_TEXT TEXT, UInput REAL, Utrigger REAL, "
    "UTRIGGER_TEXT TEXT, UINPUT_TEXT TEXT, ResState INTEGER, URES_UNIT TEXT" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteUresFactorySettings() {
  SaveIntDefault(19, 7);
  SaveIntDefault(20, 0);
  SaveIntDefault(21, 1);
  SaveIntDefault(40, 0);
}

}  // namespace
// ---- End of the stored part.

void RegisterUresFunction() {
  RegisterMeasurementFunction({
      .pageId = kUresPage,
      .pageClass = u"UresTresUI",
      .resultTable = "URESResults",
      .pageTexts = {
          {u"Header", 8, TextSetter::L},
          {u"Header1", 8, TextSetter::L},
          {u"Header2", 8, TextSetter::L},
          {u"Header3", 8, TextSetter::L},
          {u"Header4", 8, TextSetter::L},
          {u"UIN", 87, TextSetter::L},
          {u"UTRIG", 88, TextSetter::L},
          {u"UResConnection", 89, TextSetter::RT},
          {u"Mode", 47, TextSetter::RT},
          {u"LimitU", 94, TextSetter::RT},
          {u"Connection2Wire", 90, TextSetter::RC},
          {u"Connection4Wire", 91, TextSetter::RC},
          {u"Time1SButton", 92, TextSetter::RC},
          {u"Time6SButton", 93, TextSetter::RC},
          {u"ModeLinear", 68, TextSetter::RC},
          {u"ModeNoNLinear", 97, TextSetter::RC},
          {u"DisconnectText", 235, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 8,
      .creationPlace = 43,
      .languagePlace = 19,
      .stepButton = u"ButtonUresTres",
      .stepCaption = u"BOOTURES",
      .stepCheckRuns = {u"U", u"RES"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateUresResults, .place = 12},
      .factoryDefaults = {.write = WriteUresFactorySettings, .place = 6},
      // The function menu.
      .menuButtons = {{.button = u"ButtonUresTres"}},
      .menuCaptions = {u"BOOTURES"},
  });
  RegisterUresRecordSave();
  RegisterUresRecalledRecord();
  RegisterUresRecallRenderer();
}

}  // namespace supply

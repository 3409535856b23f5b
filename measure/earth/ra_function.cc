#include "measure/earth/ra_function.h"

#include "measure/earth/ra_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kRaPage) == instrument::kRa);

namespace earth {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the earth resistance function; its texts and column order are an
// external format.
constexpr char kCreateRaResults[] =
    "CREATE TABLE IF NOT EXISTS RAResults (ID INTEGER PRIMARY KEY, Result_ID REAL, Mode INTEGER, "
    "ULN REAL, ULPE REAL, IPSC REAL, Limit_ID REAL, Result_ID_TEXT TEXT, Mode_TEXT TEXT, "
    "ULN_TEXT TEXT, ULPE_TEXT TEXT, IPSC_TEXT TEXT, Limit_ID_TEXT TEXT, Measurement_ID INTEGER, "
    "nominalCurrent INTEGER, nominalCurrent_TEXT TEXT, FREQ REAL" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteRaFactorySettings() {
  SaveFloatDefault(42, 5.0f);
  SaveIntDefault(80, 1);
}

}  // namespace
// ---- End of the stored part.

void RegisterRaFunction() {
  RegisterMeasurementFunction({
      .pageId = kRaPage,
      .pageClass = u"RAMeasurement",
      .resultTable = "RAResults",
      .pageTexts = {
          {u"Header", 7, TextSetter::L},
          {u"Header1", 7, TextSetter::L},
          {u"ULPE", 98, TextSetter::L},
          {u"Uc", 99, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 7,
      .creationPlace = 36,
      .languagePlace = 20,
      .stepButton = u"ButtonRA",
      .stepCaption = u"BOOTRA",
      .stepCheckRuns = {u"R", u"A"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateRaResults, .place = 16},
      .factoryDefaults = {.write = WriteRaFactorySettings, .place = 11},
      // The function menu.
      .menuButtons = {{.button = u"ButtonRA"}},
      .menuCaptions = {u"BOOTRA"},
      .showsContactVoltageLimit = true,
  });
  RegisterRaRecordSave();
  RegisterRaRecalledRecord();
  RegisterRaRecallRenderer();
}

}  // namespace earth

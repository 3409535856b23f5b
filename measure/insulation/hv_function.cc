#include "measure/insulation/hv_function.h"

#include "measure/insulation/hv_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kHvPage) == instrument::kHvFlash);

namespace insulation {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the HV flash function; its texts and column order are an
// external format.
// Measurement_ID is INTEGER, like every other child key: SQLite refuses a REAL
// child key against the INTEGER PRIMARY KEY of Measurement ("FOREIGN KEY
// constraint failed") while foreign keys are on, so a REAL column could never
// hold a result. Databases that still have REAL are rebuilt at start-up.
constexpr char kCreateHvFlashResults[] =
    "CREATE TABLE IF NOT EXISTS HVFlashResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "UTEST_LIMIT REAL, UTEST REAL, ILEAK REAL, MODE INTEGER, TIMER_VALUE INTEGER, "
    "ITChar INTEGER, Measurement_ID INTEGER, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "UTEST_LIMIT_TEXT TEXT, UTEST_TEXT TEXT, ILEAK_TEXT TEXT, MODE_TEXT TEXT, "
    "TIMER_VALUE_TEXT TEXT, ITChar_TEXT TEXT, Measurement_ID_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Vlast REAL, TimeMeasured INTEGER, V0 REAL, RisingTime INTEGER, VHoldTime REAL, "
    "ResultOutCome INTEGER" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteHvFactorySettings() {
  SaveIntDefault(22, 0);
  SaveIntDefault(23, 500);
  SaveFloatDefault(24, 5.0f);
  SaveIntDefault(30, 30);
  SaveIntDefault(37, 0);
  // No preset rows: the protected-preset insert the limit control keeps names
  // five values for the table's six columns, so the database refuses it and a
  // device has never had these rows; the HV page fills its presets itself.
  // Sending it would only open every new device's debug log with errors.
}

}  // namespace
// ---- End of the stored part.

void RegisterHvFunction() {
  RegisterMeasurementFunction({
      .pageId = kHvPage,
      .pageClass = u"HVFlashUI",
      .resultTable = "HVFlashResults",
      .pageTexts = {
          {u"Header1", 4, TextSetter::L},
          {u"Header2", 4, TextSetter::L},
          {u"Header3", 4, TextSetter::L},
          {u"Header4", 4, TextSetter::L},
          {u"Header5", 4, TextSetter::L},
          {u"UtestText", 161, TextSetter::L},
          {u"Mode", 47, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"ITChar", 162, TextSetter::RT},
          {u"IAPPT", 163, TextSetter::L},
          {u"IREALT", 164, TextSetter::L},
          {u"Manual", 64, TextSetter::RC},
          {u"Burn", 70, TextSetter::RC},
          {u"ReadyText", 208, TextSetter::L},
          {u"EnterButton", 37, TextSetter::BC},
          {u"HeaderTextEnterPass", 331, TextSetter::L},
          {u"Pulse", 376, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 4,
      .creationPlace = 40,
      .languagePlace = 23,
      .stepButton = u"ButtonHVFlash",
      .stepCaption = u"BOOTDIELECTRIC",
      .stepCheckRuns = {u"DIELECTRIC"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateHvFlashResults, .place = 13, .measurementIdOnceReal = true},
      .factoryDefaults = {.write = WriteHvFactorySettings, .place = 7},
      // The board's last lines come that much later.
      .saveWait = {.autoTestMs = 600},
      // The function menu.
      .menuButtons = {{.button = u"ButtonHVFlash"}},
      .menuCaptions = {u"BOOTDIELECTRIC"},
  });
  RegisterHvRecordSave();
  RegisterHvRecalledRecord();
  RegisterHvRecallRenderer();
}

}  // namespace insulation

/*
 * Describes the 4-wire continuity measurement to the shell and the store as one block of data.
 * RegisterRpe4WireFunction passes a single descriptor with the page's identity, the text ids of
 * its elements, its auto-step and menu entries, the SQL that creates the result table and a
 * pointer to the routine that writes the default settings. Neither the SQL nor that routine is run
 * here; both are just handed over. The registrations for saving, recalling and rendering RPE
 * records follow the descriptor.
 */
#include "measure/continuity/rpe4wire_function.h"

#include "measure/continuity/rpe_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
// The page slot and the instrument's row are defined apart from each other, so renumbering one
// alone stops the build here.
static_assert(PageSlot(kRpe4WirePage) == instrument::kRpe4Wire);

namespace continuity {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the 4-wire continuity function; its texts and column order are an
// external format.
constexpr char kCreateRpe4WireResults[] =
    "CREATE TABLE IF NOT EXISTS RPE4WIREResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Limit_ID REAL, CurrentIM REAL, MODE INTEGER, TIMER_VALUE INTEGER, Result_TEXT TEXT, "
    "Current_TEXT TEXT, Limit_TEXT TEXT, CurrentIM_TEXT TEXT, Measurement_ID INTEGER, "
    "Limit_Type_TEXT TEXT, Limit_Z_Text TEXT, Fuse_Type_TEXT TEXT, Fuse_IN_Text TEXT, "
    "Length_Text TEXT, Section_TEXT TEXT, Material_TEXT TEXT, Limit_Type INTEGER, Limit_Z REAL, "
    "Fuse_Type INTEGER, Fuse_IN REAL, Lenght REAL, Section REAL, Material INTEGER" STORE_MEASUREMENT_FOREIGN_KEY
    ")";

// The page's factory settings.
void WriteRpe4WireFactorySettings() {
  // Ids 6, 7 and 8 are the page's kModeSetting, kTimeSetting and kLimitSetting: manual mode, 30
  // seconds and 5.0, which is also the third limit preset set in OnLoaded.
  SaveIntDefault(6, 0);
  SaveIntDefault(7, 30);
  SaveFloatDefault(8, 5.0f);
  // Ids 52, 55 and 56 are the ones kLayout4 hands to the page. Id 56 is the limit type, and 2
  // selects the standard limit, so a fresh page does not compute its limit from fuse or conductor
  // data.
  SaveIntDefault(52, 0);
  SaveIntDefault(55, 0);
  SaveIntDefault(56, 2);
}

}  // namespace
// ---- End of the stored part.

void RegisterRpe4WireFunction() {
  // Designated initialisers must keep the order in which the descriptor declares its fields.
  RegisterMeasurementFunction({
      .pageId = kRpe4WirePage,
      .pageClass = u"Rpe4WireUI",
      .resultTable = "RPE4WIREResults",
      .pageTexts = {
          {u"ZlineText", 173, TextSetter::L},
          {u"RPE4Header", 168, TextSetter::L},
          {u"RPE4Header1", 168, TextSetter::L},
          {u"RPE4Header2", 168, TextSetter::L},
          {u"RPE4Header3", 168, TextSetter::L},
          {u"RPE4Header4", 168, TextSetter::L},
          {u"RPE4Header5", 168, TextSetter::L},
          {u"RPE4Header6", 168, TextSetter::L},
          {u"RPE4Header7", 168, TextSetter::L},
          {u"RPE4Header8", 168, TextSetter::L},
          {u"RPE4Header9", 168, TextSetter::L},
          {u"inominaltext", 169, TextSetter::L},
          {u"RPELimit", 48, TextSetter::RT},
          {u"RPEMode", 47, TextSetter::RT},
          {u"StandardLimitSelect", 170, TextSetter::RC},
          {u"SetZText", 171, TextSetter::L},
          {u"SetLText", 172, TextSetter::L},
          {u"ManualModeButton", 64, TextSetter::RC},
          {u"ZLineNext", 37, TextSetter::BC},
          {u"AreaNext", 37, TextSetter::BC},
          {u"LengthNext", 37, TextSetter::BC},
          {u"NominalCurrentNext", 37, TextSetter::BC},
          {u"Rpe4WireCuConductor", 128, TextSetter::RC},
          {u"Rpe4WireAiConductor", 129, TextSetter::RC},
          {u"Rpe4WireTypeB", 120, TextSetter::RC},
          {u"Rpe4WireTypeC", 121, TextSetter::RC},
          {u"Rpe4WireTypeD", 122, TextSetter::RC},
          {u"Rpe4WireTypeK", 123, TextSetter::RC},
          {u"Rpe4WireTypegG", 124, TextSetter::RC},
          {u"Rpe4WireTypeaM", 125, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 2,
      .creationPlace = 38,
      .languagePlace = 25,
      .stepButton = u"ButtonRpe4Wire",
      .stepCaption = u"BOOTRPE4WIRE",
      .stepCheckRuns = {u"R", u"PE-4WIRE", u" 25A"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateRpe4WireResults, .place = 7},
      .factoryDefaults = {.write = WriteRpe4WireFactorySettings, .place = 2},
      // The function menu.
      .menuButtons = {{.button = u"ButtonRpe4Wire"}},
      .menuCaptions = {u"BOOTRPE4WIRE"},
  });
  // Rpe4WireUI::OnLoaded repeats this call and the next one, so both have to tolerate being run
  // more than once.
  RegisterRpeRecordSaves();
  RegisterRpeRecalledRecords();
  RegisterRpeRecallRenderers();
}

}  // namespace continuity

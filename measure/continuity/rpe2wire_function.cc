/*
 * Makes the 2-wire continuity measurement known to the shell and the store by handing over a
 * single descriptor. RegisterRpe2WireFunction fills it with the page's identity and texts, its
 * menu and step-list entries, and the stored part kept in the unnamed namespace: the SQL that
 * creates the result table and the function that writes the factory settings. That stored part is
 * reached through the descriptor alone, so this code creates no table and writes no setting by
 * itself.
 */
#include "measure/continuity/rpe2wire_function.h"

#include "measure/continuity/rpe_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
// The page's slot and the instrument's row must be the same number; if one is renumbered alone,
// the build stops here. Rpe2WireStepParams takes its kStepType from the same slot.
static_assert(PageSlot(kRpe2WirePage) == instrument::kRpe2Wire);

namespace continuity {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the 2-wire continuity function; its texts and column order are an
// external format.
constexpr char kCreateRpe2WireResults[] =
    "CREATE TABLE IF NOT EXISTS RPE2WIREResults (ID INTEGER PRIMARY KEY, Compensation INTEGER, "
    "CompensationValue REAL, Current INTEGER, Result_ID REAL, Limit_ID REAL, CurrentIM REAL, "
    "MODE INTEGER, TIMER_VALUE INTEGER, Result_TEXT TEXT, CompensationValue_TEXT TEXT, "
    "Current_TEXT TEXT, Limit_TEXT TEXT, CurrentIM_TEXT TEXT, Measurement_ID INTEGER, "
    "Limit_Type_TEXT TEXT, Limit_Z_Text TEXT, Fuse_Type_TEXT TEXT, Fuse_IN_Text TEXT, "
    "Length_Text TEXT, Section_TEXT TEXT, Material_TEXT TEXT, Limit_Type INTEGER, Limit_Z REAL, "
    "Fuse_Type INTEGER, Fuse_IN REAL, Lenght REAL, Section REAL, Material INTEGER" STORE_MEASUREMENT_FOREIGN_KEY
    ")";

// The page's factory settings.
void WriteRpe2WireFactorySettings() {
  // Setting 0 is the measuring mode, which ApplyRpe2WireLanguage passes to SetMeasureMode; the
  // value 0 means manual.
  SaveIntDefault(0, 0);
  SaveIntDefault(1, 30);
  SaveIntDefault(2, 0);
  SaveFloatDefault(5, 0.0f);
  SaveIntDefault(3, 0);
  SaveFloatDefault(4, 5.0f);
  SaveIntDefault(50, 0);
  SaveFloatDefault(51, 0.0f);
  SaveIntDefault(57, 0);
  SaveIntDefault(58, 0);
  // Setting 59 is the limit type that kLayout2 names, and 2 is the standard limit, so a page with
  // factory settings starts with the value of its limit control, not one computed from a fuse or
  // conductor.
  SaveIntDefault(59, 2);
  SaveIntDefault(69, 0);  // read as a float by its page; stored as the integer 0
}

}  // namespace
// ---- End of the stored part.

void RegisterRpe2WireFunction() {
  // resultTable must be the name used in the CREATE TABLE text. RPEMode and RPELimit get fixed
  // texts from pageTexts but also change their captions at run time, which is why
  // ApplyRpe2WireLanguage sets the limit type and mode again after applying these texts.
  RegisterMeasurementFunction({
      .pageId = kRpe2WirePage,
      .pageClass = u"Rpe2WireUI",
      .resultTable = "RPE2WIREResults",
      .pageTexts = {
          {u"ZlineText", 173, TextSetter::L},
          {u"header", 1, TextSetter::L},
          {u"header1", 1, TextSetter::L},
          {u"header2", 1, TextSetter::L},
          {u"header3", 1, TextSetter::L},
          {u"header4", 1, TextSetter::L},
          {u"header5", 1, TextSetter::L},
          {u"header6", 1, TextSetter::L},
          {u"header7", 1, TextSetter::L},
          {u"header8", 1, TextSetter::L},
          {u"header9", 1, TextSetter::L},
          {u"header10", 1, TextSetter::L},
          {u"currentimtext", 169, TextSetter::L},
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
          {u"Rpe2WireCuConductor", 128, TextSetter::RC},
          {u"Rpe2WireAiConductor", 129, TextSetter::RC},
          {u"Rpe2WireTypeB", 120, TextSetter::RC},
          {u"Rpe2WireTypeC", 121, TextSetter::RC},
          {u"Rpe2WireTypeD", 122, TextSetter::RC},
          {u"Rpe2WireTypeK", 123, TextSetter::RC},
          {u"Rpe2WireTypegG", 124, TextSetter::RC},
          {u"Rpe2WireTypeaM", 125, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 1,
      .creationPlace = 37,
      .languagePlace = 26,
      .stepButton = u"ButtonRpe2Wire",
      .stepCaption = u"BOOTRPE2WIRE",
      .stepCheckRuns = {u"R", u"PE-2WIRE"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateRpe2WireResults, .place = 6},
      .factoryDefaults = {.write = WriteRpe2WireFactorySettings, .place = 1},
      // The function menu.
      .menuButtons = {{.button = u"ButtonRpe2Wire"}},
      .menuCaptions = {u"BOOTRPE2WIRE"},
      // A new device starts here.
      .startsANewDevice = true,
  });
  RegisterRpeRecordSaves();
  RegisterRpeRecalledRecords();
  RegisterRpeRecallRenderers();
}

}  // namespace continuity

/*
 * Describes the RCD function to the rest of the program in a single registration: its page, texts,
 * menu entries, result table and factory settings. The table text and the settings writer are only
 * handed over here; whoever holds the registration runs them later. The table is created only if
 * it does not exist, so a column added to the text does not reach a database that already has the
 * table.
 */
#include "measure/rcd/rcd_function.h"

#include "measure/rcd/rcd_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
// The page slot and the function row number must stay equal; if one is changed alone, the build
// stops here.
static_assert(PageSlot(kRcdPage) == instrument::kRcd);

namespace rcd {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the RCD function; its texts and column order are an
// external format.
constexpr char kCreateRcdResults[] =
    "CREATE TABLE IF NOT EXISTS RCDResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Result_RE REAL, Result_UC REAL, Result_IDELN REAL, Result_IDEL REAL, "
    "Result_T05IDELN REAL, Result_tKIDELN REAL, Result_tUC REAL, Type INTEGER, IDELN INTEGER, "
    "MODE INTEGER, Polarity INTEGER, Result_ID_TEXT TEXT, Result_RE_TEXT TEXT, "
    "Result_UC_TEXT TEXT, Result_IDELN_TEXT TEXT, Result_IDEL_TEXT TEXT, "
    "Result_T05IDELN_TEXT TEXT, Result_tKIDELN_TEXT TEXT, Result_tUC_TEXT TEXT, Type_TEXT TEXT, "
    "IDELN_TEXT TEXT, MODE_TEXT TEXT, Polarity_TEXT TEXT, Measurement_ID INTEGER, "
    "RCD_RESULT_STATE INTEGER, FREQ REAL, Delay_TEXT TEXT, Delay REAL, "
    "TripOutValue REAL" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteRcdFactorySettings() {
  // The ids are those rcd_page.h names: type (9) starts at 0, mode (10) and rated current (11) at
  // 1, polarity (38) and the spare setting (49) at 0. They are written as plain numbers here, so
  // an id changed there must be changed here too.
  SaveIntDefault(9, 0);
  SaveIntDefault(10, 1);
  SaveIntDefault(11, 1);
  SaveIntDefault(38, 0);
  SaveIntDefault(49, 0);
}

}  // namespace
// ---- End of the stored part.

void RegisterRcdFunction() {
  // Designated initializers must follow the order in which the struct declares its members, so a
  // new entry cannot go just anywhere. In pageTexts each row gives an element, its text number and
  // the way the text is set; several elements may share a text, as CHARA1 to CHARA3 do with 157.
  RegisterMeasurementFunction({
      .pageId = kRcdPage,
      .pageClass = u"RCDUI",
      .resultTable = "RCDResults",
      .pageTexts = {
          {u"ModetHalf", 142, TextSetter::L},
          {u"Modet", 143, TextSetter::L},
          {u"Modet2", 144, TextSetter::L},
          {u"Delta5NTypeB", 145, TextSetter::L},
          {u"ModeAuto", 146, TextSetter::L},
          {u"Type", 137, TextSetter::RT},
          {u"Mode", 138, TextSetter::RT},
          {u"RCDPOL", 52, TextSetter::RT},
          {u"CHARA1", 157, TextSetter::L},
          {u"CHARA2", 157, TextSetter::L},
          {u"CHARA3", 157, TextSetter::L},
          {u"GEN", 158, TextSetter::L},
          {u"DEL", 159, TextSetter::L},
          {u"RCDULPE", 98, TextSetter::L},
          {u"RCDUL", 81, TextSetter::L},
          {u"RCDT", 160, TextSetter::L},
          {u"TypeNextClick", 37, TextSetter::BC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .nameTextId = 5,
      .creationPlace = 44,
      .languagePlace = 22,
      .stepButton = u"ButtonRCD",
      .stepCaption = u"BOOTRCD",
      .stepCheckRuns = {u"RCD"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateRcdResults, .place = 8},
      .factoryDefaults = {.write = WriteRcdFactorySettings, .place = 3},
      // The function menu.
      .menuButtons = {{.button = u"ButtonRCD"}},
      .menuCaptions = {u"BOOTRCD"},
      .showsContactVoltageLimit = true,
  });
  // The result record is registered along with the page: its save, its loader for the recall
  // viewer and its renderer there.
  RegisterRcdRecordSave();
  RegisterRcdRecalledRecord();
  RegisterRcdRecallRenderer();
}

}  // namespace rcd

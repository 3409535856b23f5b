#include "measure/visual/visual_function.h"

#include "measure/visual/visual_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kVisualInspectionPage) == instrument::kVisualInspection);

namespace visual {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the visual inspection function; its texts and column order are an
// external format.
constexpr char kCreateVisualInspResults[] =
    "CREATE TABLE IF NOT EXISTS VISUAL_INSPResults (ID INTEGER PRIMARY KEY, NAME TEXT, "
    "RESULT_1 INTEGER, RESULT_2 INTEGER, RESULT_3 INTEGER, RESULT_F_1 INTEGER, "
    "Measurement_ID INTEGER" STORE_MEASUREMENT_FOREIGN_KEY ")";

}  // namespace
// ---- End of the stored part.

void RegisterVisualFunction() {
  RegisterMeasurementFunction({
      .pageId = kVisualInspectionPage,
      .pageClass = u"VisualInsp",
      .resultTable = "VISUAL_INSPResults",
      .pageTexts = {
          {u"Header", 346, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
          {u"PassTab", 223, TextSetter::RT},
          {u"FailTab", 222, TextSetter::RT},
          {u"SelectPartTab", 400, TextSetter::RT},
          {u"PassTab", 378, TextSetter::RC},
          {u"FailTab", 378, TextSetter::RC},
          {u"HeaderText", 398, TextSetter::L},
          {u"CheckPartTextBox", 400, TextSetter::L},
          {u"CheckPartTextBox2", 325, TextSetter::L},
          {u"NameTextBox", 368, TextSetter::BC},
      },
      .nameTextId = 346,
      .creationPlace = 46,
      .languagePlace = 42,
      .stepButton = u"ButtonVisual",
      .stepCaption = u"BOOTVISUAL",
      // The step check page has no description of an inspection step,
      // and a tap on one opens nothing.
      .opensFromStepCheck = false,
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateVisualInspResults, .place = 18, .createdOnUpgrade = true},
      // The save thread waits 100 ms more for an inspection.
      .saveWait = {.alwaysMs = 100},
      // The function menu.
      .menuButtons = {{.button = u"BootonVisual", .label = u"BOOTVISUAL"}},
      .menuCaptions = {u"BOOTVISUAL"},
      // The auto test: the inspection has no board run to stop; its step's
      // save waits 100 ms more, and an edited step is loaded before the page
      // shows it.
      .endsOwnRunAfterStepSave = true,
      .stepSaveWaitMs = 100,
      .loadsEditedStepBeforeShow = true,
  });
  RegisterVisualRecordSave();
  RegisterVisualRecalledRecord();
  RegisterVisualRecallRenderer();
}

}  // namespace visual

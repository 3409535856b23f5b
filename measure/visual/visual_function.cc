#include "measure/visual/visual_function.h"

#include "measure/visual/visual_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kVisualInspectionPage == instrument::kVisualInspection);

namespace visual {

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
      .stepButton = u"ButtonVisual",
      .stepCaption = u"BOOTVISUAL",
      // The function menu.
      .menuButtons = {{.button = u"BootonVisual", .label = u"BOOTVISUAL"}},
  });
  RegisterVisualRecordSave();
  RegisterVisualRecalledRecord();
  RegisterVisualRecallRenderer();
}

}  // namespace visual

#include "measure/continuity/rpe2wire_function.h"

#include "measure/continuity/rpe_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kRpe2WirePage == instrument::kRpe2Wire);

namespace continuity {

void RegisterRpe2WireFunction() {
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
      .stepButton = u"ButtonRpe2Wire",
      .stepCaption = u"BOOTRPE2WIRE",
      // The function menu.
      .menuButtons = {{.button = u"ButtonRpe2Wire"}},
  });
  RegisterRpeRecordSaves();
  RegisterRpeRecalledRecords();
  RegisterRpeRecallRenderers();
}

}  // namespace continuity

#include "measure/continuity/rpe4wire_function.h"

#include "measure/continuity/rpe_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kRpe4WirePage == instrument::kRpe4Wire);

namespace continuity {

void RegisterRpe4WireFunction() {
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
      .stepButton = u"ButtonRpe4Wire",
      .stepCaption = u"BOOTRPE4WIRE",
      // The function menu.
      .menuButtons = {{.button = u"ButtonRpe4Wire"}},
  });
  RegisterRpeRecordSaves();
  RegisterRpeRecalledRecords();
  RegisterRpeRecallRenderers();
}

}  // namespace continuity

#include "measure/insulation/riso_function.h"

#include "measure/insulation/riso_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kRisoPage == instrument::kRiso);

namespace insulation {

void RegisterRisoFunction() {
  RegisterMeasurementFunction({
      .pageId = kRisoPage,
      .pageClass = u"RisoUI",
      .resultTable = "RISOResults",
      .pageTexts = {
          {u"Header1", 3, TextSetter::L},
          {u"Header2", 3, TextSetter::L},
          {u"Header3", 3, TextSetter::L},
          {u"Header4", 3, TextSetter::L},
          {u"RisoU", 167, TextSetter::L},
          {u"Mode", 47, TextSetter::RT},
          {u"Voltage", 165, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"ManualModeButton", 64, TextSetter::RC},
          {u"AutoRampModeButton", 66, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonRiso",
      .stepCaption = u"BOOTRISO",
      // The function menu.
      .menuButtons = {{.button = u"ButtonRiso"}},
  });
  RegisterRisoRecordSave();
  RegisterRisoRecalledRecord();
  RegisterRisoRecallRenderer();
}

}  // namespace insulation

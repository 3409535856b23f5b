#include "measure/supply/phase_function.h"

#include "measure/supply/phase_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kPhasePage == instrument::kPhase);

namespace supply {

void RegisterPhaseFunction() {
  RegisterMeasurementFunction({
      .pageId = kPhasePage,
      .pageClass = u"Rot3PUI",
      .resultTable = "PHASEROTResults",
      .pageTexts = {
          {u"Header", 10, TextSetter::L},
          {u"UL12", 78, TextSetter::L},
          {u"UL23", 79, TextSetter::L},
          {u"UL31", 80, TextSetter::L},
          {u"ReadyText", 208, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"Button3PRot",
      .stepCaption = u"BOOTPHASE",
      // The function menu.
      .menuButtons = {{.button = u"Button3PRot"}},
  });
  RegisterPhaseRecordSave();
  RegisterPhaseRecalledRecord();
  RegisterPhaseRecallRenderer();
}

}  // namespace supply

#include "measure/earth/ra_function.h"

#include "measure/earth/ra_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kRaPage == instrument::kRa);

namespace earth {

void RegisterRaFunction() {
  RegisterMeasurementFunction({
      .pageId = kRaPage,
      .pageClass = u"RAMeasurement",
      .resultTable = "RAResults",
      .pageTexts = {
          {u"Header", 7, TextSetter::L},
          {u"Header1", 7, TextSetter::L},
          {u"ULPE", 98, TextSetter::L},
          {u"Uc", 99, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonRA",
      .stepCaption = u"BOOTRA",
      // The function menu.
      .menuButtons = {{.button = u"ButtonRA"}},
  });
  RegisterRaRecordSave();
  RegisterRaRecalledRecord();
  RegisterRaRecallRenderer();
}

}  // namespace earth

#include "measure/supply/ures_function.h"

#include "measure/supply/ures_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kUresPage == instrument::kUres);

namespace supply {

void RegisterUresFunction() {
  RegisterMeasurementFunction({
      .pageId = kUresPage,
      .pageClass = u"UresTresUI",
      .resultTable = "URESResults",
      .pageTexts = {
          {u"Header", 8, TextSetter::L},
          {u"Header1", 8, TextSetter::L},
          {u"Header2", 8, TextSetter::L},
          {u"Header3", 8, TextSetter::L},
          {u"Header4", 8, TextSetter::L},
          {u"UIN", 87, TextSetter::L},
          {u"UTRIG", 88, TextSetter::L},
          {u"UResConnection", 89, TextSetter::RT},
          {u"Mode", 47, TextSetter::RT},
          {u"LimitU", 94, TextSetter::RT},
          {u"Connection2Wire", 90, TextSetter::RC},
          {u"Connection4Wire", 91, TextSetter::RC},
          {u"Time1SButton", 92, TextSetter::RC},
          {u"Time6SButton", 93, TextSetter::RC},
          {u"ModeLinear", 68, TextSetter::RC},
          {u"ModeNoNLinear", 97, TextSetter::RC},
          {u"DisconnectText", 235, TextSetter::L},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonUresTres",
      .stepCaption = u"BOOTURES",
      // The function menu.
      .menuButtons = {{.button = u"ButtonUresTres"}},
  });
  RegisterUresRecordSave();
  RegisterUresRecalledRecord();
  RegisterUresRecallRenderer();
}

}  // namespace supply

#include "measure/rcd/rcd_function.h"

#include "measure/rcd/rcd_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kRcdPage == instrument::kRcd);

namespace rcd {

void RegisterRcdFunction() {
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
      .stepButton = u"ButtonRCD",
      .stepCaption = u"BOOTRCD",
      // The function menu.
      .menuButtons = {{.button = u"ButtonRCD"}},
  });
  RegisterRcdRecordSave();
  RegisterRcdRecalledRecord();
  RegisterRcdRecallRenderer();
}

}  // namespace rcd

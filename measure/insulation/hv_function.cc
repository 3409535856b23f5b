#include "measure/insulation/hv_function.h"

#include "measure/insulation/hv_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kHvPage == instrument::kHvFlash);

namespace insulation {

void RegisterHvFunction() {
  RegisterMeasurementFunction({
      .pageId = kHvPage,
      .pageClass = u"HVFlashUI",
      .resultTable = "HVFlashResults",
      .pageTexts = {
          {u"Header1", 4, TextSetter::L},
          {u"Header2", 4, TextSetter::L},
          {u"Header3", 4, TextSetter::L},
          {u"Header4", 4, TextSetter::L},
          {u"Header5", 4, TextSetter::L},
          {u"UtestText", 161, TextSetter::L},
          {u"Mode", 47, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"ITChar", 162, TextSetter::RT},
          {u"IAPPT", 163, TextSetter::L},
          {u"IREALT", 164, TextSetter::L},
          {u"Manual", 64, TextSetter::RC},
          {u"Burn", 70, TextSetter::RC},
          {u"ReadyText", 208, TextSetter::L},
          {u"EnterButton", 37, TextSetter::BC},
          {u"HeaderTextEnterPass", 331, TextSetter::L},
          {u"Pulse", 376, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonHVFlash",
      .stepCaption = u"BOOTDIELECTRIC",
      // The function menu.
      .menuButtons = {{.button = u"ButtonHVFlash"}},
  });
  RegisterHvRecordSave();
  RegisterHvRecalledRecord();
  RegisterHvRecallRenderer();
}

}  // namespace insulation

#include "measure/power/power_function.h"

#include "measure/power/power_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kPowerPage == instrument::kPower);

namespace power {

void RegisterPowerFunction() {
  RegisterMeasurementFunction({
      .pageId = kPowerPage,
      .pageClass = u"PUIsocUI",
      .resultTable = "POWERResults",
      .pageTexts = {
          {u"Header", 9, TextSetter::L},
          {u"Header1", 9, TextSetter::L},
          {u"Header2", 9, TextSetter::L},
          {u"Header3", 9, TextSetter::L},
          {u"Header4", 9, TextSetter::L},
          {u"ULN", 81, TextSetter::L},
          {u"IL", 82, TextSetter::L},
          {u"PN", 83, TextSetter::L},
          {u"PF", 84, TextSetter::L},
          {u"IPE", 85, TextSetter::L},
          {u"IPEMAX", 86, TextSetter::L},
          {u"PowerLimit", 48, TextSetter::RT},
          {u"RCDPOL", 280, TextSetter::RT},
          {u"POLPOS", 54, TextSetter::RC},
          {u"POLNEG", 53, TextSetter::RC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonP_U_Isoc",
      .stepCaption = u"BOOTPOWER",
      // The function menu.
      .menuButtons = {{.button = u"ButtonP_U_Isoc"}},
  });
  RegisterPowerRecordSave();
  RegisterPowerRecalledRecord();
  RegisterPowerRecallRenderer();
}

}  // namespace power

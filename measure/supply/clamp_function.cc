#include "measure/supply/clamp_function.h"

#include "measure/supply/clamp_results.h"
#include "measure/supply/supply_pages.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kClampPage == instrument::kClamp);

namespace supply {

void RegisterClampFunction() {
  RegisterMeasurementFunction({
      .pageId = kClampPage,
      .pageClass = u"IleakClampUI",
      .resultTable = "CLAMPResults",
      .pageTexts = {
          {u"Header1", 11, TextSetter::L},
          {u"Header2", 11, TextSetter::L},
          {u"Header3", 11, TextSetter::L},
          {u"Range", 49, TextSetter::RT},
          {u"Limit", 48, TextSetter::RT},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonILeakClamp",
      .stepCaption = u"BOOTCLAMP",
      // The function menu.
      .menuButtons = {{.button = u"ButtonILeakClamp"}},
  });
  RegisterClampRecordSave();
  RegisterClampRecalledRecord();
  RegisterClampRecallRenderer();
}

}  // namespace supply

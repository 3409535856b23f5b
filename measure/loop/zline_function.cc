#include "measure/loop/zline_function.h"

#include "measure/loop/zline_results.h"
#include "shell/measurement_functions.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(kLoopPage == instrument::kZline);

namespace loop {

void RegisterZlineFunction() {
  RegisterMeasurementFunction({
      .pageId = kLoopPage,
      .pageClass = u"ZlineLoopUI",
      .resultTable = "ZLINEResults",
      .pageTexts = {
          {u"Mode", 47, TextSetter::RT},
          {u"LimitType", 48, TextSetter::RT},
          {u"StandardLL", 71, TextSetter::RC},
          {u"StandardLN", 72, TextSetter::RC},
          {u"StandardLPE", 73, TextSetter::RC},
          {u"TOLVALL", 74, TextSetter::RC},
          {u"TOLVALN", 75, TextSetter::RC},
          {u"TOLVALPE", 76, TextSetter::RC},
          {u"ModekA", 101, TextSetter::RC},
          {u"ModeI2t", 102, TextSetter::RC},
          {u"ModeTripCurr", 103, TextSetter::RC},
          {u"ModeUt", 104, TextSetter::RC},
          {u"ULLText", 111, TextSetter::L},
          {u"ZLoopIResultText", 114, TextSetter::L},
          {u"TypeTab", 126, TextSetter::RT},
          {u"WireTab", 119, TextSetter::RT},
          {u"ProtectionTypeB", 120, TextSetter::RC},
          {u"ProtectionTypeC", 121, TextSetter::RC},
          {u"ProtectionTypeD", 122, TextSetter::RC},
          {u"ProtectionTypeK", 123, TextSetter::RC},
          {u"ProtectionTypegG", 124, TextSetter::RC},
          {u"ProtectionTypeaM", 125, TextSetter::RC},
          {u"CuConductor", 128, TextSetter::RC},
          {u"AiConductor", 129, TextSetter::RC},
          {u"PVCMaterial", 131, TextSetter::RC},
          {u"Bulitrubber", 132, TextSetter::RC},
          {u"EPRXLPEMatertial", 133, TextSetter::RC},
          {u"NominalCurrentNext", 37, TextSetter::BC},
          {u"MeasurementAUTOLabel", 339, TextSetter::L},
          {u"AUTOComplete", 337, TextSetter::BC},
      },
      .stepButton = u"ButtonZLineLopp",
      .stepCaption = u"BOOTLOOP",
      // The function menu.
      .menuButtons = {{.button = u"ButtonZLineLopp"}},
  });
  RegisterZlineRecordSave();
  RegisterZlineRecalledRecord();
  RegisterZlineRecallRenderer();
}

}  // namespace loop

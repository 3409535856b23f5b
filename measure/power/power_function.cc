#include "measure/power/power_function.h"

#include "measure/power/power_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
static_assert(PageSlot(kPowerPage) == instrument::kPower);

namespace power {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the power function; its texts and column order are an
// external format.
constexpr char kCreatePowerResults[] =
    "CREATE TABLE IF NOT EXISTS POWERResults (ID INTEGER PRIMARY KEY, Result_ID REAL, PF REAL, "
    "IPE REAL, P REAL, ULN REAL, IL REAL, MODE INTEGER, TIMER_VALUE INTEGER, "
    "Measurement_ID INTEGER, Limit_W REAL, Limit_PE REAL, POLARITY INTEGER, "
    "Result_ID_TEXT TEXT, PF_TEXT TEXT, IPE_TEXT TEXT, P_TEXT TEXT, ULN_TEXT TEXT, "
    "IL_TEXT TEXT, MODE_TEXT TEXT, TIMER_VALUE_TEXT TEXT, Limit_W_TEXT TEXT, "
    "Limit_PE_TEXT TEXT, POLARITY_TEXT TEXT, VA_MIN FLOAT, VA_AVG FLOAT, VA_MAX FLOAT, "
    "VA_MIN_T TEXT, VA_AVG_T TEXT, VA_MAX_T TEXT, ULN_MIN FLOAT, ULN_AVG FLOAT, ULN_MAX FLOAT, "
    "ULN_MIN_T TEXT, ULN_AVG_T TEXT, ULN_MAX_T TEXT, IL_MIN FLOAT, IL_AVG FLOAT, IL_MAX FLOAT, "
    "IL_MIN_T TEXT, IL_AVG_T TEXT, IL_MAX_T TEXT, W_MIN FLOAT, W_AVG FLOAT, W_MAX FLOAT, "
    "W_MIN_T TEXT, W_AVG_T TEXT, W_MAX_T TEXT, PF_MIN FLOAT, PF_AVG FLOAT, PF_MAX FLOAT, "
    "PF_MIN_T TEXT, PF_AVG_T TEXT, PF_MAX_T TEXT, IPE_MIN FLOAT, IPE_AVG FLOAT, IPE_MAX FLOAT, "
    "IPE_MIN_T TEXT, IPE_AVG_T TEXT, IPE_MAX_T TEXT" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WritePowerFactorySettings() {
  SaveIntDefault(25, 1);
  SaveFloatDefault(26, 5.0f);
  SaveFloatDefault(27, 5.0f);
  SaveIntDefault(31, 30);
  SaveIntDefault(43, 0);
}

}  // namespace
// ---- End of the stored part.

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
      .nameTextId = 9,
      .creationPlace = 41,
      .languagePlace = 18,
      .stepButton = u"ButtonP_U_Isoc",
      .stepCaption = u"BOOTPOWER",
      .stepCheckRuns = {u"POWER"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreatePowerResults, .place = 14},
      .factoryDefaults = {.write = WritePowerFactorySettings, .place = 8},
      // The function menu.
      .menuButtons = {{.button = u"ButtonP_U_Isoc"}},
      .menuCaptions = {u"BOOTPOWER"},
      // The auto test: the page ends its step's run itself.
      .endsOwnRunAfterStepSave = true,
  });
  RegisterPowerRecordSave();
  RegisterPowerRecalledRecord();
  RegisterPowerRecallRenderer();
}

}  // namespace power

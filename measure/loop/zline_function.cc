/*
 * Announces the loop impedance function to the shell. RegisterZlineFunction hands over one
 * descriptor that joins the page, its element texts, the menu and step button, the result table's
 * schema and the writer of the factory settings, and then makes three more registrations for the
 * stored records. The schema and the writer are passed along as data and are not run here.
 */
#include "measure/loop/zline_function.h"

#include "measure/loop/zline_results.h"
#include "shell/measurement_functions.h"
#include "store/function_tables.h"
#include "store/settings.h"

// The instrument's function row carries this function's number too.
#include "instrument/function_rows.h"
// Checked by the compiler, so a page number that drifts away from the instrument's row stops the
// build.
static_assert(PageSlot(kLoopPage) == instrument::kZline);

namespace loop {

// ---- The stored part: the result table and the page's factory settings.
namespace {

// The result table of the loop impedance function; its texts and column order are an
// external format.
constexpr char kCreateZlineResults[] =
    "CREATE TABLE IF NOT EXISTS ZLINEResults (ID INTEGER PRIMARY KEY, Result_ID REAL, "
    "Mode INTEGER, ULN REAL, ULPE REAL, IPSC REAL, Limit_ID REAL, Result_ID_TEXT TEXT, "
    "Mode_TEXT TEXT, ULN_TEXT TEXT, ULPE_TEXT TEXT, IPSC_TEXT TEXT, Limit_ID_TEXT TEXT, "
    "Measurement_ID INTEGER, Limit_Type_TEXT TEXT, Limit_IN_Text TEXT, Limit_IB_Text TEXT, "
    "Material_TEXT TEXT, Material_TYPE_TEXT TEXT, Length_Text TEXT, Section_TEXT TEXT, "
    "Limit_Type INTEGER, Limit_IN REAL, Limit_IB REAL, Material INTEGER, Material_TYPE INTEGER, "
    "Length REAL, T_TES_IN REAL, T_SET_Text TEXT, Section REAL, PROT_Type_TEXT TEXT, "
    "PROT_Type INTEGER, FREQ REAL, LOOPR REAL, LOOPX REAL, Result_State INTEGER, "
    "CONDUCTORS INTEGER, CONDUCTORS_TEXT TEXT" STORE_MEASUREMENT_FOREIGN_KEY ")";

// The page's factory settings.
void WriteLoopFactorySettings() {
  // Settings 16, 62, 64 and 65 hold the numbers that the enums and lookups of loop_limits.h
  // define. 5 is kBoardLN, the mode ConfigurePage also falls back to when the setting is missing.
  SaveIntDefault(16, 5);
  SaveFloatDefault(18, 0.0f);
  SaveFloatDefault(17, 10.0f);
  SaveFloatDefault(32, 10.0f);
  SaveIntDefault(39, 0);
  SaveIntDefault(60, 0);
  SaveIntDefault(61, 0);
  SaveIntDefault(62, 0);
  SaveIntDefault(63, 0);
  // Choice 1 is 0.2 s in MaxTripTimeOf, the same one LoopSelection starts with.
  SaveIntDefault(64, 1);
  // Limit off: until a limit is chosen, the page shows a current and no verdict.
  SaveIntDefault(65, 0);
  SaveFloatDefault(68, 0.0f);
  SaveFloatDefault(67, 0.0f);
  SaveIntDefault(66, 0);
}

}  // namespace
// ---- End of the stored part.

void RegisterZlineFunction() {
  // Designated initialisers have to follow the order in which the members are declared, so a new
  // entry goes where its member stands. Text ids 71 to 76 are also the mode captions of
  // TextsOfMode, and 120 to 125 those of DeviceCaptionTextId; a renumbering has to reach both
  // places. The gM fuse has no row here, matching its caption id of 0.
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
      .nameTextId = 6,
      .creationPlace = 45,
      .languagePlace = 21,
      .stepButton = u"ButtonZLineLopp",
      .stepCaption = u"BOOTLOOP",
      .stepCheckRuns = {u"Z"},
      // ---- Its stored part (store/function_tables.h).
      .tableSchema = {.create = kCreateZlineResults, .place = 11},
      .factoryDefaults = {.write = WriteLoopFactorySettings, .place = 5},
      // The function menu.
      .menuButtons = {{.button = u"ButtonZLineLopp"}},
      .menuCaptions = {u"BOOTLOOP"},
  });
  // Saving, recalling and rendering records are not part of the descriptor and register through
  // calls of their own.
  RegisterZlineRecordSave();
  RegisterZlineRecalledRecord();
  RegisterZlineRecallRenderer();
}

}  // namespace loop

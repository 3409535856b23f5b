#include "shell/page_texts.h"
#include "shell/page_ids.h"

#include "store/language.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "shell/text_elements.h"

namespace ui = platform::ui;

namespace {

constexpr int kSelectCustomerHeaderText = 266;

}  // namespace

const std::vector<PageTexts>& PageTextTable() {
  static const std::vector<PageTexts> table = {
    {0, u"BootScreen", {
        {u"BOOTRPE2WIRE", 1, TextSetter::L},
        {u"BOOTRPE4WIRE", 2, TextSetter::L},
        {u"BOOTRISO", 3, TextSetter::L},
        {u"BOOTDIELECTRIC", 4, TextSetter::L},
        {u"BOOTRCD", 5, TextSetter::L},
        {u"BOOTLOOP", 6, TextSetter::L},
        {u"BOOTRA", 7, TextSetter::L},
        {u"BOOTURES", 8, TextSetter::L},
        {u"BOOTPOWER", 9, TextSetter::L},
        {u"BOOTPHASE", 10, TextSetter::L},
        {u"BOOTCLAMP", 11, TextSetter::L},
        {u"BOOTLEAK", 12, TextSetter::L},
        {u"BOOTLEAK1", 12, TextSetter::L},
        {u"BOOT_AUTO_STD", 364, TextSetter::L},
        {u"BOOTVISUAL", 346, TextSetter::L},
    }},
    {24, u"MainMenuxaml", {
        {u"ButtoMemory", 13, TextSetter::BC},
        {u"ButtonLanguage", 14, TextSetter::BC},
        {u"ButtonSetup", 15, TextSetter::BC},
        {u"ButtonDateOperator", 16, TextSetter::BC},
        {u"ButtonTesterInfo", 17, TextSetter::BC},
        {u"SoundMenu", 274, TextSetter::BC},
        {u"HeaderText", 57, TextSetter::L},
    }},
    {25, u"MemoryMenu", {
        {u"ButtonSendToUsb", 18, TextSetter::BC},
        {u"ButtonClear", 19, TextSetter::BC},
        {u"ButtonMemoryinfo", 20, TextSetter::BC},
        {u"HeaderText", 23, TextSetter::L},
    }},
    {23, u"ClearConformationDialog", {
        {u"ClearLocation", 21, TextSetter::BC},
        {u"ClearResults", 22, TextSetter::BC},
        {u"HeaderText", 19, TextSetter::L},
        {u"ClearAutoTests", 386, TextSetter::BC},
    }},
    {29, u"MemoryInfo", {
        {u"MemInfoTotal", 24, TextSetter::L},
        {u"ResultsTextBox", 56, TextSetter::BC},
        {u"ResultsTextBox", 55, TextSetter::BT},
        {u"HeaderText", 20, TextSetter::L},
    }},
    {26, u"SetupMenu", {
        {u"ButtonLevelNames", 25, TextSetter::BC},
        {u"SetDate", 26, TextSetter::BC},
        {u"NominalVoltage", 27, TextSetter::BC},
        {u"ContactVoltage", 28, TextSetter::BC},
        {u"SafetyMenu", 404, TextSetter::BC},
        {u"HeaderText", 15, TextSetter::L},
        {u"ButtonLevelNames127", 25, TextSetter::BC},
        {u"SetDate127", 26, TextSetter::BC},
        {u"ContactVoltage127", 28, TextSetter::BC},
        {u"SafetyMenu127", 404, TextSetter::BC},
    }},
    {27, u"LevelNames", {
        {u"Level1Name", 29, TextSetter::BT},
        {u"Level2Name", 30, TextSetter::BT},
        {u"Level3Name", 31, TextSetter::BT},
        {u"HeaderText", 25, TextSetter::L},
    }},
    {28, u"ChangeLevelname", {
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"HeaderText", 273, TextSetter::L},
    }},
    {35, u"SetDateTime", {
        {u"NameTextBox", 35, TextSetter::BT},
        {u"NameTextBox_Copy", 36, TextSetter::BT},
        {u"SetDT", 37, TextSetter::BC},
        {u"HeaderText", 26, TextSetter::L},
    }},
    {34, u"SelectOperaterName", {
        {u"HeaderText", 38, TextSetter::L},
        {u"NameTextBox", 42, TextSetter::BT},
        {u"AddOperator", 37, TextSetter::BC},
        {u"Space", 41, TextSetter::BC},
        {u"DeleteOperator", 40, TextSetter::BC},
        {u"NewOperator", 39, TextSetter::BC},
        {u"SelectOperator", 37, TextSetter::BC},
    }},
    {37, u"TesterInfo", {
        {u"FirmWare", 43, TextSetter::BT},
        {u"HardWare", 44, TextSetter::BT},
        {u"SerialNumber", 45, TextSetter::BT},
        {u"CatNumber", 46, TextSetter::BT},
        {u"HeaderText", 17, TextSetter::L},
    }},
    {40, u"ContactVoltage", {
        {u"HeaderText", 28, TextSetter::L},
    }},
    {41, u"NominalVoltage", {
        {u"HeaderText", 27, TextSetter::L},
    }},
    {36, u"SelectLang", {
        {u"Lang1", 58, TextSetter::RC},
        {u"Lang3", 59, TextSetter::RC},
        {u"Lang2", 60, TextSetter::RC},
        {u"Lang4", 61, TextSetter::RC},
        {u"Lang5", 62, TextSetter::RC},
        {u"HeaderText", 14, TextSetter::L},
    }},
    {11, u"LeakCurrent", {
        {u"FunctionName", 12, TextSetter::L},
        {u"FunctionName1", 12, TextSetter::L},
        {u"FunctionName2", 12, TextSetter::L},
        {u"FunctionName3", 12, TextSetter::L},
        {u"FunctionName4", 12, TextSetter::L},
        {u"Voltageunit1", 81, TextSetter::L},
        {u"Mode", 47, TextSetter::RT},
        {u"Limit", 48, TextSetter::RT},
        {u"PolairtyTab", 280, TextSetter::RT},
        {u"Range", 49, TextSetter::RT},
        {u"ModeClamp", 50, TextSetter::RC},
        {u"ModeSocker", 51, TextSetter::RC},
        {u"POLPOS", 54, TextSetter::RC},
        {u"POLNEG", 53, TextSetter::RC},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {6, u"IleakClampUI", {
        {u"Header1", 11, TextSetter::L},
        {u"Header2", 11, TextSetter::L},
        {u"Header3", 11, TextSetter::L},
        {u"Range", 49, TextSetter::RT},
        {u"Limit", 48, TextSetter::RT},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {12, u"Rot3PUI", {
        {u"Header", 10, TextSetter::L},
        {u"UL12", 78, TextSetter::L},
        {u"UL23", 79, TextSetter::L},
        {u"UL31", 80, TextSetter::L},
        {u"ReadyText", 208, TextSetter::L},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {5, u"PUIsocUI", {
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
    }},
    {7, u"UresTresUI", {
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
    }},
    {10, u"RAMeasurement", {
        {u"Header", 7, TextSetter::L},
        {u"Header1", 7, TextSetter::L},
        {u"ULPE", 98, TextSetter::L},
        {u"Uc", 99, TextSetter::L},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {9, u"ZlineLoopUI", {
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
    }},
    {8, u"RCDUI", {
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
    }},
    {4, u"HVFlashUI", {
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
    }},
    {3, u"RisoUI", {
        {u"Header1", 3, TextSetter::L},
        {u"Header2", 3, TextSetter::L},
        {u"Header3", 3, TextSetter::L},
        {u"Header4", 3, TextSetter::L},
        {u"RisoU", 167, TextSetter::L},
        {u"Mode", 47, TextSetter::RT},
        {u"Voltage", 165, TextSetter::RT},
        {u"Limit", 48, TextSetter::RT},
        {u"ManualModeButton", 64, TextSetter::RC},
        {u"AutoRampModeButton", 66, TextSetter::RC},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {2, u"Rpe4WireUI", {
        {u"ZlineText", 173, TextSetter::L},
        {u"RPE4Header", 168, TextSetter::L},
        {u"RPE4Header1", 168, TextSetter::L},
        {u"RPE4Header2", 168, TextSetter::L},
        {u"RPE4Header3", 168, TextSetter::L},
        {u"RPE4Header4", 168, TextSetter::L},
        {u"RPE4Header5", 168, TextSetter::L},
        {u"RPE4Header6", 168, TextSetter::L},
        {u"RPE4Header7", 168, TextSetter::L},
        {u"RPE4Header8", 168, TextSetter::L},
        {u"RPE4Header9", 168, TextSetter::L},
        {u"inominaltext", 169, TextSetter::L},
        {u"RPELimit", 48, TextSetter::RT},
        {u"RPEMode", 47, TextSetter::RT},
        {u"StandardLimitSelect", 170, TextSetter::RC},
        {u"SetZText", 171, TextSetter::L},
        {u"SetLText", 172, TextSetter::L},
        {u"ManualModeButton", 64, TextSetter::RC},
        {u"ZLineNext", 37, TextSetter::BC},
        {u"AreaNext", 37, TextSetter::BC},
        {u"LengthNext", 37, TextSetter::BC},
        {u"NominalCurrentNext", 37, TextSetter::BC},
        {u"Rpe4WireCuConductor", 128, TextSetter::RC},
        {u"Rpe4WireAiConductor", 129, TextSetter::RC},
        {u"Rpe4WireTypeB", 120, TextSetter::RC},
        {u"Rpe4WireTypeC", 121, TextSetter::RC},
        {u"Rpe4WireTypeD", 122, TextSetter::RC},
        {u"Rpe4WireTypeK", 123, TextSetter::RC},
        {u"Rpe4WireTypegG", 124, TextSetter::RC},
        {u"Rpe4WireTypeaM", 125, TextSetter::RC},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {1, u"Rpe2WireUI", {
        {u"ZlineText", 173, TextSetter::L},
        {u"header", 1, TextSetter::L},
        {u"header1", 1, TextSetter::L},
        {u"header2", 1, TextSetter::L},
        {u"header3", 1, TextSetter::L},
        {u"header4", 1, TextSetter::L},
        {u"header5", 1, TextSetter::L},
        {u"header6", 1, TextSetter::L},
        {u"header7", 1, TextSetter::L},
        {u"header8", 1, TextSetter::L},
        {u"header9", 1, TextSetter::L},
        {u"header10", 1, TextSetter::L},
        {u"currentimtext", 169, TextSetter::L},
        {u"RPELimit", 48, TextSetter::RT},
        {u"RPEMode", 47, TextSetter::RT},
        {u"StandardLimitSelect", 170, TextSetter::RC},
        {u"SetZText", 171, TextSetter::L},
        {u"SetLText", 172, TextSetter::L},
        {u"ManualModeButton", 64, TextSetter::RC},
        {u"ZLineNext", 37, TextSetter::BC},
        {u"AreaNext", 37, TextSetter::BC},
        {u"LengthNext", 37, TextSetter::BC},
        {u"NominalCurrentNext", 37, TextSetter::BC},
        {u"Rpe2WireCuConductor", 128, TextSetter::RC},
        {u"Rpe2WireAiConductor", 129, TextSetter::RC},
        {u"Rpe2WireTypeB", 120, TextSetter::RC},
        {u"Rpe2WireTypeC", 121, TextSetter::RC},
        {u"Rpe2WireTypeD", 122, TextSetter::RC},
        {u"Rpe2WireTypeK", 123, TextSetter::RC},
        {u"Rpe2WireTypegG", 124, TextSetter::RC},
        {u"Rpe2WireTypeaM", 125, TextSetter::RC},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
    }},
    {14, u"SelectCustomer", {
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {15, u"SelectLocation", {
        {u"header", 259, TextSetter::L},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {16, u"SelectDepartment", {
        {u"header", 259, TextSetter::L},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {22, u"SaveSelectNumber", {
        {u"header", 276, TextSetter::L},
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"NameTextBox", 262, TextSetter::BT},
    }},
    {13, u"SaveCustomerMenu", {
        {u"header", 259, TextSetter::L},
        {u"SaveInsertComment", 262, TextSetter::BT},
        {u"MeasurementNOName", 263, TextSetter::BT},
    }},
    {17, u"OnRecallMenu", {
        {u"header", 264, TextSetter::L},
    }},
    {18, u"RecallSelectCustomer", {
        {u"header", 264, TextSetter::L},
        {u"NewRecord", 41, TextSetter::BC},
        {u"Confirm", 37, TextSetter::BC},
        {u"Print", 323, TextSetter::BC},
    }},
    {39, u"SelectProbeMode", {
        {u"SafetyHeader", 270, TextSetter::L},
        {u"SafetyEnabled", 271, TextSetter::RC},
        {u"SafetyDisabled", 272, TextSetter::RC},
    }},
    {53, u"YesNoMeassageBox", {
        {u"MessageYes", 318, TextSetter::BC},
        {u"MessageNo", 319, TextSetter::BC},
    }},
    {54, u"Printer", {
        {u"PrintButton", 323, TextSetter::BC},
        {u"Printt", 322, TextSetter::L},
    }},
    {55, u"OKMeassage", {
        {u"MessageYes", 318, TextSetter::BC},
    }},
    {47, u"STDRecallMeasurement", {
        {u"PrintButton", 323, TextSetter::BC},
        {u"Printt", 322, TextSetter::L},
    }},
    {49, u"AUTOMenu", {
        {u"Header", 342, TextSetter::L},
        {u"AutoCreateNew", 39, TextSetter::BC},
        {u"AutoViewEdit", 341, TextSetter::BC},
        {u"AutoDelete", 40, TextSetter::BC},
        {u"StepCreateNew", 336, TextSetter::BC},
        {u"StepViewEdit", 341, TextSetter::BC},
        {u"StepRenameTest", 388, TextSetter::BC},
        {u"StepDelete", 40, TextSetter::BC},
        {u"AutoCreateBack", 343, TextSetter::BC},
        {u"AutoCreateAddSteps", 384, TextSetter::BC},
        {u"StepExeEnd", 337, TextSetter::BC},
        {u"StepExeAddComment", 262, TextSetter::BC},
        {u"StepExeBack", 402, TextSetter::BC},
        {u"Use", 409, TextSetter::BC},
    }},
    {45, u"AUTOSelectStep", {
        {u"BOOTRPE2WIRE", 1, TextSetter::L},
        {u"BOOTRPE4WIRE", 2, TextSetter::L},
        {u"BOOTRISO", 3, TextSetter::L},
        {u"BOOTDIELECTRIC", 4, TextSetter::L},
        {u"BOOTRCD", 5, TextSetter::L},
        {u"BOOTLOOP", 6, TextSetter::L},
        {u"BOOTRA", 7, TextSetter::L},
        {u"BOOTURES", 8, TextSetter::L},
        {u"BOOTPOWER", 9, TextSetter::L},
        {u"BOOTPHASE", 10, TextSetter::L},
        {u"BOOTCLAMP", 11, TextSetter::L},
        {u"BOOTLEAK", 12, TextSetter::L},
        {u"BOOTEND", 337, TextSetter::L},
        {u"Header", 336, TextSetter::L},
        {u"BOOTVISUAL", 346, TextSetter::L},
    }},
    {42, u"AUTOCreateName", {
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
    }},
    {50, u"VisualInsp", {
        {u"Header", 346, TextSetter::L},
        {u"MeasurementAUTOLabel", 339, TextSetter::L},
        {u"AUTOComplete", 337, TextSetter::BC},
        {u"PassTab", 223, TextSetter::RT},
        {u"FailTab", 222, TextSetter::RT},
        {u"SelectPartTab", 400, TextSetter::RT},
        {u"PassTab", 378, TextSetter::RC},
        {u"FailTab", 378, TextSetter::RC},
        {u"HeaderText", 398, TextSetter::L},
        {u"CheckPartTextBox", 400, TextSetter::L},
        {u"CheckPartTextBox2", 325, TextSetter::L},
        {u"NameTextBox", 368, TextSetter::BC},
    }},
    {43, u"SoundMenu", {
        {u"SoundOFFButton", 272, TextSetter::RC},
        {u"SoundONButton", 271, TextSetter::RC},
    }},
  };
  return table;
}

const PageTexts* FindPageTexts(int pageId) {
  for (const PageTexts& page : PageTextTable())
    if (page.pageId == pageId) return &page;
  return nullptr;
}

void ApplyPageTexts(int pageId, ui::UserControl& page) {
  if (const PageTexts* texts = FindPageTexts(pageId)) {
    for (const PageTextRow& row : texts->rows) {
      switch (row.setter) {
        case TextSetter::L:
          if (auto block = page.FindName<ui::TextBlock>(row.element))
            SetTextBlockLinesById(block, row.textId);
          break;
        case TextSetter::BT:
          if (auto button = page.FindName<ui::ButtonBase>(row.element))
            SetButtonTextById(button, row.textId);
          break;
        case TextSetter::BC:
          if (auto button = page.FindName<ui::ButtonBase>(row.element))
            SetButtonContentById(button, row.textId);
          break;
        case TextSetter::RT:
          if (auto radio = page.FindName<ui::RadioButton>(row.element))
            SetRadioButtonTextById(radio, row.textId);
          break;
        case TextSetter::RC:
          if (auto radio = page.FindName<ui::RadioButton>(row.element))
            SetRadioButtonContentById(radio, row.textId);
          break;
      }
    }
  }
  if (pageId == kSelectCustomerPage) {
    if (auto header = page.FindName<ui::TextBlock>(u"header"))
      header->SetText(FormatTextArgument(GetText(kSelectCustomerHeaderText), LevelCaption(1)));
  }
}

void SetModeButtonCaption(int mode, const ui::Ref<ui::RadioButton>& button) {
  if (!button) return;
  struct Caption { int mode; int textId; const char16_t* suffix; };
  static constexpr Caption kCaptions[] = {
      {0, 64, nullptr},  {1, 65, nullptr},  {2, 66, nullptr},  {3, 67, nullptr},
      {4, 71, nullptr},  {5, 72, nullptr},  {7, 68, nullptr},  {8, 69, nullptr},
      {9, 70, nullptr},  {10, 77, u" 75%"}, {11, 74, nullptr}, {12, 75, nullptr},
      {13, 76, nullptr}, {14, 73, nullptr}, {15, 50, nullptr}, {16, 51, nullptr},
      {17, 77, u" 50%"}, {18, 376, nullptr},
  };
  for (const Caption& c : kCaptions) {
    if (c.mode != mode) continue;
    if (c.suffix) {
      button->SetContent(std::u16string(GetText(c.textId)) + c.suffix);
    } else {
      SetRadioButtonContentById(button, c.textId);
    }
    return;
  }
}

void SetOnOffCaption(int state, const ui::Ref<ui::RadioButton>& button) {
  if (!button) return;
  if (state == 0) SetRadioButtonContentById(button, 54);
  if (state == 1) SetRadioButtonContentById(button, 53);
}

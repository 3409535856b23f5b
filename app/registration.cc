#include "app/registration.h"

#include <array>

#include "app/main_page.h"
#include "shell/status_icon.h"
#include "shell/boot_screen.h"
#include "shell/cursor.h"
#include "shell/date_time.h"
#include "shell/ln_meas.h"
#include "shell/message_boxes.h"
#include "shell/printer.h"
#include "shell/tab_radio_button.h"
#include "shell/warning_message.h"
#include "controls/keyboard.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "controls/set_date_time.h"
#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "controls/set_timer.h"
#include "controls/ui_limit.h"
#include "measure/autotest/autotest_recall.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_ui.h"
#include "measure/rcd/rcd_page.h"
#include "measure/supply/supply_pages.h"
#include "measure/earth/ra_page.h"
#include "measure/power/power_page.h"
#include "measure/loop/zline_page.h"
#include "measure/visual/visual_page.h"
#include "autotest/auto_menu.h"
#include "autotest/create_name.h"
#include "autotest/on_finish.h"
#include "autotest/program_list.h"
#include "autotest/select_step.h"
#include "memory/clear_confirmation.h"
#include "memory/clear_levels.h"
#include "memory/clear_memory_main.h"
#include "memory/level_names.h"
#include "memory/memory_menu.h"
#include "memory/recall_containers.h"
#include "memory/recall_browsing.h"
#include "memory/recall_menu.h"
#include "memory/recall_select_customer.h"
#include "memory/recall_viewer.h"
#include "memory/save_customer_menu.h"
#include "memory/save_select_number.h"
#include "memory/search_results.h"
#include "memory/select_level.h"
#include "settings/choice_pages.h"
#include "settings/menus.h"
#include "settings/select_operator.h"
#include "settings/tester_info.h"
#include "settings/voltage_pages.h"
#include "platform/core/debug.h"

namespace {

using platform::HResult;

constexpr std::array<ControlInfo, 75> kControlCatalogue{{
    {u"ProgramList", 105, 46},
    {u"AUTOCreateName", 101, 42},
    {u"AUTOMenu", 102, 49},
    {u"AUTOOnFinish", 103, 44},
    {u"AUTOSelectStep", 104, 45},
    {u"LeakCurrent", 116, 11},
    {u"StatusIcon", 167, -1},
    {u"STDRecallMeasurement", 143, 47},
    {u"ContactVoltage", 119, 40},
    {u"NominalVoltage", 130, 41},
    {u"LNMeas", 118, 38},
    {u"SelectProbeMode", 132, 39},
    {u"TesterInfo", 135, 37},
    {u"Cursor", 108, -1},
    {u"SearchResults", 159, -1},
    {u"RecallDataContainer", 145, -1},
    {u"RecallMenu", 146, 48},
    {u"ResultsContainer", 147, -1},
    {u"ParametersContainer", 144, -1},
    {u"NavigationButton", 114, -1},
    {u"SaveCustomerMenu", 157, 13},
    {u"QWERTY", 115, -1},
    {u"UISetTimer", 168, -1},
    {u"SetTimerButton", 169, -1},
    {u"SetLimit", 117, -1},
    {u"SelectLang", 131, 36},
    {u"SetDateTime", 110, 35},
    {u"SelectOperaterName", 109, 34},
    {u"YesNoMeassageBox", 139, 53},
    {u"ClearConformationDialog", 123, 23},
    {u"ClearMemoryesMain", 127, 30},
    {u"ClearLevel3", 126, 33},
    {u"ClearLevel2", 125, 32},
    {u"ClearLevel1", 124, 31},
    {u"MemoryInfo", 128, 29},
    {u"ChangeLevelname", 120, 28},
    {u"SetupMenu", 133, 26},
    {u"MemoryMenu", 129, 25},
    {u"MainMenuxaml", 122, 24},
    {u"LevelNames", 121, 27},
    {u"WarningMessage", 138, 52},
    {u"RecallOperatorName", 152, -1},
    {u"RecallMeasurementNumber", 150, -1},
    {u"RecallNavigation", 151, -1},
    {u"ZlineLoopUI", 181, 9},
    {u"UresTresUI", 180, 7},
    {u"TabRadioButton", 179, -1},
    {u"Rpe4WireUI", 178, 2},
    {u"Rpe2WireUI", 177, 1},
    {u"Rot3PUI", 176, 12},
    {u"VisualInsp", 107, 50},
    {u"RisoUI", 175, 3},
    {u"ResultBox", 174, -1},
    {u"RCDUI", 173, 8},
    {u"PUIsocUI", 172, 5},
    {u"MainPage", 171, -1},
    {u"UILimit", 170, -1},
    {u"SelectLocation", 162, 15},
    {u"SelectDepartment", 161, 16},
    {u"SelectCustomer", 160, 14},
    {u"SaveSelectNumber", 158, 22},
    {u"RecallSelectNumber", 156, 21},
    {u"RecallSelectLocation", 155, 19},
    {u"RecallSelectDepartment", 154, 20},
    {u"RecallSelectCustomer", 153, 18},
    {u"OnRecallMenu", 149, 17},
    {u"Keyboard", 148, -1},
    {u"RAMeasurement", 141, 10},
    {u"IleakClampUI", 113, 6},
    {u"HVFlashUI", 112, 4},
    {u"DateTime", 111, -1},
    {u"BootScreen", 106, 0},
    {u"SoundMenu", 134, 43},
    {u"Printer", 140, 54},
    {u"OKMeassage", 137, 55},
}};

// The classes built into the program, in the catalogue's order. A class
// joins with one row at its place.
constexpr ControlRegistration kControlRegistrationTable[] = {
    ControlRow<ProgramList>(u"ProgramList"),
    ControlRow<AUTOCreateName>(u"AUTOCreateName"),
    ControlRow<AUTOMenu>(u"AUTOMenu"),
    ControlRow<AUTOOnFinish>(u"AUTOOnFinish"),
    ControlRow<AUTOSelectStep>(u"AUTOSelectStep"),
    ControlRow<supply::LeakCurrent>(u"LeakCurrent"),
    ControlRow<StatusIcon>(u"StatusIcon"),
    ControlRow<STDRecallMeasurement>(u"STDRecallMeasurement"),
    ControlRow<ContactVoltage>(u"ContactVoltage"),
    ControlRow<NominalVoltage>(u"NominalVoltage"),
    ControlRow<LNMeas>(u"LNMeas"),
    ControlRow<SelectProbeMode>(u"SelectProbeMode"),
    ControlRow<TesterInfo>(u"TesterInfo"),
    ControlRow<Cursor>(u"Cursor"),
    ControlRow<SearchResults>(u"SearchResults"),
    ControlRow<RecallDataContainer>(u"RecallDataContainer"),
    ControlRow<RecallMenu>(u"RecallMenu"),
    ControlRow<ResultsContainer>(u"ResultsContainer"),
    ControlRow<ParametersContainer>(u"ParametersContainer"),
    ControlRow<NavigationButton>(u"NavigationButton"),
    ControlRow<SaveCustomerMenu>(u"SaveCustomerMenu"),
    ControlRow<QWERTY>(u"QWERTY"),
    ControlRow<UISetTimer>(u"UISetTimer"),
    ControlRow<SetTimerButton>(u"SetTimerButton"),
    ControlRow<SetLimit>(u"SetLimit"),
    ControlRow<SelectLang>(u"SelectLang"),
    ControlRow<SetDateTime>(u"SetDateTime"),
    ControlRow<SelectOperaterName>(u"SelectOperaterName"),
    ControlRow<YesNoMeassageBox>(u"YesNoMeassageBox"),
    ControlRow<ClearConformationDialog>(u"ClearConformationDialog"),
    ControlRow<ClearMemoryesMain>(u"ClearMemoryesMain"),
    ControlRow<ClearLevel3>(u"ClearLevel3"),
    ControlRow<ClearLevel2>(u"ClearLevel2"),
    ControlRow<ClearLevel1>(u"ClearLevel1"),
    ControlRow<MemoryInfo>(u"MemoryInfo"),
    ControlRow<ChangeLevelname>(u"ChangeLevelname"),
    ControlRow<SetupMenu>(u"SetupMenu"),
    ControlRow<MemoryMenu>(u"MemoryMenu"),
    ControlRow<MainMenuxaml>(u"MainMenuxaml"),
    ControlRow<LevelNames>(u"LevelNames"),
    ControlRow<WarningMessage>(u"WarningMessage"),
    ControlRow<RecallOperatorName>(u"RecallOperatorName"),
    ControlRow<RecallMeasurementNumber>(u"RecallMeasurementNumber"),
    ControlRow<RecallNavigation>(u"RecallNavigation"),
    ControlRow<ZlineLoopUI>(u"ZlineLoopUI"),
    ControlRow<supply::UresTresUI>(u"UresTresUI"),
    ControlRow<TabRadioButton>(u"TabRadioButton"),
    ControlRow<Rpe4WireUI>(u"Rpe4WireUI"),
    ControlRow<Rpe2WireUI>(u"Rpe2WireUI"),
    ControlRow<supply::Rot3PUI>(u"Rot3PUI"),
    ControlRow<visual::VisualInsp>(u"VisualInsp"),
    ControlRow<RisoUI>(u"RisoUI"),
    ControlRow<ResultBox>(u"ResultBox"),
    ControlRow<RCDUI>(u"RCDUI"),
    ControlRow<PUIsocUI>(u"PUIsocUI"),
    ControlRow<MainPage>(u"MainPage"),
    ControlRow<UILimit>(u"UILimit"),
    ControlRow<SelectLocation>(u"SelectLocation"),
    ControlRow<SelectDepartment>(u"SelectDepartment"),
    ControlRow<SelectCustomer>(u"SelectCustomer"),
    ControlRow<SaveSelectNumber>(u"SaveSelectNumber"),
    ControlRow<RecallSelectNumber>(u"RecallSelectNumber"),
    ControlRow<RecallSelectLocation>(u"RecallSelectLocation"),
    ControlRow<RecallSelectDepartment>(u"RecallSelectDepartment"),
    ControlRow<RecallSelectCustomer>(u"RecallSelectCustomer"),
    ControlRow<OnRecallMenu>(u"OnRecallMenu"),
    ControlRow<Keyboard>(u"Keyboard"),
    ControlRow<RAMeasurement>(u"RAMeasurement"),
    ControlRow<supply::IleakClampUI>(u"IleakClampUI"),
    ControlRow<HVFlashUI>(u"HVFlashUI"),
    ControlRow<DateTime>(u"DateTime"),
    ControlRow<BootScreen>(u"BootScreen"),
    ControlRow<SoundMenu>(u"SoundMenu"),
    ControlRow<Printer>(u"Printer"),
    ControlRow<OKMeassage>(u"OKMeassage"),
};

}  // namespace

std::span<const ControlInfo> ControlCatalogue() { return kControlCatalogue; }

const ControlInfo* FindControlInfo(std::u16string_view className) {
  for (const ControlInfo& info : kControlCatalogue) {
    if (info.name == className) return &info;
  }
  return nullptr;
}

platform::ui::ClassId ClassIdOf(std::u16string_view className) {
  const ControlInfo* info = FindControlInfo(className);
  return info ? ClassIdFor(info->xamlId) : platform::ui::ClassId{};
}

std::span<const ControlRegistration> ControlRegistrationTable() { return kControlRegistrationTable; }

HResult Register(const ControlRegistration& row) {
  const ControlInfo* info = FindControlInfo(row.name);
  if (!info) return platform::E_INVALIDARG;
  platform::ui::Ref<platform::ui::Application> app;
  HResult hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  hr = app->RegisterUserControl(ClassIdFor(info->xamlId), info->name, platform::ui::kMelkarisNamespace,
                                row.makeCreate(info->xamlId));
  return hr;
}

HResult RegisterUserControls(std::span<const ControlRegistration> table) {
  HResult hr = platform::S_OK;
  for (const ControlRegistration& row : table) {
    hr = Register(row);
    if (platform::Failed(hr)) {
      platform::DebugOutA("RegisterUserControls failed.");
      break;
    }
  }
  return hr;
}

void RegisterMeasurementFunctions() {
  continuity::RegisterRpe2WireFunction();
  continuity::RegisterRpe4WireFunction();
  insulation::RegisterRisoFunction();
  insulation::RegisterHvFunction();
  power::RegisterPowerFunction();
  supply::RegisterClampFunction();
  supply::RegisterUresFunction();
  rcd::RegisterRcdFunction();
  loop::RegisterZlineFunction();
  earth::RegisterRaFunction();
  supply::RegisterLeakFunction();
  supply::RegisterPhaseFunction();
  visual::RegisterVisualFunction();
}

HResult RegisterUserControls() {
  RegisterMeasurementFunctions();
  const HResult hr = RegisterUserControls(ControlRegistrationTable());
  // The printing's off-screen data containers are made by class, as every
  // control is.
  // The auto-test instance record has no page of its own that loads it; its
  // loader for the viewer is installed with the classes.
  RegisterAutoTestRecalledRecord();
  RegisterAutoTestRecallRenderer();
  STDRecallMeasurement::SetContainerFactory([] {
    platform::ui::Ref<platform::ui::UserControl> c;
    CreateControl(u"RecallDataContainer", &c);
    return std::dynamic_pointer_cast<RecallDataContainer>(c);
  });
  return hr;
}

bool IsClassBuilt(std::u16string_view className) {
  for (const ControlRegistration& row : kControlRegistrationTable) {
    if (row.name == className) return true;
  }
  return false;
}

HResult CreateControl(std::u16string_view className, platform::ui::Ref<platform::ui::UserControl>* out) {
  platform::ui::Ref<platform::ui::Application> app;
  HResult hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  return app->CreateUserControl(ClassIdOf(className), out);
}

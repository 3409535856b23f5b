/*
 * Holds two constant tables of user-control classes, joined by class name: a catalogue that gives
 * each name its XAML resource id and page id, and a registration table that gives each name the
 * function making its create operation. Registering goes through the measurement functions first,
 * then walks the registration table and passes each row to the runtime application under a class
 * id derived from the catalogue's resource id. Creating a control by name derives the class id in
 * the same way, so it finds what was registered. Both tables are compile-time constants, so the
 * look-ups need no lock and no set-up.
 */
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
#include "xaml/xaml_table.h"

namespace {

using platform::HResult;

// The resource id, not the position, identifies a class: ProgramList comes first but has id 105.
// The class id is derived from it, so two rows with one id would collide in the runtime. The size
// is part of the type: a row too many does not compile, while a row too few leaves a
// zero-initialised entry without a name, so the count has to change together with the rows.
constexpr std::array<ControlInfo, 75> kControlCatalogue{{
    {u"ProgramList", 105, kProgramListPage},
    {u"AUTOCreateName", 101, kAutoCreateNamePage},
    {u"AUTOMenu", 102, kAutoMenuPage},
    {u"AUTOOnFinish", 103, kAutoOnFinishPage},
    {u"AUTOSelectStep", 104, kAutoSelectStepPage},
    {u"LeakCurrent", 116, kLeakagePage},
    {u"StatusIcon", 167, kNoPage},
    {u"STDRecallMeasurement", 143, kViewerPage},
    {u"ContactVoltage", 119, kContactVoltagePage},
    {u"NominalVoltage", 130, kNominalVoltagePage},
    {u"LNMeas", 118, kLnMeasPage},
    {u"SelectProbeMode", 132, kSelectProbeModePage},
    {u"TesterInfo", 135, kTesterInfoPage},
    {u"Cursor", 108, kNoPage},
    {u"SearchResults", 159, kNoPage},
    {u"RecallDataContainer", 145, kNoPage},
    {u"RecallMenu", 146, kRecallLongListPage},
    {u"ResultsContainer", 147, kNoPage},
    {u"ParametersContainer", 144, kNoPage},
    {u"NavigationButton", 114, kNoPage},
    {u"SaveCustomerMenu", 157, kSaveCustomerMenuPage},
    {u"QWERTY", 115, kNoPage},
    {u"UISetTimer", 168, kNoPage},
    {u"SetTimerButton", 169, kNoPage},
    {u"SetLimit", 117, kNoPage},
    {u"SelectLang", 131, kSelectLangPage},
    {u"SetDateTime", 110, kSetDateTimePage},
    {u"SelectOperaterName", 109, kSelectOperatorPage},
    {u"YesNoMeassageBox", 139, kYesNoMessagePage},
    {u"ClearConformationDialog", 123, kClearConfirmationPage},
    {u"ClearMemoryesMain", 127, kClearMemoryMainPage},
    {u"ClearLevel3", 126, kClearLevel3Page},
    {u"ClearLevel2", 125, kClearLevel2Page},
    {u"ClearLevel1", 124, kClearLevel1Page},
    {u"MemoryInfo", 128, kMemoryInfoPage},
    {u"ChangeLevelname", 120, kChangeLevelnamePage},
    {u"SetupMenu", 133, kSetupMenuPage},
    {u"MemoryMenu", 129, kMemoryMenuPage},
    {u"MainMenuxaml", 122, kMainMenuPage},
    {u"LevelNames", 121, kLevelNamesPage},
    {u"WarningMessage", 138, kWarningMessagePage},
    {u"RecallOperatorName", 152, kNoPage},
    {u"RecallMeasurementNumber", 150, kNoPage},
    {u"RecallNavigation", 151, kNoPage},
    {u"ZlineLoopUI", 181, kLoopPage},
    {u"UresTresUI", 180, kUresPage},
    {u"TabRadioButton", 179, kNoPage},
    {u"Rpe4WireUI", 178, kRpe4WirePage},
    {u"Rpe2WireUI", 177, kRpe2WirePage},
    {u"Rot3PUI", 176, kPhasePage},
    {u"VisualInsp", 107, kVisualInspectionPage},
    {u"RisoUI", 175, kRisoPage},
    {u"ResultBox", 174, kNoPage},
    {u"RCDUI", 173, kRcdPage},
    {u"PUIsocUI", 172, kPowerPage},
    {u"MainPage", 171, kNoPage},
    {u"UILimit", 170, kNoPage},
    {u"SelectLocation", 162, kSelectLocationPage},
    {u"SelectDepartment", 161, kSelectDepartmentPage},
    {u"SelectCustomer", 160, kSelectCustomerPage},
    {u"SaveSelectNumber", 158, kSaveCommentPage},
    {u"RecallSelectNumber", 156, kRecallSelectNumberPage},
    {u"RecallSelectLocation", 155, kRecallSelectLocationPage},
    {u"RecallSelectDepartment", 154, kRecallSelectDepartmentPage},
    {u"RecallSelectCustomer", 153, kRecallSelectCustomerPage},
    {u"OnRecallMenu", 149, kRecallMenuPage},
    {u"Keyboard", 148, kNoPage},
    {u"RAMeasurement", 141, kRaPage},
    {u"IleakClampUI", 113, kClampPage},
    {u"HVFlashUI", 112, kHvPage},
    {u"DateTime", 111, kNoPage},
    {u"BootScreen", 106, kBootScreenPage},
    {u"SoundMenu", 134, kSoundMenuPage},
    {u"Printer", 140, kPrinterPage},
    {u"OKMeassage", 137, kOkMessagePage},
}};

// The build files each class's layout under the resource id of the XAML
// table; a catalogue entry that drifted from it would load another class's
// layout, or none.
constexpr bool FiledUnderItsId(const ControlInfo& info) {
  // The first row with the id decides. ProgramList, for instance, passes only if the XAML table's
  // row 105 carries exactly that class name; a later row with the same id is not looked at.
  for (const XamlTableRow& row : kXamlTable) {
    if (row.id == info.xamlId) return row.className == info.name;
  }
  // An id that the XAML table does not have at all counts as a mismatch too.
  return false;
}
// Goes from the catalogue to the XAML table only, so an XAML row that no catalogue entry names
// goes unnoticed here.
constexpr bool CatalogueMatchesXamlTable() {
  for (const ControlInfo& info : kControlCatalogue) {
    if (!FiledUnderItsId(info)) return false;
  }
  return true;
}
// Evaluated while compiling, which is why both tables have to be constant expressions: a mismatch
// stops the build and costs nothing at run time.
static_assert(CatalogueMatchesXamlTable(), "a catalogued class's resource id is not the XAML table's");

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

// The span refers to static storage, so it stays valid for the whole run of the program.
std::span<const ControlInfo> ControlCatalogue() { return kControlCatalogue; }

// Compares the whole name, case included, so a class has to be asked for in its catalogued
// spelling, such as "OKMeassage". The pointer refers into the constant table: the caller must not
// free it and may keep it. A linear search is enough for 75 short entries.
const ControlInfo* FindControlInfo(std::u16string_view className) {
  for (const ControlInfo& info : kControlCatalogue) {
    if (info.name == className) return &info;
  }
  return nullptr;
}

// Name to resource id to class id: "BootScreen" gives 106 and so ClassIdFor(106). Callers that
// must tell an unknown name apart have to compare with the empty id or use FindControlInfo.
platform::ui::ClassId ClassIdOf(std::u16string_view className) {
  const ControlInfo* info = FindControlInfo(className);
  return info ? ClassIdFor(info->xamlId) : platform::ui::ClassId{};
}

std::span<const ControlRegistration> ControlRegistrationTable() { return kControlRegistrationTable; }

// A row carries only a name and a create function, so the catalogue has to supply the ids. A row
// whose name is not catalogued ends with E_INVALIDARG before the runtime is asked for anything.
HResult Register(const ControlRegistration& row) {
  const ControlInfo* info = FindControlInfo(row.name);
  if (!info) return platform::E_INVALIDARG;
  platform::ui::Ref<platform::ui::Application> app;
  HResult hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  // The resource id is used twice, once inside the class id and once for the create operation that
  // makeCreate builds for it. Both come from the same catalogue entry, so for Printer the two are
  // 140 and the class cannot be registered under one id and made with another.
  hr = app->RegisterUserControl(ClassIdFor(info->xamlId), info->name, platform::ui::kMelkarisNamespace,
                                row.makeCreate(info->xamlId));
  return hr;
}

// Classes registered before a failing row stay registered, as nothing is undone here; the rows
// after it are not tried. An empty table gives S_OK.
HResult RegisterUserControls(std::span<const ControlRegistration> table) {
  HResult hr = platform::S_OK;
  for (const ControlRegistration& row : table) {
    hr = Register(row);
    if (platform::Failed(hr)) {
      // The message does not name the class; the returned result is that of the row that failed.
      platform::DebugOutA("RegisterUserControls failed.");
      break;
    }
  }
  return hr;
}

// The order of these calls is the order of the step buttons, so moving a line changes more than
// this list. None of the calls reports a result, so a failure cannot be seen from here.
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

// The measurement functions come before the classes. The result of the class walk is kept in hr
// while the remaining steps run, so the record, the renderer and the factory are installed even
// when a class failed to register, and the caller still gets that failure.
HResult RegisterUserControls() {
  RegisterMeasurementFunctions();
  const HResult hr = RegisterUserControls(ControlRegistrationTable());
  // The printing's off-screen data containers are made by class, as every
  // control is.
  // The auto-test instance record has no page of its own that loads it; its
  // loader for the viewer is installed with the classes.
  RegisterAutoTestRecalledRecord();
  RegisterAutoTestRecallRenderer();
  // Only the factory is stored here; its body runs when a container is asked for. It captures
  // nothing, so it depends on no local of this function and can be called long after it has
  // returned.
  STDRecallMeasurement::SetContainerFactory([] {
    platform::ui::Ref<platform::ui::UserControl> c;
    CreateControl(u"RecallDataContainer", &c);
    // The runtime hands back the base type, so the cast recovers the concrete one. It gives null
    // when c is null or holds another class, and since the result of CreateControl is not passed
    // on, null is the only sign of failure a user of the factory gets.
    return std::dynamic_pointer_cast<RecallDataContainer>(c);
  });
  // The result of the class registration alone; the steps after it add nothing to it.
  return hr;
}

// Searches the registration table, not the catalogue: a name can be catalogued, with its ids, and
// still have no class built for it. Such a name is found by FindControlInfo but gives false here.
bool IsClassBuilt(std::u16string_view className) {
  for (const ControlRegistration& row : kControlRegistrationTable) {
    if (row.name == className) return true;
  }
  return false;
}

// The name is not checked here: one outside the catalogue reaches the runtime as the empty class
// id, and the runtime's answer is returned. When the application itself cannot be had, out is left
// untouched, so callers should start with a null reference.
HResult CreateControl(std::u16string_view className, platform::ui::Ref<platform::ui::UserControl>* out) {
  platform::ui::Ref<platform::ui::Application> app;
  HResult hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  return app->CreateUserControl(ClassIdOf(className), out);
}

// The loop page: elements, configuration, modes, sub-modes, tabs, EXIT and
// the adapter link.
#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "controls/tab_wiring.h"
#include "instrument/loop_adapter_link.h"
#include "instrument/run_control.h"
#include "measure/loop/zline_page.h"
#include "measure/loop/zline_results.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/date_time.h"
#include "shell/page_switch.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "measure/loop/zline_function.h"

namespace loop {

using platform::HResult;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// Unit codes for the value fields. Ampere and kiloampere are separate codes so that one field can
// change its unit with the range.
constexpr int kUnitVolt = 0, kUnitOhm = 1, kUnitAmpere = 3, kUnitKiloAmpere = 17;
constexpr int kNominalVoltageSettingId = 54;

struct ModeButton {
  int mode;
  const char16_t* name;
};
constexpr ModeButton kModeButtons[] = {{kBoardLL, u"StandardLL"},  {kBoardLN, u"StandardLN"},
                                       {kBoardLPE, u"StandardLPE"}, {kAdapterLL, u"TOLVALL"},
                                       {kAdapterLN, u"TOLVALN"},    {kAdapterLPE, u"TOLVALPE"}};

// May be null: the callers below test the pointer, and the page then works without an adapter.
instrument::LoopAdapterLink* Link() { return instrument::GetLoopAdapterLink(); }

}  // namespace

ZlineLoopUI::ZlineLoopUI() = default;
ZlineLoopUI::~ZlineLoopUI() = default;

// Gives the stored choice, 0 to 6, and not volts; NominalVoltageCaption and NominalVoltageOf
// translate it. The setting is kept under the nominal voltage page, not under this one.
int ZlineLoopUI::NominalVoltageSetting() {
  return Controls().PageSetting(kNominalVoltagePage, kNominalVoltageSettingId);
}

// Null for a device number out of range, and also for a control the layout does not have, since
// these are bound as optional. Callers test the result.
Ref<SetLimit> ZlineLoopUI::NominalCurrentControl(int device) const {
  if (device < 0 || device >= kDeviceCount) return nullptr;
  return nominal_[device];
}

// Ties the members to the named elements of the layout. The page uses box_, title_, dateTime_,
// measurementTab_ and zLoopLimit_ without a null test, so these have to stay required; a member
// bound as optional needs a test before it is dereferenced.
HResult ZlineLoopUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(box_, u"rezultat")
      .Required(dateTime_, u"DateTime")
      .Required(title_, u"ZloopMainText")
      .Required(voltageCaption_, u"ULLText")
      .Required(ulnResult_, u"UlnResult")
      .Required(ulnUnit_, u"ZlopplpeUnit")
      .Required(ipscResult_, u"IpscResult")
      .Required(ipscUnit_, u"ZloopIpscUnit")
      .Required(resultCaption_, u"ZLoopIResultText")
      .Required(measurementTab_, u"Measurement")
      .Required(modeTab_, u"Mode")
      .Required(zLoopLimit_, u"ZLoopLimit1")
      .Optional(measPage_, u"MeasPage")
      .Optional(modeButtons_, u"ModeButtons")
      .Optional(protectionPage_, u"ProtectionTypePage")
      .Optional(protectionButtons_, u"ProtectionTypeButtons")
      .Optional(materialGrid_, u"MaterialGrid")
      .Optional(coatingGrid_, u"CoatingMaterialGrid")
      .Optional(maxTripping_, u"MaxTrippingTime")
      .Optional(limitTab_, u"LimitType")
      .Optional(typeTab_, u"TypeTab")
      .Optional(wireTab_, u"WireTab")
      .Optional(tsetTab_, u"TsetTab")
      .Optional(tsetCheckedTab_, u"TsetCheckedTab")
      .Optional(limitButtons_[0], u"ModeOFF")
      .Optional(limitButtons_[1], u"ModekA")
      .Optional(limitButtons_[2], u"ModeI2t")
      .Optional(limitButtons_[3], u"ModeTripCurr")
      .Optional(limitButtons_[4], u"ModeUt")
      .Optional(deviceButtons_[kMcbB], u"ProtectionTypeB")
      .Optional(deviceButtons_[kMcbC], u"ProtectionTypeC")
      .Optional(deviceButtons_[kMcbD], u"ProtectionTypeD")
      .Optional(deviceButtons_[kMcbK], u"ProtectionTypeK")
      .Optional(deviceButtons_[kFusegG], u"ProtectionTypegG")
      .Optional(deviceButtons_[kFuseaM], u"ProtectionTypeaM")
      .Optional(protectionTypegM_, u"ProtectionTypegM")
      .Optional(nominal_[kMcbB], u"MCBBNominalCurrentLimit")
      .Optional(nominal_[kMcbC], u"MCBCNominalCurrentLimit")
      .Optional(nominal_[kMcbD], u"MCBDNominalCurrentLimit")
      .Optional(nominal_[kMcbK], u"MCBKNominalCurrentLimit")
      .Optional(nominal_[kFusegG], u"FusegGNominalCurrentLimit")
      .Optional(nominal_[kFusegM], u"FusegMNominalCurrentLimit")
      .Optional(nominal_[kFuseaM], u"FuseaMNominalCurrentLimit")
      .Optional(fuseBreaking_, u"FuseBreakingCurrentLimit")
      .Optional(mcbBreaking_, u"MCBBreakingCurrentLimit")
      .Optional(section_, u"SectionLimit")
      .Optional(conductors_, u"NumberOfConductors")
      .Optional(materialButtons_[0], u"CuConductor")
      .Optional(materialButtons_[1], u"AiConductor")
      .Optional(insulationButtons_[0], u"PVCMaterial")
      .Optional(insulationButtons_[1], u"Bulitrubber")
      .Optional(insulationButtons_[2], u"EPRXLPEMatertial")
      .Optional(tripButtons_[0], u"MaxTrip01")
      .Optional(tripButtons_[1], u"MaxTrip02")
      .Optional(tripButtons_[2], u"MaxTrip04")
      .Optional(tripButtons_[3], u"MaxTrip5")
      .Optional(nominalNext_, u"NominalCurrentNext")
      .Optional(autoComplete_, u"AUTOComplete")
      .Optional(statusIcon_, u"statusicon")
      .Optional(unitText_, u"m_punit")
      .Optional(readyText_, u"ReadyText")
      .Optional(unomLimit_, u"UnomLimit")
      .Optional(leadsCompensated_, u"LeadsCompensatedText")
      .Optional(params_, u"ZlineParams")
      .Optional(autoLabel_, u"MeasurementAUTOLabel")
      .Optional(timerBox_, u"TimerBox")
      .Optional(progress_, u"progressBar")
      .Optional(zullResult_, u"ZULLResult")
      .Optional(zLineLimit_, u"ZLineLimit")
      .Optional(tolvaLimit_, u"TOLVALimit")
      .Optional(limitZln_, u"LimitZln")
      .Optional(limitZlnPage_, u"LimitZLNPage")
      .Optional(ulpeResult_, u"UlpeResult");
  // The array is indexed by the mode number and not by the button's position, so it must reach
  // index 14 and has gaps. The index doubles as the mode that OnModeButton receives.
  for (const ModeButton& b : kModeButtons) bind.Optional(modeButtons6_[b.mode], b.name);
  return bind.Result();
}

// Binds first, then wires the handlers, sets up the fields, applies the stored settings and at
// last offers the page to the run control and the adapter. A failed binding returns before any of
// that, so a page with missing elements is not registered for runs.
HResult ZlineLoopUI::OnLoaded() {
  frequency_ = 50.0f;
  modeChanged_ = false;
  reEnable_ = false;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  BindHandlers();

  // A starting range; SelectMode binds the field again with the top voltage of the mode.
  voltage_.BindWithUnit(100.0f, 265.0f, kUnitVolt, ulnResult_, ulnUnit_);
  ShowElement(ulnUnit_, true);
  // Decimals shrink as the current grows, and from 1000 A on the value is divided by 1000 and
  // shown in kA: 2500 A reads 2.50 kA.
  ipsc_.BindWithUnit(0.05f, 46000.0f, kUnitAmpere, ipscResult_, ipscUnit_);
  ipsc_.AddRange(0.05f, 1.0f, 2, kUnitAmpere, 1.0f, u"%.2f");
  ipsc_.AddRange(1.0f, 100.0f, 1, kUnitAmpere, 1.0f, u"%.1f");
  ipsc_.AddRange(100.0f, 1000.0f, 0, kUnitAmpere, 1.0f, u"%.0f");
  ipsc_.AddRange(1000.0f, 46000.0f, 2, kUnitKiloAmpere, 1000.0f, u"%.2f");

  box_->Configure(0.0f, 200.0f, 2, kUnitOhm, zLoopLimit_);
  box_->AttachUnitText(unitText_);
  box_->AddRange(0.0f, 10.0f, 2, kUnitOhm, 1.0f, u"%.2f");
  // Begins just above the end of the range before it, so that exactly 10 ohm belongs to one range
  // and keeps its two decimals.
  box_->AddRange(10.0001f, 100.0f, 1, kUnitOhm, 1.0f, u"%.1f");
  box_->AddRange(100.0004f, 200.0f, 0, kUnitOhm, 1.0f, u"%.0f");

  // Has to come before ConfigurePage: the first SelectMode there looks at limitType_ to decide
  // whether a Ut limit may stay.
  ReadSettings();

  zLoopLimit_->Configure(0.01f, 10.0f, 2, 0.01f, kUnitOhm, nullptr);
  zLoopLimit_->AddRange(0.0f, 10.0f, 2, kUnitOhm, 1.0f, 0.01f);
  zLoopLimit_->SetMenuId(9);
  zLoopLimit_->SetDefaultPresets(1.0f, 2.0f, 3.0f, 4.0f);

  ConfigurePage();

  // Left to the end, when the fields and settings a run works with are in place.
  RegisterMeasurementRun(kPageId, *this);
  InstallAdapterHooks();
  return result;
}

void ZlineLoopUI::BindHandlers() {
  WireTabs(this, {
                     {measurementTab_, &ZlineLoopUI::OnMeasurementChecked, &ZlineLoopUI::OnMeasurementUnchecked},
                     {modeTab_, &ZlineLoopUI::OnModeChecked, &ZlineLoopUI::OnModeUnchecked},
                     {limitTab_, &ZlineLoopUI::OnLimitChecked, &ZlineLoopUI::OnLimitUnchecked},
                     {typeTab_, &ZlineLoopUI::OnTypeChecked, &ZlineLoopUI::OnTypeUnchecked},
                     // The time tab stands in for the wire tab under the Ut
                     // and trip-current limits, so both share one pair.
                     {wireTab_, &ZlineLoopUI::OnWireChecked, &ZlineLoopUI::OnWireUnchecked},
                     {tsetTab_, &ZlineLoopUI::OnWireChecked, &ZlineLoopUI::OnWireUnchecked},
                 });
  WireChoices(this, modeButtons6_, &ZlineLoopUI::OnModeButton, ChoiceOn::kChecked);
  WireChoices(this, limitButtons_, &ZlineLoopUI::OnLimitButton);
  WireChoices(this, deviceButtons_, &ZlineLoopUI::OnDeviceButton);
  WireChoices(this, materialButtons_, &ZlineLoopUI::OnMaterialButton);
  WireChoices(this, insulationButtons_, &ZlineLoopUI::OnInsulationButton);
  WireChoices(this, tripButtons_, &ZlineLoopUI::OnTripButton);
  WireClicks(this, {
                       {nominalNext_, &ZlineLoopUI::NextSelectionStep},
                       {autoComplete_, &ZlineLoopUI::CompleteAutoStep},
                   });
}

void ZlineLoopUI::OnMeasurementChecked() { OnMeasurementTabChecked(true); }

// Leaving the tab discards the result and the fields beside it, not just the view of them.
void ZlineLoopUI::OnMeasurementUnchecked() {
  ShowElement(measurementPage_, false);
  ColourModeTitle();
  ResetMeasurementResult(*box_);
  ClearFields();
}

void ZlineLoopUI::OnModeChecked() {
  PlayButtonSound();
  ShowElement(measPage_, true);
  CheckModeButton(mode_);
  ColourModeTitle();
}

void ZlineLoopUI::OnModeUnchecked() {
  ShowElement(measPage_, false);
  ShowModeTitle();
  ColourModeTitle();
}

void ZlineLoopUI::OnLimitChecked() {
  PlayButtonSound();
  const int type = limitType_;
  // The type comes from a stored setting, so it is checked against the five buttons before it
  // serves as an index, and the button itself may be absent.
  if (type >= 0 && type < 5 && limitButtons_[type]) limitButtons_[type]->SetIsChecked(true);
  // Ut is offered in the L-PE modes alone, and the mode may have changed since the tab was last
  // open, so the button is set anew on each opening.
  EnableElement(limitButtons_[kLimitUt], OffersUt(mode_));
  ShowElement(modeButtons_, true);
}

void ZlineLoopUI::OnLimitUnchecked() { ShowElement(modeButtons_, false); }

void ZlineLoopUI::OnTypeChecked() {
  PlayButtonSound();
  OnProtectionTypeDone();
}

// Closes whatever selection step was open and puts the tab's caption back: the chosen breaking
// capacity under the kA limit, the protective device under the limits that use a trip time. With
// step_ at 0, EXIT no longer walks back through a selection that is closed.
void ZlineLoopUI::OnTypeUnchecked() {
  HideBreakingControls();
  HideNominalControls();
  ShowElement(protectionPage_, false);
  step_ = 0;
  if (limitType_ == kLimitKa) {
    SetRadioButtonTextById(typeTab_, 117);
    if (typeTab_) typeTab_->SetContent(ShownValueText(mcbBreaking_));
  } else if (limitType_ >= kLimitI2t && limitType_ <= kLimitUt) {
    ShowElement(protectionButtons_, true);
    CheckProtectionTypeButton(device_);
    SetRadioButtonTextById(typeTab_, 126);
  }
}

// The tab has two meanings. Up to the I2t limit it leads through the cable choices; under the
// trip-current and Ut limits it offers the longest permitted trip time, and the checked time tab
// takes the place of the wire tab.
void ZlineLoopUI::OnWireChecked() {
  PlayButtonSound();
  const int type = limitType_;
  if (type <= kLimitI2t) {
    ShowElement(protectionButtons_, false);
    // Set before the call, because NextSelectionStep goes on from the step it finds.
    step_ = 3;
    NextSelectionStep();
    ShowElement(nominalNext_, false);
    ShowElement(protectionPage_, true);
  } else {
    ShowElement(wireTab_, false);
    ShowElement(tsetCheckedTab_, true);
    ShowElement(mcbBreaking_, false);
    ShowElement(protectionPage_, true);
    ShowElement(maxTripping_, true);
    ShowElement(protectionButtons_, false);
    ShowElement(nominalNext_, false);
    SetTripTime(tripTime_);
  }
}

// Hides the elements of both meanings of the tab, so it does not matter which limit type opened
// it.
void ZlineLoopUI::OnWireUnchecked() {
  for (const Ref<Element>& e : {Ref<Element>(maxTripping_), Ref<Element>(section_), Ref<Element>(coatingGrid_),
                                Ref<Element>(materialGrid_), Ref<Element>(protectionPage_),
                                Ref<Element>(conductors_)}) {
    ShowElement(e, false);
  }
  step_ = 0;
  if (limitType_ <= kLimitI2t) {
    SetRadioButtonTextById(wireTab_, 119);
    // Material 1 is aluminium with text 129; any other value shows the copper text 128.
    SetRadioButtonContentById(wireTab_, material_ == 1 ? 129 : 128);
  } else {
    // Takes back the swap of the two tabs made in OnWireChecked.
    ShowElement(wireTab_, true);
    ShowElement(tsetCheckedTab_, false);
    SetRadioButtonTextById(wireTab_, 135);
    ShowTimeCaptions();
  }
}

void ZlineLoopUI::OnModeButton(int mode) {
  PlayButtonSound();
  SelectMode(mode);
}

void ZlineLoopUI::OnLimitButton(int type) {
  PlayButtonSound();
  SelectLimitType(type);
}

void ZlineLoopUI::OnDeviceButton(int device) {
  // The device comes first, since there is one nominal current control per device and the
  // selection continues from this choice.
  SetProtectionType(device);
  NextSelectionStep();
  PlayButtonSound();
}

void ZlineLoopUI::OnMaterialButton(int material) {
  PlayButtonSound();
  SetConductorMaterial(material);
  NextSelectionStep();
}

void ZlineLoopUI::OnInsulationButton(int insulation) {
  PlayButtonSound();
  SetInsulation(insulation);
  NextSelectionStep();
}

void ZlineLoopUI::OnTripButton(int index) {
  PlayButtonSound();
  SetTripTime(index);
  // The trip time is a choice of its own with nothing to follow, so the selection ends here and
  // EXIT has no step to go back to.
  step_ = 0;
}

void ZlineLoopUI::ReadSettings() {
  // A setting that is missing from the store gives the fallback: copper, PVC, 0.2 s and limit off.
  auto read = [](int id, int fallback) {
    std::unique_ptr<Setting> s = GetIntSetting(id);
    return s ? s->GetValue() : fallback;
  };
  material_ = read(kMaterialSetting, 0);
  insulation_ = read(kInsulationSetting, 0);
  tripTime_ = read(kTripTimeSetting, 1);
  limitType_ = read(kLimitTypeSetting, 0);
}

// While an auto sequence is edited or run, the stored settings stay as they are and a choice lives
// in the page's fields alone.
void ZlineLoopUI::StoreSetting(int id, int value) {
  if (!AutoEditMode && !AutoRunMode) UpdateIntSetting(Setting(id, value));
}

void ZlineLoopUI::ClearFields() {
  voltage_.Clear();
  ipsc_.Clear();
}

// ---- Configuration --------------------------------------------------------------

void ZlineLoopUI::ConfigurePage() {
  // Brings the page in line with the stored settings, both on load and on ReloadParameters. Mode
  // and limit type are applied more than once, because each depends on the other and on values
  // read further down. Without a stored mode the page takes kBoardLN.
  std::unique_ptr<Setting> modeSetting = GetIntSetting(kModeSetting);
  const int stored = modeSetting ? modeSetting->GetValue() : kBoardLN;
  loadedMode_ = stored;
  SelectMode(stored);

  step_ = 0;
  ShowElement(readyText_, false);
  ShowElement(zLoopLimit_, false);
  zLoopLimit_->Lock();

  // Caption 0 means an unknown mode; the tab then keeps the text it has.
  if (const int caption = TextsOfMode(stored).caption) SetRadioButtonContentById(modeTab_, caption);
  ShowModeTitle();
  CheckModeButton(stored);

  ShowElement(protectionButtons_, true);
  HideNominalControls();
  HideBreakingControls();

  std::unique_ptr<Setting> deviceSetting = GetIntSetting(kDeviceSetting);
  device_ = deviceSetting ? deviceSetting->GetValue() : 0;
  CheckProtectionTypeButton(device_);
  InitProtectionControls();
  // On a reload the fields still hold the values from before up to this point, so they are read
  // again before the setters below apply them.
  ReadSettings();
  SetConductorMaterial(material_);
  SetInsulation(insulation_);
  SetTripTime(tripTime_);
  // Repeated now that limitType_ is fresh: a stored Ut limit is dropped if the stored mode does
  // not offer it. The mode itself is unchanged this time, so no sub-mode is started again.
  SelectMode(stored);
  SelectLimitType(limitType_);
  SetRadioButtonContentById(wireTab_, material_ == 1 ? 129 : 128);

  if (IsAdapterMode(stored)) {
    if (instrument::LoopAdapterLink* link = Link()) link->BeginMeasurement();
  }

  ShowResultCaption();
  // Without the setting, compensation_ keeps the value it had.
  if (std::unique_ptr<Setting> s = GetFloatSetting(kCompensationSetting)) compensation_ = s->GetFloatValue();
  // SettingIDs 66 and 68 are read and not used.
  (void)GetIntSetting(66);
  (void)GetIntSetting(68);
  SelectLimitType(limitType_);

  ShowElement(leadsCompensated_, false);
  box_->LinkStatusIcon(statusIcon_);
  // A fixed text that does not come from the language table, unlike the captions registered for
  // the mode buttons.
  if (modeButtons6_[kBoardLL]) modeButtons6_[kBoardLL]->SetContent(u"LOOP L/L");

  for (const Ref<SetLimit>& c : {section_, conductors_}) {
    if (c) c->ReselectSavedPreset();
  }
  ConfigureResultBox(mode_);
  ShowResultCaption();
  ShowLimitTexts();

  for (const Ref<SetLimit>& c : {fuseBreaking_, mcbBreaking_}) {
    if (!c) continue;
    // Shown for the refresh of its presets and hidden again at the end of the loop, so the page
    // looks the same afterwards.
    ShowElement(c, true);
    c->ReselectSavedPreset();
    c->ShowPresetValues();
    // Refreshing the buttons leaves the last preset as the value: the saved
    // choice is taken again, since the kA verdict and the save read it.
    c->LoadSelectedPreset();
    ShowElement(c, false);
  }
}

void ZlineLoopUI::ConfigureResultBox(int mode) {
  // The adapter's field ends at 2 ohm and prints thousandths up to 0.2 ohm, the board's ends at
  // 200 ohm: 0.1534 ohm reads 0.153 with the adapter and 0.15 through the board.
  if (IsAdapterMode(mode)) {
    box_->Configure(0.0f, 2.0f, 3, kUnitOhm, zLoopLimit_);
    box_->AddRange(0.0f, 0.2f, 3, kUnitOhm, 1.0f, u"%.3f");
    // Rounded to the hundredths it prints: a value rounded to tenths shows
    // 1.80 for 1.83 ohm, beside the verdict of 1.83.
    box_->AddRange(0.200001f, 2.0f, 2, kUnitOhm, 1.0f, u"%.2f");
  } else {
    box_->Configure(0.0f, 200.0f, 2, kUnitOhm, zLoopLimit_);
    box_->AddRange(0.0f, 10.0f, 2, kUnitOhm, 1.0f, u"%.2f");
    box_->AddRange(10.0001f, 100.0f, 1, kUnitOhm, 1.0f, u"%.1f");
    box_->AddRange(100.1f, 200.0f, 0, kUnitOhm, 1.0f, u"%.0f");
  }
}

// ---- Modes ------------------------------------------------------------------------

void ZlineLoopUI::SelectMode(int mode) {
  // Safe to call again with the present mode: texts, ranges and link are refreshed, while the
  // board is addressed on a real change alone. In the auto modes neither the sub-mode is started
  // nor the setting written.
  const bool autoMode = AutoEditMode || AutoRunMode;
  if (mode != mode_) {
    modeChanged_ = true;
    // The supply state belonged to the old mode and must be reported anew before a start can count
    // on it.
    SupplyOk = false;
    ShowElement(readyText_, false);
    // Must be set before StartSubMode, which picks its frame by mode_.
    mode_ = mode;
    if (!autoMode) StartSubMode(true);
  }
  mode_ = mode;
  if (!autoMode) UpdateIntSetting(Setting(kModeSetting, mode));

  instrument::LoopAdapterLink* link = Link();
  if (link) link->SetValueField([this](float volts) { voltage_.SetValue(volts, false); });
  // Ut needs a loop to PE. Going from mode 13 to 12 with Ut selected therefore ends with the limit
  // off.
  if ((IsLineToLine(mode) || mode == kBoardLN || mode == kAdapterLN) && limitType_ == kLimitUt) {
    SelectLimitType(kLimitOff);
  }
  const ModeTexts texts = TextsOfMode(mode);
  // The line-to-line modes need the higher top, as a 400 V supply would lie outside a field that
  // ends at 265 V. The two values repeat voltageMax of TextsOfMode, so a change has to be made in
  // both places.
  const float top = (mode == kBoardLL || mode == kAdapterLL) ? 460.0f : 265.0f;
  voltage_.BindWithUnit(100.0f, top, kUnitVolt, ulnResult_, ulnUnit_);
  voltage_.AddRange(100.0f, top, 0, kUnitVolt, 1.0f, u"%.0f");
  if (texts.voltageCaption) SetTextBlockLinesById(voltageCaption_, texts.voltageCaption);

  ConfigureResultBox(mode);
  if (texts.caption) SetRadioButtonContentById(modeTab_, texts.caption);

  if (!link) return;
  if (IsAdapterMode(mode)) {
    // Showing the page or choosing an adapter mode starts the voltage cycle
    // unless one is under way: a cycle never runs twice.
    link->EnsureVoltageCycle();
  } else {
    link->SetAdapterMode(false);
  }
}

void ZlineLoopUI::StartSubMode(bool send) {
  // Moves the board from one sub-mode to the next: stop polling, end the old sub-mode, wait, begin
  // the new one, wait, poll again. The pauses of 100 and 50 ms block the calling thread. Board
  // modes get frames; an adapter mode gets the closing frame and no new sub-mode.
  ShowElement(readyText_, false);
  SupplyOk = false;
  ResetMeasurementResult(*box_);
  ClearFields();
  const std::u16string_view caption = NominalVoltageCaption(NominalVoltageSetting());
  // An unknown voltage setting has no caption, and the text shown before stays.
  if (!caption.empty()) SetElementText(unomLimit_, caption);
  instrument::StopBoardPolling();
  // Cleared a second time because a poll may have filled the fields between the first clearing and
  // the stop.
  ResetMeasurementResult(*box_);
  ClearFields();
  if (send) SendZlineFrame(frames::kSubModeEnd);
  platform::Sleep(100);
  ShowElement(readyText_, false);
  // Without send the method just clears the page and leaves polling stopped; no frame goes out.
  if (!send) return;
  const int mode = mode_;
  if (IsBoardMode(mode)) {
    SendZlineFrame(SubModeFrame(mode));
    platform::Sleep(50);
    instrument::StartBoardPolling();
  } else if (IsAdapterMode(mode)) {
    ShowElement(leadsCompensated_, false);
    instrument::LoopAdapterLink* link = Link();
    // The adapter reports the voltage itself; the flag only tells the pages
    // and the keys that the function is live.
    if (link && link->IsActive()) instrument::Run().BoardPollingOn = true;
  }
}

// ---- Showing the page ----------------------------------------------------------

void ZlineLoopUI::OnPageEntered() {
  ResetMeasurementResult(*box_);
  ClearFields();
  // Set ahead of EnableButtons, which does nothing while the flag is false, as it is after
  // OnLoaded.
  reEnable_ = true;
  ShowElement(autoLabel_, false);
  EnableButtons();
}

void ZlineLoopUI::ReloadParameters() {
  ConfigurePage();
  ShowModeTitle();
}

void ZlineLoopUI::OnPageEnteredAfterReload() {
  // Puts the link in the state the mode asks for, as the end of SelectMode does, without touching
  // settings, texts or the result.
  instrument::LoopAdapterLink* link = Link();
  if (!link) return;
  if (IsAdapterMode(mode_)) {
    link->EnsureVoltageCycle();
  } else {
    link->SetAdapterMode(false);
  }
}

// The board reports the supply (ready, not ready, fault) to the page shown;
// while the save or recall pages were shown, its reports went there and were
// lost, and START kept the supply state from before. The board's sub-mode is
// begun again, as on a show, so that it reports the supply as it is now. The
// result stays with the voltage measured for it: polling, which would
// replace it, goes on only where the page shows no result.
void ZlineLoopUI::OnPageReturned() {
  OnPageEnteredAfterReload();
  // The link is restored in any case. The frames below are for a board mode at rest: in an auto
  // sequence or during a run they would cut into the exchange with the board.
  if (AutoEditMode || AutoRunMode || instrument::Run().MeasurementRunning || !IsBoardMode(mode_)) return;
  ShowElement(readyText_, false);
  SupplyOk = false;
  SendZlineFrame(frames::kSubModeEnd);
  platform::Sleep(100);
  SendZlineFrame(SubModeFrame(mode_));
  if (box_->HasValue()) return;
  platform::Sleep(50);
  instrument::StartBoardPolling();
}

void ZlineLoopUI::OnPageShown() {
  if (!AutoEditMode && !AutoRunMode) StartSubMode(true);
}

void ZlineLoopUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  ClearFields();
}

void ZlineLoopUI::ApplyPageLanguage() {
  // These calls set language texts along with their values, so repeating them with the present
  // choice renews the captions. As the mode does not change, SelectMode sends no frames.
  ShowResultCaption();
  SelectLimitType(limitType_);
  SelectMode(mode_);
}

// ---- Tabs and title --------------------------------------------------------------

void ZlineLoopUI::OnMeasurementTabChecked(bool playSound) {
  if (playSound) PlayButtonSound();
  instrument::MeasurementRun& run = instrument::Run();
  // Polling is off while a finished result is held. Checking the tab then gives that result up,
  // clears the saved mark so that the next one counts as unsaved, and returns to the live voltage.
  if (!run.BoardPollingOn) {
    instrument::StartBoardPolling();
    ResetMeasurementResult(*box_);
    ClearFields();
    ResultSaved = false;
    // An adapter mode resumes its voltage with the cycle, not the board.
    if (IsAdapterMode(mode_)) {
      if (instrument::LoopAdapterLink* link = Link()) link->EnsureVoltageCycle();
    }
  }
  ShowElement(protectionButtons_, true);
  HideNominalControls();
  HideBreakingControls();
  // During a run the fields belong to the measurement and are left alone.
  if (!run.MeasurementRunning) {
    ResetMeasurementResult(*box_);
    ClearFields();
  }
  ShowElement(measurementPage_, true);
  ColourModeTitle();
  if (IsAdapterMode(mode_)) {
    instrument::LoopAdapterLink* link = Link();
    if (link && link->IsActive()) ShowElement(readyText_, false);
  }
  ShowResultCaption();
  ShowLimitTexts();
  step_ = 0;
}

void ZlineLoopUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void ZlineLoopUI::ShowModeTitle() {
  // Title 0 means a mode outside the table, and the old title stays.
  if (const int title = TextsOfMode(mode_).title) SetTextBlockLinesById(title_, title);
  if (measurementTab_->IsChecked()) {
    title_->SetMargin({12, 22, 0, 0});
  } else {
    title_->SetMargin({10, 10, 0, 0});
  }
}

void ZlineLoopUI::ColourModeTitle() {
  // White on the Measurement tab and black on the others; the margin set by ShowModeTitle changes
  // with the tab too, so the two go together.
  SetTextBlockColor(title_, measurementTab_->IsChecked() ? kTextWhite : 0xFF000000u);
  ShowModeTitle();
}

void ZlineLoopUI::EnableButtons() {
  // Guards against enabling the tabs before the page has been entered; OnPageEntered sets the
  // flag.
  if (!reEnable_) return;
  for (const Ref<Element>& e : {Ref<Element>(measurementTab_.ref()), Ref<Element>(modeTab_.ref()), Ref<Element>(typeTab_),
                                Ref<Element>(wireTab_), Ref<Element>(limitTab_), Ref<Element>(tsetTab_),
                                Ref<Element>(tsetCheckedTab_)}) {
    EnableElement(e, true);
  }
}

void ZlineLoopUI::DisableButtons() {
  for (const Ref<Element>& e : {Ref<Element>(measurementTab_.ref()), Ref<Element>(modeTab_.ref()), Ref<Element>(typeTab_),
                                Ref<Element>(wireTab_), Ref<Element>(limitTab_), Ref<Element>(tsetTab_)}) {
    EnableElement(e, false);
  }
}

void ZlineLoopUI::UpdateDateTime() { dateTime_->ShowNow(); }

void ZlineLoopUI::ShowResultCaption() {
  // Hidden first, so that a limit type outside 0 to 4 leaves no caption or current on the page.
  // The unit is not shown again here.
  ShowElement(resultCaption_, false);
  ShowElement(ipscResult_, false);
  ShowElement(ipscUnit_, false);
  // Indexed by limit type and parallel to EvaluateLoop: 114 goes with plain Un / Z, 115 with the
  // highest current of the kA and I2t limits, 116 with the lowest current of the trip-current and
  // Ut limits.
  static constexpr int kCaption[] = {114, 115, 115, 116, 116};
  const int type = limitType_;
  if (type < 0 || type > 4) return;
  SetTextBlockLinesById(resultCaption_, kCaption[type]);
  ShowElement(resultCaption_, true);
  ShowElement(ipscResult_, true);
}

// ---- EXIT -------------------------------------------------------------------------

bool ZlineLoopUI::OnExitKey() {
  // Returns true when the page has used the key itself. The order of precedence is: give up a held
  // result, go one selection step back, return to the Measurement tab, leave an auto mode; after
  // that the key is passed on with false.
  instrument::MeasurementRun& run = instrument::Run();
  if (!run.BoardPollingOn && !AutoEditMode) {
    instrument::StartBoardPolling();
    ResetMeasurementResult(*box_);
    ClearFields();
    ResultSaved = false;
    if (IsAdapterMode(mode_)) {
      if (instrument::LoopAdapterLink* link = Link()) link->EnsureVoltageCycle();
    }
    return true;
  }
  // Going back reuses the forward path: step_ is set to an earlier step, NextSelectionStep builds
  // the display from there, and the number is then written again. EXIT at step 3 sets 1, calls
  // NextSelectionStep and ends at 2. Steps 0 and 4 have no case and fall through to the tab check
  // below.
  switch (step_.load()) {
    case 1:
      HideNominalControls();
      OnProtectionTypeDone();
      step_ = 0;
      return true;
    case 2:
      step_ = 0;
      NextSelectionStep();
      step_ = 1;
      return true;
    case 3:
      step_ = 1;
      ShowElement(maxTripping_, false);
      ShowElement(nominalNext_, true);
      NextSelectionStep();
      step_ = 2;
      return true;
    case 5:
      ShowElement(coatingGrid_, false);
      step_ = 3;
      NextSelectionStep();
      step_ = 4;
      return true;
    case 6:
      step_ = 4;
      NextSelectionStep();
      step_ = 5;
      // Hidden after the call, so that these lines decide what is left on view whatever the step
      // has shown.
      ShowElement(nominalNext_, false);
      ShowElement(section_, false);
      return true;
    case 7:
      step_ = 6;
      NextSelectionStep();
      step_ = 5;
      ShowElement(conductors_, false);
      ShowElement(section_, true);
      return true;
    default:
      break;
  }
  // From any other tab the key leads back to Measurement first, so leaving the page takes one more
  // press.
  if (!measurementTab_->IsChecked()) {
    SelectMeasurementTab();
    return true;
  }
  if (LeaveAutoModesOnExit(AutoSteps([this] { StopMeasurement(); }), newStep_)) return true;
  SharedPortUse = 0;
  return false;
}

// ---- The adapter link -----------------------------------------------------------

void ZlineLoopUI::InstallAdapterHooks() {
  instrument::LoopAdapterLink* link = Link();
  if (!link) return;
  // Needs the page to be owned by a shared_ptr already; shared_from_this throws otherwise. The
  // cast goes from the type it returns back to this class.
  auto self = std::static_pointer_cast<ZlineLoopUI>(shared_from_this());
  // The hooks are held by the link and may outlive the page. A weak pointer lets the page go, and
  // each hook that uses the page locks it first.
  std::weak_ptr<ZlineLoopUI> weak = self;
  link->UpdateHooks([weak](instrument::LoopAdapterHooks& h) {
    h.loopPageShown = [] { return CurrentPageId.load() == kLoopPage; };
    // 0 stands for a page that is gone; it is none of the loop mode numbers.
    h.loopMode = [weak] {
      auto page = weak.lock();
      return page ? page->GetMode() : 0;
    };
    // Wraps the bare code in a board message, so an adapter error takes the same way through the
    // page as one from the board.
    h.handToPage = [weak](int code) {
      if (auto page = weak.lock()) {
        instrument::BoardMessage m;
        m.SetCode(code);
        page->OnBoardError(m);
      }
    };
    // Same wrapping, but the code goes through PassMessageToZlinePage and not straight to the
    // error handler.
    h.passToPage = [weak](int code) {
      if (auto page = weak.lock()) {
        instrument::BoardMessage m;
        m.SetCode(code);
        PassMessageToZlinePage(*page, m);
      }
    };
    // R and X are stored in the page before the evaluation, so the page's own values already match
    // the arguments when EvaluateLoopResult runs.
    h.showResult = [weak](float z, float r, float x, float volts) {
      if (auto page = weak.lock()) {
        page->SetLoopR(r);
        page->SetLoopX(x);
        page->EvaluateLoopResult(z, r, x, volts);
      }
    };
    // A page that is gone counts as having no result.
    h.resultBoxHasValue = [weak] {
      auto page = weak.lock();
      return page && page->Box().HasValue();
    };
  });
}

}  // namespace loop

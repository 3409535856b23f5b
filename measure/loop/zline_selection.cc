// The loop page's selection of the limit type, the protective device, the
// breaking capacity, the cable and the disconnection time, its wizard steps,
// the summary line, and the page's side of the auto-test steps.
#include <climits>

#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "instrument/run_control.h"
#include "measure/loop/zline_page.h"
#include "measure/loop/zline_step_params.h"
#include "platform/core/text.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"

namespace loop {

using platform::ui::Element;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// Unit types handed to the limit controls. The conductor count is a bare number, so it uses
// kUnitNone.
constexpr int kUnitAmpere = 3, kUnitSquareMm = 15, kUnitKiloAmpere = 17, kUnitNone = 18;

// One row configures one nominal-current selector. The device is used as the index into nominal_,
// so it must be a valid slot there. p0 to p3 are the four default presets.
struct SelectorRow {
  int device;  // -1: not a nominal-current selector
  int menuId;
  float p0, p1, p2, p3;
};
// Menu ids and default presets, by device; then the two breaking-capacity
// selectors and the section.
constexpr SelectorRow kNominalRows[] = {
    {kFuseaM, 111036, 6, 16, 25, 32}, {kFusegG, 111037, 6, 16, 25, 32}, {kFusegM, 111038, 6, 16, 25, 35},
    {kMcbK, 111039, 6, 16, 25, 32},   {kMcbB, 111040, 6, 16, 25, 32},   {kMcbC, 111041, 6, 16, 25, 32},
    {kMcbD, 111042, 6, 16, 25, 32},
};

// A value equal to its own integer part is shown without decimals, any other with one: 16 gives 0,
// while 2.5 is cut to 2, differs, and gives 1.
int ListDecimals(float v) { return v == static_cast<float>(static_cast<int>(v)) ? 0 : 1; }

// Shared set-up for the selectors that offer a fixed list of values. The unit type goes both to
// the control and to each list value. A missing control is skipped, so callers pass their members
// unchecked.
void Configure(const Ref<SetLimit>& c, int unitType, const std::vector<float>& list, int menuId, float p0, float p1,
               float p2, float p3) {
  if (!c) return;
  c->Configure(0.1f, 999.9f, 1, 0.1f, unitType, nullptr);
  for (float v : list) c->AddListValue(v, ListDecimals(v), unitType);
  c->SetMenuId(menuId);
  c->SetDefaultPresets(p0, p1, p2, p3);
  c->AddThreadSpeed(0, INT_MAX, 250);
  c->ShowPresetValues();
}

// Caption returns the button's content, Header its text. On the tabs the header names the
// parameter and the caption shows its current value. A missing button gives an empty string, so
// the text builders need no checks.
std::u16string Caption(const Ref<platform::ui::RadioButton>& b) { return b ? b->Content() : std::u16string(); }
std::u16string Header(const Ref<platform::ui::RadioButton>& b) { return b ? b->Text() : std::u16string(); }

}  // namespace

// The text comes from SelectSavedPreset, which gets a zeroed buffer of 64 characters, so this goes
// through the control's preset selection and not through a plain getter. Without a control the
// result is empty.
std::u16string ZlineLoopUI::ShownValueText(const Ref<SetLimit>& limit) {
  if (!limit) return u"";
  char16_t buf[64] = {};
  return limit->SelectSavedPreset(buf, 64);
}

// Hides the selectors of all devices at once, so a caller can then show one without knowing which
// was open before.
void ZlineLoopUI::HideNominalControls() {
  for (const Ref<SetLimit>& c : nominal_) ShowElement(c, false);
}

void ZlineLoopUI::HideBreakingControls() {
  ShowElement(mcbBreaking_, false);
  ShowElement(fuseBreaking_, false);
}

void ZlineLoopUI::InitProtectionControls() {
  // Each run sets the lists anew: the controls keep one entry per value, so
  // a second configuration holds each list once.
  for (const SelectorRow& row : kNominalRows) {
    Configure(nominal_[row.device], kUnitAmpere, NominalCurrents(row.device), row.menuId, row.p0, row.p1, row.p2,
              row.p3);
  }
  // Both breaking-capacity selectors offer the same list and the same presets. They differ in
  // their menu id, which must stay distinct from those of the nominal rows.
  Configure(fuseBreaking_, kUnitKiloAmpere, BreakingCapacities(), 111043, 1, 3, 6, 25);
  Configure(mcbBreaking_, kUnitKiloAmpere, BreakingCapacities(), 111044, 1, 3, 6, 25);
  Configure(section_, kUnitSquareMm, CableSections(), 112047, 1, 2.5f, 10, 35);
  if (conductors_) {
    // The conductor count is not picked from a list: it takes whole numbers from 1 to 99 in steps
    // of 1, hence the single range with no decimals and the separate set-up.
    conductors_->Configure(1.0f, 99.0f, 0, 1.0f, kUnitNone, nullptr);
    conductors_->AddRange(1.0f, 99.0f, 0, kUnitNone, 1.0f, 1.0f);
    conductors_->SetMenuId(112048);
    conductors_->SetDefaultPresets(1, 10, 50, 75);
    conductors_->AddThreadSpeed(0, INT_MAX, 150);
    conductors_->ShowPresetValues();
  }
}

// ---- Setters -----------------------------------------------------------------------

void ZlineLoopUI::SetProtectionType(int device) {
  // Keeps the device in the member and in the settings, then clears the device buttons and every
  // selector. The matching nominal selector is not shown here: step 0 of NextSelectionStep does
  // that from device_, so this must run first.
  device_ = device;
  StoreSetting(kDeviceSetting, device);
  ShowElement(protectionButtons_, false);
  HideBreakingControls();
  HideNominalControls();
  ShowElement(nominalNext_, true);
}

// Reflects a device on its button and on the type tab without changing device_ or the settings.
// The range check comes first because the device indexes deviceButtons_. A caption id of 0 means
// there is no caption, and the tab keeps its content.
void ZlineLoopUI::CheckProtectionTypeButton(int device) {
  if (device < 0 || device >= kDeviceCount) return;
  if (deviceButtons_[device]) deviceButtons_[device]->SetIsChecked(true);
  if (const int caption = DeviceCaptionTextId(device)) SetRadioButtonContentById(typeTab_, caption);
}

// The value is kept and stored as given; the range check protects only the index into the two
// material buttons. SetInsulation and SetTripTime work the same way with three and four buttons.
void ZlineLoopUI::SetConductorMaterial(int material) {
  material_ = material;
  StoreSetting(kMaterialSetting, material);
  if (material >= 0 && material < 2 && materialButtons_[material]) materialButtons_[material]->SetIsChecked(true);
}

void ZlineLoopUI::SetInsulation(int insulation) {
  insulation_ = insulation;
  StoreSetting(kInsulationSetting, insulation);
  if (insulation >= 0 && insulation < 3 && insulationButtons_[insulation]) {
    insulationButtons_[insulation]->SetIsChecked(true);
  }
}

// The argument is the position of a trip time, 0 to 3 for the buttons, not a time in seconds.
// TripTimeText turns it into the text shown.
void ZlineLoopUI::SetTripTime(int index) {
  tripTime_ = index;
  StoreSetting(kTripTimeSetting, index);
  if (index >= 0 && index < 4 && tripButtons_[index]) tripButtons_[index]->SetIsChecked(true);
}

// Writes the same time to both tabs, because the trip-current and Ut limits show it on the wire
// tab as well as on the set-time tab.
void ZlineLoopUI::ShowTimeCaptions() {
  const std::u16string time(TripTimeText(tripTime_));
  if (wireTab_) wireTab_->SetContent(time);
  if (tsetTab_) tsetTab_->SetContent(time);
}

// Stores the limit type and arranges the tabs for it. The type tab, wire tab and summary are
// hidden first, and each case brings back what it needs. tsetTab_ is not in that first group, so a
// new case must show or hide it itself.
void ZlineLoopUI::SelectLimitType(int type) {
  limitType_ = type;
  StoreSetting(kLimitTypeSetting, type);
  ShowElement(typeTab_, false);
  ShowElement(wireTab_, false);
  ShowElement(params_, false);
  // Indexes limitButtons_ without a range check, so it may be called only from the cases below,
  // where the type is a known one.
  auto check = [this](int t) {
    if (limitButtons_[t]) limitButtons_[t]->SetIsChecked(true);
  };
  switch (type) {
    case kLimitOff:
      check(kLimitOff);
      ShowElement(tsetTab_, false);
      break;
    case kLimitKa:
      check(kLimitKa);
      ShowElement(typeTab_, true);
      SetRadioButtonTextById(typeTab_, 117);
      // For the kA limit the type tab shows the saved breaking capacity instead of a device.
      if (typeTab_) typeTab_->SetContent(ShownValueText(mcbBreaking_));
      ShowElement(tsetTab_, false);
      break;
    case kLimitI2t:
      check(kLimitI2t);
      ShowElement(typeTab_, true);
      SetRadioButtonTextById(typeTab_, 126);
      if (const int caption = DeviceCaptionTextId(device_)) SetRadioButtonContentById(typeTab_, caption);
      ShowElement(wireTab_, true);
      SetRadioButtonTextById(wireTab_, 119);
      // Material 1 has caption 129; every other value, including an unset one, falls back to 128.
      SetRadioButtonContentById(wireTab_, material_ == 1 ? 129 : 128);
      ShowElement(params_, true);
      ShowElement(tsetTab_, false);
      break;
    // These two limits share one layout and differ only in the button checked, which is why the
    // type itself is passed on.
    case kLimitTripCurrent:
    case kLimitUt:
      check(type);
      ShowElement(typeTab_, true);
      SetRadioButtonTextById(typeTab_, 126);
      if (const int caption = DeviceCaptionTextId(device_)) SetRadioButtonContentById(typeTab_, caption);
      ShowElement(wireTab_, true);
      SetRadioButtonTextById(wireTab_, 135);
      ShowElement(params_, true);
      ShowElement(tsetTab_, true);
      ShowTimeCaptions();
      break;
    default:
      break;
  }
  // The captions of the limit types have consecutive text ids from 100, so type 3 shows text 103.
  // An unknown type leaves the limit tab as it was.
  if (type >= 0 && type <= 4) SetRadioButtonContentById(limitTab_, 100 + type);
}

// The mode is checked against the real size of the button list before it is used as an index.
void ZlineLoopUI::CheckModeButton(int mode) {
  if (mode < 0 || mode >= static_cast<int>(modeButtons6_.size())) return;
  if (modeButtons6_[mode]) modeButtons6_[mode]->SetIsChecked(true);
}

// Builds the summary from the captions on the page's buttons, so it follows what they show. The
// device text is whatever the type tab holds, so that tab must already carry the device caption.
// For kFusegM the nominal current is left empty, and an unset material or insulation gives an
// empty part.
void ZlineLoopUI::ShowLimitTexts() {
  const int device = device_;
  const std::u16string deviceText = Caption(typeTab_);
  const std::u16string nominal = device == kFusegM ? u"" : ShownValueText(NominalCurrentControl(device));
  const int m = material_, i = insulation_;
  const std::u16string material = m >= 0 && m < 2 ? Caption(materialButtons_[m]) : u"";
  const std::u16string insulation = i >= 0 && i < 3 ? Caption(insulationButtons_[i]) : u"";
  const std::u16string section = ShownValueText(section_);
  const std::u16string count = ShownValueText(conductors_);
  SetElementText(params_, LimitSummary(limitType_, GetText2(126), deviceText, nominal, material, insulation, section,
                                       count));
}

// ---- Wizard -------------------------------------------------------------------------

void ZlineLoopUI::NextSelectionStep() {
  // step_ names the step that this call carries out, and each branch sets the one for the next
  // call. Material, insulation, section and conductor count run as 3, 4, 5, 6 and, for I2t alone,
  // 7. Step 1 leaves step_ at 1, so the device part does not run on into the later steps by
  // itself.
  const int type = limitType_;
  switch (step_.load()) {
    case 0: {
      HideBreakingControls();
      SetRadioButtonTextById(typeTab_, 127);
      // The tab names the device whose nominal current is being chosen: the
      // one just picked, not the one the tab showed when it was opened.
      if (const int caption = DeviceCaptionTextId(device_)) SetRadioButtonContentById(typeTab_, caption);
      // A device without a selector shows none, but the wizard still advances to step 1.
      if (const Ref<SetLimit> c = NominalCurrentControl(device_)) {
        ShowElement(c, true);
        c->ReselectSavedPreset();
      }
      step_ = 1;
      return;
    }
    case 1:
      // The range test relies on the I2t, trip-current and Ut types having consecutive values. For
      // these the nominal current is the last choice here, so the page returns to the measurement
      // tab.
      if (type >= kLimitI2t && type <= kLimitUt) SelectMeasurementTab();
      step_ = 1;
      return;
    case 2:
      ShowElement(nominalNext_, false);
      HideBreakingControls();
      // Setting the current value again checks its button before the choices appear. Steps 3 and 4
      // do the same for material and insulation.
      SetTripTime(tripTime_);
      ShowElement(coatingGrid_, false);
      ShowElement(maxTripping_, true);
      SetRadioButtonTextById(typeTab_, 135);
      step_ = 3;
      return;
    case 3:
      SetConductorMaterial(material_);
      ShowElement(section_, false);
      ShowElement(materialGrid_, true);
      ShowElement(nominalNext_, false);
      if (wireTab_) wireTab_->SetText(u"MAT.");
      step_ = 4;
      return;
    case 4:
      SetInsulation(insulation_);
      ShowElement(materialGrid_, false);
      ShowElement(coatingGrid_, true);
      SetRadioButtonTextById(wireTab_, 130);
      step_ = 5;
      return;
    case 5:
      ShowElement(coatingGrid_, false);
      ShowElement(nominalNext_, true);
      // A nominal-current selector may still be open from the device part and has to give way to
      // the section selector.
      HideNominalControls();
      if (section_) {
        ShowElement(section_, true);
        section_->ReselectSavedPreset();
      }
      SetRadioButtonTextById(wireTab_, 134);
      step_ = 6;
      return;
    case 6:
      // The I2t limit also needs the number of conductors, so it gets one more step. The other
      // types end with the section.
      if (type == kLimitI2t) {
        PlayButtonSound();
        if (conductors_) {
          ShowElement(conductors_, true);
          conductors_->ReselectSavedPreset();
        }
        if (wireTab_) wireTab_->SetText(u"N");
        ShowElement(section_, false);
        step_ = 7;
      } else {
        // The wizard is put back to its start before the tab changes, so anything that runs during
        // the switch already finds step 0.
        step_ = 0;
        SelectMeasurementTab();
      }
      return;
    case 7:
      step_ = 0;
      ShowElement(conductors_, false);
      SelectMeasurementTab();
      return;
    default:
      return;
  }
}

// Opens the protection page with the choice that suits the limit type: the breaking capacity for
// kA, the device buttons for I2t, trip current and Ut. With any other type the page opens without
// either being shown here.
void ZlineLoopUI::OnProtectionTypeDone() {
  ShowElement(mcbBreaking_, false);
  ShowElement(nominalNext_, false);
  const int type = limitType_;
  if (type == kLimitKa) {
    SetRadioButtonTextById(typeTab_, 117);
    // The breaking capacity is the kA limit's one choice: the device buttons,
    // left shown by a limit type that asks for the device, would lie under it.
    ShowElement(protectionButtons_, false);
    if (mcbBreaking_) {
      ShowElement(mcbBreaking_, true);
      mcbBreaking_->ReselectSavedPreset();
    }
  } else if (type >= kLimitI2t && type <= kLimitUt) {
    ShowElement(protectionButtons_, true);
    CheckProtectionTypeButton(device_);
    SetRadioButtonTextById(typeTab_, 126);
  }
  ShowElement(protectionPage_, true);
}

// ---- Auto-test steps ----------------------------------------------------------------

void ZlineLoopUI::BeginAutoStepCreation() {
  // CompleteAutoStep passes this flag to FinishAutoStep, which thereby learns whether the step is
  // being created or was loaded; LoadAutoStep clears it.
  newStep_ = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ShowElement(leadsCompensated_, false);
  ResetMeasurementResult(*box_);
  ClearFields();
}

// Keeps the step for CompleteAutoStep to write back and puts its parameters on the page before the
// step is shown. With a null step the page keeps its present values.
void ZlineLoopUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  reEnable_ = editable;
  newStep_ = false;
  autoStep_.Keep(step);
  if (step) ApplyAutoStepParams(*step);
  StartSubMode(true);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableButtons(); });
  ShowModeTitle();
  CheckMeasurementTab();
  // Applying the parameters may have run a wizard step and left step_ at 1; the next selection
  // must begin at 0.
  step_ = 0;
}

// Puts a stored step on the page through the same setters as a manual choice, so the device,
// material, insulation, trip time and limit type also go into the settings.
void ZlineLoopUI::ApplyAutoStepParams(const AutoStep& step) {
  LoopStepParams p;
  // No stored step: nothing of it is applied.
  if (!step.ReadParams(p)) return;
  SelectMode(p.mode);
  // The preset is selected before it receives its value, so the control stands on the preset that
  // the step was saved with.
  auto presetOn = [](const Ref<SetLimit>& c, int preset, float value) {
    if (!c) return;
    c->SelectPreset(preset);
    c->SetPresetValue(preset, value);
  };
  switch (p.limitType) {
    case kLimitKa:
      presetOn(mcbBreaking_, p.breakingPreset, p.breakingCapacity);
      break;
    case kLimitI2t:
    case kLimitTripCurrent:
    case kLimitUt:
      SetProtectionType(p.device);
      // step_ is set to 0 so that the call below carries out the first step wherever the wizard
      // stood: it names the device on the type tab and shows its nominal selector.
      step_ = 0;
      NextSelectionStep();
      presetOn(NominalCurrentControl(p.device), p.nominalPreset, p.nominalCurrent);
      if (p.limitType == kLimitI2t) {
        SetConductorMaterial(p.material);
        SetInsulation(p.insulation);
        presetOn(section_, p.sectionPreset, p.section);
        presetOn(conductors_, p.conductorPreset, static_cast<float>(p.conductorCount));
      } else {
        // The stored float holds the position of the trip time, so 2.0 selects the third button.
        SetTripTime(static_cast<int>(p.disconnectionTime));
      }
      break;
    default:
      break;
  }
  // Comes after the values, because its captions are made from the device, material, trip time and
  // breaking capacity just set.
  SelectLimitType(p.limitType);
  OnMeasurementTabChecked(false);
}

void ZlineLoopUI::CompleteAutoStep() {
  const auto stop = [this] {
    StopMeasurement();
    SharedPortUse = 0;
    SendZlineFrame(frames::kSubModeEnd);
  };
  FinishAutoStep(AutoSteps(stop), newStep_, [this] {
    // Takes the step out of its holder and writes the current choices into it. If no step was kept
    // there is nothing to write.
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
  step_ = 0;
}

// Collects every choice whatever the limit type. The conditions in the slot table decide what is
// written: with limit type 1, for example, the breaking capacity goes in and the section does not.
// Members whose control is missing stay at -1.
std::optional<AutoStepParams> ZlineLoopUI::CurrentStepParams() {
  LoopStepParams p;
  p.mode = mode_;
  p.limitType = limitType_;
  if (mcbBreaking_) {
    p.breakingCapacity = mcbBreaking_->GetValue();
    p.breakingPreset = mcbBreaking_->GetSelectedPreset();
  }
  p.device = device_;
  if (const Ref<SetLimit> c = NominalCurrentControl(device_)) {
    p.nominalCurrent = c->GetValue();
    p.nominalPreset = c->GetSelectedPreset();
  }
  p.material = material_;
  p.insulation = insulation_;
  if (section_) {
    p.section = section_->GetValue();
    p.sectionPreset = section_->GetSelectedPreset();
  }
  if (conductors_) {
    p.conductorCount = conductors_->GetValue();
    p.conductorPreset = conductors_->GetSelectedPreset();
  }
  // The position of the trip time is stored as a float because its slot is a float one.
  p.disconnectionTime = static_cast<float>(tripTime_.load());
  return p;
}

void ZlineLoopUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  ApplyAutoStepParams(step);
  // The controls now hold this step's values, so the page is flagged for reloading.
  PageReloadFlags[kPageId] = 1;
  ShowAutoRowResultInVerdictColours(row);
  // The captions go in as arguments, never as formats.
  const std::u16string modePart = Header(modeTab_.ref()) + u":" + Caption(modeTab_.ref());
  const std::u16string limitPart = Header(limitTab_) + u":" + Caption(limitTab_);
  const std::u16string paramsText = params_ ? params_->Text() : std::u16string();
  std::u16string text = modePart + u", " + limitPart;
  switch (limitType_.load()) {
    case kLimitKa:
      text += u", " + Header(typeTab_) + u":" + Caption(typeTab_);
      break;
    case kLimitI2t:
      text += u", " + paramsText;
      break;
    case kLimitTripCurrent:
    case kLimitUt:
      // A space after each comma, as in the other limit types' lines.
      text = modePart + u", " + limitPart + u", " + paramsText + u", " + Header(tsetTab_) + u":" + Caption(tsetTab_);
      break;
    case kLimitOff:
      break;
    default:
      // A stored limit type without a format of its own has no summary.
      text.clear();
      break;
  }
  SetAutoRowParameters(row, text);
  // Undoes the wizard step that applying the parameters may have taken.
  step_ = 0;
}

// Bundles what the shared auto-step functions need from this page: its button and label, the way
// to enable its controls, and an optional stop action. Callers with nothing to stop pass an empty
// function.
AutoStepPage ZlineLoopUI::AutoSteps(std::function<void()> stop) {
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, std::move(stop)};
}

}  // namespace loop

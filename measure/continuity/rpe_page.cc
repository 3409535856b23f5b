// The limit part both RPE pages share: sub-pages, controls, setters, wizard
// buttons, computations and caption.
#include <climits>

#include "shell/date_time.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "controls/page_helpers.h"
#include "controls/tab_wiring.h"
#include "measure/continuity/rpe_limit_policy.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/program_state.h"
#include "shell/text_elements.h"

namespace continuity {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// Indexed by FuseType. The same suffixes complete the element names in BindLimitElements, so the
// order here ties each control and button to its fuse type.
constexpr const char16_t* kFuseSuffix[7] = {u"B", u"C", u"D", u"K", u"gG", u"gM", u"aM"};
constexpr int kUnitOhm = 1, kUnitAmpere = 3, kUnitMetre = 14, kUnitSquareMm = 15;

// Nominal-current lists by fuse type; the two pages differ for gG and aM.
const std::vector<float>& NominalList(int fuseType, bool fourWire) {
  // The lists are built once and live until the program ends, so returning a reference is valid. D
  // and K share a list, and a type outside the enum gets the aM list.
  static const std::vector<float> kB = {6, 10, 13, 16, 20, 25, 32, 40, 50, 63};
  static const std::vector<float> kC = {0.5f, 1, 1.6f, 2, 4, 6, 10, 13, 16, 20, 25, 32, 40, 50, 63};
  static const std::vector<float> kDK = {0.5f, 1, 1.6f, 2, 4, 6, 10, 13, 16, 20, 25, 32};
  static const std::vector<float> kgG4 = {2,   4,   6,   8,   10,  12,  16,  20,  25,  32,   40,   50,  63,
                                          80,  100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250};
  static const std::vector<float> kgG2 = {2,  4,  6,   10,  13,  16,  20,  25,  32,  35,  40,  50, 63,
                                          80, 100, 125, 160, 200, 224, 250, 315, 355, 400, 500, 630};
  static const std::vector<float> kgM = {2,   4,   6,   10,  16,  20,  25,  35,  50,  63,   80,  100,
                                         125, 160, 200, 250, 315, 400, 500, 630, 710, 800, 1000, 1250};
  static const std::vector<float> kaM4 = {2,  4,   6,   8,   10,  12,  16,  20,  25,  32,  40, 50,
                                          63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630};
  static const std::vector<float> kaM2 = {6,  10,  16,  20,  25,  32,  35,  40,  50,  63,
                                          80, 100, 160, 224, 250, 315, 355, 400, 500, 630};
  switch (fuseType) {
    case kFuseB: return kB;
    case kFuseC: return kC;
    case kFuseD:
    case kFuseK: return kDK;
    case kFusegG: return fourWire ? kgG4 : kgG2;
    case kFusegM: return kgM;
    default: return fourWire ? kaM4 : kaM2;
  }
}

// Exact float comparison works here because the list values come from the same literals: 2.5 is
// shown with one decimal, 4 with none.
int ListDecimals(float v) { return (v == 0.5f || v == 1.6f || v == 1.5f || v == 2.5f) ? 1 : 0; }

bool Visible(const Ref<Element>& e) { return e && e->IsVisible(); }
void Check(const Ref<platform::ui::RadioButton>& b) {
  if (b) b->SetIsChecked(true);
}
// Gets the text by running SelectSavedPreset on the control, so it is more than a plain read. The
// result is returned as a string of its own and does not depend on the local buffer; a missing
// control gives an empty text.
std::u16string PresetText(const Ref<SetLimit>& limit) {
  if (!limit) return u"";
  char16_t buf[64] = {};
  return limit->SelectSavedPreset(buf, 64);
}

}  // namespace

// ---- Setting records ---------------------------------------------------------

int RpePage::IntSetting(int id) {
  // The map is guarded by settingsMutex_. An ID that was never read or set gives -1, which lies
  // outside the fuse, limit and material values, so the range checks of the callers skip it.
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? -1 : it->second.GetValue();
}

float RpePage::FloatSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? 0.0f : it->second.GetFloatValue();
}

void RpePage::ReadIntSetting(int id) {
  // The record is fetched before the lock is taken, so other threads are not held up by the store.
  // A missing record becomes 0 in memory, unlike the -1 that IntSetting gives for an ID absent
  // from the map.
  std::unique_ptr<Setting> s = GetIntSetting(id);
  std::lock_guard<std::mutex> lock(settingsMutex_);
  settings_[id] = s ? *s : Setting(id, 0);
}

void RpePage::ReadFloatSetting(int id) {
  std::unique_ptr<Setting> s = GetFloatSetting(id);
  std::lock_guard<std::mutex> lock(settingsMutex_);
  settings_[id] = s ? *s : Setting::SettingFloat(id, 0.0f);
}

// Changes only the copy in memory; WriteIntSetting has to follow for the value to reach the store.
void RpePage::SetIntSettingValue(int id, int value) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  settings_[id] = Setting(id, value);
}

void RpePage::SetFloatSettingValue(int id, float value) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  settings_[id] = Setting::SettingFloat(id, value);
}

void RpePage::WriteIntSetting(int id) {
  Setting copy;
  {
    // The record is copied under the lock and written after the inner block releases it, so the
    // store is never called with the mutex held. An ID without a record in memory is skipped.
    std::lock_guard<std::mutex> lock(settingsMutex_);
    auto it = settings_.find(id);
    if (it == settings_.end()) return;
    copy = it->second;
  }
  UpdateIntSetting(copy);  // nothing is written in the auto-test modes
}

void RpePage::WriteFloatSetting(int id) {
  Setting copy;
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    auto it = settings_.find(id);
    if (it == settings_.end()) return;
    copy = it->second;
  }
  UpdateFloatSetting(copy);
}

// ---- Elements ----------------------------------------------------------------

Ref<SetLimit> RpePage::LimitControlOf(const char16_t* suffix) const {
  // The two pages name their controls alike except for the prefix, so one suffix finds the right
  // control on either page.
  return FindName<SetLimit>(std::u16string(layout_.prefix) + suffix);
}

Ref<SetLimit> RpePage::NominalControl(int fuseType) const {
  // Guards the array index: callers may pass a fuse type straight from the settings, including -1.
  if (fuseType < 0 || fuseType > 6) return nullptr;
  return nominalLimits_[fuseType];
}

void RpePage::BindLimitElements(platform::ui::Binder& bind) {
  const std::u16string p(layout_.prefix);
  // The length and area controls and their pages are required, which is why the code below uses
  // lengthLimit_ and areaLimit_ without a null check. Optional elements can be absent from a page
  // and are tested before they are dereferenced. Moving a control from Required to Optional
  // therefore means adding checks at its uses.
  bind.Required(limitPage_, u"LimitPage")
      .Required(lenghtPage_, u"LenghtPage")
      .Required(areaPage_, u"AreaPage")
      .Required(conductorPage_, u"ConductorPage")
      .Required(lengthLimit_, p + u"LenghtLimit")
      .Required(areaLimit_, p + u"AreaLimit")
      .Required(cuButton_, p + u"CuConductor")
      .Required(alButton_, p + u"AiConductor")
      .Optional(limitSelectButtons_, u"LimitSelectButtons")
      .Optional(standardSelect_, u"StandardLimitSelect")
      .Optional(setZ_, u"EN60204SETZ")
      .Optional(setL_, u"EN60204SETL")
      .Optional(setZText_, u"SetZText")
      .Optional(setLText_, u"SetLText")
      .Optional(zLinePage_, u"ZLinePage")
      .Optional(typePage_, u"TYPEPage")
      .Optional(nominalPage_, u"NominalPage")
      .Optional(zlineTab_, u"ZlineTab")
      .Optional(zlineText_, u"ZlineText")
      .Optional(rpeParams_, u"RpeParams")
      .Optional(zLineNext_, u"ZLineNext")
      .Optional(nominalNext_, u"NominalCurrentNext")
      .Optional(lengthNext_, u"LengthNext")
      .Optional(areaNext_, u"AreaNext")
      .Optional(zLineLimit_, p + u"ZLineLimit");
  for (int k = 0; k < 7; ++k) {
    bind.Optional(nominalLimits_[k], p + u"NominalCurrent" + kFuseSuffix[k]);
    bind.Optional(typeButtons_[k], p + u"Type" + kFuseSuffix[k]);
  }
}

void RpePage::BindLimitHandlers() {
  WireClicks(this, {
                       {standardSelect_, &RpePage::OnStandardClick},
                       {setZ_, &RpePage::OnSetZClick},
                       {setL_, &RpePage::OnSetLClick},
                       {zLineNext_, &RpePage::OnZLineNext},
                       {nominalNext_, &RpePage::OnNominalNext},
                       {lengthNext_, &RpePage::OnLengthNext},
                       {areaNext_, &RpePage::OnAreaNext},
                       {cuButton_, &RpePage::OnCopperClick},
                       {alButton_, &RpePage::OnAluminiumClick},
                   });
  // k is captured by value, so each button keeps its own fuse type from 0 to 6. Captured by
  // reference, it would be read after the loop had ended.
  for (int k = 0; k < 7; ++k) {
    if (!typeButtons_[k]) continue;
    typeButtons_[k]->Click().Add(Delegate::Make(&typeButtons_[k], [this, k](Element*, const EventArgs&) {
      OnFuseTypeClick(k);
      return platform::S_OK;
    }));
  }
}

void RpePage::ConfigureWizardControls() {
  const bool four = layout_.fourWire;
  // Only the 4-wire page has buttons that show the wizard values; the 2-wire page passes an empty
  // reference to Configure.
  auto button = [&](const char16_t* name) {
    return four ? FindName<platform::ui::RadioButton>(name) : Ref<platform::ui::RadioButton>();
  };
  for (const Ref<SetLimit>& c : {lengthLimit_.ref(), areaLimit_.ref(), zLineLimit_}) {
    if (c) c->SetPolicy(RpeLimits());
  }
  lengthLimit_->Configure(0.1f, 999.9f, 1, 0.1f, kUnitMetre, button(u"Rpe4WireLenght"));
  lengthLimit_->AddRange(0.1f, 999.9f, 1, kUnitMetre, 1.0f, 0.1f);
  lengthLimit_->SetMenuId(layout_.lengthMenuId);
  lengthLimit_->SetDefaultPresets(2, 3, 10, 100);
  lengthLimit_->AddStepAcceleration(1, 0);
  lengthLimit_->AddStepAcceleration(10, 30);
  lengthLimit_->AddThreadSpeed(0, INT_MAX, 150);
  areaLimit_->Configure(0.1f, 999.9f, 1, 0.1f, kUnitMetre, button(u"Rpe4WireArea"));
  // The area can only be chosen from these cross-sections, and the default presets below are all
  // members of the list. A new default should be in the list too.
  for (float v : {1.0f, 1.5f, 2.5f, 4.0f, 6.0f, 10.0f, 16.0f, 25.0f, 35.0f, 50.0f, 70.0f, 95.0f, 120.0f, 150.0f,
                  185.0f, 240.0f, 300.0f, 400.0f, 500.0f, 630.0f}) {
    areaLimit_->AddListValue(v, ListDecimals(v), kUnitSquareMm);
  }
  areaLimit_->SetMenuId(layout_.areaMenuId);
  areaLimit_->SetDefaultPresets(1.0f, 2.5f, 10, 35);
  areaLimit_->AddThreadSpeed(0, INT_MAX, 300);
  if (zLineLimit_) {
    zLineLimit_->Configure(0.001f, 2.0f, 3, 0.001f, kUnitOhm, button(u"Rpe4ZLine"));
    zLineLimit_->AddRange(0.001f, 2.0f, 3, kUnitOhm, 1.0f, 0.001f);
    zLineLimit_->SetMenuId(layout_.zLineMenuId);
    zLineLimit_->SetDefaultPresets(0.1f, 0.3f, 0.5f, 1.0f);
    zLineLimit_->AddStepAcceleration(1, 0);
    zLineLimit_->AddStepAcceleration(10, 30);
    zLineLimit_->AddThreadSpeed(0, INT_MAX, 150);
  }
  // Reselecting comes last, once ranges, list values, menu IDs and default presets are in place
  // for the saved preset to be looked up against.
  for (const Ref<SetLimit>& c : {lengthLimit_.ref(), areaLimit_.ref(), zLineLimit_}) {
    if (c) c->ReselectSavedPreset();
  }
}

void RpePage::InitLimitControls() {
  static constexpr int kOrder[] = {kFuseB, kFuseC, kFuseD, kFuseK, kFusegM, kFusegG, kFuseaM};
  // All seven nominal-current controls share this one button on the 4-wire page; only the control
  // of the chosen fuse type is shown at a time.
  const Ref<platform::ui::RadioButton> valueButton =
      layout_.fourWire ? FindName<platform::ui::RadioButton>(u"Rpe4WireNominalTab") : nullptr;
  for (int type : kOrder) {
    const Ref<SetLimit>& c = nominalLimits_[type];
    if (!c) continue;
    c->SetPolicy(RpeLimits());
    c->Configure(0.1f, 999.9f, 1, 0.1f, kUnitAmpere, valueButton);
    // The control keeps one entry per value, so a page that sets its
    // controls up again on a reload does not grow the lists.
    for (float v : NominalList(type, layout_.fourWire)) c->AddListValue(v, ListDecimals(v), kUnitAmpere);
    c->SetMenuId(layout_.nominalMenuIds[type]);
    // The gM list has 35 but no 32, so its fourth preset differs; the lists of the other types all
    // contain 6, 16, 25 and 32.
    if (type == kFusegM) {
      c->SetDefaultPresets(6, 16, 25, 35);
    } else {
      c->SetDefaultPresets(6, 16, 25, 32);
    }
    c->AddThreadSpeed(0, INT_MAX, 300);
    c->ShowPresetValues();
  }
}

// Brings the wizard in line with the stored choices. Each setting is read into memory before its
// setter runs, because the setter is fed from that copy. The setters also write the value back, so
// a fuse type with no record is handled as 0, type B, and passed on to the store as such.
void RpePage::ApplyStoredFuseAndMaterial() {
  ReadIntSetting(layout_.fuseTypeSetting);
  InitLimitControls();
  SetFuseType(IntSetting(layout_.fuseTypeSetting));
  // Hidden controls are included, since SetFuseType only switches which one is visible.
  for (const Ref<SetLimit>& c : nominalLimits_) {
    if (!c) continue;
    c->CommitValue();
    c->ReselectSavedPreset();
  }
  ReadIntSetting(layout_.materialSetting);
  SetConductorMaterial(IntSetting(layout_.materialSetting));
}

// ---- Setters -------------------------------------------------------------------

void RpePage::SetLimitType(int type) {
  // Memory and store are updated before the page changes, so code that runs because a button gets
  // checked already finds the new type. A value outside the three known types hides the parameter
  // line and checks no button.
  SetIntSettingValue(layout_.limitTypeSetting, type);
  WriteIntSetting(layout_.limitTypeSetting);
  if (type == kSetZ || type == kSetL) {
    ShowElement(rpeParams_, true);
  } else {
    ShowElement(rpeParams_, false);
  }
  if (type == kSetZ) Check(setZ_);
  if (type == kSetL) Check(setL_);
  if (type == kStandardLimit) Check(standardSelect_);
}

// Stores the type first, because ShowNominalCurrentControl takes it from the settings and not from
// an argument. Calling this with the current type is a way to bring button, caption and nominal
// control back in step; the wizard does so when it opens the type page.
void RpePage::SetFuseType(int type) {
  SetIntSettingValue(layout_.fuseTypeSetting, type);
  WriteIntSetting(layout_.fuseTypeSetting);
  if (type >= 0 && type <= 6) Check(typeButtons_[type]);
  if (layout_.fourWire) SetSelectorCaption(FindName<platform::ui::RadioButton>(u"Rpe4Type"), type);
  ShowNominalCurrentControl();
}

void RpePage::ShowNominalCurrentControl() {
  // Hiding all seven first means at most one stays visible, whichever was shown before. With a
  // type outside 0 to 6 none is shown.
  for (const Ref<SetLimit>& c : nominalLimits_) ShowElement(c, false);
  const int type = IntSetting(layout_.fuseTypeSetting);
  if (type >= 0 && type <= 6) ShowElement(nominalLimits_[type], true);
}

// Follows the pattern of the other setters: memory, store, then buttons. A material that is
// neither copper nor aluminium is stored but leaves both buttons as they were.
void RpePage::SetConductorMaterial(int material) {
  SetIntSettingValue(layout_.materialSetting, material);
  WriteIntSetting(layout_.materialSetting);
  if (layout_.fourWire) SetToggleCaption(FindName<platform::ui::RadioButton>(u"Rpe4WireConductor"), material);
  if (material == kCopper) Check(cuButton_);
  if (material == kAluminium) Check(alButton_);
}

// ---- Computations ----------------------------------------------------------------

float RpePage::ComputeConductorLimit() {
  // Length and area come from the controls as they stand now, not from stored settings. For
  // example, 10 m of 16 mm2 aluminium gives 625,000 times about 2.875e-8, or roughly 0.018 ohm.
  const float length = lengthLimit_->GetValue();
  const float area = areaLimit_->GetValue();
  return ConductorLimit(length, area, GetMaterial());
}

// Missing input falls through to the floor instead of failing. With fuse type -1 there is no
// nominal control, the current is 0, the trip current is 0 and FuseLimit returns 0.001 ohm. A page
// without a line impedance control computes with 0 ohm.
float RpePage::ComputeFuseLimit() {
  const int type = GetFuseType();
  const Ref<SetLimit> nominal = NominalControl(type);
  const float in = nominal ? nominal->GetValue() : 0.0f;
  const float z = zLineLimit_ ? zLineLimit_->GetValue() : 0.0f;
  // The nominal voltage as the nominal-voltage page holds it for this run.
  return FuseLimit(type, in, z, NominalVoltageOf(Controls().PageSetting(kNominalVoltagePage, 54)));
}

// Rebuilds the parameter line from the texts of the wizard controls. For the standard limit the
// caption stays empty, so the SetText at the end clears what an earlier computed limit left there;
// the 4-wire page also refreshes its own limit control.
void RpePage::ShowLimitText() {
  const int type = GetLimitType();
  std::u16string caption;
  if (type == kSetL) {
    const Ref<platform::ui::RadioButton> material = GetMaterial() == kCopper ? cuButton_ : alButton_;
    caption = LimitCaption(type, u"", u"", u"", PresetText(lengthLimit_), PresetText(areaLimit_),
                           material ? material->Content() : u"");
  } else if (type == kSetZ) {
    const int fuse = GetFuseType();
    const std::u16string z = PresetText(zLineLimit_);
    std::u16string nominal, button;
    // The check protects both arrays; with an unknown fuse type the caption is still built, with
    // empty fuse and current parts.
    if (fuse >= 0 && fuse <= 6) {
      nominal = PresetText(nominalLimits_[fuse]);
      if (typeButtons_[fuse]) button = typeButtons_[fuse]->Content();
    }
    caption = LimitCaption(type, z, button, nominal, u"", PresetText(areaLimit_), u"");
  } else if (layout_.fourWire) {
    if (Ref<SetLimit> limit = LimitControl()) limit->Refresh();
  }
  if (rpeParams_) rpeParams_->SetText(caption);
}

std::u16string RpePage::LimitTypeText() {
  switch (GetLimitType()) {
    case kSetZ: return u"EN60204 SET Z";
    case kSetL: return u"EN60204 SET L";
    default:
      // Any type other than SET Z and SET L is named as the standard limit. The 2-wire page takes
      // that name from the language texts, the 4-wire page from its own button.
      if (!layout_.fourWire) return GetText2(170);
      return standardSelect_ ? standardSelect_->Content() : u"";
  }
}

// Fills in the fuse and the conductor values whichever limit type is chosen, so a reader of the
// record has to go by limitType to know which ones produced the limit. For each control the text
// is fetched first and the number read after SelectSavedPreset has run, which keeps the two
// together.
void RpePage::CollectLimitParameters(Rpe4WireValues& v) {
  v.limitType = GetLimitType();
  v.limitTypeText = LimitTypeText();
  v.limitZText = PresetText(zLineLimit_);
  v.limitZ = zLineLimit_ ? zLineLimit_->GetValue() : 0.0f;
  v.fuseType = GetFuseType();
  // Outside this range the fuse texts and current keep what the caller put in the record.
  if (v.fuseType >= 0 && v.fuseType <= 6) {
    if (typeButtons_[v.fuseType]) v.fuseTypeText = typeButtons_[v.fuseType]->Content();
    v.fuseINText = PresetText(nominalLimits_[v.fuseType]);
    v.fuseIN = nominalLimits_[v.fuseType] ? nominalLimits_[v.fuseType]->GetValue() : 0.0f;
  }
  v.lengthText = PresetText(lengthLimit_);
  v.length = lengthLimit_->GetValue();
  v.sectionText = PresetText(areaLimit_);
  v.section = areaLimit_->GetValue();
  v.material = GetMaterial();
  const Ref<platform::ui::RadioButton> material = v.material == kCopper ? cuButton_ : alButton_;
  if (material) v.materialText = material->Content();
}

// ---- Wizard buttons -----------------------------------------------------------------

void RpePage::SetLimitTabLabel(int textId) {
  if (!limitTab_) return;
  constexpr int kLimitCaptionTextId = 48;
  constexpr int kSetLimitTextId = 179;
  // The text is set first and the content afterwards, so the content chosen below is what remains
  // in the end. Swapping the two steps could bring the old content back.
  SetRadioButtonTextById(limitTab_, textId);
  if (textId == kLimitCaptionTextId) {
    // Back from the wizard's first step: the computed limit is still chosen.
    const int type = GetLimitType();
    if (type == kSetZ || type == kSetL) SetRadioButtonContentById(limitTab_, kSetLimitTextId);
    return;
  }
  // Named after the part of the computed limit the wizard asks for, the tab
  // would otherwise still show the last limit value under that part's name
  // ("TYPE 0.001 Ω"); the part's value is on the step's own page.
  limitTab_->SetContent(u"");
}

// The only limit choice that ends at once: no wizard pages follow. It also enables the timer
// button again, which the two computed limits disable.
HResult RpePage::OnStandardClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetLimitType(kStandardLimit);
  ShowElement(limitSelectButtons_, false);
  ShowStandardLimitControl();
  timerButton_->SetIsEnabled(true);
  return platform::S_OK;
}

// Starts the longer wizard path: line impedance, fuse type, nominal current, cross-section, then
// the measurement tab. The timer is not available with a computed limit, so the button is disabled
// and the page is told to go to manual mode.
HResult RpePage::OnSetZClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetLimitType(kSetZ);
  ShowElement(zLinePage_, true);
  ShowElement(limitPage_, false);
  if (zLineLimit_) zLineLimit_->ReselectSavedPreset();
  // During this step the line impedance tab takes the place of the limit tab. OnZLineNext swaps
  // them back, and so does ExitLimitWizard when it leaves the step; a new way out of the page must
  // do the same.
  ShowElement(zlineTab_, true);
  ShowElement(limitTab_, false);
  timerButton_->SetIsEnabled(false);
  ForceManualForComputedLimit();
  return platform::S_OK;
}

// Starts the shorter path: length, cross-section, conductor material, then the measurement tab.
// The limit tab stays in place here and is only relabelled.
HResult RpePage::OnSetLClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetLimitType(kSetL);
  ShowElement(lenghtPage_, true);
  ShowElement(limitPage_, false);
  lengthLimit_->ReselectSavedPreset();
  SetLimitTabLabel(177);
  timerButton_->SetIsEnabled(false);
  ForceManualForComputedLimit();
  return platform::S_OK;
}

HResult RpePage::OnZLineNext(Element*, const EventArgs&) {
  PlayButtonSound();
  // Applies the current type again so that the type page opens with its button checked and the
  // matching nominal control ready for the step after it.
  SetFuseType(GetFuseType());
  ShowElement(typePage_, true);
  ShowElement(zLinePage_, false);
  ShowElement(limitTab_, true);
  ShowElement(zlineTab_, false);
  SetLimitTabLabel(137);
  return platform::S_OK;
}

// The type comes from the handler loop and is always 0 to 6, so the array is indexed without a
// range check. A new caller has to keep to that range.
void RpePage::OnFuseTypeClick(int type) {
  PlayButtonSound();
  // Has to run before the nominal page opens, since it decides which of the seven controls that
  // page shows.
  SetFuseType(type);
  ShowElement(nominalPage_, true);
  ShowElement(typePage_, false);
  SetLimitTabLabel(175);
  if (nominalLimits_[type]) nominalLimits_[type]->ReselectSavedPreset();
}

// Leads to the same area page as OnLengthNext. What follows that page is decided by the limit
// type, not by the way in.
HResult RpePage::OnNominalNext(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(areaPage_, true);
  ShowElement(nominalPage_, false);
  areaLimit_->ReselectSavedPreset();
  SetLimitTabLabel(176);
  return platform::S_OK;
}

HResult RpePage::OnLengthNext(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(areaPage_, true);
  ShowElement(lenghtPage_, false);
  areaLimit_->ReselectSavedPreset();
  SetLimitTabLabel(176);
  return platform::S_OK;
}

HResult RpePage::OnAreaNext(Element*, const EventArgs&) {
  PlayButtonSound();
  // With SET Z the cross-section is the last input, because the material plays no part in the fuse
  // limit. With SET L the conductor page still follows.
  if (GetLimitType() == kSetZ) {
    Check(measurementTab_);
    return platform::S_OK;
  }
  SetLimitTabLabel(ConductorLabelTextId());
  SetConductorMaterial(GetMaterial());
  ShowElement(conductorPage_, true);
  ShowElement(areaPage_, false);
  return platform::S_OK;
}

HResult RpePage::OnCopperClick(Element*, const EventArgs&) {
  PlayButtonSound();
  // The material is stored before the tab is checked, so whatever the change of tab sets off works
  // with the new choice.
  SetConductorMaterial(kCopper);
  Check(measurementTab_);
  return platform::S_OK;
}

HResult RpePage::OnAluminiumClick(Element*, const EventArgs&) {
  PlayButtonSound();
  SetConductorMaterial(kAluminium);
  Check(measurementTab_);
  return platform::S_OK;
}

// Goes back one wizard step and returns true, or returns false when no wizard page is visible, so
// the caller can tell whether the key was used up. From the area page of SET Z, repeated calls
// lead to nominal current, fuse type, line impedance and the limit page, and the next call returns
// false. Each branch has to mirror the forward handler: pages, tabs, label and preset.
bool RpePage::ExitLimitWizard() {
  if (Visible(zLinePage_)) {
    ShowElement(limitPage_, true);
    ShowElement(zLinePage_, false);
    ShowElement(limitTab_, true);
    ShowElement(zlineTab_, false);
    SetLimitTabLabel(48);
    return true;
  }
  if (Visible(typePage_)) {
    ShowElement(zLinePage_, true);
    ShowElement(typePage_, false);
    // The step back to the line impedance swaps the tabs again, as OnSetZClick did on the way in.
    ShowElement(limitTab_, false);
    ShowElement(zlineTab_, true);
    if (zLineLimit_) zLineLimit_->ReselectSavedPreset();
    SetLimitTabLabel(173);
    return true;
  }
  if (Visible(nominalPage_)) {
    SetFuseType(GetFuseType());
    ShowElement(typePage_, true);
    ShowElement(nominalPage_, false);
    SetLimitTabLabel(137);
    return true;
  }
  if (Visible(lenghtPage_)) {
    ShowElement(limitPage_, true);
    ShowElement(lenghtPage_, false);
    SetLimitTabLabel(48);
    return true;
  }
  // Both paths pass through the area page, so the SET L button decides where back leads: unchecked
  // or absent means nominal current, checked means length in the branch below. The order of these
  // two tests matters, as the second looks only at the page.
  if (Visible(areaPage_) && !(setL_ && setL_->IsChecked())) {
    if (!layout_.fourWire) SetFuseType(GetFuseType());
    ShowElement(nominalPage_, true);
    if (layout_.fourWire) lengthLimit_->ReselectSavedPreset();
    ShowElement(areaPage_, false);
    if (Ref<SetLimit> nominal = NominalControl(GetFuseType())) nominal->ReselectSavedPreset();
    SetLimitTabLabel(175);
    return true;
  }
  if (Visible(areaPage_)) {
    SetFuseType(GetFuseType());
    ShowElement(lenghtPage_, true);
    ShowElement(areaPage_, false);
    lengthLimit_->ReselectSavedPreset();
    SetLimitTabLabel(177);
    return true;
  }
  // Only the SET L path gets here, so the way back is always the area page.
  if (Visible(conductorPage_)) {
    areaLimit_->ReselectSavedPreset();
    ShowElement(areaPage_, true);
    ShowElement(conductorPage_, false);
    SetLimitTabLabel(176);
    return true;
  }
  return false;
}

}  // namespace continuity

// The RCD page: elements, settings, the parameter setters, the selection
// rules on the buttons, captions, tabs, EXIT and the shell's row.
#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/rcd/rcd_page.h"
#include "measure/rcd/rcd_rules.h"
#include "platform/core/text.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/date_time.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "shell/usb_disks.h"
#include "store/language.h"
#include "store/program_state.h"

namespace rcd {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// Text id that gives the Type tab its normal header back after the delay panel has replaced it
// with kDelayTabCaption.
constexpr int kTypeTabText = 137;
constexpr int kDelayMenuId = 888;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr char16_t kDelayTabCaption[] = u"t DEL";

// The choice buttons' names, by the value each chooses.
constexpr std::array<const char16_t*, 7> kIdnButtonNames{u"IN10",  u"IN30",   u"IN100", u"IN300",
                                                        u"IN500", u"IN1000", u"IN650"};
// The position in this list is the mode number, used as the index into modeButtons_ and as the bit
// number in the mode masks, so the order must not change.
constexpr std::array<const char16_t*, kModeCount> kModeButtonNames{u"ModeTI2", u"ModeTI", u"ModeT2I",
                                                                   u"ModeT5I", u"ModeI",  u"ModeAUTO"};
// The auto-test rows' values, in the order of the rows.
constexpr std::array<const char16_t*, 6> kAutoValueNames{u"RCDAutot2Pos", u"RCDAutot2PosNeg", u"RCDAutotPos",
                                                         u"RCDAutotNeg",  u"RCDAutoKResPos",  u"RCDAutoKResNeg"};

// Gives an empty Ref when the application object can't be had.
Ref<platform::ui::SolidColorBrush> Brush(std::uint32_t argb) {
  Ref<platform::ui::Application> app;
  Ref<platform::ui::SolidColorBrush> brush;
  if (platform::Succeeded(platform::ui::GetApplication(&app))) app->CreateBrush(argb, &brush);
  return brush;
}

// Checking a button raises its Checked event at once, so calling this on a tab also runs that
// tab's handler. This is how the code moves between tabs.
void Check(const Ref<RadioButton>& button, bool checked = true) {
  if (button) button->SetIsChecked(checked);
}

}  // namespace

RCDUI::RCDUI() = default;

// The countdown is stopped while the members still exist, since they are destroyed only after this
// body has run.
RCDUI::~RCDUI() { KillCountdown(); }

// ---- Load ------------------------------------------------------------------------

HResult RCDUI::BindElements() {
  // Required elements are used further on without a test. Optional ones may be absent from the
  // page, which is why code such as ConfigureDelay tests its element first.
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(measurementTab_, u"Measurement")
      .Required(typeTab_, u"Type")
      .Required(idnTab_, u"IdeltaN")
      .Required(modeTab_, u"Mode")
      .Required(polTab_, u"RCDPOL")
      .Required(typeTabContent_, u"TypeTabContent")
      .Required(typeTabContentS_, u"TypeTabContentS")
      .Required(tabContentBox_, u"TabContentBox")
      .Required(rcdIdn_, u"RCDIDN")
      .Required(imageRamp_, u"IMAGERAMP")
      .Required(imageRampBlack_, u"IMAGERAMPblack")
      .Required(typePage_, u"TypePage")
      .Required(typeAC_, u"TypeAC")
      .Required(typeA_, u"TypeA")
      .Required(typeB_, u"TypeB")
      .Required(typeACS_, u"TypeACS")
      .Required(typeAS_, u"TypeAS")
      .Required(typeBS_, u"TypeBS")
      .Required(inPage_, u"INPage");
  // The index is the stored choice and does not follow the size of the current: 5 is IN1000 and 6
  // is IN650.
  for (std::size_t i = 0; i < idnButtons_.size(); ++i) bind.Required(idnButtons_[i], kIdnButtonNames[i]);
  bind.Required(modePage_, u"ModePage");
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) bind.Required(modeButtons_[i], kModeButtonNames[i]);
  bind.Required(delta5NTypeB_, u"Delta5NTypeB")
      .Required(polPage_, u"POLPage")
      .Required(polPos_, u"POLPOS")
      .Required(polNeg_, u"POLNEG")
      .Required(rcdUnitText_, u"RCDunitText")
      .Required(progress_, u"progressBar")
      .Required(box_, u"rezultat")
      .Required(timerBox_, u"TimerBox")
      .Required(dateTime_, u"DateTime")
      .Required(notAutoResults_, u"NotAutoResults")
      .Required(ulpeUnit_, u"RCDUlpeunit")
      .Required(ulnUnit_, u"RCDUlnUnit")
      .Required(reResult_, u"ReResult")
      .Required(ucResult_, u"UcResult")
      .Required(autoResults_, u"AutoResults")
      .Required(autoTidelnUnit_, u"AUTORCDtidelnUnit")
      .Required(autoTKidelNUnit_, u"AUTORCDtKidelNUnit")
      .Required(autoIdelNUnit_, u"AUTORCDIdelNUnit")
      .Required(autoUcUnit_, u"AUTORCDUCUnit")
      .Required(autoT05idelnUnit_, u"AUTORCDt05idelnUnit")
      .Optional(rampImageTab_, u"RampImageTab")
      .Optional(typeNext_, u"TypeNextClick")
      .Optional(delayedLimit_, u"DelayedLimit")
      .Optional(delay_, u"RCDDelay")
      .Optional(rcdNext_, u"RCDNEXT")
      .Optional(disabledRect1_, u"DisabledRect1")
      .Optional(disabledRect2_, u"DisabledRect2")
      .Optional(ucLimit_, u"UcLimit")
      .Optional(statusIcon_, u"statusicon")
      .Optional(autoUnitCopy_, u"AUTORCDIdelNUnit_Copy")
      .Optional(idelResultRamp_, u"IDELresultRamp")
      .Optional(rampUnit_, u"RcdRampUnit")
      .Optional(rampResult_, u"RcdRampResult")
      .Optional(readyText_, u"ReadyText")
      .Optional(autoComplete_, u"AUTOComplete")
      .Optional(autoLabel_, u"MeasurementAUTOLabel");
  for (std::size_t i = 0; i < autoValues_.size(); ++i) bind.Optional(autoValues_[i], kAutoValueNames[i]);
  bind.Optional(auto5tPos_, u"RCDAuto5tPos")
      .Optional(auto5tNeg_, u"RCDAuto5tNeg")
      .Optional(contact25_, u"ContactVoltage25V")
      .Optional(contact50_, u"ContactVoltage50V");
  // Looked up as the page's table lists them; nothing reads them.
  for (const char16_t* name : {u"RCDAutoKName", u"RCDULPE", u"RCDUL", u"RCDT", u"CHARA1", u"CHARA2", u"CHARA3",
                               u"GEN", u"DEL", u"Modet2", u"Modet", u"ModetHalf", u"ModeAuto"}) {
    Ref<Element> unused;
    bind.Optional(unused, name);
  }
  return bind.Result();
}

// The order matters. Elements are bound first, and a failure returns before anything touches them.
// Handlers are wired before the settings load, so checks made during loading already raise events
// into this class. The tab is checked after ReloadSettings because its handler works from type_,
// idn_ and mode_.
HResult RCDUI::OnLoaded() {
  // While this is false EnableTabs does nothing; OnPageEntered sets it to true.
  TabsReenable = false;
  frequency_ = 50.0f;
  tripOut_ = 0.0f;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  BindHandlers();
  ShowElement(readyText_, false);
  // These starting values hold only until ReloadSettings replaces type_, idn_ and mode_ with the
  // stored ones.
  autoStep_ = 0;
  type_ = 1;
  idn_ = 0;
  mode_ = 0;
  ConfigureValueFields();
  ReloadSettings();
  UpdateModeCaption();
  ShowElement(measurementPage_, true);
  Check(measurementTab_.ref());
  // Runs parallel to autoFields_ and autoValues_: entry i is the unit shown beside row i. With
  // autoUnitCopy_ optional, the last entry can be empty.
  const std::array<Ref<platform::ui::TextBlock>, 6> rowUnits{autoUcUnit_.ref(),     autoT05idelnUnit_.ref(),
                                                             autoTidelnUnit_.ref(), autoTKidelNUnit_.ref(),
                                                             autoIdelNUnit_.ref(),  autoUnitCopy_};
  for (std::size_t i = 0; i < autoFields_.size(); ++i) {
    autoFields_[i].Bind(0, 100, 13, autoValues_[i]);
    autoFields_[i].AddRange(0, 1000, 0, 13, 1.0f, u"%.0f");
    autoFields_[i].AddThreshold(100.0f, 1);
    autoFields_[i].AttachElement(rowUnits[i]);
    autoFields_[i].Clear();
  }
  ShowResidualCurrentCaption(idn_, idnTab_.ref());
  box_->LinkStatusIcon(statusIcon_);
  ConfigureDelay();
  RegisterMeasurementRun(kPageId, *this);
  return 0;
}

// The flag is kept because later passes need it too: ReloadSettings replaces a stored type B, and
// UpdateTypeButtons disables the button again after each recalculation.
void RCDUI::OnBoardVariant(bool, bool rcdTypeBUnavailable) {
  typeBUnavailable_ = rcdTypeBUnavailable;
  if (rcdTypeBUnavailable) WithdrawTypeB();
}

// A selected type B falls back to type 1. SetType changes only the copy in memory, so the new type
// is also saved explicitly. CheckTypeButtons suppresses the Checked handlers, so IΔn and mode keep
// their values here.
void RCDUI::WithdrawTypeB() {
  if (IsTypeB(type_)) {
    SetType(1);
    CheckTypeButtons(1);
    SaveIntSetting(Setting(kTypeSetting, 1));
  }
  EnableElement(typeB_.ref(), false);
}

void RCDUI::BindHandlers() {
  // These rectangles are shown when the measurement or polarity tab is left; a press on one only
  // plays the disabled sound.
  for (const Ref<platform::ui::Rectangle>& rect : {disabledRect1_, disabledRect2_}) {
    if (!rect) continue;
    rect->PointerPressed().Add(Delegate::Make(this, [](Element*, const EventArgs&) -> HResult {
      PlayDisabledSound();
      return platform::S_OK;
    }));
  }
  WireTabs(this, {
                     {measurementTab_, &RCDUI::OnMeasurementTabChecked, &RCDUI::OnMeasurementTabUnchecked},
                     {modeTab_, &RCDUI::OnModeTabChecked, &RCDUI::OnModeTabUnchecked},
                     {typeTab_, &RCDUI::OnTypeTabChecked, &RCDUI::OnTypeTabUnchecked},
                     {idnTab_, &RCDUI::OnIdnTabChecked, &RCDUI::OnIdnTabUnchecked},
                     {polTab_, &RCDUI::OnPolarityTabChecked, &RCDUI::OnPolarityTabUnchecked},
                 });
  // Shape and characteristic react to Checked, so checks made by code reach their handlers as
  // well. CheckTypeButtons raises showingType_ for that reason.
  WireChoices(this, {{typeAC_, kShapeAC}, {typeA_, kShapeA}, {typeB_, kShapeB}}, &RCDUI::OnShapeChecked,
              ChoiceOn::kChecked);
  WireChoices(this, {{typeACS_, kGeneral}, {typeAS_, kSelective}, {typeBS_, kDelayed}},
              &RCDUI::OnCharacteristicChecked, ChoiceOn::kChecked);
  WireChoices(this, idnButtons_, &RCDUI::OnIdnButton);
  WireChoices(this, modeButtons_, &RCDUI::OnModeButton);
  WireChoices(this, {{polPos_, 0}, {polNeg_, 1}}, &RCDUI::OnPolarityButton);
  WireClicks(this, {
                       // The delay panel opens on a click of the delayed button.
                       {typeBS_, &RCDUI::OnDelayedClick},
                       {typeNext_, &RCDUI::OnTypeNextClick},
                       {rcdNext_, &RCDUI::OnRcdNextClick},
                       {autoComplete_, &RCDUI::CompleteAutoStep},
                   });
}

// Changes the tab header to the delay caption. Two paths put the normal header back:
// OnTypeTabUnchecked and the first step of OnExitKey.
void RCDUI::OnDelayedClick() {
  PlayButtonSound();
  typeTab_->SetText(kDelayTabCaption);
  if (delay_) delay_->ReselectSavedPreset();
  ShowElement(delayedLimit_, true);
  ShowElement(typePage_, false);
}

// A delayed type needs its delay set first, so the panel opens in place of the type page. Other
// types go straight on to the IΔn tab.
void RCDUI::OnTypeNextClick() {
  PlayButtonSound();
  if (IsDelayed(type_)) {
    ShowElement(delayedLimit_, true);
    ShowElement(typePage_, false);
  } else {
    Check(idnTab_.ref());
  }
}

// Moving on from the delay panel needs no commit here, because OnIdnTabChecked hides the panel and
// commits the delay.
void RCDUI::OnRcdNextClick() {
  PlayButtonSound();
  Check(idnTab_.ref());
}

// Changes the choice in memory only; OnIdnTabUnchecked writes it to the store when the tab is
// left.
void RCDUI::OnIdnButton(int idn) {
  PlayButtonSound();
  SetIdn(idn);
  // The 1000 mA and 650 mA choices refresh the type caption; the others do
  // not.
  if (idn >= 5) SetType(type_);
}

void RCDUI::OnModeButton(int mode) {
  PlayButtonSound();
  SetMode(mode);
  ShowElement(polTab_.ref(), mode != kAutoMode);
}

// Polarity is written at once, unlike IΔn and mode, because OnPolarityTabUnchecked saves nothing.
void RCDUI::OnPolarityButton(int polarity) {
  PlayButtonSound();
  SetPolarity(polarity);
  WriteIntSetting(kPolaritySetting);
}

// Sets up the ranges and units of the voltage, ramp and spare fields. The spare fields have no
// value element of their own, only a unit, and share those units with the rows that OnLoaded sets
// up.
void RCDUI::ConfigureValueFields() {
  for (auto [field, value, unit] : {std::tuple{&uln_, reResult_.ref(), ulnUnit_.ref()},
                                    std::tuple{&ulpe_, ucResult_.ref(), ulpeUnit_.ref()}}) {
    field->Bind(100, 264, 0, value);
    field->AddRange(100, 264, 0, 0, 1.0f, u"%.0f");
    field->AttachElement(unit);
  }
  ramp_.Bind(0, 100, 13, rampResult_);
  ramp_.AddRange(0, 1000, 0, 13, 1.0f, u"%.0f");
  ramp_.AttachElement(rampUnit_);
  const std::array<Ref<platform::ui::TextBlock>, 4> spareUnits{autoTidelnUnit_.ref(), autoIdelNUnit_.ref(),
                                                               autoT05idelnUnit_.ref(), autoUcUnit_.ref()};
  for (std::size_t i = 0; i < spare_.size(); ++i) {
    spare_[i].Bind(0, 100, 13, nullptr);
    spare_[i].AddRange(0, 1000, 0, 13, 1.0f, u"%.0f");
    spare_[i].AttachElement(spareUnits[i]);
  }
}

// Range, steps and default presets are in place before the saved preset is selected and committed.
// The largest default preset, 700, is also the top of the range.
void RCDUI::ConfigureDelay() {
  if (!delay_) return;
  delay_->Configure(0, 700, 0, 1, 13, nullptr);
  delay_->AddRange(0, 700, 0, 13, 1.0f, 1.0f);
  delay_->AddStepAcceleration(1, 0);
  delay_->AddStepAcceleration(10, 30);
  delay_->AddThreadSpeed(0, 2147483647, 150);
  delay_->SetMenuId(kDelayMenuId);
  delay_->SetDefaultPresets(100, 200, 300, 700);
  ShowElement(delay_, true);
  delay_->ReselectSavedPreset();
  delay_->CommitValue();
}

// ---- Settings ----------------------------------------------------------------------

void RCDUI::ReadIntSetting(int id) {
  // The store is read before the lock is taken, so the mutex guards only the map. A setting the
  // store doesn't have is kept as 0.
  std::unique_ptr<Setting> s = GetIntSetting(id);
  std::lock_guard<std::mutex> lock(settingsMutex_);
  settings_[id] = s ? *s : Setting(id, 0);
}

// Returns -1 for an id that was never read or set, which differs from the 0 that ReadIntSetting
// keeps for a setting absent from the store.
int RCDUI::IntSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? -1 : it->second.GetValue();
}

// Changes the copy in memory and creates the entry if needed. Reaching the store takes a separate
// WriteIntSetting or SaveIntSetting.
void RCDUI::SetIntSettingValue(int id, int value) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  if (it == settings_.end()) it = settings_.emplace(id, Setting(id, 0)).first;
  it->second.SetValue(value);
}

// Copies the setting under the lock and updates the store after releasing it, so the mutex is not
// held during the write. An id with no entry in the map is skipped.
void RCDUI::WriteIntSetting(int id) {
  Setting copy;
  {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    auto it = settings_.find(id);
    if (it == settings_.end()) return;
    copy = it->second;
  }
  UpdateIntSetting(copy);  // nothing is written in the auto-test modes
}

int RCDUI::ReadContactVoltage() {
  const int choice = Controls().PageSetting(kContactVoltagePage, 53);
  // Any choice other than 1 counts as 0, so contact_ holds just these two values.
  contact_ = choice == 1 ? 1 : 0;
  return contact_;
}

// Reads the stored choices, then brings buttons, captions, panels and fields into line with them.
// The members are filled before any setter runs, because setting one choice redraws captions that
// depend on the others.
void RCDUI::ReloadSettings() {
  for (int id : {kTypeSetting, kModeSetting, kIdnSetting, kPolaritySetting, kSpareSetting}) ReadIntSetting(id);
  type_ = IntSetting(kTypeSetting);
  mode_ = IntSetting(kModeSetting);
  idn_ = IntSetting(kIdnSetting);
  polarity_ = IntSetting(kPolaritySetting);
  ReadContactVoltage();
  ShowElement(rcdUnitText_.ref(), true);
  // Done before CheckTypeButtons, so a withdrawn type is never shown as selected. type_ is
  // assigned directly here, so the map must be changed too: SetMode below takes the type for its
  // captions from the map.
  if (typeBUnavailable_ && IsTypeB(type_)) {
    type_ = 1;
    SetIntSettingValue(kTypeSetting, 1);
    SaveIntSetting(Setting(kTypeSetting, 1));
  }
  if (typeBUnavailable_) EnableElement(typeB_.ref(), false);
  CheckTypeButtons(type_);
  CheckIdnButton(idn_);
  // Both result panels start hidden; SetMode then shows the one that the mode needs.
  ShowElement(autoResults_.ref(), false);
  ShowElement(idelResultRamp_, false);
  SetMode(mode_);
  if (mode_ >= 0 && mode_ <= kRampMode) CheckModeButton(mode_);
  SetIdn(idn_);
  SetType(type_);
  SetPolarity(polarity_);
  uln_.Bind(100, 264, 0, reResult_.ref());
  ulpe_.Bind(100, 264, 0, ucResult_.ref());
  uln_.AddThreshold(264.0f, 1);
  ulpe_.AddThreshold(264.0f, 1);
  box_->Configure(0, 100, 0, 13, nullptr);
  box_->AddThreshold(100.0f, 1);
  ResetMeasurementResult(*box_);
  uln_.Clear();
  ulpe_.Clear();
  if (polarity_ == 0) Check(polPos_.ref());
  if (polarity_ == 1) Check(polNeg_.ref());
}

// Unlike OnLoaded, this binds no elements and adds no handlers, so it can run repeatedly without
// handlers piling up.
void RCDUI::ReloadParameters() {
  ReloadSettings();
  if (delay_) delay_->Reload();
  UpdateModeCaption();
  ShowElement(measurementPage_, true);
  Check(measurementTab_.ref());
}

// ---- Setters ------------------------------------------------------------------------

void RCDUI::SetType(int type) {
  type_ = type;
  SetIntSettingValue(kTypeSetting, type);
  const std::optional<TypeRow> row = TypeRowOf(type);
  typeTabContent_->SetText(row ? std::u16string(GetText(row->captionTextId)) : u"");
  ShowElement(typeTabContentS_.ref(), IsSelective(type));
  ShowModeCaption(mode_, IntSetting(kTypeSetting));
}

void RCDUI::SetIdn(int idn) {
  idn_ = idn;
  SetIntSettingValue(kIdnSetting, idn);
  ShowResidualCurrentCaption(idn, idnTab_.ref());
}

void RCDUI::SetPolarity(int polarity) {
  polarity_ = polarity;
  SetIntSettingValue(kPolaritySetting, polarity);
  polTab_->SetContent(PolarityCaption(polarity));
}

// The single place where mode_ and its map entry change together. The value is stored first,
// because the captions and panels below are worked out from it.
void RCDUI::SetMode(int mode) {
  mode_ = mode;
  SetIntSettingValue(kModeSetting, mode);
  ShowModeCaption(mode, IntSetting(kTypeSetting));
  ShowElement(modeTab_.ref(), true);
  const bool ramp = mode == kRampMode;
  ShowElement(imageRamp_.ref(), ramp);
  ShowElement(rampImageTab_, ramp);
  // The black ramp image is only hidden here. Showing it depends on the selected tab as well,
  // which UpdateModeCaption checks at the end.
  if (!ramp) ShowElement(imageRampBlack_.ref(), false);
  // The range test protects the array index from an odd stored value. AUTO is left out, so a
  // caller that wants that button checked must use CheckModeButton.
  if (mode >= 0 && mode < kModeCount && mode != kAutoMode) Check(modeButtons_[mode]);
  ApplyModePanels(mode);
  UpdateModeCaption();
}

// Panels and unit caption of a mode (both the load and SetMode).
void RCDUI::ApplyModePanels(int mode) {
  // Modes 0 to 3 show their result in ms and the ramp shows mA, while AUTO swaps the single result
  // for the table of rows. A mode outside these ranges leaves the panels as they are.
  if (mode >= 0 && mode <= 3) {
    ShowElement(notAutoResults_.ref(), true);
    ShowElement(polTab_.ref(), true);
    rcdUnitText_->SetText(u"ms");
    ShowElement(idelResultRamp_, false);
    ShowElement(autoResults_.ref(), false);
  } else if (mode == kRampMode) {
    ShowElement(idelResultRamp_, true);
    ShowElement(notAutoResults_.ref(), true);
    ShowElement(polTab_.ref(), true);
    ShowElement(autoResults_.ref(), false);
    rcdUnitText_->SetText(u"mA");
  } else if (mode == kAutoMode) {
    ShowElement(notAutoResults_.ref(), false);
    ShowElement(autoResults_.ref(), true);
    rcdUnitText_->SetText(u"");
    // The other branches change the unit's text but not its visibility. PrepareResultArea
    // therefore shows the unit before it calls this method; without that it would stay hidden
    // after AUTO.
    ShowElement(rcdUnitText_.ref(), false);
    ShowElement(polTab_.ref(), false);
    const std::u16string label = AutoFiveLabel(IntSetting(kTypeSetting));
    for (const Ref<platform::ui::TextBlock>& l : {auto5tPos_, auto5tNeg_}) {
      // Only the first inline is replaced, so the rest of the label keeps its text and format. The
      // count is tested first because a label may have no inlines.
      if (l && l->InlineCount() > 0) l->InlineAt(0)->SetText(label);
    }
  }
}

void RCDUI::CheckTypeButtons(int type) {
  const std::optional<TypeRow> row = TypeRowOf(type);
  // Returns before the flag is raised, so an unknown type leaves both the buttons and showingType_
  // untouched.
  if (!row) return;
  // Checking a button raises its Checked event at once; showing a stored
  // type is not the operator choosing one, which would reset IΔn and mode.
  showingType_ = true;
  const std::array<Ref<RadioButton>, 3> shapes{typeAC_.ref(), typeA_.ref(), typeB_.ref()};
  const std::array<Ref<RadioButton>, 3> characteristics{typeACS_.ref(), typeAS_.ref(), typeBS_.ref()};
  Check(shapes[row->shape]);
  Check(characteristics[row->characteristic]);
  showingType_ = false;
}

// A stored value outside the range leaves the current selection standing instead of indexing past
// the array.
void RCDUI::CheckIdnButton(int idn) {
  if (idn >= 0 && idn < kIdnCount) Check(idnButtons_[idn]);
}

void RCDUI::CheckModeButton(int mode) {
  if (mode >= 0 && mode < kModeCount) Check(modeButtons_[mode]);
}

// A new type resets IΔn and mode to choice 1, the IN30 and ModeTI buttons. Both are set before
// UpdateTypeButtons, which works out the disabled buttons from them. They are saved here because
// the operator need not visit their tabs, where they are otherwise written on leaving.
void RCDUI::OnTypeChanged() {
  SetIdn(1);
  SetMode(1);
  Check(modeButtons_[1]);
  Check(idnButtons_[1]);
  UpdateTypeButtons();
  ShowElement(polTab_.ref(), true);
  WriteIntSetting(kIdnSetting);
  WriteIntSetting(kModeSetting);
}

// A type combines a shape with a characteristic, so the half that wasn't touched is read from its
// buttons. With typeAS_ checked, choosing typeA_ gives TypeOf(kShapeA, kSelective). If neither
// typeACS_ nor typeAS_ is checked, delayed is taken.
void RCDUI::OnShapeChecked(int shape) {
  if (showingType_) return;
  PlayButtonSound();
  int characteristic = kDelayed;
  if (typeACS_->IsChecked()) {
    characteristic = kGeneral;
  } else if (typeAS_->IsChecked()) {
    characteristic = kSelective;
  }
  SetType(TypeOf(shape, characteristic));
  OnTypeChanged();
}

// The mirror of OnShapeChecked: the characteristic is given and the shape is read from the
// buttons, with B taken when neither AC nor A is checked.
void RCDUI::OnCharacteristicChecked(int characteristic) {
  if (showingType_) return;
  PlayButtonSound();
  int shape = kShapeB;
  if (typeAC_->IsChecked()) {
    shape = kShapeAC;
  } else if (typeA_->IsChecked()) {
    shape = kShapeA;
  }
  SetType(TypeOf(shape, characteristic));
  // This only prepares the preset. The delay panel itself is opened by OnDelayedClick, which is
  // wired to the same button.
  if (characteristic == kDelayed) {
    if (delay_) delay_->ReselectSavedPreset();
    CheckModeButton(mode_);
  }
  OnTypeChanged();
}

// ---- Selection rules -------------------------------------------------------------------

void RCDUI::UpdateTypeButtons() {
  const unsigned disabled = DisabledTypeButtons(mode_, idn_);
  const std::array<Ref<RadioButton>, 6> buttons{typeAC_.ref(),  typeA_.ref(),  typeB_.ref(),
                                                typeACS_.ref(), typeAS_.ref(), typeBS_.ref()};
  for (std::size_t i = 0; i < buttons.size(); ++i) EnableElement(buttons[i], (disabled & (1u << i)) == 0);
  // Type B stays withdrawn through every pass while the board cannot test it.
  if (typeBUnavailable_) EnableElement(typeB_.ref(), false);
}

// Bit numbers are the IΔn choices: a mask of 32 has only bit 5 set and disables just the IN1000
// button.
void RCDUI::UpdateIdnButtons() {
  const unsigned disabled = DisabledIdnButtons(type_, mode_);
  for (int i = 0; i < kIdnCount; ++i) EnableElement(idnButtons_[i], (disabled & (1u << i)) == 0);
}

// Besides type and IΔn, the result depends on ServiceMode, so the same selection can offer
// different modes.
void RCDUI::UpdateModeButtons() {
  const unsigned disabled = DisabledModeButtons(type_, idn_, ServiceMode);
  for (int m = 0; m < kModeCount; ++m) EnableElement(modeButtons_[m], (disabled & (1u << m)) == 0);
}

// ---- Captions --------------------------------------------------------------------------

void RCDUI::ShowModeCaption(int mode, int type) {
  tabContentBox_->ClearInlines();
  Ref<platform::ui::Application> app;
  if (platform::Failed(platform::ui::GetApplication(&app))) return;
  for (const CaptionRun& r : ModeCaptionRuns(mode, type)) {
    Ref<platform::ui::Run> run;
    // One run that can't be created is left out and the others are still added.
    if (platform::Failed(app->CreateObject(&run)) || !run) continue;
    run->SetText(r.text);
    // Without a positive size the run keeps the font size it inherits from the text block.
    if (r.fontSize > 0) run->SetFontSize(r.fontSize);
    tabContentBox_->AddInline(run);
  }
}

// Draws the header white while the measurement tab is selected and black otherwise, with a margin
// to match. It reads the tab's state at the time of the call, so the tab handlers call it again
// after each change.
void RCDUI::UpdateModeCaption() {
  if (measurementTab_->IsChecked()) {
    rcdIdn_->SetMargin({12, 22, 0, 0});
    rcdIdn_->SetForeground(Brush(kWhite));
    ShowElement(imageRampBlack_.ref(), false);
  } else {
    rcdIdn_->SetMargin({10, 10, 0, 0});
    rcdIdn_->SetForeground(Brush(kBlack));
    if (mode_ == kRampMode) ShowElement(imageRampBlack_.ref(), true);
  }
  // A text id of 0 means there is no header for this mode and type, and the previous text stays.
  if (const int textId = ModeHeaderTextId(mode_, IntSetting(kTypeSetting))) {
    SetTextBlockLinesById(rcdIdn_.ref(), textId);
  }
}

// Types 2 and 5 get a text of their own; every other type shares the second one.
void RCDUI::ShowDelta5Caption() { SetTextBlockLinesById(delta5NTypeB_.ref(), type_ == 2 || type_ == 5 ? 147 : 145); }

// Reads the contact voltage again on each call, so a change of that setting shows when the page is
// next shown or its language applied.
void RCDUI::ShowUcLimit() {
  if (ucLimit_) SetTextBlockLinesById(ucLimit_, ReadContactVoltage() == 1 ? 295 : 294);
}

// Hiding and showing makes the tab draw again. It ends up visible whatever its state was before.
void RCDUI::RedrawTypeTab() {
  ShowElement(typeTab_.ref(), false);
  ShowElement(typeTab_.ref(), true);
}

void RCDUI::ApplyPageLanguage() {
  UpdateModeCaption();
  ShowDelta5Caption();
  ShowUcLimit();
  // Setting the same type again fetches its caption by text id, and so in the language now in use.
  SetType(type_);
}

void RCDUI::RefreshDateTime() { dateTime_->ShowNow(); }

// ---- Views and tabs -------------------------------------------------------------------

void RCDUI::EnableTabs() {
  // Does nothing until TabsReenable is set, so callers that need the tabs back must set the flag
  // first.
  if (!TabsReenable) return;
  for (const Ref<Element>& e : {Ref<Element>(measurementTab_.ref()), Ref<Element>(idnTab_.ref()),
                                Ref<Element>(polTab_.ref()), Ref<Element>(polPos_.ref()),
                                Ref<Element>(polNeg_.ref())}) {
    EnableElement(e, true);
  }
  // The type and mode tabs are switched through hit testing, not through their enabled state, so
  // they ignore touches while blocked without taking on the disabled look.
  typeTab_->SetIsHitTestVisible(true);
  modeTab_->SetIsHitTestVisible(true);
}

// Has no flag test, unlike EnableTabs: blocking the tabs works at any time.
void RCDUI::DisableTabs() {
  for (const Ref<Element>& e : {Ref<Element>(measurementTab_.ref()), Ref<Element>(idnTab_.ref()),
                                Ref<Element>(polTab_.ref()), Ref<Element>(polPos_.ref()),
                                Ref<Element>(polNeg_.ref())}) {
    EnableElement(e, false);
  }
  typeTab_->SetIsHitTestVisible(false);
  modeTab_->SetIsHitTestVisible(false);
}

void RCDUI::ShowMeasurementView() {
  ShowElement(measurementPage_.ref(), true);
  Check(measurementTab_.ref());
}

void RCDUI::ClearAutoFields() {
  for (ValueField& f : autoFields_) f.Clear();
}

// Covers all the number fields but not the main result box, which callers reset separately with
// ResetMeasurementResult.
void RCDUI::ClearValueFields() {
  uln_.Clear();
  ulpe_.Clear();
  ramp_.Clear();
  ClearAutoFields();
  for (ValueField& f : spare_) f.Clear();
}

// Brings the result area back to an empty state for the current mode. Everything that depends on
// the mode is hidden first and ApplyModePanels then shows what is needed; the other way round, the
// panels just shown would vanish again.
void RCDUI::PrepareResultArea() {
  ShowElement(imageRampBlack_.ref(), false);
  ShowElement(delayedLimit_, false);
  ShowElement(rcdUnitText_.ref(), true);
  ResetMeasurementResult(*box_);
  ClearValueFields();
  ShowElement(autoResults_.ref(), false);
  ShowElement(idelResultRamp_, false);
  ApplyModePanels(mode_);
  UpdateModeCaption();
  ShowDelta5Caption();
}

// Clears the values only. Panels, units and captions stay as they are, unlike in
// PrepareResultArea.
void RCDUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  ClearValueFields();
}

void RCDUI::OnPageEntered() {
  ResetMeasurementResult(*box_);
  box_->AttachUnitText(rcdUnitText_.ref());
  ClearValueFields();
  // Must come before EnableTabs below, which returns at once while the flag is false.
  TabsReenable = true;
  ShowElement(autoLabel_, false);
  EnableTabs();
}

void RCDUI::OnShow() {
  ResetMeasurementResult(*box_);
  ClearValueFields();
  ShowElement(timerBox_.ref(), false);
  readyShown_ = false;
  ShowElement(measurementPage_.ref(), true);
  // While an auto-test step is being edited the page only shows its parameters, so no measurement
  // is started.
  if (!AutoEditMode) RestartMeasurement();
  ShowUcLimit();
}

// Settles which mode is in force when the operator returns to the measurement. It takes the mode
// from the buttons, prepares the result area for it, then applies the fallback rules for type and
// IΔn, which may replace the mode and limit the choice.
HResult RCDUI::OnMeasurementTabChecked(Element*, const EventArgs&) {
  // Code can check this tab too, so the sound is left out while a measurement is running.
  if (!instrument::Run().MeasurementRunning) PlayButtonSound();
  ShowElement(disabledRect1_, false);
  ShowElement(disabledRect2_, false);
  // Starts from mode_, so the mode survives when no button is checked.
  int checked = mode_;
  for (int m = 0; m < kModeCount; ++m) {
    if (modeButtons_[m]->IsChecked()) checked = m;
  }
  SetMode(checked);
  PrepareResultArea();
  // All modes are enabled first, so that limits left by an earlier UpdateModeButtons don't linger;
  // the rule masks below then set the new ones.
  for (const Ref<RadioButton>& b : modeButtons_) EnableElement(b, true);
  CheckModeButton(mode_);
  const MeasurementTabRules rules = MeasurementTabFallback(type_, idn_, mode_);
  if (rules.newMode) {
    Check(modeButtons_[*rules.newMode]);
    // SetMode runs the panel and caption updates again, since PrepareResultArea above worked with
    // the mode now being replaced.
    SetMode(*rules.newMode);
  }
  for (int m = 0; m < kModeCount; ++m) {
    // Enabling comes before disabling, so a mode present in both masks ends up disabled.
    if (rules.enableModes & (1u << m)) EnableElement(modeButtons_[m], true);
    if (rules.disableModes & (1u << m)) EnableElement(modeButtons_[m], false);
  }
  ShowElement(measurementPage_.ref(), true);
  UpdateModeCaption();
  return 0;
}

HResult RCDUI::OnMeasurementTabUnchecked(Element*, const EventArgs&) {
  ShowElement(disabledRect1_, true);
  ShowElement(disabledRect2_, true);
  // Results are dropped on leaving the tab, so none measured with the old parameters is still
  // displayed after a change.
  ResetMeasurementResult(*box_);
  ClearValueFields();
  ShowElement(measurementPage_.ref(), false);
  UpdateModeCaption();
  return 0;
}

HResult RCDUI::OnModeTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  measurementTab_->SetIsHitTestVisible(true);
  polTab_->SetIsHitTestVisible(true);
  ShowElement(disabledRect1_, false);
  ShowElement(disabledRect2_, false);
  UpdateModeCaption();
  ShowDelta5Caption();
  CheckModeButton(mode_);
  UpdateModeButtons();
  ShowElement(modePage_.ref(), true);
  return 0;
}

HResult RCDUI::OnModeTabUnchecked(Element*, const EventArgs&) {
  ShowElement(modePage_.ref(), false);
  // Written once on leaving the tab, however many modes were tried while it was open.
  WriteIntSetting(kModeSetting);
  return 0;
}

HResult RCDUI::OnTypeTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  UpdateModeCaption();
  // The buttons are brought in line with the stored type under showingType_, so opening the tab
  // doesn't reset IΔn and mode.
  CheckTypeButtons(IntSetting(kTypeSetting));
  UpdateTypeButtons();
  ShowElement(typePage_.ref(), true);
  return 0;
}

HResult RCDUI::OnTypeTabUnchecked(Element*, const EventArgs&) {
  ShowElement(typePage_.ref(), false);
  ShowElement(delayedLimit_, false);
  // Puts type_ into the map again just before the write below, which saves the map's value and not
  // the member.
  SetType(type_);
  WriteIntSetting(kTypeSetting);
  RedrawTypeTab();
  // OnDelayedClick may have left the delay caption in the header, so the normal text is restored
  // on every exit from the tab.
  SetRadioButtonTextById(typeTab_.ref(), kTypeTabText);
  return 0;
}

HResult RCDUI::OnIdnTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  UpdateModeCaption();
  ShowElement(delayedLimit_, false);
  // This is where a delay set in the panel is committed, whether the operator came by the next
  // button or by touching the tab.
  if (delay_) delay_->CommitValue();
  CheckIdnButton(idn_);
  UpdateIdnButtons();
  ShowElement(inPage_.ref(), true);
  return 0;
}

HResult RCDUI::OnIdnTabUnchecked(Element*, const EventArgs&) {
  ShowElement(inPage_.ref(), false);
  WriteIntSetting(kIdnSetting);
  return 0;
}

HResult RCDUI::OnPolarityTabChecked(Element*, const EventArgs&) {
  UpdateModeCaption();
  ShowElement(disabledRect1_, false);
  ShowElement(disabledRect2_, false);
  PlayButtonSound();
  ShowElement(polPage_.ref(), true);
  return 0;
}

HResult RCDUI::OnPolarityTabUnchecked(Element*, const EventArgs&) {
  ShowElement(polPage_.ref(), false);
  ShowElement(disabledRect1_, true);
  ShowElement(disabledRect2_, true);
  return 0;
}

// ---- EXIT -----------------------------------------------------------------------------

bool RCDUI::OnExitKey() {
  if (delayedLimit_ && delayedLimit_->IsVisible()) {
    ShowElement(delayedLimit_, false);
    ShowElement(typePage_.ref(), true);
    SetRadioButtonTextById(typeTab_.ref(), kTypeTabText);
    return true;
  }
  // Checking the tab runs OnMeasurementTabChecked, so going back this way applies the same mode
  // rules as touching the tab.
  if (!measurementTab_->IsChecked()) {
    Check(measurementTab_.ref());
    return true;
  }
  // With board polling off outside step editing, EXIT first clears the displayed result and starts
  // polling again. The page stays open, and ResultSaved is reset because no result is left on
  // display.
  if (!instrument::Run().BoardPollingOn && !AutoEditMode) {
    ResetMeasurementResult(*box_);
    ClearAutoFields();
    ResetMeasurementResult(*box_);
    ramp_.Clear();
    uln_.Clear();
    ulpe_.Clear();
    instrument::StartBoardPolling();
    ResultSaved = false;
    return true;
  }
  if (LeaveAutoModesOnExit({autoComplete_, autoLabel_,
                            [this] {
                              // The flag is set first, because EnableTabs would otherwise return
                              // without releasing the tabs.
                              TabsReenable = true;
                              EnableTabs();
                            },
                            [this] { StopMeasurement(); }},
                           stepBeingCreated_)) {
    return true;
  }
  ShowElement(readyText_, false);
  return false;
}

void RCDUI::ShowResultText(std::u16string_view text) { box_->SetText(text); }

}  // namespace rcd

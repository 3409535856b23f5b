// The HV flash page: elements, settings, tabs, the keypad, the probe
// warning and READY, EXIT and its part of the shell's keys.
#include "measure/insulation/hv_ui.h"

#include <climits>

#include "controls/page_helpers.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/insulation/hv_results.h"
#include "measure/insulation/hv_rules.h"
#include "shell/auto_step_page.h"
#include "shell/date_time.h"
#include "shell/page_switch.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/key_actions.h"
#include "shell/usb_disks.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/program_state.h"

namespace insulation {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr int kUtestMenuId = 4, kLimitMenuId = 781125;
constexpr std::uint32_t kReadyTimeoutMs = 10000;
constexpr std::uint32_t kWaitAfterUnlockMs = 100;

}  // namespace

HVFlashUI::HVFlashUI() = default;

// Both one-shot timers call back with a bare pointer to this page, so neither may be left armed
// once the page is gone.
HVFlashUI::~HVFlashUI() {
  KillReadyTimer();
  // The start indicator's timer calls back into this page.
  platform::TimerId indicator = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Swapping in 0 takes the id over under the lock, while the kill waits until the lock is
    // released: OnStartIndicator takes the same mutex, and a kill that waited for it would
    // otherwise block for good.
    std::swap(indicator, indicatorTimer_);
  }
  if (indicator != 0) platform::TimeKillEvent(indicator);
}

// Elements bound as required are used without a null test throughout the page, which holds because
// OnLoaded gives up when the result is a failure. A newly added optional element needs its own
// test, as autoComplete_ has in BindHandlers. The names have to match those of the page's
// elements.
HResult HVFlashUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(modePage_, u"ModePage")
      .Required(utestPage_, u"UTESTPage")
      .Required(limitPage_, u"LimitPage")
      .Required(itcharPage_, u"ITCharPage")
      .Required(measurementTab_, u"Measurement")
      .Required(modeTab_, u"Mode")
      .Required(utestTab_, u"UTest")
      .Required(limitTab_, u"Limit")
      .Required(itcharTab_, u"ITChar")
      .Required(manualButton_, u"Manual")
      .Required(rampButton_, u"Ramp")
      .Required(pulseButton_, u"Pulse")
      .Required(burnButton_, u"Burn")
      .Required(timer75_, u"TimerButtonButton")
      .Required(timer50_, u"Ramp50Button")
      .Required(editor75_, u"HVNewTimer")
      .Required(editor50_, u"Dielectric50Timer")
      .Required(utest_, u"HVUtest")
      .Required(limit_, u"HVLimit")
      .Required(appButton_, u"ITApp")
      .Required(realButton_, u"ITReal")
      .Required(charContent_, u"CharTabContent")
      .Required(box_, u"rezultat")
      .Required(statusIcon_, u"statusicon")
      .Required(voltageIcon_, u"VoltageIcon")
      .Required(pfResult_, u"PFResult")
      .Required(ipeResult_, u"IPEResult")
      .Required(iappUnit_, u"HVFlashIappUnit")
      .Required(irealUnit_, u"HVFlashIrealUnit")
      .Required(irealText_, u"IRealText")
      .Required(iappMain_, u"IappMainText")
      .Required(irealMain_, u"IRealMainText")
      .Required(unitbox_, u"unitbox")
      .Required(readyText_, u"ReadyText")
      .Required(overRange_, u"AppCurrentOverRange")
      .Required(progress_, u"progressBar")
      .Required(timerBox_, u"TimerBox")
      .Required(dateTime_, u"DateTime")
      .Required(utestTabText_, u"UtestTab")
      .Required(correctProbes_, u"correctProbes")
      .Required(probes_[0], u"probe1")
      .Required(probes_[1], u"probe2")
      .Required(probes_[2], u"probe3")
      .Required(yes_, u"MessageYes")
      .Required(no_, u"MessageNo")
      .Required(passwordGrid_, u"EnterPasswordGrid")
      .Required(enter_, u"EnterButton")
      .Required(backspace_, u"KeyAMD")
      .Required(passwordShown_, u"OstanekTexta")
      .Required(nameBox_, u"NameTextBox")
      .Optional(headers_[0], u"Header1")
      .Optional(headers_[1], u"Header2")
      .Optional(headers_[2], u"Header3")
      .Optional(headers_[3], u"Header4")
      .Optional(iappT_, u"IAPPT")
      .Optional(irealT_, u"IREALT")
      .Optional(utestText_, u"UtestText")
      .Optional(headerPass_, u"HeaderTextEnterPass")
      .Optional(autoLabel_, u"MeasurementAUTOLabel")
      .Optional(autoComplete_, u"AUTOComplete");
  // Builds the names Key0 to Key9; d = 7 gives the character '7' and so "Key7". The index in keys_
  // is therefore the digit itself, which BindHandlers relies on.
  for (int d = 0; d < 10; ++d) bind.Required(keys_[d], u"Key" + std::u16string(1, char16_t(u'0' + d)));
  return bind.Result();
}

// The order matters: nothing may touch an element before BindElements has succeeded, ranges and
// presets must exist before ShowLoadedSettings selects the saved ones, and the stored mode must be
// applied before the result box is configured for it.
HResult HVFlashUI::OnLoaded() {
  // Until OnPageEntered or the EXIT key's callback sets this flag, EnableTabs does nothing.
  TabsReenable = false;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  ShowElement(correctProbes_, false);
  BindHandlers();
  // A known mode to fall back on: SetMode ignores a stored number without a caption, and the page
  // then stays in MANUAL.
  mode_ = kHvManual;
  SetUpTimerButtons();
  SetUpValueDisplays();
  ReadSettings();
  ApplyReadSettings();
  ShowLoadedSettings();
  ClearPasswordEntry();
  // Registered last, so that run control gets a page whose elements and settings are already in
  // place. A failed binding never gets this far.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

void HVFlashUI::BindHandlers() {
  // Tabs, mode and characteristic buttons, probe answers.
  WireTabs(this, {
                     {measurementTab_, &HVFlashUI::OnMeasurementChecked, &HVFlashUI::OnMeasurementUnchecked},
                     {modeTab_, &HVFlashUI::OnModeChecked, &HVFlashUI::OnModeUnchecked},
                     {utestTab_, &HVFlashUI::OnUTestChecked, &HVFlashUI::OnUTestUnchecked},
                     {limitTab_, &HVFlashUI::OnLimitChecked, &HVFlashUI::OnLimitUnchecked},
                     {itcharTab_, &HVFlashUI::OnCharChecked, &HVFlashUI::OnCharUnchecked},
                 });
  if (autoComplete_) {
    autoComplete_->Click().Add(Delegate::Make(autoComplete_.get(), [this](Element*, const EventArgs&) {
      CompleteAutoStep();
      return platform::S_OK;
    }));
  }
  // An open timer editor hands over its value on the click as well, not only when OnModeChecked
  // runs, so clicking the tab while the mode page is already open still takes the value.
  modeTab_->Click().Add(Delegate::Make(modeTab_.get(), [this](Element*, const EventArgs&) {
    ApplyOpenEditors();
    PlayButtonSound();
    return platform::S_OK;
  }));
  // The handler outlives this local helper, so the mode is captured by value. SetMode comes before
  // the editors are closed, which means that anything asking the page for its mode meanwhile gets
  // the new one.
  auto modeButton = [this](const Ref<RadioButton>& button, int mode) {
    button->Click().Add(Delegate::Make(button.get(), [this, mode](Element*, const EventArgs&) {
      PlayButtonSound();
      SetMode(mode);
      if (mode != kHvRamp75) timer50_->CloseEditor();
      timer75_->CloseEditor();
      return platform::S_OK;
    }));
  };
  modeButton(manualButton_, kHvManual);
  modeButton(rampButton_, kHvRamp75);
  modeButton(pulseButton_, kHvPulse);
  modeButton(burnButton_, kHvBurn);
  appButton_->Click().Add(Delegate::Make(appButton_.get(), [this](Element*, const EventArgs&) {
    SetCharacteristic(kHvApparent);
    PlayButtonSound();
    return platform::S_OK;
  }));
  realButton_->Click().Add(Delegate::Make(realButton_.get(), [this](Element*, const EventArgs&) {
    SetCharacteristic(kHvReal);
    PlayButtonSound();
    return platform::S_OK;
  }));
  yes_->Click().Add(Delegate::Make(yes_.get(), [this](Element*, const EventArgs&) {
    OnProbeConfirmed();
    return platform::S_OK;
  }));
  no_->Click().Add(Delegate::Make(no_.get(), [this](Element*, const EventArgs&) {
    OnProbeRejected();
    return platform::S_OK;
  }));
  // The keypad.
  for (int d = 0; d < 10; ++d) {
    // A fresh constant for each pass, copied into the handler; capturing the loop variable by
    // reference would leave all ten keys with a dangling digit.
    const char16_t digit = char16_t(u'0' + d);
    keys_[d]->Click().Add(Delegate::Make(keys_[d].get(), [this, digit](Element*, const EventArgs&) {
      OnPasswordDigit(digit);
      return platform::S_OK;
    }));
  }
  enter_->Click().Add(Delegate::Make(enter_.get(), [this](Element*, const EventArgs&) {
    OnPasswordEnter();
    return platform::S_OK;
  }));
  backspace_->Click().Add(Delegate::Make(backspace_.get(), [this](Element*, const EventArgs&) {
    OnPasswordBackspace();
    return platform::S_OK;
  }));
}

// Mode 0's two timer buttons, each with its editor.
void HVFlashUI::SetUpTimerButtons() {
  // One policy object serves both buttons. It looks at the page's current mode to tell which of
  // the two editors has to close, so it needs both buttons and the page.
  auto policy = std::make_shared<HvTimerPolicy>(*this, timer75_.ref(), timer50_.ref());
  struct TimerSetUp {
    Ref<SetTimerButton> button;
    Ref<UISetTimer> editor;
    int menuId, mode;
  };
  for (const TimerSetUp& t : {TimerSetUp{timer50_.ref(), editor50_.ref(), kLimitMenuId, kHvRamp50},
                              TimerSetUp{timer75_.ref(), editor75_.ref(), kUtestMenuId, kHvRamp75}}) {
    for (const Ref<RadioButton>& b : {manualButton_.ref(), rampButton_.ref(), pulseButton_.ref(), burnButton_.ref()}) {
      t.button->AddGroupButton(b);
    }
    t.button->Init(modePage_, t.editor, progress_, timerBox_);
    // The table entries are temporaries that end with the loop, so the click handler keeps its own
    // copy of the mode.
    const int mode = t.mode;
    t.button->SetClickHandler(Delegate::Make(t.button.get(), [this, mode](Element*, const EventArgs&) {
      SetMode(mode);
      return platform::S_OK;
    }));
    t.button->SetPolicy(policy);
    // Times run from 1 to 600, and the four presets below lie inside that range, the last one on
    // its upper bound.
    t.editor->SetRange(1, 600);
    t.editor->SetMenuId(t.menuId);
    t.editor->SetDefaultPresets(10, 30, 60, 600);
    t.button->ApplyEditorValue();
  }
}

// The value fields, the result box and the two limit editors with their
// ranges and presets.
void HVFlashUI::SetUpValueDisplays() {
  ShowElement(iappMain_, false);
  ShowElement(irealMain_, false);
  // The display goes up to 6000, above the 5100 the test-voltage editor allows, which leaves room
  // for a measured voltage higher than the one set.
  voltageField_.BindWithUnit(0.0f, 6000.0f, 0, pfResult_, iappUnit_);
  voltageField_.AddRange(0.0f, 6000.0f, 0, 0, 1.0f, u"%.0f");
  secondCurrent_.BindWithUnit(0.0f, 199.9f, 5, ipeResult_, irealUnit_);
  secondCurrent_.AddRange(0.0f, 200.0f, 0, 5, 1.0f, u"%.0f");
  // The second current stays collapsed until there is a reading for it; ShowSecondCurrent sets the
  // value first and then shows this element.
  ShowElement(ipeResult_, false);
  ShowElement(irealUnit_, false);

  // No limit is linked: the board judges the current and says so by its
  // codes, and a reading must not change the look (BURN keeps its fail mark).
  box_->Configure(0.0f, 199.9f, 1, 5, Ref<SetLimit>());
  box_->AttachUnitText(unitbox_);
  // A first set-up only: ConfigureResultForMode replaces range and look at the end of
  // ShowLoadedSettings and again whenever a run starts or the mode page closes.
  box_->AddRange(0.0f, 199.9f, 0, 5, 1.0f, u"%.0f");
  ResetMeasurementResult(*box_);

  utest_->Configure(250.0f, 5100.0f, 0, 1.0f, 0, utestTab_);
  utest_->AddRange(250.0f, 1000.0f, 0, 0, 1.0f, 1.0f);
  utest_->AddRange(1001.0f, 5200.0f, 0, 0, 1.0f, 10.0f);
  utest_->AddStepAcceleration(1, 0);
  utest_->AddThreadSpeed(0, INT_MAX, 150);
  utest_->SetMenuId(kUtestMenuId);
  utest_->SetPolicy(HvLimits());
  utest_->SetDefaultPresets(250.0f, 1000.0f, 2500.0f, 3500.0f);
  utest_->ShowPresetValues();
  // The upper bound of 110 is also the end of the result box's range in ConfigureResultForMode for
  // every mode but BURN. Raising one without the other would allow a trip limit the box has no
  // range for.
  limit_->Configure(1.0f, 110.0f, 2, 1.0f, 5, limitTab_);
  limit_->AddRange(1.0f, 110.0f, 0, 5, 1.0f, 1.0f);
  limit_->AddThreadSpeed(0, INT_MAX, 150);
  limit_->SetMenuId(kLimitMenuId);
  limit_->SetPolicy(HvLimits());
  limit_->SetDefaultPresets(1.0f, 10.0f, 50.0f, 100.0f);
  limit_->ShowPresetValues();
}

// What the settings just read show: the link to the status icon, the timer
// buttons and editors at their saved presets, the result box by mode.
void HVFlashUI::ShowLoadedSettings() {
  box_->LinkStatusIcon(statusIcon_);
  timer75_->ShowRampAt75();
  timer50_->ShowRampAt50();
  timer75_->SetIsEnabled(true);
  timer50_->SetIsEnabled(true);
  ShowElement(readyText_, false);
  // The saved presets are selected before ApplyEditorValue, so that the timer buttons take over
  // the saved times and not the defaults applied during set-up.
  editor75_->SelectSavedPreset();
  editor50_->SelectSavedPreset();
  timer75_->ApplyEditorValue();
  timer50_->ApplyEditorValue();
  utest_->ReselectSavedPreset();
  utest_->Refresh();
  limit_->ReselectSavedPreset();
  limit_->Refresh();
  // Comes after ApplyReadSettings in OnLoaded because it chooses between the BURN look and the
  // pass look by mode_.
  ConfigureResultForMode();
}

void HVFlashUI::ClearPasswordEntry() {
  passwordShown_->SetIsHitTestVisible(false);
  nameBox_->SetIsHitTestVisible(false);
  {
    // The block ends the lock before PasswordShown is called: that method locks the same mutex,
    // and a std::mutex locked twice by one thread is undefined behaviour, in practice a hang.
    std::lock_guard<std::mutex> lock(stateMutex_);
    entry_.Clear();
  }
  passwordShown_->SetText(PasswordShown());
}

// Names the timer button that does not belong to the current ramp: the 50% one in mode 10, the 75%
// one in mode 17. The other modes have no editor to close here and return null.
Ref<SetTimerButton> HvTimerPolicy::EditorToClose() {
  if (page_.GetMode() == kHvRamp75) return timer50_;
  if (page_.GetMode() == kHvRamp50) return timer75_;
  return nullptr;
}

// The page is looked up on each call because the policy itself knows no page; the fixed interval
// applies only while the HV flash page is the current one, and elsewhere the answer is 0.
int HvLimitPolicy::FixedRepeatIntervalMs(int) {
  return CurrentPageId.load() == HVFlashUI::kPageId ? kRepeatIntervalMs : 0;
}

std::shared_ptr<SetLimitPolicy> HvLimits() {
  // Created on first use and kept until the program ends. Both editors, and those of a page loaded
  // later, share this one object, so it must not hold anything that belongs to a single page.
  static const std::shared_ptr<SetLimitPolicy> policy = std::make_shared<HvLimitPolicy>();
  return policy;
}

void HVFlashUI::ClearRunDisplay() {
  ResetTimerProgress();
  VoltageField().Clear();
  ResetMeasurementResult(Box());
}

// The tabs are locked first, so the test voltage cannot be changed while the probe picture for it
// is being asked about. OnProbeConfirmed and OnProbeRejected both unlock them.
void HVFlashUI::OfferProbeChoice() {
  DisableTabs();
  ShowProbeChoice();
}

// ---- Settings -------------------------------------------------------------------

void HVFlashUI::ReadSettings() {
  // Held over all five reads, so another thread sees either the old set or the new one. It has to
  // be free again before ApplyReadSettings, whose setters lock the same mutex.
  std::lock_guard<std::mutex> lock(settingsMutex_);
  for (int id : {kModeSetting, kVoltageSetting, kCharSetting, kTimeSetting}) settings_[id] = *GetIntSetting(id);
  // The trip limit is the one setting kept as a float; OnLimitUnchecked writes it back through
  // StoreFloatSetting accordingly.
  settings_[kLimitSetting] = *GetFloatSetting(kLimitSetting);
}

void HVFlashUI::ApplyReadSettings() {
  SetMode(IntSetting(kModeSetting));
  SetCharacteristic(IntSetting(kCharSetting));
  // Follows SetMode because it reads mode_ to pick the timer box.
  ShowTimerBoxByMode();
}

int HVFlashUI::IntSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  // SetMode and SetCharacteristic both refuse -1, so a setting that was not read leaves the page's
  // current choice alone.
  return it == settings_.end() ? -1 : it->second.GetValue();
}

float HVFlashUI::FloatSetting(int id) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  auto it = settings_.find(id);
  return it == settings_.end() ? 0.0f : it->second.GetFloatValue();
}

// The store's own update does nothing in the AUTO modes; the page does not
// even try there.
void HVFlashUI::StoreIntSetting(int id, int value, bool write) {
  // The page's own copy changes in every case, even in the AUTO modes, and IntSetting returns the
  // new value at once. Only the write to the store depends on the flag and the modes. Holding the
  // lock over that write keeps copy and store in the same order when two threads set a value.
  std::lock_guard<std::mutex> lock(settingsMutex_);
  Setting& s = settings_[id];
  s = Setting(id, value);
  if (write && !AutoEditMode && !AutoRunMode) UpdateIntSetting(s);
}

void HVFlashUI::StoreFloatSetting(int id, float value, bool write) {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  Setting& s = settings_[id];
  s = Setting::SettingFloat(id, value);
  if (write && !AutoEditMode && !AutoRunMode) UpdateFloatSetting(s);
}

// Takes the stored values over again on a page that is already loaded; elements, handlers and
// ranges stay as OnLoaded set them up.
void HVFlashUI::ReloadSettings() {
  ReadSettings();
  ApplyReadSettings();
  timer75_->SetIsEnabled(true);
  utest_->ReselectSavedPreset();
  utest_->Refresh();
  limit_->ReselectSavedPreset();
  limit_->Refresh();
  ShowElement(readyText_, false);
}

// ---- Parameters -----------------------------------------------------------------

void HVFlashUI::SetMode(int mode) {
  // The caption doubles as the check of the mode number, so it is fetched before anything changes.
  // A new mode needs an entry in HvModeCaptionOf with a text id other than 0, or it cannot be
  // selected.
  const HvModeCaption caption = HvModeCaptionOf(mode);
  if (caption.textId == 0) return;  // a damaged setting changes nothing
  mode_ = mode;
  StoreIntSetting(kModeSetting, mode, true);
  const bool burn = mode == kHvBurn;
  // BURN is not judged against the limit and has a single start frame for both characteristics, so
  // these two tabs have nothing to choose there.
  ShowElement(limitTab_, !burn);
  ShowElement(itcharTab_, !burn);
  SetModeButtonCaption(mode, modeTab_);
}

void HVFlashUI::SetCharacteristic(int characteristic) {
  if (characteristic != kHvApparent && characteristic != kHvReal) return;
  characteristic_ = characteristic;
  StoreIntSetting(kCharSetting, characteristic, true);
  charContent_->SetText(GetText(characteristic == kHvApparent ? 163 : 164));
  // Without this, each change of characteristic would add another three runs behind the old label.
  irealText_->ClearInlines();
  // The label names the current that is not selected, as that is what the second field shows: with
  // the apparent current chosen it reads "IREAL:", with the real one "IAPP:". The name is set
  // smaller than the letter before it.
  for (auto [text, size] : {std::pair<std::u16string_view, double>{u"I", 21.0},
                            {characteristic == kHvApparent ? u"REAL" : u"APP", 14.0},
                            {u":", 21.0}}) {
    auto run = std::make_shared<platform::ui::Run>();
    run->SetText(text);
    run->SetFontSize(size);
    irealText_->AddInline(run);
  }
  ShowElement(iappMain_, false);
  ShowElement(irealMain_, false);
}

float HVFlashUI::TestVoltage() { return utest_->GetValue(); }
float HVFlashUI::TripLimit() { return limit_->GetValue(); }

// Only mode 10 reads the 75% editor; all other modes, those without a ramp included, get the 50%
// editor's time. GetTimerButton and SaveResult choose the same way, and the three have to stay in
// step.
int HVFlashUI::GetTimerValue() {
  return mode_ == kHvRamp75 ? editor75_->GetSeconds() : editor50_->GetSeconds();
}

int HVFlashUI::GetTimerButton() {
  return mode_ == kHvRamp75 ? editor75_->GetSelectedButton() : editor50_->GetSelectedButton();
}

// The template must hold exactly one %d, since a single int is passed. At 1000 V ">01S704:%d:"
// becomes ">01S704:1000:", and StartHvFlash has the rest of the frame added. The cast drops any
// fraction of a volt. The copy into a std::string supplies the terminating zero that a string_view
// does not promise.
std::string HVFlashUI::FormatTestVoltageMessage(std::string_view templateText) {
  return platform::Format(std::string(templateText).c_str(), static_cast<int>(TestVoltage()));
}

// ---- Tabs -----------------------------------------------------------------------

void HVFlashUI::ShowTimerBoxByMode() {
  // Both boxes are hidden first and at most one is shown again, so MANUAL, BURN and PULSE end up
  // without any.
  timer75_->HideTimerBox();
  timer50_->HideTimerBox();
  if (mode_ == kHvRamp75) timer75_->ShowTimerBox();
  if (mode_ == kHvRamp50) timer50_->ShowTimerBox();
}

void HVFlashUI::ApplyOpenEditors() {
  for (const Ref<SetTimerButton>& t : {timer75_.ref(), timer50_.ref()}) {
    if (t->IsEditorOpen()) t->ApplyEditorValue();
  }
}

// BURN judges nothing and shows the fail-mark look; every other mode the
// pass look up to 110 mA.
void HVFlashUI::ConfigureResultForMode() {
  if (mode_ == kHvBurn) {
    box_->Configure(0.0f, 200.0f, 1, 5, Ref<SetLimit>());
    box_->AddRange(0.0f, 199.9f, 0, 5, 1.0f, u"%.0f");
    box_->ShowNeutral();
  } else {
    box_->Configure(0.0f, 110.0f, 1, 5, Ref<SetLimit>());
    box_->AddRange(0.0f, 110.0f, 0, 5, 1.0f, u"%.0f");
    // The pass look alone: outcome and has-value stay as they were.
    const int outcome = box_->GetOutcome();
    const bool hadValue = box_->HasValue();
    box_->ShowPass();
    box_->SetOutcomeFlag(outcome);
    // HasResultToSave and SaveResult go by this flag; left set by the look alone, an empty box
    // would count as a result.
    if (!hadValue) box_->ClearValueFlag();
  }
}

void HVFlashUI::ClearReady() {
  probeConfirmed_ = false;
  swallowRelease_ = false;
  ShowElement(readyText_, false);
}

HResult HVFlashUI::OnMeasurementChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  ShowElement(measurementPage_, true);
  ApplyOpenEditors();
  ShowTimerBoxByMode();
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  progress_->SetValue(0);
  return platform::S_OK;
}

// The test voltage and mode are edited on other tabs, so leaving this one withdraws the probe
// confirmation, the READY text and its time-out. A confirmation given for one voltage thus does
// not carry over to another.
HResult HVFlashUI::OnMeasurementUnchecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, false);
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  ClearReady();
  KillReadyTimer();
  return platform::S_OK;
}

HResult HVFlashUI::OnModeChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(modePage_, true);
  // The two ramps are marked through their timer buttons, the other modes through plain radio
  // buttons. A mode outside the list marks nothing.
  switch (mode_.load()) {
    case kHvManual: manualButton_->SetIsChecked(true); break;
    case kHvBurn: burnButton_->SetIsChecked(true); break;
    case kHvRamp75: timer75_->CheckActive(); break;
    case kHvRamp50: timer50_->CheckActive(); break;
    case kHvPulse: pulseButton_->SetIsChecked(true); break;
    default: break;
  }
  // BURN gives no verdict and cannot be picked while an AUTO step is being edited; setting the
  // state on each visit makes the button available again afterwards.
  EnableElement(burnButton_, !AutoEditMode);
  ApplyOpenEditors();
  return platform::S_OK;
}

// Closing the mode page is what makes a new mode take effect on the result box. The ramp time is
// stored only here, whereas SetMode has stored the mode already.
HResult HVFlashUI::OnModeUnchecked(Element*, const EventArgs&) {
  ConfigureResultForMode();
  ShowElement(modePage_, false);
  SetModeButtonCaption(mode_.load(), modeTab_);
  StoreIntSetting(kModeSetting, mode_.load(), true);
  StoreIntSetting(kTimeSetting, GetTimerValue(), true);
  return platform::S_OK;
}

HResult HVFlashUI::OnUTestChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // The tab is hidden while its page is open, and OnUTestUnchecked brings it back; the two
  // handlers must stay a pair.
  ShowElement(utestTab_, false);
  ShowElement(utestPage_, true);
  ApplyOpenEditors();
  return platform::S_OK;
}

HResult HVFlashUI::OnUTestUnchecked(Element*, const EventArgs&) {
  ShowElement(utestTab_, true);
  ShowElement(utestPage_, false);
  // Stored as a whole number of volts, matching the integer read in ReadSettings.
  StoreIntSetting(kVoltageSetting, static_cast<int>(TestVoltage()), true);
  return platform::S_OK;
}

HResult HVFlashUI::OnLimitChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(limitPage_, true);
  ApplyOpenEditors();
  return platform::S_OK;
}

HResult HVFlashUI::OnLimitUnchecked(Element*, const EventArgs&) {
  ShowElement(limitPage_, false);
  StoreFloatSetting(kLimitSetting, TripLimit(), true);
  return platform::S_OK;
}

HResult HVFlashUI::OnCharChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  (characteristic_ == kHvApparent ? appButton_ : realButton_)->SetIsChecked(true);
  ShowElement(itcharPage_, true);
  return platform::S_OK;
}

HResult HVFlashUI::OnCharUnchecked(Element*, const EventArgs&) {
  ShowElement(itcharPage_, false);
  StoreIntSetting(kCharSetting, characteristic_.load(), true);
  return platform::S_OK;
}

void HVFlashUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void HVFlashUI::EnableTabs() {
  // DisableTabs has no such condition, so a lock always takes effect while an unlock can be held
  // back.
  if (!TabsReenable) return;
  for (const Ref<RadioButton>& t : {measurementTab_.ref(), modeTab_.ref(), utestTab_.ref(), limitTab_.ref(),
                                    itcharTab_.ref()}) {
    EnableElement(t, true);
  }
}

void HVFlashUI::DisableTabs() {
  for (const Ref<RadioButton>& t : {measurementTab_.ref(), modeTab_.ref(), utestTab_.ref(), limitTab_.ref(),
                                    itcharTab_.ref()}) {
    EnableElement(t, false);
  }
}

// Brings the page to the state before a test. OnMeasurementStarted uses it in an AUTO run, where
// the previous step's result may still be on the page, and OnPageShown uses it on every visit.
void HVFlashUI::ResetMeasurementDisplay() {
  voltageField_.Clear();
  ClearReady();
  ResetMeasurementResult(*box_);
  SelectMeasurementTab();
  progress_->SetValue(0);
  ShowElement(overRange_, false);
}

// Mode 10 resets the 75% button's progress, every other mode that of the 50% button.
void HVFlashUI::ResetTimerProgress() {
  (mode_ == kHvRamp75 ? timer75_ : timer50_)->ResetProgress();
}

void HVFlashUI::AdvanceTimerProgress() { timer75_->StepProgress(); }

void HVFlashUI::OnDateTimeTimer() { dateTime_->ShowNow(); }

void HVFlashUI::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  std::u16string timed = GetText(65);
  // Only the first five UTF-16 units of the text go on the button; a shorter text is left whole.
  if (timed.size() > 5) timed.resize(5);
  if (Ref<RadioButton> b = timer75_->TimerButton()) b->SetText(timed);
  // Repeated with the stored mode so that the mode tab's caption is set after the page's texts
  // have been applied.
  SetMode(IntSetting(kModeSetting));
}

// ---- Shell rows -----------------------------------------------------------------

void HVFlashUI::OnPageLeft() {
  ShowElement(passwordGrid_, false);
  // Off the page both outputs are off. On the page there are two other states: idle with 69 on and
  // 55 off, as in ResetOutputPins, and a confirmed or running test with 69 off and 55 on.
  SetOutput69(false);
  SetOutput55(false);
}

void HVFlashUI::OnPageEntered() {
  ShowElement(autoLabel_, false);
  voltageField_.Clear();
  // Has to precede EnableTabs, which otherwise returns without doing anything.
  TabsReenable = true;
  EnableTabs();
}

void HVFlashUI::OnPageShown() {
  // AUTOComplete is the page switch's to hide, after a reload outside the
  // AUTO modes: while a test is built it is the step's DONE.
  ShowElement(measurementPage_, true);
  ShowElement(modePage_, false);
  ResetMeasurementDisplay();
  ResetOutputPins();
  // In service mode the presets lie on the edges of the probe bands: HvProbeFor gives 1 for 250
  // and 800, 2 for 2500 and 3 for 5100.
  if (ServiceMode) utest_->ReplacePresets(250.0f, 800.0f, 2500.0f, 5100.0f);
}

bool HVFlashUI::HasResultToSave() { return box_->HasValue(); }

int HVFlashUI::SaveResultFor(const std::shared_ptr<Customer>& customer) { return SaveResult(customer) ? 1 : 0; }

// MENU leaves the page: result and icons go; the service mode's presets
// replace the test-voltage presets.
void HVFlashUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  voltageField_.Clear();
  ShowElement(statusIcon_, false);
  ShowElement(readyText_, false);
  if (ServiceMode) utest_->ReplacePresets(250.0f, 800.0f, 2500.0f, 5100.0f);
}

void HVFlashUI::ResetOutputPins() {
  SetOutput69(true);
  SetOutput55(false);
}

void HVFlashUI::StopMeasurement() {
  // In an AUTO run the result and the voltage stay on the page; only READY and the probe
  // confirmation are dropped.
  if (!AutoRunMode) {
    ResetMeasurementResult(*box_);
    voltageField_.Clear();
  }
  ClearReady();
}

// Works in stages: from another tab the key only returns to the measurement tab, and from there it
// leaves the AUTO modes. True means the key has been used up here; false leaves it to the caller.
bool HVFlashUI::OnExitKey() {
  if (!measurementTab_->IsChecked()) {
    SelectMeasurementTab();
    return true;
  }
  if (LeaveAutoModesOnExit({autoComplete_, autoLabel_,
                            [this] {
                              TabsReenable = true;
                              EnableTabs();
                            },
                            [this] { StopMeasurement(); }},
                           NewStep)) {
    return true;
  }
  return false;
}

// ---- Probe warning and READY --------------------------------------------------------

bool HVFlashUI::IsTestVoltageAtLeast1000V() { return IsAbove1000V(TestVoltage()); }

void HVFlashUI::ShowProbeChoice() {
  // All three pictures are hidden first, since the one from an earlier question may still be
  // showing.
  for (const auto& p : probes_) ShowElement(p, false);
  const int probe = HvProbeFor(TestVoltage());
  // 2500 V gives probe 2 and so index 1, the element "probe2". The test for 0 keeps the index from
  // going below the array; the question is then shown without a picture.
  if (probe != 0) ShowElement(probes_[probe - 1], true);
  ShowElement(correctProbes_, true);
}

// Both answers end a second START's looped warning sound, and with it the
// speaker that key switched on, as the sound's own time-out would.
void HVFlashUI::OnProbeConfirmed() {
  // Read before the flags are cleared below; afterwards there would be no telling whether a second
  // START had begun the sound.
  const bool fromSecondStart = SecondStartFlag.load() || keysHeld_.load();
  if (fromSecondStart) OnHvWarningSoundTimeout(*this);
  SetOutput69(false);
  SetOutput55(true);
  PlayButtonSound();
  SecondStartFlag = false;
  keysHeld_ = false;
  // A flag left set would make OnMeasurementEnded throw the coming run's result away instead of
  // judging it.
  MessageShown = false;
  probeConfirmed_ = true;
  swallowRelease_ = false;
  ShowElement(correctProbes_, false);
  ShowElement(readyText_, true);
  EnableTabs();
  // Started once READY is visible, because OnReadyTimeout does nothing without it.
  StartReadyTimeout();
}

// Unlike a confirmation, this leaves the outputs as they are and starts no time-out; the tabs open
// again so that another voltage can be set.
void HVFlashUI::OnProbeRejected() {
  const bool fromSecondStart = SecondStartFlag.load() || keysHeld_.load();
  if (fromSecondStart) OnHvWarningSoundTimeout(*this);
  SecondStartFlag = false;
  PlayButtonSound();
  keysHeld_ = false;
  probeConfirmed_ = false;
  MessageShown = false;
  ShowElement(correctProbes_, false);
  ShowElement(readyText_, false);
  EnableTabs();
}

void HVFlashUI::StartReadyTimeout() {
  // At most one READY time-out is pending; an older one would otherwise cut the new ten seconds
  // short.
  KillReadyTimer();
  const platform::TimerId id = platform::TimeSetEvent(
      kReadyTimeoutMs, 100, [this](platform::TimerId) { OnReadyTimeout(); }, platform::TimerKind::OneShot);
  std::lock_guard<std::mutex> lock(stateMutex_);
  readyTimer_ = id;
}

// Zero stands for no timer, so calling this twice or without a timer is harmless. The kill happens
// outside the lock because OnReadyTimeout needs the same mutex.
void HVFlashUI::KillReadyTimer() {
  platform::TimerId id = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::swap(id, readyTimer_);
  }
  if (id != 0) platform::TimeKillEvent(id);
}

// Ten seconds of READY drop the outputs to idle; READY itself stays, so a
// later START still starts the test.
void HVFlashUI::OnReadyTimeout() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // The one-shot timer has fired, so its id is forgotten and KillReadyTimer will not later kill
    // an id that is no longer this page's.
    readyTimer_ = 0;
  }
  // A run that has started or a tab change has hidden READY, and the outputs then belong to that
  // later state.
  if (!readyText_->IsVisible()) return;
  OnExitKey();
  SetOutput69(true);
  SetOutput55(false);
  PlayButtonSound();
}

// ---- Password keypad ------------------------------------------------------------------

void HVFlashUI::OpenPasswordPad() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Every opening starts with an empty entry, so digits left from an abandoned attempt do not
    // count.
    entry_.Clear();
  }
  passwordShown_->SetText(PasswordShown());
  ShowElement(passwordGrid_, true);
}

void HVFlashUI::ClosePasswordPad() { ShowElement(passwordGrid_, false); }

bool HVFlashUI::PasswordPadShown() { return passwordGrid_->IsVisible(); }

// Takes stateMutex_ itself, so callers must have released it. Only the masked form leaves this
// method, never the digits.
std::u16string HVFlashUI::PasswordShown() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return entry_.Masked();
}

// The entry decides whether it takes the digit; a refused one gets the disabled sound and leaves
// the display alone. The lock covers just the entry, not the sound or the text.
void HVFlashUI::OnPasswordDigit(char16_t digit) {
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    taken = entry_.Digit(digit);
  }
  if (!taken) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  passwordShown_->SetText(PasswordShown());
}

void HVFlashUI::OnPasswordBackspace() {
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    taken = entry_.Backspace();
  }
  if (!taken) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  passwordShown_->SetText(PasswordShown());
}

void HVFlashUI::OnPasswordEnter() {
  PlayButtonSound();
  // Fetched before the lock is taken, so the mutex is not held during the read.
  const std::optional<std::u16string> code = ReadAccessCode();
  bool same = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Without a configured code nothing opens the lock; the entry starts
    // over all the same.
    same = entry_.Compare(code ? *code : std::u16string());
    if (!code) same = false;
  }
  // Masked text and keypad are updated before the result is looked at, so a wrong code closes the
  // pad too and the next attempt begins with opening it again.
  passwordShown_->SetText(PasswordShown());
  ShowElement(passwordGrid_, false);
  if (!same) {
    PlayDisabledSound();
    return;
  }
  // Set before StartKeyPressed, so that the start it triggers already finds the test unlocked.
  HvUnlocked = true;
  PlayButtonSound();
  platform::Sleep(kWaitAfterUnlockMs);
  StartKeyPressed();
}

}  // namespace insulation

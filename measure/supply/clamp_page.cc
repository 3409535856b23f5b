// The clamp current page: three ranges, one limit control per range, a run
// that lasts until the second STOP or its one-hour time-out, and its record.
#include <string_view>

#include "instrument/run_control.h"
#include "controls/tab_wiring.h"
#include "measure/supply/clamp_results.h"
#include "measure/supply/clamp_rules.h"
#include "measure/supply/clamp_step_params.h"
#include "measure/supply/supply_pages.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/board_link.h"
#include "shell/date_time.h"
#include "shell/hard_keys.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/program_state.h"

namespace supply {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

constexpr int kClampTimeoutS = 3600;

// Shared way out to the board: the start frame from StartRun and the stop frame from
// StopMeasurement both pass through here.
void Send(std::string_view frame) { ::BoardLink().SendText(frame); }

struct LimitMenu {
  int menuId;
  float presets[4];
};
// Indexed by range number, in the same order as LimitOf. Range 1, for example, takes menu 101006
// with the presets 6, 16, 50 and 100.
constexpr LimitMenu kLimitMenus[] = {{6, {3.5f, 10.0f, 100.0f, 1000.0f}},
                                     {101006, {6.0f, 16.0f, 50.0f, 100.0f}},
                                     {101007, {6.0f, 160.0f, 500.0f, 1000.0f}}};

}  // namespace

// Ties the members to the named elements of the page layout. The binder gathers the outcome of the
// whole chain, so one result tells the caller whether the page can be used.
HResult IleakClampUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementTab_, u"Measurement")
      .Required(rangeTab_, u"Range")
      .Required(limitTab_, u"Limit")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(rangePage_, u"RangePage")
      .Required(rangeLow_, u"RangeLow")
      .Required(rangeMiddle_, u"RangeMiddle")
      .Required(rangeHigh_, u"RangeHigh")
      .Required(limitPage_, u"LimitPage")
      .Required(limitLow_, u"IClampLimitLow")
      .Required(limitMiddle_, u"IClampLimitMiddle")
      .Required(limitHigh_, u"IClampLimitHigh")
      .Required(header1_, u"Header1")
      .Required(header2_, u"Header2")
      .Required(header3_, u"Header3")
      .Required(box_, u"rezultat")
      .Required(unitBox_, u"IClampUnitBox")
      .Required(statusIcon_, u"statusicon")
      .Required(autoComplete_, u"AUTOComplete")
      .Required(autoLabel_, u"MeasurementAUTOLabel")
      .Required(dateTime_, u"DateTime")
      .Required(progress_, u"progressBar")
      .Required(timerBox_, u"TimerBox");
  return bind.Result();
}

HResult IleakClampUI::OnLoaded() {
  // The tabs stay locked to EnableButtons until OnPageEntered or LoadAutoStep sets this flag.
  parametersEditable_ = false;
  const HResult result = BindElements();
  // The rest of the method dereferences the bound elements, so a failed binding has to end loading
  // here, before the tabs are wired and the page is registered for runs.
  if (platform::Failed(result)) return result;
  WireTabs(this, {
                     {measurementTab_, &IleakClampUI::OnMeasurementChecked, &IleakClampUI::OnMeasurementUnchecked},
                     {rangeTab_, &IleakClampUI::OnRangeChecked, &IleakClampUI::OnRangeUnchecked},
                     {limitTab_, &IleakClampUI::OnLimitChecked, &IleakClampUI::OnLimitUnchecked},
                 });
  WireClicks(this, {
                       {autoComplete_, &IleakClampUI::OnCompleteClick},
                       {rangeLow_, &IleakClampUI::OnRangeLow},
                       {rangeMiddle_, &IleakClampUI::OnRangeMiddle},
                       {rangeHigh_, &IleakClampUI::OnRangeHigh},
                   });

  SetUpClampLimits(box_.ref(), limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref(), limitTab_.ref());
  box_->AttachUnitText(unitBox_.ref());
  settings_.Read(kRangeSetting);
  const Ref<SetLimit> limits[] = {limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref()};
  // One index pairs each control with its row in kLimitMenus. The presets must be in place before
  // SetRange below, which refreshes the active control and configures the box with it.
  for (int i = 0; i < 3; ++i) {
    const LimitMenu& m = kLimitMenus[i];
    limits[i]->SetMenuId(m.menuId);
    limits[i]->SetDefaultPresets(m.presets[0], m.presets[1], m.presets[2], m.presets[3]);
  }
  SetRange(settings_.Value(kRangeSetting));
  ShowUnit();
  if (Ref<SetLimit> limit = LimitOf(range_)) {
    box_->SetLimitControl(limit);
    limit->Refresh();
  }
  box_->LinkStatusIcon(statusIcon_.ref());
  // Prepares all three controls, not just the active one, because the user can switch range later
  // without the page being loaded again. Each ends up collapsed, including the one SetRange has
  // just shown; OnLimitChecked brings the right one back.
  for (const Ref<SetLimit>& limit : limits) {
    limit->SetVisibility(Visibility::Visible);
    limit->ReselectSavedPreset();
    limit->Refresh();
    limit->LoadSelectedPreset();
    limit->SetVisibility(Visibility::Collapsed);
  }
  // The three controls share the Limit tab: the range's own writes it last.
  if (Ref<SetLimit> limit = LimitOf(range_)) limit->Refresh();
  // Comes last, so a run can reach this page only once its elements are bound and its range and
  // limits are set.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

// Maps a range number to its limit control. Anything outside 0 to 2 gives an empty reference, so
// callers passing a stored or loaded range test the result, while the loops over 0 to 2 use it
// directly.
Ref<SetLimit> IleakClampUI::LimitOf(int range) const {
  switch (range) {
    case 0: return limitLow_.ref();
    case 1: return limitMiddle_.ref();
    case 2: return limitHigh_.ref();
    default: return {};
  }
}

// The result is cleared both on entering and on leaving this tab, so a reading taken under one
// range or limit isn't left standing after these have been changed on another tab.
HResult IleakClampUI::OnMeasurementChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ResetMeasurementResult(*box_);
  measurementPage_->SetVisibility(Visibility::Visible);
  return platform::S_OK;
}

HResult IleakClampUI::OnMeasurementUnchecked(Element*, const EventArgs&) {
  ResetMeasurementResult(*box_);
  measurementPage_->SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

// Brings the three range buttons in line with range_, which may have changed through a loaded step
// or a reload since the tab was last open. Range 1 checks the middle button and unchecks the other
// two.
HResult IleakClampUI::OnRangeChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  rangePage_->SetVisibility(Visibility::Visible);
  const int range = range_;
  rangeLow_->SetIsChecked(range == 0);
  rangeMiddle_->SetIsChecked(range == 1);
  rangeHigh_->SetIsChecked(range == 2);
  return platform::S_OK;
}

// Leaving the tab is the point where a chosen range is written. Tapping low, high and then middle
// changes the setting in memory three times, but asks for one write, with the value 1.
HResult IleakClampUI::OnRangeUnchecked(Element*, const EventArgs&) {
  rangePage_->SetVisibility(Visibility::Collapsed);
  SetClampRangeCaption(range_, rangeTab_.ref());
  settings_.SetAndWrite(kRangeSetting, range_);  // nothing is written in the auto-test modes
  ShowUnit();
  return platform::S_OK;
}

HResult IleakClampUI::OnLimitChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // Everything is hidden and locked first and then the current range's control is released, so two
  // controls can't be open at once on the shared page.
  for (int r = 0; r < 3; ++r) {
    LimitOf(r)->SetVisibility(Visibility::Collapsed);
    LimitOf(r)->Lock();
  }
  if (Ref<SetLimit> limit = LimitOf(range_)) {
    limit->Unlock();
    limit->SetVisibility(Visibility::Visible);
  }
  limitPage_->SetVisibility(Visibility::Visible);
  return platform::S_OK;
}

// Links the box to the active control again and refreshes it, so that a limit edited on this tab
// is taken up before the next run.
HResult IleakClampUI::OnLimitUnchecked(Element*, const EventArgs&) {
  if (Ref<SetLimit> limit = LimitOf(range_)) {
    box_->SetLimitControl(limit);
    limit->Refresh();
  }
  limitPage_->SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

void IleakClampUI::OnRangeClick(int range) {
  PlayButtonSound();
  SetRange(range);
}
HResult IleakClampUI::OnRangeLow(Element*, const EventArgs&) { return OnRangeClick(0), platform::S_OK; }
HResult IleakClampUI::OnRangeMiddle(Element*, const EventArgs&) { return OnRangeClick(1), platform::S_OK; }
HResult IleakClampUI::OnRangeHigh(Element*, const EventArgs&) { return OnRangeClick(2), platform::S_OK; }
HResult IleakClampUI::OnCompleteClick(Element*, const EventArgs&) { return CompleteAutoStep(), platform::S_OK; }

// Central switch of range, used by the buttons, loading, reloading and auto steps. It keeps range_
// and the setting in memory equal, which other methods rely on when they read one or the other.
// The unit text is left to ShowUnit.
void IleakClampUI::SetRange(int range) {
  range_ = range;
  settings_.Set(kRangeSetting, range);  // written when the Range tab is left
  SetClampRangeCaption(range, rangeTab_.ref());
  for (int r = 0; r < 3; ++r) {
    LimitOf(r)->SetVisibility(Visibility::Collapsed);
    LimitOf(r)->Lock();
  }
  Ref<SetLimit> limit = LimitOf(range);
  // For a range without a control, range_, the setting and the caption have already changed and
  // all controls are locked, while the box keeps its former configuration.
  if (!limit) return;
  limit->Unlock();
  limit->Refresh();
  limit->SetVisibility(Visibility::Visible);
  ConfigureClampBox(*box_, range, limit);
}

void IleakClampUI::ShowUnit() { unitBox_->SetText(ClampUnit(range_)); }

void IleakClampUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

// Does nothing while the parameters are not editable, so code that ends a run can call it freely
// without unlocking a read-only auto step. DisableButtons has no such condition.
void IleakClampUI::EnableButtons() {
  if (!parametersEditable_) return;
  measurementTab_->SetIsEnabled(true);
  rangeTab_->SetIsEnabled(true);
  limitTab_->SetIsEnabled(true);
}

void IleakClampUI::DisableButtons() {
  measurementTab_->SetIsEnabled(false);
  rangeTab_->SetIsEnabled(false);
  limitTab_->SetIsEnabled(false);
}

void IleakClampUI::OnPageEntered() {
  ResetMeasurementResult(*box_);
  // Must precede EnableButtons, which returns at once while the flag is false.
  parametersEditable_ = true;
  EnableButtons();
}

// Takes the range from the store again, then reloads all three limits, and finally links the box
// to the active control so that it works with the reloaded limit.
void IleakClampUI::ReloadParameters() {
  settings_.Read(kRangeSetting);
  SetRange(settings_.Value(kRangeSetting));
  ShowUnit();
  for (int r = 0; r < 3; ++r) LimitOf(r)->Reload();
  if (Ref<SetLimit> limit = LimitOf(range_)) {
    box_->SetLimitControl(limit);
    limit->Refresh();
  }
}

void IleakClampUI::ApplyPageLanguage() { ApplyPageTexts(kPageId, *this); }

void IleakClampUI::OnShow() {
  ResetMeasurementResult(*box_);
  SelectMeasurementTab();
  if (Ref<SetLimit> limit = LimitOf(range_)) limit->Refresh();
}

bool IleakClampUI::StartRun() {
  // The screen is prepared before the start frame goes out, so the old result is cleared before
  // the board can answer with a new one.
  StartMeasurement();
  if (const ClampRange* row = ClampRangeRow(range_)) Send(row->startFrame);
  return true;
}

void IleakClampUI::StartMeasurement() {
  // In an auto run the page is first brought to its normal starting view, as when it is shown by
  // hand.
  if (AutoRunMode) OnShow();
  instrument::StartTimeoutTimer(kClampTimeoutS);
  ResetMeasurementResult(*box_);
  ::SetIndicatorOff(1);
  PlayButtonSound();
  SelectMeasurementTab();
  // With the tabs disabled, the range and limit can't be changed through them while readings are
  // coming in.
  DisableButtons();
  statusIcon_->ShowPleaseWait();
  ResultSaved = false;
}

bool IleakClampUI::StopRun() {
  // A deferred stop returns true before anything is touched: no stop frame is sent and the run
  // state stays as it is. A completed stop returns false.
  if (instrument::DeferStop()) return true;
  StopMeasurement();
  OnMeasurementEnded();
  instrument::StopBoardPolling();
  ::SetIndicatorOn(1);
  return false;
}

void IleakClampUI::StopMeasurement() { Send(kClampStopFrame); }

void IleakClampUI::OnMeasurementEnded() {
  ::SetIndicatorOff(1);
  EnableButtons();
  statusIcon_->HideWaitAndDanger();
  // Three endings: no reading gives a sound and no verdict icon, outcome 1 shows the OK icon, and
  // any other outcome shows the not-OK icon.
  if (!box_->HasValue()) {
    PlayButtonSound();
  } else if (box_->GetOutcome() == 1) {
    statusIcon_->ShowOk();
  } else {
    statusIcon_->ShowNotOk();
  }
  if (AutoRunMode) {
    // Takes back the EnableButtons above, so the tabs stay locked while the auto test moves on.
    DisableButtons();
    ContinueAutoTest(10);
  }
}

void IleakClampUI::OnBoardResult(instrument::BoardMessage message) {
  // Other messages are dropped here; just letter R with code 900 carries a reading for this page.
  if (message.Letter() != 'R' || message.GetCode() != 900) return;
  // A message without a number is no reading: it shows, judges and keeps nothing.
  if (const std::optional<float> value = message.GetFloatValue()) OnResultValue(*value);
}

void IleakClampUI::OnResultValue(float amperes) {
  box_->SetValue(ClampDisplayValue(settings_.Value(kRangeSetting), amperes), false);
}

bool IleakClampUI::OnExitKey() {
  return ExitToMeasurementTab(*measurementTab_, [this] { SelectMeasurementTab(); }, AutoSteps(), parametersEditable_,
                              creatingNewStep_);
}

bool IleakClampUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  // Without a reading there is nothing to store, so no record is created.
  if (!box_->HasValue()) return false;
  ClampValues v;
  v.resultText = box_->GetResultText();
  v.limitText = limitTab_->Content();
  v.rangeText = rangeTab_->Content();
  const Ref<SetLimit> limit = LimitOf(range_);
  v.limit = limit ? limit->GetValue() : 0.0f;
  v.current = box_->GetDisplayedValue();
  v.range = range_;
  auto record = std::make_unique<CLAMPResults>(v, customer);
  // The outcome has to be set before the next line, which moves the record away and leaves this
  // pointer empty.
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), kClampType);
}

void IleakClampUI::BeginAutoStepCreation() {
  creatingNewStep_ = true;
  ShowAutoStepCreation(AutoSteps(), kPageId);
  ResetMeasurementResult(*box_);
}

void IleakClampUI::ApplyAutoStepParams(const AutoStep& step) {
  ClampStepParams params;
  // Parameters that can't be read leave the page's range and limits untouched.
  if (!step.ReadParams(params)) return;
  if (Ref<SetLimit> limit = LimitOf(params.range)) {
    // The step's limit replaces the value of its preset before SetRange hands the control to the
    // box. A step with range 2, preset 1 and limit 200 selects preset 1 of the high control, sets
    // it to 200 and then switches to range 2.
    limit->SelectPreset(params.limitPreset);
    limit->SetPresetValue(params.limitPreset, params.limit);
    limit->Refresh();
  }
  SetRange(params.range);
}

void IleakClampUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  // Set before the tabs are dealt with below, since EnableButtons depends on it. A null step is
  // kept as such and leaves the present parameters in place.
  parametersEditable_ = editable;
  creatingNewStep_ = false;
  autoStep_.Keep(step);
  if (step) ApplyAutoStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps(), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableButtons(); });
  SelectMeasurementTab();
}

// Writes the page's current range and limit into the step held since LoadAutoStep. If no step is
// held, nothing is written.
void IleakClampUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps(), creatingNewStep_, [this] {
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

std::optional<AutoStepParams> IleakClampUI::CurrentStepParams() {
  ClampStepParams params;
  params.range = settings_.Value(kRangeSetting);
  // Without a control for the range, the limit and preset keep the defaults of ClampStepParams.
  if (const Ref<SetLimit> limit = LimitOf(params.range)) {
    params.limit = limit->GetValue();
    params.limitPreset = limit->GetSelectedPreset();
  }
  return params;
}

void IleakClampUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  // The page holds the drawn step as its loaded step.
  autoStep_.Keep(std::make_shared<AutoStep>(step));
  // Must run before the texts are collected: the range caption and the limit text below are read
  // from the page's own controls, which now show the step's values.
  ApplyAutoStepParams(step);
  PageReloadFlags[kPageId] = 1;
  char16_t limitText[64] = {};
  const Ref<SetLimit> limit = LimitOf(range_);
  const std::u16string limitPart = limit ? limit->GetSelectedLimitText(limitText, 64) : std::u16string();
  ShowAutoRowResult(row, [&row](int state) { DressAutoRowResult(row, state); });
  // The texts go in as arguments, never as formats.
  const std::u16string rangeLabel = GetText(49);
  const std::u16string limitLabel = GetText(48);
  SetAutoRowParameters(row, rangeLabel + u":" + rangeTab_->Content() + u", " + limitLabel + u":" + limitPart);
}

// Builds the bundle anew on each call. Its callbacks capture this page, so it must not outlive the
// page.
AutoStepPage IleakClampUI::AutoSteps() {
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, [this] { StopMeasurement(); }};
}

}  // namespace supply

// The earth resistance page: elements, settings, nominal current, tabs,
// EXIT and the auto-test steps.
#include "controls/page_helpers.h"
#include "controls/page_utilities.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/earth/ra_page.h"
#include "measure/earth/ra_results.h"
#include "measure/earth/ra_step_params.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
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

namespace earth {

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EnableElement;
using platform::ui::EventArgs;
using platform::ui::RadioButton;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// The stored value is a row index into the nominal-current list, not a current. The factory
// default is 1, the same value ReadSettings falls back to.
constexpr int kNominalCurrentSetting = 80;
constexpr int kSetting42 = 42;
constexpr int kContactVoltageSettingId = 53;
constexpr float kLimitMaximum = 2000.0f;
constexpr int kUnitVolt = 0, kUnitOhm = 1, kUnitAmpere = 3;

}  // namespace

RAMeasurement::RAMeasurement() = default;
RAMeasurement::~RAMeasurement() = default;

// The value is read through kContactVoltagePage, so it is that page's setting and not one this
// page keeps. ResetMeasurementDisplay just distinguishes zero from non-zero.
int RAMeasurement::ContactVoltageSetting() {
  return Controls().PageSetting(kContactVoltagePage, kContactVoltageSettingId);
}

// Null comes back for an index outside the list, and also for a valid index whose control was not
// found, because the limit controls are bound as optional. Callers have to test the result.
Ref<SetLimit> RAMeasurement::LimitControl(int index) const {
  if (index < 0 || index >= kNominalCurrentCount) return nullptr;
  return limits_[index];
}

// Elements bound as Required are used elsewhere without a null test, for example box_,
// measurementTab_ and dateTime_. Moving one to Optional therefore means adding a test wherever it
// is dereferenced.
HResult RAMeasurement::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(box_, u"rezultat")
      .Required(dateTime_, u"DateTime")
      .Required(ulnResult_, u"UlnResult")
      .Required(ulpeResult_, u"UlpeResult")
      .Required(ipscResult_, u"IpscResult")
      .Required(timerBox_, u"TimerBox")
      .Required(progress_, u"progressBar")
      .Required(ulnUnit_, u"RaUlnUnit")
      .Required(ulpeUnit_, u"RapeUnit")
      .Required(ipscUnit_, u"RaIpscUnit")
      .Required(limitPage_, u"LimitRAPage")
      .Required(firstLimit_, u"RALIM10")
      .Required(measurementTab_, u"Measurement")
      .Required(limitTab_, u"LimitRA")
      .Optional(nominalPage_, u"NominalCurrentPage")
      .Optional(nominalTab_, u"RaNominalCurrentTab")
      .Optional(statusIcon_, u"statusicon")
      .Optional(unitBox_, u"RaUniBox")
      .Optional(ucCaption_, u"Uc")
      .Optional(ucResult_, u"RaUcResult")
      .Optional(ucUnit_, u"RaUcUnit")
      .Optional(ucLimit_, u"UcLimit")
      .Optional(ulpeCaption_, u"ULPE")
      .Optional(readyText_, u"ReadyText")
      .Optional(progressCopy_, u"progressBar_Copy")
      .Optional(timerBoxCopy_, u"TimerBox_Copy")
      .Optional(header_, u"Header")
      .Optional(header1_, u"Header1")
      .Optional(autoLabel_, u"MeasurementAUTOLabel")
      .Optional(autoComplete_, u"AUTOComplete");
  // The row is dereferenced untested, so the nominal-current list must have an entry for every
  // index from 0 to kNominalCurrentCount - 1.
  for (int index = 0; index < kNominalCurrentCount; ++index) {
    const NominalCurrent row = *NominalCurrentOf(index);
    bind.Optional(inButtons_[index], row.button);
    bind.Optional(limits_[index], row.limitControl);
  }
  return bind.Result();
}

// The order matters. Binding comes first because the rest uses the elements, and the settings are
// read and the limit controls given their ranges before SelectNominalCurrent commits and refreshes
// one of them. A failed binding returns before any handler is attached or the page is registered
// for runs.
HResult RAMeasurement::OnLoaded() {
  frequency_ = 50.0f;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;

  if (autoComplete_) autoComplete_->Click().Add(Delegate::Bind(this, &RAMeasurement::OnAutoCompleteClick));
  for (int index : kButtonOrder) {
    if (!inButtons_[index]) continue;
    // The index is captured by value because the handler runs long after the loop has ended.
    inButtons_[index]->Click().Add(Delegate::Make(&inButtons_[index], [this, index](Element*, const EventArgs&) {
      SelectNominalCurrent(index);
      PlayButtonSound();
      return platform::S_OK;
    }));
  }
  WireTabs(this, {
                     {nominalTab_, &RAMeasurement::OnNominalTabChecked, &RAMeasurement::OnNominalTabUnchecked},
                     {measurementTab_, &RAMeasurement::OnMeasurementTabChecked,
                      &RAMeasurement::OnMeasurementTabUnchecked},
                     {limitTab_, &RAMeasurement::OnLimitTabChecked, &RAMeasurement::OnLimitTabUnchecked},
                 });

  ReadSettings();

  // The seven limit controls: from the current's minimum to 2000 ohm.
  for (int index = 0; index < kNominalCurrentCount; ++index) {
    const Ref<SetLimit>& limit = limits_[index];
    if (!limit) continue;
    const NominalCurrent row = *NominalCurrentOf(index);
    limit->Configure(row.limitMinimum, kLimitMaximum, 2, 0.1f, kUnitOhm, limitTab_);
    // The two ranges differ in resolution: a limit of 35.5 falls in the first, with one decimal,
    // and 250 in the second, with none.
    limit->AddRange(row.limitMinimum, 100.0f, 1, kUnitOhm, 1.0f, 0.1f);
    limit->AddRange(101.0f, kLimitMaximum, 0, kUnitOhm, 1.0f, 1.0f);
    limit->SetMenuId(row.menuId);
    limit->SetDefaultPresets(10.0f, 20.0f, 30.0f, 40.0f);
  }

  // The value fields.
  uc_.Bind(0.0f, 100.0f, kUnitVolt, ucResult_);
  uc_.AttachElement(ucUnit_);
  uc_.AddThreshold(100.0f, 1);
  uc_.AddRange(0.0f, 100.0f, 1, kUnitVolt, 1.0f, u"%.1f");
  uln_.Bind(100.0f, 265.0f, kUnitVolt, ulnResult_);
  uln_.AddRange(100.0f, 265.0f, 0, kUnitVolt, 1.0f, u"%.0f");
  ulpe_.Bind(100.0f, 265.0f, kUnitVolt, ulpeResult_);
  ulpe_.AttachElement(ulpeUnit_);
  ulpe_.AddRange(100.0f, 265.0f, 0, kUnitVolt, 1.0f, u"%.0f");
  ipsc_.Bind(0.05f, 230.0f, kUnitAmpere, ipscResult_);
  // The decimals shrink as the current grows, keeping about three digits: 3.456 is formatted as
  // 3.46, 45.67 as 45.7 and 150.4 as 150.
  ipsc_.AddRange(0.05f, 10.0f, 2, kUnitAmpere, 1.0f, u"%.2f");
  ipsc_.AddRange(10.1f, 100.0f, 1, kUnitAmpere, 1.0f, u"%.1f");
  ipsc_.AddRange(101.0f, 230.0f, 0, kUnitAmpere, 1.0f, u"%.0f");

  ResetMeasurementResult(*box_);
  firstLimit_->Refresh();
  uc_.Clear();
  box_->LinkStatusIcon(statusIcon_);
  box_->AttachUnitText(unitBox_);

  SelectNominalCurrent(nominalCurrent_);
  ShowElement(readyText_, false);
  // The limit always follows UL / IΔN: the nominal-current tab takes the
  // LIMIT tab's place and the LIMIT tab cannot be reached.
  if (nominalTab_) nominalTab_->SetMargin(limitTab_->Margin());
  ShowElement(limitTab_, false);
  ShowElement(progressCopy_, false);
  ShowElement(timerBoxCopy_, false);

  // Registration comes last, so the page is known as a measurement run only once its elements,
  // ranges and selection are ready.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

// The answer comes from the member and not from the store, so it also reflects a current chosen by
// an auto-test step that was not saved. Other setting ids give -1.
int RAMeasurement::SettingValue(int settingId) {
  return settingId == kNominalCurrentSetting ? nominalCurrent_.load() : -1;
}

// A missing float setting leaves setting42_ as it was, while a missing nominal current becomes 1.
// No control is touched here; callers follow with SelectNominalCurrent to bring the display into
// line.
void RAMeasurement::ReadSettings() {
  if (std::unique_ptr<Setting> s = GetFloatSetting(kSetting42)) setting42_ = s->GetFloatValue();
  std::unique_ptr<Setting> s = GetIntSetting(kNominalCurrentSetting);
  nominalCurrent_ = s ? s->GetValue() : 1;
}

// The result box is not included, so callers that want an empty page also call
// ResetMeasurementResult.
void RAMeasurement::ClearFields() {
  uln_.Clear();
  ulpe_.Clear();
  ipsc_.Clear();
  uc_.Clear();
}

// ---- Showing the page ----------------------------------------------------------

void RAMeasurement::OnPageEntered() {
  ResetMeasurementResult(*box_);
  ClearFields();
  ShowElement(autoLabel_, false);
  // During an auto run this call does nothing, so tabs locked for the run stay locked when the
  // page is entered.
  EnableButtons();
}

void RAMeasurement::ReloadParameters() { ReloadSettings(); }

// Clears the display without sending frames or touching the supply flags, unlike
// ResetMeasurementDisplay.
void RAMeasurement::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  ClearFields();
}

void RAMeasurement::ResetMeasurementDisplay() {
  // Both flags are dropped so that a supply state from before the reset cannot be taken for the
  // present one.
  SupplyOk = false;
  SupplyFault = false;
  ResetMeasurementResult(*box_);
  ClearFields();
  // The idle mode is ended and begun again with a 100 ms pause between the frames, and polling
  // starts after that. The pause blocks the calling thread. While steps are being edited, nothing
  // is sent to the board.
  if (!AutoEditMode) {
    SendRaFrame(frames::kIdleEnd);
    platform::Sleep(100);
    SendRaFrame(frames::kIdleStart);
    instrument::StartBoardPolling();
  }
  ShowElement(readyText_, false);
  ShowElement(progressCopy_, false);
  ShowElement(timerBoxCopy_, false);
  SetElementText(ucLimit_, GetText(ContactVoltageSetting() == 0 ? 294 : 295));
}

// The board reports the supply (ready, not ready, fault) to the page shown;
// while the save or recall pages were shown, its reports went there and were
// lost, and START kept the supply state from before. The idle mode is begun
// again, as on a show, so that the board reports the supply as it is now.
// The result stays with the voltages measured for it: polling, which would
// replace them, goes on only where the page shows no result.
void RAMeasurement::OnPageReturned() {
  // A running measurement must not be interrupted by the idle frames below, and in edit mode the
  // board is left alone.
  if (AutoEditMode || instrument::Run().MeasurementRunning) return;
  SupplyOk = false;
  SupplyFault = false;
  ShowElement(readyText_, false);
  SendRaFrame(frames::kIdleEnd);
  platform::Sleep(100);
  SendRaFrame(frames::kIdleStart);
  if (!box_->HasValue()) instrument::StartBoardPolling();
}

// Reading the settings replaces the current selection with the stored one, so a nominal current
// taken from an auto-test step is dropped here.
void RAMeasurement::ReloadSettings() {
  ReadSettings();
  ResetMeasurementResult(*box_);
  uc_.Clear();
  box_->LinkStatusIcon(statusIcon_);
  SelectNominalCurrent(nominalCurrent_);
  ShowElement(readyText_, false);
}

void RAMeasurement::ApplyPageLanguage() { ApplyPageTexts(kPageId, *this); }

// ---- Nominal current ---------------------------------------------------------------

void RAMeasurement::SelectNominalCurrent(int index) {
  // The index is kept even when it is outside the list, so SettingValue and the tab caption report
  // it as it is.
  nominalCurrent_ = index;
  const auto row = NominalCurrentOf(index);
  // An index outside the list (an old database) selects nothing and is not
  // written back.
  if (row && !AutoEditMode && !AutoRunMode) UpdateIntSetting(Setting(kNominalCurrentSetting, index));
  // Hiding the whole set first means that at most one limit control is visible afterwards, and
  // none for an unknown index.
  for (const Ref<SetLimit>& limit : limits_) ShowElement(limit, false);
  if (!row) {
    ShowResidualCurrentCaption(index, nominalTab_);
    return;
  }
  if (inButtons_[index]) inButtons_[index]->SetIsChecked(true);
  // Dereferenced untested: an index that has a row in the nominal-current list must also have a
  // display entry.
  const RaDisplay display = *RaSelectionDisplay(index);
  const Ref<SetLimit>& limit = limits_[index];
  // The result box is set up anew for the selected current and tied to that current's limit
  // control, which may be null. The ranges are added after Configure.
  box_->Configure(0.0f, display.maximum, static_cast<float>(display.decimals), kUnitOhm, limit);
  for (const RaRange& r : display.ranges) box_->AddRange(r.from, r.to, r.decimals, kUnitOhm, 1.0f, r.format);
  if (limit) {
    ShowElement(limit, true);
    limit->CommitValue();
    limit->Refresh();
  }
  ShowResidualCurrentCaption(index, nominalTab_);
}

// ---- Tabs and buttons -----------------------------------------------------------------

void RAMeasurement::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void RAMeasurement::EnableButtons() {
  // Tabs stay as they are during an auto run, so the nominal current cannot be changed from the
  // page by an early enable. DisableButtons has no such condition.
  if (AutoRunMode) return;
  EnableElement(limitTab_, true);
  EnableElement(nominalTab_, true);
}

void RAMeasurement::DisableButtons() {
  EnableElement(limitTab_, false);
  EnableElement(nominalTab_, false);
}

void RAMeasurement::UpdateDateTime() { dateTime_->ShowNow(); }

HResult RAMeasurement::OnNominalTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  // Selecting again puts the checked button, the visible limit and the caption back in step with
  // nominalCurrent_ before the tab's page appears.
  SelectNominalCurrent(nominalCurrent_);
  ShowElement(nominalPage_, true);
  return platform::S_OK;
}

HResult RAMeasurement::OnNominalTabUnchecked(Element*, const EventArgs&) {
  ShowElement(nominalPage_, false);
  return platform::S_OK;
}

HResult RAMeasurement::OnMeasurementTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(measurementPage_, true);
  // Both opening and leaving this tab clear the result and fields, so a reading does not survive a
  // visit to another tab.
  ResetMeasurementResult(*box_);
  ClearFields();
  return platform::S_OK;
}

HResult RAMeasurement::OnMeasurementTabUnchecked(Element*, const EventArgs&) {
  ShowElement(measurementPage_, false);
  ResetMeasurementResult(*box_);
  ClearFields();
  return platform::S_OK;
}

HResult RAMeasurement::OnLimitTabChecked(Element*, const EventArgs&) {
  PlayButtonSound();
  ShowElement(limitPage_, true);
  return platform::S_OK;
}

HResult RAMeasurement::OnLimitTabUnchecked(Element*, const EventArgs&) {
  ShowElement(limitPage_, false);
  return platform::S_OK;
}

HResult RAMeasurement::OnAutoCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

// ---- EXIT ------------------------------------------------------------------------------

bool RAMeasurement::OnExitKey() {
  const instrument::MeasurementRun& run = instrument::Run();
  // RaExitOf decides from the four flags alone, and the cases below carry the decision out. True
  // means the key was used here; false leaves it to the caller.
  switch (RaExitOf(run.BoardPollingOn, AutoEditMode, measurementTab_->IsChecked(), AutoRunMode)) {
    case RaExit::RefreshDisplay:
      ResetMeasurementResult(*box_);
      uln_.Clear();
      ulpe_.Clear();
      uc_.Clear();
      instrument::StartBoardPolling();
      // The result has just been cleared, so the saved mark must not carry over to the next one.
      ResultSaved = false;
      ShowElement(progressCopy_, false);
      ShowElement(timerBoxCopy_, false);
      return true;
    case RaExit::CheckMeasurementTab:
      SelectMeasurementTab();
      return true;
    case RaExit::LeaveAutoRun:
      LeaveAutoRunOnExit(AutoSteps([this] { StopMeasurement(); }));
      return true;
    case RaExit::LeaveAutoEdit:
      LeaveAutoEditOnExit(AutoSteps([this] { StopMeasurement(); }), newStep_);
      return true;
    case RaExit::NotHandled:
      break;
  }
  return false;
}

// ---- Auto-test steps ------------------------------------------------------------------

void RAMeasurement::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  autoStep_ = std::move(step);
  newStep_ = false;
  RaStepParams params;
  // If the parameters cannot be read, the present selection stays. The step's current is kept out
  // of the store only if AutoEditMode or AutoRunMode is already set by now.
  if (autoStep_ && autoStep_->ReadParams(params)) SelectNominalCurrent(params.nominalCurrent);
  ShowLoadedAutoStep(
      AutoSteps({}), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableButtons(); });
  SelectMeasurementTab();
}

void RAMeasurement::BeginAutoStepCreation() {
  // CompleteAutoStep and EXIT pass this flag on to the shared step code, which is how a step being
  // created is told from one that was loaded.
  newStep_ = true;
  ShowAutoStepCreation(AutoSteps({}), kPageId);
  ResetMeasurementResult(*box_);
  uc_.Clear();
  ulpe_.Clear();
}

void RAMeasurement::CompleteAutoStep() {
  const auto stop = [this] {
    StopMeasurement();
    ShowElement(readyText_, false);
    SendRaFrame(frames::kIdleEnd);
  };
  // The callback writes the page's present choices into the step before letting go of it. With no
  // step held, the write is skipped.
  FinishAutoStep(AutoSteps(stop), newStep_, [this] {
    if (autoStep_) {
      if (const auto params = CurrentStepParams()) autoStep_->Write(*params);
    }
    autoStep_.reset();
  });
}

// A value is returned in every case. Without a limit control, the limit and preset keep the
// defaults of RaStepParams.
std::optional<AutoStepParams> RAMeasurement::CurrentStepParams() {
  RaStepParams params;
  params.nominalCurrent = nominalCurrent_;
  if (const Ref<SetLimit> limit = LimitControl(nominalCurrent_)) {
    params.limit = limit->GetValue();
    params.limitPreset = limit->GetSelectedPreset();
  }
  return params;
}

void RAMeasurement::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  RaStepParams params;
  // The selection must come before the caption is read below, because SelectNominalCurrent updates
  // the nominal-current tab through ShowResidualCurrentCaption.
  if (step.ReadParams(params)) SelectNominalCurrent(params.nominalCurrent);
  PageReloadFlags[kPageId] = 1;
  ShowAutoRowResultInVerdictColours(row);
  // The row's parameter text is the tab's tag and content joined by a colon. If the tab is
  // missing, both parts are empty and the text is just the colon.
  const std::u16string label = nominalTab_ ? nominalTab_->Tag() : std::u16string();
  const std::u16string caption = nominalTab_ ? nominalTab_->Content() : std::u16string();
  SetAutoRowParameters(row, label + u":" + caption);
}

AutoStepPage RAMeasurement::AutoSteps(std::function<void()> stop) {
  // The bundle's callback holds a plain pointer to this page, so the bundle must not outlive it.
  // Callers with nothing to stop pass an empty function.
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, std::move(stop)};
}

}  // namespace earth

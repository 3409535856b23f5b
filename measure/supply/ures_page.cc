// The residual voltage page: it arms the board itself on every show and
// parameter change, shows what the board measures and its verdict, and
// builds its record. The board is armed again after each verdict.
#include <string_view>

#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/supply/supply_pages.h"
#include "measure/supply/ures_results.h"
#include "measure/supply/ures_rules.h"
#include "measure/supply/ures_step_params.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/board_link.h"
#include "shell/date_time.h"
#include "shell/hard_keys.h"
#include "shell/messages.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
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

// Gap after each step of StartRun. It sleeps four times, so one arming holds the calling thread
// for about 400 ms.
constexpr std::uint32_t kArmPauseMs = 100;

void Send(std::string_view frame) { ::BoardLink().SendText(frame); }

}  // namespace

// One state shared by the whole process, created on first use and never destroyed, so it stays
// usable during shutdown. StartRun resets its poll count, StopRun marks a restart as pending, and
// OnBoardResult keeps the latest readings in it for ShowVerdict.
UresRunState& UresRun() {
  static UresRunState* s = new UresRunState;
  return *s;
}

// The strings are lookup keys for the page's elements, so odd or mixed spellings such as
// "rezultat" or "ModeNoNLinear" must stay exactly as the page has them.
HResult UresTresUI::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(uResUnit_, u"uResUunit")
      .Required(uresTUnit_, u"uresTunit")
      .Required(box_, u"rezultat")
      .Required(timerBoxCopy_, u"TimerBox_Copy")
      .Required(progressCopy_, u"progressBar_Copy")
      .Required(dateTime_, u"DateTime")
      .Required(uResult_, u"UResult")
      .Required(tResResult_, u"tResResult")
      .Required(timerBox_, u"TimerBox")
      .Required(modePage_, u"ModePage")
      .Required(modeLinear_, u"ModeLinear")
      .Required(modeNonLinear_, u"ModeNoNLinear")
      .Required(limitUPage_, u"LimitUPage")
      .Required(voltage60_, u"Voltage60VButton")
      .Required(voltage120_, u"Voltage120VButton")
      .Required(limitTPage_, u"LimitTPage")
      .Required(time1s_, u"Time1SButton")
      .Required(time6s_, u"Time6SButton")
      .Required(connectionPage_, u"CONNECTIONPage")
      .Required(connection2Wire_, u"Connection2Wire")
      .Required(connection4Wire_, u"Connection4Wire")
      .Required(modeTab_, u"Mode")
      .Required(measurementTab_, u"Measurement")
      .Required(connectionTab_, u"UResConnection")
      .Required(limitUTab_, u"LimitU")
      .Required(limitTTab_, u"LimitT")
      .Required(uresUnit_, u"uresUnit")
      .Required(uInputResult_, u"uInputResult")
      .Required(uInputUnit_, u"uInputUnit")
      .Required(uin_, u"UIN")
      .Required(utrigGrid_, u"UtrigGrid")
      .Required(uTriggerResult_, u"uTriggerResult")
      .Required(uTriggerUnit_, u"uTriggerUnit")
      .Required(utrig_, u"UTRIG")
      .Required(unomLimit_, u"UnomLimit")
      .Required(readyText_, u"ReadyText")
      .Required(disconnectText_, u"DisconnectText")
      .Required(statusIcon_, u"statusicon")
      .Required(autoComplete_, u"AUTOComplete")
      .Required(autoLabel_, u"MeasurementAUTOLabel")
      .Required(header_, u"Header");
  return bind.Result();
}

// Binding comes first because everything after it uses the bound elements. If it fails, the method
// returns before any handler is attached and before the page registers as a measurement run.
HResult UresTresUI::OnLoaded() {
  measuringStarted_ = false;
  // Keeps EnableButtons without effect until OnPageEntered, LoadAutoStep or the exit handling
  // turns editing on.
  stepEditable_ = false;
  const HResult result = BindElements();
  if (platform::Failed(result)) return result;
  autoComplete_->Click().Add(Delegate::Bind(this, &UresTresUI::OnCompleteClick));
  for (const Ref<platform::ui::RadioButton>& tab :
       {measurementTab_.ref(), modeTab_.ref(), connectionTab_.ref(), limitUTab_.ref(), limitTTab_.ref()}) {
    tab->Checked().Add(Delegate::Bind(this, &UresTresUI::OnTabChecked));
    tab->Unchecked().Add(Delegate::Bind(this, &UresTresUI::OnTabUnchecked));
  }
  for (const Ref<platform::ui::RadioButton>& b :
       {modeLinear_.ref(), modeNonLinear_.ref(), time1s_.ref(), time6s_.ref(), connection2Wire_.ref(),
        connection4Wire_.ref()}) {
    b->Click().Add(Delegate::Bind(this, &UresTresUI::OnParameterClick));
  }

  // Every field shows whole volts; the residual-time field is shown nowhere.
  uresField_.Bind(10.0f, 460.0f, 0, uResult_.ref());
  uresField_.AddRange(10.0f, 460.0f, 0, 0, 1.0f, u"%.0f");
  tresField_.AddRange(10.0f, 460.0f, 0, 0, 1.0f, u"%.0f");
  inputField_.BindWithUnit(10.0f, 650.0f, 0, uInputResult_.ref(), uInputUnit_.ref());
  inputField_.AddRange(10.0f, 650.0f, 0, 0, 1.0f, u"%.0f");
  triggerField_.BindWithUnit(10.0f, 460.0f, 0, uTriggerResult_.ref(), uTriggerUnit_.ref());
  triggerField_.AddRange(10.0f, 460.0f, 0, 0, 1.0f, u"%.0f");
  box_->Configure(10.0f, 460.0f, 1, 0, {});
  box_->AddRange(10.0f, 460.0f, 0, 0, 1.0f, u"%.0f");
  box_->AttachUnitText(uresUnit_.ref());
  box_->LinkStatusIcon(statusIcon_.ref());

  mode_ = 7;
  ready_ = false;
  for (int id : {kModeSetting, kVoltageLimitSetting, kTimeLimitSetting, kConnectionSetting}) settings_.Read(id);
  // Each setter updates both the page's field and the tab captions, so the loaded values pass
  // through them instead of being assigned directly. The button selection below relies on the
  // fields they set.
  SetMode(settings_.Value(kModeSetting));
  SetVoltageLimit(settings_.Value(kVoltageLimitSetting));
  SetTimeLimit(settings_.Value(kTimeLimitSetting));
  SetConnection(settings_.Value(kConnectionSetting));
  // A value outside the choices selects no button.
  connection4Wire_->SetIsChecked(connection_ == 0);
  connection2Wire_->SetIsChecked(connection_ == 1);
  modeLinear_->SetIsChecked(mode_ == 7);
  modeNonLinear_->SetIsChecked(mode_ == 8);
  voltage60_->SetIsChecked(voltageLimit_ == 0);
  voltage120_->SetIsChecked(voltageLimit_ == 1);
  time1s_->SetIsChecked(timeLimit_ == 0);
  time6s_->SetIsChecked(timeLimit_ == 1);
  inputField_.Clear();
  triggerField_.Clear();
  readyText_->SetVisibility(Visibility::Collapsed);
  SetTimeLimit(settings_.Value(kTimeLimitSetting));
  // Registered last, when the elements are bound and the parameters loaded, since StartRun uses
  // both.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

HResult UresTresUI::OnTabChecked(Element* sender, const EventArgs&) {
  PlayButtonSound();
  if (sender == measurementTab_.get()) {
    measurementPage_->SetVisibility(Visibility::Visible);
    // Opening the tab clears old results only until the first measurement begins. Board message
    // 603 sets the flag, and from then on the user can visit the parameter tabs and come back to
    // the result.
    if (!measuringStarted_) {
      ResetMeasurementResult(*box_);
      ClearFields();
    }
  } else if (sender == modeTab_.get()) {
    modePage_->SetVisibility(Visibility::Visible);
    // The buttons are set again from mode_, which may have changed since loading without a click,
    // for example through ReloadParameters or an auto step.
    modeLinear_->SetIsChecked(mode_ == 7);
    modeNonLinear_->SetIsChecked(mode_ == 8);
  } else if (sender == connectionTab_.get()) {
    connectionPage_->SetVisibility(Visibility::Visible);
  } else {
    limitTPage_->SetVisibility(Visibility::Visible);
  }
  return platform::S_OK;
}

HResult UresTresUI::OnTabUnchecked(Element* sender, const EventArgs&) {
  if (sender == measurementTab_.get()) {
    measurementPage_->SetVisibility(Visibility::Collapsed);
  } else if (sender == modeTab_.get()) {
    modePage_->SetVisibility(Visibility::Collapsed);
  } else if (sender == connectionTab_.get()) {
    connectionPage_->SetVisibility(Visibility::Collapsed);
  } else {
    limitTPage_->SetVisibility(Visibility::Collapsed);
    // Leaving this tab restores its caption from the stored time limit: 0 gives text 92, 1 gives
    // text 93, and anything else leaves it empty.
    if (sender == limitUTab_.get()) {
      const int index = settings_.Value(kTimeLimitSetting);
      limitUTab_->SetContent(index == 0 ? GetText(92) : index == 1 ? GetText(93) : u"");
    }
  }
  return platform::S_OK;
}

// Applies the clicked choice and then arms the board again. The setters must run before the start,
// because StartRun builds its start frame from mode_, connection_ and timeLimit_.
HResult UresTresUI::OnParameterClick(Element* sender, const EventArgs&) {
  PlayButtonSound();
  const bool connection = sender == connection2Wire_.get() || sender == connection4Wire_.get();
  if (sender == modeLinear_.get()) SetMode(7);
  if (sender == modeNonLinear_.get()) SetMode(8);
  if (sender == time1s_.get()) SetTimeLimit(0);
  if (sender == time6s_.get()) SetTimeLimit(1);
  if (sender == connection2Wire_.get()) SetConnection(1);
  if (sender == connection4Wire_.get()) SetConnection(0);
  // A change of mode or time limit clears the shown result. A change of connection leaves it on
  // the page until message 603 announces the next measurement.
  if (!connection) {
    ResetMeasurementResult(*box_);
    ClearFields();
  }
  instrument::StartMeasurement();  // arms the board with the new parameters
  return platform::S_OK;
}

HResult UresTresUI::OnCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

void UresTresUI::ClearFields() {
  uresField_.Clear();
  tresField_.Clear();
  inputField_.Clear();
  triggerField_.Clear();
}

// Also writes the setting, so every caller changes the stored mode, including an auto step being
// applied and a reload of the parameters.
void UresTresUI::SetMode(int mode) {
  mode_ = mode;
  settings_.SetAndWrite(kModeSetting, mode);
  SetModeButtonCaption(mode, modeTab_.ref());
}

// Unlike the other parameter setters, this one changes only the page's field and caption and
// writes nothing to settings_.
void UresTresUI::SetVoltageLimit(int index) {
  voltageLimit_ = index;
  limitUTab_->SetContent(index == 0 ? u"60 V" : index == 1 ? u"120 V" : u"");
}

// Sets the captions of both limit tabs, so it must run after SetVoltageLimit, as OnLoaded and
// ReloadParameters do. With voltage limit 0 and time limit 1, the tab first reads "60 V" and then
// ends with text 93.
void UresTresUI::SetTimeLimit(int index) {
  timeLimit_ = index;
  settings_.Set(kTimeLimitSetting, index);
  const std::u16string caption = index == 0 ? GetText(92) : index == 1 ? GetText(93) : u"";
  limitTTab_->SetContent(caption);
  limitUTab_->SetContent(caption);
  settings_.Write(kTimeLimitSetting);
}

// Value 1 is the internal connection: it alone shows the limit tab and the trigger voltage. Value
// 0 hides both and uses text 96. Any other value hides both too and leaves the caption empty, but
// is still stored.
void UresTresUI::SetConnection(int connection) {
  const bool internal = connection == 1;
  limitUTab_->SetVisibility(internal ? Visibility::Visible : Visibility::Collapsed);
  utrigGrid_->SetVisibility(internal ? Visibility::Visible : Visibility::Collapsed);
  connection_ = connection;
  connectionTab_->SetContent(internal ? GetText(95) : connection == 0 ? GetText(96) : u"");
  settings_.SetAndWrite(kConnectionSetting, connection);
}

void UresTresUI::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void UresTresUI::RefreshClock() { dateTime_->ShowNow(); }

void UresTresUI::OnPageEntered() {
  ResetMeasurementResult(*box_);
  // Must be set before EnableButtons, which returns at once while editing is off.
  stepEditable_ = true;
  EnableButtons();
}

void UresTresUI::ReloadParameters() {
  for (int id : {kModeSetting, kConnectionSetting, kVoltageLimitSetting, kTimeLimitSetting}) settings_.Read(id);
  SetMode(settings_.Value(kModeSetting));
  SetConnection(settings_.Value(kConnectionSetting));
  SetVoltageLimit(settings_.Value(kVoltageLimitSetting));
  SetTimeLimit(settings_.Value(kTimeLimitSetting));
  SelectMeasurementTab();
}

void UresTresUI::OnPageReturned() { uresUnit_->SetText(u"V"); }

void UresTresUI::ResetResultDisplay() {
  ResetMeasurementResult(*box_);
  ClearFields();
}

// The general texts go in first. The mode and connection captions depend on the current values, so
// they are built again afterwards in the new language; SetConnection also stores the unchanged
// connection again.
void UresTresUI::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  SetModeButtonCaption(mode_, modeTab_.ref());
  SetConnection(connection_);
}

void UresTresUI::OnShow() {
  unomLimit_->SetText(UresNominalCaption(Controls().PageSetting(kNominalVoltagePage, kNominalVoltageSetting)));
  // The unit stays blank until result codes 605 to 607 or OnPageReturned set it to "V".
  uresUnit_->SetText(u"");
  ResetMeasurementResult(*box_);
  SelectMeasurementTab();
  ClearFields();
  // In the auto modes showing the page does not arm the board. LoadAutoStep does that once the
  // step's parameters are applied, so the board is not started with the previous ones.
  if (!AutoEditMode && !AutoRunMode) instrument::StartMeasurement();
  readyText_->SetVisibility(Visibility::Collapsed);
  disconnectText_->SetVisibility(Visibility::Collapsed);
  statusIcon_->HideWaitAndDanger();
}

// Run control's start of the residual-voltage function: a continuous cycle,
// not a stoppable run.
bool UresTresUI::StartRun() {
  instrument::MeasurementRun& run = instrument::Run();
  // Restarts the count of input readings that OnBoardResult uses to decide that the board is no
  // longer ready.
  UresRun().pollCount = 0;
  instrument::SetStopAllowed(false);
  run.StartTimeTaken = false;
  // Arming is not yet measuring. The running flag and the permission to stop are set only when the
  // board sends message 603.
  run.MeasurementRunning = false;
  PrepareRun();
  readyText_->SetVisibility(Visibility::Collapsed);
  disconnectText_->SetVisibility(Visibility::Collapsed);
  // Polling stays off while the frames go out and resumes after the last pause. The order is stop,
  // nominal voltage, start, so the board is stopped before it gets new parameters.
  instrument::StopBoardPolling();
  platform::Sleep(kArmPauseMs);
  SupplyOk = false;
  Send(kUresStopFrame);
  platform::Sleep(kArmPauseMs);
  Send(UresNominalFrame(Controls().PageSetting(kNominalVoltagePage, kNominalVoltageSetting)));
  platform::Sleep(kArmPauseMs);
  const std::string_view start = UresStartFrame(mode_, connection_, timeLimit_);
  // With an empty start frame nothing is sent and polling still resumes, so the board stays
  // stopped after the stop frame above.
  if (!start.empty()) Send(start);
  platform::Sleep(kArmPauseMs);
  instrument::StartBoardPolling();
  return true;
}

bool UresTresUI::StopRun() {
  // Set before the deferral check, so a deferred stop also makes OnBoardResult watch for a board
  // that no longer reports ready.
  UresRun().restartPending = true;
  // Returns true when the stop is deferred, with nothing sent to the board yet, and false when the
  // run was stopped here.
  if (instrument::DeferStop()) return true;
  StopMeasurement();
  OnMeasurementEnded();
  ::SetIndicatorOn(1);
  return false;
}

void UresTresUI::PrepareRun() {
  ResultSaved = false;
  ready_ = false;
}

void UresTresUI::StopMeasurement() {
  Send(kUresStopFrame);
  instrument::StopBoardPolling();
}

void UresTresUI::OnMeasurementEnded() {
  // Cleared here directly because EnableButtons skips its own clearing when the step is not
  // editable.
  instrument::Run().MeasurementRunning = false;
  instrument::SetStopAllowed(false);
  readyText_->SetVisibility(Visibility::Collapsed);
  instrument::StopBoardPolling();
  EnableButtons();
  // With a result the icon follows the outcome, where 1 means passed and any other value shows as
  // not OK. Without one, the run ended early and the fields beside the box are emptied.
  if (box_->HasValue()) {
    if (box_->GetOutcome() == 1) {
      statusIcon_->ShowOk();
    } else {
      statusIcon_->ShowNotOk();
    }
    statusIcon_->SetVisibility(Visibility::Visible);
  } else {
    PlayButtonSound();
    uresField_.Clear();
    triggerField_.Clear();
    inputField_.Clear();
  }
  if (AutoRunMode) {
    // Undoes the unlocking by EnableButtons above, so the order matters: during an auto run the
    // tabs must stay locked.
    DisableTabs();
    ContinueAutoTest(10);
  }
}

void UresTresUI::EnableButtons() {
  // A step that is not editable keeps its tabs locked. The early return also leaves the running
  // flag and the stop permission as they are, so a caller that needs them cleared must do it
  // itself.
  if (!stepEditable_) return;
  for (const Ref<platform::ui::RadioButton>& tab :
       {connectionTab_.ref(), measurementTab_.ref(), modeTab_.ref(), limitUTab_.ref(), limitTTab_.ref()}) {
    tab->SetIsEnabled(true);
  }
  instrument::Run().MeasurementRunning = false;
  instrument::SetStopAllowed(false);
}

void UresTresUI::DisableTabs() {
  for (const Ref<platform::ui::RadioButton>& tab :
       {connectionTab_.ref(), measurementTab_.ref(), modeTab_.ref(), limitUTab_.ref(), limitTTab_.ref()}) {
    tab->SetIsEnabled(false);
  }
}

void UresTresUI::ShowResidualVoltage(float volts) {
  ResultSaved = false;
  box_->SetValue(volts, true);
}

void UresTresUI::ShowVerdict(bool pass) {
  statusIcon_->HideWaitAndDanger();
  if (pass) {
    box_->ShowPass();
    statusIcon_->ShowOk();
  } else {
    box_->ShowFail();
    statusIcon_->ShowNotOk();
  }
  statusIcon_->SetVisibility(Visibility::Visible);
  // The last polled readings are shown beside the verdict. OnBoardResult stops refreshing these
  // fields once the box has a value but goes on storing the readings.
  UresRunState& s = UresRun();
  if (connection_ == 1) triggerField_.SetValue(s.triggerValue, false);
  inputField_.SetValue(s.inputValue, false);
  if (pass) {
    PlayGoodResultSound();
  } else {
    PlayBadResultSound();
  }
  // An auto run ends here, and OnMeasurementEnded moves it on. Otherwise the board is armed at
  // once for the next cycle while this result stays on the page until message 603 clears it.
  if (AutoRunMode) {
    StopMeasurement();
    OnMeasurementEnded();
    StopMeasurement();
  } else {
    // Comes last because StartRun sleeps; anything placed after it would happen about 400 ms late.
    StartRun();  // the next cycle
  }
}

// Read answers, while running or not.
void UresTresUI::OnBoardResult(instrument::BoardMessage message) {
  // Handles only messages with the letter R. The codes overlap with those in OnBoardMessage but
  // mean something else: 602 is a pass verdict here and a warning there.
  if (message.Letter() != 'R') return;
  UresRunState& s = UresRun();
  // A message without a number is no reading: its fields keep what they had.
  const std::optional<float> reading = message.GetFloatValue();
  // The 0 only fills in for a missing number, so each case that uses v checks reading first.
  const float v = reading.value_or(0.0f);
  switch (message.GetCode()) {
    case 600:
      if (s.restartPending) {
        // Each 600 counts as one poll. Starting from 0, four of them raise the count to 4, and the
        // fifth, if the page is still not ready, sends the "not ready" message and ends the
        // waiting. While ready_ is true the count just goes on rising.
        if (!ready_ && s.pollCount > 3) {
          // The board no longer reports ready after a stop request: the page
          // takes it as "not ready" and the restart is over.
          s.pollCount = 0;
          instrument::BoardMessage notReady;
          notReady.SetCode(601);
          OnBoardMessage(notReady);
          s.restartPending = false;
        } else {
          ++s.pollCount;
        }
      }
      // Checked after the counting above, so a message without a number still counts as a poll.
      if (!reading) break;
      // The field follows live readings only while no result is shown; the stored value is updated
      // either way.
      if (!box_->HasValue()) inputField_.SetValue(v, false);
      s.inputValue = v;
      break;
    case 601:
      if (!reading) break;
      if (connection_ == 1 && !box_->HasValue()) triggerField_.SetValue(v, false);
      s.triggerValue = v;
      break;
    case 602:
      ShowVerdict(true);
      break;
    case 603:
      ShowVerdict(false);
      break;
    case 604:
      if (reading) ShowResidualVoltage(v);
      break;
    case 605:
    case 606:
    case 607:
      uresUnit_->SetText(u"V");
      EnableButtons();
      break;
    default:
      break;
  }
}

void UresTresUI::OnBoardMessage(const instrument::BoardMessage& message) {
  const int code = message.GetCode();
  // Ready and not-ready changes leave the user on the parameter tab they have open. Every other
  // code, even one not handled below, brings the measurement tab forward.
  if (code != 600 && code != 601) SelectMeasurementTab();
  switch (code) {
    case 600:
      readyText_->SetText(GetText(208));
      readyText_->SetVisibility(Visibility::Visible);
      disconnectText_->SetVisibility(Visibility::Visible);
      // Stops OnBoardResult from declaring the board not ready while a restart is pending.
      ready_ = true;
      break;
    case 601:
      ready_ = false;
      readyText_->SetVisibility(Visibility::Collapsed);
      disconnectText_->SetVisibility(Visibility::Collapsed);
      break;
    case 602:
    case 604:
      if (Ref<WarningMessage> w = WarningOverlay()) {
        w->HideOkButton();
        w->SetText(GetText(code == 602 ? 233 : 234));
        w->ShowWarningHeader();
        // The warning's settings are made before it becomes visible. MessageShown is set whether
        // or not the overlay exists, and the results are cleared in both cases.
        w->StartAfterOk = WarningMessage::kStartMeasurementAfterOk;
        w->SetVisibility(Visibility::Visible);
        MessageShown = true;
        w->StartAutoHide();
      } else {
        MessageShown = true;
      }
      ResetMeasurementResult(*box_);
      triggerField_.Clear();
      inputField_.Clear();
      statusIcon_->HideWaitAndDanger();
      EnableButtons();
      break;
    // The measurement has begun. This clears the result kept from the previous cycle, locks the
    // tabs and allows a stop; ShowVerdict or OnMeasurementEnded closes this state.
    case 603:
      measuringStarted_ = true;
      uresUnit_->SetText(u"");
      instrument::StopBoardPolling();
      ResetMeasurementResult(*box_);
      readyText_->SetVisibility(Visibility::Collapsed);
      disconnectText_->SetVisibility(Visibility::Collapsed);
      statusIcon_->ShowPleaseWait();
      DisableTabs();
      instrument::Run().MeasurementRunning = true;
      instrument::SetStopAllowed(true);
      break;
    default:
      break;
  }
}

// Each press goes back one level: the first clears a shown result, the next returns to the
// measurement tab, and only then does EXIT leave the auto modes or the page.
bool UresTresUI::OnExitKey() {
  if (box_->HasValue()) {
    ResetMeasurementResult(*box_);
    triggerField_.Clear();
    inputField_.Clear();
    return true;
  }
  if (!measurementTab_->IsChecked()) {
    SelectMeasurementTab();
    return true;
  }
  // Editing must be turned on first, otherwise EnableButtons would return without unlocking the
  // tabs after a locked step.
  const auto reenable = [this] {
    stepEditable_ = true;
    EnableButtons();
  };
  // In a run EXIT wraps the page's stop in its run routines.
  if (AutoRunMode) {
    LeaveAutoRunOnExit({autoComplete_, autoLabel_, reenable, [this] {
                          StartRun();
                          StopMeasurement();
                          StopRun();
                        }});
    return true;
  }
  return LeaveAutoModesOnExit({autoComplete_, autoLabel_, reenable, [this] { StopMeasurement(); }}, creatingStep_);
}

// Returns false when there is no result. The values and texts are taken from the page as
// displayed, so the captions are saved in the language currently shown.
bool UresTresUI::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  UresValues v;
  v.result = box_->GetDisplayedValue();
  v.ures = uresField_.GetDisplayedValue();
  v.tres = tresField_.GetDisplayedValue();
  v.mode = mode_;
  v.limitU = static_cast<float>(voltageLimit_.load());
  v.limitT = static_cast<float>(timeLimit_.load());
  v.connection = connection_;
  v.resultText = box_->GetResultText();
  v.uresText = uresField_.GetValueText();
  v.tresText = tresField_.GetValueText();
  v.modeText = modeTab_->Content();
  v.limitUText = limitUTab_->Content();
  v.connectionText = connectionTab_->Content();
  v.triggerText = triggerField_.GetValueText();
  v.trigger = triggerField_.GetDisplayedValue();
  v.inputText = inputField_.GetValueText();
  v.input = inputField_.GetDisplayedValue();
  v.verdict = box_->GetOutcome();
  v.unitText = uresUnit_->Text();
  auto record = std::make_unique<URESResults>(v, customer);
  // Must come before the record is moved into the save thread, because the pointer is empty
  // afterwards.
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), kUresType);
}

void UresTresUI::BeginAutoStepCreation() {
  creatingStep_ = true;
  ShowAutoStepCreation(AutoSteps(), kPageId);
  ResetMeasurementResult(*box_);
  uresField_.Clear();
  tresField_.Clear();
}

// If the step holds no readable parameters, the page keeps its current ones. Otherwise the setters
// also overwrite the stored settings. The voltage limit is not part of a step.
void UresTresUI::ApplyAutoStepParams(const AutoStep& step) {
  UresStepParams params;
  if (!step.ReadParams(params)) return;
  SetMode(params.mode);
  SetConnection(params.connection);
  SetTimeLimit(params.timeLimit);
}

void UresTresUI::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  // Set before the step is shown, because EnableButtons consults it to decide whether the tabs may
  // be unlocked.
  stepEditable_ = editable;
  autoStep_.Keep(step);
  creatingStep_ = false;
  // Without a step the page keeps its current parameters. With one they must be in place before
  // StartMeasurement below, since the start frame is built from them.
  if (step) ApplyAutoStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps(), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableTabs(); });
  SelectMeasurementTab();
  instrument::StartMeasurement();
}

void UresTresUI::CompleteAutoStep() {
  FinishAutoStep(AutoSteps(), creatingStep_, [this] {
    // The step is taken out of its holder, and if there is none, nothing is written. The
    // parameters are read at this moment, so the step gets the choices made up to completion.
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

std::optional<AutoStepParams> UresTresUI::CurrentStepParams() {
  UresStepParams params;
  params.mode = settings_.Value(kModeSetting);
  params.connection = settings_.Value(kConnectionSetting);
  params.timeLimit = GetTimeLimit();
  return params;
}

void UresTresUI::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  ApplyAutoStepParams(step);
  PageReloadFlags[kPageId] = 1;
  ShowAutoRowResult(row, [&row](int state) { DressAutoRowResult(row, state); });
  // The tabs' captions and values go in as arguments, never as formats.
  const auto pair = [](const Ref<platform::ui::RadioButton>& tab) { return tab->Text() + u":" + tab->Content(); };
  std::u16string text = pair(connectionTab_.ref()) + u", " + pair(modeTab_.ref());
  // The time limit is added only when the connection is not 0, matching SetConnection, which shows
  // the limit tab for the internal connection. With connection 1 the row lists connection, mode
  // and time limit; with 0 only the first two.
  if (settings_.Value(kConnectionSetting) != 0) text += u", " + pair(limitTTab_.ref());
  SetAutoRowParameters(row, text);
}

// The callbacks capture this page, so the returned value must not outlive it. The callers here
// build a new one for each helper call.
AutoStepPage UresTresUI::AutoSteps() {
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, [this] { StopMeasurement(); }};
}

}  // namespace supply

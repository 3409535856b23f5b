// The leakage current page: clamp mode (three ranges, as the clamp page) or
// socket mode (polarity, mains voltage), the socket question before a run,
// the board's warnings and the record.
#include <climits>
#include <string_view>

#include "controls/page_helpers.h"
#include "controls/tab_wiring.h"
#include "instrument/run_control.h"
#include "measure/supply/clamp_rules.h"
#include "measure/supply/leak_results.h"
#include "measure/supply/leak_step_params.h"
#include "measure/supply/supply_pages.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/auto_step_page.h"
#include "shell/board_link.h"
#include "shell/date_time.h"
#include "shell/hard_keys.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "shell/pe_alarm.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "store/language.h"
#include "store/program_state.h"
#include "measure/supply/leak_function.h"

namespace supply {

using platform::HResult;
using platform::ui::ShowElement;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

// One hour; PrepareRun starts this timeout in both modes.
constexpr int kLeakTimeoutS = 3600;
constexpr std::string_view kSocketStopFrame = ">01E800::240\r\n";
// Waited before each of the three stop frames, so stopping a socket run blocks the caller for at
// least 450 ms.
constexpr std::uint32_t kSocketStopPauseMs = 150;
// The LIMIT tab's slots in the tab row: bottom-aligned, 4 px above the
// screen's edge puts its 52 px on the row's top (216) with the other tabs;
// in socket mode it takes the hidden Range tab's slot, clear of POLARITY.
constexpr platform::ui::Thickness kLimitTabClampSlot{288, 0, 0, 4};
constexpr platform::ui::Thickness kLimitTabSocketSlot{192, 0, 0, 4};

void Send(std::string_view frame) { ::BoardLink().SendText(frame); }

// While the leakage page is shown in socket mode its limits are kept in mA
// and read in A, with 50 as a step boundary.
class LeakLimitPolicy : public SetLimitPolicy {
 public:
  // SocketLimitValue asks this same question to learn whether GetValue handed out A or mA, so a
  // change of the condition changes the unit seen there too.
  bool FiftyBoundary() override {
    return Controls().CurrentPageId() == kLeakagePage && Controls().PageMode(kLeakagePage) == LeakCurrent::kSocketMode;
  }
};

// The shared_ptr is allocated once and never deleted, so the policy stays alive through program
// exit. All four limit controls of the page share this one object.
std::shared_ptr<SetLimitPolicy> LeakLimits() {
  static auto* policy = new std::shared_ptr<SetLimitPolicy>(std::make_shared<LeakLimitPolicy>());
  return *policy;
}

// While the leakage page is shown in socket mode a rounded result keeps the
// range of the measured current.
class LeakBoxPolicy : public ResultBoxPolicy {
 public:
  bool LooksUpRoundedValue() override {
    return !(Controls().CurrentPageId() == kLeakagePage &&
             Controls().PageMode(kLeakagePage) == LeakCurrent::kSocketMode);
  }
};

// The presets are in the unit their control keeps: mA for the low clamp control, A for the middle
// and high ones, mA for the socket control.
struct LimitMenu {
  int menuId;
  float presets[4];
};
// On this page the three clamp controls and the socket control keep their
// own StandardLimits menus.
constexpr LimitMenu kClampMenus[] = {{10041, {3.5f, 10.0f, 100.0f, 1000.0f}},
                                     {10042, {6.0f, 16.0f, 50.0f, 100.0f}},
                                     {10043, {6.0f, 160.0f, 500.0f, 1000.0f}}};
// In mA although the upper values are shown in A: 1000 stands for 1 A and 10000 for 10 A.
constexpr LimitMenu kSocketMenu{10044, {3.5f, 10.0f, 1000.0f, 10000.0f}};

}  // namespace

// Only 0 selects the first frame; every other value, not just 1, selects the second.
std::string_view GetLeakStartMessage(int polarity) {
  return polarity == 0 ? ">01S803::001\r\n" : ">01S801::255\r\n";
}

// The names must match the page layout letter for letter, including the spellings PolairtyTab and
// ModeSocker, which the text table in leak_function.cc uses as well. Correcting one place alone
// would break the lookup.
HResult LeakCurrent::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(measurementTab_, u"Measurement")
      .Required(modeTab_, u"Mode")
      .Required(rangeTab_, u"Range")
      .Required(limitTab_, u"Limit")
      .Required(polarityTab_, u"PolairtyTab")
      .Required(measurementPage_, u"MeasurementPage")
      .Required(modePage_, u"MODEPage")
      .Required(rangePage_, u"RangePage")
      .Required(limitPage_, u"LimitPage")
      .Required(polPage_, u"POLPage")
      .Required(modeClamp_, u"ModeClamp")
      .Required(modeSocket_, u"ModeSocker")
      .Required(rangeLow_, u"RangeLow")
      .Required(rangeMiddle_, u"RangeMiddle")
      .Required(rangeHigh_, u"RangeHigh")
      .Required(polPos_, u"POLPOS")
      .Required(polNeg_, u"POLNEG")
      .Required(leakLimit_, u"LeakLimit")
      .Required(limitLow_, u"IClampLimitLow")
      .Required(limitMiddle_, u"IClampLimitMiddle")
      .Required(limitHigh_, u"IClampLimitHigh")
      .Required(functionName_, u"FunctionName")
      .Required(unitBox_, u"IClampUnitBox")
      .Required(box_, u"rezultat")
      .Required(dateTime_, u"DateTime")
      .Required(progress_, u"progressBar")
      .Required(timerBox_, u"TimerBox")
      .Required(statusIcon_, u"statusicon")
      .Required(socketResults_, u"Socketresults")
      .Required(voltageText_, u"Voltage")
      .Required(voltageUnit_, u"Voltageunit")
      .Required(voltageUnit1_, u"Voltageunit1")
      .Required(autoLabel_, u"MeasurementAUTOLabel")
      .Required(autoComplete_, u"AUTOComplete");
  return bind.Result();
}

// Sets the page up in dependent steps: bind the elements, wire the handlers, read the settings,
// configure the limits and the box, then apply range, mode and polarity. The later steps use
// element pointers and settings without testing them, so the order matters.
HResult LeakCurrent::OnLoaded() {
  // While this is false EnableButtons does nothing; OnPageEntered or LoadAutoStep decides it
  // later.
  parametersEditable_ = false;
  const HResult result = BindElements();
  // The elements may be unbound here, and the code below dereferences them without a test.
  if (platform::Failed(result)) return result;
  // One pair of handlers serves every tab, one handler every choice.
  const auto checked = &LeakCurrent::OnTabChecked;
  const auto unchecked = &LeakCurrent::OnTabUnchecked;
  WireTabs(this, {
                     {measurementTab_, checked, unchecked},
                     {modeTab_, checked, unchecked},
                     {rangeTab_, checked, unchecked},
                     {limitTab_, checked, unchecked},
                     {polarityTab_, checked, unchecked},
                 });
  const auto choice = &LeakCurrent::OnChoiceClick;
  WireClicks(this, {
                       {modeClamp_, choice},
                       {modeSocket_, choice},
                       {rangeLow_, choice},
                       {rangeMiddle_, choice},
                       {rangeHigh_, choice},
                       {polPos_, choice},
                       {polNeg_, choice},
                       {autoComplete_, &LeakCurrent::OnCompleteClick},
                   });
  // GetRange, GetMode and GetPolarity are used from here on, so the settings have to be read
  // first.
  ReadSettings();

  for (const Ref<SetLimit>& c : {leakLimit_.ref(), limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref()}) {
    c->SetPolicy(LeakLimits());
  }
  box_->SetPolicy(std::make_shared<LeakBoxPolicy>());
  // Passes the LIMIT tab as the value button of the three clamp limits and leaves the box on range
  // 0; leakLimit_ gets the same tab below.
  SetUpClampLimits(box_.ref(), limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref(), limitTab_.ref());
  box_->AttachUnitText(unitBox_.ref());
  // The socket limit is kept in mA from 0.25 to 10000. From 50 up it is shown in A through the
  // factor 1000, with steps in mA: 500 reads 0.50 A and moves by 10 mA, 2000 reads 2.0 A and moves
  // by 100 mA.
  leakLimit_->Configure(0.25f, 10000.0f, 1, 0.01f, 5, limitTab_.ref());
  leakLimit_->AddRange(0.25f, 49.9999f, 2, 5, 1.0f, 0.01f);
  leakLimit_->AddRange(50.0f, 999.0f, 2, 3, 1000.0f, 10.0f);
  leakLimit_->AddRange(999.001f, 10000.0f, 1, 3, 1000.0f, 100.0f);
  leakLimit_->AddStepAcceleration(1, 0);
  leakLimit_->AddStepAcceleration(10, 30);
  leakLimit_->AddThreadSpeed(0, INT_MAX, 150);
  const Ref<SetLimit> clamps[] = {limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref()};
  // The index is the range number, so kClampMenus must keep the order low, middle, high. The
  // preset values are shown again because SetUpClampLimits showed them before these defaults were
  // set.
  for (int i = 0; i < 3; ++i) {
    clamps[i]->SetMenuId(kClampMenus[i].menuId);
    const float* p = kClampMenus[i].presets;
    clamps[i]->SetDefaultPresets(p[0], p[1], p[2], p[3]);
    clamps[i]->ShowPresetValues();
  }
  leakLimit_->SetMenuId(kSocketMenu.menuId);
  leakLimit_->SetDefaultPresets(kSocketMenu.presets[0], kSocketMenu.presets[1], kSocketMenu.presets[2],
                                kSocketMenu.presets[3]);
  leakLimit_->ShowPresetValues();

  SetRange(GetRange());
  ShowUnit();
  box_->SetLimitControl(ClampLimitOf(GetRange()));
  // The mains voltage display covers 195 to 253 V and shows whole volts.
  voltage_.BindWithUnit(195.0f, 253.0f, 0, voltageText_.ref(), voltageUnit_.ref());
  voltage_.AddRange(195.0f, 253.0f, 0, 0, 1.0f, u"%.0f");
  SetMode(GetMode());
  SetPolarity(GetPolarity());
  box_->LinkStatusIcon(statusIcon_.ref());
  // All four limits write to the one LIMIT tab, so after this loop it does not yet show the limit
  // in use. In clamp mode the SetMode below hides the others again and refreshes the limit of the
  // chosen range.
  for (const Ref<SetLimit>& c : {leakLimit_.ref(), limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref()}) {
    c->SetVisibility(Visibility::Visible);
    c->ReselectSavedPreset();
    c->Refresh();
    c->LoadSelectedPreset();
  }
  SetMode(GetMode());
  SetRange(GetRange());
  // Comes last, so a page whose elements failed to bind is never registered for runs.
  RegisterMeasurementRun(kPageId, *this);
  return result;
}

void LeakCurrent::ReadSettings() {
  settings_.Read(kModeSetting);
  settings_.Read(kRangeSetting);
  settings_.Read(kPolaritySetting);
}

// An unlisted range gives an empty reference. Callers that pass the stored or a step's range must
// test it; the loops over 0 to 2 need not.
Ref<SetLimit> LeakCurrent::ClampLimitOf(int range) const {
  switch (range) {
    case 0: return limitLow_.ref();
    case 1: return limitMiddle_.ref();
    case 2: return limitHigh_.ref();
    default: return {};
  }
}

// The sender picks the page to show, and a sender that is none of the first four tabs counts as
// the polarity tab. A further tab needs its own branch before the else.
HResult LeakCurrent::OnTabChecked(Element* sender, const EventArgs&) {
  PlayButtonSound();
  if (sender == measurementTab_.get()) {
    measurementPage_->SetVisibility(Visibility::Visible);
    // Results are cleared both on entering and on leaving the measurement tab, so an old reading
    // is not shown under changed parameters.
    ResetResults();
  } else if (sender == modeTab_.get()) {
    modePage_->SetVisibility(Visibility::Visible);
  } else if (sender == rangeTab_.get()) {
    rangePage_->SetVisibility(Visibility::Visible);
  } else if (sender == limitTab_.get()) {
    limitPage_->SetVisibility(Visibility::Visible);
  } else {
    polPage_->SetVisibility(Visibility::Visible);
    polPos_->SetIsChecked(GetPolarity() == 0);
    polNeg_->SetIsChecked(GetPolarity() == 1);
  }
  return platform::S_OK;
}

// Mirrors OnTabChecked branch for branch. It plays no sound, as the tab being checked already
// does.
HResult LeakCurrent::OnTabUnchecked(Element* sender, const EventArgs&) {
  if (sender == measurementTab_.get()) {
    ResetResults();
    measurementPage_->SetVisibility(Visibility::Collapsed);
  } else if (sender == modeTab_.get()) {
    modePage_->SetVisibility(Visibility::Collapsed);
  } else if (sender == rangeTab_.get()) {
    rangePage_->SetVisibility(Visibility::Collapsed);
  } else if (sender == limitTab_.get()) {
    limitPage_->SetVisibility(Visibility::Collapsed);
  } else {
    polPage_->SetVisibility(Visibility::Collapsed);
  }
  return platform::S_OK;
}

// Each choice button is compared with the sender, so one click leads to one setter, which stores
// the setting and updates the checks itself.
HResult LeakCurrent::OnChoiceClick(Element* sender, const EventArgs&) {
  PlayButtonSound();
  if (sender == modeClamp_.get()) SetMode(kClampMode);
  if (sender == modeSocket_.get()) SetMode(kSocketMode);
  if (sender == rangeLow_.get()) SetRange(0);
  if (sender == rangeMiddle_.get()) SetRange(1);
  if (sender == rangeHigh_.get()) SetRange(2);
  if (sender == polPos_.get()) SetPolarity(0);
  if (sender == polNeg_.get()) SetPolarity(1);
  return platform::S_OK;
}

HResult LeakCurrent::OnCompleteClick(Element*, const EventArgs&) {
  CompleteAutoStep();
  return platform::S_OK;
}

// Works on the clamp side whatever the mode: it hides the socket limit and sets the box and unit
// for a clamp range. OnShow therefore calls SetMode after it, which puts the socket set-up back
// when that mode is chosen.
void LeakCurrent::SetRange(int range) {
  settings_.SetAndWrite(kRangeSetting, range);  // nothing is written in the auto-test modes
  leakLimit_->SetVisibility(Visibility::Collapsed);
  // Gives the box a valid set-up first. For an unlisted range the block below is skipped and the
  // box stays on range 0 with the low limit.
  ConfigureClampBox(*box_, 0, limitLow_.ref());
  for (int r = 0; r < 3; ++r) ClampLimitOf(r)->SetVisibility(Visibility::Collapsed);
  rangeLow_->SetIsChecked(range == 0);
  rangeMiddle_->SetIsChecked(range == 1);
  rangeHigh_->SetIsChecked(range == 2);
  // Empty for an unlisted range; then no limit is shown and only the unit and caption below still
  // change.
  if (Ref<SetLimit> limit = ClampLimitOf(range)) {
    limit->SetVisibility(Visibility::Visible);
    limit->ReselectSavedPreset();
    // The LIMIT tab is the value button of all four limits: it shows the
    // limit that judges the run, and the save reads its text from there.
    if (GetMode() != kSocketMode) limit->Refresh();
    ConfigureClampBox(*box_, range, limit);
  }
  unitBox_->SetText(ClampUnit(range));
  SetClampRangeCaption(range, rangeTab_.ref());
}

// Switches the page between its two layouts. A mode that is neither clamp nor socket changes only
// the stored setting, the mode caption and the unit.
void LeakCurrent::SetMode(int mode) {
  // The setting has to be stored first, because SetRange and ShowUnit below read it back through
  // GetMode. With the old mode still in place SetRange would refresh the wrong limit, or none, on
  // the LIMIT tab.
  settings_.SetAndWrite(kModeSetting, mode);
  if (mode == kClampMode) {
    voltageUnit1_->SetVisibility(Visibility::Collapsed);
    modeClamp_->SetIsChecked(true);
    rangeTab_->SetVisibility(Visibility::Visible);
    // Restores everything the socket layout changed in the box: its bounds, display ranges, limit
    // control and unit.
    SetRange(GetRange());
    socketResults_->SetVisibility(Visibility::Collapsed);
    polarityTab_->SetVisibility(Visibility::Collapsed);
    limitTab_->SetMargin(kLimitTabClampSlot);
  } else if (mode == kSocketMode) {
    voltageUnit1_->SetVisibility(Visibility::Visible);
    modeSocket_->SetIsChecked(true);
    rangeTab_->SetVisibility(Visibility::Collapsed);
    // Hides the clamp limits, which share the limit page with the socket limit shown below.
    for (int r = 0; r < 3; ++r) ClampLimitOf(r)->SetVisibility(Visibility::Collapsed);
    socketResults_->SetVisibility(Visibility::Visible);
    polarityTab_->SetVisibility(Visibility::Visible);
    unitBox_->SetText(u"mA");
    // Socket currents: mA up to 50 mA, A above. Each range reaches up to
    // where the next begins: with upper bounds exclusive, a reading of
    // exactly 20 mA or 50 mA fell between two ranges into the last one, read
    // "0.0 A" and was judged in amperes against a limit in milliamperes.
    box_->Configure(0.25f, 10000.0f, 2, 5, leakLimit_.ref());
    // Readings arrive in A and the scale 0.001 turns them into mA: 0.0123 shows as 12.30 and 0.05
    // as 50.00 in the next row. From there on the scale is 1 and the value stays in A, so 0.2
    // shows as 0.20 and 2.5 as 2.5.
    box_->AddRange(0.00025f, 0.0200001f, 2, 5, 0.001f, u"%.2f");
    box_->AddRange(0.0200001f, 0.0500001f, 2, 5, 0.001f, u"%.2f");
    box_->AddRange(0.0500001f, 1.0000001f, 2, 3, 1.0f, u"%.2f");
    box_->AddRange(1.0000001f, 10.0f, 1, 3, 1.0f, u"%.1f");
    box_->AttachUnitText(unitBox_.ref());
    leakLimit_->SetVisibility(Visibility::Visible);
    leakLimit_->ReselectSavedPreset();
    // Puts the socket limit's text on the LIMIT tab in place of the clamp limit that was there.
    leakLimit_->Refresh();
    limitTab_->SetMargin(kLimitTabSocketSlot);
  }
  SetModeButtonCaption(mode, modeTab_.ref());
  ShowUnit();
}

// 0 is positive and 1 negative; another value leaves both buttons unchecked.
void LeakCurrent::SetPolarity(int polarity) {
  settings_.SetAndWrite(kPolaritySetting, polarity);
  polPos_->SetIsChecked(polarity == 0);
  polNeg_->SetIsChecked(polarity == 1);
  SetOnOffCaption(polarity, polarityTab_.ref());
  // On the reduced variant the tab keeps showing why it is withdrawn.
  if (reducedVariant_) ShowPhaseToPhaseVariant();
}

void LeakCurrent::ShowUnit() {
  unitBox_->SetText(GetMode() == kSocketMode ? u"mA" : ClampUnit(GetRange()));
}

// The flag is kept because later calls need it: SetPolarity repeats the caption, EnableButtons
// leaves the tab disabled and SaveResult stores it with the record.
void LeakCurrent::OnBoardVariant(bool reduced, bool) {
  reducedVariant_ = reduced;
  if (reduced) ShowPhaseToPhaseVariant();
}

void LeakCurrent::ShowPhaseToPhaseVariant() {
  polarityTab_->SetIsEnabled(false);
  polarityTab_->SetContent(u"P-P");
}

void LeakCurrent::SelectMeasurementTab() { measurementTab_->SetIsChecked(true); }

void LeakCurrent::ResetResults() {
  ResetMeasurementResult(*box_);
  voltage_.Clear();
}

// Does nothing while the parameters are locked, so EndRun can call it without opening the tabs of
// a step loaded as not editable.
void LeakCurrent::EnableButtons() {
  if (!parametersEditable_) return;
  for (const Ref<platform::ui::RadioButton>& tab :
       {measurementTab_.ref(), modeTab_.ref(), rangeTab_.ref(), limitTab_.ref()}) {
    tab->SetIsEnabled(true);
  }
  // The reduced variant keeps the polarity withdrawn.
  if (!reducedVariant_) polarityTab_->SetIsEnabled(true);
}

void LeakCurrent::DisableButtons() {
  for (const Ref<platform::ui::RadioButton>& tab :
       {measurementTab_.ref(), modeTab_.ref(), rangeTab_.ref(), limitTab_.ref(), polarityTab_.ref()}) {
    tab->SetIsEnabled(false);
  }
}

// parametersEditable_ must be true before EnableButtons, which otherwise returns at once and
// leaves the tabs disabled.
void LeakCurrent::OnPageEntered() {
  ResetResults();
  parametersEditable_ = true;
  EnableButtons();
}

// The page texts include the tabs for mode, range, limit and polarity, so applying them replaces
// the captions that show current choices. SetPolarity and SetMode write those back; in clamp mode
// SetMode does the range and its limit through SetRange.
void LeakCurrent::ApplyPageLanguage() {
  ApplyPageTexts(kPageId, *this);
  SetPolarity(GetPolarity());
  SetMode(GetMode());
}

// Brings the page in line with settings that may have changed since it was last shown. SetMode
// comes after SetRange and the limit refresh, since both act on the clamp side and socket mode has
// to replace their result.
void LeakCurrent::OnShow() {
  ReadSettings();
  SetRange(GetRange());
  ShowUnit();
  for (const Ref<SetLimit>& c : {leakLimit_.ref(), limitLow_.ref(), limitMiddle_.ref(), limitHigh_.ref()}) c->Reload();
  if (Ref<SetLimit> limit = ClampLimitOf(GetRange())) {
    box_->SetLimitControl(limit);
    limit->Refresh();
  }
  SetMode(GetMode());
  SetPolarity(GetPolarity());
}

// Clamp mode starts at once, while socket mode only opens the question and sends its start frame
// from OnYes. The return value is true in both cases, so it does not tell whether the board has
// started.
bool LeakCurrent::StartRun() {
  const int mode = GetMode();
  if (mode == kClampMode) {
    PrepareRun();
    // Sent after PrepareRun, so the box is already cleared when the first reading of the new run
    // arrives. An unlisted range sends nothing.
    if (const ClampRange* row = ClampRangeRow(GetRange())) Send(row->startFrame);
  } else if (mode == kSocketMode) {
    AskSocketStart();
  }
  return true;
}

// Opens the question and locks the tabs without starting anything on the board. MessageShown stays
// set until an answer: PrepareRun clears it for yes, EndRun for no.
void LeakCurrent::AskSocketStart() {
  PlayButtonSound();
  YesNoQuestion q;
  // Each text is copied out before the next GetText reuses the buffer: two
  // calls in one expression are read in an unspecified order.
  q.text = GetText(239);
  q.text += u" ";
  q.text += GetText(240);
  q.yes = Delegate::Bind(this, &LeakCurrent::OnYes);
  q.no = Delegate::Bind(this, &LeakCurrent::OnNo);
  AskYesNo(q);
  ResetMeasurementResult(*box_);
  DisableButtons();
  voltage_.Clear();
  // Clears what an earlier run may have left: no measurement is under way while the question is
  // open.
  instrument::Run().MeasurementRunning = false;
  instrument::Run().StopRequested = false;
  MessageShown = true;
}

HResult LeakCurrent::OnYes(Element*, const EventArgs&) {
  PrepareRun();
  return platform::S_OK;
}

// Passing true keeps a refused start from moving an auto run on to its next step. The box was
// cleared when the question opened, so EndRun finds no value and shows no verdict.
HResult LeakCurrent::OnNo(Element*, const EventArgs&) {
  EndRun(true);
  return platform::S_OK;
}

// Does the preparation both modes share, then returns early for clamp mode, where StartRun sends
// the frame. For socket mode it goes on to arm the stop, close the question and send the start
// frame itself.
void LeakCurrent::PrepareRun() {
  instrument::StartTimeoutTimer(kLeakTimeoutS);
  MessageShown = false;
  ResetMeasurementResult(*box_);
  ::SetIndicatorOff(1);
  PlayButtonSound();
  DisableButtons();
  statusIcon_->ShowPleaseWait();
  SelectMeasurementTab();
  if (GetMode() == kClampMode) return;
  // Mains through the unit under test: the first STOP ends the run.
  instrument::Run().MeasurementRunning = true;
  instrument::SetStopAllowed(true);
  instrument::Run().StopRequested = true;
  ShowElement(GetPage(kYesNoMessagePage), false);
  ResetMeasurementResult(*box_);
  DisableButtons();
  StartMeasurementPageTimer();
  ::SetIndicatorOff(1);
  // The last step on purpose: the stop is armed and the display cleared before mains is switched.
  Send(GetLeakStartMessage(GetPolarity()));
}

// True means the stop was put off and nothing has been done yet; false means the run has been
// ended and the board told to stop.
bool LeakCurrent::StopRun() {
  if (instrument::DeferStop()) return true;
  // Updates the page before StopMeasurement, which in socket mode takes at least 450 ms.
  EndRun(false);
  instrument::StopBoardPolling();
  ::SetIndicatorOn(1);
  StopMeasurement();
  return false;
}

// Clamp mode needs one frame; any other mode sends the socket stop three times, with a pause
// before each, the first included.
void LeakCurrent::StopMeasurement() {
  if (GetMode() == kClampMode) {
    Send(kClampStopFrame);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    platform::Sleep(kSocketStopPauseMs);
    Send(kSocketStopFrame);
  }
}

// Closes the run on the page only; the stop frames are StopMeasurement's part. The verdict comes
// from the box: outcome 1 shows OK, any other outcome not OK, and an empty box only gives the
// button sound.
void LeakCurrent::EndRun(bool asNoHandler) {
  MessageShown = false;
  statusIcon_->HideWaitAndDanger();
  ShowElement(GetPage(kYesNoMessagePage), false);
  ShowElement(GetPage(kWarningMessagePage), false);
  EnableButtons();
  instrument::Run().MeasurementRunning = false;
  if (box_->HasValue()) {
    if (box_->GetOutcome() == 1) {
      statusIcon_->ShowOk();
    } else {
      statusIcon_->ShowNotOk();
    }
  } else {
    PlayButtonSound();
  }
  // In an auto run the tabs just enabled are locked again before the next step follows. The answer
  // no is left out, as nothing was measured.
  if (AutoRunMode && !asNoHandler) {
    DisableButtons();
    ContinueAutoTest(10);
  }
}

// Only messages with the letter R carry readings. Code 803 feeds the mains voltage, 805 and 900
// the current result, and other codes are ignored.
void LeakCurrent::OnBoardResult(instrument::BoardMessage message) {
  if (message.Letter() != 'R') return;
  // A message without a number is no reading: it shows, judges and keeps nothing.
  const std::optional<float> value = message.GetFloatValue();
  if (!value) return;
  switch (message.GetCode()) {
    case 803:
      voltage_.SetValue(*value, false);
      break;
    case 805:
    case 900:
      OnResultValue(*value);
      break;
    default:
      break;
  }
}

// Only clamp range 0 is scaled here: 0.0123 A becomes 12.3 mA for its box. Socket readings stay in
// A because the display ranges set in SetMode do that conversion; scaling them here as well would
// make them 1000 times too large.
void LeakCurrent::OnResultValue(float value) {
  if (GetMode() == kClampMode && GetRange() == 0) value *= 1000.0f;  // the board reports A
  box_->SetValue(value, false);
}

// Codes 800, 804 and 801 end the run, while 806 only shows a warning and lets it go on. The
// overlay may be missing, so it is tested, but the stop does not depend on it.
void LeakCurrent::OnBoardMessage(int code) {
  Ref<WarningMessage> w = WarningOverlay();
  switch (code) {
    case 800:
    case 804:
      // The board has ended the test. The stop comes first (the message mark
      // makes it immediate) and the warning after it, so that the end of
      // the run does not take the warning down with the question box.
      MessageShown = true;
      instrument::StopMeasurement();
      if (w) {
        w->ShowWarningHeader();
        w->SetText(GetText(code == 800 ? 237 : 236));
        w->ShowOkButton();
        w->SetVisibility(Visibility::Visible);
      }
      // Ending the run clears the mark in EndRun, so it is set again while the warning is on the
      // screen.
      MessageShown = true;
      break;
    case 801:
      MessageShown = true;
      instrument::StopMeasurement();
      StartPeAlarm();
      // Set again after the stop, because EndRun has just cleared it and the alarm is now active.
      instrument::Run().MeasurementRunning = true;
      break;
    case 806:
      if (w) {
        w->SetText(GetText(314));
        w->ShowWarningHeaderAutoHide();
        w->SetVisibility(Visibility::Visible);
      }
      break;
    default:
      break;
  }
}

bool LeakCurrent::OnExitKey() {
  return ExitToMeasurementTab(*measurementTab_, [this] { SelectMeasurementTab(); }, AutoSteps(), parametersEditable_,
                              creatingNewStep_);
}

// Collects what the page shows into one record and hands it to the save thread, which then owns
// it. Without a reading nothing is saved and the result is false.
bool LeakCurrent::SaveResult(const std::shared_ptr<Customer>& customer) {
  if (!box_->HasValue()) return false;
  LeakValues v;
  v.resultText = box_->GetResultText();
  v.result = box_->GetDisplayedValue();
  const int mode = GetMode();
  // Takes the limit that judged the run. An unlisted range gives none, and the limit fields keep
  // their defaults.
  const Ref<SetLimit> limit = mode == kSocketMode ? leakLimit_.ref() : ClampLimitOf(GetRange());
  if (limit) {
    char16_t buffer[32] = {};
    v.limitText = limit->GetValueText(buffer, 32);
    v.limit = limit->GetValue();
    // In an auto run this page is shown, so the socket limit reads in A.
    if (mode == kSocketMode && AutoRunMode) v.limit *= 1000.0f;
  }
  // These texts are read from the tab captions, so whatever changes a setting must update its
  // caption too. On the reduced variant the polarity text is "P-P", while v.polarity still holds
  // the stored setting.
  v.rangeText = rangeTab_->Content();
  v.modeText = modeTab_->Content();
  v.polarityText = polarityTab_->Content();
  v.voltage = voltage_.GetDisplayedValue();
  v.voltageText = voltage_.GetValueText();
  v.range = GetRange();
  v.mode = mode;
  v.polarity = GetPolarity();
  v.phaseToPhase = reducedVariant_;
  auto record = std::make_unique<LEAKResults>(v, customer);
  record->SetOutcome(box_->GetOutcome());
  return StartSaveThread(std::move(record), kLeakType);
}

// The flag tells OnExitKey and CompleteAutoStep that the step is new; LoadAutoStep clears it.
void LeakCurrent::BeginAutoStepCreation() {
  creatingNewStep_ = true;
  ShowAutoStepCreation(AutoSteps(), kPageId);
  ResetResults();
}

// Gives the limit in mA whichever unit the control uses at the moment: 0.03 read in A becomes 30,
// and 30 read in mA stays 30. Auto-test steps are stored from this value.
float LeakCurrent::SocketLimitValue() const {
  // The control hands out A while this page is the function in socket mode.
  const float value = leakLimit_->GetValue();
  return LeakLimits()->FiftyBoundary() ? value * 1000.0f : value;
}

// Puts a step's parameters into the controls; CurrentStepParams is the reverse. The selection
// means the range in clamp mode and the polarity in socket mode. If the parameters cannot be read,
// the page stays as it was.
void LeakCurrent::ApplyAutoStepParams(const AutoStep& step) {
  LeakStepParams params;
  if (!step.ReadParams(params)) return;
  // The preset is selected first, then given the step's limit, so the value lands in the preset
  // the step was stored with.
  const auto applyLimit = [&params](const Ref<SetLimit>& limit) {
    if (!limit) return;
    limit->SelectPreset(params.limitPreset);
    limit->SetPresetValue(params.limitPreset, params.limit);
    limit->Refresh();
  };
  if (params.mode == kClampMode) {
    applyLimit(ClampLimitOf(params.selection));
    SetRange(params.selection);
  } else if (params.mode == kSocketMode) {
    applyLimit(leakLimit_.ref());
    SetPolarity(params.selection);
  }
  // Comes last because the calls above ran while the old mode was still set. SetMode stores the
  // new one and lays out the page with the limit just applied.
  SetMode(params.mode);
}

void LeakCurrent::LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) {
  statusIcon_->HideVerdictIcons();
  SetButtonContentById(autoComplete_, 337);
  // Set before ShowLoadedAutoStep, which receives a callback to EnableButtons through AutoSteps,
  // and that call obeys this flag.
  parametersEditable_ = editable;
  creatingNewStep_ = false;
  autoStep_.Keep(step);
  // A null step is allowed: the page keeps its current parameters, and CompleteAutoStep then has
  // nothing to write.
  if (step) ApplyAutoStepParams(*step);
  ShowLoadedAutoStep(
      AutoSteps(), editable, [this] { ResetMeasurementResult(*box_); }, [this] { DisableButtons(); });
}

void LeakCurrent::CompleteAutoStep() {
  FinishAutoStep(AutoSteps(), creatingNewStep_, [this] {
    const std::shared_ptr<AutoStep> step = autoStep_.Take();
    if (!step) return;
    if (const auto params = CurrentStepParams()) step->Write(*params);
  });
}

// Any mode other than socket is stored the clamp way, with the range as selection. For an unlisted
// range the limit and preset keep the defaults of LeakStepParams.
std::optional<AutoStepParams> LeakCurrent::CurrentStepParams() {
  LeakStepParams params;
  params.mode = GetMode();
  if (params.mode == kSocketMode) {
    params.limit = SocketLimitValue();
    params.limitPreset = leakLimit_->GetSelectedPreset();
    params.selection = GetPolarity();
  } else {
    params.selection = GetRange();
    if (const Ref<SetLimit> limit = ClampLimitOf(params.selection)) {
      params.limit = limit->GetValue();
      params.limitPreset = limit->GetSelectedPreset();
    }
  }
  return params;
}

void LeakCurrent::BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) {
  DescribeAutoStep(step, row);
}

void LeakCurrent::DescribeAutoStep(const AutoStep& step, const AutoResultRow& row) {
  // The page holds the drawn step as its loaded step.
  autoStep_.Keep(std::make_shared<AutoStep>(step));
  ApplyAutoStepParams(step);
  // The controls now hold the drawn step's values instead of the page's own, hence the reload
  // mark.
  PageReloadFlags[kPageId] = 1;
  ShowAutoRowResult(row, [&row](int state) { DressAutoRowResult(row, state); });
  // The texts go in as arguments, never as formats.
  const auto pair = [](int textId, const std::u16string& value) {
    // The text is copied into a string at once, since the next GetText reuses the same buffer and
    // several pairs are joined in one expression.
    return std::u16string(GetText(textId)) + u":" + value;
  };
  const auto limitText = [](const Ref<SetLimit>& limit) {
    char16_t buffer[64] = {};
    return limit ? limit->GetSelectedLimitText(buffer, 64) : std::u16string();
  };
  std::u16string text;
  const int mode = GetMode();
  // Clamp mode lists mode, range and limit; socket mode lists mode, limit and polarity. Any other
  // mode leaves the text empty.
  if (mode == kClampMode) {
    text = pair(47, modeTab_->Content()) + u", " + pair(49, rangeTab_->Content()) + u", " +
           pair(48, limitText(ClampLimitOf(GetRange())));
  } else if (mode == kSocketMode) {
    text = pair(47, modeTab_->Content()) + u", " + pair(48, limitText(leakLimit_.ref())) + u", " +
           pair(280, polarityTab_->Content());
  }
  SetAutoRowParameters(row, text);
}

// The callbacks capture this page, so the returned value must not be used after the page is gone.
AutoStepPage LeakCurrent::AutoSteps() {
  return {autoComplete_, autoLabel_, [this] { EnableButtons(); }, [this] { StopMeasurement(); }};
}

}  // namespace supply

// The two earth-continuity pages: Rpe4WireUI (page 2, four wires at 25 A)
// and Rpe2WireUI (page 1, two wires at 200 mA or 25 A with lead
// compensation). Both derive from RpePage, which holds what the pages share:
// the limit sub-pages with their controls (standard limit, Z line, length,
// cross-section, seven nominal-current controls), the limit-type, fuse-type
// and material buttons, the limit computations and the limit caption.
//
// The run of each page (start and stop routines, the board's result and
// status codes, the verdict, the save) is in rpe_run.cc; it reaches the run
// control through RegisterRunRoutines and the shell through the page's
// virtual members (shell_page.h).
//
// Threads. Load, tabs and buttons run on the UI thread; the run operations
// also run on the key-poll thread (START, SAVE, EXIT), the board listener
// (results and codes) and timer threads (no-answer check, time-out, page
// refresh, the compensation completion). Element operations are safe from
// any thread; the page's own numbers are atomics and its Setting records are
// guarded by settingsMutex_.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "controls/page_helpers.h"
#include "shell/auto_step_page.h"
#include "shell/auto_steps.h"
#include "shell/lead_compensation.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "controls/result_box.h"
#include "controls/value_field.h"
#include "controls/set_limit.h"
#include "controls/set_timer.h"
#include "instrument/board_protocol.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "measure/continuity/rpe2wire_step_params.h"
#include "measure/continuity/rpe4wire_step_params.h"
#include "measure/continuity/rpe_results.h"
#include "store/settings.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace continuity {

// What differs between the two pages' limit parts.
struct RpePageLayout {
  PageId pageId;
  const char16_t* prefix;  // element names: u"Rpe4Wire" / u"Rpe2Wire"
  int limitTypeSetting, fuseTypeSetting, materialSetting;
  int lengthMenuId, areaMenuId, zLineMenuId;
  std::array<int, 7> nominalMenuIds;  // by fuse type B, C, D, K, gG, gM, aM
  bool fourWire;
};

class RpePage : public MeasurementPage {
 public:
  explicit RpePage(const RpePageLayout& layout) : layout_(layout) {}

  // ---- Limit controls ----
  void SetLimitType(int type);
  void SetFuseType(int type);
  void ShowNominalCurrentControl();
  void SetConductorMaterial(int material);
  // Configures the seven nominal-current controls; a second call leaves each
  // list as it was.
  void InitLimitControls();

  // ---- Limit computation ----
  float ComputeConductorLimit();
  float ComputeFuseLimit();
  void ShowLimitText();

  int GetLimitType() { return IntSetting(layout_.limitTypeSetting); }
  int GetFuseType() { return IntSetting(layout_.fuseTypeSetting); }
  int GetMaterial() { return IntSetting(layout_.materialSetting); }

  // The value of a Setting record the page holds in memory; -1 without one.
  int IntSetting(int id);
  int SettingValue(int settingId) override { return IntSetting(settingId); }
  float FloatSetting(int id);

  // ---- Shared run state ----
  ResultBox* Box() const { return box_.get(); }
  ValueField& Current() { return valueField_; }
  platform::ui::Ref<StatusIcon> Icon() const { return statusIcon_; }
  platform::ui::Ref<SetLimit> LimitControlOf(const char16_t* suffix) const;
  platform::ui::Ref<SetLimit> ZLineControl() const { return zLineLimit_; }
  platform::ui::Ref<SetLimit> LengthControl() const { return lengthLimit_.ref(); }
  platform::ui::Ref<SetLimit> AreaControl() const { return areaLimit_.ref(); }
  platform::ui::Ref<SetLimit> NominalControl(int fuseType) const;
  platform::ui::Ref<platform::ui::RadioButton> MeasurementTab() const { return measurementTab_.ref(); }
  platform::ui::Ref<platform::ui::RadioButton> LimitTab() const { return limitTab_; }
  platform::ui::Ref<SetTimerButton> TimerButton() const { return timerButton_.ref(); }
  platform::ui::Ref<UISetTimer> TimerEditor() const { return timerEditor_.ref(); }

  // The page's limit control: the value the run judges against.
  virtual platform::ui::Ref<SetLimit> LimitControl() = 0;
  virtual void SetMeasureMode(int mode) = 0;
  virtual int GetMeasureMode() = 0;

  // ---- Auto-test steps (rpe_auto_steps.cc) ----
  // The step being edited or run, as LoadAutoStep received it.
  std::shared_ptr<AutoStep> EditedStep();
  // The summary of the step-result row: each tab as its caption, a colon and
  // its value caption, then (limit types SET Z and SET L) the limit caption.
  std::u16string StepSummary();
  // COMPLETE's click: refused (text 405) for a timed step of more than 300 s
  // at the high current range; else the page's CompleteAutoStep.
  platform::HResult OnAutoCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);

  // The limit-type texts stored with a result.
  std::u16string LimitTypeText();
  // Texts and values of the limit parameters, as SaveResult collects them.
  void CollectLimitParameters(Rpe4WireValues& v);

 protected:
  // Setting records: the page's parameters as the settings store holds them.
  void ReadIntSetting(int id);
  void ReadFloatSetting(int id);
  void SetIntSettingValue(int id, int value);    // memory only
  void SetFloatSettingValue(int id, float value);
  void WriteIntSetting(int id);                   // skipped in the auto-test modes
  void WriteFloatSetting(int id);

  // The step handed to LoadAutoStep (or the 2-wire row builder).
  void KeepEditedStep(std::shared_ptr<AutoStep> step);
  // True when COMPLETE refuses the page's parameters as a step.
  virtual bool RefusesTimedStep() = 0;
  // The step operations' view of the page for the shared recipes.
  AutoStepPage AutoSteps(std::function<void()> stop);
  // The row's result line, coloured and with its icon by the verdict.
  static void ShowStepRowResult(const AutoResultRow& row);

  // Element look-up of the limit parts; false when a required one is missing.
  // The limit wizard's elements, into the page's binder.
  void BindLimitElements(platform::ui::Binder& bind);
  void BindLimitHandlers();
  // Length, cross-section and Z-line controls (and their presets).
  void ConfigureWizardControls();
  // The stored fuse type, nominal currents and material applied to the
  // limit controls, as each load of the settings does.
  void ApplyStoredFuseAndMaterial();
  // The page's own part of choosing SET Z or SET L: timed mode becomes manual.
  virtual void ForceManualForComputedLimit() = 0;
  // The text of the last wizard step's label (4-wire 178, 2-wire 305).
  virtual int ConductorLabelTextId() const = 0;
  // Shows the standard-limit control when STANDARD is chosen.
  virtual void ShowStandardLimitControl() = 0;
  void SetLimitTabLabel(int textId);

  platform::HResult OnStandardClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSetZClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSetLClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnZLineNext(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNominalNext(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLengthNext(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnAreaNext(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCopperClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnAluminiumClick(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnFuseTypeClick(int type);

  // The EXIT key's walk back through the limit sub-pages (steps shared by
  // both pages); true when it acted.
  bool ExitLimitWizard();

  const RpePageLayout layout_;
  std::mutex settingsMutex_;  // guards settings_
  std::map<int, Setting> settings_;

  ValueField valueField_;
  // Required on both pages (bound by each page's BindElements and by
  // BindLimitElements); the plain references below are optional on one
  // page or both.
  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, imPage_, limitPage_,
      lenghtPage_, areaPage_, conductorPage_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<platform::ui::TextBlock> timerBox_, currentText_, unitI_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, currentTab_, manualButton_, cuButton_,
      alButton_;
  platform::ui::Bound<SetTimerButton> timerButton_;
  platform::ui::Bound<UISetTimer> timerEditor_;
  platform::ui::Bound<SetLimit> lengthLimit_, areaLimit_;
  platform::ui::Ref<platform::ui::Grid> limitSelectButtons_, zLinePage_, typePage_, nominalPage_;
  platform::ui::Ref<StatusIcon> statusIcon_;
  platform::ui::Ref<platform::ui::TextBlock> unitbox_, autoLabel_, rpeParams_, setZText_, setLText_, zlineText_;
  platform::ui::Ref<platform::ui::Button> autoComplete_, zLineNext_, nominalNext_, lengthNext_, areaNext_;
  platform::ui::Ref<platform::ui::RadioButton> limitTab_, zlineTab_, standardSelect_, setZ_, setL_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 7> typeButtons_;
  platform::ui::Ref<SetLimit> zLineLimit_;
  std::array<platform::ui::Ref<SetLimit>, 7> nominalLimits_;
  KeptAutoStep editedStep_;
};

// ---------------------------------------------------------------------------

// What the two pages share of the page interface: entering, reloading and
// showing the page, the timer bar, EXIT, the measurement tab, the save, the
// stop and run control's message and end routines. Each page adds its own
// texts, board results, start and stop, and extra rules.
template <class Page>
class RpeMeasurementPage : public RpePage {
 public:
  using RpePage::RpePage;

  void OnPageEntered() override {
    ClearResult();
    Self().TabsReenable = true;
    Self().EnableTabs();
  }
  void ReloadParameters() override { Self().ReloadSettings(); }
  void OnPageShown() override { Self().ResetMeasurementDisplay(); }
  void OnTimerProgressStep() override { Self().AdvanceTimerProgress(); }
  bool OnExitKeyPressed() override { return Self().OnExitKey(); }
  bool HasResultToSave() override { return Box() && Box()->HasValue(); }
  void OnSelectMeasurementTab() override { Self().SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override {
    return Self().SaveResult(customer) ? 1 : 0;
  }
  void ResetResultDisplay() override { ClearResult(); }
  void StopPageMeasurement() override { Self().StopMeasurement(); }
  void EnableAfterAutoStep() override { Self().EnableTabs(); }
  std::optional<int> MeasuringSeconds() override {
    const platform::ui::Ref<UISetTimer> editor = TimerEditor();
    return editor ? editor->GetSeconds() : 0;
  }
  void OnRunMessage(instrument::BoardMessage& message) override { Self().OnBoardMessage(message); }
  void OnRunEnded() override { Self().OnMeasurementEnded(); }

 private:
  Page& Self() { return static_cast<Page&>(*this); }
  void ClearResult() {
    if (Box()) ResetMeasurementResult(*Box());
    Current().Clear();
  }
};

// ---------------------------------------------------------------------------

class Rpe4WireUI : public RpeMeasurementPage<Rpe4WireUI> {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .endsRunOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true, .tab = true}};
  }
  static constexpr PageId kPageId = kRpe4WirePage;
  Rpe4WireUI();
  ~Rpe4WireUI() override;


  int InterfaceStubA() { return 1; }
  int InterfaceStubB() { return 0; }

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // The page interface's own members of this page.
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  void OnDateTimeTimer() override { UpdateDateTime(); }
  bool StartRun() override;
  bool StopRun() override;

  // Parameters.
  void SetMeasureMode(int mode) override;
  int GetMeasureMode() override { return mode_.load(); }
  void SetCurrentRange(int range);
  int GetTimerValue();
  int GetTimerButton();
  int IsHighCurrentRange() { return 1; }
  platform::ui::Ref<SetLimit> LimitControl() override { return limit_.ref(); }

  // Page operations.
  void SelectMeasurementTab();
  void DisableTabs();
  void EnableTabs();
  void ResetMeasurementDisplay();
  void ResetTimerProgress();
  void AdvanceTimerProgress();
  void ApplyTimerEditor();
  bool OnExitKey();
  void UpdateDateTime();
  void ShowTimerSelector();
  void OnTimer1041() {}
  void OnTimer1042() {}
  // The settings reload of a show after an auto-test step.
  void ReloadSettings();
  // Applies the limit of the limit type to the limit control.
  void ApplyLimit();
  bool CheckLimitBeforeStart();

  // Run (rpe_run.cc).
  std::string_view StartMessageMode0Range0() { return ">01S114::252\r\n"; }
  std::string_view StartMessageMode0Range1() { return ">01S110::248\r\n"; }
  std::string_view StartMessageMode1Range0() { return ">01S110::248\r\n"; }
  std::string_view StartMessageMode1Range1() { return ">01S114::252\r\n"; }
  void OnMeasurementStarted();
  void ShowResultValue(float ohm);
  void OnBoardMessage(const instrument::BoardMessage& message);
  void OnMeasurementEnded();
  void StopMeasurement();
  bool SaveResult(const std::shared_ptr<Customer>& customer);

  // Auto-test steps (rpe_auto_steps.cc).
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override { return StepParams(); }
  // The page's parameters as its step writer stores them.
  Rpe4WireStepParams StepParams();

  std::atomic<bool> TabsReenable{false};
  std::atomic<bool> ReturnToStepList{false};

 protected:
  bool RefusesTimedStep() override;
  void ForceManualForComputedLimit() override;
  int ConductorLabelTextId() const override { return 178; }
  void ShowStandardLimitControl() override;

 private:
  // The stored limit type and limits applied, as each load of the settings
  // ends.
  void ApplyLimitsOfLoad();
  // Reads the step and applies its mode, timer and limit to the page.
  void ApplyStepParams(const AutoStep& step);
  platform::HResult OnMeasurementTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCurrentTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCurrentTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult On25AClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTimerButtonClick(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> mode_{0};
  std::atomic<int> range_{1};
  platform::ui::Bound<SetLimit> limit_;
  platform::ui::Bound<platform::ui::RadioButton> lenghtTab_, areaTab_, conductorTab_;
  platform::ui::Ref<platform::ui::RadioButton> current25A_, typeTab_, zLineTab4_, nominalTab_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 10> headers_;
};

// ---------------------------------------------------------------------------

class Rpe2WireUI : public RpeMeasurementPage<Rpe2WireUI> {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .endsRunOnShow = true,
            .boardMeasurement = true,
            .compensatesLeads = true,
            .keepsSkippedTimeout = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true, .tab = true}};
  }
  static constexpr PageId kPageId = kRpe2WirePage;
  Rpe2WireUI();
  ~Rpe2WireUI() override;

  // A compensation run skips the time-out that follows it, and MENU must
  // not take that skip away.

  int InterfaceStubA() { return 1; }
  int InterfaceStubB() { return 1; }
  int InterfaceStubC() { return 0; }
  int InterfaceStubD() { return 0; }
  int InterfaceStubE(int) { return 1; }
  int InterfaceStubF(int) { return 1; }

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // The page interface's own members of this page.
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  bool CompensationPending() override { return Compensation().PromptShown(); }
  void AcceptCompensationResult() override { CancelCompensationResult(); }
  bool StartRun() override;
  bool StopRun() override;

  void SetMeasureMode(int mode) override;
  int GetMeasureMode() override { return mode_.load(); }
  int GetTimerValue();
  int GetTimerButton();
  void SetCurrentRange(int range);
  int GetCurrentRange() { return range_.load(); }
  // The range as chosen now; the other records as held.
  int SettingValue(int settingId) override { return settingId == kRangeSetting ? range_.load() : IntSetting(settingId); }
  void SetCompensationMode();
  void RefreshLimit();
  bool CheckLimitBeforeStart();
  platform::ui::Ref<SetLimit> LimitControl() override;

  void ShowResultValue(float ohm);
  void AdvanceTimerProgress();
  void ResetTimerProgress();
  void ShowMeasurementTab();
  void OnMeasurementStarted();
  void SelectMeasurementTab();
  void ResetMeasurementDisplay();
  void DisableTabs();
  void EnableTabs();
  bool OnExitKey();
  void OnTimer1041() {}
  void OnTimer1042() {}
  void ReloadSettings();

  // Run and lead compensation (rpe_run.cc).
  void OnBoardMessage(const instrument::BoardMessage& message);
  void OnMeasurementEnded();
  void ShowVerdict();
  void FinishCompensation();
  platform::HResult OnClearCompensationYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearCompensationNo(platform::ui::Element*, const platform::ui::EventArgs&);
  void StopMeasurement();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  // START's answer to an ended compensation run before its completion.
  void CancelCompensationResult();

  // Auto-test steps (rpe_auto_steps.cc).
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override { return StepParams(); }
  Rpe2WireStepParams StepParams();
  // Reads the step and applies it to the page: settings in memory, limit
  // controls, range, mode, timer, value field and result box.
  void ApplyAutoStepParams(const AutoStep& step);
  // Its three parts: the settings in memory, the page's controls, the limit.
  void ApplyStepSettings(const Rpe2WireStepParams& p);
  void ApplyStepControls(const Rpe2WireStepParams& p);
  void ApplyStepLimit(const Rpe2WireStepParams& p);

  std::atomic<int> RememberedLimitType{2};
  std::atomic<int> LastBoardCode{0};
  std::atomic<bool> TabsReenable{false};
  std::atomic<bool> ReturnToStepList{false};

  // The page's SettingIDs.
  static constexpr int kModeSetting = 0, kStepTimeSetting = 1, kComp25ASetting = 2, kRangeSetting = 3,
                       kLimitSetting = 4, kCompValue25ASetting = 5, kComp200mASetting = 50,
                       kCompValue200mASetting = 51, kLoopOffsetSetting = 69;

  // The compensation on/off and value SettingIDs of the current range.
  int CompensationOnSetting() { return range_ == 1 ? 2 : 50; }
  int CompensationValueSetting() { return range_ == 1 ? 5 : 51; }

 protected:
  bool RefusesTimedStep() override;
  void ForceManualForComputedLimit() override;
  int ConductorLabelTextId() const override { return 305; }
  void ShowStandardLimitControl() override;

 private:
  void ConfigureResultDisplay();
  void ConfigureValueField();
  void ShowCompensationOnCalTab();
  void ColourCalTab(bool compensated);
  void ShowCompensatedText();
  void SetCalContent(std::u16string_view text, bool compensated);
  // Code 19 or 20 raised by the page itself.
  void RaiseCode(int code);
  // The board's codes that OnBoardMessage answers with more than a line.
  void StopWithFunctionMessage(int code, int textId);  // 3, 4
  void EndTimedRunByBoard();                           // 6
  void StartMeasuringTime();                           // 7
  void AskClearCompensation();                         // 20

  platform::HResult OnMeasurementTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTimerButtonClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCurrentTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCurrentTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult On200mAClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult On25AClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // Set-up steps of OnLoaded: the elements' handlers; the timer controls and
  // the two range limit controls; the stored settings and the control row;
  // the range controls' menus, presets and the stored range and mode; the
  // stored limit type's controls.
  void BindHandlers();
  void ConfigureTimerAndRanges();
  void ReadStoredSettings();
  void ConfigureRangeControls();
  void ShowStoredLimit(int type);
  platform::HResult OnRangeChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> mode_{0};
  std::atomic<int> range_{0};
  std::atomic<bool> compensatedDisplay_{false};
  std::mutex timerMutex_;  // guards completionTimer_
  platform::TimerId completionTimer_ = 0;
  std::mutex limitMutex_;  // guards activeLimit_
  platform::ui::Ref<SetLimit> activeLimit_, limit25A_, limit200mA_;
  platform::ui::Bound<platform::ui::RadioButton> compTab_, range200mA_, range25A_;
  platform::ui::Ref<platform::ui::RadioButton> inomTab_;
  platform::ui::Bound<platform::ui::Grid> compPage_;
  platform::ui::Ref<platform::ui::TextBlock> leadsCompensatedText_;
  friend void FinishCompensationTimer(Rpe2WireUI* page);
};

// The run routines and board handlers of the two functions (rpe_run.cc).
bool StartRpe4Wire(Rpe4WireUI& page);
bool StopRpe4Wire(Rpe4WireUI& page);
bool StartRpe2Wire(Rpe2WireUI& page);
bool StopRpe2Wire(Rpe2WireUI& page);
void OnRpe4WireResult(Rpe4WireUI& page, const instrument::BoardMessage& message);
void OnRpe2WireResult(Rpe2WireUI& page, const instrument::BoardMessage& message);
void PassMessageToRpe4WirePage(Rpe4WireUI& page, instrument::BoardMessage& message);
void PassMessageToRpe2WirePage(Rpe2WireUI& page, instrument::BoardMessage& message);
// Registers the page's routines with run control (its page id).

// The page texts in the current language, then the limit type and mode
// captions again.
void ApplyRpe4WireLanguage(Rpe4WireUI& page);
void ApplyRpe2WireLanguage(Rpe2WireUI& page);

// Writes the frame on the board link.
void SendBoardFrame(std::string_view frame);

}  // namespace continuity

// The page classes under the names the program registers.
using continuity::Rpe2WireUI;
using continuity::Rpe4WireUI;

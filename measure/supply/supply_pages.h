// The pages of phase rotation (Rot3PUI, page 12), clamp current
// (IleakClampUI, page 6), residual voltage (UresTresUI, page 7) and leakage
// current (LeakCurrent, page 11).
//
// Each page reaches run control through RegisterMeasurementRun (its start
// and stop routines, its board messages) and the shell through its virtual
// members (shell_page.h). The board's answers arrive on the listener thread, START and
// STOP on the key-poll thread, everything else on the UI thread; element
// operations are safe from any thread, the page's own numbers are atomics
// and its settings are guarded (PageSettings).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "controls/page_helpers.h"
#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "controls/value_field.h"
#include "instrument/board_protocol.h"
#include "measure/supply/page_settings.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/mode_offer.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace supply {

// The result runs of a step row painted for its verdict state: the result
// view's brush 1 for a fail, 2 for a pass, 3 for the two marginal verdicts.
inline void DressAutoRowResult(const AutoResultRow& row, int state) {
  static constexpr int kBrushes[] = {1, 2, 3, 3};
  if (state < 0 || state > 3) return;
  const auto brush = AutoResultBrush(kBrushes[state]);
  if (!brush) return;
  for (const auto& run : row.resultRuns) {
    if (run) run->SetForeground(brush);
  }
}

// EXIT on the phase, clamp and leakage pages: a parameter tab goes back to
// the measurement tab (true); on the measurement tab EXIT leaves the AUTO
// modes with the page's parameters editable again (LeaveAutoModesOnExit on
// the page's `steps`), and is not the page's own outside them (false).
bool ExitToMeasurementTab(const platform::ui::RadioButton& measurementTab,
                          const std::function<void()>& selectMeasurementTab, AutoStepPage steps,
                          std::atomic<bool>& parametersEditable, bool newStep);

// ---- Phase rotation -------------------------------------------------------------

class Rot3PUI : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .clearsRunningOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .needsSupply = true,
            .exitOverMessage = true,
            .functionMenuStop = {.page = true, .supply = true, .polling = true, .tab = true}};
  }
  static constexpr PageId kPageId = kPhasePage;
  static constexpr int kReferenceSetting = 41;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { OnShow(); }
  // Back from the save or recall pages with the shown result kept.
  void OnPageReturned() override;
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override { ClearDisplay(); }
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableButtons(); }
  bool StartRun() override;  // run control's phase start
  bool StopRun() override;   // run control's phase stop: the run always goes on
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- The page's operations ----
  void OnShow();
  void StartMeasurement();
  void OnMeasurementEnded();
  void ShowSequence(int code);
  void OnBoardMessage(const instrument::BoardMessage& message);
  bool OnExitKey();
  void StopMeasurement();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  void SetReference(int value);
  int GetReference() const { return reference_; }
  void SelectMeasurementTab();
  void EnableButtons() {}
  void DisableButtons() {}
  void BeginAutoStepCreation() override;
  void CompleteAutoStep() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override;
  AutoStepPage AutoSteps();
  bool ParametersEditable() const { return parametersEditable_; }
  bool CreatingNewStep() const { return creatingNewStep_; }

  ResultBox& Box() { return *box_; }

 private:
  void ClearDisplay();
  void ShowLatestVoltages();
  platform::HResult OnMeasurementChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnReferenceChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnReferenceUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLeftClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRightClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);

  PageSettings settings_;
  std::atomic<int> reference_{0};
  std::atomic<bool> parametersEditable_{false};
  std::atomic<bool> creatingNewStep_{false};
  // The step loaded (and, on the clamp and leakage pages, the step last drawn);
  // released when an edited step is stored.
  KeptAutoStep autoStep_;
  // The latest line voltages (R 300, 301, 302).
  std::atomic<float> value300_{0.0f}, value301_{0.0f}, value302_{0.0f};
  ValueField ul12_, ul31_, ul23_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, imPage_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, referenceTab_, leftPhase_, rightPhase_;
  platform::ui::Bound<platform::ui::TextBlock> header_, ul12Label_, ul23Label_, ul31Label_, ul12Result_,
      ul23Result_, ul31Result_, rotL1N_, rotL2N_, rotL3N_, readyText_, autoLabel_, timerBox_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<platform::ui::Button> autoComplete_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
};

// ---- Clamp current --------------------------------------------------------------

class IleakClampUI : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .clearsRunningOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.runControl = true, .tab = true}};
  }
  static constexpr PageId kPageId = kClampPage;
  static constexpr int kRangeSetting = 28;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { OnShow(); }
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override { ResetMeasurementResult(*box_); }
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableButtons(); }
  bool StartRun() override;  // run control's clamp start: the page's part, then the range's frame
  bool StopRun() override;   // run control's clamp stop: deferred to the second request
  void OnRunMessage(instrument::BoardMessage&) override {}  // the clamp has no intermediate messages
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- The page's operations ----
  void OnShow();
  void StartMeasurement();
  int GetRange() const { return range_; }
  void SetRange(int range);
  void ShowUnit();
  void OnResultValue(float amperes);
  void StopMeasurement();
  void OnMeasurementEnded();
  void SelectMeasurementTab();
  bool OnExitKey();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  void EnableButtons();
  void DisableButtons();
  void BeginAutoStepCreation() override;
  void CompleteAutoStep() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override;
  AutoStepPage AutoSteps();
  bool ParametersEditable() const { return parametersEditable_; }
  // The limit control of a range; empty for an unlisted range.
  platform::ui::Ref<SetLimit> LimitOf(int range) const;

  ResultBox& Box() { return *box_; }

 private:
  // The stored step's range, limit and preset applied to the page.
  void ApplyAutoStepParams(const AutoStep& step);
  platform::HResult OnMeasurementChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRangeChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRangeUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRangeLow(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRangeMiddle(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnRangeHigh(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnRangeClick(int range);

  PageSettings settings_;
  std::atomic<int> range_{0};
  std::atomic<bool> parametersEditable_{false};
  std::atomic<bool> creatingNewStep_{false};
  // The step loaded (and, on the clamp and leakage pages, the step last drawn);
  // released when an edited step is stored.
  KeptAutoStep autoStep_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, rangePage_, limitPage_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, rangeTab_, limitTab_, rangeLow_, rangeMiddle_,
      rangeHigh_;
  platform::ui::Bound<SetLimit> limitLow_, limitMiddle_, limitHigh_;
  platform::ui::Bound<platform::ui::TextBlock> header1_, header2_, header3_, unitBox_, autoLabel_, timerBox_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<StatusIcon> statusIcon_;
  platform::ui::Bound<platform::ui::Button> autoComplete_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
};

// ---- Residual voltage -----------------------------------------------------------

// Run state of the residual-voltage cycle: a stop request marks a restart
// (the next R 600 answers are counted), and the last input and trigger
// voltages are kept for the verdict.
struct UresRunState {
  std::atomic<bool> restartPending{false};
  std::atomic<int> pollCount{0};
  std::atomic<float> inputValue{0.0f}, triggerValue{0.0f};
};
UresRunState& UresRun();

class UresTresUI : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .clearsRunningOnShow = true,
            .boardMeasurement = true,
            .refusesStart = true,
            .keepsSkippedTimeout = true,
            .functionMenuStop = {.page = true, .runControl = true, .tab = true}};
  }
  static constexpr PageId kPageId = kUresPage;
  static constexpr int kModeSetting = 19, kVoltageLimitSetting = 20, kTimeLimitSetting = 21,
                       kConnectionSetting = 40, kNominalVoltageSetting = 54;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { OnShow(); }
  void OnPageReturned() override;
  void OnDateTimeTimer() override { RefreshClock(); }
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override;
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableButtons(); }
  bool StartRun() override;  // run control's residual-voltage start: arms the board
  bool StopRun() override;   // run control's residual-voltage stop
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- The page's operations ----
  void OnShow();
  void RefreshClock();
  void SetMode(int mode);
  void SetVoltageLimit(int index);
  void SetTimeLimit(int index);
  void SetConnection(int connection);
  int GetMode() const { return mode_; }
  int GetConnection() const { return connection_; }
  int GetTimeLimit() const { return timeLimit_; }
  void PrepareRun();
  void OnBoardMessage(const instrument::BoardMessage& message);
  void ShowResidualVoltage(float volts);
  void StopMeasurement();
  void OnMeasurementEnded();
  void EnableButtons();
  void DisableTabs();
  void SelectMeasurementTab();
  bool OnExitKey();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  void BeginAutoStepCreation() override;
  void CompleteAutoStep() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override;
  AutoStepPage AutoSteps();
  bool ReadyFlag() const { return ready_; }

  ResultBox& Box() { return *box_; }

 private:
  // The stored step's mode, connection and time limit applied to the page.
  void ApplyAutoStepParams(const AutoStep& step);
  void ClearFields();
  void ShowVerdict(bool pass);
  platform::HResult OnTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnParameterClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);

  PageSettings settings_;
  std::atomic<int> mode_{7}, voltageLimit_{0}, timeLimit_{0}, connection_{0};
  std::atomic<bool> measuringStarted_{false}, ready_{false}, stepEditable_{false}, creatingStep_{false};
  // The step loaded (and, on the clamp and leakage pages, the step last drawn);
  // released when an edited step is stored.
  KeptAutoStep autoStep_;
  ValueField uresField_, tresField_, inputField_, triggerField_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, limitUPage_, limitTPage_,
      connectionPage_, utrigGrid_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, connectionTab_, limitUTab_, limitTTab_,
      modeLinear_, modeNonLinear_, voltage60_, voltage120_, time1s_, time6s_, connection2Wire_, connection4Wire_;
  platform::ui::Bound<platform::ui::TextBlock> uResUnit_, uresTUnit_, uResult_, tResResult_, timerBox_, timerBoxCopy_,
      uresUnit_, uInputResult_, uInputUnit_, uin_, uTriggerResult_, uTriggerUnit_, utrig_, unomLimit_, readyText_,
      disconnectText_, autoLabel_, header_;
  platform::ui::Bound<platform::ui::ProgressBar> progressCopy_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<StatusIcon> statusIcon_;
  platform::ui::Bound<platform::ui::Button> autoComplete_;
  platform::ui::Bound<DateTime> dateTime_;
};

// ---- Leakage current ------------------------------------------------------------

// The socket start of a polarity: ">01S803::001\r\n" for 0, ">01S801::255\r\n"
// for 1 (any other value counts as 1).
std::string_view GetLeakStartMessage(int polarity);

class LeakCurrent : public MeasurementPage, public ModeOffer {
 public:
  Traits PageTraits() const override {
    return {.clearsRunningOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true};
  }
  static constexpr PageId kPageId = kLeakagePage;
  static constexpr int kModeSetting = 77, kRangeSetting = 78, kPolaritySetting = 79;
  static constexpr int kClampMode = 15, kSocketMode = 16;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override {}  // every show reads the settings again
  void OnPageShown() override { OnShow(); }
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override { OnBoardMessage(message.GetCode()); }
  bool OnExitKeyPressed() override { return OnExitKey(); }
  // The page's mode for the controls (result box, limit read-out) and run
  // control's read request.
  int MeasuringMode() override { return GetMode(); }
  int SettingValue(int settingId) override { return settings_.Value(settingId); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override { ResetResults(); }
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableButtons(); }
  bool StartRun() override;  // run control's leakage start, by mode
  bool StopRun() override;   // run control's leakage stop (deferred unless started or a message is shown)
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardMessage(message.GetCode()); }
  void OnRunEnded() override { EndRun(false); }

  // ---- The page's operations ----
  void SetMode(int mode);
  void SetRange(int range);
  void SetPolarity(int polarity);
  void ShowUnit();
  int GetMode() const { return settings_.Value(kModeSetting); }
  int GetRange() const { return settings_.Value(kRangeSetting); }
  int GetPolarity() const { return settings_.Value(kPolaritySetting); }
  void OnShow();
  void ResetResults();
  void EnableButtons();
  void DisableButtons();
  void AskSocketStart();
  void PrepareRun();
  void EndRun(bool asNoHandler);
  void StopMeasurement();
  void OnResultValue(float value);
  void OnBoardMessage(int code);
  bool OnExitKey();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  void SelectMeasurementTab();
  // The reduced variant measures phase to phase: PolairtyTab withdrawn,
  // showing "P-P", and kept so; the page's records store the variant.
  void OnBoardVariant(bool reduced, bool rcdTypeBUnavailable) override;
  void ShowPhaseToPhaseVariant();
  void BeginAutoStepCreation() override;
  void CompleteAutoStep() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override;
  // The step's row of the result view; BuildAutoResultTexts is its page-table name.
  void DescribeAutoStep(const AutoStep& step, const AutoResultRow& row);
  AutoStepPage AutoSteps();
  platform::ui::Ref<SetLimit> ClampLimitOf(int range) const;
  // The socket limit control's own value (mA), whichever page is current.
  float SocketLimitValue() const;

  ResultBox& Box() { return *box_; }

 private:
  // The stored step's mode, range or polarity and limit applied to the page.
  void ApplyAutoStepParams(const AutoStep& step);
  platform::HResult OnTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnChoiceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNo(platform::ui::Element*, const platform::ui::EventArgs&);
  void ReadSettings();

  PageSettings settings_;
  std::atomic<bool> parametersEditable_{false};
  std::atomic<bool> creatingNewStep_{false};
  std::atomic<bool> reducedVariant_{false};  // the board's, as reported at start-up
  // The step loaded (and, on the clamp and leakage pages, the step last drawn);
  // released when an edited step is stored.
  KeptAutoStep autoStep_;
  ValueField voltage_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, rangePage_, limitPage_, polPage_,
      socketResults_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, rangeTab_, limitTab_, polarityTab_,
      modeClamp_, modeSocket_, rangeLow_, rangeMiddle_, rangeHigh_, polPos_, polNeg_;
  platform::ui::Bound<SetLimit> leakLimit_, limitLow_, limitMiddle_, limitHigh_;
  platform::ui::Bound<platform::ui::TextBlock> functionName_, unitBox_, voltageText_, voltageUnit_, voltageUnit1_,
      autoLabel_, timerBox_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<StatusIcon> statusIcon_;
  platform::ui::Bound<platform::ui::Button> autoComplete_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
};

// Each registers its record's save operation with the save thread (actions
// 12, 6, 7 and 11). Safe to call more than once.
void RegisterPhaseRecordSave();
void RegisterClampRecordSave();
void RegisterUresRecordSave();
void RegisterLeakRecordSave();
// Registers the four records' loaders with the recall viewer (types 6, 7,
// 11 and 12). Safe to call more than once.
void RegisterSupplyRecalledRecords();

}  // namespace supply

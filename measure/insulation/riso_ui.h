// The insulation resistance page, RisoUI (page 3): mode, test voltage and
// minimum-resistance limit on their tabs, the measured voltage and the
// resistance during a run, the verdict after it and the stored result.
//
// The run itself (start and stop routines, the board's results and codes)
// is in riso_run.cc; it reaches run control through RegisterMeasurementRun
// and the shell through the page's virtual members (shell_page.h).
//
// Threads. Load, tabs and buttons run on the UI thread; the run operations
// also run on the key-poll thread (START, SAVE, EXIT), the board listener
// (results and codes) and timer threads (time-out, page refresh). Element
// operations are safe from any thread; the page's own numbers are atomics
// and its Setting records are guarded by settingsMutex_.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "controls/page_helpers.h"
#include "controls/result_box.h"
#include "controls/value_field.h"
#include "controls/set_limit.h"
#include "controls/set_timer.h"
#include "instrument/board_protocol.h"
#include "measure/insulation/riso_step_params.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/auto_steps.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "store/settings.h"
#include "measure/insulation/riso_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace insulation {

class RisoUI : public MeasurementPage {
 public:
  static constexpr PageId kPageId = kRisoPage;
  // SettingIDs of the page's parameters.
  static constexpr int kModeSetting = 12, kTimerSetting = 13, kVoltageSetting = 14, kLimitSetting = 15;
  static constexpr int kMenuId = 3;

  RisoUI();
  ~RisoUI() override;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageEntered() override;
  void ReloadParameters() override { ReloadSettings(); }
  void OnPageShown() override { RestartMeasurement(); }
  void OnTimerProgressStep() override { AdvanceTimerProgress(); }
  void OnDateTimeTimer() override;
  int MeasuringMode() override { return GetMode(); }
  int SettingValue(int settingId) override { return IntSetting(settingId); }
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override;
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override;
  void ResetResultDisplay() override;
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableTabs(); }
  bool StartRun() override;
  bool StopRun() override;
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardError(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }
  // The first resistance (or, auto-fast, the second) lets a waiting stop go.
  void OnRunResultSeen() override { resultSeen_ = true; }
  void OnStartKeyStop() override { resultSeen_ = true; }
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .endsRunOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .autoStepStopDelayMs = kAutoStepStopDelayMs,
            .boardMeasurement = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true, .tab = true}};
  }
  std::optional<int> MeasuringSeconds() override {
    const platform::ui::Ref<UISetTimer> editor = TimerEditor();
    return editor ? editor->GetSeconds() : 0;
  }
  // The board refused the start (code 405): START plays the refusal until
  // its code 403, leaving the function, or the switch to the save page, the
  // recall or MENU frees it.
  bool RefusesStartNow() override { return startBlocked_.load(); }
  // The switch to the save page and a saved auto-test step hand the page
  // code 403, as the board's own does: it takes down what the measurement
  // left shown (a warning of code 405 included). The save page shown again
  // hands no code, but it frees a refused start all the same.
  void OnLeavingForSave(bool fromThisPage) override;
  void OnAutoStepSaved() override;
  void OnLeavingForMenu() override { startBlocked_ = false; }
  void OnLeavingForRecall() override { startBlocked_ = false; }
  // The run's result has been seen: its stop no longer waits for one.
  bool ResultSeen() const { return resultSeen_.load(); }
  void MarkResultSeen() { resultSeen_ = true; }
  void ClearResultSeen() { resultSeen_ = false; }
  static constexpr std::uint32_t kAutoStepStopDelayMs = 500;

  // ---- Parameters ----
  int GetMode() const { return mode_.load(); }
  int GetTestVoltageIndex() const { return voltageIndex_.load(); }
  int GetTimerValue();
  int GetTimerButton();
  // Keeps the mode and shows its caption on the `Mode` tab (memory only).
  void SetMode(int mode);
  // Keeps the index, shows its caption and sets the result box up for it;
  // an index outside 0-3 changes nothing.
  void SetTestVoltage(int index);
  // Run control never asks; always true.
  bool IsReadyToStart() { return true; }

  // ---- Page operations ----
  void SelectMeasurementTab();
  void EnableTabs();
  void DisableTabs();
  // Enters the function on the board when it is not entered yet.
  void RestartMeasurement();
  // Leaves the function on the board when it is entered.
  void StopMeasurement();
  void ReloadSettings();
  void AdvanceTimerProgress();
  void ResetTimerProgress();
  bool OnExitKey();

  // ---- The run (riso_run.cc) ----
  void OnMeasurementStarted();
  void OnResultValue(float megohm);
  void ShowVoltage(float volts);
  void SetVpn(float volts) { vpn_ = volts; }
  float GetVpn() const { return vpn_.load(); }
  void OnBoardError(const instrument::BoardMessage& message);
  void OnMeasurementEnded();
  bool SaveResult(const std::shared_ptr<Customer>& customer);

  // ---- Auto-test steps (riso_auto_steps.cc) ----
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override { return StepParams(); }
  // The page's parameters as its step writer stores them.
  RisoStepParams StepParams();
  // The step being edited or run.
  std::shared_ptr<AutoStep> KeptStep();

  // Set while leaving a tab may write its setting; cleared in tests of the
  // AUTO modes through the program flags.
  std::atomic<bool> TabsReenable{false};
  // An AUTO step of this page is being created (EXIT returns to the step
  // list rather than to the AUTO menu).
  std::atomic<bool> NewStep{false};
  // The board has been told to enter the function.
  static std::atomic<bool> InsulationSelected;

  ResultBox& Box() { return *box_; }
  platform::ui::Ref<UISetTimer> TimerEditor() const { return timerEditor_.ref(); }
  ValueField& VoltageField() { return voltageField_; }

 private:
  // The steps of OnLoaded, in its order.
  void BindHandlers();
  void SetUpTimerButton();
  void SetUpValueDisplays();
  void ApplyLoadedSettings();
  void ReadSettings();
  void ApplyStepParams(const AutoStep& step);
  AutoStepPage AutoSteps(std::function<void()> stop);
  void ApplySettingsToControls();
  void ShowTimerBoxByMode();
  void ApplyOpenTimerEditor();
  void HideVerdictImages();
  void WriteIntSetting(int id, int value);
  void WriteFloatSetting(int id, float value);
  int IntSetting(int id);
  float FloatSetting(int id);

  platform::HResult OnMeasurementChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnVoltageChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnVoltageUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTimerButtonClick(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> mode_{0};
  // Set by the board's code 405, cleared as RefusesStartNow says. Board
  // listener, key poll and UI threads.
  std::atomic<bool> startBlocked_{false};
  // Set by the run's result, START's stop and the page's own ends; cleared
  // by the start. Board listener, key poll and UI threads.
  std::atomic<bool> resultSeen_{false};
  std::atomic<int> voltageIndex_{2};
  std::atomic<float> vpn_{0.0f};
  std::atomic<float> v0nom_{0.0f};
  std::atomic<float> lastVoltage_{0.0f};  // unrounded, for the verdict
  std::mutex settingsMutex_;
  std::map<int, Setting> settings_;
  ValueField voltageField_, currentField_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, voltagePage_, limitPage_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, voltageTab_, limitTab_, manualButton_,
      autoFastButton_, autoRampButton_;
  std::array<platform::ui::Bound<platform::ui::RadioButton>, 4> voltageButtons_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<platform::ui::TextBlock> unitText_, voltageText_, voltageUnit_, currentText_, currentUnit_,
      timerBox_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<SetTimerButton> timerButton_;
  platform::ui::Bound<UISetTimer> timerEditor_;
  platform::ui::Bound<SetLimit> limit_;
  platform::ui::Ref<platform::ui::TextBlock> rampingText_;
  platform::ui::Ref<StatusIcon> resultIcon_, statusIcon_, voltageIcon_;
  platform::ui::Ref<platform::ui::TextBlock> headers_[4], voltageCaption_, autoLabel_, uisoNim_;
  platform::ui::Ref<platform::ui::Button> autoComplete_;
  KeptAutoStep keptStep_;
};

// The run routines and board handlers of the function (riso_run.cc).
bool StartRiso(RisoUI& page);
bool StopRiso(RisoUI& page);
void OnRisoResult(RisoUI& page, const instrument::BoardMessage& message);
void PassMessageToRisoPage(RisoUI& page, instrument::BoardMessage& message);

}  // namespace insulation

using insulation::RisoUI;

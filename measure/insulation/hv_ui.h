// The HV flash (dielectric) page, HVFlashUI (page 4): mode, test voltage,
// trip-current limit and current characteristic on their tabs; the password
// keypad, the probe warning and the READY state before a test; the measured
// voltage and currents while START is held; the verdict after it and the
// stored result.
//
// The run itself (start and stop routines, the board's readings and codes)
// is in hv_run.cc; the START key's stages live in the shell's key actions,
// which call the page's virtual members (shell_page.h).
//
// Threads. Load, tabs, buttons and keypad run on the UI thread; the run
// operations also run on the key-poll thread (START, its release, EXIT,
// SAVE), the board listener (readings and codes), stop threads and timer
// threads (start indicator, READY time-out, the shell's safety checks).
// Element operations are safe from any thread; the page's own numbers and
// flags are atomics, its Setting records are guarded by settingsMutex_ and
// its timers and keypad entry by stateMutex_.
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
#include "measure/insulation/hv_password.h"
#include "measure/insulation/hv_step_params.h"
#include "platform/core/clock.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/auto_steps.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "store/settings.h"
#include "measure/insulation/hv_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace insulation {

class HVFlashUI : public MeasurementPage {
 public:
  static constexpr PageId kPageId = kHvPage;
  // SettingIDs of the page's parameters.
  static constexpr int kModeSetting = 22, kVoltageSetting = 23, kLimitSetting = 24, kTimeSetting = 30,
                       kCharSetting = 37;

  HVFlashUI();
  ~HVFlashUI() override;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The page interface ----
  void OnPageLeft() override;
  void OnPageEntered() override;
  void ReloadParameters() override { ReloadSettings(); }
  void OnPageShown() override;
  void OnTimerProgressStep() override { AdvanceTimerProgress(); }
  void OnDateTimeTimer() override;
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  bool OnExitKeyPressed() override { return OnExitKey(); }
  int MeasuringMode() override { return GetMode(); }
  int SettingValue(int settingId) override { return IntSetting(settingId); }
  bool HasResultToSave() override;
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override;
  void ResetResultDisplay() override;
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableTabs(); }
  // START, its release and EXIT are the page's own (hv_keys.cc): the
  // password, the probe choice, READY and the hold-to-run test.
  Traits PageTraits() const override {
    return {.clearsSkipTimeoutOnEntry = true,
            .drivesHvOutputs = true,
            .safetyInputGuardsRun = true,
            .ownsStartAndExit = true,
            .quietWhileRunning = true,
            .boardMeasurement = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true}};
  }
  bool RunDurationKnown() override { return ResultReceived.load(); }
  int OnOwnStartKey() override;
  void OnOwnStartRelease() override;
  void OnOwnExitKey() override;
  // A BURN result is never saved.
  bool RefusesSaveKey(bool hasResult) override;
  bool RefusesStoredSave() override;
  // Leaving for the save page or MENU takes READY down.
  void OnLeavingForSave(bool fromThisPage) override;
  void OnLeavingForMenu() override;
  // The probe choice opened by the second START input holds every key until
  // its answer.
  bool HoldsKeys() override { return keysHeld_.load(); }
  // The release of the START that opened the probe choice, and the release
  // after one made while a message was up, are swallowed. Set by START and
  // its release; cleared by the release it swallows, READY taken down or
  // confirmed, leaving for the save page or MENU and a supplied YES answer.
  bool SwallowsStartRelease() override { return swallowRelease_.load(); }
  void SwallowNextStartRelease() { swallowRelease_ = true; }
  void OnSuppliedYesAnswered() override { swallowRelease_ = false; }
  // Digits, Enter and Backspace reach the password pad.
  void OnTypedKeySeen(int scanCode, std::optional<char16_t> typed) override;
  bool StartRun() override;
  bool StopRun() override;
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- Parameters ----
  int GetMode() const { return mode_.load(); }
  int GetCharacteristic() const { return characteristic_.load(); }
  void SetMode(int mode);
  void SetCharacteristic(int characteristic);
  float TestVoltage();
  float TripLimit();
  int GetTimerValue();
  int GetTimerButton();
  // The narrow template (one %d) with the test voltage as an integer.
  std::string FormatTestVoltageMessage(std::string_view templateText);

  // ---- Probe warning, READY and the password ----
  // True for a test voltage above 1000 V, the tests the safety input guards
  // (the shell's hook has kept its older name).
  bool IsTestVoltageAtLeast1000V() override;
  void ShowProbeChoice();
  void OnProbeConfirmed();
  void OnProbeRejected();
  void StartReadyTimeout();
  void KillReadyTimer();
  void OnReadyTimeout();
  void OpenPasswordPad();
  void ClosePasswordPad();
  bool PasswordPadShown();
  void OnPasswordDigit(char16_t digit);
  void OnPasswordBackspace();
  void OnPasswordEnter();
  std::u16string PasswordShown();
  void ResetOutputPins();
  // Progress, value field and result box cleared.
  void ClearRunDisplay();
  // Tabs disabled, the probe choice (correctProbes) shown.
  void OfferProbeChoice();
  // The probe was confirmed: the next START starts the test. Set by the
  // probe answer; cleared by START, leaving for the save page and MENU.
  bool ProbeConfirmed() const { return probeConfirmed_.load(); }

  // ---- Page operations ----
  void SelectMeasurementTab();
  void EnableTabs();
  void DisableTabs();
  void ResetMeasurementDisplay();
  void ResetTimerProgress();
  void AdvanceTimerProgress();
  void ReloadSettings();
  void StopMeasurement();
  bool OnExitKey();

  // ---- The run (hv_run.cc) ----
  void OnMeasurementStarted();
  // 100 ms have passed since the start frame was written: the START release
  // waits for it before it stops the run, so the stop does not overtake the
  // start. Cleared by each start.
  bool StartSettled() const { return startSettled_.load(); }
  void ClearStartSettled() { startSettled_ = false; }
  void OnStartSettled() { startSettled_ = true; }
  // When the page last began a run; a run whose board result never came
  // counts its length from it.
  platform::SystemTime PageStartTime();
  void OnStartIndicator();
  void OnBoardMessage(const instrument::BoardMessage& message);
  void OnReading(const instrument::BoardMessage& message);
  // A reading of the current that is not the characteristic.
  void ShowSecondCurrent(float milliampere);
  void ShowResultValue(float milliampere);
  void OnMeasurementEnded();
  // The status icon's two places: small in the header line during a run
  // (the please-wait sign, clear of the value), and the verdict at full size
  // right of the result box, where every other page shows its verdict (the
  // danger sign there is hidden by then).
  void PlaceStatusIconForRun();
  void PlaceStatusIconForVerdict();
  bool SaveResult(const std::shared_ptr<Customer>& customer);

  // ---- Auto-test steps (hv_auto_steps.cc) ----
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override { return StepParams(); }
  // The page's parameters as its step writer stores them.
  HvFlashStepParams StepParams();
  std::shared_ptr<AutoStep> KeptStep();

  // Set by the page switch on each show and by EXIT in the AUTO modes;
  // EnableTabs acts only while it is set.
  std::atomic<bool> TabsReenable{false};
  std::atomic<bool> NewStep{false};

  // What the run keeps (read by the save and by tests).
  std::atomic<bool> ResultReceived{false}, Failed{false}, Tripped{false}, FirstVoltageTaken{false};
  std::atomic<float> V0{0.0f}, Vlast{0.0f};
  // The current last shown in the result box as the board sent it (the box
  // keeps it rounded); the end judges it against the trip limit.
  std::atomic<float> ShownCurrent{0.0f};
  // The board reported a current over the trip limit (705, 706 for the
  // page's characteristic): the test has failed whatever code ends it.
  std::atomic<bool> OverLimitReported{false};
  // The board's trip (700) and pass (710) reports make the stored result
  // value 0 or 1 until the next current is shown; the shown text stays.
  std::atomic<bool> HasResultOverride{false};
  std::atomic<float> ResultOverride{0.0f};
  // Set once code 701 has ended the run and put up the alarm; cleared by
  // the next start. A synthetic 701 (no answer, stop not confirmed) is
  // followed by one more end call from run control, which must leave the
  // alarm as it is.
  std::atomic<bool> AlarmShown{false};

  ResultBox& Box() { return *box_; }
  ValueField& VoltageField() { return voltageField_; }
  ValueField& SecondCurrent() { return secondCurrent_; }

 private:
  // The board codes of OnBoardMessage that take more than a line.
  void OnVerdict(bool tripped);
  void OnAlarm();
  void OnVoltageReached();
  void ShowLimitExceeded(int characteristic);
  // The steps of OnLoaded, in its order.
  void BindHandlers();
  void SetUpTimerButtons();
  void SetUpValueDisplays();
  void ShowLoadedSettings();
  void ClearPasswordEntry();
  void ReadSettings();
  void ApplyStepParams(const AutoStep& step);
  AutoStepPage AutoSteps(std::function<void()> stop);
  void ApplyReadSettings();
  int IntSetting(int id);
  float FloatSetting(int id);
  void StoreIntSetting(int id, int value, bool write);
  void StoreFloatSetting(int id, float value, bool write);
  void ShowTimerBoxByMode();
  void ApplyOpenEditors();
  void ConfigureResultForMode();
  void ClearReady();

  platform::HResult OnMeasurementChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnUTestChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnUTestUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCharChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCharUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> mode_{0};
  std::atomic<int> characteristic_{0};
  std::atomic<bool> probeConfirmed_{false};
  // HoldsKeys and SwallowsStartRelease: key poll, timer and UI threads.
  std::atomic<bool> keysHeld_{false};
  std::atomic<bool> swallowRelease_{false};
  std::mutex settingsMutex_;
  std::map<int, Setting> settings_;
  std::atomic<bool> startSettled_{false};
  std::mutex stateMutex_;  // guards entry_, readyTimer_, indicatorTimer_, pageStartTime_
  PasswordEntry entry_;
  platform::SystemTime pageStartTime_;
  platform::TimerId readyTimer_ = 0, indicatorTimer_ = 0;
  ValueField voltageField_, secondCurrent_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, utestPage_, limitPage_,
      itcharPage_, correctProbes_, passwordGrid_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, utestTab_, limitTab_, itcharTab_,
      manualButton_, rampButton_, pulseButton_, burnButton_, appButton_, realButton_;
  platform::ui::Bound<SetTimerButton> timer75_, timer50_;
  platform::ui::Bound<UISetTimer> editor75_, editor50_;
  platform::ui::Bound<SetLimit> utest_, limit_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<platform::ui::TextBlock> charContent_, pfResult_, ipeResult_, iappUnit_, irealUnit_, irealText_,
      iappMain_, irealMain_, unitbox_, readyText_, timerBox_, utestTabText_, passwordShown_, nameBox_;
  platform::ui::Bound<platform::ui::Element> overRange_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::Image> probes_[3];
  platform::ui::Bound<platform::ui::Button> yes_, no_, enter_, backspace_;
  std::array<platform::ui::Bound<platform::ui::Button>, 10> keys_;
  platform::ui::Bound<StatusIcon> statusIcon_, voltageIcon_;
  platform::ui::Ref<platform::ui::TextBlock> headers_[4], iappT_, irealT_, utestText_, headerPass_, autoLabel_;
  platform::ui::Ref<platform::ui::Button> autoComplete_;
  KeptAutoStep keptStep_;
};

// The run routines and board handlers of the function (hv_run.cc).
bool StartHvFlash(HVFlashUI& page);
bool StopHvFlash(HVFlashUI& page);
void OnHvWarningSoundTimeout(HVFlashUI& page);
void OnHvFlashResult(HVFlashUI& page, const instrument::BoardMessage& message);
void PassMessageToHVFlashPage(HVFlashUI& page, instrument::BoardMessage& message);

// The rule the page hands its two timer controls: only one time editor is
// open, by mode (mode 10 closes the 50% ramp's, mode 17 the 75% ramp's).
class HvTimerPolicy : public SetTimerButtonPolicy {
 public:
  explicit HvTimerPolicy(HVFlashUI& page, platform::ui::Ref<SetTimerButton> timer75,
                         platform::ui::Ref<SetTimerButton> timer50)
      : page_(page), timer75_(std::move(timer75)), timer50_(std::move(timer50)) {}
  platform::ui::Ref<SetTimerButton> EditorToClose() override;

 private:
  HVFlashUI& page_;
  platform::ui::Ref<SetTimerButton> timer75_, timer50_;
};

// The rule the page hands its two limit controls: while page 4 is shown a
// held step key repeats every 100 ms in place of the control's own speed-up.
// A speed list goes first, and both controls are given one at set-up, so
// the rule holds for a control only while its list is empty.
class HvLimitPolicy : public SetLimitPolicy {
 public:
  static constexpr int kRepeatIntervalMs = 100;
  int FixedRepeatIntervalMs(int menuId) override;
};
std::shared_ptr<SetLimitPolicy> HvLimits();

}  // namespace insulation

using insulation::HVFlashUI;

// The loop and line impedance page ZlineLoopUI (page 9): six modes, three
// through the board and three through the loop adapter; the live mains
// voltage and the ready state while idle; a run that shows the loop
// impedance with its verdict, Ipsc and the voltage; the selection of the
// limit type, the protective device, the cable and the disconnection time;
// the save of a ZLINEResults record and the page's side of the auto-test
// steps.
//
// The page's parts: zline_page.cc (elements, configuration, modes, tabs,
// EXIT, the row), zline_selection.cc (the limit, device, cable and time
// selection and the auto-test steps), zline_run.cc (the routines run control
// calls, the board's and the adapter's codes, the verdict, the end, the
// save).
//
// Threads. Load, tabs and buttons run on the UI thread; START and EXIT on the
// key-poll thread; board results and codes on the board listener; the
// adapter's codes and results on the adapter's listener and timer threads.
// Element operations are safe from any thread, value fields and the result
// box lock themselves, the page's own numbers are atomics and the auto-test
// step it was handed is under its mutex.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>

#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "controls/value_field.h"
#include "instrument/board_protocol.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/loop/loop_limits.h"
#include "measure/loop/zline_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace loop {

// The SettingIDs of the page.
inline constexpr int kModeSetting = 16;
inline constexpr int kMaterialSetting = 60;
inline constexpr int kInsulationSetting = 61;
inline constexpr int kDeviceSetting = 62;
inline constexpr int kTripTimeSetting = 64;
inline constexpr int kLimitTypeSetting = 65;
inline constexpr int kCompensationSetting = 67;

class ZlineLoopUI : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .clearsRunningOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .sharesPrinterPort = true,
            .boardMeasurement = true,
            .needsSupply = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true, .supply = true, .tab = true}};
  }
  static constexpr PageId kPageId = kLoopPage;
  ZlineLoopUI();
  ~ZlineLoopUI() override;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The shell's row ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageEnteredAfterReload() override;
  // A return to the page that keeps its result puts the adapter in or out
  // of its mode as an entry does, and asks the board for the supply again.
  void OnPageReturned() override;
  int MeasuringMode() override { return GetMode(); }
  void PrepareDisplayAfterRefusal() override { PrepareDisplay(); }
  void OnPageShown() override;
  void OnDateTimeTimer() override { UpdateDateTime(); }
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { SelectMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override;
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableButtons(); }
  bool StartRun() override;
  bool StopRun() override;
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardError(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- Modes, display and run ----
  void ConfigurePage();
  void SelectMode(int mode);
  void StartSubMode(bool send);
  int GetMode() const { return mode_.load(); }
  int GetLoadedMode() const { return loadedMode_.load(); }
  bool IsReadyToStart() const { return true; }
  void OnMeasurementStarted();
  void OnLoopValue(float value);
  void EvaluateLoopResult(float z, float r, float x, float volts);
  void OnMeasurementEnded();
  void OnBoardError(const instrument::BoardMessage& message);
  void StopMeasurement();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  bool OnExitKey();
  void OnMeasurementTabChecked(bool playSound);
  void SelectMeasurementTab();
  void CheckMeasurementTab() { SelectMeasurementTab(); }
  void EnableButtons();
  void DisableButtons();
  void ShowModeTitle();
  void ColourModeTitle();
  void ShowResultCaption();
  void UpdateDateTime();
  // The START refusal's preparation of the display (no click).
  void PrepareDisplay() { OnMeasurementTabChecked(false); }

  // ---- Selection ----
  void InitProtectionControls();
  void SelectLimitType(int type);
  void SetProtectionType(int device);
  void CheckProtectionTypeButton(int device);
  void SetConductorMaterial(int material);
  void SetInsulation(int insulation);
  void SetTripTime(int index);
  void CheckModeButton(int mode);
  void NextSelectionStep();
  void OnProtectionTypeDone();
  void ShowLimitTexts();

  // ---- Auto-test steps ----
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void ApplyAutoStepParams(const AutoStep& step);
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  // The page's parameters as a step stores them.
  std::optional<AutoStepParams> CurrentStepParams() override;

  // ---- State for the run and the tests ----
  int SelectionStep() const { return step_.load(); }
  void SetSelectionStep(int step) { step_ = step; }
  int LimitType() const { return limitType_.load(); }
  int Device() const { return device_.load(); }
  int Material() const { return material_.load(); }
  int Insulation() const { return insulation_.load(); }
  int TripTimeIndex() const { return tripTime_.load(); }
  float Frequency() const { return frequency_.load(); }
  void SetFrequency(float hz) { frequency_ = hz; }
  float LoopR() const { return loopR_.load(); }
  float LoopX() const { return loopX_.load(); }
  void SetLoopR(float r) { loopR_ = r; }
  void SetLoopX(float x) { loopX_ = x; }
  // TRIP CURR. and Ut on the board path need the R and X of the run itself.
  bool VerdictNeedsLoopRX() const {
    const int type = limitType_.load();
    return (type == kLimitTripCurrent || type == kLimitUt) && !IsAdapterMode(mode_.load());
  }
  // Sets whether a board run waits for the last line of its result (the
  // frequency); returns what it was.
  bool AwaitResultEnd(bool awaiting) { return awaitingResultEnd_.exchange(awaiting); }
  // The board's last loop value (code 501; NaN for one without a number),
  // kept for its R and X (code 505).
  float LastLoopValue() const { return lastLoopValue_.load(); }
  void SetLastLoopValue(float value) { lastLoopValue_ = value; }
  float Compensation() const { return compensation_.load(); }
  bool ModeChanged() const { return modeChanged_.load(); }
  bool TakeModeChanged() { return modeChanged_.exchange(false); }
  bool NewStep() const { return newStep_.load(); }
  bool ReEnable() const { return reEnable_.load(); }
  ValueField& VoltageField() { return voltage_; }
  ValueField& IpscField() { return ipsc_; }
  ResultBox& Box() { return *box_; }
  // The nominal-current selector of a device (empty for another value).
  platform::ui::Ref<SetLimit> NominalCurrentControl(int device) const;
  platform::ui::Ref<SetLimit> BreakingCapacityControl() const { return mcbBreaking_; }
  platform::ui::Ref<SetLimit> SectionControl() const { return section_; }
  platform::ui::Ref<SetLimit> ConductorCountControl() const { return conductors_; }
  // What the verdict reads of the selection now.
  LoopSelection CurrentSelection();
  // SettingID 54 of the NominalVoltage page.
  static int NominalVoltageSetting();
  // Hands the page's side to the loop adapter link (its mode, codes and
  // results).
  void InstallAdapterHooks();

 private:
  void ReadSettings();
  void StoreSetting(int id, int value);
  void ClearFields();
  void ConfigureResultBox(int mode);
  void ShowWarning(int textId);
  void ShowReady(bool ready);
  // The board's codes that OnBoardError answers beyond a plain stop.
  void OnSupplyReady();               // 500
  void ShowSupplyFault();             // 510
  void StopWithoutResult();           // 511
  void OnAdapterFault();              // 590
  void ShowAbortMessage();            // 598
  void ShowTimeCaptions();
  std::u16string ShownValueText(const platform::ui::Ref<SetLimit>& limit);
  void HideNominalControls();
  void HideBreakingControls();
  void BindHandlers();
  // The tabs' and buttons' handlers.
  void OnMeasurementChecked();
  void OnMeasurementUnchecked();
  void OnModeChecked();
  void OnModeUnchecked();
  void OnLimitChecked();
  void OnLimitUnchecked();
  void OnTypeChecked();
  void OnTypeUnchecked();
  void OnWireChecked();
  void OnWireUnchecked();
  void OnModeButton(int mode);
  void OnLimitButton(int type);
  void OnDeviceButton(int device);
  void OnMaterialButton(int material);
  void OnInsulationButton(int insulation);
  void OnTripButton(int index);
  // The page's part in the AUTO step recipes, with the stop the caller
  // wants.
  AutoStepPage AutoSteps(std::function<void()> stop);

  std::atomic<int> mode_{kBoardLN};
  std::atomic<int> loadedMode_{kBoardLN};
  std::atomic<int> material_{0}, insulation_{0}, device_{0}, tripTime_{1}, limitType_{0};
  std::atomic<float> compensation_{0.0f};
  std::atomic<float> frequency_{50.0f}, loopR_{0.0f}, loopX_{0.0f};
  std::atomic<int> step_{0};
  std::atomic<bool> modeChanged_{false}, reEnable_{false}, newStep_{false};
  // Set by the loop value of a board run that waits for this run's X
  // (board listener thread; cleared by the start on the UI thread).
  std::atomic<bool> awaitingResultEnd_{false};
  // Set and read where the board's messages are handled.
  std::atomic<float> lastLoopValue_{0.0f};
  KeptAutoStep autoStep_;

  ValueField voltage_, ipsc_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::TextBlock> title_, voltageCaption_, ulnResult_, ulnUnit_, ipscResult_, ipscUnit_,
      resultCaption_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_;
  platform::ui::Bound<SetLimit> zLoopLimit_;
  platform::ui::Ref<platform::ui::Grid> measPage_, modeButtons_, protectionPage_, protectionButtons_, materialGrid_,
      coatingGrid_, maxTripping_;
  platform::ui::Ref<platform::ui::RadioButton> limitTab_, typeTab_, wireTab_, tsetTab_, tsetCheckedTab_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 15> modeButtons6_;  // by mode value
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 5> limitButtons_;   // by limit type
  std::array<platform::ui::Ref<platform::ui::RadioButton>, kDeviceCount> deviceButtons_;
  std::array<platform::ui::Ref<SetLimit>, kDeviceCount> nominal_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 2> materialButtons_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 3> insulationButtons_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 4> tripButtons_;
  platform::ui::Ref<SetLimit> fuseBreaking_, mcbBreaking_, section_, conductors_;
  platform::ui::Ref<platform::ui::Button> nominalNext_, autoComplete_;
  platform::ui::Ref<StatusIcon> statusIcon_;
  platform::ui::Ref<platform::ui::TextBlock> unitText_, readyText_, unomLimit_, leadsCompensated_, params_, autoLabel_,
      timerBox_;
  platform::ui::Ref<platform::ui::ProgressBar> progress_;
  // Looked up and never found in the layout; kept empty.
  platform::ui::Ref<platform::ui::Element> zullResult_, zLineLimit_, tolvaLimit_, limitZln_, limitZlnPage_, ulpeResult_,
      protectionTypegM_;
};

// Run control's routines and handlers of the function (zline_run.cc).
bool StartZline(ZlineLoopUI& page);
bool StopZline(ZlineLoopUI& page);
void OnZlineResult(ZlineLoopUI& page, const instrument::BoardMessage& message);
void PassMessageToZlinePage(ZlineLoopUI& page, instrument::BoardMessage& message);
// Writes a frame on the board link.
void SendZlineFrame(std::string_view frame);

}  // namespace loop

using loop::ZlineLoopUI;

// The earth resistance page RAMeasurement (page 10): the nominal residual
// current IΔN chosen from seven, the limit UL / IΔN taken from the contact
// voltage of the ContactVoltage page, the board's idle read of the mains
// voltage and its ready state, a run with countdown, RA with its verdict and
// the contact voltage Uc, the save of an RAResults record and the page's
// side of the auto-test steps.
//
// The run (the routines run control calls, the board's results and status
// codes, the end, the save) is in ra_run.cc; the shell calls the page's
// virtual members (shell_page.h).
//
// Threads. Load, tabs and buttons run on the UI thread; START and EXIT on
// the key-poll thread; results and codes on the board listener; the
// countdown on the page's progress thread. Element operations are safe from
// any thread, value fields and the result box lock themselves, and the
// page's own numbers are atomics.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "controls/page_helpers.h"
#include "controls/result_box.h"
#include "controls/value_field.h"
#include "controls/set_limit.h"
#include "instrument/board_protocol.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/earth/ra_rules.h"
#include "measure/earth/ra_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace earth {

class RAMeasurement : public MeasurementPage {
 public:
  Traits PageTraits() const override {
    return {.startsPageTimerOnShow = true,
            .clearsRunningOnShow = true,
            .clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .needsSupply = true,
            .stopsWhenLeftForMenu = true,
            .selectsTabOnStop = true,
            .functionMenuStop = {.page = true, .supply = true, .tab = true}};
  }
  static constexpr PageId kPageId = kRaPage;
  RAMeasurement();
  ~RAMeasurement() override;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The shell's row ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { ResetMeasurementDisplay(); }
  // Back from the save or recall pages with the shown result kept.
  void OnPageReturned() override;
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
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardMessage(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- Page operations ----
  void ResetMeasurementDisplay();
  void ReloadSettings();
  void SelectNominalCurrent(int index);
  void OnMeasurementStarted();
  void ShowResultValue(float ohm);
  void OnBoardMessage(const instrument::BoardMessage& message);
  void OnMeasurementEnded();
  void StopMeasurement();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  bool OnExitKey();
  void SelectMeasurementTab();
  void EnableButtons();
  void DisableButtons();
  void UpdateDateTime();

  // ---- Auto-test steps ----
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void BeginAutoStepCreation() override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  // The page's parameters as a step stores them.
  std::optional<AutoStepParams> CurrentStepParams() override;

  // ---- The run's values (ra_run.cc and tests) ----
  int NominalCurrentIndex() const { return nominalCurrent_.load(); }
  // The nominal current's record (its index); -1 for another record.
  int SettingValue(int settingId) override;
  float Setting42() const { return setting42_.load(); }
  float Frequency() const { return frequency_.load(); }
  void SetFrequency(float hz) { frequency_ = hz; }
  ValueField& UcField() { return uc_; }
  // The run's contact voltage came (set) or is awaited (cleared).
  void SetContactVoltageSeen(bool seen) { ucSeen_ = seen; }
  ValueField& UlnField() { return uln_; }
  ValueField& UlpeField() { return ulpe_; }
  ValueField& IpscField() { return ipsc_; }
  ResultBox& Box() { return *box_; }
  platform::ui::Ref<SetLimit> LimitControl(int index) const;
  // SettingID 53 of the ContactVoltage page.
  static int ContactVoltageSetting();
  // The countdown of code 509; the ticker of the run (at most one) advances
  // the bar once a second while the run lasts.
  void StartCountdown(const Countdown& countdown);
  void ProgressThread();
  bool NewStep() const { return newStep_.load(); }

 private:
  void ReadSettings();
  void ClearFields();
  // The page's part in the AUTO step recipes, with the stop of the caller.
  AutoStepPage AutoSteps(std::function<void()> stop);
  void ShowWarningOf(const RaCodeAction& action);
  platform::HResult OnAutoCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNominalTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNominalTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLimitTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<float> frequency_{50.0f};
  std::atomic<int> nominalCurrent_{1};
  std::atomic<float> setting42_{5.0f};
  std::atomic<bool> newStep_{false};
  // The run's contact voltage came: the board's last result, which ends the
  // run and without which the resistance is no result.
  std::atomic<bool> ucSeen_{false};
  // Whether the countdown ticker is on (guarded by the ticker mutex).
  std::atomic<bool> tickerOn_{false};
  std::shared_ptr<AutoStep> autoStep_;

  ValueField uc_, uln_, ulpe_, ipsc_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, limitPage_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<platform::ui::TextBlock> ulnResult_, ulpeResult_, ipscResult_, timerBox_, ulnUnit_, ulpeUnit_,
      ipscUnit_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<SetLimit> firstLimit_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, limitTab_;
  platform::ui::Ref<platform::ui::Grid> nominalPage_;
  platform::ui::Ref<platform::ui::RadioButton> nominalTab_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, kNominalCurrentCount> inButtons_;  // by index
  std::array<platform::ui::Ref<SetLimit>, kNominalCurrentCount> limits_;                     // by index
  platform::ui::Ref<StatusIcon> statusIcon_;
  platform::ui::Ref<platform::ui::TextBlock> unitBox_, ucCaption_, ucResult_, ucUnit_, ucLimit_, ulpeCaption_,
      readyText_, timerBoxCopy_, header_, header1_, autoLabel_;
  platform::ui::Ref<platform::ui::ProgressBar> progressCopy_;
  platform::ui::Ref<platform::ui::Button> autoComplete_;
};

// Run control's routines and handlers of the function (ra_run.cc).
bool StartRa(RAMeasurement& page);
bool StopRa(RAMeasurement& page);
void OnRaResult(RAMeasurement& page, const instrument::BoardMessage& message);
void PassMessageToRaPage(RAMeasurement& page, instrument::BoardMessage& message);
// Writes a frame on the board link.
void SendRaFrame(std::string_view frame);

}  // namespace earth

using earth::RAMeasurement;

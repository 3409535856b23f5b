// The power page PUIsocUI (page 5): a load run from the mains while the
// board reports apparent power, active power, power factor, line voltage,
// load current and PE current again and again. The page shows each complete
// set, keeps minimum, average and maximum of every quantity, warns of a PE
// current the board reports as too high, and at the end shows each maximum
// with "-MAX-" and the verdict of the maximum apparent power against the
// power limit. SAVE stores a POWERResults record.
//
// The run is confirmed by the operator (the question box) before anything is
// sent; it lasts until STOP (manual mode) or for the set time (timed mode).
//
// Threads. Load, tabs, the question and the AUTO steps run on the UI thread;
// START and EXIT on the key-poll thread; values and events on the board
// listener; the end on whichever thread stopped the run; the PE warning's
// sound stop on a timer thread. Value fields and the result box lock
// themselves; the page's numbers are atomics and its warning timer is under
// the page's mutex.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>

#include "controls/page_helpers.h"
#include "controls/result_box.h"
#include "controls/value_field.h"
#include "controls/set_limit.h"
#include "controls/set_timer.h"
#include "instrument/board_protocol.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/auto_step_page.h"
#include "shell/mode_offer.h"
#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/power/power_rules.h"
#include "measure/power/power_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace power {

inline constexpr int kModeSetting = 25, kPowerLimitSetting = 26, kPeLimitSetting = 27, kTimerSetting = 31,
                     kPolaritySetting = 43;
// The PE current limit keeps presets of its own, apart from the power
// limit's (MenuID 5).
inline constexpr int kPowerLimitMenuId = 5, kPeLimitMenuId = 10045, kTimerMenuId = 5;

class PUIsocUI : public MeasurementPage, public ModeOffer {
 public:
  Traits PageTraits() const override {
    return {.clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .selectsTabOnStop = true};
  }
  static constexpr PageId kPageId = kPowerPage;
  PUIsocUI();
  ~PUIsocUI() override;

  platform::HResult OnLoaded();
  platform::HResult FindElements();

  // ---- The shell's row ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { OnShow(); }
  void OnDateTimeTimer() override { RefreshDateTime(); }
  // The reduced variant measures phase to phase: RCDPOL withdrawn, showing
  // "P-P", and kept so while the page enables its tabs.
  void OnBoardVariant(bool reduced, bool rcdTypeBUnavailable) override;
  int MeasuringMode() override { return GetMode(); }
  // Its mode and polarity; -1 for another record.
  int SettingValue(int settingId) override;
  void ShowPhaseToPhaseVariant();
  void OnTimerProgressStep() override { StepTimerProgress(); }
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  bool OnExitKeyPressed() override { return OnExitKey(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { ShowMeasurementTab(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override;
  // The function menu does not stop a power run.
  void StopPageMeasurement() override {}
  void EnableAfterAutoStep() override { EnableButtons(); }
  std::optional<int> MeasuringSeconds() override {
    const platform::ui::Ref<UISetTimer> editor = TimerEditor();
    return editor ? editor->GetSeconds() : 0;
  }
  bool StartRun() override;
  bool StopRun() override;
  void OnRunMessage(instrument::BoardMessage& message) override { OnIntermediateMessage(message); }
  void OnRunEnded() override { OnMeasurementStopped(nullptr); }

  // ---- Page operations ----
  void OnShow();
  void SetMode(int mode);
  void SetPolarity(int polarity);
  int GetMode() const { return mode_.load(); }
  int GetPolarity() const { return polarity_.load(); }
  int GetTimerSeconds();
  void AskStartConfirmation();
  platform::HResult OnStartConfirmed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnStartRefused(platform::ui::Element* sender, const platform::ui::EventArgs&);
  void OnMeasurementStopped(platform::ui::Element* sender);
  void ShowApparentPower(float va);
  void OnIntermediateMessage(const instrument::BoardMessage& message);
  void StepTimerProgress();
  void RefreshDateTime();
  void OnHostTimer1036();
  void ShowMeasurementTab();
  // Leaving the MODE tab (also each time the page is entered): the time on
  // the tab, the mode stored.
  platform::HResult OnModeTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  void EnableButtons();
  void DisableButtons();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  bool OnExitKey();
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  // The maximum marker belongs to a stand-alone run: an auto test's run
  // keeps it hidden.
  void OnAutoStepRunLoaded() override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  // The page's parameters as a step stores them.
  std::optional<AutoStepParams> CurrentStepParams() override;

  // ---- The run's values (power_run.cc and tests) ----
  void KeepValue(int code, float value);
  float LastValue(int code) const;
  // Shows the kept set: apparent power, then PF, P, ULN, IL, IPE.
  void ShowValueSet();
  ResultBox& Box() { return *box_; }
  platform::ui::Ref<UISetTimer> TimerEditor() const { return timerEditor_.ref(); }
  ValueField& Field(int code);
  platform::ui::Ref<SetLimit> PowerLimit() const { return powerLimit_.ref(); }
  platform::ui::Ref<SetLimit> PeLimit() const { return peLimit_.ref(); }
  bool NewStep() const { return newStep_.load(); }
  bool Reenable() const { return reenable_.load(); }

 private:
  // The steps of OnLoaded, in its order.
  void BindHandlers();
  void SetUpTimerButton();
  void SetUpValueDisplays();
  void ApplyLoadedSettings();
  void ReadSettings();
  void ClearFields();
  // The page's part in the AUTO step recipes; it stops nothing of its own.
  AutoStepPage AutoSteps(std::function<void()> enableControls);
  void ApplyPolarityButtons();
  void ShowTimeOnModeTab();
  void StartPeWarning();
  void EndPeWarning();
  void StorePolarity();
  platform::HResult OnAutoCompleteClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnManualChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTimerButtonClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPowerLimitTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPowerLimitTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPeLimitTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPeLimitTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolarityTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolarityTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolPosClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolNegClick(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> mode_{1};
  std::atomic<int> polarity_{0};
  std::atomic<bool> reenable_{false};
  std::atomic<bool> newStep_{false};
  std::atomic<bool> reducedVariant_{false};  // the board's, as reported at start-up
  std::array<std::atomic<float>, 6> lastValues_{};
  std::mutex mutex_;  // guards warningTimer_, the captions and autoStep_
  platform::TimerId warningTimer_ = 0;
  std::u16string modeCaption_, limitCaption_, polarityCaption_;
  std::shared_ptr<AutoStep> autoStep_;

  ValueField il_, uln_, p_, ipe_, pf_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, modePage_, powerLimitPage_, ipeLimitPage_,
      polPage_, ipeOverEvent_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, modeTab_, powerLimitTab_, ipeLimitTab_, polTab_,
      manualButton_, polPos_, polNeg_;
  platform::ui::Bound<SetTimerButton> timerButton_;
  platform::ui::Bound<UISetTimer> timerEditor_;
  platform::ui::Bound<SetLimit> powerLimit_, peLimit_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<platform::ui::TextBlock> unitBox_, pfResult_, ipeResult_, pResult_, ulnResult_, ilResult_,
      ulnUnit_, ilUnit_, ipeUnit_, unitP_, maxIndicator_, timerBox_, autoLabel_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<DateTime> dateTime_;
  platform::ui::Bound<StatusIcon> statusIcon_;
  platform::ui::Bound<platform::ui::Button> autoComplete_;
};

// Run control's routines and handlers of the function (power_run.cc).
bool StartPower(PUIsocUI& page);
bool StopPower(PUIsocUI& page);
// The end frame three times, 150 ms apart, on a thread of its own.
void SendPowerStopFrames();
void OnPowerResult(PUIsocUI& page, const instrument::BoardMessage& message);
void PassMessageToPowerPage(PUIsocUI& page, instrument::BoardMessage& message);
void SendPowerFrame(std::string_view frame);

}  // namespace power

using power::PUIsocUI;

// The RCD page (RCDUI, page 8): the choice of type, rated residual current
// IΔn, test mode, polarity and delay on four parameter tabs with the rules
// that keep them to what the board can test; the board readout while idle
// (READY, U L-N, U L-PE); a single test of modes 0 to 4 with its verdict; the
// AUTO sequence of mode 5 (six tests, waits for the device to be switched on
// again, the recovery countdown of selective devices); the board's status
// codes; the save of a result.
//
// The rules and frames are plain functions (rcd_rules.h), the record is
// RCDResults (rcd_results.h). The run (start and stop routines, the board's
// results, status codes, AUTO sequence, save) is in rcd_run.cc; it reaches
// the run control through RegisterMeasurementRun and the shell through the
// page's virtual members (shell_page.h).
//
// Threads. Load, tabs and buttons run on the UI thread; START, SAVE and EXIT
// on the key-poll thread; results and status codes on the board listener;
// the countdown tick on a timer thread. Element operations are safe from any
// thread; the page's numbers and flags are atomics, its Setting records are
// guarded by settingsMutex_ and the countdown timer by countdownMutex_.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "controls/page_helpers.h"
#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "controls/value_field.h"
#include "instrument/board_protocol.h"
#include "measure/rcd/rcd_results.h"
#include "measure/rcd/rcd_step_params.h"
#include "platform/timers/timers.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/mode_offer.h"
#include "shell/page_ids.h"
#include "shell/auto_step_page.h"
#include "shell/auto_steps.h"
#include "shell/shell_page.h"
#include "store/settings.h"
#include "measure/rcd/rcd_function.h"

class Customer;
class DateTime;
class StatusIcon;

namespace rcd {

class RCDUI;
// The countdown timer's context: a counted reference to the page, held on
// the heap while the timer is armed.
struct RcdPageRef {
  std::shared_ptr<RCDUI> page;
};

// SettingIDs of the page.
inline constexpr int kTypeSetting = 9, kModeSetting = 10, kIdnSetting = 11, kPolaritySetting = 38,
                     kSpareSetting = 49;

class RCDUI : public MeasurementPage, public ModeOffer {
 public:
  Traits PageTraits() const override {
    return {.clearsSkipTimeoutOnEntry = true,
            .boardMeasurement = true,
            .needsSupply = true,
            .functionMenuStop = {.page = true, .supply = true, .tab = true}};
  }
  static constexpr PageId kPageId = kRcdPage;
  RCDUI();
  ~RCDUI() override;

  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // ---- The shell's row ----
  void OnPageEntered() override;
  void ReloadParameters() override;
  void OnPageShown() override { OnShow(); }
  void OnPageReturned() override { OnReturn(); }
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override;
  void OnBoardResult(instrument::BoardMessage message) override;
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  void OnDateTimeTimer() override { RefreshDateTime(); }
  bool OnExitKeyPressed() override { return OnExitKey(); }
  int MeasuringMode() override { return GetMode(); }
  int SettingValue(int settingId) override { return IntSetting(settingId); }
  bool StartEndsSequence() override;
  // The automatic sequence's message of code 201 is up: START answers it by
  // stopping. Set by that code; cleared when the board reports ready again,
  // a sequence begins or the run ends.
  bool AnswersStartByStopping() override { return waitsForStart_.load(); }
  bool HasResultToSave() override { return box_->HasValue(); }
  void OnSelectMeasurementTab() override { ShowMeasurementView(); }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override { return SaveResult(customer) ? 1 : 0; }
  void ResetResultDisplay() override;
  void StopPageMeasurement() override { StopMeasurement(); }
  void EnableAfterAutoStep() override { EnableTabs(); }
  bool StartRun() override;
  bool StopRun() override;
  void OnRunMessage(instrument::BoardMessage& message) override { OnBoardStatus(message); }
  void OnRunEnded() override { OnMeasurementEnded(); }

  // ---- Auto-test steps (rcd_auto_steps.cc) ----
  void BeginAutoStepCreation() override;
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override;
  void CompleteAutoStep() override;
  void BuildAutoResultTexts(const AutoStep& step, const AutoResultRow& row) override;
  std::optional<AutoStepParams> CurrentStepParams() override { return StepParams(); }
  // The page's parameters as its step writer stores them.
  RcdStepParams StepParams();
  std::shared_ptr<AutoStep> KeptStep();
  bool StepBeingCreated() const { return stepBeingCreated_.load(); }

  // ---- Parameters ----
  void SetType(int type);
  void SetIdn(int idn);
  void SetMode(int mode);
  void SetPolarity(int polarity);
  int GetType() const { return type_.load(); }
  int GetMode() const { return mode_.load(); }
  int GetIdn() const { return idn_.load(); }
  int GetPolarity() const { return polarity_.load(); }
  int GetAutoStep() const { return autoStep_.load(); }
  void SetAutoStep(int step) { autoStep_ = step; }
  // The value of one of the page's Setting records; -1 without one.
  int IntSetting(int id);
  void ReloadSettings();
  void UpdateModeCaption();
  void ShowModeCaption(int mode, int type);
  void UpdateTypeButtons();
  void UpdateIdnButtons();
  void UpdateModeButtons() override;
  void CheckModeButton(int mode);
  void RedrawTypeTab();
  // The board cannot test type B (early hardware with the reduced variant):
  // kept, and WithdrawTypeB.
  void OnBoardVariant(bool reduced, bool rcdTypeBUnavailable) override;
  // A B type becomes type 1 (setting written) and TypeB is disabled.
  void WithdrawTypeB();
  // Run control's RCD handler does not call it.
  void OnVoltagesShown(float) {}

  // ---- Page operations ----
  void OnShow();
  // Back from the save or recall pages with the shown result kept.
  void OnReturn();
  void EnableTabs();
  void DisableTabs();
  void ShowMeasurementView();
  void PrepareResultArea();
  bool OnExitKey();
  void RefreshDateTime();
  void StopMeasurement();
  void RestartMeasurement();
  // The board's readout begun afresh, polling left as it is: the board
  // reports the supply again.
  void RestartReadout();
  void ShowResultText(std::u16string_view text);

  // ---- Run (rcd_run.cc) ----
  void PrepareStart();
  void ShowTripTimeResult(float value);
  void ShowCurrentOrNoTripResult(float value);
  void OnMeasurementEnded();
  bool SaveResult(const std::shared_ptr<Customer>& customer);
  void OnBoardStatus(const instrument::BoardMessage& message);
  void BeginAutoSequence();
  void SendAutoStep();
  void OnAutoStepResult(float tripTime, bool tripped);
  void OnRecoveryTick(RcdPageRef* context);
  // What the run control's result routine writes on the page.
  void SetFrequency(float hz) { frequency_ = hz; }
  float Frequency() const { return frequency_.load(); }
  void SetTripOutMarker(float marker) { tripOut_ = marker; }
  float TripOutMarker() const { return tripOut_.load(); }
  void ShowVoltages(float uln, float ulpe);
  void ShowRampTripTime(float ms);
  void SetLastStatusCode(int code) { lastStatus_ = code; }
  int LastStatusCode() const { return lastStatus_.load(); }
  // The contact-voltage choice of its settings page: 1 = 50 V.
  int ReadContactVoltage();
  bool CountdownRunning() const { return countdownRunning_.load(); }
  int CountdownSeconds() const { return countdown_.load(); }
  // Whether the countdown timer holds a page reference now.
  bool CountdownHoldsPage();
  // The run's flags back to their start: trip marker of the new run, last
  // status code, countdown.
  void ClearRunState();
  // The values the save hands the record.
  RcdValues CollectValues();

  ResultBox& Box() const { return *box_; }
  platform::ui::Ref<StatusIcon> Icon() const { return statusIcon_; }
  platform::ui::Ref<SetLimit> DelayControl() const { return delay_; }

  std::atomic<bool> TabsReenable{false};

 private:
  // The status codes OnBoardStatus answers beyond a stop with a warning.
  void OnBoardReady(bool running);     // 200
  void OnBoardNotReady(bool running);  // 201
  void StopOnContactVoltage();         // 207
  void ShowSupplyFault();              // 209
  void ApplyStepParams(const AutoStep& step);
  AutoStepPage AutoSteps(std::function<void()> stop);
  void BindHandlers();
  void ConfigureValueFields();
  void ConfigureDelay();
  void ReadIntSetting(int id);
  void SetIntSettingValue(int id, int value);
  void WriteIntSetting(int id);
  void CheckTypeButtons(int type);
  void CheckIdnButton(int idn);
  void ApplyModePanels(int mode);
  void ClearValueFields();
  void ClearAutoFields();
  void ShowUcLimit();
  void ShowDelta5Caption();
  void KillCountdown();
  void ArmCountdown();
  void ShowCountdownWarning(int textId, int number);
  void OnTypeChanged();
  void ShowRowText(std::size_t row, std::u16string_view text);

  void OnShapeChecked(int shape);
  void OnCharacteristicChecked(int characteristic);
  void OnIdnButton(int idn);
  void OnModeButton(int mode);
  void OnPolarityButton(int polarity);
  void OnDelayedClick();
  void OnTypeNextClick();
  void OnRcdNextClick();
  platform::HResult OnMeasurementTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMeasurementTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnModeTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTypeTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnTypeTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnIdnTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnIdnTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolarityTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPolarityTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);

  // Parameters.
  std::atomic<int> type_{1}, idn_{0}, mode_{0}, polarity_{0}, contact_{0};
  std::atomic<bool> showingType_{false};  // the type buttons are checked by the page
  // The board cannot test type B, as it reported at start-up: TypeB stays
  // withdrawn and a B type is never kept.
  std::atomic<bool> typeBUnavailable_{false};
  std::mutex settingsMutex_;  // guards settings_
  std::map<int, Setting> settings_;

  // Run state.
  std::atomic<float> frequency_{50.0f}, tripOut_{0.0f};
  std::atomic<int> autoStep_{0}, countdown_{0}, lastStatus_{-1};
  std::atomic<bool> countdownRunning_{false}, countdownFinished_{false}, readyReported_{false},
      readyShown_{false}, stepBeingCreated_{false};
  // AnswersStartByStopping: board listener and key poll.
  std::atomic<bool> waitsForStart_{false};
  std::mutex countdownMutex_;  // guards countdownTimer_ and countdownContext_
  platform::TimerId countdownTimer_ = 0;
  std::shared_ptr<RcdPageRef> countdownContext_;
  // The value the result box shows (the save stores it) and the AUTO rows'
  // values (-1: no trip).
  std::atomic<float> shownResult_{0.0f};
  std::array<std::atomic<float>, 6> rowValues_{};

  // Value fields.
  ValueField uln_, ulpe_, ramp_;
  std::array<ValueField, 6> autoFields_;
  std::array<ValueField, 4> spare_;

  // Required elements.
  platform::ui::Bound<platform::ui::Grid> layoutRoot_, measurementPage_, typePage_, inPage_, modePage_, polPage_,
      notAutoResults_, autoResults_, typeTabContentS_;
  platform::ui::Bound<platform::ui::RadioButton> measurementTab_, typeTab_, idnTab_, modeTab_, polTab_, typeAC_,
      typeA_, typeB_, typeACS_, typeAS_, typeBS_, polPos_, polNeg_;
  platform::ui::Bound<platform::ui::TextBlock> typeTabContent_, tabContentBox_, rcdIdn_, delta5NTypeB_, rcdUnitText_,
      timerBox_, ulpeUnit_, ulnUnit_, reResult_, ucResult_, autoTidelnUnit_, autoTKidelNUnit_, autoIdelNUnit_,
      autoUcUnit_, autoT05idelnUnit_;
  platform::ui::Bound<platform::ui::Image> imageRamp_, imageRampBlack_;
  platform::ui::Bound<platform::ui::ProgressBar> progress_;
  platform::ui::Bound<ResultBox> box_;
  platform::ui::Bound<DateTime> dateTime_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 7> idnButtons_;
  std::array<platform::ui::Ref<platform::ui::RadioButton>, 6> modeButtons_;
  // Optional elements.
  platform::ui::Ref<platform::ui::Image> rampImageTab_;
  platform::ui::Ref<platform::ui::Button> typeNext_, rcdNext_, autoComplete_, contact25_, contact50_;
  KeptAutoStep keptStep_;
  platform::ui::Ref<platform::ui::Grid> delayedLimit_, idelResultRamp_;
  platform::ui::Ref<SetLimit> delay_;
  platform::ui::Ref<platform::ui::Rectangle> disabledRect1_, disabledRect2_;
  platform::ui::Ref<platform::ui::TextBlock> ucLimit_, readyText_, autoLabel_, autoUnitCopy_, rampUnit_,
      rampResult_, auto5tPos_, auto5tNeg_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 6> autoValues_;
  platform::ui::Ref<StatusIcon> statusIcon_;
};

// The run routines and the board's results of the function (rcd_run.cc).
bool StartRcd(RCDUI& page);
bool StopRcd(RCDUI& page);
void OnRcdResult(RCDUI& page, const instrument::BoardMessage& message);
void PassMessageToRcdPage(RCDUI& page, instrument::BoardMessage& message);
// The run control's RCD state: the last code-200 value and whether a trip
// report (203) came since the last 205.
float RcdValue200();
bool RcdFirstStage();
void ClearRcdRunFlags();
// The board link write.
void SendRcdFrame(std::string_view frame);

}  // namespace rcd

using rcd::RCDUI;

// The page interface: what a page does for the shell (entered, left, shown,
// its texts, keys, typed keys, the save and the AUTO steps) and, for a
// measurement page, for run control (start, stop, the board's messages).
// A command only one page takes comes from that page's own folder, which
// calls the page by its class (memory/memory_navigation.h ...), or through
// an interface the page implements (auto_run.h).
//
// Every page the program shows derives from ShellPage or MeasurementPage and
// overrides what it does. The page table keeps each page (pages.h,
// GetShellPage) and the shell calls these members on it directly; a member a
// page does not override gives the base's answer, which is the shell's own
// default (nothing done, not handled). The compiler checks that a
// measurement page implements every member each measurement page must have.
//
// Threads: the members run on their caller's thread: the UI thread (page
// switches, window timers, touch handlers, typed keys), the key-poll thread
// (front-panel keys, their page switches), the save thread and the board
// listener (board messages); the run members as run_control.h says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "platform/ui/ui.h"
#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "store/list_and_blink.h"
#include "shell/typed_keys.h"

class AutoStep;
class AutoTest;
class Customer;
struct AutoResultRow;

class ShellPage : public platform::ui::UserControl {
 public:
  // ---- The page switch (pages.h) ----
  virtual void OnPageLeft() {}
  virtual void OnPageShowing() {}  // every show, a return included
  virtual void OnPageEntered() {}  // entry, before any reload (not on a return)
  virtual void ReloadParameters() {}
  virtual void OnPageEnteredAfterReload() {}
  virtual void OnPageShown() {}  // the page's own on-show actions
  virtual void OnPageReturned() {}  // a return that keeps the shown result
  // Window timer 1035 while the page is shown; without a refresher of its
  // own the page shows the time in its DateTime control.
  virtual void OnDateTimeTimer();
  virtual void OnTimerProgressStep() {}  // one step of the measuring-time progress
  virtual void OnKeyboardTimer() {}      // window timer 1045 while the page is shown
  virtual void ApplyPageLanguage() {}    // the page's texts in the current language
  virtual void OnBoardResult(instrument::BoardMessage) {}
  virtual void OnBoardIntermediate(instrument::BoardMessage&) {}
  // A Setting record the page keeps in memory (the settings pages' live
  // values: page 39: 48, 40: 53, 41: 54, 36: 82, 43: 83; a measurement
  // page's parameters): its value (-1 for none), and its change, stored
  // (false for none; only the settings pages store). The one way the shell,
  // the controls (ControlsHost::PageSetting) and the other pages read it;
  // asked from any thread.
  virtual int SettingValue(int /*settingId*/) { return -1; }
  virtual bool StoreSettingValue(int /*settingId*/, int /*value*/) { return false; }
  // One number of the board's version report (part 0: M, 1: V).
  virtual void OnFirmwarePart(int /*part*/, int /*value*/) {}

  // ---- Front-panel keys (key_actions.h) ----
  // EXIT: true when the page handled it. On a function page and the HV page
  // false means "leave for the BootScreen"; other pages' answer is not used.
  virtual bool OnExitKeyPressed() { return false; }
  // The page has a result to save (its result box holds a value; the AUTO
  // menu: an instance can be saved).
  virtual bool HasResultToSave() { return false; }
  // RPE 2-wire page: its lead-compensation message is up (SAVE, RECALL, the
  // function-menu key and MENU refuse), and START's answer to the ended
  // compensation run.
  virtual bool CompensationPending() { return false; }
  virtual void AcceptCompensationResult() {}
  virtual void OnSelectMeasurementTab() {}
  // The page's measuring mode (HV page: 9 = BURN; RCD page: 5 = AUTO); 0 for
  // a page without modes. Run control's read request and the controls
  // (ControlsHost::PageMode) ask it; any thread.
  virtual int MeasuringMode() { return 0; }
  // START handled by the page itself (visual inspection; the AUTO menu in
  // run mode runs its current step).
  virtual void OnStartKeyPressed() {}
  // Its display after START was refused for want of the supply.
  virtual void PrepareDisplayAfterRefusal() {}
  // RECALL on the page (the recall menu: recall the last; the viewer: next
  // view tab); the function-menu key on the BootScreen.
  virtual void OnRecallKeyPressed() {}
  virtual void OnFunctionKeyPressed() {}
  // The name entry page is left by RECALL, the function-menu key or MENU.
  virtual void OnLeftByKey() {}

  // ---- The key and switch moments a page takes part in ----
  // What the shell asks of the page before it acts on a key: fixed for the
  // page's life.
  struct Traits {
    // -- The switch, the safety input and the typed keys --
    // What the switch to a measurement function's page does besides the
    // page's own hooks (pages.h): on show, the measurement-page timer
    // started, the run counted as ended, the running flag cleared; on entry,
    // the board's next time-out taken again.
    bool startsPageTimerOnShow = false;
    bool endsRunOnShow = false;
    bool clearsRunningOnShow = false;
    bool clearsSkipTimeoutOnEntry = false;
    // The HV state outputs: idle (69 high, 55 low) while the page is shown,
    // both low once it is left.
    bool drivesHvOutputs = false;
    // The page uses the port it shares with the printer (SharedPortUse 1
    // while shown) and looks for what is plugged in when entered; EXIT
    // frees the port before the page's own EXIT runs.
    bool sharesPrinterPort = false;
    // The safety input guards the page's run: a START press waits while the
    // run is on, and with SAFETY set an open input stops a run at 1000 V or
    // more (hard_keys.h).
    bool safetyInputGuardsRun = false;
    // Typed keys go to the page's keyboard (ActiveKeyboard) as on the
    // shell's own typing pages (keyboard_input.h).
    bool typesIntoKeyboard = false;
    // -- The keys --
    // START, its release and EXIT are the page's own (OnOwnStartKey,
    // OnOwnStartRelease, OnOwnExitKey), once the shell's common refusals
    // have passed.
    bool ownsStartAndExit = false;
    // While a run is on, the keys the run refuses are refused without the
    // refusal sound.
    bool quietWhileRunning = false;
    // An auto-test step's measurement is stopped this long after its save
    // (ms), so the board has finished with the result.
    std::uint32_t autoStepStopDelayMs = 0;

    // ---- A function page's rules for START, EXIT and the switches ----
    // The board measures the page's function (the visual inspection is a
    // function page the board does not measure): START starts or stops its
    // run, MENU remembers and resets it, the recall's return goes back to it.
    bool boardMeasurement = false;
    // START never starts a run on the page.
    bool refusesStart = false;
    // START is refused until the board has found the mains supply good.
    bool needsSupply = false;
    // START is the page's own (OnStartKeyPressed) before the shell's
    // refusals, and EXIT works while its run is on.
    bool ownsStartWhileRunning = false;
    // EXIT works while a message is shown.
    bool exitOverMessage = false;
    // EXIT leaves the page for the BootScreen without asking the page; on
    // any other page that is not a function page EXIT is the page's own.
    bool exitToBootScreen = false;
    // The page's lead compensation holds SAVE, RECALL, the function-menu
    // key and MENU while its message is up, and START answers its result.
    bool compensatesLeads = false;
    // MENU leaves a pending skip of the next time-out for the page's run.
    bool keepsSkippedTimeout = false;
    // MENU from the shown page stops its run and forgets the supply check.
    bool stopsWhenLeftForMenu = false;
    // A stop of the shown page's function brings its measurement tab back.
    bool selectsTabOnStop = false;
    // What the function-menu key stops when the page's function is the one
    // it leaves: the page's own stop, run control's stop, the supply check,
    // the board's polling, and then the shown page's measurement tab.
    struct FunctionMenuStop {
      bool page = false;
      bool runControl = false;
      bool supply = false;
      bool polling = false;
      bool tab = false;
    };
    FunctionMenuStop functionMenuStop{};
  };
  // START while the page's run is on: true when the key ends the page's
  // automatic sequence (forced stop) rather than the run's usual stop.
  virtual bool StartEndsSequence() { return false; }
  // What the page's own state asks of the keys now, while it is shown. Each
  // is asked on the key-poll thread while the board listener and timers may
  // change it, so a page keeps it in an atomic.
  // An open choice of the page takes no key: every key action ends silently
  // (the HV page's probe choice opened by the second START input).
  virtual bool HoldsKeys() { return false; }
  // START is refused with the refusal sound (the insulation board refused
  // the start until it reports it free again).
  virtual bool RefusesStartNow() { return false; }
  // The page's message waits for START, which answers it by taking the
  // warning down and stopping the run by the key (the RCD page's code 201
  // during its automatic sequence).
  virtual bool AnswersStartByStopping() { return false; }
  // The next START release is the page's to swallow; while it is pending,
  // the safety timer leaves the page's run alone. Asked on the safety
  // timer's thread as well.
  virtual bool SwallowsStartRelease() { return false; }
  // An overlay's question was answered YES with an answer its asker
  // supplied (every page is told, shown or not): a START release the page
  // meant to swallow is taken as usual again. UI thread.
  virtual void OnSuppliedYesAnswered() {}
  // The list of stored names the page shows now (a touch on it clicks once
  // the list is long); none when the page has none or shows its name entry.
  virtual std::optional<NameList> ShownNameList() { return std::nullopt; }

  virtual Traits PageTraits() const { return {}; }
  // START on a page that owns it: 1 when a run started.
  virtual int OnOwnStartKey() { return 0; }
  virtual void OnOwnStartRelease() {}
  virtual void OnOwnExitKey() {}
  // SAVE on the page, before the shell's own checks: true when the page
  // refuses it (and has said why). hasResult: HasResultToSave's answer.
  virtual bool RefusesSaveKey(bool /*hasResult*/) { return false; }
  // The save page's store of the page's result: true when the page refuses
  // it (and has said why).
  virtual bool RefusesStoredSave() { return false; }
  // The switch to the save page leaves the page's function, remembered;
  // fromThisPage: the page itself was shown (not the save page again).
  virtual void OnLeavingForSave(bool /*fromThisPage*/) {}
  // START stops the page's running measurement.
  virtual void OnStartKeyStop() {}
  // MENU leaves the page's function behind, after ResetResultDisplay.
  virtual void OnLeavingForMenu() {}
  // RECALL leaves the page's function behind (the page shown, or the
  // function remembered while another page is shown); told also when
  // nothing is stored and the recall menu does not open.
  virtual void OnLeavingForRecall() {}
  // Every key of the external keyboard while the page is shown, by make code
  // and the character it types (if any), before the shell's own handling of
  // it; the date and time page reads every key itself and the shell adds
  // nothing there.
  virtual void OnTypedKeySeen(int /*scanCode*/, std::optional<char16_t> /*typed*/) {}
  // The page's test voltage is 1000 V or more: with SAFETY on, the safety
  // input must stay closed while its run is on (hard_keys.h).
  virtual bool IsTestVoltageAtLeast1000V() { return false; }

  // ---- The shell's switches (page_switch.h) ----
  // Before the switch shows the page (SoundMenu::ShowState, the save page's
  // level names, the recall menu's single-measurement list ...).
  virtual void PrepareSwitchShow() {}
  virtual void RefreshPage() {}
  // 1 when the save thread was started.
  virtual int SaveResultFor(const std::shared_ptr<Customer>&) { return 0; }
  // MENU: the result box and value fields cleared, with the page's extra
  // steps.
  virtual void ResetResultDisplay() {}
  // The function menu stops the page's function.
  virtual void StopPageMeasurement() {}

  // ---- Auto-test steps ----
  // The page's controls locked for a run are enabled again after a step
  // (auto_run.h). A function page's other step operations are its
  // MeasurementPage members.
  virtual void EnableAfterAutoStep() {}

  // ---- External keyboard (keyboard_input.h) ----
  // The on-screen keyboard that takes typed keys now, or empty; by default
  // the page's element `QWERTYKeyboard`.
  virtual std::shared_ptr<TypedKeyTarget> ActiveKeyboard();
  // Enter on the page, its own condition included.
  virtual void OnEnterKeyTyped() {}
  // A scanned name typed into the add panel is added; 0 when it was.
  virtual int AddScannedName() { return 1; }
};

// A measurement function's page. The members every such page must have are
// pure here; the run members are run control's routines for the page.
class MeasurementPage : public ShellPage {
 public:
  void OnPageEntered() override = 0;
  void ReloadParameters() override = 0;
  void OnPageShown() override = 0;
  void OnTimerProgressStep() override = 0;
  void ApplyPageLanguage() override = 0;
  void OnBoardResult(instrument::BoardMessage message) override = 0;
  bool OnExitKeyPressed() override = 0;
  bool HasResultToSave() override = 0;
  void OnSelectMeasurementTab() override = 0;
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override = 0;
  void ResetResultDisplay() override = 0;
  void StopPageMeasurement() override = 0;
  void EnableAfterAutoStep() override = 0;
  // Enter on a measurement page completes the auto-test step being built
  // (CompleteAutoStep) and does nothing otherwise.
  void OnEnterKeyTyped() override;

  // ---- Auto-test steps ----
  // The step operations through which the AUTO pages reach the page of a
  // step's type without knowing its class: the stored step applied to the
  // page, for a run or for editing (the page keeps the step it is handed);
  // the step's row of the result view; the page opened to create a new
  // step; the parameters the page shows now, as a step stores them (empty
  // for a page that stores none).
  virtual void LoadAutoStep(std::shared_ptr<AutoStep> /*step*/, bool /*editable*/) {}
  virtual void BuildAutoResultTexts(const AutoStep& /*step*/, const AutoResultRow& /*row*/) {}
  virtual void BeginAutoStepCreation() {}
  virtual std::optional<AutoStepParams> CurrentStepParams() { return std::nullopt; }
  // A running auto test loaded its step into the page (after LoadAutoStep):
  // the page puts away what belongs to a stand-alone run only.
  virtual void OnAutoStepRunLoaded() {}
  // An auto test's step on the page was saved (and its measurement stopped).
  virtual void OnAutoStepSaved() {}
  // Enter while an auto test is built completes the step being built.
  virtual void CompleteAutoStep() {}

  // ---- The run's length (app/measurement_duration.h) ----
  // The measuring time set on the page, in seconds, for a page whose time,
  // not the clock, is the length of a run that timed out; none without.
  virtual std::optional<int> MeasuringSeconds() { return std::nullopt; }
  // False while the last run's length is not yet known (the HV page until
  // its result came): it counts 0 s.
  virtual bool RunDurationKnown() { return true; }

  // ---- Run control (RunRoutines) ----
  // True when started; false refuses the start.
  virtual bool StartRun() = 0;
  // True: the run goes on; false: stopped.
  virtual bool StopRun() = 0;
  virtual void OnRunMessage(instrument::BoardMessage& message) = 0;
  virtual void OnRunEnded() = 0;
  // The board stopped answering the run: a reading shown from before the
  // silence is no result to judge or save, so it goes as MENU takes a
  // result away. Runs after the page's end code, before OnRunEnded; timer
  // or stop thread.
  virtual void DropSilentBoardReading();
  // The board's result that lets a waiting stop go (the function row's
  // result-seen code); board listener thread.
  virtual void OnRunResultSeen() {}
};

// Installs run control's routines for the page under its id. Pages live as
// long as the program, so the routines refer to the page itself.
void RegisterMeasurementRun(PageId id, MeasurementPage& page);

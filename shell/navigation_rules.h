// The per-page part of the shell's navigation: what a page does in the
// shell's page switches (page_switch.h), in the hand-back after an auto-test
// step (auto_run.h) and with keys typed on an external keyboard
// (keyboard_input.h). A page class fills the `nav` member of the PageHooks
// row it supplies (pages.h, registration.h); a page not built yet has no row
// and the shell then does its own part alone.
//
// Threads: the rows are copied out of the page table under its lock and
// called on the caller's thread (UI, key poll, save thread, board listener).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/ui/ui.h"
#include "store/auto_step_params.h"

class Customer;
class AutoTest;
class AutoStep;
struct AutoResultRow;
class TypedKeyTarget;

// One page's part of the shell's navigation: page switches, the AUTO-run
// hand-back and the external keyboard. Every member may be empty; each gets
// the page's own control.
struct NavigationRules {
  using Page = platform::ui::UserControl;
  using Action = std::function<void(Page& page)>;
  using Test = std::function<bool(Page& page)>;
  using CustomerRef = std::shared_ptr<Customer>;
  using AutoTestRef = std::shared_ptr<AutoTest>;

  // -- Preparation by the shell's switches (not by every ShowPage) --
  // Before the switch shows the page: SoundMenu::ShowState, SelectLang /
  // NominalVoltage / ContactVoltage::ShowSelection, SaveCustomerMenu::
  // ShowLevelNames (13), the recall menu's single-measurement list (17) ...
  Action prepareShow;
  // After the page is shown: SelectOperaterName::FillOperatorList,
  // MemoryInfo::ShowCounts.
  Action afterShow;
  // The page's refresh: SaveCustomerMenu::Refresh (13),
  // OnRecallMenu::FillMeasurementList (17).
  Action refresh;
  // SetCustomer and the initial view (14, 15, 16, 18, 22, 31, 32, 33); the
  // customer may be null (page 14).
  std::function<void(Page& page, const CustomerRef& customer)> setCustomer;
  // The add panel opens (OnAddNewClick, pages 14, 15, 16).
  Action openAddPanel;
  // SelectDepartment's last saved department (16).
  Action loadLastSaved;
  // ChangeLevelname::SetLevel (28).
  std::function<void(Page& page, std::u16string_view caption, int level)> setLevel;
  // ClearConformationDialog::SetMode (23).
  std::function<void(Page& page, int confirmCode, const CustomerRef& record)> setClearMode;
  // Prepares the page and says whether it may be shown (AUTOMenu::
  // PrepareShow, 49). Without it the page row's prepareShow runs and the
  // answer is yes.
  Test prepareChecked;

  // -- The function pages' part of the controller --
  // SAVE on the save page: the page's save routine with the customer; 1 when
  // the save thread was started (AUTOMenu::SaveInstance on 49).
  std::function<int(Page& page, const CustomerRef& customer)> saveResult;
  // The HV page's ready timer is killed (SAVE and MENU leave the page).
  Action killReadyTimer;
  // MENU: the page's result box and value fields cleared, with the page's
  // extra steps (the power page's measurement tab, the insulation page's
  // result icon collapsed, the HV page's status icon and ready text
  // collapsed and, in service mode, its test-voltage presets replaced by
  // 250, 800, 2500 and 5100 V ...).
  Action resetDisplay;
  // The function menu stops the page's function (its StopMeasurement; the
  // AUTO menu's OnHide on 49).
  Action stopMeasurement;
  // The page's SelectMeasurementTab. Without it the key rules' one is used.
  Action selectMeasurementTab;

  // -- AUTO pages (auto_run.h) --
  // AUTOCreateName::SetMode (42): false when the mode is refused.
  std::function<bool(Page& page, int mode)> setMode;
  // AUTOCreateName::SetMeasurementId (42).
  std::function<void(Page& page, int measurementId)> setMeasurementId;
  // AUTOCreateName::SetAutoTest (42), AUTOSelectStep::ShowForTest (45).
  std::function<void(Page& page, const AutoTestRef& test)> setAutoTest;
  // AUTOMenu::StartInstance (49).
  std::function<void(Page& page, const AutoTestRef& test, int measurementId)> startInstance;
  // AUTOSelectStep::AddChosenStep (45).
  Action addChosenStep;
  // AUTOMenu::LoadLastEditedTest then ShowTestHeader (49).
  Action showLastEdited;
  // ProgramList::ShowCurrentTest then SetEditMode (46).
  Action showForEdit;
  // AUTOMenu::SaveStepResult (49).
  Action saveStepResult;
  // The save thread's action 49 (AUTOMenu::SetMeasurementAutotestSaved):
  // false when the run was not filed and the rest of the action is skipped.
  Test saveInstance;
  // The rest of action 49 after the database check (AUTOMenu::
  // FinishInstanceSave): headers, reload, reset, the step list.
  Action finishInstanceSave;
  // Page 49: the auto test it holds (name and id), for the instance name the
  // save page shows during a run; false when it holds none.
  std::function<bool(Page& page, std::u16string& name, int& id)> heldAutoTest;
  // AUTOMenu::UpdateInstanceCounts (49) with the stored step's verdict: true
  // once per start, when every step of the running instance is judged.
  std::function<bool(Page& page, int verdict)> updateInstanceCounts;
  // AUTOMenu::LoadSteps (49).
  Action loadSteps;
  // A function page's step operations, through which the AUTO pages reach
  // the page of a step's type without knowing its class:
  // LoadAutoStep: the stored step applied to the page, for a run or for
  // editing (the page keeps the step it is handed).
  std::function<void(Page& page, std::shared_ptr<AutoStep> step, bool editable)> loadAutoStep;
  // BuildAutoResultTexts: the step's row of the result view.
  std::function<void(Page& page, const AutoStep& step, const AutoResultRow& row)> buildAutoResultTexts;
  // BeginAutoStepCreation: the page opened to create a new step.
  Action beginAutoStepCreation;
  // The parameters the page shows now, as a step stores them (what a new
  // step is created with); empty for a page that stores none.
  std::function<std::optional<AutoStepParams>(Page& page)> autoStepParams;
  // The page's controls locked for a run are enabled again after a step
  // (EnableTabs / EnableButtons; on 50 also the verdict-given flag cleared).
  Action enableAfterStep;
  // The board reports the reduced (phase-to-phase) variant: the page's
  // polarity choice is withdrawn (pages 5 and 11).
  Action phaseToPhaseVariant;

  // -- External keyboard (keyboard_input.h) --
  // The on-screen keyboard that takes typed keys, for pages whose keyboard
  // is not always their `QWERTYKeyboard` (18, 42, 49). Without it the page's
  // element `QWERTYKeyboard` is used on 14, 15, 16, 22, 28, 34 and 50.
  std::function<std::shared_ptr<TypedKeyTarget>(Page& page)> activeQwerty;
  // Enter on the page, its own condition included (the text entry open, the
  // keyboard shown ...). Pages 1-12 use completeAutoStep instead.
  Action enterKey;
  // The page's CompleteAutoStep (1-12): Enter while an auto test is built.
  Action completeAutoStep;
  // Up and Down (AUTOMenu::SelectPrevious / SelectNext, 49).
  Action selectPrevious;
  Action selectNext;
  // Every key of the external keyboard, by make code and the character it
  // types (if any), for a page that reads the keys itself (the date and
  // time page, 35).
  std::function<void(Page& page, int scanCode, std::optional<char16_t> typed)> externalKey;
  // The HV page's password keypad (4).
  std::function<void(Page& page, char16_t digit)> passwordDigit;
  Action passwordEnter;
  Action passwordBackspace;
  // The add operation of a select page (OnAddClick, 14, 15, 16): what a
  // scanned barcode does once it is typed; 0 when the name was added.
  std::function<int(Page& page)> addClick;
  // The RCD page recomputes its mode buttons (8; the service mode changes
  // which modes are offered).
  Action updateModeButtons;
  // The RCD page withdraws type B (8; the board cannot test it): a stored B
  // type becomes type 1 and its button stays disabled.
  Action withdrawRcdTypeB;
};

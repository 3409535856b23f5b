// The page interfaces: what a page does for the shell (entered, left, shown,
// its texts, keys, typed keys, the save and the AUTO steps) and, for a
// measurement page, for run control (start, stop, the board's messages).
//
// A page class derives from ShellPage or MeasurementPage and overrides what
// it does; its `static PageHooks Hooks()` returns ShellPageHooks<Page>() or
// MeasurementPageHooks<Page>(), which fill the shell's row (pages.h) from the
// class. A member the class does not override leaves its slot empty, so the
// shell does its own default there, exactly as for a page without a row. The
// compiler checks that a measurement page implements every member that each
// measurement page must have.
//
// Threads: as each slot of the row says (pages.h, key_actions.h,
// navigation_rules.h); the run members as run_control.h says.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "store/auto_step_params.h"
#include "shell/typed_keys.h"

class AutoStep;
class Customer;
struct AutoResultRow;

class ShellPage : public platform::ui::UserControl {
 public:
  // ---- The page switch (PageHooks) ----
  virtual void OnPageLeft() {}
  virtual void OnPageShowing() {}  // every show, a return included
  virtual void OnPageEntered() {}  // entry, before any reload (not on a return)
  virtual void ReloadParameters() {}
  virtual void OnPageEnteredAfterReload() {}
  virtual void OnPageShown() {}  // the page's own on-show actions
  virtual void OnPageReturned() {}  // a return that keeps the shown result
  virtual void OnDateTimeTimer() {}
  virtual void OnTimerProgressStep() {}
  virtual void OnKeyboardTimer() {}
  virtual void ApplyPageLanguage() {}
  virtual void PrepareStartupShow() {}
  virtual void OnBoardResult(instrument::BoardMessage) {}
  virtual void OnBoardIntermediate(instrument::BoardMessage&) {}
  // The Setting record the page keeps in memory: its value (-1 for none),
  // and its change, stored (false for none).
  virtual int SettingValue(int /*settingId*/) { return -1; }
  virtual bool StoreSettingValue(int /*settingId*/, int /*value*/) { return false; }
  // One number of the board's version report (part 0: M, 1: V).
  virtual void OnFirmwarePart(int /*part*/, int /*value*/) {}

  // ---- Front-panel keys (KeyRules) ----
  // EXIT: true when the page handled it.
  virtual bool OnExitKeyPressed() { return false; }
  virtual bool HasResultToSave() { return false; }
  virtual bool CompensationPending() { return false; }
  virtual void AcceptCompensationResult() {}
  virtual void OnSelectMeasurementTab() {}

  // ---- The shell's switches and typed keys (NavigationRules) ----
  virtual void PrepareSwitchShow() {}
  virtual void CompleteSwitchShow() {}  // after the switch showed the page
  virtual void RefreshPage() {}
  virtual void OpenForCustomer(const std::shared_ptr<Customer>&) {}
  virtual void OpenAddPanel() {}
  // 1 when the save thread was started.
  virtual int SaveResultFor(const std::shared_ptr<Customer>&) { return 0; }
  virtual void ResetResultDisplay() {}
  virtual void StopPageMeasurement() {}
  virtual void EnableAfterAutoStep() {}
  // The page's CompleteAutoStep: Enter while an auto test is built.
  virtual void CompleteAutoStep() {}
  // A function page's step operations (NavigationRules).
  virtual void LoadAutoStep(std::shared_ptr<AutoStep> /*step*/, bool /*editable*/) {}
  virtual void BuildAutoResultTexts(const AutoStep& /*step*/, const AutoResultRow& /*row*/) {}
  virtual void BeginAutoStepCreation() {}
  virtual std::optional<AutoStepParams> CurrentStepParams() { return std::nullopt; }
  // The keyboard that takes typed keys now, or empty.
  virtual std::shared_ptr<TypedKeyTarget> ActiveKeyboard() { return nullptr; }
  virtual void OnEnterKeyTyped() {}
  virtual void OnExternalKeyTyped(int, std::optional<char16_t>) {}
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

  // ---- Run control (RunRoutines) ----
  // True when started; false refuses the start.
  virtual bool StartRun() = 0;
  // True: the run goes on; false: stopped.
  virtual bool StopRun() = 0;
  virtual void OnRunMessage(instrument::BoardMessage& message) = 0;
  virtual void OnRunEnded() = 0;
};

// Installs run control's routines for the page under its id. Pages live as
// long as the program, so the routines refer to the page itself.
void RegisterMeasurementRun(PageId id, MeasurementPage& page);

namespace shell_page_detail {

// Whether Page overrides a member: naming it through Page gives a pointer
// to a member of Page (or of a class between), not of the interface.
template <auto PageMember, auto InterfaceMember>
inline constexpr bool kOverrides = !std::is_same_v<decltype(PageMember), decltype(InterfaceMember)>;

inline ShellPage* As(platform::ui::UserControl& control) { return dynamic_cast<ShellPage*>(&control); }

template <class Page>
void FillPageRows(PageHooks& hooks) {
  using C = platform::ui::UserControl;
  using M = instrument::BoardMessage;
  using CustomerRef = std::shared_ptr<Customer>;
  // Each slot calls the member through the interface; another class in the
  // slot (a test's stand-in) does nothing.
#define KALVOR_PAGE_SLOT(slot, member)                                   \
  if constexpr (kOverrides<&Page::member, &ShellPage::member>) {         \
    slot = [](C& c) {                                                    \
      if (ShellPage* p = As(c)) p->member();                             \
    };                                                                   \
  }
  KALVOR_PAGE_SLOT(hooks.leave, OnPageLeft)
  KALVOR_PAGE_SLOT(hooks.always, OnPageShowing)
  KALVOR_PAGE_SLOT(hooks.enter, OnPageEntered)
  KALVOR_PAGE_SLOT(hooks.reload, ReloadParameters)
  KALVOR_PAGE_SLOT(hooks.afterReload, OnPageEnteredAfterReload)
  KALVOR_PAGE_SLOT(hooks.show, OnPageShown)
  KALVOR_PAGE_SLOT(hooks.returned, OnPageReturned)
  KALVOR_PAGE_SLOT(hooks.dateTime, OnDateTimeTimer)
  KALVOR_PAGE_SLOT(hooks.advanceTimer, OnTimerProgressStep)
  KALVOR_PAGE_SLOT(hooks.keyboardTimer, OnKeyboardTimer)
  KALVOR_PAGE_SLOT(hooks.texts, ApplyPageLanguage)
  KALVOR_PAGE_SLOT(hooks.prepareShow, PrepareStartupShow)
  KALVOR_PAGE_SLOT(hooks.keys.acceptCompensation, AcceptCompensationResult)
  KALVOR_PAGE_SLOT(hooks.keys.selectMeasurementTab, OnSelectMeasurementTab)
  KALVOR_PAGE_SLOT(hooks.nav.selectMeasurementTab, OnSelectMeasurementTab)
  KALVOR_PAGE_SLOT(hooks.nav.prepareShow, PrepareSwitchShow)
  KALVOR_PAGE_SLOT(hooks.nav.afterShow, CompleteSwitchShow)
  KALVOR_PAGE_SLOT(hooks.nav.refresh, RefreshPage)
  KALVOR_PAGE_SLOT(hooks.nav.openAddPanel, OpenAddPanel)
  KALVOR_PAGE_SLOT(hooks.nav.resetDisplay, ResetResultDisplay)
  KALVOR_PAGE_SLOT(hooks.nav.stopMeasurement, StopPageMeasurement)
  KALVOR_PAGE_SLOT(hooks.nav.enableAfterStep, EnableAfterAutoStep)
  KALVOR_PAGE_SLOT(hooks.nav.enterKey, OnEnterKeyTyped)
  KALVOR_PAGE_SLOT(hooks.nav.completeAutoStep, CompleteAutoStep)
  KALVOR_PAGE_SLOT(hooks.nav.beginAutoStepCreation, BeginAutoStepCreation)
#undef KALVOR_PAGE_SLOT

  if constexpr (kOverrides<&Page::OnBoardResult, &ShellPage::OnBoardResult>) {
    hooks.boardResult = [](C& c, M message) {
      if (ShellPage* p = As(c)) p->OnBoardResult(message);
    };
  }
  if constexpr (kOverrides<&Page::OnBoardIntermediate, &ShellPage::OnBoardIntermediate>) {
    hooks.boardIntermediate = [](C& c, M& message) {
      if (ShellPage* p = As(c)) p->OnBoardIntermediate(message);
    };
  }
  if constexpr (kOverrides<&Page::SettingValue, &ShellPage::SettingValue>) {
    hooks.settingValue = [](C& c, int settingId) {
      ShellPage* p = As(c);
      return p ? p->SettingValue(settingId) : -1;
    };
  }
  if constexpr (kOverrides<&Page::StoreSettingValue, &ShellPage::StoreSettingValue>) {
    hooks.storeSetting = [](C& c, int settingId, int value) {
      ShellPage* p = As(c);
      return p && p->StoreSettingValue(settingId, value);
    };
  }
  if constexpr (kOverrides<&Page::OnFirmwarePart, &ShellPage::OnFirmwarePart>) {
    hooks.firmwarePart = [](C& c, int part, int value) {
      if (ShellPage* p = As(c)) p->OnFirmwarePart(part, value);
    };
  }
  if constexpr (kOverrides<&Page::OnExitKeyPressed, &ShellPage::OnExitKeyPressed>) {
    hooks.keys.exitKey = [](C& c) {
      ShellPage* p = As(c);
      return p && p->OnExitKeyPressed();
    };
  }
  if constexpr (kOverrides<&Page::HasResultToSave, &ShellPage::HasResultToSave>) {
    hooks.keys.hasResult = [](C& c) {
      ShellPage* p = As(c);
      return p && p->HasResultToSave();
    };
  }
  if constexpr (kOverrides<&Page::CompensationPending, &ShellPage::CompensationPending>) {
    hooks.keys.pendingCompensation = [](C& c) {
      ShellPage* p = As(c);
      return p && p->CompensationPending();
    };
  }
  if constexpr (kOverrides<&Page::OpenForCustomer, &ShellPage::OpenForCustomer>) {
    hooks.nav.setCustomer = [](C& c, const CustomerRef& customer) {
      if (ShellPage* p = As(c)) p->OpenForCustomer(customer);
    };
  }
  if constexpr (kOverrides<&Page::SaveResultFor, &ShellPage::SaveResultFor>) {
    hooks.nav.saveResult = [](C& c, const CustomerRef& customer) {
      ShellPage* p = As(c);
      return p ? p->SaveResultFor(customer) : 0;
    };
  }
  if constexpr (kOverrides<&Page::LoadAutoStep, &ShellPage::LoadAutoStep>) {
    hooks.nav.loadAutoStep = [](C& c, std::shared_ptr<AutoStep> step, bool editable) {
      if (ShellPage* p = As(c)) p->LoadAutoStep(std::move(step), editable);
    };
  }
  if constexpr (kOverrides<&Page::BuildAutoResultTexts, &ShellPage::BuildAutoResultTexts>) {
    hooks.nav.buildAutoResultTexts = [](C& c, const AutoStep& step, const AutoResultRow& row) {
      if (ShellPage* p = As(c)) p->BuildAutoResultTexts(step, row);
    };
  }
  if constexpr (kOverrides<&Page::CurrentStepParams, &ShellPage::CurrentStepParams>) {
    hooks.nav.autoStepParams = [](C& c) -> std::optional<AutoStepParams> {
      ShellPage* p = As(c);
      return p ? p->CurrentStepParams() : std::nullopt;
    };
  }
  if constexpr (kOverrides<&Page::ActiveKeyboard, &ShellPage::ActiveKeyboard>) {
    // Another class in the slot keeps the shell's default keyboard.
    hooks.nav.activeQwerty = [](C& c) -> std::shared_ptr<TypedKeyTarget> {
      if (ShellPage* p = As(c)) return p->ActiveKeyboard();
      return std::dynamic_pointer_cast<TypedKeyTarget>(c.FindName<C>(u"QWERTYKeyboard"));
    };
  }
  if constexpr (kOverrides<&Page::OnExternalKeyTyped, &ShellPage::OnExternalKeyTyped>) {
    hooks.nav.externalKey = [](C& c, int scanCode, std::optional<char16_t> typed) {
      if (ShellPage* p = As(c)) p->OnExternalKeyTyped(scanCode, typed);
    };
  }
  if constexpr (kOverrides<&Page::AddScannedName, &ShellPage::AddScannedName>) {
    hooks.nav.addClick = [](C& c) {
      ShellPage* p = As(c);
      return p ? p->AddScannedName() : 1;
    };
  }
}

}  // namespace shell_page_detail

// The shell's row of a page class: the members Page overrides fill their
// slots.
template <class Page>
PageHooks ShellPageHooks() {
  static_assert(std::is_base_of_v<ShellPage, Page>, "a page's row comes from its ShellPage members");
  PageHooks hooks;
  shell_page_detail::FillPageRows<Page>(hooks);
  return hooks;
}

// The row of a measurement page class; an abstract Page (a member missing)
// does not compile.
template <class Page>
PageHooks MeasurementPageHooks() {
  static_assert(std::is_base_of_v<MeasurementPage, Page>, "a measurement page implements MeasurementPage");
  static_assert(!std::is_abstract_v<Page>, "a measurement page implements every MeasurementPage member");
  return ShellPageHooks<Page>();
}

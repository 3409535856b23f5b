#include "shell/page_switch.h"
#include "shell/page_ids.h"
#include "shell/measurement_functions.h"

#include <memory>

#include "shell/auto_run.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "shell/text_elements.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

std::atomic<PageId> RememberedFunction{kBootScreenPage};

namespace {


constexpr int kLastFunctionSettingId = 33;
// The HV page's preset test voltages in the service mode.

// The page in slot id, or null: a slot without a page has no part of its
// own in a switch.
Ref<ShellPage> PageAt(PageId id) { return GetShellPage(id); }

ShellPage::Traits TraitsAt(PageId id) {
  const Ref<ShellPage> page = PageAt(id);
  return page ? page->PageTraits() : ShellPage::Traits{};
}

bool IsMeasurementPage(PageId id) { return TraitsAt(id).boardMeasurement; }

void StopFunction(PageId function) {
  // The auto-test pages are stopped through the AUTO menu's OnHide.
  if (function == kAutoSelectStepPage || function == kAutoMenuPage) {
    if (Ref<ShellPage> menu = PageAt(kAutoMenuPage)) menu->StopPageMeasurement();
    return;
  }
  const Ref<ShellPage> page = PageAt(function);
  if (!page) return;
  const ShellPage::Traits::FunctionMenuStop stop = page->PageTraits().functionMenuStop;
  if (stop.page) page->StopPageMeasurement();
  if (stop.runControl) instrument::StopMeasurement();
  if (stop.supply) {
    SupplyOk = false;
    SupplyFault = false;
  }
  if (stop.polling) instrument::Run().PollingStarted = false;
  if (stop.tab) SelectShownPageMeasurementTab();
}

// MENU's reset of the function page it leaves behind.
void ResetFunctionDisplay(PageId function) {
  if (!IsMeasurementPage(function)) return;
  if (Ref<ShellPage> page = PageAt(function)) {
    page->ResetResultDisplay();
    page->OnLeavingForMenu();
  }
}

// The text an element shows: a text block's or text box's text, a button's
// content.
std::u16string ElementText(const Ref<platform::ui::Element>& e) {
  if (auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(e)) return block->Text();
  if (auto box = std::dynamic_pointer_cast<platform::ui::TextBox>(e)) return box->Text();
  if (auto button = std::dynamic_pointer_cast<platform::ui::ButtonBase>(e)) return button->Content();
  return {};
}

// A language text of its own: the overlay reads texts into the same
// per-thread buffers while it shows one.
std::u16string Text(int textId) { return GetText2(textId); }

std::u16string Caption1Text(int textId) { return FormatTextArgument(Text(textId), LevelCaption(1)); }

}  // namespace

// ---- Simple switches ---------------------------------------------------------

void ShowSetupMenu() { ShowPage(kSetupMenuPage); }

// ---- Controller --------------------------------------------------------------

void ShowSavePage() {
  const PageId current = CurrentPageId.load();
  if (IsFunctionPage(current) || current == kAutoMenuPage) RememberedFunction = current;
  const PageId function = RememberedFunction.load();
  if (Ref<ShellPage> page = PageAt(function)) page->OnLeavingForSave(function == current);
  if (Ref<ShellPage> save = PageAt(kSaveCustomerMenuPage)) {
    save->PrepareSwitchShow();
    save->RefreshPage();
  }
  ShowPage(kSaveCustomerMenuPage);
}

namespace {

// A database held by another process past the busy wait, or one that could
// not be opened at all, reads as one without a customer or a free number:
// a refusal drawn from such a read would name a reason that is not so.
// Whether the store failed since `failures` (this thread's count).
bool StoreFailedSince(unsigned long failures) {
  return !ResultsDatabase() || store::SqlFailuresOnThisThread() != failures;
}

// As the save thread tells of a save the database refused (the warning
// with its error sound): nothing was stored, and SAVE may be pressed again.
void RefuseSaveForTheStore() {
  ResultSaved = false;
  ShowWarning(Text(kNotStoredTextId));
}

}  // namespace

int SaveFromSaveMenu() {
  if (ResultSaved) {
    ShowWarning(Text(kResultAlreadySavedTextId));
    return 0;
  }
  const unsigned long failures = store::SqlFailuresOnThisThread();
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  if (!customer) {
    if (StoreFailedSince(failures)) {
      RefuseSaveForTheStore();
      return 0;
    }
    ShowWarning(Caption1Text(kNoCustomerTextId));
    return 0;
  }
  std::u16string level2;
  if (Ref<UserControl> savePage = GetPage(kSaveCustomerMenuPage)) {
    level2 = ElementText(savePage->FindElement(u"LocationName"));
  }
  if (GetMarker2Id(level2, customer->GetId()) == -1) {
    if (StoreFailedSince(failures)) {
      RefuseSaveForTheStore();
      return 0;
    }
    ShowWarning(Caption1Text(kNoMarkerNumberTextId));
    return 0;
  }

  const PageId function = RememberedFunction.load();
  int result = 0;
  Ref<ShellPage> functionPage = PageAt(function);
  if (functionPage && functionPage->RefusesStoredSave()) return 0;
  if (IsFunctionPage(function) || function == kAutoMenuPage) {
    if (functionPage) result = functionPage->SaveResultFor(customer);
  }
  if (result == 1) {
    ResultSaved = true;
    ShowStayingText(Text(kSavingTextId));
  } else if (StoreFailedSince(failures)) {
    RefuseSaveForTheStore();
  } else {
    ShowShellMessage(kNothingSavedTextId);
  }
  return result;
}

void ShowRecallPage() {
  SharedPortUse = 2;
  // The function RECALL leaves behind hears it first, as with SAVE and
  // MENU: the shown measurement page, else the one remembered.
  const PageId shown = CurrentPageId.load();
  if (Ref<ShellPage> left = PageAt(IsMeasurementPage(shown) ? shown : RememberedFunction.load())) {
    left->OnLeavingForRecall();
  }
  if (CountStoredMeasurements() == 0) {
    ShowHeaderWarning(Text(kNothingSavedTextId), true);
    return;
  }
  const PageId current = CurrentPageId.load();
  if (current != kRecallSelectCustomerPage) PlayButtonSound();
  if (current == kBootScreenPage || IsMeasurementPage(current) || current == kAutoMenuPage) {
    RememberedFunction = current;
  }

  const Ref<ShellPage> menu = PageAt(kRecallMenuPage);
  if (menu) menu->PrepareSwitchShow();
  if (Ref<UserControl> page = GetPage(kRecallMenuPage)) {
    SetElementText(page->FindElement(u"CustomerName"), LevelCaption(1));
    SetElementText(page->FindElement(u"LocationName"), LevelCaption(2));
    SetElementText(page->FindElement(u"DepartmentName"), LevelCaption(3));
  }
  if (menu) menu->RefreshPage();
  ShowPage(kRecallMenuPage);
}

void ReturnToFunctionPage(bool afterSave) {
  ReturningToFunctionPage = true;
  const PageId function = RememberedFunction.load();
  if (function == kAutoMenuPage && !afterSave) {
    PlayButtonSound();
    ShowPage(kAutoMenuPage);
  } else {
    ShowPage(function);
  }
  ReturningToFunctionPage = false;
}

void ReturnToFunctionOrBootScreen() {
  ReturningToFunctionPage = true;
  const PageId function = RememberedFunction.load();
  ShowPage(IsMeasurementPage(function) ? function : kBootScreenPage);
  ReturningToFunctionPage = false;
}

void ShowMainMenu() {
  AutoEditMode = false;
  AutoRunMode = false;
  const PageId current = CurrentPageId.load();
  if (current == kMainMenuPage) return;
  if (IsMeasurementPage(current)) RememberedFunction = current;

  const PageId function = RememberedFunction.load();
  ResetFunctionDisplay(function);
  if (!TraitsAt(function).keepsSkippedTimeout) instrument::Run().SkipNextTimeout = false;

  if (TraitsAt(current).stopsWhenLeftForMenu) {
    PageAt(current)->StopPageMeasurement();
    SupplyOk = false;
    SupplyFault = false;
    SelectShownPageMeasurementTab();
  }
  ShowPage(kMainMenuPage);
}

void ShowBootScreen() {
  bool modeCleared = false;
  if (AutoEditMode.exchange(false)) modeCleared = true;
  if (AutoRunMode.exchange(false)) modeCleared = true;
  if (CurrentPageId.load() != kBootScreenPage) {
    const PageId function =
        modeCleared ? CurrentPageId.load() : PageAtSlot(GetIntSetting(kLastFunctionSettingId)->GetValue());
    StopFunction(function);
  }
  ShowPage(kBootScreenPage);
}

void SelectShownPageMeasurementTab() {
  const PageId current = CurrentPageId.load();
  if (!TraitsAt(current).selectsTabOnStop) return;
  PageAt(current)->OnSelectMeasurementTab();
}

void InstallPageSwitchActions() {
  // The save thread's messages, sounds and return, and, through the AUTO
  // menu's row, the filing of a run (action 49) and the end of a stored step.
  SaveShell save;
  save.showCounterWarning = [](std::u16string_view text) { ShowStayingText(text); };
  save.showWarning = [](std::u16string_view text) { ShowWarning(text); };
  save.showDatabaseDamaged = [](std::u16string_view text) { ShowStayingWarning(text, StayingHeader::Steady); };
  save.playSaveSound = [] { PlaySaveSound(); };
  save.playDisabledSound = [] { PlayDisabledSound(); };
  save.playButtonSound = [] { PlayButtonSound(); };
  save.timeMeasured = [] { return instrument::Run().TimeoutElapsed.load(); };
  save.saveAutoTestInstance = [] {
    Ref<AutoMenuSteps> menu = PageAs<AutoMenuSteps>(kAutoMenuPage);
    return menu && menu->SaveAutoTestInstance();
  };
  save.finishAutoTestInstance = [] {
    if (Ref<AutoMenuSteps> menu = PageAs<AutoMenuSteps>(kAutoMenuPage)) menu->FinishInstanceSave();
  };
  save.finishAutoTestStep = [](int verdict) { FinishAutoTestStep(verdict); };
  save.returnToFunctionPage = [] {
    HideWarning();
    ReturnToFunctionPage(true);
  };
  // Like the save page's other refusals: the warning for its 2 s, after
  // which SAVE works again on the page the save started from.
  save.saveRefused = [](std::u16string_view text) {
    ResultSaved = false;
    ShowWarning(text);
    PlayErrorSound();
  };
  SetSaveShell(std::move(save));
}

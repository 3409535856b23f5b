#include "shell/pages.h"

#include <algorithm>
#include <mutex>

#include "shell/measurement_functions.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
#include "instrument/run_control.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "shell/page_texts.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/settings.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

std::atomic<PageId> CurrentPageId{kBootScreenPage};
std::atomic<PageId> CurrentFunction{kBootScreenPage};
PerPage<std::atomic<int>> PageReloadFlags;
std::atomic<bool> ReturningToFunctionPage{false};

namespace {

struct PageTableState {
  std::mutex mutex;  // guards the fields below
  std::array<Ref<UserControl>, kPageSlots> slots;
  std::array<Ref<ShellPage>, kPageSlots> pages;  // the slot's page interface, if it is a page
  Ref<UserControl> current;
  Ref<platform::ui::Grid> host;
  PanelOutputs outputs;
  PageSwitchServices services;
};

PageTableState& State() {
  static PageTableState* s = new PageTableState;
  return *s;
}

// One page switch at a time; a hook may switch again from inside a switch.
std::recursive_mutex& PageSwitchLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

void Collapse(const Ref<UserControl>& page, std::u16string_view name) {
  if (!page) return;
  if (auto e = page->FindElement(name)) e->SetVisibility(Visibility::Collapsed);
}

}  // namespace

int PageSettingValue(PageId id, int settingId) {
  const Ref<ShellPage> page = GetShellPage(id);
  return page ? page->SettingValue(settingId) : -1;
}

bool StorePageSetting(PageId id, int settingId, int value) {
  const Ref<ShellPage> page = GetShellPage(id);
  return page && page->StoreSettingValue(settingId, value);
}

void PassFirmwarePart(PageId id, int part, int value) {
  if (const Ref<ShellPage> page = GetShellPage(id)) page->OnFirmwarePart(part, value);
}

void SetPage(PageId id, Ref<UserControl> control) {
  if (!IsPageSlot(id)) return;
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.pages[PageSlot(id)] = std::dynamic_pointer_cast<ShellPage>(control);
  s.slots[PageSlot(id)] = std::move(control);
}

Ref<ShellPage> GetShellPage(PageId id) {
  if (!IsPageSlot(id)) return {};
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.pages[PageSlot(id)];
}

Ref<UserControl> GetPage(PageId id) {
  if (!IsPageSlot(id)) return {};
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.slots[PageSlot(id)];
}

bool IsPageSlotFilled(PageId id) { return GetPage(id) != nullptr; }

void ForEachShellPage(const std::function<void(ShellPage&)>& action) {
  std::array<Ref<ShellPage>, kPageSlots> pages;
  {
    PageTableState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    pages = s.pages;
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]) continue;
    // A page kept in two slots hears it once.
    if (std::find(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(i), pages[i]) !=
        pages.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
    action(*pages[i]);
  }
}

Ref<UserControl> CurrentPage() {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.current;
}

void SetCurrentPage(PageId id) {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.current = IsPageSlot(id) ? s.slots[PageSlot(id)] : nullptr;
}

void SetPageHost(Ref<platform::ui::Grid> hostGrid) {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.host = std::move(hostGrid);
}

Ref<platform::ui::Grid> PageHost() {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.host;
}

void SetPanelOutputs(PanelOutputs outputs) {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.outputs = std::move(outputs);
}

void SetPageSwitchServices(PageSwitchServices services) {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.services = std::move(services);
}

namespace {

PanelOutputs CurrentOutputs() {
  PageTableState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.outputs;
}

void DrivePin(std::uint32_t pin, bool level) {
  if (platform::IsCeddkHardware()) return;
  platform::SetPinLevel(pin, level ? 1 : 0);
}

}  // namespace

void SetOutput69(bool level) {
  PanelOutputs o = CurrentOutputs();
  if (o.setOutput69) {
    o.setOutput69(level);
  } else {
    DrivePin(69, level);
  }
}

void SetOutput55(bool level) {
  PanelOutputs o = CurrentOutputs();
  if (o.setOutput55) {
    o.setOutput55(level);
  } else {
    DrivePin(55, level);
  }
}

void SetSpeaker(bool on) {
  PanelOutputs o = CurrentOutputs();
  if (o.setSpeaker) {
    o.setSpeaker(on);
  } else {
    DrivePin(45, on);
  }
}

namespace {

// One page switch: what ShowPage knows of the page it leaves and the one it
// shows, gathered once before any hook runs.
struct PageSwitch {
  PageSwitchServices services;
  PageId id;
  PageId old;
  Ref<UserControl> page;
  Ref<ShellPage> shown;    // the page's interface; empty for a control that is no page
  Ref<ShellPage> left;     // the same of the page left
  bool returning;
  bool function;           // the page shown is a measurement function's
  // What the switch does for the page shown and the page left (their
  // traits; the defaults for a control that is no page).
  ShellPage::Traits traits;
  ShellPage::Traits oldTraits;
  bool sharesPort;
};

PageSwitch DescribeSwitch(PageId id) {
  PageSwitch sw;
  {
    PageTableState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    sw.services = s.services;
  }
  sw.id = id;
  sw.old = CurrentPageId.load();
  sw.page = GetPage(id);
  sw.shown = GetShellPage(id);
  sw.left = GetShellPage(sw.old);
  sw.returning = ReturningToFunctionPage.load();
  sw.function = IsFunctionPage(id);
  if (sw.shown) sw.traits = sw.shown->PageTraits();
  if (sw.left) sw.oldTraits = sw.left->PageTraits();
  sw.sharesPort = sw.function && sw.traits.sharesPrinterPort;
  return sw;
}

// A page that drives the HV outputs is entered with them idle and leaves them
// both low; then the page left behind is told it is left and the new one that
// it is being shown.
void LeaveOldPage(const PageSwitch& sw) {
  if (sw.function && sw.traits.drivesHvOutputs) {
    SetOutput69(true);
    SetOutput55(false);
  }
  if (IsFunctionPage(sw.old) && sw.oldTraits.drivesHvOutputs) {
    SetOutput69(false);
    SetOutput55(false);
  }
  if (sw.left) sw.left->OnPageLeft();
  if (sw.shown) sw.shown->OnPageShowing();
}

// Entry steps of a function page and the reload of parameters an auto test
// replaced. A return to the function page skips them.
void EnterFunctionPage(const PageSwitch& sw) {
  if (sw.returning || !sw.function) return;
  if (sw.sharesPort) SharedPortUse = 1;
  if (sw.shown) sw.shown->OnPageEntered();
  Collapse(sw.page, u"MeasurementAUTOLabel");
  if (sw.traits.clearsSkipTimeoutOnEntry) instrument::Run().SkipNextTimeout = false;
  // A page sharing its port with the printer looks for what is plugged in
  // now.
  if (sw.sharesPort && sw.services.scanDevices) sw.services.scanDevices();
  if (!AutoRunMode && !AutoEditMode && PageReloadFlags[sw.id].load() == 1) {
    PageReloadFlags[sw.id] = 0;
    if (sw.shown) sw.shown->ReloadParameters();
    Collapse(sw.page, u"AUTOComplete");
  }
  if (sw.shown) sw.shown->OnPageEnteredAfterReload();
}

// The page becomes the shown one and the one before is collapsed; a page
// switch ends the measurement-page timer and lays the page grid out afresh.
void MakeShown(const PageSwitch& sw) {
  Ref<UserControl> before = CurrentPage();
  {
    PageTableState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    s.current = sw.page;
  }
  if (sw.page) sw.page->SetVisibility(Visibility::Visible);
  if (before && before != sw.page) before->SetVisibility(Visibility::Collapsed);

  instrument::Run().RunEnded = false;
  if (sw.services.stopPageTimer) sw.services.stopPageTimer();
  if (IsFunctionPage(sw.old) && sw.oldTraits.sharesPrinterPort) SharedPortUse = 0;

  if (Ref<platform::ui::Grid> host = PageHost()) host->UpdateLayout();
  CurrentPageId = sw.id;
}

// The on-show actions: a function page becomes the current function and
// the last one stored.
void RunOnShow(const PageSwitch& sw) {
  instrument::MeasurementRun& run = instrument::Run();
  if (sw.function) {
    CurrentFunction = sw.id;
    SaveLastFunction(PageSlot(sw.id));
    if (sw.sharesPort) SharedPortUse = 1;
    if (sw.shown) sw.shown->OnPageShown();
    if (sw.traits.clearsRunningOnShow) run.MeasurementRunning = false;
    if (sw.traits.startsPageTimerOnShow && sw.services.startPageTimer) sw.services.startPageTimer();
    if (sw.traits.endsRunOnShow) run.RunEnded = true;
  } else {
    if (sw.id == kAutoMenuPage && AutoRunMode) SaveLastFunction(PageSlot(kAutoMenuPage));
    if (sw.shown) sw.shown->OnPageShown();
  }
  if (sw.services.redrawHost) sw.services.redrawHost();
}

}  // namespace

void ShowPage(PageId id) {
  if (!IsPageSlot(id)) return;
  std::lock_guard<std::recursive_mutex> switching(PageSwitchLock());
  const PageSwitch sw = DescribeSwitch(id);
  LeaveOldPage(sw);
  EnterFunctionPage(sw);
  MakeShown(sw);
  // A return keeps the shown result and the function.
  if (sw.returning && sw.old != kMainMenuPage) {
    if (sw.shown) sw.shown->OnPageReturned();
    return;
  }
  RunOnShow(sw);
}

bool WhilePageShown(PageId id, const std::function<void()>& action) {
  std::lock_guard<std::recursive_mutex> switching(PageSwitchLock());
  if (CurrentPageId.load() != id) return false;
  if (action) action();
  return true;
}

void ApplyLanguage() {
  LanguageReadBatch texts;
  for (PageId id : LanguageOrder()) {
    // The table's captions first, then what the page does besides them.
    const Ref<UserControl> page = GetPage(id);
    if (page) ApplyPageTexts(id, *page);
    if (const Ref<ShellPage> shellPage = GetShellPage(id)) shellPage->ApplyPageLanguage();
  }
}

void ResetPageTable() {
  std::lock_guard<std::recursive_mutex> switching(PageSwitchLock());
  PageTableState& s = State();
  {
    std::lock_guard<std::mutex> g(s.mutex);
    for (auto& slot : s.slots) slot.reset();
    for (auto& page : s.pages) page.reset();
    s.current.reset();
    s.host.reset();
    s.outputs = PanelOutputs{};
  }
  CurrentPageId = kBootScreenPage;
  CurrentFunction = kBootScreenPage;
  for (auto& f : PageReloadFlags) f = 0;
  ReturningToFunctionPage = false;
}

#include "app/main_page.h"
#include "controls/ui_limit.h"

#include "shell/pe_alarm.h"

using platform::HResult;

MainPage::~MainPage() { EndStartupTimers(); }

HResult MainPage::BindElements() {
  hostGrid_ = FindName<platform::ui::Grid>(u"HostGrid");
  return hostGrid_ ? platform::S_OK : platform::E_FAIL;
}

HResult MainPage::OnLoaded() {
  HResult hr = BindElements();
  if (hostGrid_) hostGrid_->SetMargin({0, -1, 0, 1});
  return hr;
}

// ---- Main page start-up ---------------------------------------------------

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "app/app.h"
#include "shell/boot_screen.h"
#include "shell/board_link.h"
#include "shell/brushes.h"
#include "shell/hard_keys.h"
#include "shell/measurement_functions.h"
#include "shell/page_switch.h"
#include "shell/page_switch_services.h"
#include "autotest/auto_menu.h"
#include "memory/memory_navigation.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "instrument/bluetooth_link.h"
#include "shell/instrument_store.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/ui/render.h"
#include "platform/gpio/gpio.h"
#include "platform/proc/process.h"
#include "platform/sound/sound.h"
#include "platform/timers/timers.h"
#include "store/auto_tests.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/language.h"
#include "store/list_and_blink.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

namespace {

// The shell's own pages in the order start-up creates them, by place (see
// MeasurementFunction::creationPlace): the numbers between are the
// functions' places, which come with their registration.
struct CreationPlace {
  int place;
  PageId pageId;
};
constexpr CreationPlace kShellCreationPlaces[] = {
    {1, kProgramListPage},           {2, kAutoCreateNamePage},        {3, kAutoMenuPage},
    {4, kAutoOnFinishPage},          {5, kAutoSelectStepPage},        {7, kViewerPage},
    {8, kContactVoltagePage},        {9, kNominalVoltagePage},        {10, kLnMeasPage},
    {11, kSelectLangPage},           {12, kSetDateTimePage},          {13, kSelectOperatorPage},
    {14, kClearConfirmationPage},    {15, kYesNoMessagePage},         {16, kTesterInfoPage},
    {17, kClearLevel3Page},          {18, kClearLevel2Page},          {19, kClearLevel1Page},
    {20, kClearMemoryMainPage},      {21, kMemoryInfoPage},           {22, kChangeLevelnamePage},
    {23, kMainMenuPage},             {24, kMemoryMenuPage},           {25, kSetupMenuPage},
    {26, kLevelNamesPage},           {27, kSaveCommentPage},          {28, kRecallSelectNumberPage},
    {29, kRecallSelectCustomerPage}, {30, kRecallSelectLocationPage}, {31, kRecallSelectDepartmentPage},
    {32, kRecallMenuPage},           {33, kSelectDepartmentPage},     {34, kSelectLocationPage},
    {35, kSelectCustomerPage},       {48, kSaveCustomerMenuPage},     {49, kRecallLongListPage},
    {50, kSoundMenuPage},            {51, kSelectProbeModePage},      {52, kPrinterPage},
    {53, kOkMessagePage},            {54, kWarningMessagePage},
};

constexpr int kSafetySettingId = 48;
constexpr std::uint32_t kTimerResolutionMs = 10;
constexpr std::uint32_t kGreetingGapMs = 200;
constexpr std::uint32_t kGreetingWaitMs = 3000;
constexpr std::uint32_t kWatchdogMs = 5000;
constexpr std::uint32_t kSoundGapStartMs = 1;
constexpr std::uint32_t kSoundsAllowedMs = 2500;
constexpr std::uint32_t kAutoMenuSettleMs = 500;
constexpr std::uint32_t kQ57Volume = 0x0000EEEE;
constexpr std::uint32_t kCeddkVolume = 0x0000FFFF;
constexpr int kCeddkVolumePercent = 97;
constexpr std::uint32_t kKeysSetUpCheckMs = 1000;

// The class of a page id, from the catalogue; empty for ids without a page.
std::u16string_view PageClass(PageId pageId) {
  for (const ControlInfo& info : ControlCatalogue()) {
    if (info.pageId == pageId) return info.name;
  }
  return {};
}

// The one-shots the start-up arms. Each carries the generation it was armed
// in; EndStartupTimers moves the generation on, so a firing that was already
// due when its timer was killed runs nothing.
struct StartupTimers {
  std::mutex mutex;  // guards generation, ids and running
  std::condition_variable idle;
  std::uint64_t generation = 0;
  std::vector<platform::TimerId> ids;
  int running = 0;  // callbacks in progress
};

StartupTimers& Timers() {
  static auto* timers = new StartupTimers;  // timer threads may outlive static destruction
  return *timers;
}

thread_local bool t_inStartupTimer = false;

constexpr std::uint64_t kEndWaitMs = 10000;

void OneShot(std::uint32_t ms, void (*callback)()) {
  StartupTimers& timers = Timers();
  std::lock_guard<std::mutex> lock(timers.mutex);
  const std::uint64_t generation = timers.generation;
  const platform::TimerId id = platform::TimeSetEvent(
      ms, kTimerResolutionMs,
      [callback, generation](platform::TimerId) {
        StartupTimers& t = Timers();
        {
          std::lock_guard<std::mutex> held(t.mutex);
          if (generation != t.generation) return;
          ++t.running;
        }
        t_inStartupTimer = true;
        callback();
        t_inStartupTimer = false;
        std::lock_guard<std::mutex> held(t.mutex);
        --t.running;
        platform::NotifyWaiters(t.idle);
      },
      platform::TimerKind::OneShot);
  if (id != 0) timers.ids.push_back(id);
}

// The speaker follows the sound setting (SettingID 83) as the sound page
// holds it.
void SpeakerBySoundSetting() {
  if (PageSettingValue(kSoundMenuPage, 83) == 1) {
    EnableSpeaker();
  } else {
    DisableSpeaker();
  }
}

// The function a start shows for the stored last function (SettingID 33):
// the auto-test menu or a registered function's page; a value no function
// page has, a new device's 55 among them, starts on the function that
// declares itself a new device's start.
PageId StartFunction(int stored) {
  const PageId page = PageAtSlot(stored);
  if (page == kAutoMenuPage || FindMeasurementFunction(page)) return page;
  for (const MeasurementFunction& function : MeasurementFunctions()) {
    if (function.startsANewDevice) return function.pageId;
  }
  return page;
}

// The first page shown stores itself as the last function. Where the start
// corrects the stored value (on every new device) the correction is stored
// with the start-up's own writes, inside the greeting's wait: showing the
// page then waits for no disk, which, with another process writing to it,
// took up to a second. The value is the one the page would store; a board
// fault that keeps the page from being shown leaves the corrected value,
// which starts on the same page.
void StoreStartFunction() {
  const int stored = GetIntSetting(33)->GetValue();
  const int start = PageSlot(StartFunction(stored));
  if (start != stored) SaveLastFunction(start);
}

// The BootScreen's clock runs fast after a fault start.
void StartBootClock() {
  if (auto boot = std::dynamic_pointer_cast<BootScreen>(GetPage(kBootScreenPage))) boot->StartClockTimer();
}

}  // namespace

std::u16string LevelCaption1() { return LevelCaption(1); }
std::u16string LevelCaption2() { return LevelCaption(2); }
std::u16string LevelCaption3() { return LevelCaption(3); }

std::vector<PageId> PageCreationOrder() {
  // A function placed at a shell page's number follows it; functions of one
  // place keep their registration order.
  std::vector<CreationPlace> places(std::begin(kShellCreationPlaces), std::end(kShellCreationPlaces));
  for (const MeasurementFunction& f : MeasurementFunctions()) places.push_back({f.creationPlace, f.pageId});
  std::stable_sort(places.begin(), places.end(),
                   [](const CreationPlace& a, const CreationPlace& b) { return a.place < b.place; });
  std::vector<PageId> order;
  for (const CreationPlace& p : places) order.push_back(p.pageId);
  return order;
}

void EnableSpeaker() { SetSpeaker(true); }
void DisableSpeaker() { SetSpeaker(false); }


void KillProcessByName(std::u16string_view name) { platform::KillProcessByName(name); }

void ClearPin127() {
  if (platform::IsCeddkHardware()) {
    // The driver the key object opened; the program never closes it.
    platform::GpioDriveLow(GpioDriverHandle.load(), ceddk_pin::kBoardSelect);
    return;
  }
  platform::InitGPIOLib();
  platform::SetPinAltFn(127, -1, 1);
  platform::SetPinLevel(127, 0);
}

int PrintExecRow(void* context, int columns, char** values, char** names) {
  (void)context;
  for (int i = 0; i < columns; ++i) {
    std::printf("%s = %s\n", names[i], values[i] ? values[i] : "NULL");
  }
  return 0;
}

namespace {

// Hands the lower layers the shell operations they call back: the key
// actions' and dialogs' page switches, the export's disk and messages, and
// the run and indicator access of the LED blink.
void InstallShellServices() {
  InstallInstrumentStoreReads();
  InstallPageSwitchServices();
  InstallPageSwitchActions();
  InstallMemoryNavigation();
  InstallUsbDiskServices();
  SetShellAccess({
      [] { return instrument::Run().MeasurementRunning.load(); },
      [](int type) { SetIndicatorOn(type); },
      [](int type) { SetIndicatorOff(type); },
  });
}

// The keys' and outputs' set-up ends in the board's reset pulse, 200 ms
// (220 ms on the CEDDK hardware) spent waiting. The pins keep their order:
// the set-up runs on a thread of its own, step by step as before, while
// this thread brings the database, the language and the pages up, which
// touch no pin and send the board nothing; the greeting waits for it.
// Keys are ignored all the while, so the key poll it starts reads nothing
// before the pages exist.
platform::Event& KeysSetUpDone() {
  static platform::Event done(true, true);  // set while no set-up runs
  return done;
}

// Set once the start-up has asked for the set-up's end (WaitForKeysSetUp)
// since the set-up began; a deferred set-up starts only then.
platform::Event& KeysSetUpAwaited() {
  static platform::Event awaited(true, true);
  return awaited;
}

std::atomic<bool> g_keysSetUpDeferred{false};

void SetUpKeysAndOutputs() {
  if (platform::IsCeddkHardware()) {
    CreateHardKeysCeddk();
    ClearPin127();
    SetupOutputsCeddk();
  } else {
    CreateHardKeys();
    ClearPin127();
    InitIndicatorOutputs();
  }
}

void SetUpKeysBesideStartUp() {
  WaitForKeysSetUp();
  KeysSetUpDone().Reset();
  KeysSetUpAwaited().Reset();
  if (!platform::StartThread([] {
        if (g_keysSetUpDeferred) KeysSetUpAwaited().Wait(platform::INFINITE);
        SetUpKeysAndOutputs();
        KeysSetUpDone().Set();
      })) {
    SetUpKeysAndOutputs();
    KeysSetUpDone().Set();
  }
}

}  // namespace

void SetKeysSetUpDeferred(bool deferred) { g_keysSetUpDeferred = deferred; }

void WaitForKeysSetUp() {
  KeysSetUpAwaited().Set();
  // A wait with a deadline, again and again: under a test's virtual clock
  // only such a wait lets the set-up's own waits run.
  while (!KeysSetUpDone().Wait(kKeysSetUpCheckMs)) {
  }
}

HResult App::OnStartup() {
  Ref<platform::ui::VisualHost> host;
  HResult hr = GetVisualHost(&host);
  Ref<platform::ui::Element> root;
  if (platform::Succeeded(hr)) hr = host->GetRootElement(&root);
  if (platform::Failed(hr)) {
    if (platform::IsCeddkHardware()) SetVolumePercent(kCeddkVolumePercent);
    return hr;
  }

  InstallShellServices();
  SetPeAlarm([] { PeAlarmThread(nullptr); });
  ScanDevices();
  KeysIgnored = true;
  SetUpKeysBesideStartUp();

  // What the start-up writes from here on, a new database's tables and
  // factory settings included, commits as one inside the board greeting's
  // wait (CreatePages).
  std::optional<store::Transaction> writes;
  CreateOrUpgradeDatabase(writes);
  OpenLanguageDatabase();
  // A damaged database that could not be repaired, or one that could not be
  // opened at all (a folder in its place, a folder that cannot take it), may
  // not name its language file; its warning still needs words.
  const bool storeUnusable = !ResultsDatabase();
  if ((NoDatabaseBackup || DatabaseRestoreFailed || storeUnusable) && !LanguageDatabaseOpen()) {
    OpenDefaultLanguageDatabase();
  }
  SetCurrentOperator(LoadCurrentOperator());
  LoadLevelCaptions();
  NewStoredCountSetting();

  // The BootScreen first, as page 0; a missing class leaves the slot empty.
  auto mainPage = std::dynamic_pointer_cast<MainPage>(root);
  hostGrid_ = mainPage ? mainPage->HostGrid() : nullptr;
  SetPageHost(hostGrid_);
  SetHostWindow(host->ContainerWindow());
  if (IsClassBuilt(u"BootScreen")) {
    Ref<UserControl> boot;
    if (platform::Succeeded(CreateControl(u"BootScreen", &boot))) {
      bootScreen_ = boot;
      boot->SetName(u"BootUpScreen");
      if (hostGrid_) hostGrid_->AddChild(boot);
      SetPage(kBootScreenPage, boot);
    }
  }

  CreatePages(*writes);
  // A disk plugged in before the start offers its package (one an update
  // did not install, again after the restart) now that the question exists.
  ShowPendingUpdateOffer();

  WaitForKeysSetUp();
  KeysIgnored = false;
  if (platform::IsCeddkHardware()) SetVolumePercent(kCeddkVolumePercent);
  return hr;
}

void CreatePages() {
  store::Transaction writes;
  CreatePages(writes);
}

void CreatePages(store::Transaction& writes) {
  SoundsAllowed = false;
  instrument::StartBoardPollTimer();
  Ref<platform::ui::Grid> hostGrid = PageHost();

  // The pages store their controls' factory presets and selections while
  // they are made (about sixty writes on a new device; the tester's start-up
  // firmware text on every start). With the start-up's writes before them
  // they commit as one, inside the greeting's wait, so the start waits for
  // the disk neither once per write nor once for all (another process
  // writing to the same disk can make each sync take hundreds of
  // milliseconds). Other threads wait for the commit only where they write,
  // and none writes while holding a lock this thread takes before it: the
  // controls' own threads write presets without holding the control's lock,
  // the board's lines store what they carry outside the runtime's lock, and
  // the threads the user starts (holding a key) cannot run before a page is
  // shown.
  for (PageId id : PageCreationOrder()) {
    std::u16string_view cls = PageClass(id);
    if (cls.empty() || !IsClassBuilt(cls)) continue;
    Ref<UserControl> page;
    if (platform::Succeeded(CreateControl(cls, &page)) && page) SetPage(id, page);
  }
  ApplyLanguage();

  for (int slot = 0; slot < kPageSlots; ++slot) {
    const PageId id = PageAtSlot(slot);
    Ref<UserControl> page = GetPage(id);
    if (!page) continue;
    page->SetVisibility(Visibility::Collapsed);
    page->SetName(platform::Utf8ToWide(std::to_string(slot)));
    if (id != kBootScreenPage && hostGrid) hostGrid->AddChild(page);
  }

  SetCurrentPage(kBootScreenPage);
  instrument::StopBoardPolling();
  KillProcessByName(u"Updater.exe");
  CreateSharedBrushes();
  platform::SetWaveVolume(platform::IsCeddkHardware() ? kCeddkVolume : kQ57Volume);
  SoundsAllowed = false;

  // The board hears its greeting only after its reset pulse, and every
  // output is set up before a page is shown.
  WaitForKeysSetUp();
  BoardLink().SendText("\r\n");
  platform::Sleep(kGreetingGapMs);
  instrument::SendBoardSelectA();
  {
    // The pages' writes reach the disk, and the fonts and glyphs the pages
    // are laid out with get ready, inside the wait instead of before the
    // greeting or when the first page is shown; the wait still ends
    // kGreetingWaitMs after the greeting.
    const std::uint32_t waitStart = platform::GetTickCount();
    StoreStartFunction();
    if (writes.Commit()) FlushFlashDisk();
    platform::ui::PrepareTexts(hostGrid);
    const std::uint32_t spent = platform::GetTickCount() - waitStart;
    platform::Sleep(spent < kGreetingWaitMs ? kGreetingWaitMs - spent : 0);
  }

  OneShot(kWatchdogMs, &OnStartupWatchdog);
  ShowStartPage();

  Ref<WarningMessage> warning = WarningOverlay();
  if (DatabaseRestoreFailed && warning) ShowStayingWarning(329, StayingHeader::Steady);
  // A store that cannot be opened keeps nothing: the user is told at once,
  // as of a damaged one, not only by the first save that finds it.
  if ((NoDatabaseBackup || !ResultsDatabase()) && warning) {
    ShowFullWarningHeader(*warning);
    warning->SetFullText(GetText(328));
    ShowFullWarningOk(*warning);
    warning->ShowFullLayout();
    MessageShown = true;
    warning->SetVisibility(Visibility::Visible);
  }

  // SAFETY as the SAFETY page holds it for this run: off, the HV test needs
  // no password; no answer from the page keeps the lock.
  HvUnlocked = PageSettingValue(kSelectProbeModePage, kSafetySettingId) == 0;
}

void ShowStartPage() {
  instrument::MeasurementRun& run = instrument::Run();
  StartPageShown = true;
  // A fault the board reported while start-up waited after its greeting is
  // kept: clearing it here would hide the board's warning behind the last
  // function page.

  std::unique_ptr<Setting> lastFunction = GetIntSetting(33);

  instrument::StartBluetoothBringUp();
  OneShot(kSoundGapStartMs, &OnSoundGapTimer);
  StartHvSafetyTimer();
  OneShot(kSoundsAllowedMs, &OnSoundsAllowedTimer);

  PageId v = StartFunction(lastFunction->GetValue());
  if (v == kAutoMenuPage && CountAutoTests() <= 0) {
    ShowPage(kAutoMenuPage);
    v = kBootScreenPage;
  }

  if (!run.BoardStatusError) {
    if (v == kAutoMenuPage) {
      AutoRunMode = true;
      AutoEditMode = false;
      if (auto menu = PageAs<AUTOMenu>(kAutoMenuPage)) menu->PrepareShow();
      ShowPage(kAutoMenuPage);
      platform::Sleep(kAutoMenuSettleMs);
    } else {
      ShowPage(v);
    }
    SpeakerBySoundSetting();
  }
  // Read again: the board may report the fault while the first page is
  // being shown, and it must still end on the BootScreen.
  if (run.BoardStatusError) {
    const Ref<UserControl> shown = CurrentPage();
    SetCurrentPage(kBootScreenPage);
    const Ref<UserControl> boot = GetPage(kBootScreenPage);
    if (boot) boot->SetVisibility(Visibility::Visible);
    StartBootClock();
    ShowBootScreen();
    // The navigator collapses only the page it took as current, which is
    // the BootScreen by now: the first page would stay over it.
    if (shown && shown != boot) shown->SetVisibility(Visibility::Collapsed);
    SpeakerBySoundSetting();
    SoundsAllowed = true;
    MessageShown = true;
  }
}

void ShowFullWarningHeader(WarningMessage& page) { page.ShowFullHeader(); }
void ShowFullWarningOk(WarningMessage& page) { page.ShowFullOkButton(); }

void OnStartupWatchdog() {
  if (StartPageShown) return;
  SetCurrentPage(kBootScreenPage);
  if (auto boot = GetPage(kBootScreenPage)) boot->SetVisibility(Visibility::Visible);
  StartBootClock();
  ShowBootScreen();
  SoundsAllowed = true;
  SoundReady = true;
  MessageShown = true;
  platform::Sleep(200);
  if (Ref<WarningMessage> warning = WarningOverlay()) {
    warning->HideOkButton();
    warning->SetVisibility(Visibility::Visible);
    EnableSpeaker();
    warning->SetText(u"ERROR 2!");
    warning->ShowWarningHeader();
  }
  StartHvWarningSound();
  SoundsAllowed = false;
}

void EndStartupTimers() {
  StartupTimers& timers = Timers();
  std::vector<platform::TimerId> ids;
  {
    std::lock_guard<std::mutex> lock(timers.mutex);
    ++timers.generation;
    ids.swap(timers.ids);
  }
  for (platform::TimerId id : ids) platform::TimeKillEvent(id);
  instrument::StopBoardPollTimer();
  StopHvSafetyTimer();
  std::unique_lock<std::mutex> lock(timers.mutex);
  const int self = t_inStartupTimer ? 1 : 0;
  platform::WaitUntil(lock, timers.idle, platform::MonotonicMs() + kEndWaitMs,
                      [&] { return timers.running <= self; });
}

void OnSoundsAllowedTimer() {
  SoundsAllowed = true;
  PlayGoodResultSound();
}


#include "app/app.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/loop_adapter.h"
#include "app/main_page.h"
#include "shell/board_link.h"
#include "shell/host_window.h"
#include "shell/pages.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/window_timers.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/fs/files.h"
#include "platform/proc/process.h"
#include "platform/registry/registry.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

using platform::HResult;
using platform::ui::Ref;

namespace {

std::atomic<platform::ui::ModuleHandle> g_moduleInstance{0};

std::mutex g_hostMutex;  // guards g_visualHost
Ref<platform::ui::VisualHost> g_visualHost;

// The window title: string resource 1, at most 100 characters.
char16_t g_windowTitle[100];

constexpr const char16_t* kHighSpeedKeys[] = {
    u"Drivers\\Builtin\\HCD_HSH1",
    u"Drivers\\Builtin\\HCD_HSH2",
    u"Drivers\\Builtin\\USBFN",
};

}  // namespace

platform::ui::ModuleHandle GetModuleInstance() { return g_moduleInstance.load(); }

HResult GetVisualHost(Ref<platform::ui::VisualHost>* out) {
  if (!out) return platform::E_INVALIDARG;
  std::lock_guard<std::mutex> g(g_hostMutex);
  if (!g_visualHost) return platform::E_FAIL;
  *out = g_visualHost;
  return platform::S_OK;
}

App::~App() {
  WaitForWorkBeside();
  hostGrid_.reset();
  bootScreen_.reset();
}

void App::RunBesideStartUp(std::function<void()> setUp) {
  WaitForWorkBeside();
  beside_ = std::thread(std::move(setUp));
}

void App::WaitForWorkBeside() {
  if (beside_.joinable()) beside_.join();
}

HResult App::Initialize(platform::ui::ModuleHandle instance) {
  HResult hr = platform::E_FAIL;
  g_moduleInstance = instance;
  if (platform::Succeeded(platform::ui::XamlRuntimeInitialize())) {
    Ref<platform::ui::Application> app;
    hr = platform::ui::GetApplication(&app);
    runtimeInitialized_ = true;
    if (platform::Succeeded(hr)) hr = app->AddResourceModule(instance);
  }
  if (platform::Succeeded(hr)) hr = RegisterUserControls();
  if (platform::Succeeded(hr)) hr = LoadResourceDictionary();
  WindowParameters params;
  if (platform::Succeeded(hr)) hr = GetWindowParameters(&params);
  if (platform::Succeeded(hr)) hr = CreateHost(params);
  if (platform::Succeeded(hr)) hr = OnStartup();
  // The panel opens only once start-up is done, so its socket tells a
  // waiting test or console that the first page is up.
  WaitForWorkBeside();
  if (platform::Succeeded(hr)) StartPanel();
  return hr;
}

platform::ui::PanelScreen PanelScreenNow() {
  platform::ui::PanelScreen screen;
  screen.page = std::to_string(PageSlot(CurrentPageId.load()));
  if (Ref<platform::ui::UserControl> page = CurrentPage()) screen.roots.push_back(page);
  for (PageId id : {kWarningMessagePage, kYesNoMessagePage, kPrinterPage, kOkMessagePage}) {
    Ref<platform::ui::UserControl> overlay = GetPage(id);
    if (overlay && overlay->IsVisible()) screen.roots.push_back(overlay);
  }
  return screen;
}

void App::StartPanel() {
  Ref<platform::ui::VisualHost> host;
  if (platform::Failed(GetVisualHost(&host))) return;
  const platform::ui::PanelKeys keys =
      platform::IsCeddkHardware() ? platform::ui::PanelKeys::Ceddk() : platform::ui::PanelKeys::Q57();
  // The disks' folders are the names the program gives the first disk and
  // the one plugged in beside it.
  const bool ceddk = platform::IsCeddkHardware();
  const platform::ui::PanelDisks disks{PlaceNewDisk(false, false, '\0', ceddk).folderName,
                                       PlaceNewDisk(true, false, '\0', ceddk).folderName};
  platform::ui::StartPanel(host, keys, &PanelScreenNow, disks);
  // Where a display exists the screen is shown in a window as well.
  if (platform::ui::ScreenWindowWanted()) platform::ui::StartScreenWindow(host, keys);
}

HResult App::Run() {
  HResult hr = platform::E_FAIL;
  Ref<platform::ui::VisualHost> host;
  if (platform::Succeeded(GetVisualHost(&host))) {
    std::uint32_t code = 0;
    hr = host->StartDialog(&code);
    SetExitCode(code);
  }
  OnExit();
  host.reset();
  {
    std::lock_guard<std::mutex> g(g_hostMutex);
    g_visualHost.reset();
  }
  if (runtimeInitialized_) {
    runtimeInitialized_ = false;
    platform::ui::XamlRuntimeUninitialize();
  }
  g_moduleInstance = 0;
  return hr;
}

HResult App::OnExit() {
  // A quit right after a page switch still starts on that function next time;
  // one right after a touch in the recall list keeps the touched row marked.
  FinishSettingWrites();
  FinishRecallMarks();
  return platform::S_OK;
}

HResult App::LoadResourceDictionary() {
  Ref<platform::ui::Application> app;
  HResult hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  return app->LoadResourceDictionary(platform::ui::XamlSource{2, GetModuleInstance(), u"SLWE_XAML", 100});
}

HResult App::GetWindowParameters(WindowParameters* params) {
  if (!params) return platform::E_INVALIDARG;
  // Before Initialize the module is not kept yet; the program's own holds the title.
  const platform::ui::ModuleHandle module = GetModuleInstance() ? GetModuleInstance() : platform::ui::ProgramModule();
  platform::ui::LoadString(module, 1, g_windowTitle, 100);
  *params = WindowParameters{};
  params->style = platform::ui::WS_VISIBLE;
  params->exStyle = platform::ui::WS_EX_TOPMOST;
  params->title = g_windowTitle;
  params->left = 0;
  params->top = 0;
  params->hook = &HostWindowProc;
  params->hookContext = this;
  params->allowMultipleThreads = true;
  return platform::S_OK;
}

HResult App::CreateHost(const WindowParameters& params) {
  Ref<platform::ui::UserControl> mainPage;
  HResult hr = CreateControl(u"MainPage", &mainPage);
  if (platform::Failed(hr)) return hr;
  Ref<platform::ui::Application> app;
  hr = platform::ui::GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  Ref<platform::ui::VisualHost> host;
  hr = app->CreateHost(params, mainPage, &host);
  if (platform::Succeeded(hr)) {
    std::lock_guard<std::mutex> g(g_hostMutex);
    g_visualHost = host;
  }
  return hr;
}

bool ClearUsbHighSpeed() {
  bool anySet = false;
  for (const char16_t* key : kHighSpeedKeys) {
    platform::RegistryKey k;
    if (k.Open(key, platform::RegistryKey::Access::Read) != platform::ERROR_SUCCESS) continue;
    std::uint32_t value = 0;
    if (k.QueryDword(u"HighSpeed", &value) == platform::ERROR_SUCCESS && value != 0) anySet = true;
  }
  if (!anySet) return false;
  for (const char16_t* key : kHighSpeedKeys) {
    platform::RegistryKey k;
    if (k.Open(key, platform::RegistryKey::Access::Write) != platform::ERROR_SUCCESS) continue;
    k.SetDword(u"HighSpeed", 0);
  }
  BoardLink().Close();
  platform::Sleep(200);
  platform::StartProcess(u"\\Windows\\update.exe", u"/f");
  platform::Sleep(200);
  return true;
}

namespace {

// The remote-message library goes into the Windows folder, where the remote
// API service loads it. A copy that holds the same bytes already is left as
// it is: copying it again would change nothing, yet its two syncs wait for
// every other writer of the file system at each start.
void CopyRemoteLibrary() {
  const std::u16string source = StorageRoot() + u"Lunetra.dll";
  const std::u16string target = u"\\Windows\\Lunetra.dll";
  if (platform::SameContents(source, target)) return;
  platform::CopyFile(source, target, true);
}

// The registry value that admits the PC's remote calls; written only when it
// does not hold 1 already (a registry write syncs its hive).
void AdmitRemoteCalls() {
  constexpr std::u16string_view kPolicies = u"Security\\Policies\\Policies";
  constexpr std::u16string_view kValue = u"00001001";
  {
    platform::RegistryKey policies;
    std::uint32_t value = 0;
    if (policies.Open(kPolicies, platform::RegistryKey::Access::Read) == platform::ERROR_SUCCESS &&
        policies.QueryDword(kValue, &value) == platform::ERROR_SUCCESS && value == 1) {
      return;
    }
  }
  platform::RegistryKey policies;
  if (policies.Open(kPolicies, platform::RegistryKey::Access::Write) == platform::ERROR_SUCCESS) {
    policies.SetDword(kValue, 1);
  }
}

// The entries' common steps; the USB high-speed step is the Q57 hardware's
// alone.
int RunProgram(platform::ui::ModuleHandle instance, bool usbHighSpeedStep) {
  platform::ui::BroadcastSettingChange(20, 0);

  if (platform::GetFileAttributes(ResultsDatabasePath()) == platform::INVALID_FILE_ATTRIBUTES) {
    NewDatabase = true;
  }
  OpenResultsDatabase();
  if (CheckDatabaseIntegrity()) RestoreDatabaseIfDamaged();

  App app;
  instrument::SetRunShell(&TheRunShell());
  OpenBoardLink();
  StartLoopAdapterLink();

  // On a new device, or after an update brought another library, the copy
  // and the registry value wait for the disk (four syncs, each behind every
  // other writer of the file system); the start-up needs neither.
  app.RunBesideStartUp([] {
    CopyRemoteLibrary();
    AdmitRemoteCalls();
  });

  if (usbHighSpeedStep) ClearUsbHighSpeed();

  if (platform::Succeeded(app.Initialize(instance))) app.Run();
  return static_cast<int>(app.GetExitCode());
}

}  // namespace

int WinMain(platform::ui::ModuleHandle instance) { return RunProgram(instance, !platform::IsCeddkHardware()); }

int WinMainCeddk(platform::ui::ModuleHandle instance) { return RunProgram(instance, false); }

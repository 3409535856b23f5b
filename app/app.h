// The main program's entry and its application object.
//
// WinMain opens and checks the results database, opens the board link,
// starts installing the remote-message library and admitting the PC's remote
// calls beside the start-up and, on the Q57 hardware, clears the USB
// controllers' high-speed values; then App
// starts the UI runtime, registers the user controls, creates the host window
// from MainPage, runs the main page start-up and the message loop. When the
// host window closes, App releases the runtime and WinMain returns the close
// code.
//
// Threads: everything here runs on the program's first thread, the UI
// thread, except the accessors, which are safe from any thread once start-up
// has set them, and the remote calls' set-up, which runs beside the start-up
// on a thread of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/ui/ui.h"

// Window parameters of the host window.
using WindowParameters = platform::ui::HostParameters;

class App {
 public:
  App() = default;
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Starts the runtime, registers the classes, creates the host and runs the
  // start-up; each step only while the result is not negative. E_FAIL when
  // the runtime cannot be initialised.
  platform::HResult Initialize(platform::ui::ModuleHandle instance);
  // The message loop; returns the loop's result and keeps the close code.
  platform::HResult Run();
  std::uint32_t GetExitCode() const { return exitCode_; }
  void SetExitCode(std::uint32_t code) { exitCode_ = code; }
  // After the message loop: what the settings writer still holds is stored.
  platform::HResult OnExit();

  // Steps of Initialize.
  platform::HResult LoadResourceDictionary();
  // E_INVALIDARG for null.
  platform::HResult GetWindowParameters(WindowParameters* params);
  platform::HResult CreateHost(const WindowParameters& params);
  // The main page start-up (main_page.cc).
  platform::HResult OnStartup();
  // Opens the panel socket on the host (dev/panel).
  void StartPanel();
  // Runs `setUp` on a thread of its own beside the start-up: Initialize waits
  // for it before the panel opens (so what it made is there once the first
  // page is), the destructor when Initialize did not get that far.
  void RunBesideStartUp(std::function<void()> setUp);

  platform::ui::Ref<platform::ui::Grid> HostGrid() const { return hostGrid_; }
  platform::ui::Ref<platform::ui::UserControl> BootScreen() const { return bootScreen_; }

 private:
  platform::ui::Ref<platform::ui::Grid> hostGrid_;
  platform::ui::Ref<platform::ui::UserControl> bootScreen_;
  void WaitForWorkBeside();

  bool runtimeInitialized_ = false;
  std::uint32_t exitCode_ = 0;
  std::thread beside_;
};

// The module instance given to App::Initialize (0 outside it).
platform::ui::ModuleHandle GetModuleInstance();
// The visual host: E_INVALIDARG for null, E_FAIL before it exists.
platform::HResult GetVisualHost(platform::ui::Ref<platform::ui::VisualHost>* out);

// What the panel's `show` lists: the shown page's id, the shown page and
// the visible overlays (topmost last).
platform::ui::PanelScreen PanelScreenNow();

// The USB high-speed registry check of the Q57 hardware: when any of the
// three "HighSpeed" values is set, all three are written 0, the board link
// is closed and "\Windows\update.exe" "/f" is started. Returns whether it
// acted.
bool ClearUsbHighSpeed();

// The program: returns the host window's close code, 0 when the start-up
// failed.
int WinMain(platform::ui::ModuleHandle instance);
// The CEDDK program's entry: WinMain's steps in its order, without the USB
// high-speed step (no registry values touched, the board link stays open, no
// update tool); its paths are those of the CEDDK storage root.
int WinMainCeddk(platform::ui::ModuleHandle instance);

// The Launcher: the device's minimal shell. It registers the shell API set
// "SHEL" with handlers that do nothing, announces the shell through the
// event "SYSTEM/ShellAPIReady", creates the hidden full-screen task-bar
// window other programs look for, and shows the splash. It starts nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/shell.h"
#include "platform/win/window.h"

namespace launcher {

constexpr int kShellApiSlots = 74;
constexpr std::uint32_t kShellApiId = 85;

platform::win::Resources LauncherResources();

int LauncherWinMain(void* instance, void* previous, const char16_t* commandLine, int show);
bool InitLauncherInstance(void* instance, int show);
platform::win::HWND CreateTaskBarWindow(void* instance);
platform::win::LRESULT TaskBarWndProc(platform::win::HWND w, std::uint32_t msg, platform::win::WPARAM wp,
                                      platform::win::LPARAM lp);
platform::win::LRESULT LauncherWndProc(platform::win::HWND w, std::uint32_t msg, platform::win::WPARAM wp,
                                       platform::win::LPARAM lp);
platform::win::LRESULT LauncherAboutProc(platform::win::HWND d, std::uint32_t msg, platform::win::WPARAM wp,
                                         platform::win::LPARAM lp);
void SignalShellReady(platform::win::HANDLE event);

std::uint32_t ShellApiSlot0(const std::vector<std::uint32_t>& args);
std::uint32_t ShellApiSlot1(const std::vector<std::uint32_t>& args);
std::uint32_t ShellApiSlot6(const std::vector<std::uint32_t>& args);
std::uint32_t ShellApiSlot9(const std::vector<std::uint32_t>& args);
std::uint32_t ShellApiDefault(const std::vector<std::uint32_t>& args);
// The signature of each slot, in the platform's encoding for API sets.
std::uint32_t ShellApiSignature(int slot);

// Whether InitLauncherInstance made the window; the task-bar window.
bool LauncherWindowMade();
platform::win::HWND TaskBarWindow();
// Forgets the program-wide state (tests run the program more than once).
void ResetLauncherState();

}  // namespace launcher

// The host window's hook procedure : the
// program's one window procedure and the entry for what the pages do not see
// themselves.
//
//   WM_DEVICECHANGE  device arrival and removal: the loop adapter's port
//                    (COM6; COM0 on the CEDDK hardware), keyboards, USB disks
//                    into their two slots, printer ports; not handled
//   WM_LBUTTONDOWN   click sounds for the long lists' scroll areas; not
//                    handled, so the touch still reaches the element
//   WM_TIMER         window timers by id (window_timers.h); handled
//   WM_KEYDOWN       barcode collection and key routing (keyboard_input.h);
//                    handled
//   WM_KEYUP         shift release; not handled
//   1022             the button sound (Q57 only); not handled
//   kTypeCharacterMessage  a typed character from its 5 ms worker
//                    (keyboard_input.h); handled
//
// Threads: the UI thread only (the host's message loop). The state it
// touches belongs to the modules named above and is safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"
#include "shell/loop_adapter_port.h"

// Message 1022: the button sound, whatever wParam holds.
inline constexpr std::uint32_t kButtonSoundMessage = 0x03FE;

// Device change: arrival (true) or removal of a device of that type and name.
void OnDeviceChange(bool arrival, std::uint32_t deviceType, std::u16string_view name);
// The folder name of a new disk and its slot (1 or 2), or slot 0 when both
// slots hold disks. `otherLastChar` is the last character of the folder name
// of the disk already held, '\0' when none.
struct NewDiskPlace {
  int slot;
  const char* folderName;
};
NewDiskPlace PlaceNewDisk(bool slot1Held, bool slot2Held, char otherLastChar, bool ceddkHardware);

// WM_LBUTTONDOWN at (x, y): the two click-sound zones.
void OnTouchDown(int x, int y);

// The hook of the host window: devices, window timers, keys and click
// sounds. Returns whether the message is handled.
bool HostWindowProc(void* context, platform::ui::WindowHandle hwnd, std::uint32_t msg,
                    std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t* result);

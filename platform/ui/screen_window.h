// The screen in a window on the display: the host's screen drawn on the UI
// thread whenever it changed, shown in a window of the screen's size; a
// mouse press and release on it is a touch at that point (as the panel's
// `tap X Y`), and keys of the keyboard press the front-panel keys:
//
//   F1 / Escape     EXIT        F5 / S          SAVE
//   F2 / M          MENU        F6 / Return     START
//   F3 / R          RECALL      F7              START2
//   F4 / F          FUNCTION    F8              SAVE2
//
// A key is held down as long as the keyboard key is.
#pragma once

#include <string>

#include "platform/core/result.h"
#include "platform/ui/host.h"
#include "platform/ui/panel.h"

namespace platform::ui {

// Whether the program should show its screen in a window: KALVOR_WINDOW=1,
// or a display exists (DISPLAY or WAYLAND_DISPLAY) and KALVOR_WINDOW is not 0.
bool ScreenWindowWanted();

// Opens the window on a thread of its own; it closes when the host goes.
// E_FAIL (with the reason in the debug output) when no window can be opened.
HResult StartScreenWindow(const Ref<VisualHost>& host, const PanelKeys& keys);

// The front-panel key a keyboard key name presses (empty: none).
std::string PanelKeyOfKeyboard(const std::string& keyName);

}  // namespace platform::ui

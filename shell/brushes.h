// The colour brushes the pages share.
#pragma once

#include "platform/ui/ui.h"

// Shared colour brushes, created once by CreateSharedBrushes and never
// released. Written before any page exists; read from any thread after.
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushRed;         // 0xFFFF0000
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushGreen;       // 0xFF00FF00
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushOrange;      // 0xFFD25A32
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushBlack;       // 0xFF000000
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushWhite;       // 0xFFFFFFFF
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushOrangeList;  // 0xFFD25A32
extern platform::ui::Ref<platform::ui::SolidColorBrush> BrushPaleBlue;    // 0xFFF0F8FF
bool CreateSharedBrushes();

/*
 * Holds the colour brushes the pages share and creates them from one table. Without an application
 * object they all stay null, so code that uses a brush must allow for that.
 */
#include "shell/brushes.h"

#include <cstdint>
#include <utility>

using platform::ui::Ref;

Ref<platform::ui::SolidColorBrush> BrushRed;
Ref<platform::ui::SolidColorBrush> BrushGreen;
Ref<platform::ui::SolidColorBrush> BrushOrange;
Ref<platform::ui::SolidColorBrush> BrushBlack;
Ref<platform::ui::SolidColorBrush> BrushWhite;
Ref<platform::ui::SolidColorBrush> BrushOrangeList;
Ref<platform::ui::SolidColorBrush> BrushPaleBlue;

bool CreateSharedBrushes() {
  Ref<platform::ui::Application> app;
  if (platform::Failed(platform::ui::GetApplication(&app))) return true;
  // Colours are alpha, red, green, blue from the top byte down: 0xFFD25A32 is opaque with red
  // 0xD2, green 0x5A and blue 0x32.
  const std::pair<Ref<platform::ui::SolidColorBrush>*, std::uint32_t> table[] = {
      {&BrushRed, 0xFFFF0000}, {&BrushGreen, 0xFF00FF00},      {&BrushOrange, 0xFFD25A32},
      {&BrushBlack, 0xFF000000}, {&BrushWhite, 0xFFFFFFFF}, {&BrushOrangeList, 0xFFD25A32},
      {&BrushPaleBlue, 0xFFF0F8FF},
  };
  for (const auto& [brush, argb] : table) {
    app->CreateBrush(argb, brush);
    // A brush that was not created stays null and is skipped; the rest are still made.
    if (*brush) (*brush)->SetColor(argb);
  }
  return true;
}

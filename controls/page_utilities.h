// Small operations the measurement pages share on top of the UI runtime and
// the language texts: colouring a text block (from the board listener as well
// as the UI thread), the caption of a rated residual current, the polarity
// text of a result line. None keeps state of its own.
//
// Threads: safe from any thread (element operations are).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/element.h"

// ARGB colours the pages pass.
inline constexpr std::uint32_t kTextWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kTextRed = 0xFFFF0000u;

// Gives the text block a new solid brush of the colour as its foreground.
// When the application cannot create a brush (no UI runtime) the text block
// keeps its foreground; an empty reference does nothing.
void SetTextBlockColor(platform::ui::Ref<platform::ui::TextBlock> textBlock, std::uint32_t argb);

// The tab's content becomes the rated residual current of the index: "10 mA",
// "30 mA", "100 mA", "300 mA", "500 mA", "1000 mA", "650 mA" for 0 to 6, and
// an empty text for any other index. An empty reference does nothing.
void ShowResidualCurrentCaption(int idnIndex, platform::ui::Ref<platform::ui::RadioButton> tab);

// Polarity 1: text 53, polarity 0: text 54, copied into *text (replacing it).
// Any other polarity, or no text, leaves it unchanged.
void CopyPolarityText(int polarity, std::u16string* text);

// Tab captions as the viewer and the pages colour them on the dark-blue
// tabs: the tabs' own white (black there reads at 1.97:1), and a light red
// for a warning (pure red there is 2.66:1).
inline constexpr std::uint32_t kTabText = 0xFFFFFFFFu;
inline constexpr std::uint32_t kTabWarningText = 0xFFFF9090u;

// The four whole numbers as a margin (left, top, right, bottom).
void MakeThickness(platform::ui::Thickness& thickness, int left, int top, int right, int bottom);

// A new solid brush of the colour, made by the application, becomes the
// element's foreground (a text block, text box, button or radio button; any
// other kind is left alone). Without a UI runtime nothing changes.
void SetSolidColorBrush(const platform::ui::Ref<platform::ui::Element>& element, std::uint32_t argb);

// The HV test's current characteristic as a caption: text 163 for mode 0,
// text 164 for mode 1; any other mode leaves the element unchanged.
void SetHvModeCaption(int mode, const platform::ui::Ref<platform::ui::TextBlock>& element);

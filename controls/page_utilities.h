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

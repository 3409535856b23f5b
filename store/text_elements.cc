/*
 * Puts the stored lines of one text id onto buttons and text blocks. Each setter gets the row's
 * six lines through LoadLines before it looks at the element, so even a null element causes a
 * load. Buttons take the first line alone.
 */
#include "store/text_elements.h"

#include <algorithm>
#include <array>

#include "store/language.h"

namespace ui = platform::ui;

namespace {

// Reads the row into this thread's line buffers and returns their texts.
std::array<std::u16string, 6> LoadLines(int textId) {
  LoadSharedTextLines(textId);
  std::array<std::u16string, 6> texts;
  // Shared lines count from 1, the array from 0.
  for (int i = 0; i < 6; ++i) texts[static_cast<std::size_t>(i)] = SharedTextLine(i + 1);
  return texts;
}

}  // namespace

void SetButtonTextById(const ui::Ref<ui::ButtonBase>& button, int textId) {
  auto lines = LoadLines(textId);
  if (button) button->SetText(lines[0]);
}

void SetButtonContentById(const ui::Ref<ui::ButtonBase>& button, int textId) {
  auto lines = LoadLines(textId);
  if (button) button->SetContent(lines[0]);
}

void SetRadioButtonTextById(const ui::Ref<ui::RadioButton>& button, int textId) {
  SetButtonTextById(button, textId);
}

void SetRadioButtonContentById(const ui::Ref<ui::RadioButton>& button, int textId) {
  SetButtonContentById(button, textId);
}

void SetTextBlockLinesById(const ui::Ref<ui::TextBlock>& block, int textId) {
  auto lines = LoadLines(textId);
  if (!block) return;
  // Lines beyond the block's inlines are dropped, and inlines past the sixth stay untouched.
  std::size_t runs = std::min<std::size_t>(block->InlineCount(), 6);
  for (std::size_t i = 0; i < runs; ++i) {
    ui::Ref<ui::Run> run = block->InlineAt(i);
    if (!run) continue;
    const std::u16string& text = lines[i];
    if (i == 1 || i == 2) {
      run->SetText(text);  // a one-line text blanks the second and third lines
    } else if (!text.empty()) {
      // An empty line here leaves the run's present text standing.
      run->SetText(text);
    }
  }
}

/*
 * Puts texts into UI elements, either by text id or directly. The id functions load a row of six
 * lines through LoadLines; buttons take the first line, and a text block spreads the lines over
 * its runs. SetElementText picks the setter by element kind, and ElementNameView wraps it so that
 * a caller can set a name without knowing the element.
 */
#include "shell/text_elements.h"

#include <algorithm>
#include <array>

#include "store/language.h"

namespace ui = platform::ui;

namespace {

// Reads the row into this thread's line buffers and returns their texts.
std::array<std::u16string, 6> LoadLines(int textId) {
  LoadSharedTextLines(textId);
  std::array<std::u16string, 6> texts;
  for (int i = 0; i < 6; ++i) texts[static_cast<std::size_t>(i)] = SharedTextLine(i + 1);
  return texts;
}

}  // namespace

void SetButtonTextById(const ui::Ref<ui::ButtonBase>& button, int textId) {
  // Loaded before the null check, so this thread's line buffers hold the row even when there is no
  // button.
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
  std::size_t runs = std::min<std::size_t>(block->InlineCount(), 6);
  for (std::size_t i = 0; i < runs; ++i) {
    ui::Ref<ui::Run> run = block->InlineAt(i);
    if (!run) continue;
    const std::u16string& text = lines[i];
    if (i == 1 || i == 2) {
      run->SetText(text);  // a one-line text blanks the second and third lines
    } else if (!text.empty()) {
      run->SetText(text);
    }
  }
}

void SetElementText(const platform::ui::Ref<platform::ui::Element>& element, std::u16string_view text) {
  namespace ui = platform::ui;
  if (!element) return;
  // The casts below are unchecked and rely on GetKind matching the real class, so a new case needs
  // the class that belongs to its kind.
  switch (element->GetKind()) {
    case ui::Kind::TextBlock:
      static_cast<ui::TextBlock&>(*element).SetText(text);
      break;
    case ui::Kind::TextBox:
      static_cast<ui::TextBox&>(*element).SetText(text);
      break;
    case ui::Kind::Button:
    case ui::Kind::RadioButton:
      static_cast<ui::ButtonBase&>(*element).SetContent(text);
      break;
    case ui::Kind::ListBoxItem:
      static_cast<ui::ListBoxItem&>(*element).SetContent(text);
      break;
    default:
      break;
  }
}

namespace {

class ElementView : public NameView {
 public:
  explicit ElementView(platform::ui::Ref<platform::ui::Element> element) : element_(std::move(element)) {}
  void ShowText(std::u16string_view text) override { SetElementText(element_, text); }

 private:
  // Keeps the element alive as long as the view exists.
  platform::ui::Ref<platform::ui::Element> element_;
};

}  // namespace

std::shared_ptr<NameView> ElementNameView(platform::ui::Ref<platform::ui::Element> element) {
  // No element gives no view, so callers must test the result before using it.
  if (!element) return nullptr;
  return std::make_shared<ElementView>(std::move(element));
}

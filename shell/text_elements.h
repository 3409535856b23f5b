// Language texts put straight into page elements. Each setter reads the row of
// the text id into this thread's six line buffers (see language.h) and sets
// the element from them. Safe from any thread (element operations are).
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/element.h"
#include "store/levels.h"

// The button's caption text (Text) or its content line (Content) = text 1.
void SetButtonTextById(const platform::ui::Ref<platform::ui::ButtonBase>& button, int textId);
void SetButtonContentById(const platform::ui::Ref<platform::ui::ButtonBase>& button, int textId);
void SetRadioButtonTextById(const platform::ui::Ref<platform::ui::RadioButton>& button,
                            int textId);
void SetRadioButtonContentById(const platform::ui::Ref<platform::ui::RadioButton>& button,
                               int textId);

// Fills the block's first six inline runs, as far as it has them: run 0 with
// text 1 when not empty; runs 1 and 2 with texts 2 and 3, emptied when those
// are empty; runs 3 to 5 with texts 4 to 6 only when not empty.
void SetTextBlockLinesById(const platform::ui::Ref<platform::ui::TextBlock>& block, int textId);

// Shows a text in a page element: a text block's or text box's text, a
// button's or list item's content. Nothing for an empty reference.
void SetElementText(const platform::ui::Ref<platform::ui::Element>& element, std::u16string_view text);

// A memory-level record's name view (store/levels.h) on a page element.
std::shared_ptr<NameView> ElementNameView(platform::ui::Ref<platform::ui::Element> element);

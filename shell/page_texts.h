// Page texts by language: the fixed captions, tab names and button labels of
// every page, filled from the language database at run time so that one set
// of XAML pages serves all languages.
//
// The table holds, per page id, the page's elements by x:Name with a text id
// and the setter that puts the text in (language.h, text_elements.h). It
// covers the 43 pages with texts, in the order the program walks them; a
// measurement function's page brings its rows with its registration;
// ApplyPageTexts fills one page from it, skipping the elements the page does
// not have (or has as another kind), so a page picks up its rows as soon as
// it exists. What a page does besides its table (re-applying its modes,
// captions inside its embedded controls) is the page's own.
//
// Threads: safe from any thread (element operations are); the program runs
// it on the UI thread at start-up and after a language switch.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/element.h"
#include "shell/page_ids.h"
#include "shell/page_text_rows.h"

struct PageTexts {
  PageId pageId;
  const char16_t* pageClass;
  std::vector<PageTextRow> rows;
};

// The ids of the pages with texts, in the order the program gives them
// their texts: the shell's own pages and the registered measurement
// functions' pages at their places (43 pages in the program). The span
// stays valid until the next registration.
std::span<const PageId> LanguageOrder();
// Their texts in that order: the shell's own pages' and those of the
// registered measurement functions (measurement_functions.h); a function
// not registered has none. The reference stays valid until the next
// registration.
const std::vector<PageTexts>& PageTextTable();
// The entry of a page id; null for pages without texts (19-21, 30-33, 38, 44,
// 46, 48, 52).
const PageTexts* FindPageTexts(PageId pageId);

// Fills the page's elements from its rows, in table order. Page 14
// (SelectCustomer) also gets text 266 in its `header`, with the level-1
// caption in place of the text's "%s".
void ApplyPageTexts(PageId pageId, platform::ui::UserControl& page);

// The caption of a measurement page's mode button by mode number: 0-3 texts
// 64-67, 4 text 71, 5 text 72, 7 text 68, 8 text 69, 9 text 70, 10 text 77
// with " 75%", 11 text 74, 12 text 75, 13 text 76, 14 text 73, 15 text 50,
// 16 text 51, 17 text 77 with " 50%", 18 text 376; any other number (6
// among them) leaves the caption as it is.
void SetModeButtonCaption(int mode, const platform::ui::Ref<platform::ui::RadioButton>& button);
// Text 54 for state 0, text 53 for state 1 (the power and leakage pages'
// polarity tab); other states leave it.
void SetOnOffCaption(int state, const platform::ui::Ref<platform::ui::RadioButton>& button);

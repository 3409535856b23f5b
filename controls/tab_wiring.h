// The handler wiring the measurement pages share: each tab's checked and
// unchecked handlers (showing its panel, storing its setting) and, on some,
// a click handler, and the clicks of plain buttons, each given as one row of
// a table instead of a line per event; and rows of choice buttons whose
// clicks (or checks) hand the button's index to one member of the page.
//
// An element the page's XAML does not hold (an empty reference) is left
// out, so optional elements need no test of their own. Handlers are added in
// the order of the table.
//
// Threads: called on the UI thread while the page loads.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/core/result.h"
#include "platform/ui/element.h"

template <class Page>
using PageHandler = platform::HResult (Page::*)(platform::ui::Element*, const platform::ui::EventArgs&);

template <class Page>
struct TabHandlers {
  platform::ui::Ref<platform::ui::RadioButton> tab;
  PageHandler<Page> checked = nullptr;
  PageHandler<Page> unchecked = nullptr;
  PageHandler<Page> click = nullptr;
};

template <class Page>
struct ClickHandler {
  platform::ui::Ref<platform::ui::ButtonBase> button;
  PageHandler<Page> click = nullptr;
};

template <class Page>
void WireTabs(Page* page, std::initializer_list<TabHandlers<Page>> tabs) {
  using platform::ui::Delegate;
  for (const TabHandlers<Page>& t : tabs) {
    if (!t.tab) continue;
    if (t.click) t.tab->Click().Add(Delegate::Bind(page, t.click));
    if (t.checked) t.tab->Checked().Add(Delegate::Bind(page, t.checked));
    if (t.unchecked) t.tab->Unchecked().Add(Delegate::Bind(page, t.unchecked));
  }
}

template <class Page>
void WireClicks(Page* page, std::initializer_list<ClickHandler<Page>> buttons) {
  for (const ClickHandler<Page>& b : buttons) {
    if (b.button && b.click) b.button->Click().Add(platform::ui::Delegate::Bind(page, b.click));
  }
}

template <class Page>
using ChoiceHandler = void (Page::*)(int index);

// The event handler that hands one index to a page's choice handler.
template <class Page>
auto ChoiceCall(Page* page, ChoiceHandler<Page> choose, int index) {
  return [page, choose, index](platform::ui::Element*, const platform::ui::EventArgs&) {
    (page->*choose)(index);
    return platform::S_OK;
  };
}

// Each button of `buttons` (an array of element references, indexed by the
// value it chooses) hands its index to `choose` when clicked.
template <class Page, class Buttons>
void WireChoiceClicks(Page* page, const Buttons& buttons, ChoiceHandler<Page> choose) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const platform::ui::Ref<platform::ui::ButtonBase> button = buttons[i];
    if (!button) continue;
    const int index = static_cast<int>(i);
    button->Click().Add(platform::ui::Delegate::Make(&buttons[i], ChoiceCall(page, choose, index)));
  }
}

// The same on the Checked event of radio buttons.
template <class Page, class Buttons>
void WireChoiceChecks(Page* page, const Buttons& buttons, ChoiceHandler<Page> choose) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const platform::ui::Ref<platform::ui::RadioButton> button = buttons[i];
    if (!button) continue;
    const int index = static_cast<int>(i);
    button->Checked().Add(platform::ui::Delegate::Make(&buttons[i], ChoiceCall(page, choose, index)));
  }
}

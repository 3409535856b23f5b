// The handler wiring the measurement pages share: each tab's checked and
// unchecked handlers (showing its panel, storing its setting) and, on some,
// a click handler, and the clicks of plain buttons, each given as one row of
// a table instead of a line per event.
//
// An element the page's XAML does not hold (an empty reference) is left
// out, so optional elements need no test of their own. Handlers are added in
// the order of the table.
//
// Threads: called on the UI thread while the page loads.
#pragma once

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

// The handler wiring the measurement pages share: each tab's checked and
// unchecked handlers (showing its panel, storing its setting) and, on some,
// a click handler, and the clicks of plain buttons, each given as one row of
// a table instead of a line per event; and choice buttons, whose click (or
// check) hands the value the button stands for to one member of the page.
//
// A handler is a member of the page, either an event handler (it sees the
// sender and the touch) or a plain action that takes nothing.
//
// An element the page's XAML does not hold (an empty reference) is left
// out, so optional elements need no test of their own. Handlers are added in
// the order of the table.
//
// Threads: called on the UI thread while the page loads.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "platform/core/result.h"
#include "platform/ui/element.h"

template <class Page>
using PageHandler = platform::HResult (Page::*)(platform::ui::Element*, const platform::ui::EventArgs&);

template <class Page>
using PageAction = void (Page::*)();

// The member a choice button calls with the value it stands for.
template <class Page>
using PageChoice = void (Page::*)(int value);

// One of the page's handlers, or none.
template <class Page>
class PageEvent {
 public:
  PageEvent() = default;
  PageEvent(std::nullptr_t) {}
  PageEvent(PageHandler<Page> handler) : handler_(handler) {}
  PageEvent(PageAction<Page> action) : action_(action) {}

  explicit operator bool() const { return handler_ || action_; }

  platform::ui::Delegate BoundTo(Page* page) const {
    if (handler_) return platform::ui::Delegate::Bind(page, handler_);
    return platform::ui::Delegate::Make(page, [page, action = action_](platform::ui::Element*,
                                                                         const platform::ui::EventArgs&) {
      (page->*action)();
      return platform::S_OK;
    });
  }

 private:
  PageHandler<Page> handler_ = nullptr;
  PageAction<Page> action_ = nullptr;
};

template <class Page>
struct TabHandlers {
  platform::ui::Ref<platform::ui::RadioButton> tab;
  PageEvent<Page> checked = nullptr;
  PageEvent<Page> unchecked = nullptr;
  PageEvent<Page> click = nullptr;
};

template <class Page>
struct ClickHandler {
  platform::ui::Ref<platform::ui::ButtonBase> button;
  PageEvent<Page> click = nullptr;
};

// A choice button and the value it stands for.
struct ChoiceButton {
  platform::ui::Ref<platform::ui::RadioButton> button;
  int value = 0;
};

// Which event of a choice button makes the choice.
enum class ChoiceOn { kClick, kChecked };

template <class Page>
void WireTabs(Page* page, std::initializer_list<TabHandlers<Page>> tabs) {
  for (const TabHandlers<Page>& t : tabs) {
    if (!t.tab) continue;
    if (t.click) t.tab->Click().Add(t.click.BoundTo(page));
    if (t.checked) t.tab->Checked().Add(t.checked.BoundTo(page));
    if (t.unchecked) t.tab->Unchecked().Add(t.unchecked.BoundTo(page));
  }
}

template <class Page>
void WireClicks(Page* page, std::initializer_list<ClickHandler<Page>> buttons) {
  for (const ClickHandler<Page>& b : buttons) {
    if (b.button && b.click) b.button->Click().Add(b.click.BoundTo(page));
  }
}

// Each button hands its value to `choose` on the event `on`.
template <class Page>
void WireChoices(Page* page, std::initializer_list<ChoiceButton> buttons, PageChoice<Page> choose,
                 ChoiceOn on = ChoiceOn::kClick) {
  for (const ChoiceButton& b : buttons) {
    if (!b.button) continue;
    platform::ui::Delegate call =
        platform::ui::Delegate::Make(b.button.get(), [page, choose, value = b.value](platform::ui::Element*,
                                                                                     const platform::ui::EventArgs&) {
          (page->*choose)(value);
          return platform::S_OK;
        });
    (on == ChoiceOn::kClick ? b.button->Click() : b.button->Checked()).Add(call);
  }
}

// The same for a row of buttons held by the value they stand for (the
// button at index i chooses i).
template <class Page, std::size_t N>
void WireChoices(Page* page, const std::array<platform::ui::Ref<platform::ui::RadioButton>, N>& buttons,
                 PageChoice<Page> choose, ChoiceOn on = ChoiceOn::kClick) {
  for (std::size_t i = 0; i < N; ++i) WireChoices(page, {{buttons[i], static_cast<int>(i)}}, choose, on);
}

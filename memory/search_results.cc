/*
 * Holds four customer slots beside four result buttons; all buttons share one handler, which leads
 * to the recall menu without looking at the slots.
 */
#include "memory/search_results.h"
#include "memory/memory_navigation.h"
#include "shell/page_ids.h"

#include "platform/ui/binder.h"

#include <string>

#include "shell/page_switch.h"
#include "shell/pages.h"
#include "store/levels.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Visibility;

namespace {
}

HResult SearchResults::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot");
  for (int i = 0; i < kSlots; ++i) {
    // Builds the element name from the index: i = 0 gives "Result1", i = 3 gives "Result4". One
    // character is used, so this holds for at most nine slots.
    bind.Required(results_[i], u"Result" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
  }
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;
  for (const auto& result : results_) {
    result->Click().Add(platform::ui::Delegate::Bind(this, &SearchResults::OnResultClick));
  }
  return platform::S_OK;
}

std::shared_ptr<Customer> SearchResults::Slot(int i) const {
  return i >= 0 && i < kSlots ? slots_[i] : nullptr;
}

void SearchResults::SetSlot(int i, std::shared_ptr<Customer> customer) {
  // An index outside 0 to 3 is ignored, as Slot answers it with null.
  if (i >= 0 && i < kSlots) slots_[i] = std::move(customer);
}

HResult SearchResults::OnResultClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  RefreshRecallMenu();
  ShowPage(kRecallMenuPage);
  SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

#include "memory/search_results.h"
#include "shell/page_ids.h"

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
  layoutRoot_ = FindName<platform::ui::Grid>(u"LayoutRoot");
  bool complete = layoutRoot_ != nullptr;
  for (int i = 0; i < kSlots; ++i) {
    const std::u16string name = u"Result" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    results_[i] = FindName<Button>(name);
    if (!results_[i]) {
      complete = false;
      continue;
    }
    results_[i]->Click().Add(platform::ui::Delegate::Bind(this, &SearchResults::OnResultClick));
  }
  return complete ? platform::S_OK : platform::E_FAIL;
}

std::shared_ptr<Customer> SearchResults::Slot(int i) const {
  return i >= 0 && i < kSlots ? slots_[i] : nullptr;
}

void SearchResults::SetSlot(int i, std::shared_ptr<Customer> customer) {
  if (i >= 0 && i < kSlots) slots_[i] = std::move(customer);
}

HResult SearchResults::OnResultClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  RefreshRecallMenu();
  ShowPage(kRecallMenuPage);
  SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

#include "shell/long_list.h"

#include "shell/pages.h"
#include "store/list_and_blink.h"

namespace {

// Whether the list element shows: `collapsedMeansList` for the name-entry
// panel that hides the list, else the list itself.
bool ListShown(const platform::ui::UserControl& page, const char16_t* element, bool collapsedMeansList) {
  auto e = page.FindElement(element);
  if (!e) return false;
  return e->IsVisible() != collapsedMeansList;
}

}  // namespace

bool IsLongListShown() {
  const int id = CurrentPageId.load();
  NameList list;
  switch (id) {
    case 14: list = NameList::kCustomers; break;
    case 15: list = NameList::kLocations; break;
    case 16: list = NameList::kDepartments; break;
    case 34: list = NameList::kOperators; break;
    default: return false;
  }
  auto page = GetPage(id);
  if (!page) return false;
  const bool shown = id == 34 ? ListShown(*page, u"NamesList", false) : ListShown(*page, u"AddNewCustomer", true);
  return shown && StoredNameCount(list) > 4;
}

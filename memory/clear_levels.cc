/*
 * Lets the user pick one customer, location or department, by stepping or by search, and passes it
 * on to the clearing confirmation. One class serves the three depths: level_ 1 means the customer,
 * 2 its current location, other values the current department of that location. Move and TakeMatch
 * change the selection, SetCustomer shows it, and MarkRecordRecalled stores it as last recalled.
 * EndSearch reloads the selection from these marks, so a match must be marked before it runs.
 * While searchOpen_ is set, the two buttons and EXIT serve the search instead.
 */
#include "memory/clear_levels.h"
#include "memory/memory_navigation.h"

#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "shell/cursor.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "store/levels.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::ShowElement;

HResult ClearLevelPage::FindElements() {
  platform::ui::Binder bind(*this);
  BindLevelSearch(bind);
  return bind.Result();
}

HResult ClearLevelPage::OnLoaded() {
  if (const HResult hr = FindElements(); platform::Failed(hr)) return hr;
  newRecord_->Click().Add(Delegate::Bind(this, &ClearLevelPage::OnClearClick));
  enter_->Click().Add(Delegate::Bind(this, &ClearLevelPage::OnSearchClick));
  navBut_->SetClickHandlers(Delegate::Bind(this, &ClearLevelPage::OnPreviousClick),
                            Delegate::Bind(this, &ClearLevelPage::OnNextClick));
  keyboard_->SetTarget(nameBox_, afterCaret_);
  return platform::S_OK;
}

std::shared_ptr<Customer> ClearLevelPage::GetCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

// Follows the chain customer, location, department down to level_; a missing link on the way gives
// an empty name, not an error.
std::u16string ClearLevelPage::RecordName() const {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return {};
  if (level_ == 1) return customer->GetName();
  Location* location = customer->GetCurrentLocation();
  if (!location) return {};
  if (level_ == 2) return location->GetName();
  Department* department = location->GetCurrentDepartment();
  return department ? department->GetName() : std::u16string();
}

void ClearLevelPage::InitView() {
  if (level_ == 1) nameTextBox_->SetText(LevelCaption(1));
  ShowElement(keyboard_, false);
  ShowElement(navBut_, true);
  SetButtonContentById(newRecord_.ref(), kClearTextId);
  ShowElement(newRecord_, true);
  ShowElement(enter_, true);
  searchOpen_ = false;
}

void ClearLevelPage::SetCustomer(std::shared_ptr<Customer> customer) {
  {
    // The lock must end with this block: RecordName below takes the same mutex through
    // GetCustomer, and one thread cannot lock a std::mutex twice.
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer;
  }
  nameTextBox_->SetContent(RecordName());
  SetButtonContentById(enter_.ref(), kSearchTextId);
  SetButtonContentById(newRecord_.ref(), kClearTextId);
  keyboard_->EnableAutoComplete(true, customer, level_);
  ShowElement(nameBox_, false);
  ShowElement(afterCaret_, false);
}

void ClearLevelPage::SetCustomer(std::unique_ptr<Customer> customer) {
  SetCustomer(std::shared_ptr<Customer>(std::move(customer)));
}

void ClearLevelPage::OpenForCustomer(const std::shared_ptr<Customer>& customer) {
  SetCustomer(customer);
  InitView();
}

// Closes the search on both ways out. After ENTER, TakeMatch has moved the mark and the match is
// loaded; after EXIT the mark is unchanged and the record marked before comes back.
void ClearLevelPage::EndSearch() {
  ShowElement(keyboard_, false);
  ShowElement(navBut_, true);
  SetButtonContentById(enter_.ref(), kSearchTextId);
  SetButtonContentById(newRecord_.ref(), kClearTextId);
  nameTextBox_->SetContent(nameBox_->Text());
  ShowElement(nameTextBox_, true);
  ShowElement(nameBox_, false);
  ShowElement(afterCaret_, false);
  std::unique_ptr<Customer> customer = LoadLastRecalledCustomer();
  if (customer && level_ != 1) {
    // The location has to be in place first, as the department is looked up under it.
    customer->SetCurrentLocation(LoadLastRecalledLocation(customer.get()));
    if (Location* location = customer->GetCurrentLocation()) {
      location->SetCurrentDepartment(LoadLastRecalledDepartment(location));
    }
  }
  SetCustomer(std::shared_ptr<Customer>(std::move(customer)));
  searchOpen_ = false;
  cursor_->Stop();
}

// Without a match nothing is marked, so the search falls back to the record marked before.
void ClearLevelPage::TakeMatch() {
  std::shared_ptr<Customer> customer = GetCustomer();
  switch (level_) {
    case 1:
      if (std::shared_ptr<Customer> matched = keyboard_->GetMatchedCustomer()) matched->MarkLastRecalled();
      break;
    case 2: {
      std::shared_ptr<Location> matched = keyboard_->GetMatchedLocation();
      if (!matched || !customer) break;
      customer->SetCurrentLocation(Location::LocationWithName(matched->GetId(), matched->GetName(), customer.get()));
      customer->GetCurrentLocation()->MarkLastRecalled();
      break;
    }
    default: {
      std::shared_ptr<Department> matched = keyboard_->GetMatchedDepartment();
      Location* location = customer ? customer->GetCurrentLocation() : nullptr;
      if (!matched || !location) break;
      location->SetCurrentDepartment(Department::DepartmentWithName(matched->GetId(), matched->GetName(), location));
      location->GetCurrentDepartment()->MarkLastRecalled();
      break;
    }
  }
}

HResult ClearLevelPage::OnSearchClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // SEARCH and ENTER are one button: searchOpen_ tells the click that ends a search from the one
  // that opens it.
  if (searchOpen_) {
    TakeMatch();
    EndSearch();
    return platform::S_OK;
  }
  searchOpen_ = true;
  ShowElement(keyboard_, true);
  SetButtonContentById(newRecord_.ref(), kSpaceTextId);
  ShowElement(navBut_, false);
  SetButtonContentById(enter_.ref(), kEnterTextId);
  nameTextBox_->SetContent(u"");
  nameBox_->SetText(u"");
  afterCaret_->SetText(u"");
  keyboard_->ClearEntry();
  cursor_->Start();
  return platform::S_OK;
}

bool ClearLevelPage::Move(bool next) {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return false;
  switch (level_) {
    case 1: {
      std::unique_ptr<Customer> moved = next ? customer->LoadNext() : customer->LoadPrevious();
      if (!moved) return false;
      // Locked only for the exchange, after the neighbour is loaded; the local customer keeps the
      // old object alive until the return.
      std::lock_guard<std::mutex> lock(mutex_);
      customer_ = std::shared_ptr<Customer>(std::move(moved));
      return true;
    }
    case 2:
      // Locations and departments move inside the held customer, so customer_ itself stays the
      // same object.
      return next ? customer->NextLocation() : customer->PreviousLocation();
    default: {
      Location* location = customer->GetCurrentLocation();
      return location && (next ? location->NextDepartment() : location->PreviousDepartment());
    }
  }
}

void ClearLevelPage::MarkRecordRecalled() const {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return;
  Location* location = customer->GetCurrentLocation();
  switch (level_) {
    case 1:
      customer->MarkLastRecalled();
      break;
    case 2:
      if (location) location->MarkLastRecalled();
      break;
    default:
      if (Department* department = location ? location->GetCurrentDepartment() : nullptr) {
        department->MarkLastRecalled();
      }
      break;
  }
}

void ClearLevelPage::Step(bool next) {
  if (!Move(next)) {
    PlayDisabledSound();
    return;
  }
  PlayButtonSound();
  // Read again because at level 1 Move has put a new customer in customer_. This refreshes the
  // name and the customer given to the keyboard; the mark is written after it and only for a move
  // that succeeded.
  SetCustomer(GetCustomer());
  MarkRecordRecalled();
}

HResult ClearLevelPage::OnPreviousClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  Step(false);
  return platform::S_OK;
}

HResult ClearLevelPage::OnNextClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  Step(true);
  return platform::S_OK;
}

HResult ClearLevelPage::OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  // During a search this button is the space key, so no clearing can start from it.
  if (searchOpen_) {
    keyboard_->TypeSpace();
    return platform::S_OK;
  }
  PlayButtonSound();
  ShowClearConfirmation(Mode(), GetCustomer());
  return platform::S_OK;
}

// EXIT during a search only closes it, without taking a match; a second one marks the current
// record and leaves.
void ClearLevelPage::OnExitKey() {
  if (searchOpen_) {
    EndSearch();
    return;
  }
  MarkRecordRecalled();
  AskClearAllMemory();
}

bool ClearLevelPage::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

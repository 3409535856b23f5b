/*
 * Carries out the keypad's ENTER for two kinds of page. LevelNameEnter sends the text to Add or
 * Rename by purpose, works on the store record of its level and then reloads the page through
 * Reloaded. CustomerSearchEnter looks a customer up by name and hands it to the page through the
 * virtual SetCustomer.
 */
#include "memory/keypad_enter.h"

#include "store/levels.h"
#include "store/save_measurement.h"
#include "store/settings.h"

namespace {

// Setting records of the select pages' level counters.
constexpr int kLevel2CounterSetting = 84;
constexpr int kLevel3CounterSetting = 85;

void RaiseCounter(int settingId) {
  std::unique_ptr<Setting> counter = GetIntSetting(settingId);
  if (!counter) return;
  counter->SetValue(counter->GetValue() + 1);
  UpdateIntSetting(*counter);
}

// A bad character counts only with characterRule set: at level 2 kNameBadCharacter is not refused,
// so Add goes on to the reload.
bool Refused(int result, bool characterRule) {
  return result == kNameEmpty || result == kNameExists || (characterRule && result == kNameBadCharacter);
}

}  // namespace

void LevelNameEnter::OnKeyboardEnter(Keyboard& keypad, int purpose, const std::u16string& text) {
  if (purpose == kKeyboardAdd) {
    Add(keypad, text);
  } else if (purpose != kKeyboardSearch) {
    Rename(keypad, text);
  }
}

void LevelNameEnter::Reloaded() {
  if (enterLevel_ == 1) {
    ReloadSaved();
  } else {
    Reload();
  }
}

void LevelNameEnter::Add(Keyboard& keypad, const std::u16string& text) {
  int result = kNameDone;
  if (enterLevel_ == 1) {
    Customer customer;
    customer.SetName(text);
    result = customer.Add(text);
  } else if (enterLevel_ == 2) {
    std::unique_ptr<Customer> customer = LoadLastSavedCustomer();
    std::unique_ptr<Location> made = Location::LocationOfCustomer(customer.get());
    // The raw pointer is taken before made is moved into the customer. Without a customer, made
    // keeps the location alive until the block ends, so location stays valid for Add either way.
    Location* location = made.get();
    location->SetName(text);
    if (customer) customer->SetCurrentLocation(std::move(made));
    result = location->Add(text);
    RaiseCounter(kLevel2CounterSetting);
  } else {
    // Activated first because the new department hangs on the customer's current location, which
    // is read next.
    std::unique_ptr<Customer> customer = ActivateCustomer(LoadLastSavedCustomer());
    Location* location = customer ? customer->GetCurrentLocation() : nullptr;
    std::unique_ptr<Department> made = Department::DepartmentOfLocation(location);
    Department* department = made.get();
    department->SetName(text);
    if (location) location->SetCurrentDepartment(std::move(made));
    result = department->Add(text);
    RaiseCounter(kLevel3CounterSetting);
  }
  // Only a customer's name is held to the character rule here.
  if (Refused(result, enterLevel_ == 1)) {
    keypad.ShowAddResult(result);
  } else {
    Reloaded();
  }
}

void LevelNameEnter::Rename(Keyboard& keypad, const std::u16string& text) {
  const std::shared_ptr<Customer>& record = keypad.Record();
  Location* location = record ? record->GetCurrentLocation() : nullptr;
  if (enterLevel_ == 1) {
    if (record) record->Rename(text);
  } else if (enterLevel_ == 2) {
    if (location) location->Rename(text);
  } else if (location && location->GetCurrentDepartment()) {
    location->GetCurrentDepartment()->Rename(text);
  }
  // Runs even when there was no record to rename, so the page is reloaded in every case.
  Reloaded();
}

void CustomerSearchEnter::OnKeyboardEnter(Keyboard&, int purpose, const std::u16string& text) {
  if (purpose != kKeyboardSearch) return;
  // The search ends before the customer is set: on the clear pages EndSearch shows the
  // last-recalled customer, which would otherwise replace the one just named.
  EndSearch();
  std::unique_ptr<Customer> named = Customer::CustomerByName(text);
  SetCustomer(activates_ ? ActivateCustomer(std::move(named)) : std::move(named));
}

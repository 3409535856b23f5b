/*
 * Turns button clicks into a switch to a level clearing page or into the whole-memory request.
 * OnLoaded binds the elements, attaches the handlers and writes the captions. Each click then
 * plays its sound first and works on the customer left by HoldCustomer, which Record hands out
 * under the mutex. A level page opens only when that customer has a record at its level, while the
 * whole-memory request needs no customer.
 */
#include "memory/clear_memory_main.h"
#include "memory/memory_navigation.h"

#include "controls/navigation_button.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "store/levels.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Visibility;

HResult ClearMemoryesMain::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(customerName_, u"CustomerName")
      .Required(locationName_, u"LocationName")
      .Required(departmentName_, u"DepartmentName")
      .Required(numberName_, u"MeasurementNOName")
      .Required(buttonContent_, u"buttonContent")
      .Required(navBut_, u"NavBut")
      .Required(clearAll_, u"ClearAll");
  // The lines below dereference the bound elements, so a missing one ends the load here, before a
  // handler is attached.
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;
  locationName_->SetVisibility(Visibility::Collapsed);
  departmentName_->SetVisibility(Visibility::Collapsed);
  customerName_->Click().Add(Delegate::Bind(this, &ClearMemoryesMain::OnCustomerClick));
  locationName_->Click().Add(Delegate::Bind(this, &ClearMemoryesMain::OnLocationClick));
  departmentName_->Click().Add(Delegate::Bind(this, &ClearMemoryesMain::OnDepartmentClick));
  numberName_->Click().Add(Delegate::Bind(this, &ClearMemoryesMain::OnNumberClick));
  clearAll_->Click().Add(Delegate::Bind(this, &ClearMemoryesMain::OnClearAllClick));
  ShowCaptions();
  return platform::S_OK;
}

void ClearMemoryesMain::ShowCaptions() {
  customerName_->SetText(LevelCaption(1));
  locationName_->SetText(LevelCaption(2));
  departmentName_->SetText(LevelCaption(3));
}

void ClearMemoryesMain::HoldCustomer(std::shared_ptr<Customer> customer) {
  std::lock_guard<std::mutex> lock(mutex_);
  customer_ = std::move(customer);
}

// Returns a copy of the pointer, so the lock covers only the copy and the customer stays alive in
// a handler even if HoldCustomer replaces it meanwhile.
std::shared_ptr<Customer> ClearMemoryesMain::Record() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

HResult ClearMemoryesMain::OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (std::shared_ptr<Customer> customer = Record()) ShowClearLevel1(customer);
  return platform::S_OK;
}

HResult ClearMemoryesMain::OnLocationClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  std::shared_ptr<Customer> customer = Record();
  // Without a current location the click is heard but no page opens.
  if (customer && customer->GetCurrentLocation()) ShowClearLevel2(customer);
  return platform::S_OK;
}

HResult ClearMemoryesMain::OnDepartmentClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  std::shared_ptr<Customer> customer = Record();
  // location points into the customer, so the local shared_ptr must stay in scope while it is
  // used.
  Location* location = customer ? customer->GetCurrentLocation() : nullptr;
  if (location && location->GetCurrentDepartment()) ShowClearLevel3(customer);
  return platform::S_OK;
}

HResult ClearMemoryesMain::OnNumberClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

HResult ClearMemoryesMain::OnClearAllClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  RequestClearAllMemory();
  return platform::S_OK;
}

void ClearMemoryesMain::OnExitKey() { ShowPage(kMemoryMenuPage); }

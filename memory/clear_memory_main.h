// ClearMemoryesMain (page 30): the level buttons that lead to the level
// clearing pages (31 to 33) and the whole-memory question. Nothing in the
// program shows this page; it is created at start-up, and its record stays
// empty until a caller gives it one.
//
// Threads: the click handlers run on the UI thread, EXIT on the key-poll
// thread. The record is guarded by the page's mutex.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class Customer;
class NavigationButton;

class ClearMemoryesMain : public ShellPage {
 public:
  // Binds the elements (E_FAIL when one is missing) and the handlers;
  // LocationName and DepartmentName collapsed; the captions shown.
  platform::HResult OnLoaded();
  // The three level captions into the caption lines.
  void ShowCaptions();
  // The MEMORY menu (25).
  void OnExitKey();
  bool OnExitKeyPressed() override {
    OnExitKey();
    return true;
  }

  // The page's customer (the level pages open with it); none at start.
  void HoldCustomer(std::shared_ptr<Customer> customer);

  platform::HResult OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLocationClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDepartmentClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNumberClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearAllClick(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  std::shared_ptr<Customer> Record() const;

  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> customerName_, locationName_, departmentName_, numberName_,
      buttonContent_, clearAll_;
  platform::ui::Bound<NavigationButton> navBut_;
};

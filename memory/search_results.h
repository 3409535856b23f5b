// SearchResults: four customer buttons that the ClearLevel1 page and one
// classless page embed as `SearchRes`, collapsed. Nothing in the program
// fills or shows it; it exists so that those pages load. A click on one of
// its buttons refreshes the recall menu and shows it (page 17), then
// collapses the control.
//
// Threads: created and clicked on the UI thread.
#pragma once

#include <array>
#include <memory>

#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;

class SearchResults : public platform::ui::UserControl {
 public:
  static constexpr int kSlots = 4;

  // Looks up LayoutRoot and Result1 to Result4 (E_FAIL when one is missing)
  // and binds each button found.
  platform::HResult OnLoaded();

  // The customer behind button i (0-3); empty after creation.
  std::shared_ptr<Customer> Slot(int i) const;
  void SetSlot(int i, std::shared_ptr<Customer> customer);

 private:
  platform::HResult OnResultClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  std::array<std::shared_ptr<Customer>, kSlots> slots_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  std::array<platform::ui::Bound<platform::ui::Button>, kSlots> results_;
};

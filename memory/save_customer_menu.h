// SaveCustomerMenu: the save page (page 13), the stop between a finished
// measurement and its storage. It shows where the result will be filed: the
// last-saved customer (memory level 1), that customer's level-2 and level-3
// texts and comment, and the number the next stored measurement gets. Its
// buttons open the three level lists and the comment page; SAVE on the page
// (the shell's SaveFromSaveMenu) stores the result, EXIT returns to the
// function page.
//
// The page writes nothing but the clean-up of the customer's level texts in
// Refresh: "BLANK" as a level-2 or level-3 text means none and is turned into
// the empty text, and a customer without a level-2 text keeps no level-3
// text.
//
// Threads: the page's operations run on the UI thread or the key-poll thread
// (the shell's page switches); the customer record is guarded by the page's
// mutex. The save thread never touches this page's record.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;

// The number the next stored measurement gets: SettingID 81, read afresh
// into the program-wide stored-count record. Safe from any thread.
int GetNextMeasurementNumber();

class SaveCustomerMenu : public ShellPage {
 public:
  // Text ids.
  static constexpr int kNoSelectionTextId = 311;   // formatted with a level caption
  static constexpr int kAutoTestCaptionTextId = 364;

  // Looks up the page's elements and binds the five buttons; E_FAIL when
  // LayoutRoot is missing.
  platform::HResult OnLoaded();

  // The three level captions on the level buttons (text 364 on the level-2
  // button while an auto test runs).
  void ShowLevelNames();
  // Reloads the last-saved customer and writes the contents and the number.
  void Refresh();

  // The customer the page shows (none when no customer is last saved).
  std::shared_ptr<Customer> GetCustomer() const;

  // For the shell: ShowLevelNames before the switch,
  // Refresh as the page's refresh.
  void PrepareSwitchShow() override { ShowLevelNames(); }
  void RefreshPage() override { Refresh(); }

  platform::HResult OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnLocationClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDepartmentClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNumberClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCommentClick(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  // Text 311 with the caption of `level`, as a self-hiding warning.
  static void WarnNoSelection(int level);

  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;

  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Button> customerName_, locationName_, departmentName_;
  platform::ui::Ref<platform::ui::Button> measurementNo_, comment_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
};

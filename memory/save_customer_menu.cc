/*
 * Fills the page that shows where a finished measurement will be filed, and leads from it to the
 * pages that change the target. OnLoaded ties the buttons to their handlers; ShowLevelNames writes
 * the captions, while Refresh loads the last-saved customer, keeps it under the mutex and writes
 * the contents. The click handlers take that record through GetCustomer and hand it to the list or
 * comment page, so a click sees the customer of the latest Refresh. AutoRunMode changes both
 * captions and contents and turns the location, department and comment clicks into no-ops.
 */
#include "memory/save_customer_menu.h"
#include "memory/memory_navigation.h"

#include "platform/ui/binder.h"

#include "shell/auto_run.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;

namespace {

// The same word stands as a list row in select_level.cc; the two constants must stay equal, or
// Refresh would show the word instead of an empty field.
constexpr char16_t kBlank[] = u"BLANK";

// The auto test page 49 holds: the run the save page files is named after
// it.
bool AutoMenuHeldTest(std::u16string& name, int& id) {
  const platform::ui::Ref<AutoMenuSteps> menu = PageAs<AutoMenuSteps>(kAutoMenuPage);
  return menu && menu->HeldAutoTest(name, id);
}

// The level, number and comment buttons are optional in the layout, so a missing one is skipped
// here rather than dereferenced.
void SetContent(const platform::ui::Ref<Button>& button, std::u16string_view text) {
  if (button) button->SetContent(text);
}
void SetLevelButtonCaption(const platform::ui::Ref<Button>& button, std::u16string_view text) {
  if (button) button->SetText(text);
}

// Pads to at least three digits: 0 gives "000", 7 gives "007", and 1234 keeps its four digits.
std::u16string MeasurementNumberText(int n) { return platform::FormatW(u"%03d", n); }

}  // namespace

int GetNextMeasurementNumber() {
  std::shared_ptr<Setting> record = GetIntSetting(kStoredCountSettingId);
  // The record is set program-wide before its value is returned, so the number shown and the
  // shared count come from the same read.
  SetStoredCountSetting(record);
  return record->GetValue();
}

HResult SaveCustomerMenu::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Optional(header_, u"header")
      .Optional(customerName_, u"CustomerName")
      .Optional(locationName_, u"LocationName")
      .Optional(departmentName_, u"DepartmentName")
      .Optional(measurementNo_, u"MeasurementNOName")
      .Optional(comment_, u"SaveInsertComment");
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;
  if (customerName_) customerName_->Click().Add(Delegate::Bind(this, &SaveCustomerMenu::OnCustomerClick));
  if (locationName_) locationName_->Click().Add(Delegate::Bind(this, &SaveCustomerMenu::OnLocationClick));
  if (departmentName_) departmentName_->Click().Add(Delegate::Bind(this, &SaveCustomerMenu::OnDepartmentClick));
  if (measurementNo_) measurementNo_->Click().Add(Delegate::Bind(this, &SaveCustomerMenu::OnNumberClick));
  if (comment_) comment_->Click().Add(Delegate::Bind(this, &SaveCustomerMenu::OnCommentClick));
  return platform::S_OK;
}

void SaveCustomerMenu::ShowLevelNames() {
  SetLevelButtonCaption(customerName_, LevelCaption(1));
  SetLevelButtonCaption(locationName_,
                        AutoRunMode ? std::u16string(GetText2(kAutoTestCaptionTextId)) : LevelCaption(2));
  SetLevelButtonCaption(departmentName_, LevelCaption(3));
}

void SaveCustomerMenu::Refresh() {
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  {
    // The lock covers only the pointer swap; the calls below work on the local copy, so no page
    // update runs while mutex_ is held.
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer;
  }

  if (AutoRunMode) {
    SetContent(customerName_, customer ? customer->GetName() : u"");
    std::u16string instance;
    if (customer) {
      std::u16string name;
      int id = -1;
      if (AutoMenuHeldTest(name, id)) MakeAutoTestInstanceName(*customer, instance, name, id);
    }
    SetContent(locationName_, instance);
    SetContent(departmentName_, u"");
    SetContent(comment_, u"");
  } else {
    // A "BLANK" level 2 takes level 3 with it before anything is written: "BLANK" over "Ward 3"
    // shows two empty buttons.
    if (customer && customer->GetLevel2Text() == kBlank) {
      customer->SetLevel2Text(u"");
      customer->SetLevel3Text(u"");
    }
    if (customer && customer->GetLevel3Text() == kBlank) customer->SetLevel3Text(u"");
    SetContent(customerName_, customer ? customer->GetName() : u"");
    SetContent(locationName_, customer ? customer->GetLevel2Text() : u"");
    SetContent(departmentName_, customer ? customer->GetLevel3Text() : u"");
    SetContent(comment_, customer ? customer->GetCommentText() : u"");
    // After the contents: the old level-3 text still shows until the next
    // refresh, as the device always did.
    if (customer && customer->GetLevel2Text().empty()) customer->SetLevel3Text(u"");
  }

  // Without a customer the page shows "000" and the stored count is not read.
  SetContent(measurementNo_, MeasurementNumberText(customer ? GetNextMeasurementNumber() : 0));
}

std::shared_ptr<Customer> SaveCustomerMenu::GetCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

void SaveCustomerMenu::WarnNoSelection(int level) {
  ShowWarning(FormatTextArgument(GetText2(kNoSelectionTextId), LevelCaption(level)));
}

// Unlike the other levels this one needs no customer and stays open in an auto run; the record
// passed on may be null.
HResult SaveCustomerMenu::OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowSelectCustomer(GetCustomer());
  return platform::S_OK;
}

HResult SaveCustomerMenu::OnLocationClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (AutoRunMode) return platform::S_OK;
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) {
    WarnNoSelection(1);
    return platform::S_OK;
  }
  // An empty list opens with its add panel, which sounds itself.
  if (CountLocations() > 0) PlayButtonSound();
  ShowSelectLocation(customer);
  return platform::S_OK;
}

HResult SaveCustomerMenu::OnDepartmentClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (AutoRunMode) return platform::S_OK;
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) {
    WarnNoSelection(1);
    return platform::S_OK;
  }
  // Level 3 hangs below level 2, so the department list stays closed until a location text is set;
  // the warning names level 2.
  if (customer->GetLevel2Text().empty()) {
    WarnNoSelection(2);
    return platform::S_OK;
  }
  if (CountDepartments() > 0) PlayButtonSound();
  ShowSelectDepartment(customer);
  return platform::S_OK;
}

HResult SaveCustomerMenu::OnNumberClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  return platform::S_OK;
}

HResult SaveCustomerMenu::OnCommentClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (AutoRunMode) return platform::S_OK;
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) {
    WarnNoSelection(1);
    return platform::S_OK;
  }
  PlayButtonSound();
  ShowSaveComment(customer);
  return platform::S_OK;
}


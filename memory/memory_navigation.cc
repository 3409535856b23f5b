/*
 * Switches to the memory pages and gives each the data it needs once it is shown. Most switches go
 * through ShowForCustomer, which shows the page, looks it up by its id and passes the customer on;
 * the select pages then choose a starting view from the customer or from the stored counts. A page
 * lookup can come back empty, so every result is tested before use. The clearing switches are also
 * handed out as a table of callbacks, which lets the confirmation dialogs reach them without
 * depending on this code.
 */
#include "memory/memory_navigation.h"

#include "memory/clear_confirmation.h"
#include "memory/clear_levels.h"
#include "memory/level_names.h"
#include "memory/memory_menu.h"
#include "memory/recall_menu.h"
#include "memory/recall_select_customer.h"
#include "memory/save_customer_menu.h"
#include "memory/save_select_number.h"
#include "memory/select_level.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "store/levels.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

namespace {

constexpr int kClearAllCode = ClearConformationDialog::kClearAllMode;

// Shows the page, then hands it the customer (SetCustomer and its initial
// view).
template <class Page>
Ref<Page> ShowForCustomer(PageId id, const std::shared_ptr<Customer>& customer) {
  // The result is null when no page of this type is found under the id, although the switch has
  // been requested by then. Callers that go on to use the page must test it.
  ShowPage(id);
  Ref<Page> page = PageAs<Page>(id);
  if (page) page->OpenForCustomer(customer);
  return page;
}

}  // namespace

void ShowMemoryMenu() { ShowPage(kMemoryMenuPage); }

void ShowMemoryInfo() {
  ShowPage(kMemoryInfoPage);
  // The counts are queried again on each call, so a visit made through this switch shows the
  // present state of the store.
  if (Ref<MemoryInfo> page = PageAs<MemoryInfo>(kMemoryInfoPage)) page->ShowCounts();
}

void ShowChangeLevelname(int level, std::u16string_view caption) {
  // Here the order is reversed: the level and caption are set first, so the page does not appear
  // with those of an earlier call.
  if (Ref<ChangeLevelname> page = PageAs<ChangeLevelname>(kChangeLevelnamePage)) page->SetLevel(caption, level);
  ShowPage(kChangeLevelnamePage);
}

void ShowSelectCustomer(const std::shared_ptr<Customer>& customer) {
  Ref<SelectLevelPage> page = ShowForCustomer<SelectLevelPage>(kSelectCustomerPage, customer);
  if (!customer && page) page->OpenAddPanel();
}

void ShowSelectLocation(const std::shared_ptr<Customer>& customer) {
  Ref<SelectLevelPage> page = ShowForCustomer<SelectLevelPage>(kSelectLocationPage, customer);
  // The number of stored locations decides here, not the customer. Only an exact 0 opens the add
  // panel; a negative count leaves the page as OpenForCustomer set it.
  if (CountLocations() == 0 && page) page->OpenAddPanel();
}

void ShowSelectDepartment(const std::shared_ptr<Customer>& customer) {
  Ref<SelectDepartment> page = ShowForCustomer<SelectDepartment>(kSelectDepartmentPage, customer);
  if (!page) return;
  // An empty store comes first, since there is then no saved department to load. Otherwise a
  // level-3 id of -1 leads to LoadLastSaved, while an id of 0 or more keeps the view made for the
  // customer.
  if (CountDepartments() == 0) {
    page->OpenAddPanel();
  } else if (!customer || !customer->GetLevel3() || customer->GetLevel3()->GetId() < 0) {
    // A level-3 record that names no stored department (the save page's
    // customer without one carries an empty record) counts as none.
    page->LoadLastSaved();
  }
}

void ShowSaveComment(const std::shared_ptr<Customer>& customer) {
  ShowForCustomer<SaveSelectNumber>(kSaveCommentPage, customer);
}

void ShowRecallSelectCustomer(const std::shared_ptr<Customer>& customer) {
  ShowForCustomer<RecallSelectCustomer>(kRecallSelectCustomerPage, customer);
}

void RefreshSaveCustomerMenu() {
  if (Ref<SaveCustomerMenu> page = PageAs<SaveCustomerMenu>(kSaveCustomerMenuPage)) page->Refresh();
}

void RefreshRecallMenu() {
  // Set even when the recall page is not found.
  SharedPortUse = 2;
  if (Ref<OnRecallMenu> page = PageAs<OnRecallMenu>(kRecallMenuPage)) page->FillMeasurementList();
}

void RecallMenuNavigationSound() {
  if (CurrentPageId.load() == kRecallLongListPage) PlayButtonSound();
}

void ShowClearLevel1(const std::shared_ptr<Customer>& record) {
  ShowForCustomer<ClearLevelPage>(kClearLevel1Page, record);
}
void ShowClearLevel2(const std::shared_ptr<Customer>& record) {
  ShowForCustomer<ClearLevelPage>(kClearLevel2Page, record);
}
void ShowClearLevel3(const std::shared_ptr<Customer>& record) {
  ShowForCustomer<ClearLevelPage>(kClearLevel3Page, record);
}

void ShowClearConfirmation(int confirmCode, const std::shared_ptr<Customer>& record) {
  // The question box may still be visible from the step that led here, so it is collapsed before
  // the switch. Only its visibility is needed, hence the plain UserControl type.
  if (Ref<UserControl> box = GetPage(kYesNoMessagePage)) box->SetVisibility(Visibility::Collapsed);
  ShowPage(kClearConfirmationPage);
  if (auto page = PageAs<ClearConformationDialog>(kClearConfirmationPage)) page->SetMode(confirmCode, record);
}

// Clearing everything concerns no single record, so the record is null and the code alone tells
// the dialog what to do.
void RequestClearAllMemory() { ShowClearConfirmation(kClearAllCode, nullptr); }
void AskClearAllMemory() { ShowClearConfirmation(kClearAllCode, nullptr); }

void ShowClearRequest(int confirmCode, const std::shared_ptr<Customer>& record, int clearMode) {
  Ref<YesNoMeassageBox> box = YesNoBox();
  if (!box) return;
  // The request is stored before the box becomes visible, so a YES cannot act on the request of an
  // earlier question. There is no page switch: the box is simply made visible.
  box->SetClearRequest(confirmCode, record, clearMode);
  box->SetVisibility(Visibility::Visible);
}

void InstallMemoryNavigation() {
  // None of the callbacks captures anything, so they keep no page or record alive and do not
  // depend on when they are installed.
  ClearMemoryActions clears;
  clears.showClearLevel1 = [](const std::shared_ptr<Customer>& r) { ShowClearLevel1(r); };
  clears.showClearLevel2 = [](const std::shared_ptr<Customer>& r) { ShowClearLevel2(r); };
  clears.showClearLevel3 = [](const std::shared_ptr<Customer>& r) { ShowClearLevel3(r); };
  clears.askClearAllMemory = [] { AskClearAllMemory(); };
  clears.showClearConfirmation = [](int code, const std::shared_ptr<Customer>& r) { ShowClearConfirmation(code, r); };
  SetClearMemoryActions(std::move(clears));
}

/*
 * Keeps one page customer behind a mutex and runs the list, the name search and the print question
 * around it. SetCustomer is the common path for a new page customer: it stores the pointer, then
 * rebuilds the name box and the rows to match. Choose only stores and marks, so its callers
 * refresh the page or leave it afterwards. Row taps, the confirm button and EXIT all end in
 * OnExitKeyPressed, which closes the innermost open layer first and leaves the page only when none
 * is open. A choice must therefore be stored before that call.
 */
#include "memory/recall_select_customer.h"

#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "memory/recall_viewer.h"
#include "shell/cursor.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "shell/usb_disks.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/recall_lists.h"
#include "store/save_measurement.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

constexpr int kCustomerSearch = 1;
constexpr int kPrinterMissingTextId = 321;
constexpr int kPrintQuestionTextId = 327;

}  // namespace

HResult RecallSelectCustomer::OnLoaded() {
  platform::ui::Binder bind(*this);
  BindLevelSearch(bind)
      .Required(list_, u"LevelNamesList")
      .Required(header_, u"header")
      .Required(print_, u"Print")
      .Required(confirm_, u"Confirm")
      .Required(listGrid_, u"LevelNamesGrid")
      .Required(addPanel_, u"AddNewCustomer");
  // The element names do not tell the roles: enter_ opens the search, confirm_ accepts a name and
  // newRecord_ types a space. The null tests let loading run to the end with an element missing,
  // and the binder's result then reports it.
  searchStarted_ = false;
  if (enter_.get()) enter_->Click().Add(Delegate::Bind(this, &RecallSelectCustomer::OnSearchClick));
  if (confirm_) confirm_->Click().Add(Delegate::Bind(this, &RecallSelectCustomer::OnEditClick));
  if (newRecord_.get()) newRecord_->Click().Add(Delegate::Bind(this, &RecallSelectCustomer::OnSpaceClick));
  if (navBut_.get()) {
    navBut_->SetClickHandlers(Delegate::Bind(this, &RecallSelectCustomer::OnPreviousClick),
                              Delegate::Bind(this, &RecallSelectCustomer::OnNextClick));
  }
  if (print_) print_->Click().Add(Delegate::Bind(this, &RecallSelectCustomer::OnPrintClick));
  if (keyboard_.get() && nameBox_.get() && afterCaret_.get()) keyboard_->SetTarget(nameBox_, afterCaret_);
  return bind.Result();
}

void RecallSelectCustomer::OpenForCustomer(const std::shared_ptr<Customer>& customer) {
  SetCustomer(customer);
  InitView();
}

std::shared_ptr<TypedKeyTarget> RecallSelectCustomer::ActiveKeyboard() {
  return searchStarted_ ? std::shared_ptr<TypedKeyTarget>(keyboard_.ref()) : nullptr;
}

// Without the test, a typed Enter before any search would run OnEditClick on the list, choose the
// selected row and leave the page.
void RecallSelectCustomer::OnEnterKeyTyped() {
  if (searchStarted_) OnEnterKey();
}

// Returns a copy of the shared pointer, so the caller's customer stays alive after the lock is
// released, even if another thread replaces customer_ meanwhile.
std::shared_ptr<Customer> RecallSelectCustomer::PageCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

void RecallSelectCustomer::ShowHeader(int textId) {
  if (header_) header_->SetText(FormatTextArgument(GetText(textId), LevelCaption(1)));
}

// A null customer is allowed: the name box is emptied and the bottom row is selected. The search's
// text boxes are hidden here, but the keyboard's visibility is left to InitView and EndSearch.
void RecallSelectCustomer::SetCustomer(std::shared_ptr<Customer> customer) {
  {
    // The lock must end with this block. FillCustomerList below calls PageCustomer, which takes
    // the same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer;
  }
  nameTextBox_->SetContent(customer ? customer->GetName() : std::u16string());
  SetButtonContentById(enter_.ref(), kSearchTextId);
  ShowElement(newRecord_, false);
  ShowElement(nameBox_, false);
  ShowElement(afterCaret_, false);
  keyboard_->EnableAutoComplete(true, customer, kCustomerSearch);
  FillCustomerList();
}

void RecallSelectCustomer::InitView() {
  nameTextBox_->SetText(LevelCaption(1));
  ShowElement(keyboard_, false);
  ShowElement(newRecord_, false);
  ShowElement(navBut_, true);
  ShowElement(enter_, true);
  searchMode_ = false;
  ShowHeader(kListHeaderTextId);
}

void RecallSelectCustomer::FillCustomerList() {
  const std::vector<std::u16string> names = CustomerNamesInRowOrder();
  const std::shared_ptr<Customer> customer = PageCustomer();
  list_->ClearItems();
  // The rows go in at the top one after another; the row of the page
  // customer's name (the last such in row order) is the one selected.
  int equalAt = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    InsertTextRow(*list_, names[i]);
    if (customer && names[i] == customer->GetName()) equalAt = static_cast<int>(i);
  }
  const int count = static_cast<int>(list_->ItemCount());
  if (count == 0) return;
  // Inserting at the top reverses the order, so name i ends at row count - i - 1. With 5 names and
  // a match at i = 1, row 3 is selected. Without a match the bottom row, the first name inserted,
  // is selected but not scrolled to.
  list_->SetSelectedIndex(equalAt >= 0 ? count - equalAt - 1 : count - 1);
  list_->UpdateLayout();
  if (equalAt >= 0) list_->ScrollIntoView(list_->ItemAt(static_cast<std::size_t>(count - equalAt - 1)));
}

// ---- Taps ----------------------------------------------------------------------------------

void RecallSelectCustomer::OnRowPressSettled(int indexAtPress, int now) {
  // Differing indexes mean the tap has just moved the selection, so it only selects; equal ones
  // mean the row was already selected and is now chosen.
  if (indexAtPress != now) return;
  Ref<platform::ui::ListBoxItem> item = list_->SelectedItem();
  if (!item) return;
  {
    // Released before OnExitKeyPressed, which locks again through PageCustomer and then marks this
    // customer as recalled.
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = Customer::CustomerByName(item->ContentText());
  }
  OnExitKeyPressed();
}

// ---- Buttons -------------------------------------------------------------------------------

void RecallSelectCustomer::Choose(std::unique_ptr<Customer> customer) {
  std::shared_ptr<Customer> chosen(std::move(customer));
  chosen->MarkLastRecalled();
  std::lock_guard<std::mutex> lock(mutex_);
  customer_ = chosen;
}

// Accepts the typed name during a search, otherwise the selected row. From the list this leaves
// for the recall menu. From a search the keyboard is still visible, so OnExitKeyPressed only
// returns to the list.
HResult RecallSelectCustomer::OnEditClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  std::u16string name;
  bool any = true;
  if (searchMode_) {
    // The entry is split at the caret over two boxes, so both parts are joined before trimming.
    name = nameBox_->Text() + afterCaret_->Text();
    TrimSpaces(name);
  } else if (Ref<platform::ui::ListBoxItem> item = list_->SelectedItem()) {
    name = item->ContentText();
  } else {
    any = false;
  }
  if (any) {
    std::unique_ptr<Customer> found = Customer::CustomerByName(name);
    // A null result and an id of -1 both count as no match. The page customer then stays, and the
    // exit below still happens.
    if (found && found->GetId() != -1) Choose(std::move(found));
  }
  searchStarted_ = false;
  OnExitKeyPressed();
  return platform::S_OK;
}

void RecallSelectCustomer::OnEnterKey() { OnEditClick(nullptr, {}); }

HResult RecallSelectCustomer::OnSearchClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  searchStarted_ = true;
  searchMode_ = true;
  ShowElement(print_, false);
  ShowElement(enter_, false);
  ShowElement(listGrid_, false);
  ShowElement(navBut_, false);
  ShowElement(addPanel_, true);
  ShowElement(keyboard_, true);
  ShowElement(newRecord_, true);
  nameTextBox_->SetContent(u"");
  nameBox_->SetText(u"");
  afterCaret_->SetText(u"");
  ShowElement(nameBox_, true);
  ShowElement(afterCaret_, true);
  ShowHeader(kSearchHeaderTextId);
  keyboard_->ClearEntry();
  cursor_->Start();
  return platform::S_OK;
}

HResult RecallSelectCustomer::OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

bool RecallSelectCustomer::OnExitKeyPressed() {
  // The keyboard's visibility, not searchMode_ or searchStarted_, decides whether a search is
  // open.
  if (keyboard_->IsVisible()) {
    ShowElement(enter_, true);
    EndSearch();
    ShowHeader(kListHeaderTextId);
    return true;
  }
  if (printQuestionOpen_) {
    printQuestionOpen_ = false;
    ShowElement(GetPage(kYesNoMessagePage), false);
    MessageShown = false;
    CurrentPageId = kRecallSelectCustomerPage;
    return true;
  }
  if (std::shared_ptr<Customer> customer = PageCustomer()) customer->MarkLastRecalled();
  ShowRecallPage();
  return true;
}

// Restores the list view except for enter_, which OnExitKeyPressed shows itself.
void RecallSelectCustomer::EndSearch() {
  ShowElement(print_, true);
  ShowElement(listGrid_, true);
  ShowElement(navBut_, true);
  ShowElement(nameTextBox_, true);
  ShowElement(addPanel_, false);
  ShowElement(keyboard_, false);
  ShowElement(newRecord_, false);
  ShowElement(nameBox_, false);
  ShowElement(afterCaret_, false);
  SetButtonContentById(enter_.ref(), kSearchTextId);
  // The page customer is reloaded from the stored mark. A name accepted in the search appears here
  // because Choose marked it beforehand; after a cancelled search the previously marked customer
  // returns.
  SetCustomer(std::shared_ptr<Customer>(LoadLastRecalledCustomer()));
  searchMode_ = false;
  cursor_->Stop();
}

HResult RecallSelectCustomer::OnPreviousClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  std::shared_ptr<Customer> customer = PageCustomer();
  // Without a page customer there is no neighbour either, so the disabled sound plays and nothing
  // changes.
  std::unique_ptr<Customer> previous = customer ? customer->LoadPrevious() : nullptr;
  // Below the first customer lies the built-in one of the open runs, which
  // holds no stored result.
  if (!previous || previous->GetId() == kAutoCustomerId) {
    PlayDisabledSound();
    return platform::S_OK;
  }
  PlayButtonSound();
  std::shared_ptr<Customer> shown(std::move(previous));
  SetCustomer(shown);
  shown->MarkLastRecalled();
  return platform::S_OK;
}

HResult RecallSelectCustomer::OnNextClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  std::shared_ptr<Customer> customer = PageCustomer();
  std::unique_ptr<Customer> next = customer ? customer->LoadNext() : nullptr;
  if (!next) {
    PlayDisabledSound();
    return platform::S_OK;
  }
  PlayButtonSound();
  std::shared_ptr<Customer> shown(std::move(next));
  SetCustomer(shown);
  shown->MarkLastRecalled();
  return platform::S_OK;
}

HResult RecallSelectCustomer::OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ScanDevices();
  if (!PrinterLink()) {
    ShowWarning(kPrinterMissingTextId);
    return platform::S_OK;
  }
  // A single tap selects a row without changing the page customer. The selected row is taken over
  // here, so that the answer NO prints the customer highlighted in the list.
  if (Ref<platform::ui::ListBoxItem> item = list_->SelectedItem()) {
    std::unique_ptr<Customer> found = Customer::CustomerByName(item->ContentText());
    if (found && found->GetId() != -1) Choose(std::move(found));
  }
  printQuestionOpen_ = true;
  searchStarted_ = false;
  auto box = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  if (!box) return platform::S_OK;
  box->SetYesHandler(Delegate::Bind(this, &RecallSelectCustomer::OnPrintAll));
  box->SetNoHandler(Delegate::Bind(this, &RecallSelectCustomer::OnPrintOne));
  // The program's own "%s?" around the language text.
  box->ConfigureAlt(std::u16string(GetText(kPrintQuestionTextId)) + u"?", u"", true, true, false, false, 0);
  box->SetVisibility(platform::ui::Visibility::Visible);
  MessageShown = true;
  return platform::S_OK;
}

// Leaves printQuestionOpen_ alone; both answer handlers clear it before they come here.
void RecallSelectCustomer::ClosePrintQuestion() {
  ShowElement(GetPage(kYesNoMessagePage), false);
  MessageShown = false;
  CurrentPageId = kRecallSelectCustomerPage;
}

HResult RecallSelectCustomer::OnPrintOne(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  MessageShown = true;
  printQuestionOpen_ = false;
  std::shared_ptr<Customer> customer = PageCustomer();
  // The printer is tested again because it may have been unplugged while the question was open.
  if (PrinterLink()) {
    if (auto viewer = std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage))) {
      viewer->PrintAllOfCustomer(customer);
    }
  } else {
    ShowWarning(kPrinterMissingTextId);
  }
  SetCustomer(customer);
  ClosePrintQuestion();
  return platform::S_OK;
}

HResult RecallSelectCustomer::OnPrintAll(platform::ui::Element*, const platform::ui::EventArgs&) {
  printQuestionOpen_ = false;
  MessageShown = true;
  // Choose marks every customer it passes, so the holder of the mark is noted before the loop and
  // given it back afterwards.
  const std::optional<int> noted = CustomerHoldingRecallMark();
  auto viewer = std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage));
  std::shared_ptr<Customer> last;
  for (const std::u16string& name : CustomerNamesInOrdinalOrder()) {
    std::unique_ptr<Customer> found = Customer::CustomerByName(name);
    if (!found || found->GetId() == -1) continue;
    Choose(std::move(found));
    last = PageCustomer();
    // Tested for each customer, so losing the printer ends the run. The customer just chosen is
    // then unprinted, yet it is the one the page shows.
    if (!PrinterLink()) break;
    if (viewer) viewer->PrintAllOfCustomer(last);
    platform::Sleep(200);
  }
  if (last) SetCustomer(last);
  GiveRecallMarkTo(noted);
  ClosePrintQuestion();
  return platform::S_OK;
}

// RecallSelectCustomer: the recall customer page (page 18). It chooses the
// customer whose measurements the recall menu lists: from the list of all
// customers (the last created at the top), by the arrows in the order of
// Customer_ID, or by typing the start of a name (SEARCH). Choosing marks the
// customer last_recall and returns to the recall menu.
//
// A first tap on a row selects it, a second tap chooses it; the decision
// waits 20 ms, until the list has moved its selection, and is posted to the
// UI thread. PRINT asks whether to print every customer (YES) or only the
// page customer (NO); the stored-measurement viewer prints them.
//
// Threads: handlers and the deferred tap decision run on the UI thread; EXIT
// arrives from the key-poll thread, typed keys from the UI thread. The page
// customer is guarded by the page's mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "controls/list_page.h"
#include "memory/memory_navigation.h"
#include "memory/level_search_elements.h"
#include "shell/pages.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class Cursor;
class NavigationButton;
class QWERTY;

class RecallSelectCustomer : public ListPage, protected LevelSearchElements {
 public:
  static constexpr int kSearchTextId = 247;
  static constexpr int kListHeaderTextId = 267;    // formatted with the level-1 caption
  static constexpr int kSearchHeaderTextId = 275;  // formatted with the level-1 caption

  // E_FAIL when LayoutRoot, NameTextBox, NewRecord, Enter, QWERTYKeyboard,
  // NavBut, TNameTextBox, cursor, OstanekTexta or LevelNamesList is missing.
  platform::HResult OnLoaded();

  // The page customer becomes `customer`; the list is filled again.
  void SetCustomer(std::shared_ptr<Customer> customer);
  // The list view with its captions.
  void InitView();
  void FillCustomerList();
  void EndSearch();
  // EXIT: the search closes, or the page customer is marked recalled and the
  // recall menu shown.
  bool OnExitKeyPressed() override;
  void OnEnterKey();

  std::shared_ptr<Customer> PageCustomer() const;
  bool SearchStarted() const { return searchStarted_; }
  platform::ui::Ref<platform::ui::ListBox> List() const override { return list_; }

  platform::HResult OnSearchClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnEditClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPreviousClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNextClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // The print question's answers: YES every customer, NO this customer.
  platform::HResult OnPrintAll(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPrintOne(platform::ui::Element*, const platform::ui::EventArgs&);
  bool PrintQuestionOpen() const { return printQuestionOpen_; }

  // For the shell: SetCustomer then InitView from ShowRecallSelectCustomer,
  // EXIT, the keyboard only while the search is open, Enter as EDIT then,
  // and an empty keyboard-timer step.
  void OpenForCustomer(const std::shared_ptr<Customer>& customer);
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;
  void OnEnterKeyTyped() override;
  void OnKeyboardTimer() override {}

 protected:
  // A tap on the selected row chooses its customer.
  void OnRowPressSettled(int indexAtPress, int indexNow) override;

 private:
  void ShowHeader(int textId);
  void Choose(std::unique_ptr<Customer> customer);
  // The question box closed after a print answer, page 18 current again.
  void ClosePrintQuestion();

  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;
  std::atomic<bool> searchMode_{false};
  std::atomic<bool> searchStarted_{false};
  std::atomic<bool> printQuestionOpen_{false};

  platform::ui::Bound<platform::ui::ListBox> list_;
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Button> print_, confirm_;
  platform::ui::Ref<platform::ui::Grid> listGrid_, addPanel_;
};

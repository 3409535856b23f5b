// The level clearing pages: ClearLevel1 (page 31, the customer),
// ClearLevel2 (page 32, the customer's current location) and ClearLevel3
// (page 33, the current department of that location). Each shows one record
// of its level, moves to the previous or next one with the arrows, finds one
// by typing the start of its name (SEARCH), and opens the clearing page (23)
// in mode 31, 32 or 33 for it (CLEAR). EXIT marks the shown record last
// recalled and opens the whole-memory clearing.
//
// Only page 30 leads here, and nothing in the program shows page 30: the
// pages are created at start-up and tests call them directly.
//
// The location and department lists have no customer or location column,
// so the statements that mark a location or department last recalled, and
// the type-ahead over them, find nothing in a database of this schema; the
// pages keep those statements as the store gives them.
//
// Threads: the clicks and the keypad's ENTER run on the UI thread, EXIT on
// the key-poll thread. The record is guarded by the page's mutex, the search
// flag is atomic.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "memory/keypad_enter.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "memory/level_search_elements.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class Customer;
class Cursor;
class NavigationButton;
class QWERTY;

// The behaviour the three pages share; `level` (1, 2, 3) selects the record
// shown, the arrows' moves, the search kind and the clearing mode.
class ClearLevelPage : public ShellPage, public CustomerSearchEnter, protected LevelSearchElements {
 public:
  static constexpr int kClearTextId = 19;
  static constexpr int kSearchTextId = 247;
  static constexpr int kSpaceTextId = 41;
  static constexpr int kEnterTextId = 37;

  explicit ClearLevelPage(int level) : CustomerSearchEnter(level != 1), level_(level) {}

  int Level() const { return level_; }
  // The clearing page's mode for this level: 31, 32 or 33.
  int Mode() const { return 30 + level_; }

  // E_FAIL unless LayoutRoot, NameTextBox, NewRecord, Enter, QWERTYKeyboard,
  // NavBut, TNameTextBox, cursor and OstanekTexta are there.
  platform::HResult FindElements();
  // FindElements, then CLEAR, SEARCH and the arrows bound, the keyboard bound
  // to TNameTextBox and OstanekTexta.
  platform::HResult OnLoaded();

  // Keyboard collapsed, arrows, CLEAR (text 19) and SEARCH shown, search
  // closed; the customer page also writes the level-1 caption.
  void InitView();
  // Keeps the customer and shows the name of the page's record; SEARCH text
  // 247, CLEAR text 19, type-ahead of the page's kind from this customer.
  void SetCustomer(std::shared_ptr<Customer> customer);
  // The named customer from the keypad's ENTER (id -1 for none).
  void SetCustomer(std::unique_ptr<Customer> customer) override;
  // Closes the search and shows the last-recalled customer (with its
  // last-recalled location and department on pages 32 and 33).
  void EndSearch() override;

  // SEARCH: opens the search, or takes the record found and closes it.
  platform::HResult OnSearchClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // The arrows: the previous (next) record shown and marked last recalled,
  // the disabled sound at either end.
  platform::HResult OnPreviousClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNextClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // CLEAR: a blank while the search is open, else the clearing page for the
  // record.
  platform::HResult OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // EXIT: closes the search, or marks the record last recalled and opens
  // the whole-memory clearing.
  void OnExitKey();

  bool SearchOpen() const { return searchOpen_.load(); }
  std::shared_ptr<Customer> GetCustomer() const;

  // SetCustomer then InitView, from the switches (memory_navigation.h); for
  // the shell: EXIT, and a keyboard timer that does nothing.
  void OpenForCustomer(const std::shared_ptr<Customer>& customer);
  bool OnExitKeyPressed() override;
  void OnKeyboardTimer() override {}

 private:
  // The name of the page's record: the customer, its current location, or
  // that location's current department ("" when there is none).
  std::u16string RecordName() const;
  // One arrow step of the page's level; false at the end of the list.
  bool Move(bool next);
  // An arrow: the move, its sound, the record shown and marked.
  void Step(bool next);
  // The record found by the type-ahead becomes the page's record, marked.
  void TakeMatch();
  void MarkRecordRecalled() const;

  const int level_;
  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;
  std::atomic<bool> searchOpen_{false};

};

class ClearLevel1 : public ClearLevelPage {
 public:
  ClearLevel1() : ClearLevelPage(1) {}
};

class ClearLevel2 : public ClearLevelPage {
 public:
  ClearLevel2() : ClearLevelPage(2) {}
};

class ClearLevel3 : public ClearLevelPage {
 public:
  ClearLevel3() : ClearLevelPage(3) {}
};

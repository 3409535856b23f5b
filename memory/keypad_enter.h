// What ENTER of the multi-tap keypad (Keyboard) does on the memory pages.
//
// The select pages (14 customer, 15 location, 16 department) add a name to
// their level (purpose kKeyboardAdd) or rename the keypad's record on their
// level (any purpose but search). The recall pages (18-20) and the clear
// pages (31-33) end their search and take the customer named by the text
// (purpose kKeyboardSearch); the location and department pages of both
// activate that customer first.
//
// A page derives from the one that fits and overrides the reloads it has.
//
// Threads: ENTER arrives on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "controls/keyboard.h"

class Customer;

class LevelNameEnter : public KeyboardEnterTarget {
 public:
  // level 1 customer, 2 location, 3 department.
  explicit LevelNameEnter(int level) : enterLevel_(level) {}
  void OnKeyboardEnter(Keyboard& keypad, int purpose, const std::u16string& text) final;

 protected:
  // After an add (when it was not refused) or a rename: the customer page's
  // ReloadSaved, the location and department pages' Reload.
  virtual void ReloadSaved() {}
  virtual void Reload() {}

 private:
  // Adds the name; the level-2 and level-3 counters (settings 84, 85) rise
  // whatever the add returns. Results 1 to 3 are reported (level 1), 1 and 2
  // (levels 2 and 3).
  void Add(Keyboard& keypad, const std::u16string& text);
  // The rename's result is not reported.
  void Rename(Keyboard& keypad, const std::u16string& text);
  void Reloaded();

  const int enterLevel_;
};

class CustomerSearchEnter : public KeyboardEnterTarget {
 public:
  // activates: the named customer becomes the active one before the page
  // takes it (the location and department pages).
  explicit CustomerSearchEnter(bool activates) : activates_(activates) {}
  void OnKeyboardEnter(Keyboard& keypad, int purpose, const std::u16string& text) final;

 protected:
  virtual void EndSearch() {}
  // The customer named by the text; its id is -1 when none has that name.
  virtual void SetCustomer(std::unique_ptr<Customer> customer) { (void)customer; }

 private:
  const bool activates_;
};

// SaveSelectNumber: the comment page (page 22). It edits the comment the
// current customer carries, which every later save of that customer copies
// into the stored measurement. ENTER stores the text exactly as typed (no
// trimming, no character rule; at most 30 characters) and returns to the
// save page; EXIT returns without storing.
//
// Threads: touch handlers on the UI thread; the EXIT key and the external
// keyboard's Enter arrive from the key-poll and UI threads. The editing flag
// is atomic; the customer record is guarded by the page's mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class QWERTY;
class Cursor;
class NavigationButton;

class SaveSelectNumber : public ShellPage {
 public:
  // The keyboard's maximum length: at most 30 characters.
  static constexpr int kCommentMaxLength = 31;

  // Looks up the elements (E_FAIL when one of LayoutRoot, NewRecord,
  // Keyboard, NameTextBox, NewRecord_Copy, Enter, QWERTYKeyboard, NavBut,
  // TNameTextBox, cursor or OstanekTexta is missing), binds the buttons and
  // the keyboard, empties NameTextBox and OstanekTexta.
  platform::HResult OnLoaded();

  // Opens the page for editing the customer's comment.
  void SetCustomer(std::shared_ptr<Customer> customer);
  // ENTER: stores the comment, refreshes and shows the save page.
  platform::HResult OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnEnterKey() { OnEnterClick(nullptr, {}); }
  // EXIT: back to the save page, nothing stored.
  void OnExitKey();

  bool Editing() const { return editing_.load(); }
  std::shared_ptr<Customer> GetCustomer() const;
  platform::ui::Ref<QWERTY> Keyboard() const { return keyboard_.ref(); }

  // For the shell: Enter and typed keys while editing, EXIT; SetCustomer
  // for the switch to the page (memory_navigation.h).
  bool OnExitKeyPressed() override;
  void OpenForCustomer(const std::shared_ptr<Customer>& customer) { SetCustomer(customer); }
  void OnEnterKeyTyped() override;
  // Typed keys reach the keyboard only while the comment is being edited.
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;

 private:
  platform::HResult OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&);

  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;
  std::atomic<bool> editing_{false};

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> newRecord_, newRecordCopy_, nameTextBox_, enter_;
  platform::ui::Ref<platform::ui::Button> spaceButton_;
  // Embedded, collapsed and never operated.
  platform::ui::Ref<platform::ui::UserControl> keypad_;
  platform::ui::Bound<QWERTY> keyboard_;
  platform::ui::Bound<NavigationButton> navBut_;
  platform::ui::Bound<platform::ui::TextBox> nameBox_;
  platform::ui::Bound<Cursor> cursor_;
  platform::ui::Bound<platform::ui::TextBlock> afterCaret_;
};

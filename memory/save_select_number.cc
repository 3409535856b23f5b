/*
 * Runs one edit of a customer's comment from opening to leaving. SetCustomer takes the record,
 * loads its comment into the text box and the on-screen keyboard and sets editing_; ENTER and EXIT
 * both stop the cursor, clear editing_ and return to the save page after refreshing it, and only
 * ENTER writes to the customer. Typed keys and the external Enter are let through only while
 * editing_ is set.
 */
#include "memory/save_select_number.h"
#include "memory/memory_navigation.h"

#include "platform/ui/binder.h"

#include "shell/cursor.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "controls/keyboard.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "store/levels.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Ref;

HResult SaveSelectNumber::OnLoaded() {
  // The global scope is needed: inside this class the plain name finds the member function
  // Keyboard(), not the type.
  Ref<::Keyboard> keypad;
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(newRecord_, u"NewRecord")
      .Required(keypad, u"Keyboard")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(newRecordCopy_, u"NewRecord_Copy")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(navBut_, u"NavBut")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta")
      .Optional(spaceButton_, u"SpaceButton");
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;
  keypad_ = keypad;
  enter_->Click().Add(Delegate::Bind(this, &SaveSelectNumber::OnEnterClick));
  if (spaceButton_) spaceButton_->Click().Add(Delegate::Bind(this, &SaveSelectNumber::OnSpaceClick));
  navBut_->SetClickHandlers(Delegate::Bind(this, &SaveSelectNumber::OnCaretLeft),
                            Delegate::Bind(this, &SaveSelectNumber::OnCaretRight));
  keyboard_->SetTarget(nameBox_, afterCaret_);
  keyboard_->SetMaxLength(kCommentMaxLength);
  nameTextBox_->SetContent(u"");
  afterCaret_->SetText(u"");
  return platform::S_OK;
}

std::shared_ptr<Customer> SaveSelectNumber::GetCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

void SaveSelectNumber::SetCustomer(std::shared_ptr<Customer> customer) {
  // Read before the move below, which leaves the parameter empty; a null customer opens the page
  // with an empty comment.
  const std::u16string comment = customer ? customer->GetCommentText() : std::u16string();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = std::move(customer);
  }
  editing_ = true;
  keyboard_->Clear();
  if (!comment.empty()) {
    // The caret stands after the comment, ready to edit it.
    nameBox_->SetText(comment);
    keyboard_->Open();
  } else {
    nameBox_->SetFontSize(kEmptyEntryFontSize);
    nameBox_->SetText(u"");
    keyboard_->ClearTarget();
    keyboard_->Open();
  }
  nameBox_->Focus();
  cursor_->Start();
}

HResult SaveSelectNumber::OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // Has to come before GetText, so that the text taken is the one standing in the text box.
  keyboard_->SyncFromTarget();
  const std::u16string text = keyboard_->GetText();
  // Stored as typed: blanks at either end belong to the comment.
  if (std::shared_ptr<Customer> customer = GetCustomer()) customer->SetCommentText(text);
  cursor_->Stop();
  editing_ = false;
  // Refreshed before it is shown, so the page appears with current contents.
  RefreshSaveCustomerMenu();
  ShowPage(kSaveCustomerMenuPage);
  return platform::S_OK;
}

void SaveSelectNumber::OnExitKey() {
  // The customer is left untouched; the typed text stays behind until the next SetCustomer clears
  // the keyboard.
  cursor_->Stop();
  editing_ = false;
  RefreshSaveCustomerMenu();
  ShowSavePage();
}

HResult SaveSelectNumber::OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

HResult SaveSelectNumber::OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretLeft();
  return platform::S_OK;
}

HResult SaveSelectNumber::OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretRight();
  return platform::S_OK;
}

bool SaveSelectNumber::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

void SaveSelectNumber::OnEnterKeyTyped() {
  // Without this check an Enter arriving after the page was left would store the keyboard's old
  // text in the customer and switch pages.
  if (Editing()) OnEnterKey();
}

std::shared_ptr<TypedKeyTarget> SaveSelectNumber::ActiveKeyboard() {
  if (!Editing()) return nullptr;
  return Keyboard();
}

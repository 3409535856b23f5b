/*
 * Binds the layouts of two kinds of page and attaches handlers that all answer through
 * PlaceholderHandler. In both kinds OnLoaded looks the elements up first, attaches a handler to
 * each button it found and returns the lookup's result. No handler reads or changes a member, so
 * the pages keep no state beyond their bound elements.
 */
#include "settings/unshown_pages.h"

#include "shell/cursor.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "platform/ui/binder.h"

using platform::HResult;
using platform::ui::Delegate;

// Both answers are failure codes, so a caller never sees success from a placeholder.
HResult PlaceholderHandler(platform::ui::Element* sender, const platform::ui::EventArgs* args) {
  return sender && args ? platform::E_NOTIMPL : platform::E_INVALIDARG;
}

HResult LevelEntryPageBase::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(newRecord_, u"NewRecord")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(navBut_, u"NavBut")
      .Required(typed_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta");
  // The search result counts only where the constructor asked for it. On the pages built with
  // false, searchRes_ stays unbound and a layout without SearchRes is no failure.
  if (withSearch_) bind.Required(searchRes_, u"SearchRes");
  return bind.Result();
}

HResult LevelEntryPageBase::OnLoaded() {
  const HResult hr = BindElements();
  // NameTextBox is bound as a button and takes two handlers, one for the press and one for the
  // click; the element bound as a text box is TNameTextBox, which gets none.
  if (nameTextBox_) {
    nameTextBox_->PointerPressed().Add(Delegate::Bind(this, &LevelEntryPageBase::OnNameTextBoxPressed));
    nameTextBox_->Click().Add(Delegate::Bind(this, &LevelEntryPageBase::OnNameTextBoxClick));
  }
  if (newRecord_) newRecord_->Click().Add(Delegate::Bind(this, &LevelEntryPageBase::OnNewRecordClick));
  if (enter_) enter_->Click().Add(Delegate::Bind(this, &LevelEntryPageBase::OnEnterClick));
  return hr;
}

// The arguments come by reference, so their address is not null and the answer rests on the sender
// alone: E_NOTIMPL with one, E_INVALIDARG without. The same holds for the other handlers of both
// page kinds.
HResult LevelEntryPageBase::OnNameTextBoxPressed(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult LevelEntryPageBase::OnNameTextBoxClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult LevelEntryPageBase::OnNewRecordClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult LevelEntryPageBase::OnEnterClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}

// buttonContent and NavBut are required although OnLoaded attaches nothing to them, so a layout
// lacking either one fails the lookup.
HResult MemoryPositionPage::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(customer_, u"CustomerName")
      .Required(location_, u"LocationName")
      .Required(department_, u"DepartmentName")
      .Required(number_, u"MeasurementNOName")
      .Required(buttonContent_, u"buttonContent")
      .Required(navBut_, u"NavBut");
  return bind.Result();
}

// Binding has to come first, because the tests below decide by the bound members which buttons get
// a handler. Each is tested by itself: with location_ null, the other buttons that were found
// still answer.
HResult MemoryPositionPage::OnLoaded() {
  const HResult hr = BindElements();
  if (customer_) customer_->Click().Add(Delegate::Bind(this, &MemoryPositionPage::OnCustomerClick));
  if (location_) location_->Click().Add(Delegate::Bind(this, &MemoryPositionPage::OnLocationClick));
  if (department_) department_->Click().Add(Delegate::Bind(this, &MemoryPositionPage::OnDepartmentClick));
  if (number_) number_->Click().Add(Delegate::Bind(this, &MemoryPositionPage::OnNumberClick));
  return hr;
}

HResult MemoryPositionPage::OnCustomerClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult MemoryPositionPage::OnLocationClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult MemoryPositionPage::OnDepartmentClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}
HResult MemoryPositionPage::OnNumberClick(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  return PlaceholderHandler(sender, &args);
}

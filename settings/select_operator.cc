/*
 * Runs the operator page: a list from which the current operator is chosen, and a keyboard view
 * that adds a new name. Adding, deleting and leaving the name entry all come back to
 * FillOperatorList, which rebuilds the list from the store and reloads the current operator.
 * nameEntry_ decides what EXIT and a typed Enter mean. The selection event is attached at the end
 * of a refill and detached by the next press on a row or the next refill, so the selected row and
 * the current operator can differ until the choice is confirmed.
 */
#include "settings/select_operator.h"

#include "shell/cursor.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "platform/ui/binder.h"
#include "store/language.h"
#include "store/operators.h"
#include "store/save_measurement.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// The current operator renamed to `name` and marked as the last used row,
// which also takes that row's Operator_ID.
void MakeCurrent(std::u16string_view name) {
  // Changes a copy and then installs it whole, so code still holding the earlier pointer keeps an
  // unchanged object. CurrentOperator() is dereferenced here and must not be null.
  auto op = std::make_shared<Operator>(*CurrentOperator());
  op->SetName(name);
  op->MarkLastUsed();
  SetCurrentOperator(std::move(op));
}

}  // namespace

SelectOperaterName::SelectOperaterName() = default;

HResult SelectOperaterName::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(typed_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta")
      .Required(names_, u"OperatorNames")
      .Required(newOp_, u"NEW_OP")
      .Required(namesList_, u"NamesList")
      .Required(selectOperator_, u"SelectOperator")
      .Required(newOperator_, u"NewOperator")
      .Required(deleteOperator_, u"DeleteOperator")
      .Required(addOperator_, u"AddOperator")
      .Required(space_, u"Space")
      .Required(navBut_, u"NavBut");
  return bind.Result();
}

HResult SelectOperaterName::OnLoaded() {
  const HResult hr = BindElements();
  if (navBut_) {
    navBut_->SetClickHandlers(Delegate::Bind(this, &SelectOperaterName::OnCaretLeft),
                              Delegate::Bind(this, &SelectOperaterName::OnCaretRight));
  }
  if (keyboard_) {
    keyboard_->SetTarget(typed_, afterCaret_);
    keyboard_->SetMaxLength(kNameMaxLength);
  }
  // Kept as a member because Remove has to be given the delegate that Add received. It is only
  // created here; FillOperatorList attaches it.
  selectionHandler_ = Delegate::Bind(this, &SelectOperaterName::OnSelectionChanged);
  if (nameTextBox_) nameTextBox_->SetContent(u"");
  auto attach = [](const Ref<platform::ui::Button>& button, const Delegate& handler) {
    if (button) button->Click().Add(handler);
  };
  attach(deleteOperator_, Delegate::Bind(this, &SelectOperaterName::OnDeleteClick));
  attach(addOperator_, Delegate::Bind(this, &SelectOperaterName::OnAddClick));
  attach(space_, Delegate::Bind(this, &SelectOperaterName::OnSpace));
  attach(selectOperator_, Delegate::Bind(this, &SelectOperaterName::OnSelectClick));
  attach(newOperator_, Delegate::Bind(this, &SelectOperaterName::StartNewName));
  return hr;
}

void SelectOperaterName::SetHeader(int textId) {
  if (header_) SetTextBlockLinesById(header_, textId);
}

std::u16string SelectOperaterName::SelectedName() const {
  Ref<platform::ui::ListBoxItem> item = names_ ? names_->SelectedItem() : nullptr;
  return item ? item->ContentText() : std::u16string();
}

void SelectOperaterName::MakeSelectedCurrent() {
  // SelectedName returns an empty string when nothing is selected, and without this check the
  // current operator would be renamed to it.
  if (!names_ || !names_->SelectedItem()) return;
  MakeCurrent(SelectedName());
}

void SelectOperaterName::FillOperatorList() {
  if (!names_) return;
  selectedIndex_ = -1;
  // Detached for the whole rebuild. Clearing the rows and setting the index move the selection,
  // and the event would then run MakeSelectedCurrent and mark an operator as last used although
  // nobody chose one.
  names_->SelectionChanged().Remove(selectionHandler_);

  // Loaded afresh on each refill, so after an add or a delete the list is matched against what the
  // store now holds. The loop below calls GetName on it, so it must not be null when there are
  // names.
  std::shared_ptr<const Operator> current = LoadCurrentOperator();
  SetCurrentOperator(current);

  names_->ClearItems();
  int rows = 0;
  int match = -1;
  for (const std::u16string& name : ReadOperatorNames()) {
    InsertTextRow(*names_, name);
    // Keeps the first hit, counted in reading order, which is the reverse of the order shown.
    if (match < 0 && name == current->GetName()) match = rows;
    ++rows;
  }
  if (match < 0) match = 0;
  // Converts the reading position to a row, since the name read first stands at the bottom. With 5
  // names and match = 1 the row is 5 - 1 - 1 = 3. A name that was not found counts as match 0 and
  // selects the bottom row; an empty list gives 0 - 0 - 1 = -1, no selection.
  const int index = rows - match - 1;
  names_->SetSelectedIndex(index);
  names_->UpdateLayout();
  if (Ref<platform::ui::ListBoxItem> item = names_->SelectedItem()) names_->ScrollIntoView(item);
  // Brings back the button that OnDeleteConfirmed hides until the list has been refilled.
  ShowElement(selectOperator_, true);
  names_->SelectionChanged().Add(selectionHandler_);
}

// In the list view the selection has to be committed here: a press on a row detaches the selection
// event, so a row chosen by touch has not reached the current operator yet. In the name entry the
// method returns early, and the page stays open with its list.
void SelectOperaterName::OnExit() {
  if (IsNameEntryOpen()) {
    EndNameEntry();
    return;
  }
  ShowMainMenu();
  MakeSelectedCurrent();
}

bool SelectOperaterName::OnExitKeyPressed() {
  OnExit();
  return true;
}

HResult SelectOperaterName::OnSelectionChanged(platform::ui::Element*, const platform::ui::EventArgs&) {
  MakeSelectedCurrent();
  selectedIndex_ = names_->SelectedIndex();
  return platform::S_OK;
}

void SelectOperaterName::OnRowPressing() { names_->SelectionChanged().Remove(selectionHandler_); }

// With row 2 selected, a tap on row 4 arrives as (2, 4) and only records the index. A second tap
// on row 4 arrives as (4, 4) and leaves the page through OnExit, which makes that row's name
// current.
void SelectOperaterName::OnRowPressSettled(int indexAtPress, int indexNow) {
  selectedIndex_ = indexAtPress;
  if (indexAtPress == indexNow) OnExit();
}

HResult SelectOperaterName::StartNewName(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // Set before the view changes, so that an EXIT from the key-poll thread during the switch ends
  // the entry instead of leaving the page.
  nameEntry_ = true;
  typed_->SetText(u"");
  cursor_->Start();
  keyboard_->Clear();
  keyboard_->Open();
  ShowElement(newOp_, true);
  ShowElement(namesList_, false);
  SetHeader(kEntryHeaderTextId);
  return platform::S_OK;
}

void SelectOperaterName::EndNameEntry() {
  // The refill comes before the views are swapped, so the list is already up to date when it
  // becomes visible.
  FillOperatorList();
  ShowElement(newOp_, false);
  ShowElement(namesList_, true);
  if (cursor_) cursor_->Stop();
  nameEntry_ = false;
  SetHeader(kListHeaderTextId);
}

void SelectOperaterName::ShowRefusal(int textId) { ShowHeaderWarning(textId); }

void SelectOperaterName::OnEnterKey() {
  PlayButtonSound();
  keyboard_->SyncFromTarget();
  std::u16string name = keyboard_->GetText();
  // Trimmed before both checks, so a name of spaces alone counts as empty, and one with spaces
  // around it is compared and added without them.
  TrimSpaces(name);
  if (name.empty()) return ShowRefusal(kEmptyNameTextId);
  if (IsOperatorNameUsed(name)) return ShowRefusal(kNameExistsTextId);
  if (AddOperator(name) == 0) {
    // The list is full: no text says so, but the entry must not end as if
    // the name had been added.
    PlayDisabledSound();
    return;
  }
  // MakeCurrent is not used on this path; the refill installs whatever LoadCurrentOperator returns
  // after the add.
  FillOperatorList();
  EndNameEntry();
}

HResult SelectOperaterName::OnAddClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  OnEnterKey();
  return platform::S_OK;
}

void SelectOperaterName::OnEnterKeyTyped() {
  if (IsNameEntryOpen()) OnEnterKey();
}

HResult SelectOperaterName::OnDeleteClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  const std::u16string name = SelectedName();
  // OnDeleteConfirmed deletes CurrentOperator() and is given no name, so the selected row has to
  // become current before the question is asked. It stays current when the answer is NO.
  MakeSelectedCurrent();
  if (name == kDefaultOperator) {
    ShowRefusal(kDefaultProtectedTextId);
    return platform::S_OK;
  }
  YesNoQuestion question;
  // The language text is the argument of "%s?", never a format itself.
  question.text = FormatTextArgument(u"%s?", GetText2(kDeleteQuestionTextId));
  question.confirmCode = 0;
  question.yes = Delegate::Bind(this, &SelectOperaterName::OnDeleteConfirmed);
  question.no = Delegate::Bind(this, &SelectOperaterName::OnDeleteCancelled);
  AskYesNo(question);
  return platform::S_OK;
}

HResult SelectOperaterName::OnDeleteConfirmed(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowElement(selectOperator_, false);
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  // The delete must come before the refill, which reads the remaining names and loads the operator
  // that is current from then on.
  CurrentOperator()->Delete();
  FillOperatorList();
  return platform::S_OK;
}

HResult SelectOperaterName::OnDeleteCancelled(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  return platform::S_OK;
}

HResult SelectOperaterName::OnSelectClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  OnExit();
  return platform::S_OK;
}

HResult SelectOperaterName::OnSpace(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

HResult SelectOperaterName::OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretLeft();
  return platform::S_OK;
}

HResult SelectOperaterName::OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretRight();
  return platform::S_OK;
}

void SelectOperaterName::EditCurrentName() {
  typed_->SetText(CurrentOperator()->GetName());
  keyboard_->Open();
}

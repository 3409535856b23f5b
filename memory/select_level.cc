/*
 * Runs the name list of one memory level (1 customer, 2 location, 3 department), with a second
 * view for adding a name. SetCustomer stores the record and fills the list; a repeated row press,
 * SELECT or EXIT goes through OnExitKey, which writes the choice into the customer and shows the
 * save page. OnAddNewClick opens the add panel, OnAddClick stores the name, and deleting runs
 * through a yes/no question whose answer comes back to OnDeleteYes or OnDeleteNo. customer_ and
 * deleteName_ are shared under mutex_, and level_ picks the branch where the levels differ.
 */
#include "memory/select_level.h"

#include "shell/cursor.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "store/database.h"
#include "store/language.h"
#include "store/level_lists.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

using platform::HResult;
using platform::ui::Button;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::Visibility;

namespace {

constexpr char16_t kBlank[] = u"BLANK";
// The yes/no page's codes for the two deletes.
constexpr int kDeleteLocationCode = 15;
constexpr int kDeleteDepartmentCode = 16;

// The keyboard back to its letters with an empty text.
void ResetLetters(QWERTY& keyboard) {
  keyboard.Clear();
  keyboard.ClearTarget();
  keyboard.Open();
}

}  // namespace

std::optional<NameList> SelectLevelPage::ShownNameList() {
  constexpr NameList kLevelLists[] = {NameList::kCustomers, NameList::kLocations, NameList::kDepartments};
  // The list counts as hidden before addPanel_ is bound and while the panel is visible. level_
  // must be 1 to 3, since it indexes the array directly: 2 gives kLocations.
  if (!addPanel_.ref() || addPanel_->IsVisible()) return std::nullopt;
  return kLevelLists[level_ - 1];
}

HResult SelectLevelPage::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(header_, u"header")
      .Required(levelNamesGrid_, u"LevelNamesGrid")
      .Required(list_, u"LevelNamesList")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(selectButton_, u"SelectCustomer")
      .Required(addNewButton_, u"AddNewCustomerB")
      .Required(addPanel_, u"AddNewCustomer")
      .Required(nameBox_, u"TNameTextBox")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(afterCaret_, u"OstanekTexta")
      .Required(cursor_, u"cursor")
      .Required(navBut_, u"NavBut")
      .Required(spaceButton_, u"SpaceButton")
      .Required(addButton_, u"AddCustomer")
      .Required(layoutRoot_, u"LayoutRoot");
  // A level-1 layout may lack the delete button, and no delete handler is bound there, so the
  // delete code below runs for levels 2 and 3.
  if (level_ == 1) {
    bind.Optional(deleteButton_, u"Delete");
  } else {
    bind.Required(deleteButton_, u"Delete");
  }
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;

  spaceButton_->Click().Add(Delegate::Bind(this, &SelectLevelPage::OnSpaceClick));
  addButton_->Click().Add(Delegate::Bind(this, &SelectLevelPage::OnAddButton));
  selectButton_->Click().Add(Delegate::Bind(this, &SelectLevelPage::OnSelectButton));
  addNewButton_->Click().Add(Delegate::Bind(this, &SelectLevelPage::OnAddNewButton));
  if (level_ != 1) deleteButton_->Click().Add(Delegate::Bind(this, &SelectLevelPage::OnDeleteButton));
  navBut_->SetClickHandlers(Delegate::Bind(this, &SelectLevelPage::OnCaretLeft),
                            Delegate::Bind(this, &SelectLevelPage::OnCaretRight));
  keyboard_->SetTarget(nameBox_, afterCaret_);
  keyboard_->SetMaxLength(kNameMaxLength);
  afterCaret_->SetText(u"");
  if (level_ != 3) keyboard_->SetIsEnabled(false);
  return platform::S_OK;
}

std::shared_ptr<Customer> SelectLevelPage::GetCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

std::u16string SelectLevelPage::CurrentName() const {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return {};
  switch (level_) {
    case 1: return customer->GetName();
    case 2: return customer->GetLevel2Text();
    default: return customer->GetLevel3Text();
  }
}

std::u16string SelectLevelPage::SelectedName() const {
  Ref<platform::ui::ListBoxItem> item = list_->SelectedItem();
  return item ? item->ContentText() : std::u16string();
}

void SelectLevelPage::SetHeader(int textId) {
  header_->SetText(FormatTextArgument(GetText2(textId), LevelCaption(level_)));
}

void SelectLevelPage::SetCustomer(std::shared_ptr<Customer> customer) {
  {
    // The lock must end before CurrentName, which takes the same non-recursive mutex through
    // GetCustomer.
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = std::move(customer);
  }
  nameTextBox_->SetContent(CurrentName());
  FillList();
}

void SelectLevelPage::InitView() {
  nameTextBox_->SetText(LevelCaption(level_));
  addPanelOpen_ = false;
  SetHeader(kListHeaderTextId);
}

// Rebuilds the list from storage and picks a selection: the row equal to the customer's current
// text first, otherwise, at levels 2 and 3, the remembered position. At level 1 no match means no
// selection.
void SelectLevelPage::FillList() {
  list_->ClearItems();
  if (level_ != 1) InsertTextRow(*list_, kBlank);

  const std::u16string current = CurrentName();
  int rows = 0;
  int match = -1;
  Ref<platform::ui::ListBoxItem> matchItem;
  for (const LevelListRow& row : ReadLevelList(level_)) {
    // The built-in customer holds the auto-test data; it is no choice here.
    if (level_ == 1 && row.customerId == kAutoCustomerId) continue;
    Ref<platform::ui::ListBoxItem> item = InsertTextRow(*list_, row.name);
    // With equal names the first one read wins; an empty current text never matches, not even an
    // empty row name.
    if (match < 0 && !current.empty() && row.name == current) {
      match = rows;
      matchItem = item;
    }
    ++rows;
  }

  int index = -1;
  if (match >= 0) {
    // Each new row goes in above the earlier ones, so the read order is reversed on screen: with 5
    // names and the match read second (match = 1), the index is 5 - 1 - 1 = 3.
    index = rows - match - 1;
  } else if (level_ != 1) {
    // Never "BLANK" by this step: it stands after the name rows.
    index = rememberedIndex_ == -1 ? 0 : rememberedIndex_.load();
    // After a delete the old position may lie past the end: position 4 with 4 names left becomes
    // 3. With no names at all it becomes -1, so nothing is selected.
    if (index > rows - 1) index = rows - 1;
  }
  list_->SetSelectedIndex(index);
  list_->UpdateLayout();
  if (matchItem) list_->ScrollIntoView(matchItem);

  if (level_ != 1) {
    const int count = level_ == 2 ? CountLocations() : CountDepartments();
    ShowElement(deleteButton_, count > 0);
  }
}

// Switches to the add view. The header, the two panels, addPanelOpen_ and the cursor change
// together: OnEnterKeyTyped and ActiveKeyboard go by addPanelOpen_, while OnExitKey and
// ShownNameList go by the panel's visibility.
void SelectLevelPage::OnAddNewClick() {
  PlayButtonSound();
  addPanelOpen_ = true;
  SetHeader(kAddHeaderTextId);
  ShowElement(addPanel_, true);
  ShowElement(levelNamesGrid_, false);
  cursor_->Start();
  nameTextBox_->SetContent(u"");
  keyboard_->Clear();
  // The location and department pages start from the selected name, so that
  // it can be edited into a new one.
  nameBox_->SetText(level_ == 1 ? std::u16string() : SelectedName());
  keyboard_->Open();
  keyboard_->SetIsEnabled(true);
  nameBox_->Focus();
}

// Does not touch addPanelOpen_; each caller clears it itself, and a new caller has to do the same,
// or typed keys would keep going to the hidden keyboard.
void SelectLevelPage::CloseAddPanel() {
  ShowElement(addPanel_, false);
  ShowElement(levelNamesGrid_, true);
  SetHeader(kListHeaderTextId);
  cursor_->Stop();
}

// Returns 0 when the name was added and 1 when it was refused. A refusal keeps the panel open; a
// success puts the name into the customer, shows the save page and closes the panel.
int SelectLevelPage::OnAddClick() {
  PlayButtonSound();
  keyboard_->SyncFromTarget();
  std::u16string name = keyboard_->GetText();
  TrimSpaces(name);

  int result = kNameEmpty;
  std::shared_ptr<Customer> added;
  switch (level_) {
    case 1:
      added = std::make_shared<Customer>();
      result = added->Add(name);
      break;
    case 2: {
      Location location;
      result = location.Add(name);
      break;
    }
    default: {
      Department department;
      result = department.Add(name);
      break;
    }
  }

  if (result != kNameDone) {
    ShowAddRefusal(result);
    // A refused scan leaves nothing behind for the next one.
    if (BarcodeEntry) {
      nameBox_->SetText(u"");
      ResetLetters(*keyboard_);
    }
    return 1;
  }

  if (level_ == 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = added;
  } else if (std::shared_ptr<Customer> customer = GetCustomer()) {
    if (level_ == 2) {
      customer->SetLevel2Text(name.c_str());
    } else {
      customer->SetLevel3Text(name.c_str());
    }
  }
  addedSinceClose_ = true;
  ShowSavePage();
  // The new customer set above only bridges the page switch; the page then keeps the record loaded
  // as last saved.
  if (level_ == 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = LoadLastSavedCustomer();
  }
  CloseAddPanel();
  addPanelOpen_ = false;
  return 0;
}

void SelectLevelPage::ShowAddRefusal(int result) {
  const int textId = result == kNameExists        ? kNameExistsTextId
                     : result == kNameBadCharacter ? kBadCharacterTextId
                                                   : kEmptyNameTextId;
  auto warning = WarningOverlay();
  MessageShown = true;
  if (!warning) return;
  warning->SetText(GetText2(textId));
  warning->HideOkButton();
  warning->StartAutoHide();
  warning->SetVisibility(Visibility::Visible);
  warning->SetOkHandler(Delegate::Bind(this, &SelectLevelPage::OnMessageOk));
}

HResult SelectLevelPage::OnMessageOk(platform::ui::Element*, const platform::ui::EventArgs&) {
  nameBox_->Focus();
  MessageShown = false;
  return platform::S_OK;
}

// At level 1 the list is not consulted: customer_ already follows the pressed row, and only the
// last-saved mark is set. At level 2 no selection clears level 3 too, as a department does not
// stand without a location. A selected "BLANK" is stored as that word.
void SelectLevelPage::StoreSelection() {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return;
  const bool selected = list_->SelectedIndex() >= 0;
  const std::u16string name = SelectedName();
  if (level_ == 1) {
    customer->MarkLastSaved();
  } else if (level_ == 2) {
    if (selected) {
      customer->SetLevel2Text(name.c_str());
    } else {
      customer->SetLevel2Text(u"");
      customer->SetLevel3Text(u"");
    }
  } else {
    customer->SetLevel3Text(selected ? name.c_str() : u"");
  }
}

// Three ways out: from the list, the selection is stored and the save page shown; from the add
// panel without a current name, straight to the save page; from the add panel with one, back to
// the list.
void SelectLevelPage::OnExitKey() {
  if (!addPanel_->IsVisible()) {
    StoreSelection();
    ShowSavePage();
    return;
  }
  if (CurrentName().empty()) {
    // Nothing to go back to in the list: the save page at once. The add
    // panel is closed on the way, so that the page opens in its list view
    // next time.
    CloseAddPanel();
    addPanelOpen_ = false;
    ShowSavePage();
    return;
  }
  CloseAddPanel();
  addPanelOpen_ = false;
  // The exchange reads and clears the flag in one step, so one add leads to one reload; at level 1
  // it is not evaluated and the flag stays.
  if (level_ != 1 && addedSinceClose_.exchange(false)) {
    std::shared_ptr<Customer> customer = ActivateCustomer(LoadLastSavedCustomer());
    if (customer) SetCustomer(customer);
  }
}

void SelectLevelPage::OnSelectClick() {
  PlayButtonSound();
  OnExitKey();
}

void SelectLevelPage::OnDeleteClick() {
  const std::u16string name = SelectedName();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept because the answer arrives in a later call; OnDeleteYes deletes this name, whatever row
    // is selected by then.
    deleteName_ = name;
  }
  const std::u16string question = std::u16string(GetText2(kDeleteQuestionTextId)) + u" " + name + u"?";
  YesNoQuestion ask;
  ask.text = question;
  ask.confirmCode = level_ == 2 ? kDeleteLocationCode : kDeleteDepartmentCode;
  ask.yes = Delegate::Bind(this, &SelectLevelPage::OnDeleteYes);
  ask.no = Delegate::Bind(this, &SelectLevelPage::OnDeleteNo);
  AskYesNo(ask);
  PlayButtonSound();
}

HResult SelectLevelPage::OnDeleteYes(platform::ui::Element*, const platform::ui::EventArgs&) {
  // Must be taken before FillList clears the list. With 5 names and position 2 deleted, position 2
  // then selects the name that moved up into it, unless the customer's current text still matches
  // a row.
  rememberedIndex_ = list_->SelectedIndex();
  std::u16string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    name = deleteName_;
  }
  // No customer may keep the deleted name as its level text: a later save
  // would be filed under a name the lists no longer offer.
  ClearDeletedLevelText(level_ == 2 ? 2 : 3, name);
  if (level_ == 2) {
    DeleteLocationByName(*Location::LocationWithName(-1, name, nullptr));
  } else {
    DeleteDepartmentByName(*Department::DepartmentWithName(-1, name));
  }
  // Also done before FillList, which looks up the current text; clearing a location drops its
  // department too.
  if (std::shared_ptr<Customer> customer = GetCustomer()) {
    if (level_ == 2 && customer->GetLevel2Text() == name) {
      customer->SetLevel2Text(u"");
      customer->SetLevel3Text(u"");
    } else if (level_ == 3 && customer->GetLevel3Text() == name) {
      customer->SetLevel3Text(u"");
    }
  }
  FillList();
  MessageShown = false;
  return platform::S_OK;
}

HResult SelectLevelPage::OnDeleteNo(platform::ui::Element*, const platform::ui::EventArgs&) {
  MessageShown = false;
  PlayButtonSound();
  ShowElement(GetPage(kYesNoMessagePage), false);
  return platform::S_OK;
}

// A press on the row that was already selected confirms it and leaves the page; a press that moves
// the selection only selects. Level 1 activates the customer first, because StoreSelection marks
// whatever customer_ holds.
void SelectLevelPage::OnRowPressSettled(int indexAtPress, int indexNow) {
  if (level_ == 1 && list_->SelectedItem()) {
    std::unique_ptr<Customer> pressed = Customer::CustomerByName(SelectedName());
    // A row whose customer went away in the meantime makes no one last saved.
    if (pressed->GetId() != kAutoCustomerId) {
      std::shared_ptr<Customer> active = ActivateCustomer(std::move(pressed));
      std::lock_guard<std::mutex> lock(mutex_);
      customer_ = active;
    }
  }
  if (indexAtPress == indexNow) OnExitKey();
}

HResult SelectLevelPage::OnAddNewButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  OnAddNewClick();
  return platform::S_OK;
}

HResult SelectLevelPage::OnAddButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  OnAddClick();
  return platform::S_OK;
}

HResult SelectLevelPage::OnSelectButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  OnSelectClick();
  return platform::S_OK;
}

HResult SelectLevelPage::OnDeleteButton(platform::ui::Element*, const platform::ui::EventArgs&) {
  OnDeleteClick();
  return platform::S_OK;
}

HResult SelectLevelPage::OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

HResult SelectLevelPage::OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretLeft();
  return platform::S_OK;
}

HResult SelectLevelPage::OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretRight();
  return platform::S_OK;
}

bool SelectLevelPage::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

void SelectLevelPage::OpenForCustomer(const std::shared_ptr<Customer>& customer) {
  SetCustomer(customer);
  InitView();
}

void SelectLevelPage::OnEnterKeyTyped() {
  if (AddPanelOpen()) OnEnterKey();
}

std::shared_ptr<TypedKeyTarget> SelectLevelPage::ActiveKeyboard() {
  if (!AddPanelOpen()) return nullptr;
  return Keyboard();
}

void SelectDepartment::LoadLastSaved() {
  std::shared_ptr<Customer> customer = GetCustomer();
  if (!customer) return;
  std::unique_ptr<Department> department = LoadLastSavedDepartmentAny();
  if (!department) return;
  // Copied before the move, after which department is null. SetCustomer at the end shows the new
  // text and reselects its row.
  const std::u16string name = department->GetName();
  customer->SetLevel3(std::move(department));
  customer->SetLevel3Text(name.c_str());
  SetCustomer(customer);
}

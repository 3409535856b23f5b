// The three level lists of the save path: SelectCustomer (page 14, memory
// level 1, table Customer), SelectLocation (15, level 2, table Location) and
// SelectDepartment (16, level 3, table Department). Each is opened from the
// save page with the customer the save page shows and always returns there.
//
// The customer page chooses which customer is the last-saved one; the
// location and department pages choose the texts that customer carries as
// Level_2_Text and Level_3_Text, which every later save copies into the
// stored measurement. Each page also adds new names (on-screen keyboard,
// external keyboard or barcode reader); the location and department pages
// delete names.
//
// A list shows its rows newest first (the table's rows inserted at the top
// one after another); the location and department lists end with a "BLANK"
// row, which files a customer without that level. A first press on a row
// selects it, a second press on the selected row confirms it; the confirming
// half runs 20 ms after the press, when the list has moved its selection,
// and is handed to the UI thread.
//
// Deleting a location or department also takes the name out of every
// customer's level texts (the department of a deleted location goes with
// it), so no later save is filed under a name that no longer exists.
//
// Threads: touch handlers and the delayed row press run on the UI thread;
// the EXIT key and the external keyboard's Enter arrive from the key-poll
// and UI threads. Flags and indexes are atomic; the customer record is
// guarded by the page's mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "controls/list_page.h"
#include "shell/pages.h"
#include "memory/keypad_enter.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class QWERTY;
class Cursor;
class NavigationButton;

// The part the three pages share; `level` (1, 2, 3) selects every difference.
// The keypad's ENTER adds or renames a name of the page's level
// (LevelNameEnter).
class SelectLevelPage : public ListPage, public LevelNameEnter {
 public:
  // Text ids.
  static constexpr int kDeleteQuestionTextId = 40;
  static constexpr int kEmptyNameTextId = 260;
  static constexpr int kNameExistsTextId = 261;
  static constexpr int kListHeaderTextId = 265;  // formatted with the level caption
  static constexpr int kAddHeaderTextId = 266;   // formatted with the level caption
  static constexpr int kBadCharacterTextId = 324;
  // The on-screen keyboard's maximum length: at most 12 characters.
  static constexpr int kNameMaxLength = 13;

  explicit SelectLevelPage(int level) : LevelNameEnter(level), level_(level) {}

  int Level() const { return level_; }
  // The level's names, while the add panel does not hide their list.
  std::optional<NameList> ShownNameList() override;

  // Binds the elements, the buttons, the arrows and the keyboard (maximum
  // length 13); E_FAIL naming the element when one the page works with is
  // missing (Delete only on the location and department pages).
  platform::HResult OnLoaded();

  // Takes the record (none on the customer page when no customer exists),
  // shows its current name, and refills the list.
  void SetCustomer(std::shared_ptr<Customer> customer);
  // List-view header and caption, page flags cleared.
  void InitView();

  // ADD NEW, or at once when the page opens with nothing to choose.
  void OnAddNewClick();
  // Adds the typed name: 0 when it was added (the save page is shown), 1 when
  // it was refused (text 260, 261 or 324; the add panel stays).
  int OnAddClick();
  // Keyboard Enter while the add panel is open: OnAddClick.
  void OnEnterKey() { OnAddClick(); }
  // The ENTER button of the list: button sound, then as OnExitKey.
  void OnSelectClick();
  // EXIT: list view stores the selection and shows the save page; add view
  // closes the add panel (or leaves at once when there is no current name).
  void OnExitKey();
  // Location and department pages: the selected row becomes the customer's
  // level text; no row selected: the text becomes empty.
  void StoreSelection();
  // Location and department pages: DELETE asks on the yes/no page.
  void OnDeleteClick();
  platform::HResult OnDeleteYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteNo(platform::ui::Element*, const platform::ui::EventArgs&);


  bool AddPanelOpen() const { return addPanelOpen_.load(); }
  std::shared_ptr<Customer> GetCustomer() const;
  platform::ui::Ref<QWERTY> Keyboard() const { return keyboard_.ref(); }
  platform::ui::Ref<platform::ui::ListBox> List() const override { return list_.ref(); }
  int RememberedIndex() const { return rememberedIndex_.load(); }

  // For the switches (memory_navigation.h): SetCustomer and InitView, the
  // add panel; for the shell: Enter, the barcode's add, the keyboard and EXIT.
  bool OnExitKeyPressed() override;
  void OpenForCustomer(const std::shared_ptr<Customer>& customer);
  void OpenAddPanel() { OnAddNewClick(); }
  void OnEnterKeyTyped() override;
  int AddScannedName() override { return OnAddClick(); }
  // Typed keys reach the keyboard only while the add panel is open.
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;

 protected:
  // The customer page makes the pressed customer the last-saved one; a press
  // on the row that was selected already confirms.
  void OnRowPressSettled(int indexAtPress, int indexNow) override;

 private:
  platform::HResult OnAddNewButton(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnAddButton(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSelectButton(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteButton(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnMessageOk(platform::ui::Element*, const platform::ui::EventArgs&);

  void FillList();
  // The name the customer carries on this level ("" without a customer).
  std::u16string CurrentName() const;
  // The text of the selected row, "" when none is selected.
  std::u16string SelectedName() const;
  void SetHeader(int textId);
  // Add panel collapsed, list panel shown, list header, cursor stopped.
  void CloseAddPanel();
  void ShowAddRefusal(int result);

  const int level_;
  mutable std::mutex mutex_;  // guards customer_ and deleteName_
  std::shared_ptr<Customer> customer_;
  std::u16string deleteName_;

  std::atomic<bool> addPanelOpen_{false};
  // A name was added since the add panel last closed on this page.
  std::atomic<bool> addedSinceClose_{false};
  std::atomic<int> rememberedIndex_{-1};

  platform::ui::Bound<platform::ui::TextBlock> header_;
  platform::ui::Bound<platform::ui::Grid> levelNamesGrid_;
  platform::ui::Bound<platform::ui::ListBox> list_;
  platform::ui::Bound<platform::ui::Button> nameTextBox_;
  platform::ui::Bound<platform::ui::Button> selectButton_;
  platform::ui::Bound<platform::ui::Button> addNewButton_;
  // Required on the location and department pages, which delete names.
  platform::ui::Ref<platform::ui::Button> deleteButton_;
  platform::ui::Bound<platform::ui::Grid> addPanel_;
  platform::ui::Bound<platform::ui::TextBox> nameBox_;
  platform::ui::Bound<QWERTY> keyboard_;
  platform::ui::Bound<platform::ui::TextBlock> afterCaret_;
  platform::ui::Bound<Cursor> cursor_;
  platform::ui::Bound<NavigationButton> navBut_;
  platform::ui::Bound<platform::ui::Button> spaceButton_;
  platform::ui::Bound<platform::ui::Button> addButton_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
};

class SelectCustomer : public SelectLevelPage {
 public:
  SelectCustomer() : SelectLevelPage(1) {}
};

class SelectLocation : public SelectLevelPage {
 public:
  SelectLocation() : SelectLevelPage(2) {}
};

class SelectDepartment : public SelectLevelPage {
 public:
  SelectDepartment() : SelectLevelPage(3) {}

  // The department row marked last saved (else the first, which then takes
  // the mark) becomes the customer's department, record and row, and the
  // page shows it as the current name with its row selected. Nothing without
  // a customer or a department.
  void LoadLastSaved();
};

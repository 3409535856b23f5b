// The operator page (SelectOperaterName, page 34): the operator list newest
// first, the choice of the current operator (whose name every saved
// measurement carries), the entry of a new name on the on-screen keyboard,
// and deletion. Two views in one page: the list (NamesList) and the name
// entry (NEW_OP).
//
// A tap on an entry selects it; a tap on the entry that was already
// selected confirms it. The list moves its selection after the entry's
// pointer-down, so the comparison runs 20 ms later, on the UI thread.
//
// Threads: touch handlers and the delayed tap on the UI thread; EXIT from
// the key-poll thread; the external keyboard's Enter from the UI thread.
// Flags and indexes are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/list_page.h"
#include "shell/pages.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"

class QWERTY;
class Cursor;
class NavigationButton;

class SelectOperaterName : public ListPage {
 public:
  static constexpr int kListHeaderTextId = 38;
  static constexpr int kEntryHeaderTextId = 313;
  static constexpr int kDeleteQuestionTextId = 289;
  static constexpr int kDefaultProtectedTextId = 290;
  static constexpr int kEmptyNameTextId = 291;
  static constexpr int kNameExistsTextId = 292;
  // The keyboard's limit: at most 24 characters.
  static constexpr int kNameMaxLength = 25;
  static constexpr char16_t kDefaultOperator[] = u"Default";

  SelectOperaterName();

  // The operators, while their list is shown (not the name entry).
  std::optional<NameList> ShownNameList() override {
    if (!namesList_ || !namesList_->IsVisible()) return std::nullopt;
    return NameList::kOperators;
  }

  // BindElements, the arrows, the keyboard's target and limit, the buttons;
  // the lookup's result (the handlers of what was found are attached).
  platform::HResult OnLoaded();
  // 0 when the sixteen elements were found, else 0x80004005.
  platform::HResult BindElements();

  // The list refilled, newest first, the current operator selected.
  void FillOperatorList();
  // List view: the settings menu, then the selected name becomes the current
  // operator. Name entry: the entry ends (the typed name is dropped).
  void OnExit();
  // The list's selection event: the selected name becomes current.
  platform::HResult OnSelectionChanged(platform::ui::Element*, const platform::ui::EventArgs&);
  // ADD NEW: the name-entry view with an empty text.
  platform::HResult StartNewName(platform::ui::Element*, const platform::ui::EventArgs&);
  // The list again, header 38, the keyboard's caret stopped.
  void EndNameEntry();
  // ENTER of the name entry (and the external keyboard's Enter while it is
  // open): the trimmed name added and made current; an empty name shows 291,
  // an existing one 292, a full list only the refusal sound, each keeping
  // the entry open with the typed text.
  platform::HResult OnAddClick(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnEnterKey();
  bool IsNameEntryOpen() const { return nameEntry_.load(); }
  // DELETE: the selected name becomes current; "Default" shows 290, any
  // other asks text 289 with "?".
  platform::HResult OnDeleteClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteConfirmed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteCancelled(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSelectClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSpace(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&);
  // The current operator's name into the text box and the keyboard opened.
  // Nothing calls it.
  void EditCurrentName();

  int SelectedIndex() const { return selectedIndex_.load(); }
  platform::ui::Ref<platform::ui::ListBox> List() const override { return names_; }
  platform::ui::Ref<QWERTY> Keyboard() const { return keyboard_; }

  bool OnExitKeyPressed() override;
  void OnEnterKeyTyped() override;

 protected:
  // An entry's pointer-down detaches the selection event: taps only move
  // the selection, the choice counts when it is confirmed.
  void OnRowPressing() override;
  // A tap on the entry that was already selected confirms it (OnExit).
  void OnRowPressSettled(int indexAtPress, int indexNow) override;

 private:
  // The selected entry's name (empty when none) becomes the current operator.
  void MakeSelectedCurrent();
  std::u16string SelectedName() const;
  void SetHeader(int textId);
  void ShowRefusal(int textId);

  std::atomic<int> selectedIndex_{-1};
  std::atomic<bool> nameEntry_{false};
  platform::ui::Delegate selectionHandler_;

  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  platform::ui::Ref<QWERTY> keyboard_;
  platform::ui::Ref<platform::ui::TextBox> typed_;
  platform::ui::Ref<Cursor> cursor_;
  platform::ui::Ref<platform::ui::TextBlock> afterCaret_;
  platform::ui::Ref<platform::ui::ListBox> names_;
  platform::ui::Ref<platform::ui::Grid> newOp_;
  platform::ui::Ref<platform::ui::Grid> namesList_;
  platform::ui::Ref<platform::ui::Button> selectOperator_;
  platform::ui::Ref<platform::ui::Button> newOperator_;
  platform::ui::Ref<platform::ui::Button> deleteOperator_;
  platform::ui::Ref<platform::ui::Button> addOperator_;
  platform::ui::Ref<platform::ui::Button> space_;
  platform::ui::Ref<NavigationButton> navBut_;
};

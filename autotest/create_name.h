// The name entry page of the auto tests (page 42): the one place where the
// operator types a text for them, on the on-screen QWERTY keyboard, and
// confirms it with ENTER. The mode, chosen by whoever opens the page, says
// what the text is and what ENTER and EXIT do:
//    7  the name of a new test (the test row is stored when the page opens)
//    8  a new name for the test being built on the step page (45)
//    9  a new name for the test chosen on the AUTO menu (49)
//   10  the name of a new run of a test
//   11  the comment of a stored step measurement
//   12  the name of a copy of the last edited test
// Every opener starts from an emptied keyboard and sets the test or the
// measurement its mode works on, so nothing of an earlier opening reaches
// the next one's ENTER or EXIT.
//
// Threads: the UI thread (buttons, typed keys); EXIT and the leaving keys
// come from the key-poll thread. The page state is guarded by one lock,
// never held across a page switch.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/result.h"
#include "platform/ui/ui.h"
#include "shell/shell_page.h"

class AutoTest;
class Cursor;
class Keyboard;
class QWERTY;

class AUTOCreateName : public ShellPage {
 public:
  static constexpr PageId kPageId = kAutoCreateNamePage;
  // The keyboard limits: a name has at most 9 characters, a comment 30.
  static constexpr int kNameLimit = 10;
  static constexpr int kCommentLimit = 31;
  // Text ids.
  static constexpr int kNewTestHeaderTextId = 338;
  static constexpr int kRunHeaderTextId = 350;
  static constexpr int kRunCaptionTextId = 351;
  static constexpr int kCommentHeaderTextId = 363;
  static constexpr int kTestCaptionTextId = 364;
  static constexpr int kCopyHeaderTextId = 387;
  static constexpr int kEmptyNameTextId = 281;
  static constexpr int kNameExistsTextId = 261;
  static constexpr int kRunNameExistsTextId = 369;

  AUTOCreateName();
  ~AUTOCreateName() override;

  // Binds the elements, then the handlers of those found, and gives the
  // keyboard its text box and after-caret block; BindElements' result.
  platform::HResult OnLoaded();
  // The twelve named elements; 0 when all were found, else 0x80004005 (the
  // lookups of the others still take place).
  platform::HResult BindElements();

  // Prepares modes 7, 10, 11 and 12; false only for mode 12 without a last
  // edited test (the page is then not to be shown).
  bool SetMode(int mode);
  void SetAutoTest(std::shared_ptr<AutoTest> test);
  void SetMeasurementId(int measurementId);
  // Modes 8 and 9, written by the caller before: the name of the set test
  // in the keyboard. Without a test: the disabled sound only.
  void PrepareRename();
  // The renaming openers: the test, the mode (8 or 9), PrepareRename.
  void OpenRename(std::shared_ptr<AutoTest> test, int mode);

  platform::HResult OnEnter(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnSpace(platform::ui::Element*, const platform::ui::EventArgs&);
  // The FIND and NEW buttons and the name button's presses: not provided.
  platform::HResult OnNotImplemented(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnExitKey();
  // RECALL, the function-menu key or MENU leave the page: a new test is
  // discarded as EXIT discards it, but no page is shown.
  void OnLeave();

  // The keyboard element, shared (the AUTO menu borrows it for its filter).
  std::shared_ptr<QWERTY> GetQwertyKeyboard() const;

  // What the tests read.
  int Mode() const;
  std::shared_ptr<AutoTest> Test() const;
  int MeasurementId() const;
  int PreviousTestId() const;
  platform::ui::Ref<platform::ui::TextBlock> HeaderText() const { return headerText_; }
  platform::ui::Ref<platform::ui::Button> NameTextBox() const { return nameTextBox_; }
  platform::ui::Ref<platform::ui::Button> EnterButton() const { return enter_; }
  platform::ui::Ref<platform::ui::Button> SpaceButton() const { return spaceButton_; }
  platform::ui::Ref<platform::ui::TextBox> TextBox() const { return nameBox_; }
  platform::ui::Ref<platform::ui::TextBlock> AfterCaret() const { return afterCaret_; }

  // ShellPage.
  bool OnExitKeyPressed() override;
  void OnLeftByKey() override { OnLeave(); }
  void OnEnterKeyTyped() override;
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Emptied keyboard, text box and after-caret block, the keyboard open and
  // shown, the cursor started, the limit set; a pre-fill goes in as the text
  // before the caret.
  void PrepareKeyboard(int limit, const std::u16string* prefill);
  void StopCursor();
  void ClearKeyboard();
  // Mode 7's new test removed, the previous mark restored; the test is
  // forgotten so that a second discard touches nothing.
  void DiscardNewTest();
  void SetCaption(std::u16string_view caption);

  void EnterNewTest(const std::u16string& text);
  void EnterCopy(const std::u16string& text);
  void EnterRename(const std::u16string& text, int mode);
  void EnterRunName(const std::u16string& text);
  void EnterComment(const std::u16string& text);

  mutable std::recursive_mutex mutex_;  // guards the fields below that are not elements
  std::shared_ptr<AutoTest> test_;
  int measurementId_ = 0;
  int previousTestId_ = -1;
  std::u16string comment_;
  int mode_ = 7;

  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::TextBlock> headerText_;
  platform::ui::Ref<platform::ui::Button> newRecord_;
  platform::ui::Ref<Keyboard> keyboardControl_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  platform::ui::Ref<platform::ui::Button> newRecordCopy_;
  platform::ui::Ref<platform::ui::Button> enter_;
  platform::ui::Ref<QWERTY> keyboard_;
  platform::ui::Ref<platform::ui::TextBox> nameBox_;
  platform::ui::Ref<Cursor> cursor_;
  platform::ui::Ref<platform::ui::TextBlock> afterCaret_;
  platform::ui::Ref<platform::ui::Button> spaceButton_;
};

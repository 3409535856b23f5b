// The test list page of the auto tests (page 46): one stored test at a
// time, its number and name; the arrows step to the neighbouring tests and
// the Enter button is EDIT (the AUTO menu on the last edited test) or
// DELETE (the shown test, after a question), as the opener chose. A test
// one of whose runs is open and holds a measurement is not deleted: the
// store refuses it and the page warns as the AUTO menu does.
//
// When no test carries the last-edited mark (a DELETE here removed it) the
// page shows no test: the right arrow shows the lowest numbered one, the
// left arrow does nothing, and DELETE plays the disabled sound.
//
// Threads: the UI thread; EXIT comes from the key-poll thread. The page
// state is guarded by one lock, never held across a page switch.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/result.h"
#include "platform/ui/ui.h"
#include "shell/shell_page.h"

class AutoTest;
class NavigationButton;
class Cursor;

class ProgramList : public ShellPage {
 public:
  static constexpr PageId kPageId = kProgramListPage;
  static constexpr int kDeleteMode = 0;
  static constexpr int kEditMode = 1;
  static constexpr char16_t kDeleteQuestion[] = u"DELETE AUTO TEST?";
  static constexpr int kUnsavedRunsTextId = 371;

  ProgramList();
  ~ProgramList() override;

  // Binds the elements, then the handlers of those found; the after-caret
  // block collapsed. BindElements' result.
  platform::HResult OnLoaded();
  // The seven named elements; 0 when all were found, else 0x80004005.
  platform::HResult BindElements();

  // The last edited test becomes the shown one.
  void ShowCurrentTest();
  void SetEditMode();
  void SetDeleteMode();

  platform::HResult OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPrevClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNextClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteYes(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDeleteNo(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNotImplemented(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnExitKey();

  // What the tests read.
  std::shared_ptr<AutoTest> CurrentTest() const;
  int Mode() const;
  platform::ui::Ref<platform::ui::Button> NameTextBox() const { return nameTextBox_; }
  platform::ui::Ref<platform::ui::Button> EnterButton() const { return enter_; }
  platform::ui::Ref<NavigationButton> NavBut() const { return navBut_; }
  platform::ui::Ref<platform::ui::TextBlock> AfterCaret() const { return afterCaret_; }

  // ShellPage.
  bool OnExitKeyPressed() override;

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  void Show(std::shared_ptr<AutoTest> test);

  mutable std::recursive_mutex mutex_;  // guards the two fields below
  std::shared_ptr<AutoTest> current_;
  int mode_ = kEditMode;

  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  platform::ui::Ref<platform::ui::Button> enter_;
  platform::ui::Ref<NavigationButton> navBut_;
  platform::ui::Ref<platform::ui::TextBox> nameBox_;
  platform::ui::Ref<Cursor> cursor_;
  platform::ui::Ref<platform::ui::TextBlock> afterCaret_;
};

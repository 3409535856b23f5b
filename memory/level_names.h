// The level names: LevelNames (page 27) lists the three level captions and
// opens ChangeLevelname (page 28), which edits one of them on the on-screen
// keyboard.
//
// The editor shows the caption being edited with the caret at its end;
// ENTER (the button or an external keyboard's Enter while editing) stores
// the text without leading and trailing blanks as the level's caption
// (setting 34, 35 or 36, which every memory page reads) and returns to page
// 27; EXIT returns without storing. At most 12 characters are taken. An
// entry of blanks only stores nothing and keeps the old caption (an empty
// caption would leave every memory button unlabelled); the editor closes as
// after any ENTER.
//
// Threads: the click handlers run on the UI thread; EXIT and the external
// Enter arrive from the key-poll and UI threads. The editing mark and the
// level are atomic.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class QWERTY;
class Cursor;
class NavigationButton;

class LevelNames : public ShellPage {
 public:
  platform::HResult OnLoaded();
  // E_FAIL unless LayoutRoot and the three level buttons are there.
  platform::HResult FindElements();
  // The three captions into the buttons' value lines.
  void ShowLevelNames();
  // The setup menu (26).
  bool OnExitKeyPressed() override;
  // Every time the page is shown, so an edited caption shows on return.
  void OnPageShowing() override { ShowLevelNames(); }

  platform::HResult OnLevel1Click(platform::ui::Element*, const platform::ui::EventArgs&) { return Edit(1); }
  platform::HResult OnLevel2Click(platform::ui::Element*, const platform::ui::EventArgs&) { return Edit(2); }
  platform::HResult OnLevel3Click(platform::ui::Element*, const platform::ui::EventArgs&) { return Edit(3); }

 private:
  platform::HResult Edit(int level);

  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> level_[3];
};

class ChangeLevelname : public ShellPage {
 public:
  // The keyboard's maximum length: at most 12 characters.
  static constexpr int kNameMaxLength = 13;
  static constexpr int kLevelCaptionTextIds[3] = {29, 30, 31};

  // Binds the elements (E_FAIL when one is missing; HeaderText and
  // SpaceButton are optional), the caret arrows, ENTER and SPACE, the
  // keyboard on TNameTextBox and OstanekTexta; empties NameTextBox's value
  // line and OstanekTexta; level 1.
  platform::HResult OnLoaded();
  // Opens the editor for the level with its current caption.
  void SetLevel(std::u16string_view caption, int level);
  platform::HResult OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&);
  // An external keyboard's Enter: the same, only while editing.
  void OnEnterKey();
  // Back to page 27 (the cursor stopped), nothing stored.
  void OnExitKey();

  bool Editing() const { return editing_.load(); }
  int Level() const { return level_.load(); }
  platform::ui::Ref<QWERTY> Keyboard() const { return keyboard_.ref(); }

  bool OnExitKeyPressed() override;
  void OnEnterKeyTyped() override { OnEnterKey(); }

 private:
  platform::HResult OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&);

  std::atomic<int> level_{1};
  std::atomic<bool> editing_{false};
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> nameTextBox_, enter_;
  platform::ui::Ref<platform::ui::Button> spaceButton_;
  platform::ui::Bound<QWERTY> keyboard_;
  platform::ui::Bound<NavigationButton> navBut_;
  platform::ui::Bound<platform::ui::TextBox> nameBox_;
  platform::ui::Bound<Cursor> cursor_;
  platform::ui::Bound<platform::ui::TextBlock> afterCaret_;
};

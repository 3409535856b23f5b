/*
 * Lists the three level captions and edits one of them. A click in LevelNames passes the level and
 * its present caption to ShowChangeLevelname; SetLevel then loads them into the editor. ENTER
 * stores the trimmed text under the level held in level_ and leaves through OnExitKey, the same
 * way out that EXIT takes. LevelNames reads the captions afresh when it is shown again, so the
 * editor hands nothing back. OnLoaded must succeed before the other methods run, since they use
 * the bound elements.
 */
#include "memory/level_names.h"
#include "memory/memory_navigation.h"

#include <string>

#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "shell/cursor.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

using platform::HResult;
using platform::ui::Delegate;

// ---- LevelNames -------------------------------------------------------------------

HResult LevelNames::FindElements() {
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(level_[0], u"Level1Name")
      .Required(level_[1], u"Level2Name")
      .Required(level_[2], u"Level3Name");
  return bind.Result();
}

HResult LevelNames::OnLoaded() {
  const HResult hr = FindElements();
  if (platform::Failed(hr)) return hr;
  level_[0]->Click().Add(Delegate::Bind(this, &LevelNames::OnLevel1Click));
  level_[1]->Click().Add(Delegate::Bind(this, &LevelNames::OnLevel2Click));
  level_[2]->Click().Add(Delegate::Bind(this, &LevelNames::OnLevel3Click));
  ShowLevelNames();
  return hr;
}

void LevelNames::ShowLevelNames() {
  // Levels count from 1 and the array from 0, so level_[0] gets the caption of level 1.
  for (int i = 0; i < 3; ++i) level_[i]->SetContent(LevelCaption(i + 1));
}

HResult LevelNames::Edit(int level) {
  PlayButtonSound();
  ShowChangeLevelname(level, LevelCaption(level));
  return platform::S_OK;
}

bool LevelNames::OnExitKeyPressed() {
  ShowPage(kSetupMenuPage);
  return true;
}

// ---- ChangeLevelname ----------------------------------------------------------------

HResult ChangeLevelname::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(navBut_, u"NavBut")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta")
      .Optional(spaceButton_, u"SpaceButton");
  if (const HResult hr = bind.Result(); platform::Failed(hr)) return hr;
  navBut_->SetClickHandlers(Delegate::Bind(this, &ChangeLevelname::OnCaretLeft),
                            Delegate::Bind(this, &ChangeLevelname::OnCaretRight));
  enter_->Click().Add(Delegate::Bind(this, &ChangeLevelname::OnEnterClick));
  // SpaceButton is optional, so a layout without it still loads and just has no handler here.
  if (spaceButton_) spaceButton_->Click().Add(Delegate::Bind(this, &ChangeLevelname::OnSpaceClick));
  keyboard_->SetTarget(nameBox_, afterCaret_);
  nameTextBox_->SetContent(u"");
  afterCaret_->SetText(u"");
  level_ = 1;
  editing_ = false;
  // The limit passed is 13 for a name of at most 12 characters.
  keyboard_->SetMaxLength(kNameMaxLength);
  return platform::S_OK;
}

void ChangeLevelname::SetLevel(std::u16string_view caption, int level) {
  level_ = level;
  editing_ = true;
  // The range test guards the array index: level 2 reads element 1, text id 30, while level 0 or 4
  // leaves the button's text as it was.
  if (level >= 1 && level <= 3) nameTextBox_->SetText(GetText(kLevelCaptionTextIds[level - 1]));
  nameBox_->SetText(caption);
  // The caption becomes the text being edited, the caret at its end.
  keyboard_->Open();
  // Clear sits between the two Open calls, and SyncFromTarget comes last so that the caption set
  // above is taken up after the clearing and not wiped by it.
  keyboard_->Clear();
  keyboard_->Open();
  keyboard_->SyncFromTarget();
  cursor_->Start();
}

HResult ChangeLevelname::OnEnterClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // Synchronised before GetText, so the text read matches what stands in the entry box.
  keyboard_->SyncFromTarget();
  std::u16string text = keyboard_->GetText();
  // Trimming comes before the empty test, so an entry of three blanks becomes empty and skips the
  // store, while " Ward 2 " is stored as "Ward 2".
  TrimSpaces(text);
  editing_ = false;
  if (!text.empty()) {
    switch (level_.load()) {
      case 1: SetLevel1Name(text); break;
      case 2: SetLevel2Name(text); break;
      case 3: SetLevel3Name(text); break;
      default: break;
    }
  }
  OnExitKey();
  return platform::S_OK;
}

void ChangeLevelname::OnEnterKey() {
  // The null element and empty arguments are fine because OnEnterClick uses neither.
  if (Editing()) OnEnterClick(nullptr, {});
}

// Also the last step of ENTER, so anything added here runs after a store as well as on EXIT.
void ChangeLevelname::OnExitKey() {
  cursor_->Stop();
  ShowPage(kLevelNamesPage);
}

bool ChangeLevelname::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

HResult ChangeLevelname::OnSpaceClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->TypeSpace();
  return platform::S_OK;
}

HResult ChangeLevelname::OnCaretLeft(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretLeft();
  return platform::S_OK;
}

HResult ChangeLevelname::OnCaretRight(platform::ui::Element*, const platform::ui::EventArgs&) {
  keyboard_->MoveCaretRight();
  return platform::S_OK;
}


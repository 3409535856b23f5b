// Four page classes the program carries with their layouts (resources 163 to
// 166) but never registers, creates or shows: a level-1 name entry with
// search results, two more level-name entries and a memory position. They
// do nothing: their handlers are placeholders.
//
// Threads: whoever creates one calls it on the UI thread.
#pragma once

#include "platform/core/result.h"
#include "platform/ui/ui.h"

class QWERTY;
class Cursor;
class NavigationButton;

// A placeholder handler's answer: not implemented (0x80004001) for a call
// with a sender and event arguments, invalid argument (0x80070057) otherwise.
platform::HResult PlaceholderHandler(platform::ui::Element* sender, const platform::ui::EventArgs* args);

// The three level-name entries; `withSearch` is the level-1 page's search
// results.
class LevelEntryPageBase : public platform::ui::UserControl {
 public:
  // BindElements, then placeholders on NameTextBox's pointer-down and click
  // and on the Click of NewRecord and Enter, each when found.
  platform::HResult OnLoaded();
  // 0 when every element of the layout was found, else 0x80004005.
  platform::HResult BindElements();

  platform::HResult OnNameTextBoxPressed(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnNameTextBoxClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnNewRecordClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnEnterClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);

 protected:
  explicit LevelEntryPageBase(bool withSearch) : withSearch_(withSearch) {}

 private:
  const bool withSearch_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  platform::ui::Ref<platform::ui::Button> newRecord_;
  platform::ui::Ref<platform::ui::Button> enter_;
  platform::ui::Ref<QWERTY> keyboard_;
  platform::ui::Ref<NavigationButton> navBut_;
  platform::ui::Ref<platform::ui::TextBox> typed_;
  platform::ui::Ref<Cursor> cursor_;
  platform::ui::Ref<platform::ui::TextBlock> afterCaret_;
  // The memory pages' search-result control, bound by its kind's base: a
  // page folder does not reach into another's classes.
  platform::ui::Ref<platform::ui::UserControl> searchRes_;
};

class LevelSearchPage : public LevelEntryPageBase {
 public:
  static constexpr int kXamlId = 163;
  LevelSearchPage() : LevelEntryPageBase(true) {}
};

class Level2EntryPage : public LevelEntryPageBase {
 public:
  static constexpr int kXamlId = 164;
  Level2EntryPage() : LevelEntryPageBase(false) {}
};

class Level3EntryPage : public LevelEntryPageBase {
 public:
  static constexpr int kXamlId = 165;
  Level3EntryPage() : LevelEntryPageBase(false) {}
};

class MemoryPositionPage : public platform::ui::UserControl {
 public:
  static constexpr int kXamlId = 166;
  // BindElements, then placeholders on the Click of the four buttons, each
  // when found.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  platform::HResult OnCustomerClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnLocationClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnDepartmentClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnNumberClick(platform::ui::Element* sender, const platform::ui::EventArgs& args);

 private:
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> customer_;
  platform::ui::Ref<platform::ui::Button> location_;
  platform::ui::Ref<platform::ui::Button> department_;
  platform::ui::Ref<platform::ui::Button> number_;
  platform::ui::Ref<platform::ui::TextBlock> buttonContent_;
  platform::ui::Ref<NavigationButton> navBut_;
};

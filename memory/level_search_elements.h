// The elements of a level page with a name search (the recall customer,
// location and department pages and the level clearing pages): the layout
// root, the name button, the search's keyboard with its entry, cursor and
// the rest of the found name, the SPACE and SEARCH buttons and the arrows.
// Each page binds them first, required, in this order.
#pragma once

#include "platform/ui/binder.h"
#include "platform/ui/ui.h"

class Cursor;
class NavigationButton;
class QWERTY;

class LevelSearchElements {
 protected:
  platform::ui::Binder& BindLevelSearch(platform::ui::Binder& bind);

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> nameTextBox_, newRecord_, enter_;
  platform::ui::Bound<QWERTY> keyboard_;
  platform::ui::Bound<NavigationButton> navBut_;
  platform::ui::Bound<platform::ui::TextBox> nameBox_;
  platform::ui::Bound<Cursor> cursor_;
  platform::ui::Bound<platform::ui::TextBlock> afterCaret_;
};

/*
 * Adds the nine shared elements to the caller's binder as required ones and returns the binder, so
 * a page can chain its own elements and check a single result for all.
 */
#include "memory/level_search_elements.h"

#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "shell/cursor.h"

platform::ui::Binder& LevelSearchElements::BindLevelSearch(platform::ui::Binder& bind) {
  return bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(newRecord_, u"NewRecord")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(navBut_, u"NavBut")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta");
}

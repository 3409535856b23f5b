/*
 * Resolves the current page, then counts the names behind its shown list; no page or list gives
 * false.
 */
#include "shell/long_list.h"

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "store/list_and_blink.h"

bool IsLongListShown() {
  const platform::ui::Ref<ShellPage> page = GetShellPage(CurrentPageId.load());
  if (!page) return false;
  const std::optional<NameList> list = page->ShownNameList();
  return list && StoredNameCount(*list) > 4;
}

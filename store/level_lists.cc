/*
 * Reads the name list of one level with a fixed query and blanks the customer texts that repeat a
 * deleted level name. Any other level gives an empty list or changes nothing.
 */
#include "store/level_lists.h"

#include "store/database.h"

std::vector<LevelListRow> ReadLevelList(int level) {
  // Indexed by level - 1. The Customer query alone has a second column, so column 1 is read for
  // level 1 only.
  static constexpr const char* kQueries[] = {"SELECT Customer_name, Customer_ID FROM Customer",
                                             "SELECT Location_name FROM Location",
                                             "SELECT Department_name FROM Department"};
  std::vector<LevelListRow> rows;
  if (level < 1 || level > 3) return rows;
  Statement st(ResultsDatabase(), std::string_view(kQueries[level - 1]));
  while (st.Step()) rows.push_back({st.ColumnWide(0), level == 1 ? st.ColumnInt(1) : -1});
  return rows;
}

void ClearDeletedLevelText(int level, std::u16string_view name) {
  if (level == 2) {
    ExecNarrowSql("UPDATE Customer SET Level_2_Text = '', Level_3_Text = '' WHERE Level_2_Text = ?", {name});
  } else if (level == 3) {
    ExecNarrowSql("UPDATE Customer SET Level_3_Text = '' WHERE Level_3_Text = ?", {name});
  }
}

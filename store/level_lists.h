// The rows the level selection pages list and the clean-up after a level-2 or
// level-3 name is deleted. Safe from any thread; failures read as no rows and
// change nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row of a level's list: its name and, for customers, its id (-1 for
// locations and departments).
struct LevelListRow {
  std::u16string name;
  int customerId = -1;
};

// Every row of level 1 (Customer, the built-in customer included), 2
// (Location) or 3 (Department), in table order; none for another level.
std::vector<LevelListRow> ReadLevelList(int level);

// No customer keeps a deleted level-2 name (its level-3 text goes with it) or
// a deleted level-3 name as its level text.
void ClearDeletedLevelText(int level, std::u16string_view name);

// The AUTO menu's list window as plain rules: where a freshly loaded list
// places its window, and how the five moves shift the selection. The test
// and run lists show 4 rows, the step list 3.
//
// The window is (top, row): top the 0-based index of the first visible
// entry, row the 1-based row of the selection inside the window, so the
// selected entry is top + row - 1.
//
// Pure functions: safe from any thread.
#pragma once

#include <optional>

struct ListWindow {
  int top = 0;
  int row = 1;
  friend bool operator==(const ListWindow&, const ListWindow&) = default;
};

inline constexpr int kTestWindowRows = 4;
inline constexpr int kStepWindowRows = 3;

// The moves of a draw.
enum ListMove : int { kMoveRedraw = 0, kMovePrevious = 1, kMoveNext = 2, kMovePageUp = 3, kMovePageDown = 4 };

// The test and run lists after a load: `count` entries, the entry to select
// at index `select`.
ListWindow PlaceTestWindow(int count, int select);
// The step list after a load. In a run the step just done stays in sight
// above the selected one.
ListWindow PlaceStepWindow(int count, int select, bool runMode);

// One move on a list of `count` entries shown in a window of `rows` rows;
// empty when the move is refused (also for an unknown move code).
std::optional<ListWindow> ApplyListMove(ListWindow window, int move, int count, int rows);

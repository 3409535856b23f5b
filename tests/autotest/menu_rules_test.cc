#include <gtest/gtest.h>

#include <optional>

#include "autotest/menu_rules.h"

namespace {

struct Placement {
  int count, select;
  ListWindow expected;
};

TEST(AutoMenuWindow, TestListPlacesTheSelectedEntryInItsFourRows) {
  const Placement cases[] = {
      {4, 3, {0, 4}},   // exactly four, the last edited at index 3
      {5, 4, {1, 4}},   // five, the last edited at index 4
      {10, 2, {2, 1}},  // room below: the entry opens the window
      {10, 8, {6, 3}},  // near the end: the window ends with the list
      {3, 2, {0, 3}},
      {1, 0, {0, 1}},
      {0, 0, {0, 1}},
  };
  for (const Placement& c : cases) {
    EXPECT_EQ(PlaceTestWindow(c.count, c.select), c.expected) << c.count << " entries, select " << c.select;
  }
}

TEST(AutoMenuWindow, StepListKeepsTheStepJustDoneInSightDuringARun) {
  const Placement runCases[] = {
      {8, 4, {3, 2}},  // the done step above the selected one
      {5, 4, {2, 3}},
      {5, 2, {0, 3}},
      {3, 2, {0, 3}},
      {8, 7, {5, 3}},
  };
  for (const Placement& c : runCases) {
    EXPECT_EQ(PlaceStepWindow(c.count, c.select, true), c.expected) << c.count << " steps, select " << c.select;
  }
  EXPECT_EQ(PlaceStepWindow(8, 4, false), (ListWindow{4, 1}));
  EXPECT_EQ(PlaceStepWindow(5, 2, false), (ListWindow{0, 3}));
}

struct Move {
  ListWindow from;
  int move, count, rows;
  std::optional<ListWindow> expected;
};

TEST(AutoMenuWindow, MovesFollowTheirRules) {
  const std::optional<ListWindow> refused;
  const Move cases[] = {
      // Redraw changes nothing.
      {{2, 3}, kMoveRedraw, 10, 4, ListWindow{2, 3}},
      // Previous: inside the window, at its top, on the first entry.
      {{2, 3}, kMovePrevious, 10, 4, ListWindow{2, 2}},
      {{2, 1}, kMovePrevious, 10, 4, ListWindow{1, 1}},
      {{0, 1}, kMovePrevious, 10, 4, refused},
      // Next: inside the window, at its bottom, on the last entry; a short
      // list moves the row.
      {{0, 1}, kMoveNext, 10, 4, ListWindow{0, 2}},
      {{0, 4}, kMoveNext, 10, 4, ListWindow{1, 4}},
      {{6, 4}, kMoveNext, 10, 4, refused},
      {{0, 3}, kMoveNext, 3, 4, refused},
      {{0, 2}, kMoveNext, 3, 4, ListWindow{0, 3}},
      {{0, 3}, kMoveNext, 8, 3, ListWindow{1, 3}},
      // Page up: on the first entry refused, near the top as a single move,
      // from the window's last row, a window below the first page, further
      // down a whole page.
      {{0, 1}, kMovePageUp, 10, 4, refused},
      {{0, 3}, kMovePageUp, 10, 4, ListWindow{0, 2}},
      {{0, 4}, kMovePageUp, 10, 4, ListWindow{0, 3}},
      {{2, 3}, kMovePageUp, 10, 4, ListWindow{1, 3}},
      {{6, 2}, kMovePageUp, 10, 4, ListWindow{2, 2}},
      // Page down: a whole page, the last page as a single move, the end.
      {{0, 1}, kMovePageDown, 20, 4, ListWindow{4, 1}},
      {{8, 1}, kMovePageDown, 10, 4, ListWindow{8, 2}},
      {{8, 2}, kMovePageDown, 10, 4, refused},
      {{0, 1}, kMovePageDown, 3, 3, ListWindow{0, 2}},
      // Unknown moves.
      {{0, 1}, 5, 10, 4, refused},
      {{0, 1}, -1, 10, 4, refused},
  };
  for (const Move& c : cases) {
    EXPECT_EQ(ApplyListMove(c.from, c.move, c.count, c.rows), c.expected)
        << "move " << c.move << " from (" << c.from.top << ", " << c.from.row << ") of " << c.count;
  }
}

}  // namespace

/*
 * Computes list windows as values: the Place functions set the first window after a load,
 * ApplyListMove derives the next from it. In both, top + row is the selected entry's 1-based
 * position, compared with the count to detect the list's ends.
 */
#include "autotest/menu_rules.h"

ListWindow PlaceTestWindow(int count, int select) {
  constexpr int n = kTestWindowRows;
  // Near the end the window stops at the last full one: count 10, select 8 gives top 6, row 3.
  if (count > n && count < select + n) {
    const int top = count - n;
    return {top, select - top + 1};
  }
  if (count > n) return {select, 1};
  return {0, select + 1};
}

ListWindow PlaceStepWindow(int count, int select, bool runMode) {
  constexpr int n = kStepWindowRows;
  if (count <= n || select < n) return {0, select + 1};
  if (count < select + n) {
    const int top = count - n;
    return {top, select - top + 1};
  }
  // Select 5 in a run gives top 4, row 2, so entry 4 stays visible.
  if (runMode) return {select - 1, 2};
  return {select, 1};
}

namespace {

std::optional<ListWindow> Previous(ListWindow w) {
  if (w.top + w.row == 1) return std::nullopt;
  if (w.row == 1) {
    --w.top;
  } else {
    --w.row;
  }
  return w;
}

// Move 2 without its refusal at the end of the list.
ListWindow NextUnchecked(ListWindow w, int count, int rows) {
  if (w.row < rows || count < w.top + rows) {
    ++w.row;
  } else {
    ++w.top;
  }
  return w;
}

}  // namespace

std::optional<ListWindow> ApplyListMove(ListWindow w, int move, int count, int rows) {
  const int pos = w.top + w.row;
  switch (move) {
    case kMoveRedraw:
      return w;
    case kMovePrevious:
      return Previous(w);
    case kMoveNext:
      if (pos == count) return std::nullopt;
      return NextUnchecked(w, count, rows);
    case kMovePageUp:
      if (pos - rows < 0) return Previous(w);
      // From position 4 of 4 rows, page up moves one entry only.
      if (pos == rows) {
        if (w.row == 1) {
          --w.top;
        } else {
          --w.row;
        }
      } else if (w.top < rows) {
        --w.top;
      } else {
        w.top -= rows;
      }
      return w;
    case kMovePageDown:
      if (pos == count) return std::nullopt;
      // The row stays; the whole window shifts.
      if (pos + rows < count) {
        w.top += rows;
        return w;
      }
      return NextUnchecked(w, count, rows);
    default:
      return std::nullopt;
  }
}

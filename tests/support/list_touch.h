// Reaching a list's rows as a user does: by dragging the rows with a finger
// until the row wanted is shown, then touching it. Runs on the test's UI
// thread (it pumps the host's messages).
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

#include "platform/ui/ui.h"

namespace testing_support {

// Whether a touch at the centre of `row` lands on it: the centre lies in
// the list's rectangle, where the list shows its rows.
inline bool RowInView(platform::ui::VisualHost& host, const platform::ui::ListBox& list, std::size_t row) {
  int x = 0, y = 0;
  if (!host.CentreOf(list.ItemAt(row), &x, &y)) return false;
  return list.Bounds().Contains(x, y);
}

// Drags the rows of `list` a row's height at a time, down to bring rows
// above into view and up for rows below, until `row` is shown; false, with
// the reason in `why`, when it never comes into view. No row is pressed on
// the way.
inline bool DragRowIntoView(platform::ui::VisualHost& host, const platform::ui::ListBox& list, std::size_t row,
                            std::string* why) {
  if (row >= list.ItemCount()) {
    *why = "the list has no row " + std::to_string(row);
    return false;
  }
  for (std::size_t step = 0; step <= list.ItemCount(); ++step) {
    if (RowInView(host, list, row)) return true;
    int x = 0, y = 0;
    host.CentreOf(list.ItemAt(row), &x, &y);
    const platform::ui::Rect box = list.Bounds();
    const double rowHeight = list.ItemAt(row)->Bounds().height;
    // A finger on the list's left half, half a row in from the edge it
    // drags away from.
    const int fingerX = static_cast<int>(box.x + box.width / 4);
    const bool above = y < box.y;
    const int from = static_cast<int>(above ? box.y + rowHeight / 2 : box.y + box.height - rowHeight / 2);
    const int to = static_cast<int>(std::lround(above ? from + rowHeight : from - rowHeight));
    host.PostTouch(fingerX, from, true);
    host.PostTouchMove(fingerX, (from + to) / 2);
    host.PostTouchMove(fingerX, to);
    host.PostTouch(fingerX, to, false);
    host.PumpMessages();
  }
  *why = "row " + std::to_string(row) + " never came into view after dragging the list a row at a time";
  return false;
}

// Drags `row` into view and taps its centre; false, with the reason in
// `why`, when it cannot be reached.
inline bool TouchRow(platform::ui::VisualHost& host, const platform::ui::ListBox& list, std::size_t row,
                     std::string* why) {
  if (!DragRowIntoView(host, list, row, why)) return false;
  int x = 0, y = 0;
  host.CentreOf(list.ItemAt(row), &x, &y);
  host.PostTap(x, y);
  host.PumpMessages();
  return true;
}

}  // namespace testing_support

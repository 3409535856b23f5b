// ListPage: the shape shared by the pages that offer a list of names to
// choose from (the customer, location and department lists, the recall
// customer, the recall menu and the operator list).
//
// A press on a row is taken in two halves. The press itself plays the click
// and notes which row was selected before it. The list moves its selection
// to the pressed row only after the row's pointer-down, so the decision runs
// 20 ms later; it is handed to the UI thread, where it never runs beside a
// refill of the list or another handler. A press on the row that was
// selected already is the confirming one.
//
// Threads: the press and the decision run on the UI thread; the timer fires
// on a timer thread and only posts the decision. A page that is gone by then
// gets no decision.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "platform/ui/ui.h"
#include "shell/shell_page.h"

class ListPage : public ShellPage {
 public:
  static constexpr std::uint32_t kRowPressDelayMs = 20;

  ~ListPage() override;

  // The list whose rows take the presses (empty before the page is bound).
  virtual platform::ui::Ref<platform::ui::ListBox> List() const = 0;

  // A row press whose decision has not run yet.
  bool RowPressPending() const { return rowTimer_.load() != 0; }

  // Every row's pointer-down: click sound, OnRowPressing, the selected index
  // noted, the decision armed.
  platform::HResult OnRowPress(platform::ui::Element*, const platform::ui::EventArgs&);

 protected:
  // Inserts a row at the top of the list, showing `content`, whose presses
  // reach OnRowPress. The rows go in one after another, so the list shows
  // them newest first.
  platform::ui::Ref<platform::ui::ListBoxItem> InsertRow(platform::ui::ListBox& list,
                                                         const platform::ui::Ref<platform::ui::Element>& content);
  // The same for a row of one line of text.
  platform::ui::Ref<platform::ui::ListBoxItem> InsertTextRow(platform::ui::ListBox& list, std::u16string_view text);

  // Called by the press before the index is noted.
  virtual void OnRowPressing() {}
  // The decision, on the UI thread: `indexAtPress` was selected when the row
  // was pressed, `indexNow` is selected now (-1 for none); equal indexes
  // mean the press was on the selected row.
  virtual void OnRowPressSettled(int indexAtPress, int indexNow) = 0;

 private:
  void RunRowPressDecision();

  std::atomic<int> indexAtPress_{-1};
  std::atomic<platform::TimerId> rowTimer_{0};
};

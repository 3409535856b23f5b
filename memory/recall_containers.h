// The row controls of the recall pages.
//
// RecallDataContainer: eighteen labelled data rows in two row pages (rows
// 1-9 on Page1, rows 10-18 on Page2). The stored-measurement viewer renders
// a measurement into the one it embeds (MeasurementData); the printing
// creates fresh ones off screen (CreateControl, app/registration.h), renders
// into them and reads the rows back through Label/Value/Row. A label or a
// value is up to four runs, large and small alternating (22, 15, 22, 15).
// Writing a label sets the program-wide RecallScreenCount (2 below row 10,
// 3 from row 10 on), which is how the viewer learns how many data screens a
// measurement needs.
//
// ParametersContainer and ResultsContainer: the rows of the one-page viewer
// (page 48), which nothing shows; they only load.
//
// Threads: element operations are safe from any thread; the viewer and the
// printing call these on the UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/recall_screen.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class RecallDataContainer : public platform::ui::UserControl, public RecallRows {
 public:
  static constexpr int kRows = 18;
  static constexpr double kLargeRun = 22;
  static constexpr double kSmallRun = 15;
  // A text column longer than this is cut when a label comes from a text id.
  static constexpr std::size_t kTextColumnMax = 19;

  // Looks up LayoutRoot, the rows and the two row pages; E_FAIL when
  // LayoutRoot or an element of rows 1 to 6 is missing (the rows found still
  // work).
  platform::HResult OnLoaded();

  // Rows 1 to 18 and Page2 collapsed.
  void Clear();
  // The label (value) of row 1 to 18 becomes the runs, the row is made
  // visible. A row outside 1 to 18 changes nothing. Only the label sets
  // RecallScreenCount.
  void SetDataName(const RunTexts& runs, int row) override;
  void SetDataValue(const RunTexts& runs, int row) override;
  // The convenient forms: one large run, or a large and a small run.
  void SetDataName(std::u16string_view text, int row) { SetDataName(RunTexts{text}, row); }
  void SetDataValue(std::u16string_view text, int row) { SetDataValue(RunTexts{text}, row); }
  // The label from text columns 1 to 4 of the text id as its four runs,
  // each cut to 19 characters.
  void SetDataNameFromText(int row, int textId) override;

  // The row pages: rows 1-9 shown and 10-18 collapsed, or the reverse.
  void ShowRowsPage1();
  void ShowRowsPage2();

  // The last row written since the last Clear (0 when none), which may lie
  // beyond the 18 shown rows: a renderer's footer can run past row 18 and
  // the printout still needs it. The texts of such rows are kept, not shown,
  // and leave RecallScreenCount alone.
  int LastRowWritten() const;
  // The runs kept for row 19 on; empty for any other row.
  std::vector<std::u16string> KeptLabelRuns(int row) const;
  std::vector<std::u16string> KeptValueRuns(int row) const;

  // Whether row index 0 to 17 holds the second line of the value of the row
  // above it: a stored text too long for one line at a readable size goes
  // on in the next row, and the rows written after it move down by one.
  bool IsContinuation(std::size_t index) const;

  // Row access for readers, index 0 to 17; empty outside.
  platform::ui::Ref<platform::ui::TextBlock> Label(std::size_t index) const;
  platform::ui::Ref<platform::ui::TextBlock> Value(std::size_t index) const;
  platform::ui::Ref<platform::ui::Grid> Row(std::size_t index) const;

 private:
  void WriteRuns(const platform::ui::Ref<platform::ui::TextBlock>& block, const RunTexts& runs, int row);

  // Rows beyond kRows: their label and value runs.
  struct KeptRow {
    std::vector<std::u16string> label, value;
  };
  void Keep(int row, const RunTexts& runs, bool label);
  void NoteRow(int row);
  mutable std::mutex keptMutex_;  // guards kept_ and lastRow_
  std::map<int, KeptRow> kept_;
  int lastRow_ = 0;
  // The rows (as the renderers number them) whose value took a second line
  // since the last Clear: each moves the rows after it down by one. A row
  // written again (the header's placeholders are) gives its second line up.
  std::vector<int> splitRows_;
  std::array<bool, kRows> continuation_{};
  // Where row `row` of the renderers stands among the shown rows.
  int ShownRow(int row) const;
  void GiveUpSecondLine(int row);
  // The value of row `row` (1 to 17) split over it and the next row, when it
  // does not fit its box at a readable size; false when it fits or was only
  // drawn smaller.
  bool WriteSecondLine(int row, int logical);
  std::array<platform::ui::Ref<platform::ui::TextBlock>, kRows> names_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, kRows> values_;
  std::array<platform::ui::Ref<platform::ui::Grid>, kRows> rows_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_, page1_, page2_;
};

class ParametersContainer : public platform::ui::UserControl {
 public:
  // E_FAIL when any of its thirteen elements is missing; makes the four rows
  // visible.
  platform::HResult OnLoaded();

 private:
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 4> names_;
  std::array<platform::ui::Ref<platform::ui::Grid>, 4> rows_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 4> values_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
};

class ResultsContainer : public platform::ui::UserControl {
 public:
  // E_FAIL when LayoutRoot or one of Res1 to Res6 is missing.
  platform::HResult OnLoaded();

 private:
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 6> names_;
  std::array<platform::ui::Ref<platform::ui::Grid>, 6> rows_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 6> values_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, 6> limits_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
};

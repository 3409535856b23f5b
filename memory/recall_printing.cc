/*
 * Walks the container from row 1 to the last row written and turns labels and values into printer
 * text, reading the screen elements for the shown rows and the kept runs for the rows beyond them.
 * Continuation rows are folded into the row above, so the result can hold fewer rows than were
 * written.
 */
#include "memory/recall_printing.h"

#include <string>
#include <vector>

namespace {

// A row element's runs in order; a block written as plain text is one run.
std::vector<std::u16string> RunsOf(const platform::ui::TextBlock& block) {
  std::vector<std::u16string> runs;
  for (std::size_t i = 0; i < block.InlineCount(); ++i) runs.emplace_back(block.InlineAt(i)->Text());
  if (runs.empty()) runs.emplace_back(block.Text());
  return runs;
}

}  // namespace

printing::PrintedMeasurement ReadPrintedMeasurement(const RecallDataContainer& container, int type, int number) {
  printing::PrintedMeasurement m;
  m.type = type;
  m.number = number;
  const int last = container.LastRowWritten();
  for (int row = 1; row <= last; ++row) {
    printing::PrintRow printed;
    if (row <= RecallDataContainer::kRows) {
      const std::size_t i = static_cast<std::size_t>(row - 1);
      // A value's second line on screen is one value on paper.
      if (container.IsContinuation(i) && !m.rows.empty()) {
        // A missing value adds nothing, but the continuation still takes no row of its own.
        const auto value = container.Value(i);
        if (value) m.rows.back().value += printing::RowText(RunsOf(*value));
        continue;
      }
      const auto label = container.Label(i);
      const auto value = container.Value(i);
      const auto element = container.Row(i);
      printed.label = label ? printing::RowText(RunsOf(*label)) : std::string();
      printed.value = value ? printing::RowText(RunsOf(*value)) : std::string();
      printed.visible = element && element->IsVisible();
    } else {
      // Kept rows have no element to ask, so visible stays at PrintRow's default.
      printed.label = printing::RowText(container.KeptLabelRuns(row));
      printed.value = printing::RowText(container.KeptValueRuns(row));
    }
    m.rows.push_back(std::move(printed));
  }
  return m;
}

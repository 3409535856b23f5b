/*
 * Keeps one process-wide list of recall renderers, looked up by measurement type, and supplies
 * shared steps for writing a stored record to the viewer. Lookups return pointers into the list,
 * so registration has to be finished before a result is kept. ShowFields sends each field to a
 * data row, a parameter tab or both.
 */
#include "controls/recall_screen.h"

#include <vector>

#include "controls/page_utilities.h"
#include "store/language.h"

namespace {

// The local static is built at the first call, so registration works however early it runs.
std::vector<RecallRendererRow>& Registered() {
  static std::vector<RecallRendererRow> rows;
  return rows;
}

}  // namespace

void RecallScreen::ShowTabContent(const platform::ui::Ref<platform::ui::RadioButton>& tab,
                                  std::u16string_view value) {
  if (!tab) return;
  tab->SetContent(value);
  platform::ui::ShowElement(tab, true);
}

// Only a written row advances the count: from row 2, a shown field, a left-out one and another
// shown one fill rows 2 and 3 and return 4.
int ShowFields(RecallScreen& screen, RecallRows& rows, int row, std::initializer_list<RecallField> fields) {
  const RecallScreen::Elements& e = screen.RecallElements();
  const platform::ui::Ref<platform::ui::RadioButton>* tabs[] = {&e.param1, &e.param2, &e.param3, &e.param4};
  for (const RecallField& f : fields) {
    if (!f.when) continue;
    // A language text is copied out: GetText's buffer is reused by the next read.
    const std::u16string caption = f.text != 0 ? std::u16string(GetText(f.text))
                                               : std::u16string(f.name[0].value_or(u""));
    if (f.row) {
      if (f.text != 0) {
        rows.SetDataName(caption, row);
      } else {
        rows.SetDataName(f.name, row);
      }
      rows.SetDataValue(f.value, row++);
    }
    if (f.tab >= 1 && f.tab <= 4) screen.ShowParameterTab(caption, f.value, *tabs[f.tab - 1]);
  }
  return row;
}

void RecallScreen::SetElementMargin(const platform::ui::Ref<platform::ui::Element>& element, int left, int top,
                                    int right, int bottom) {
  if (!element) return;
  platform::ui::Thickness margin;
  MakeThickness(margin, left, top, right, bottom);
  element->SetMargin(margin);
}

void RecallScreen::SetElementSize(const platform::ui::Ref<platform::ui::Element>& element, float width,
                                  float height) {
  if (!element) return;
  element->SetWidth(width);
  element->SetHeight(height);
}

// A known type is overwritten in place and keeps its position; adding a new one can invalidate
// pointers and spans handed out earlier.
void RegisterRecallRenderer(RecallRendererRow row) {
  for (RecallRendererRow& r : Registered()) {
    if (r.type == row.type) {
      r = row;
      return;
    }
  }
  Registered().push_back(row);
}

std::span<const RecallRendererRow> RecallRendererRows() { return Registered(); }

const RecallRendererRow* FindRecallRenderer(int type) {
  for (const RecallRendererRow& r : Registered()) {
    if (r.type == type) return &r;
  }
  return nullptr;
}

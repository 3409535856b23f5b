#include "controls/recall_screen.h"

#include <vector>

#include "controls/page_utilities.h"

namespace {

std::vector<RecallRendererRow>& Registered() {
  static std::vector<RecallRendererRow> rows;
  return rows;
}

}  // namespace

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

void RegisterRecallRenderer(RecallRendererRow row) {
  for (RecallRendererRow& r : Registered()) {
    if (r.type == row.type) {
      r = row;
      return;
    }
  }
  Registered().push_back(row);
}

const RecallRendererRow* FindRecallRenderer(int type) {
  for (const RecallRendererRow& r : Registered()) {
    if (r.type == type) return &r;
  }
  return nullptr;
}

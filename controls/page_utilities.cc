/*
 * Helpers that put colours, captions and margins on elements the caller passes in. The colour
 * functions ask the application for a brush and touch the element only once they have one, so a
 * failure on the way leaves its old colour. Unknown polarities and HV modes change nothing, but an
 * unknown residual current index clears the caption.
 */
#include "controls/page_utilities.h"

#include <array>
#include <string_view>

#include "platform/ui/application.h"
#include "store/language.h"

using platform::ui::Ref;

void SetTextBlockColor(Ref<platform::ui::TextBlock> textBlock, std::uint32_t argb) {
  if (!textBlock) return;
  Ref<platform::ui::Application> app;
  if (platform::Failed(platform::ui::GetApplication(&app)) || !app) return;
  Ref<platform::ui::SolidColorBrush> brush;
  if (platform::Failed(app->CreateBrush(argb, &brush)) || !brush) return;
  brush->SetColor(argb);
  textBlock->SetForeground(brush);
}

void ShowResidualCurrentCaption(int idnIndex, Ref<platform::ui::RadioButton> tab) {
  // The index is the position in this table, which is not sorted: 5 gives 1000 mA and 6 gives 650
  // mA. Reordering it would change what existing indexes show.
  static constexpr std::array<std::u16string_view, 7> kCaptions = {
      u"10 mA", u"30 mA", u"100 mA", u"300 mA", u"500 mA", u"1000 mA", u"650 mA"};
  if (!tab) return;
  // The negative test has to precede the cast to size_t, which would turn -1 into a huge index.
  const bool known = idnIndex >= 0 && idnIndex < static_cast<int>(kCaptions.size());
  tab->SetContent(known ? kCaptions[static_cast<std::size_t>(idnIndex)] : std::u16string_view());
}

void CopyPolarityText(int polarity, std::u16string* text) {
  if (!text) return;
  if (polarity == 1) *text = GetText(53);
  if (polarity == 0) *text = GetText(54);
}

void MakeThickness(platform::ui::Thickness& thickness, int left, int top, int right, int bottom) {
  thickness.left = static_cast<float>(left);
  thickness.top = static_cast<float>(top);
  thickness.right = static_cast<float>(right);
  thickness.bottom = static_cast<float>(bottom);
}

void SetSolidColorBrush(const Ref<platform::ui::Element>& element, std::uint32_t argb) {
  if (!element) return;
  Ref<platform::ui::Application> app;
  if (platform::Failed(platform::ui::GetApplication(&app)) || !app) return;
  Ref<platform::ui::SolidColorBrush> brush;
  if (platform::Failed(app->CreateBrush(argb, &brush)) || !brush) return;
  if (auto text = std::dynamic_pointer_cast<platform::ui::TextBlock>(element)) {
    text->SetForeground(brush);
  } else if (auto box = std::dynamic_pointer_cast<platform::ui::TextBox>(element)) {
    box->SetForeground(brush);
  } else if (auto button = std::dynamic_pointer_cast<platform::ui::ButtonBase>(element)) {
    button->SetForeground(brush);
  }
}

void SetHvModeCaption(int mode, const Ref<platform::ui::TextBlock>& element) {
  // Rejecting other modes here lets the choice below treat everything except 0 as mode 1.
  if (!element || (mode != 0 && mode != 1)) return;
  element->SetText(GetText(mode == 0 ? 163 : 164));
}

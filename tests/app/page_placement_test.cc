// Placements on the pages from their real XAML with the English table,
// read from the laid-out geometry: the tab rows of the function pages, the
// function header of every tab view, and the labels of the add-step page.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"
#include "shell/page_texts.h"
#include "store/language.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/bin_dir.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using platform::ui::Element;
using platform::ui::Kind;

class PagePlacementTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(testing_support::UseBuiltEnglish(root_));
    ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  }

  // The class's page with its English texts, laid out and drawn on the
  // screen; what was drawn where goes to `drawn`.
  Ref<UserControl> Drawn(std::u16string_view name, std::vector<platform::ui::DrawnItem>* drawn = nullptr) {
    Ref<UserControl> page;
    EXPECT_EQ(CreateControl(name, &page), platform::S_OK) << platform::ui::LastLoadError();
    const ControlInfo* info = FindControlInfo(name);
    EXPECT_NE(info, nullptr);
    if (!page || !info) return nullptr;
    ApplyPageTexts(info->pageId, *page);
    platform::draw::Canvas canvas(480, 272);
    platform::ui::DrawTree(page, canvas, drawn);
    return page;
  }
};

// The text blocks in the element's tree.
void TextBlocksIn(const Ref<Element>& e, std::vector<Ref<platform::ui::TextBlock>>* out) {
  if (e->GetKind() == Kind::TextBlock) out->push_back(std::static_pointer_cast<platform::ui::TextBlock>(e));
  for (std::size_t i = 0; i < e->VisualChildCount(); ++i) {
    if (auto c = e->VisualChild(i)) TextBlocksIn(c, out);
  }
}

// The HV I LIMIT view and the power POLARITY view had no function header
// where the page's other tab views have one.
TEST_F(PagePlacementTest, EveryTabViewOfAFunctionPageNamesTheFunction) {
  const struct {
    const char16_t* page;
    const char16_t* measurementHeader;  // the measurement view's header
    std::vector<const char16_t*> views;
  } cases[] = {
      {u"HVFlashUI", u"Header1", {u"MeasurementPage", u"ModePage", u"UTESTPage", u"LimitPage", u"ITCharPage"}},
      {u"PUIsocUI",
       u"Header",
       {u"PowerMeasurementPage", u"PowerModePage", u"PowerLimitPage", u"IpeLimitPage", u"POLPage"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.page));
    Ref<UserControl> page = Drawn(c.page);
    ASSERT_TRUE(page);
    auto header = page->FindName<platform::ui::TextBlock>(c.measurementHeader);
    ASSERT_TRUE(header);
    const std::string function = platform::WideToUtf8(header->Text());
    ASSERT_FALSE(function.empty());
    for (const char16_t* view : c.views) {
      auto e = page->FindElement(view);
      ASSERT_TRUE(e) << platform::WideToUtf8(view);
      std::vector<Ref<platform::ui::TextBlock>> blocks;
      TextBlocksIn(e, &blocks);
      // The function's name, in the place the measurement view has it.
      const bool named = std::any_of(blocks.begin(), blocks.end(), [&](const auto& b) {
        return platform::WideToUtf8(b->Text()) == function && b->Margin() == header->Margin();
      });
      EXPECT_TRUE(named) << platform::WideToUtf8(view) << " does not name the function \"" << function << "\"";
    }
  }
}

// The shown tabs of the row under the views (radio buttons whose top is the
// row's), left to right.
std::vector<Ref<Element>> TabRow(const Ref<Element>& e, std::vector<Ref<Element>> row = {}) {
  if (e->GetKind() == Kind::RadioButton && e->IsShown() && e->Bounds().y == 216) row.push_back(e);
  for (std::size_t i = 0; i < e->VisualChildCount(); ++i) {
    if (auto c = e->VisualChild(i)) row = TabRow(c, std::move(row));
  }
  std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a->Bounds().x < b->Bounds().x; });
  return row;
}

// The earth-resistance page moved its IΔN tab onto the hidden LIMIT tab's
// place and left its own slot empty between two tabs.
TEST_F(PagePlacementTest, TheShownTabsOfEveryFunctionPageFillTheirRowFromTheLeft) {
  for (const ControlInfo& info : ControlCatalogue()) {
    const int slot = PageSlot(info.pageId);
    if (!((slot >= 1 && slot <= 12) || slot == 50)) continue;
    SCOPED_TRACE(platform::WideToUtf8(info.name));
    Ref<UserControl> page = Drawn(info.name);
    ASSERT_TRUE(page);
    const std::vector<Ref<Element>> row = TabRow(page->FindElement(u"LayoutRoot"));
    double next = 0;
    for (const auto& tab : row) {
      EXPECT_EQ(tab->Bounds().x, next) << platform::WideToUtf8(tab->Name()) << " does not follow the tab before it";
      next = tab->Bounds().x + tab->Bounds().width;
    }
  }
}

// The add-step page's function labels that wrap onto two lines were drawn
// from the left edge of their buttons while one-line labels were centred.
TEST_F(PagePlacementTest, TheAddStepPageCentresEveryFunctionLabelInItsButton) {
  std::vector<platform::ui::DrawnItem> drawn;
  Ref<UserControl> page = Drawn(u"AUTOSelectStep", &drawn);
  ASSERT_TRUE(page);
  int labels = 0, wrapped = 0;
  for (const auto& d : drawn) {
    if (d.what != platform::ui::DrawnItem::What::Text || !d.element) continue;
    const auto parent = d.element->Parent();
    if (d.element->GetKind() != Kind::TextBlock || !parent || parent->GetKind() != Kind::Button) continue;
    ++labels;
    if (d.fit.height > 1.5 * d.fit.size) ++wrapped;
    const platform::ui::Rect button = parent->Bounds();
    const double left = d.fit.ink.x - button.x;
    const double right = button.x + button.width - (d.fit.ink.x + d.fit.ink.width);
    EXPECT_LE(std::abs(left - right), 3) << "\"" << d.text << "\" is not centred in its button (" << left
                                         << " px left of it, " << right << " px right)";
  }
  EXPECT_GE(labels, 13);
  EXPECT_GT(wrapped, 0) << "no label wraps: the case of the fault is not shown";
}

}  // namespace
}  // namespace shell_test

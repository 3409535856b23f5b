// The small operations the measurement pages share, on real elements with the
// UI runtime and a language database.
#include "controls/page_utilities.h"

#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

using platform::ui::RadioButton;
using platform::ui::SolidColorBrush;
using platform::ui::TextBlock;

using PageUtilitiesTest = LimitsTest;

// Checks helpers that set a text block's colour, a radio button's caption or a string. The caption
// and polarity cases first reset their target to a marker text, so an unknown input that clears it
// can be told from one that leaves it alone. Null targets are passed as well and must do nothing.
// The colour read here is 0 for a block with no brush.
std::uint32_t Colour(const Ref<TextBlock>& block) {
  auto brush = block->Foreground();
  return brush ? brush->Color() : 0;
}

TEST_F(PageUtilitiesTest, TextBlockColourFollowsTheLastCall) {
  auto block = std::make_shared<TextBlock>();
  SetTextBlockColor(block, kTextRed);
  EXPECT_EQ(Colour(block), kTextRed);
  // Held across the next call: had the helper recoloured the existing brush, this one would turn
  // white too.
  const auto red = block->Foreground();
  SetTextBlockColor(block, kTextWhite);
  EXPECT_EQ(Colour(block), kTextWhite);
  EXPECT_EQ(red->Color(), kTextRed) << "each call takes a brush of its own; the earlier one keeps its colour";
  SetTextBlockColor(block, 0x80123456u);
  EXPECT_EQ(Colour(block), 0x80123456u) << "the alpha byte is kept";
  SetTextBlockColor(nullptr, kTextRed);  // nothing to colour, nothing happens
}

// A plain TEST, not TEST_F, so no fixture starts the runtime; the white asked for must not be
// applied.
TEST(SetTextBlockColor, WithoutTheUiRuntimeTheTextBlockKeepsItsForeground) {
  auto block = std::make_shared<TextBlock>();
  block->SetForeground(std::make_shared<SolidColorBrush>(kTextRed));
  SetTextBlockColor(block, kTextWhite);
  EXPECT_EQ(Colour(block), kTextRed);
}

TEST_F(PageUtilitiesTest, ResidualCurrentCaptionByIndex) {
  const struct {
    int index;
    const char* caption;
  } cases[] = {
      {0, "10 mA"},  {1, "30 mA"},   {2, "100 mA"}, {3, "300 mA"}, {4, "500 mA"},
      {5, "1000 mA"}, {6, "650 mA"}, {7, ""},       {-1, ""},      {100, ""},
  };
  auto tab = std::make_shared<RadioButton>();
  tab->SetText(u"I\u0394N");
  for (const auto& c : cases) {
    tab->SetContent(u"before");
    // An unknown index empties the caption: 7, -1 and 100 turn "before" into "", whereas an
    // unknown polarity in the next test leaves its text.
    ShowResidualCurrentCaption(c.index, tab);
    EXPECT_EQ(Narrow(tab->Content()), c.caption) << "index " << c.index;
    EXPECT_EQ(tab->Text(), u"I\u0394N") << "the caption line stays";
  }
  ShowResidualCurrentCaption(1, nullptr);  // no tab, nothing happens
}

TEST_F(PageUtilitiesTest, PolarityTextByPolarity) {
  const struct {
    int polarity;
    const char* text;
  } cases[] = {{1, "ON"}, {0, "OFF"}, {2, "unchanged"}, {-1, "unchanged"}};
  for (const auto& c : cases) {
    std::u16string text = u"unchanged";
    CopyPolarityText(c.polarity, &text);
    EXPECT_EQ(Narrow(text), c.text) << "polarity " << c.polarity;
  }
  CopyPolarityText(1, nullptr);  // no buffer, nothing happens
}

}  // namespace
}  // namespace limits_test

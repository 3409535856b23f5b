// Language texts put into page elements.
#include "shell/text_elements.h"

#include <memory>
#include <vector>

#include "platform/ui/element.h"
#include "tests/store/language_fixture.h"

namespace {

namespace ui = platform::ui;

// Covers the setters for buttons, radio buttons and text blocks. The ids 1 and 6 are crossed
// between text and content, so a setter that wrote to the wrong one of the two would be noticed.
TEST_F(LanguageTest, ElementSettersPutTheTextsIntoElements) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  auto button = std::make_shared<ui::Button>();
  auto radio = std::make_shared<ui::RadioButton>();
  SetButtonTextById(button, 1);
  SetButtonContentById(button, 6);
  SetRadioButtonTextById(radio, 6);
  SetRadioButtonContentById(radio, 1);
  EXPECT_EQ(button->Text(), u"Save");
  EXPECT_EQ(button->Content(), u"Accept");
  EXPECT_EQ(radio->Text(), u"Accept");
  EXPECT_EQ(radio->Content(), u"Save");

  auto block = std::make_shared<ui::TextBlock>();
  for (int i = 0; i < 7; ++i) {
    auto run = std::make_shared<ui::Run>();
    // Gives the runs the texts r0 to r6, which no language text equals, so a run that was left
    // alone can be recognised.
    run->SetText(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    ASSERT_EQ(block->AddInline(run), platform::S_OK);
  }
  auto runs = [&] {
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < block->InlineCount(); ++i) texts.push_back(block->InlineAt(i)->Text());
    return texts;
  };
  // Text 2 has six lines, which fill runs 0 to 5. The seventh run lies beyond what the setter
  // handles and must keep r6.
  SetTextBlockLinesById(block, 2);
  EXPECT_EQ(runs(), (std::vector<std::u16string>{u"Line one", u"two", u"three", u"four", u"five",
                                                 u"six", u"r6"}));
  // A one-line text blanks runs 1 and 2 and leaves runs 3 to 5.
  SetTextBlockLinesById(block, 3);
  EXPECT_EQ(runs(), (std::vector<std::u16string>{u"One line", u"", u"", u"four", u"five", u"six",
                                                 u"r6"}));
  // An empty text 1 leaves run 0.
  SetTextBlockLinesById(block, 999);
  EXPECT_EQ(runs()[0], u"One line");

  // With fewer runs than lines the setter must stop at the last run: only the first two of the six
  // lines arrive, and Text() joins them without a separator.
  auto twoRuns = std::make_shared<ui::TextBlock>();
  twoRuns->AddInline(std::make_shared<ui::Run>());
  twoRuns->AddInline(std::make_shared<ui::Run>());
  SetTextBlockLinesById(twoRuns, 2);
  EXPECT_EQ(twoRuns->Text(), u"Line onetwo");
}

}  // namespace

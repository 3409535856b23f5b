// The registered measurement functions fill the shared tables: a function's
// page texts join the language walk at its page's place, its result table
// is the one the stored auto tests copy, and its step button joins the
// auto-test step page. A function's page id agrees with the instrument's
// row and the class catalogue, which carry the same number.
#include "shell/measurement_functions.h"
#include "shell/page_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/registration.h"
#include "autotest/select_step.h"
#include "instrument/function_rows.h"
#include "measure/insulation/riso_function.h"
#include "platform/core/text.h"
#include "store/auto_test_save.h"

namespace {

std::vector<int> TableIds() {
  std::vector<int> ids;
  for (const PageTexts& p : PageTextTable()) ids.push_back(PageSlot(p.pageId));
  return ids;
}

class MeasurementFunctionsTest : public testing::Test {
 protected:
  // The program's own functions, registered first as at start-up, and again
  // afterwards whatever a test registered in their place.
  void SetUp() override { RegisterMeasurementFunctions(); }
  void TearDown() override { RegisterMeasurementFunctions(); }
};

TEST_F(MeasurementFunctionsTest, ARegistrationFillsEveryTableAndASecondOneReplacesIt) {
  RegisterMeasurementFunction({
      .pageId = kRisoPage,
      .pageClass = u"First",
      .resultTable = "FIRSTResults",
      .pageTexts = {{u"Header1", 3, TextSetter::L}},
      .stepButton = u"FirstButton",
      .stepCaption = u"FIRST",
  });
  RegisterMeasurementFunction({
      .pageId = kRisoPage,
      .pageClass = u"Second",
      .resultTable = "SECONDResults",
      .pageTexts = {{u"Header1", 3, TextSetter::L}, {u"Mode", 47, TextSetter::RT}},
      .stepButton = u"SecondButton",
      .stepCaption = u"SECOND",
  });

  const std::vector<int> ids = TableIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 3), 1);
  const PageTexts* texts = FindPageTexts(kRisoPage);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(std::u16string(texts->pageClass), u"Second");
  ASSERT_EQ(texts->rows.size(), 2u);
  EXPECT_EQ(texts->rows[1].textId, 47);

  EXPECT_STREQ(store::ResultTableOfType(3), "SECONDResults");

  int buttons = 0;
  for (const AUTOSelectStep::FunctionButton& b : AUTOSelectStep::FunctionButtons()) {
    if (b.type != kRisoPage) continue;
    ++buttons;
    EXPECT_EQ(std::u16string(b.button), u"SecondButton");
    EXPECT_EQ(std::u16string(b.caption), u"SECOND");
  }
  EXPECT_EQ(buttons, 1);
  // The replacement keeps the function's place among the step buttons.
  EXPECT_EQ(AUTOSelectStep::FunctionButtons()[2].type, kRisoPage);
}

// The program's functions take their places in the walk the language
// switch follows, which interleaves them with the shell's own pages.
TEST_F(MeasurementFunctionsTest, TheProgramsFunctionsSitInTheLanguageWalk) {
  std::vector<int> order;
  for (PageId id : LanguageOrder()) order.push_back(PageSlot(id));
  EXPECT_EQ(TableIds(), order);
  EXPECT_STREQ(store::ResultTableOfType(50), "VISUAL_INSPResults");
  EXPECT_STREQ(store::ResultTableOfType(12), "PHASEROTResults");
  EXPECT_EQ(store::ResultTableOfType(49), nullptr);

  std::vector<int> types;
  for (const AUTOSelectStep::FunctionButton& b : AUTOSelectStep::FunctionButtons()) types.push_back(PageSlot(b.type));
  EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50}));
}

// The instrument's function rows and the class catalogue number the
// functions on their own: a row or a catalogue entry that drifted from the
// registered function would send the board's lines, or the page table's
// slot, to another function's page.
TEST_F(MeasurementFunctionsTest, EveryFunctionsPageIdIsItsInstrumentRowAndItsCataloguePage) {
  for (const MeasurementFunction& f : MeasurementFunctions()) {
    SCOPED_TRACE(platform::WideToUtf8(f.pageClass));
    EXPECT_EQ(instrument::FunctionRowFor(PageSlot(f.pageId)).function, PageSlot(f.pageId))
        << "no instrument row of its page id";
    const ControlInfo* info = FindControlInfo(f.pageClass);
    ASSERT_NE(info, nullptr) << "its page class is not in the catalogue";
    EXPECT_EQ(info->pageId, f.pageId);
  }
  for (const instrument::FunctionRow& row : instrument::FunctionRows()) {
    EXPECT_NE(FindMeasurementFunction(PageAtSlot(row.function)), nullptr)
        << "the row of " << row.function << " has no function";
  }
}

}  // namespace

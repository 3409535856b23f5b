#include "instrument/function_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "instrument/run_control.h"

namespace instrument {
namespace {

// The board's codes of each function as the board documents them: the read
// request PollBoard writes, the code the page takes for a missing answer and
// the code that confirms a stop (-1: the function has none).
struct KnownCodes {
  int function;
  std::string_view pollFrame;
  int endCode;
  int stopAckCode;
};
constexpr KnownCodes kKnownCodes[] = {
    {1, ">01R000::245\r\n", 5, 80},
    {2, ">01R100::246\r\n", 105, 180},
    {3, ">01R400::249\r\n", -1, -1},
    {4, ">01R700::252\r\n", 701, 780},
    {5, ">01R800::253\r\n", -1, -1},
    {6, ">01R900::254\r\n", -1, -1},
    {7, ">01R600::251\r\n", -1, -1},
    {8, ">01R200::247\r\n", -1, -1},
    {9, ">01R500::250\r\n", -1, -1},
    {10, ">01R500::250\r\n", -1, -1},
    {11, ">01R900::254\r\n", -1, -1},
    {12, ">01R300::248\r\n", -1, -1},
    {50, "", -1, -1},
};

// A running state with the pages in their plain modes: no variant applies.
class PlainModes : public RunShell {
 public:
  int ZlineMode() override { return 5; }
  int LeakMode() override { return 15; }
};

TEST(FunctionRows, CarryEachFunctionsBoardCodes) {
  PlainModes shell;
  for (const KnownCodes& known : kKnownCodes) {
    SCOPED_TRACE("function " + std::to_string(known.function));
    const FunctionRow& row = FunctionRowFor(known.function);
    ASSERT_EQ(row.function, known.function) << "the function has no row";
    EXPECT_EQ(PollFrameOf(row, true, shell), known.pollFrame);
    EXPECT_EQ(row.endCode, known.endCode);
    EXPECT_EQ(row.stopAckCode, known.stopAckCode);
  }
}

TEST(FunctionRows, EveryRowIsAKnownFunctionOnce) {
  std::set<int> known;
  for (const KnownCodes& k : kKnownCodes) known.insert(k.function);
  std::set<int> seen;
  for (const FunctionRow& row : FunctionRows()) {
    EXPECT_TRUE(known.count(row.function)) << "function " << row.function << " has a row but no known codes here";
    EXPECT_TRUE(seen.insert(row.function).second) << "function " << row.function << " has two rows";
  }
  EXPECT_EQ(seen, known);
}

TEST(FunctionRows, PagesWithoutAFunctionGetTheEmptyRow) {
  for (int page : {0, 13, 37, 49, 51}) {
    const FunctionRow& row = FunctionRowFor(page);
    EXPECT_EQ(&row, &kNoFunctionRow) << "page " << page;
  }
  EXPECT_FALSE(kNoFunctionRow.startRoutine);
  EXPECT_FALSE(kNoFunctionRow.stopRoutine);
  EXPECT_TRUE(kNoFunctionRow.pollFrame.empty());
  EXPECT_EQ(kNoFunctionRow.endCode, -1);
  EXPECT_FALSE(kNoFunctionRow.takesResults);
  EXPECT_FALSE(kNoFunctionRow.takesIntermediates);
}

}  // namespace
}  // namespace instrument

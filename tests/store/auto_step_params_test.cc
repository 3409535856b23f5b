// The step rows of the auto tests on a real database: the binder's two
// statements and its reads, and the step row's own statements.
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "store/auto_step_row.h"
#include "store/database.h"
#include "tests/store/store_fixture.h"
#include "tests/support/comma_locale.h"

namespace {

using store::AutoStep;
using store::AutoStepFloatParam;
using store::AutoStepIntParam;

class AutoStepRowTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }

  static int NewStep(int type, int testId) {
    AutoStep step;
    EXPECT_TRUE(step.Insert(type, testId));
    return step.GetId();
  }

  static std::string Column(const char* column, int stepId) {
    return One(platform::Format("SELECT %s FROM AUTOStep WHERE ID = %d", column, stepId));
  }
};

TEST_F(AutoStepRowTest, IntegerParamWritesValueThenLabel) {
  const int id = NewStep(1, 3);
  AutoStepIntParam(u"Wire Current", "I_PARAM10_VALUE", "I_PARAM10_NAME", 1).Write(id);
  EXPECT_EQ(One(platform::Format("SELECT I_PARAM10_NAME, I_PARAM10_VALUE FROM AUTOStep WHERE ID = %d", id)),
            "Wire Current|1.0");
  EXPECT_EQ(AutoStepIntParam::Read(id, "I_PARAM10_VALUE"), 1);
  EXPECT_EQ(Column("I_PARAM9_VALUE", id), "NULL") << "no other slot is touched";
}

TEST_F(AutoStepRowTest, FloatParamKeepsSixDecimalsWhateverTheLocale) {
  struct Case {
    float value;
    const char* stored;  // printf('%.7f') of the column
    float readBack;
  };
  const Case cases[] = {
      {0.0000004f, "0.0000000", 0.0f},
      {1.2345678f, "1.2345680", 1.234568f},
      {6.5f, "6.5000000", 6.5f},
      {-0.5f, "-0.5000000", -0.5f},
      {2000.0f, "2000.0000000", 2000.0f},
  };
  for (bool comma : {false, true}) {
    std::optional<testing_support::CommaLocale> locale;
    if (comma) locale.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(comma ? "comma locale, " : "") + c.stored);
      const int id = NewStep(2, 1);
      AutoStepFloatParam(u"LIMIT", "F_PARAM1_VALUE", "F_PARAM1_NAME", c.value).Write(id);
      EXPECT_EQ(One(platform::Format("SELECT printf('%%.7f', F_PARAM1_VALUE), F_PARAM1_NAME FROM AUTOStep "
                                     "WHERE ID = %d",
                                     id)),
                std::string(c.stored) + "|LIMIT");
      EXPECT_FLOAT_EQ(AutoStepFloatParam::Read(id, "F_PARAM1_VALUE"), c.readBack);
    }
  }
}

TEST_F(AutoStepRowTest, AbsentValuesReadAsDefaults) {
  const int id = NewStep(1, 1);
  EXPECT_EQ(AutoStepIntParam::Read(id, "I_PARAM3_VALUE"), -999) << "NULL column";
  EXPECT_FLOAT_EQ(AutoStepFloatParam::Read(id, "F_PARAM3_VALUE"), -999.9f);
  EXPECT_EQ(AutoStepIntParam::Read(id + 50, "I_PARAM3_VALUE"), -999) << "no row";
  EXPECT_FLOAT_EQ(AutoStepFloatParam::Read(id + 50, "F_PARAM3_VALUE"), -999.9f);
  // The float default read as an integer is cut towards zero.
  EXPECT_EQ(static_cast<int>(AutoStepFloatParam::Read(id, "I_PARAM3_VALUE")), -999);
}

TEST_F(AutoStepRowTest, IntegerReadOfAFloatCutsTowardsZero) {
  const int id = NewStep(9, 1);
  for (auto [value, expected] : std::vector<std::pair<float, int>>{{6.5f, 6}, {16.0f, 16}, {-2.7f, -2}}) {
    AutoStepFloatParam(u"I NOMINAL", "F_PARAM2_VALUE", "F_PARAM2_NAME", value).Write(id);
    EXPECT_EQ(AutoStepIntParam::Read(id, "F_PARAM2_VALUE"), expected) << value;
  }
}

TEST_F(AutoStepRowTest, LabelIsBound) {
  // Labels are the writers' constants; a quote in one still cannot change
  // the statement.
  const int id = NewStep(1, 1);
  AutoStepIntParam(u"it's", "I_PARAM1_VALUE", "I_PARAM1_NAME", 4).Write(id);
  EXPECT_EQ(Column("I_PARAM1_NAME", id), "it's");
}

TEST_F(AutoStepRowTest, InsertCreatesABareRow) {
  AutoStep step;
  ASSERT_TRUE(step.Insert(49, 7));
  EXPECT_EQ(step.GetType(), 49);
  EXPECT_EQ(step.GetAutoTestId(), 7);
  EXPECT_EQ(step.GetPriority(), -999);
  EXPECT_EQ(AutoStep::PriorityForType(50), -999);
  EXPECT_EQ(One(platform::Format("SELECT TYPE, AUTO_TEST_ID, PRIORITY, LAST_EDIT, F_PARAM1_NAME, "
                                 "F_PARAM1_VALUE, I_PARAM1_VALUE FROM AUTOStep WHERE ID = %d",
                                 step.GetId())),
            "49|7|-999|NULL|NULL|NULL|NULL");
}

TEST_F(AutoStepRowTest, InsertThatCreatesNoRowTakesNoId) {
  NewStep(1, 1);
  ExecNarrowSql("CREATE TRIGGER refuse_steps BEFORE INSERT ON AUTOStep BEGIN SELECT RAISE(IGNORE); END");
  AutoStep step;
  EXPECT_FALSE(step.Insert(1, 2));
  EXPECT_EQ(step.GetId(), -1);
}

TEST_F(AutoStepRowTest, MarkLastEditedTouchesOnlyItsOwnTest) {
  // Step 12 of test 3 becomes the marked step of test 3; the marks of test 4
  // stay as they are.
  ExecNarrowSql(
      "INSERT INTO AUTOStep (ID, AUTO_TEST_ID, LAST_EDIT) VALUES (10,3,1),(11,3,0),(12,3,0),(20,4,1),(21,4,1)");
  AutoStep step;
  step.Bind(12, 3);
  step.MarkLastEdited();
  EXPECT_EQ(Rows("SELECT ID, LAST_EDIT FROM AUTOStep WHERE ID > 0 ORDER BY ID"),
            (std::vector<std::string>{"10|0", "11|0", "12|1", "20|1", "21|1"}));

  step.MoveToTest(4);
  EXPECT_EQ(step.GetAutoTestId(), 4);
  EXPECT_EQ(Rows("SELECT ID, AUTO_TEST_ID, LAST_EDIT FROM AUTOStep WHERE ID > 0 ORDER BY ID"),
            (std::vector<std::string>{"10|3|0", "11|3|0", "12|4|1", "20|4|0", "21|4|0"}));
}

}  // namespace

// The step rows of the auto tests on a real database: the binder's two
// statements and its reads, the step row's own statements, and every
// writer row and reader of each function, from a parameter struct.
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "measure/continuity/rpe2wire_step_params.h"
#include "measure/continuity/rpe4wire_step_params.h"
#include "measure/earth/ra_step_params.h"
#include "measure/insulation/hv_step_params.h"
#include "measure/insulation/riso_step_params.h"
#include "measure/loop/zline_step_params.h"
#include "measure/power/power_step_params.h"
#include "measure/rcd/rcd_step_params.h"
#include "measure/supply/clamp_step_params.h"
#include "measure/supply/leak_step_params.h"
#include "measure/supply/phase_step_params.h"
#include "measure/supply/ures_step_params.h"
#include "measure/visual/visual_step_params.h"
#include "platform/core/text.h"
#include "store/auto_step_params.h"
#include "store/auto_step_row.h"
#include "store/database.h"
#include "tests/store/store_fixture.h"
#include "tests/support/comma_locale.h"

namespace {

using store::AutoStep;
using store::AutoStepFloatParam;
using store::AutoStepIntParam;

// Gives the row tests a started database before the test body runs, plus two shortcuts. The base
// SetUp comes first, then StartDatabase, and only after both can NewStep insert rows or Column
// query them.
class AutoStepRowTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }

  // The argument order is type, then test. The insert is checked with EXPECT, so a failure is
  // reported but the caller goes on with whatever id the step holds, which is -1 when no row was
  // created.
  static int NewStep(int type, int testId) {
    AutoStep step;
    EXPECT_TRUE(step.Insert(type, testId));
    return step.GetId();
  }

  // The column name is formatted into the SQL text because an identifier cannot be bound as a
  // parameter. A NULL comes back as the text "NULL", which the tests compare against.
  static std::string Column(const char* column, int stepId) {
    return One(platform::Format("SELECT %s FROM AUTOStep WHERE ID = %d", column, stepId));
  }
};

TEST_F(AutoStepRowTest, IntegerParamWritesValueThenLabel) {
  const int id = NewStep(1, 3);
  AutoStepIntParam(u"Wire Current", "I_PARAM10_VALUE", "I_PARAM10_NAME", 1).Write(id);
  // The label is selected before the value, so the row reads "Wire Current|1.0". The integer 1
  // comes back from the column as the real number 1.0, which is why integer slots show a decimal
  // in the expectations below.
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
  // Values are rounded to six decimals on their way into the row, and the column is printed with
  // seven to show it: 1.2345678 is stored as 1.234568 and prints as 1.2345680. 0.0000004 is below
  // half of the sixth decimal and becomes 0.
  const Case cases[] = {
      {0.0000004f, "0.0000000", 0.0f},
      {1.2345678f, "1.2345680", 1.234568f},
      {6.5f, "6.5000000", 6.5f},
      {-0.5f, "-0.5000000", -0.5f},
      {2000.0f, "2000.0000000", 2000.0f},
  };
  for (bool comma : {false, true}) {
    // The optional keeps the locale object alive for the whole pass of the outer loop, so the
    // insert, the write and the read back run while it exists. It is destroyed before the next
    // pass starts.
    std::optional<testing_support::CommaLocale> locale;
    if (comma) locale.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(comma ? "comma locale, " : "") + c.stored);
      const int id = NewStep(2, 1);
      AutoStepFloatParam(u"LIMIT", "F_PARAM1_VALUE", "F_PARAM1_NAME", c.value).Write(id);
      // The percent sign is doubled because platform::Format consumes one level of it; SQLite then
      // sees printf('%.7f'). SQLite's own printf writes a decimal point in any locale, so the
      // expected text is the same for both passes.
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
  // An id 50 past the row just inserted matches nothing. A missing row and a NULL column give the
  // same default, so a caller cannot tell the two apart from the value read.
  EXPECT_EQ(AutoStepIntParam::Read(id + 50, "I_PARAM3_VALUE"), -999) << "no row";
  EXPECT_FLOAT_EQ(AutoStepFloatParam::Read(id + 50, "F_PARAM3_VALUE"), -999.9f);
  // The float default read as an integer is cut towards zero.
  EXPECT_EQ(static_cast<int>(AutoStepFloatParam::Read(id, "I_PARAM3_VALUE")), -999);
}

TEST_F(AutoStepRowTest, IntegerReadOfAFloatCutsTowardsZero) {
  const int id = NewStep(9, 1);
  // The value is written by the float parameter and read by the integer one from the same column.
  // -2.7 is the telling case: cutting towards zero gives -2, while rounding down or to nearest
  // would give -3. The same row is rewritten on each pass, so a write must replace the former
  // value.
  for (auto [value, expected] : std::vector<std::pair<float, int>>{{6.5f, 6}, {16.0f, 16}, {-2.7f, -2}}) {
    AutoStepFloatParam(u"I NOMINAL", "F_PARAM2_VALUE", "F_PARAM2_NAME", value).Write(id);
    EXPECT_EQ(AutoStepIntParam::Read(id, "F_PARAM2_VALUE"), expected) << value;
  }
}

TEST_F(AutoStepRowTest, LabelIsBound) {
  // Labels are the writers' constants; a quote in one still cannot change
  // the statement.
  const int id = NewStep(1, 1);
  // If the label were pasted into the SQL text, its quote would end the string literal early and
  // the statement would fail to parse.
  AutoStepIntParam(u"it's", "I_PARAM1_VALUE", "I_PARAM1_NAME", 4).Write(id);
  EXPECT_EQ(Column("I_PARAM1_NAME", id), "it's");
}

// Insert without a parameter set fills in the type, the test and a priority of -999. The labels,
// the values and LAST_EDIT stay NULL, so a bare insert does not mark the step as last edited.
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

// The set is written only when its own type equals the type of the row. Type 12 matches
// PhaseRotStepParams, so the slots are filled and the step is marked as last edited. With type 49
// the insert still succeeds, but the set is dropped and the slots stay NULL.
TEST_F(AutoStepRowTest, InsertWritesOnlyTheTypesOwnParameters) {
  AutoStep own;
  ASSERT_TRUE(own.Insert(12, 7, AutoStepParams(PhaseRotStepParams{1})));
  EXPECT_EQ(One(platform::Format("SELECT I_PARAM1_NAME, I_PARAM1_VALUE, LAST_EDIT FROM AUTOStep WHERE ID = %d",
                                 own.GetId())),
            "ROTATION|1.0|1");
  AutoStep other;
  ASSERT_TRUE(other.Insert(49, 7, AutoStepParams(PhaseRotStepParams{1})));
  EXPECT_EQ(One(platform::Format("SELECT TYPE, I_PARAM1_NAME, I_PARAM1_VALUE FROM AUTOStep WHERE ID = %d",
                                 other.GetId())),
            "49|NULL|NULL");
}

TEST_F(AutoStepRowTest, InsertThatCreatesNoRowTakesNoId) {
  // An earlier row has to exist here. After an insert that adds nothing, SQLite's last row id
  // still names the former row, and parameters written under that id would land in the wrong step.
  // The count at the end shows that they did not.
  NewStep(1, 1);
  // RAISE(IGNORE) abandons the insert without reporting an error, so the statement itself
  // succeeds. Insert therefore has to notice the missing row in some other way than by an SQL
  // error.
  ExecNarrowSql("CREATE TRIGGER refuse_steps BEFORE INSERT ON AUTOStep BEGIN SELECT RAISE(IGNORE); END");
  AutoStep step;
  EXPECT_FALSE(step.Insert(12, 2, AutoStepParams(PhaseRotStepParams{1})));
  EXPECT_EQ(step.GetId(), -1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOStep WHERE I_PARAM1_VALUE IS NOT NULL"), "0");
}

TEST_F(AutoStepRowTest, MarkLastEditedTouchesOnlyItsOwnTest) {
  // Step 12 of test 3 becomes the marked step of test 3; the marks of test 4
  // stay as they are.
  ExecNarrowSql(
      "INSERT INTO AUTOStep (ID, AUTO_TEST_ID, LAST_EDIT) VALUES (10,3,1),(11,3,0),(12,3,0),(20,4,1),(21,4,1)");
  AutoStep step;
  // Bind points the object at a row that already exists, giving step id and then test id; nothing
  // is inserted.
  step.Bind(12, 3);
  step.MarkLastEdited();
  // Marking step 12 clears the mark of step 10 in the same test. Test 4 starts with two marked
  // steps on purpose: both must survive, so a statement that forgot the test condition would show
  // up at once.
  EXPECT_EQ(Rows("SELECT ID, LAST_EDIT FROM AUTOStep WHERE ID > 0 ORDER BY ID"),
            (std::vector<std::string>{"10|0", "11|0", "12|1", "20|1", "21|1"}));

  // Moving also marks the step within its new test: 12 keeps its mark, while 20 and 21 lose
  // theirs. Test 3 gets no replacement and is left without a marked step.
  step.MoveToTest(4);
  EXPECT_EQ(step.GetAutoTestId(), 4);
  EXPECT_EQ(Rows("SELECT ID, AUTO_TEST_ID, LAST_EDIT FROM AUTOStep WHERE ID > 0 ORDER BY ID"),
            (std::vector<std::string>{"10|3|0", "11|3|0", "12|4|1", "20|4|0", "21|4|0"}));
}


// --- Writers and readers ----------------------------------------------------------

// Every slot a step row holds, "F1 LIMIT=0.3", F slots before I slots; empty
// slots left out.
std::string SlotDump(int stepId) {
  std::string out;
  for (const char* kind : {"F", "I"}) {
    for (int n = 1; n <= 10; ++n) {
      const std::string row = StoreTest::One(platform::Format(
          "SELECT %s_PARAM%d_NAME, %s_PARAM%d_VALUE FROM AUTOStep WHERE ID = %d", kind, n, kind, n, stepId));
      // A slot is skipped only when label and value are both NULL. A slot with a label alone is
      // still shown, as in "F1 Pump's lid=NULL" for the visual inspection.
      if (row == "NULL|NULL") continue;
      // The row is split at the first bar, so the dump is only right for labels that contain no
      // bar themselves.
      const auto bar = row.find('|');
      if (!out.empty()) out += "; ";
      out += platform::Format("%s%d %s=%s", kind, n, row.substr(0, bar).c_str(), row.substr(bar + 1).c_str());
    }
  }
  return out;
}

class AutoStepParamsTest : public AutoStepRowTest {
 protected:
  // A fresh step of test 3 written from the struct.
  template <class P>
  int Written(const P& params) {
    // The row type is taken from the struct itself, so a test cannot pair a set with a row of
    // another type by mistake.
    const int id = NewStep(AutoStepParamsType(AutoStepParams(params)), 3);
    store::WriteAutoStepParams(id, 3, AutoStepParams(params));
    return id;
  }
  template <class P>
  static P ReadBack(int id, P preset = P{}) {
    // The preset goes into the holder before the read. Members that the reader skips therefore
    // come back with the preset's values, which lets a test tell "not read" from "read as absent".
    AutoStepParams params(preset);
    store::ReadAutoStepParams(id, params);
    return params.Get<P>();
  }
};

TEST_F(AutoStepParamsTest, Rpe2WireRows) {
  struct Case {
    const char* what;
    Rpe2WireStepParams params;
    const char* stored;
  };
  // Nearly all members are filled whatever the limit type, so a slot missing from a dump was left
  // out by the writer and not merely unset in the struct.
  auto make = [](int current, int mode, int limitType) {
    Rpe2WireStepParams p;
    p.testCurrent = current;
    p.mode = mode;
    p.testTime = 30;
    p.timerPreset = 2;
    p.limitType = limitType;
    p.limit = 0.3f;
    p.limitPreset = 1;
    p.fuseType = 4;
    p.ratedCurrent = 16.0f;
    p.ratedPreset = 3;
    p.section = 2.5f;
    p.sectionPreset = 1;
    p.length = 10.0f;
    p.lengthPreset = 2;
    p.material = 1;
    return p;
  };
  Rpe2WireStepParams badFuse = make(0, 0, 0);
  badFuse.fuseType = 9;
  // Several slots change meaning with the limit type. F1 is the limit for types 0 and 2 but the
  // length for type 1, and I5 is the limit preset or the material. F3 holds the timer preset in
  // timed mode unless type 0 puts the fuse type there. With fuse type 9 the rated current and its
  // preset, F4 and I6, are left out.
  const Case cases[] = {
      {"manual, standard limit", make(1, 0, 2),
       "F1 LIMIT=0.3; I1 MODE=0.0; I5 LIMIT BUTTON=1.0; I9 LimitMode=2.0; I10 Wire Current=1.0"},
      {"timed, standard limit", make(0, 1, 2),
       "F1 LIMIT=0.3; F3 TIMER buttn_=2.0; I1 MODE=1.0; I2 TIMER VALUE=30.0; I5 LIMIT BUTTON=1.0; "
       "I9 LimitMode=2.0; I10 Wire Current=0.0"},
      {"manual, SET L", make(0, 0, 1),
       "F1 LENGHT=10.0; F2 SECTION=2.5; I1 MODE=0.0; I5 MATERIAL=1.0; I7 SECTION BUTTON=1.0; "
       "I8 LENGHT BUTT=2.0; I9 LimitMode=1.0; I10 Wire Current=0.0"},
      {"timed, SET Z: the fuse type takes F3", make(1, 1, 0),
       "F1 LIMIT=0.3; F2 SECTION=2.5; F3 FUSE TYPE=4.0; F4 I NOMINAL=16.0; I1 MODE=1.0; "
       "I2 TIMER VALUE=30.0; I5 LIMIT BUTTON=1.0; I6 I NOMINAL BUTTON=3.0; I7 SECTION BUTTON=1.0; "
       "I9 LimitMode=0.0; I10 Wire Current=1.0"},
      {"SET Z with a fuse type outside the table", badFuse,
       "F1 LIMIT=0.3; F2 SECTION=2.5; F3 FUSE TYPE=9.0; I1 MODE=0.0; I5 LIMIT BUTTON=1.0; "
       "I7 SECTION BUTTON=1.0; I9 LimitMode=0.0; I10 Wire Current=0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SlotDump(Written(c.params)), c.stored);
  }
}

TEST_F(AutoStepParamsTest, Rpe2WireTimedSetZReadsTheFuseTypeAsTimerPreset) {
  Rpe2WireStepParams p;
  p.testCurrent = 1;
  p.mode = 1;
  p.testTime = 30;
  p.timerPreset = 2;
  p.limitType = 0;
  p.limit = 1.5f;
  p.limitPreset = 1;
  p.fuseType = 4;
  p.ratedCurrent = 16.0f;
  p.ratedPreset = 3;
  p.section = 2.5f;
  p.sectionPreset = 0;
  // The timer preset does not survive this round trip: 2 goes in and 4 comes out, since one slot
  // serves both members and the fuse type wins. Code that reads a timed step with limit type 0
  // must not rely on timerPreset.
  const auto r = ReadBack<Rpe2WireStepParams>(Written(p));
  EXPECT_EQ(r.testCurrent, 1);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.testTime, 30);
  EXPECT_EQ(r.timerPreset, 4) << "F3 holds the fuse type";
  EXPECT_EQ(r.limitType, 0);
  EXPECT_FLOAT_EQ(r.limit, 1.5f);
  EXPECT_EQ(r.limitPreset, 1);
  EXPECT_EQ(r.fuseType, 4);
  EXPECT_FLOAT_EQ(r.ratedCurrent, 16.0f);
  EXPECT_EQ(r.ratedPreset, 3);
  EXPECT_FLOAT_EQ(r.section, 2.5f);
  EXPECT_EQ(r.sectionPreset, 0);
  EXPECT_EQ(r.length, kAbsentStepFloat) << "SET L members stay as the caller set them";
  EXPECT_EQ(r.material, kAbsentStepInt);
}

TEST_F(AutoStepParamsTest, Rpe2WireStaleSlotsOfAnotherLimitTypeAreNotRead) {
  // SET L, then the same step edited to the standard limit: F1 and I5 are
  // overwritten, the old cross-section and length preset stay in the row.
  Rpe2WireStepParams p;
  p.testCurrent = 0;
  p.mode = 0;
  p.limitType = 1;
  p.length = 10.0f;
  p.lengthPreset = 2;
  p.section = 1.5f;
  p.sectionPreset = 3;
  p.material = 1;
  const int id = Written(p);
  p.limitType = 2;
  p.limit = 0.3f;
  p.limitPreset = 0;
  store::WriteAutoStepParams(id, 3, AutoStepParams(p));
  // Writing does not clear the slots that the new limit type leaves unused. F2, I7 and I8 still
  // hold 1.5, 3 and 2 from the first write, so a reader has to look at the limit type before it
  // trusts a slot.
  EXPECT_EQ(SlotDump(id),
            "F1 LIMIT=0.3; F2 SECTION=1.5; I1 MODE=0.0; I5 LIMIT BUTTON=0.0; I7 SECTION BUTTON=3.0; "
            "I8 LENGHT BUTT=2.0; I9 LimitMode=2.0; I10 Wire Current=0.0");

  // The sevens differ from the stale values 1.5, 3 and 2 left in the row and from the 0 now in I5.
  // A 7 coming back thus proves that the reader left the member alone.
  Rpe2WireStepParams preset;
  preset.section = 7.0f;
  preset.sectionPreset = 7;
  preset.lengthPreset = 7;
  preset.material = 7;
  const auto r = ReadBack(id, preset);
  EXPECT_EQ(r.limitType, 2);
  EXPECT_FLOAT_EQ(r.limit, 0.3f);
  EXPECT_EQ(r.limitPreset, 0);
  EXPECT_FLOAT_EQ(r.section, 7.0f);
  EXPECT_EQ(r.sectionPreset, 7);
  EXPECT_EQ(r.lengthPreset, 7);
  EXPECT_EQ(r.material, 7);
}

TEST_F(AutoStepParamsTest, AbsentStepReadsDefaultsOnlyForUnconditionalOutputs) {
  Rpe2WireStepParams preset;
  preset.testTime = 11;
  preset.limit = 2.0f;
  preset.section = 3.0f;
  // The first id is a row with empty slots, the second has no row. In both cases mode and limit
  // type read as -999, which selects neither the timed branch nor one of the limit types, so
  // testTime, limit and section keep their presets.
  for (int id : {NewStep(1, 3), 12345}) {
    SCOPED_TRACE(id);
    const auto r = ReadBack(id, preset);
    EXPECT_EQ(r.testCurrent, -999);
    EXPECT_EQ(r.mode, -999);
    EXPECT_EQ(r.limitType, -999);
    EXPECT_EQ(r.testTime, 11);
    EXPECT_FLOAT_EQ(r.limit, 2.0f);
    EXPECT_FLOAT_EQ(r.section, 3.0f);

    // The insulation reader has no such branches for these members: they are read regardless and
    // take the absent defaults. The preset shows -999 because the float default -999.9 is cut
    // towards zero.
    const auto riso = ReadBack<RisoStepParams>(id);
    EXPECT_EQ(riso.mode, -999);
    EXPECT_FLOAT_EQ(riso.limit, -999.9f);
    EXPECT_EQ(riso.limitPreset, -999) << "an integer slot read through the float variant";
  }
}

TEST_F(AutoStepParamsTest, Rpe4WireRows) {
  auto make = [](int mode, int limitType) {
    Rpe4WireStepParams p;
    p.mode = mode;
    p.testTime = 20;
    p.timerPreset = 1;
    p.limitType = limitType;
    p.limit = 0.2f;
    p.limitPreset = 2;
    p.fuseType = 5;
    p.ratedCurrent = 25.0f;
    p.ratedPreset = 1;
    p.section = 4.0f;
    p.sectionPreset = 2;
    p.length = 3.0f;
    p.lengthPreset = 0;
    p.material = 0;
    return p;
  };
  struct Case {
    const char* what;
    Rpe4WireStepParams params;
    const char* stored;
  };
  // This layout differs from the two-wire one: the timer preset is in I3, the limit type in I4 and
  // the fuse type in I5. The fuse type so no longer displaces the timer preset, but I5 now carries
  // the limit preset, the material or the fuse type, depending on the limit type.
  const Case cases[] = {
      {"timed, standard limit", make(1, 2),
       "F1 LIMIT=0.2; I1 MODE=1.0; I2 TIMER VALUE=20.0; I3 TIMER Butt=1.0; I4 LimitMode=2.0; "
       "I5 LIMIT BUTTON=2.0"},
      {"manual, SET L", make(0, 1),
       "F1 LENGHT=3.0; F2 SECTION=4.0; I1 MODE=0.0; I4 LimitMode=1.0; I5 MATERIAL=0.0; "
       "I7 SECTION BUTTON=2.0; I8 LENGHT BUTT=0.0"},
      {"manual, SET Z: no limit preset", make(0, 0),
       "F1 LIMIT=0.2; F2 SECTION=4.0; F4 I NOMINAL=25.0; I1 MODE=0.0; I4 LimitMode=0.0; "
       "I5 FUSE TYPE=5.0; I6 I NOMINAL BUTTON=1.0; I7 SECTION BUTTON=2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SlotDump(Written(c.params)), c.stored);
  }
  // SET Z hands its fuse type out as the limit preset too.
  for (int fuse = 0; fuse <= 6; ++fuse) {
    // The struct goes in with limitPreset 2, which is not stored for this limit type. What returns
    // in limitPreset is the content of I5, so fuse type 5 gives a limitPreset of 5.
    Rpe4WireStepParams p = make(0, 0);
    p.fuseType = fuse;
    const auto r = ReadBack<Rpe4WireStepParams>(Written(p));
    EXPECT_EQ(r.fuseType, fuse);
    EXPECT_EQ(r.limitPreset, fuse);
    EXPECT_EQ(r.testTime, kAbsentStepInt) << "manual: no test time read";
  }
  const auto setL = ReadBack<Rpe4WireStepParams>(Written(make(1, 1)));
  EXPECT_EQ(setL.testTime, 20);
  EXPECT_EQ(setL.timerPreset, 1);
  EXPECT_FLOAT_EQ(setL.length, 3.0f);
  EXPECT_EQ(setL.material, 0);
  EXPECT_EQ(setL.limitPreset, kAbsentStepInt);
  EXPECT_EQ(setL.fuseType, kAbsentStepInt);
}

TEST_F(AutoStepParamsTest, FixedRowTypes) {
  // These sets are filled by position, so the order of the members in each struct matters.
  // Swapping two integer members would still compile and would put the numbers into the wrong
  // slots.
  RisoStepParams riso{2, 60, 3, 2, 1.0f, 1};
  HvFlashStepParams hv{1, 1500.0f, 2, 10.0f, 3, 1, 5, 0};
  PowerStepParams power{1, 30, 1, 2000.0f, 2, 3};
  UresStepParams ures{1, 0, 1};
  RcdStepParams rcd{3, 2, 4, 1, 300.0f, 0};
  PhaseRotStepParams rot{1};
  struct Case {
    const char* what;
    AutoStepParams params;
    const char* stored;
  };
  // The labels are not unique within a row. For HV flash F1 and F2 are both "U test", yet F1 is
  // the test voltage 1500 and F2 the trip limit 10; I2 and I3 are their presets. Slots must
  // therefore be found by column, not by label.
  const Case cases[] = {
      {"insulation", riso,
       "F1 LIMIT=1.0; I1 MODE=2.0; I2 TIMER VALUE=60.0; I3 TIMER BUTTON=3.0; I4 U Test=2.0; I5 LIMIT BUTT=1.0"},
      {"HV flash", hv,
       "F1 U test=1500.0; F2 U test=10.0; I1 MODE=1.0; I2 U test BUTT=2.0; I3 U test BUTT=3.0; "
       "I4 TIMER VALUE=5.0; I5 SEL TIMER BUTT=0.0; I6 I CHAR=1.0"},
      {"power", power,
       "F1 LIM=2000.0; I1 MODE=1.0; I2 TIMER VALUE=30.0; I3 POLARITETA=1.0; I4 SEL LIM BUTT=2.0; "
       "I5 SEL TIMER BUTT=3.0"},
      {"residual voltage", ures, "I1 MODE=1.0; I2 CONNECTION=0.0; I3 limit t=1.0"},
      {"RCD", rcd,
       "F1 LIMITA=300.0; I1 TYPE=3.0; I2 I del N=2.0; I3 MEASUREMENT=4.0; I4 POLARITY=1.0; I5 SEL LIM BUTT=0.0"},
      {"phase rotation", rot, "I1 ROTATION=1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = NewStep(AutoStepParamsType(c.params), 3);
    store::WriteAutoStepParams(id, 3, c.params);
    EXPECT_EQ(SlotDump(id), c.stored);
  }
  // The readers give back what the writers stored.
  const auto rr = ReadBack<RisoStepParams>(Written(riso));
  // The tuple comparison covers the integer members in one go. The float member is checked
  // separately because it needs a comparison with tolerance.
  EXPECT_EQ(std::tie(rr.mode, rr.testTime, rr.timerPreset, rr.testVoltage, rr.limitPreset),
            std::make_tuple(2, 60, 3, 2, 1));
  EXPECT_FLOAT_EQ(rr.limit, 1.0f);
  const auto rh = ReadBack<HvFlashStepParams>(Written(hv));
  EXPECT_EQ(std::tie(rh.mode, rh.testVoltagePreset, rh.tripLimitPreset, rh.currentShown, rh.testTime,
                     rh.timerPreset),
            std::make_tuple(1, 2, 3, 1, 5, 0));
  EXPECT_FLOAT_EQ(rh.testVoltage, 1500.0f);
  EXPECT_FLOAT_EQ(rh.tripLimit, 10.0f);
  const auto rp = ReadBack<PowerStepParams>(Written(power));
  EXPECT_EQ(std::tie(rp.mode, rp.timeSeconds, rp.polarity, rp.limitPreset, rp.timePreset),
            std::make_tuple(1, 30, 1, 2, 3));
  EXPECT_FLOAT_EQ(rp.limit, 2000.0f);
  const auto ru = ReadBack<UresStepParams>(Written(ures));
  EXPECT_EQ(std::tie(ru.mode, ru.connection, ru.timeLimit), std::make_tuple(1, 0, 1));
  const auto rc = ReadBack<RcdStepParams>(Written(rcd));
  EXPECT_EQ(std::tie(rc.type, rc.nominalCurrent, rc.measurement, rc.polarity, rc.limitPreset),
            std::make_tuple(3, 2, 4, 1, 0));
  EXPECT_FLOAT_EQ(rc.limit, 300.0f);
  EXPECT_EQ(ReadBack<PhaseRotStepParams>(Written(rot)).rotation, 1);
}

TEST_F(AutoStepParamsTest, SelectionRows) {
  auto clamp = [](int range) { return ClampStepParams{range, 5.0f, 2}; };
  auto ra = [](int selection) { return RaStepParams{selection, 50.0f, 1}; };
  auto leak = [](int mode, int selection) { return LeakStepParams{mode, selection, 3.5f, 2}; };
  struct Case {
    const char* what;
    AutoStepParams params;
    const char* stored;
  };
  // The selection decides whether a limit is stored. Clamp range 3, earth selection 7 and leakage
  // range 4 in mode 15 are outside their tables: the selection itself is written, but the limit
  // and its preset are left out. For leakage the mode also picks the label of I2, "L POS" for 16
  // and "RANGE" for 15.
  const Case cases[] = {
      {"clamp, middle range", clamp(1), "F1 LIMITA=5.0; I1 RANGE=1.0; I4 SEL LIM BUTT=2.0"},
      {"clamp, range outside the table", clamp(3), "I1 RANGE=3.0"},
      {"earth resistance, selection 6", ra(6), "F1 LIMITA=50.0; I1 I del N=6.0; I2 LIMITA butt=1.0"},
      {"earth resistance, selection outside the table", ra(7), "I1 I del N=7.0"},
      {"leakage socket: the control's own limit", leak(16, 1),
       "F1 LIMITA=3.5; I1 MODEs=16.0; I2 L POS=1.0; I4 SEL LIM BUTT=2.0"},
      {"leakage clamp, high range", leak(15, 2), "F1 LIMITA=3.5; I1 MODEs=15.0; I2 RANGE=2.0; I4 SEL LIM BUTT=2.0"},
      {"leakage clamp, range outside the table", leak(15, 4), "I1 MODEs=15.0; I2 RANGE=4.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = NewStep(AutoStepParamsType(c.params), 3);
    store::WriteAutoStepParams(id, 3, c.params);
    EXPECT_EQ(SlotDump(id), c.stored);
  }
  const auto rl = ReadBack<LeakStepParams>(Written(leak(16, 1)));
  EXPECT_EQ(std::tie(rl.mode, rl.selection, rl.limitPreset), std::make_tuple(16, 1, 2));
  EXPECT_FLOAT_EQ(rl.limit, 3.5f);
  const auto rc = ReadBack<ClampStepParams>(Written(clamp(2)));
  EXPECT_EQ(std::tie(rc.range, rc.limitPreset), std::make_tuple(2, 2));
  EXPECT_FLOAT_EQ(rc.limit, 5.0f);
  const auto ra6 = ReadBack<RaStepParams>(Written(ra(6)));
  EXPECT_EQ(std::tie(ra6.nominalCurrent, ra6.limitPreset), std::make_tuple(6, 1));
  EXPECT_FLOAT_EQ(ra6.limit, 50.0f);
}

TEST_F(AutoStepParamsTest, LoopRows) {
  auto make = [](int limitType) {
    LoopStepParams p;
    p.mode = 2;
    p.limitType = limitType;
    p.breakingCapacity = 6.0f;
    p.breakingPreset = 1;
    p.device = 1;
    p.nominalCurrent = 6.5f;
    p.nominalPreset = 2;
    p.material = 0;
    p.insulation = 1;
    p.section = 1.5f;
    p.sectionPreset = 3;
    p.conductorCount = 2.0f;
    p.conductorPreset = 1;
    p.disconnectionTime = 2.0f;
    return p;
  };
  // Device 8 has no entry in the table, so the rated current and its preset are left out, while
  // the device number and the disconnection time are still stored.
  LoopStepParams badDevice = make(3);
  badDevice.device = 8;
  struct Case {
    const char* what;
    LoopStepParams params;
    const char* stored;
  };
  // F4 holds the conductor count for limit type 2 but the disconnection time for types 3 and 4.
  // The labels of I7 and I8 mislead: "Conductor" carries the member material, here 0, and
  // "Material" carries insulation, here 1.
  const Case cases[] = {
      {"limit OFF", make(0), "I1 MODE=2.0; I2 LIMIT=0.0"},
      {"breaking capacity", make(1), "F1 I B=6.0; I1 MODE=2.0; I2 LIMIT=1.0; I5 I B BUTT=1.0"},
      {"I2t", make(2),
       "F2 I NOMINAL=6.5; F3 section=1.5; F4 NumberOfConductors=2.0; I1 MODE=2.0; I2 LIMIT=2.0; "
       "I3 PROTECTION TYPE=1.0; I6 I NOMINAL BUTT=2.0; I7 Conductor=0.0; I8 Material=1.0; "
       "I9 sectionButtonInt=3.0; I10 NumberOfConductorsButtonInt=1.0"},
      {"trip current", make(3),
       "F2 I NOMINAL=6.5; F4 T set=2.0; I1 MODE=2.0; I2 LIMIT=3.0; I3 PROTECTION TYPE=1.0; "
       "I6 I NOMINAL BUTT=2.0"},
      {"Ut", make(4),
       "F2 I NOMINAL=6.5; F4 T set=2.0; I1 MODE=2.0; I2 LIMIT=4.0; I3 PROTECTION TYPE=1.0; "
       "I6 I NOMINAL BUTT=2.0"},
      {"protection type outside the table", badDevice,
       "F4 T set=2.0; I1 MODE=2.0; I2 LIMIT=3.0; I3 PROTECTION TYPE=8.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SlotDump(Written(c.params)), c.stored);
  }

  // The rated current comes back as a whole number.
  const auto i2t = ReadBack<LoopStepParams>(Written(make(2)));
  // The row does hold 6.5, as the dump above shows; the fraction is lost on reading, where 6.5
  // becomes 6. A whole value such as 16 comes through unchanged.
  EXPECT_FLOAT_EQ(i2t.nominalCurrent, 6.0f);
  EXPECT_EQ(i2t.device, 1);
  EXPECT_EQ(i2t.nominalPreset, 2);
  EXPECT_EQ(std::tie(i2t.material, i2t.insulation, i2t.sectionPreset, i2t.conductorPreset),
            std::make_tuple(0, 1, 3, 1));
  EXPECT_FLOAT_EQ(i2t.section, 1.5f);
  EXPECT_FLOAT_EQ(i2t.conductorCount, 2.0f);
  // -1 is the value a fresh LoopStepParams starts with, unlike the -999 family elsewhere. F4 holds
  // 2.0 in this row, but as the conductor count, so it must not turn up here as a time.
  EXPECT_FLOAT_EQ(i2t.disconnectionTime, -1.0f) << "not read for I2t";
  EXPECT_FLOAT_EQ(i2t.breakingCapacity, -1.0f);
  LoopStepParams sixteen = make(2);
  sixteen.nominalCurrent = 16.0f;
  EXPECT_FLOAT_EQ(ReadBack<LoopStepParams>(Written(sixteen)).nominalCurrent, 16.0f);

  // Limit type 3 stores the tripping-time selection 2 as 2.000000.
  const int trip = Written(make(3));
  EXPECT_EQ(One(platform::Format("SELECT printf('%%f', F_PARAM4_VALUE) FROM AUTOStep WHERE ID = %d", trip)),
            "2.000000");
  const auto rt = ReadBack<LoopStepParams>(trip);
  EXPECT_FLOAT_EQ(rt.disconnectionTime, 2.0f);
  EXPECT_EQ(rt.material, -1) << "I2t members not read for limit type 3";
  EXPECT_FLOAT_EQ(rt.conductorCount, -1.0f);

  const auto off = ReadBack<LoopStepParams>(Written(make(0)));
  // With the limit off, neither writer nor reader touches the device: it went in as 1 and comes
  // back as the initial -1.
  EXPECT_EQ(std::tie(off.mode, off.limitType, off.device), std::make_tuple(2, 0, -1));
}

TEST_F(AutoStepParamsTest, VisualInspectionPartName) {
  VisualInspStepParams p;
  p.partName = u"Pump's lid";
  const int id = Written(p);
  // The part name is kept in the label column of F1, and the value column beside it stays NULL.
  EXPECT_EQ(SlotDump(id), "F1 Pump's lid=NULL");
  EXPECT_EQ(ReadBack<VisualInspStepParams>(id).partName, u"Pump's lid");

  p.partName = std::u16string(40, u'x');
  store::WriteAutoStepParams(id, 3, AutoStepParams(p));
  // A name comes back with at most 31 characters: of the 40 written, the last nine are lost.
  EXPECT_EQ(ReadBack<VisualInspStepParams>(id).partName, std::u16string(31, u'x'));

  VisualInspStepParams keep;
  keep.partName = u"caller";
  // A NULL name leaves the caller's text alone, as does a missing row. That differs from a stored
  // empty name, which replaces the text with an empty one.
  EXPECT_EQ(ReadBack(NewStep(50, 3), keep).partName, u"caller") << "NULL name";
  EXPECT_EQ(ReadBack(99999, keep).partName, u"caller") << "no row";
}

// The part name goes through a bound statement: quotes, percent signs and
// characters outside ASCII come back as written, an empty name as empty.
TEST_F(AutoStepParamsTest, VisualInspectionPartNamesRoundTrip) {
  const std::u16string names[] = {u"O'Brien's 100% \"lid\"", u"", std::u16string(30, u'z'),
                                  u"\u00D6lpumpe \u03A9", u"'); DROP TABLE AUTOStep; --"};
  for (const std::u16string& name : names) {
    VisualInspStepParams p;
    p.partName = name;
    const int id = Written(p);
    VisualInspStepParams back;
    // The text set beforehand matters for the empty name: an empty result then has to come from
    // the row and cannot be a leftover of a new struct.
    back.partName = u"caller";
    EXPECT_EQ(ReadBack(id, back).partName, name);
  }
  // The last name contains a DROP TABLE statement. Finding the table still in the schema confirms
  // that the name was stored as data and not run.
  EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_master WHERE name = 'AUTOStep'"), "1");
}

TEST_F(AutoStepParamsTest, WritingMarksTheStepInItsOwnTestOnly) {
  ExecNarrowSql("INSERT INTO AUTOStep (ID, AUTO_TEST_ID, LAST_EDIT) VALUES (10,3,1),(11,3,0),(12,3,0),(20,4,1)");
  // WriteAutoStepParams marks the step besides filling its slots: 12 takes the mark from 10 within
  // test 3, and step 20 of test 4 keeps its own.
  store::WriteAutoStepParams(12, 3, AutoStepParams(PhaseRotStepParams{0}));
  EXPECT_EQ(Rows("SELECT ID, LAST_EDIT FROM AUTOStep WHERE ID > 0 ORDER BY ID"),
            (std::vector<std::string>{"10|0", "11|0", "12|1", "20|1"}));
}

// A function the store knows nothing of: its set goes through the holder to
// the row and back by its own codec.
struct OwnStepParams {
  // This constant is where the holder gets the type of the set: AutoStepParamsType returns 77 for
  // it. It has to equal the type passed to Insert, or the set would not be written.
  static constexpr int kStepType = 77;
  int value = kAbsentStepInt;
  // WriteSlots and ReadSlots must name the same slot, here I3. The label is written for the row
  // but plays no part in reading.
  void WriteSlots(int stepId) const { store::WriteStepSlot(stepId, store::StepSlot::I, 3, u"OWN", value); }
  void ReadSlots(int stepId) { value = store::ReadIntSlot(stepId, 3); }
};

TEST_F(AutoStepParamsTest, AnyFunctionsSetGoesThroughTheHolder) {
  AutoStep step;
  ASSERT_TRUE(step.Insert(77, 3, AutoStepParams(OwnStepParams{5})));
  EXPECT_EQ(SlotDump(step.GetId()), "I3 OWN=5.0");
  EXPECT_EQ(ReadBack<OwnStepParams>(step.GetId()).value, 5);

  // An empty holder is allowed throughout: its type is kNoType, Insert still creates the row, and
  // reading into it neither fails nor creates a set.
  AutoStepParams none;
  EXPECT_EQ(AutoStepParamsType(none), AutoStepParams::kNoType);
  AutoStep bare;
  ASSERT_TRUE(bare.Insert(77, 3, none));
  EXPECT_EQ(SlotDump(bare.GetId()), "") << "no set, nothing written";
  store::ReadAutoStepParams(bare.GetId(), none);
  EXPECT_EQ(none.Find<OwnStepParams>(), nullptr);
}

TEST(AutoStepParamsHolder, ACopyHoldsASetOfItsOwn) {
  AutoStepParams first(OwnStepParams{1});
  AutoStepParams copy(first);
  // The order of changes is what makes the test work. The copy is set to 2, first is assigned
  // while it still holds 1, and then first becomes 3. If storage were shared, a 3 would appear in
  // one of the others.
  copy.Get<OwnStepParams>().value = 2;
  AutoStepParams assigned;
  assigned = first;
  first.Get<OwnStepParams>().value = 3;
  EXPECT_EQ(copy.Get<OwnStepParams>().value, 2);
  EXPECT_EQ(assigned.Get<OwnStepParams>().value, 1);
  EXPECT_EQ(AutoStepParamsType(assigned), 77);
  EXPECT_EQ(first.Find<PhaseRotStepParams>(), nullptr) << "another function's set is not held";
  // The two accessors differ on a type that is not held: Find returns a null pointer to be
  // checked, while Get throws.
  EXPECT_THROW(first.Get<PhaseRotStepParams>(), std::bad_cast);
}

}  // namespace

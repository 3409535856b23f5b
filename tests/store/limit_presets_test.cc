#include "store/limit_presets.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/store/store_fixture.h"

namespace {

class PresetsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }

  static std::map<int, double> Read(PresetTable table, int menuId) {
    std::map<int, double> slots;
    ReadPresets(table, menuId, [&](int button, double value) { slots[button] = value; });
    return slots;
  }
};

TEST_F(PresetsTest, LimitSlotsAreAddedOnceThenUpdated) {
  constexpr int kMenu = 990001;
  StoreLimitPreset(kMenu, 2, 1.5f);
  StoreLimitPreset(kMenu, 2, 2.25f);
  StoreLimitPreset(kMenu, 0, 10.0f);
  EXPECT_EQ(Read(PresetTable::Limits, kMenu), (std::map<int, double>{{0, 10.0}, {2, 2.25}}));
  EXPECT_EQ(StoredPresetCount(PresetTable::Limits, kMenu), 2);
  EXPECT_EQ(Rows("SELECT LimitValue FROM StandardLimits WHERE MenuID = 990001 AND ButtonID = 2"),
            std::vector<std::string>{"2.25"});
  EXPECT_TRUE(Read(PresetTable::Timers, kMenu).empty()) << "a limit went into the timer table";
}

// A limit is stored as its six-decimal text, as the table has always held
// it, not as the float's nearest double.
TEST_F(PresetsTest, LimitValuesKeepTheirSixDecimalForm) {
  StoreLimitPreset(990004, 0, 1.1f);
  StoreLimitPreset(990004, 1, 0.1f);
  StoreLimitPreset(990004, 1, 2.3f);
  EXPECT_EQ(Rows("SELECT LimitValue, typeof(LimitValue) FROM StandardLimits WHERE MenuID = 990004 "
                 "ORDER BY ButtonID"),
            (std::vector<std::string>{"1.1|real", "2.3|real"}));
}

TEST_F(PresetsTest, TimerSlotsKeepWholeSeconds) {
  constexpr int kMenu = 990002;
  StoreTimerPreset(kMenu, 1, 90);
  StoreTimerPreset(kMenu, 1, 120);
  EXPECT_EQ(Read(PresetTable::Timers, kMenu), (std::map<int, double>{{1, 120.0}}));
  EXPECT_EQ(StoredPresetCount(PresetTable::Timers, kMenu), 1);
}

TEST_F(PresetsTest, OnlyTheSlotRememberedLastIsMarked) {
  for (PresetTable table : {PresetTable::Limits, PresetTable::Timers}) {
    constexpr int kMenu = 990003;
    SCOPED_TRACE(table == PresetTable::Limits ? "limits" : "timers");
    for (int slot = 0; slot < 4; ++slot) {
      if (table == PresetTable::Limits) {
        StoreLimitPreset(kMenu, slot, static_cast<float>(slot));
      } else {
        StoreTimerPreset(kMenu, slot, slot);
      }
    }
    EXPECT_EQ(RememberedPreset(table, kMenu), -1);
    RememberPreset(table, kMenu, 3);
    RememberPreset(table, kMenu, 1);
    EXPECT_EQ(RememberedPreset(table, kMenu), 1);
    const char* name = table == PresetTable::Limits ? "StandardLimits" : "StandardTimers";
    EXPECT_EQ(Rows(std::string("SELECT ButtonID FROM ") + name +
                   " WHERE MenuID = 990003 AND Last_Selected = 1"),
              std::vector<std::string>{"1"});
  }
}

// Limit and timer controls store their presets and selection as they are set
// up, at every start: what the menu holds already must not be written again,
// while any difference still is.
TEST_F(PresetsTest, PresetsAndASelectionTheMenuHoldsAreNotWrittenAgain) {
  constexpr int kMenu = 990005;
  for (int slot = 0; slot < 4; ++slot) {
    StoreLimitPreset(kMenu, slot, 1.5f * static_cast<float>(slot));
    StoreTimerPreset(kMenu, slot, 10 * slot);
  }
  RememberPreset(PresetTable::Limits, kMenu, 2);
  RememberPreset(PresetTable::Timers, kMenu, 0);

  const std::uint32_t counter = FileChangeCounter();
  for (int slot = 0; slot < 4; ++slot) {
    StoreLimitPreset(kMenu, slot, 1.5f * static_cast<float>(slot));
    StoreTimerPreset(kMenu, slot, 10 * slot);
  }
  RememberPreset(PresetTable::Limits, kMenu, 2);
  RememberPreset(PresetTable::Timers, kMenu, 0);
  EXPECT_EQ(FileChangeCounter(), counter) << "an unchanged preset or selection was written";

  struct Change {
    const char* what;
    std::function<void()> write;
    const char* query;
    std::vector<std::string> rows;
  } const changes[] = {
      {"another limit value", [] { StoreLimitPreset(kMenu, 1, 1.6f); },
       "SELECT LimitValue FROM StandardLimits WHERE MenuID = 990005 AND ButtonID = 1", {"1.6"}},
      {"another timer value", [] { StoreTimerPreset(kMenu, 3, 31); },
       "SELECT TimerValue FROM StandardTimers WHERE MenuID = 990005 AND ButtonID = 3", {"31"}},
      {"another selection", [] { RememberPreset(PresetTable::Limits, kMenu, 3); },
       "SELECT ButtonID FROM StandardLimits WHERE MenuID = 990005 AND Last_Selected = 1", {"3"}},
      // The slot is marked, but so is another one: the other mark goes.
      {"a second mark",
       [] {
         ExecNarrowSql("UPDATE StandardTimers SET Last_Selected = 1 WHERE MenuID = 990005 AND ButtonID = 2");
         RememberPreset(PresetTable::Timers, kMenu, 0);
       },
       "SELECT ButtonID FROM StandardTimers WHERE MenuID = 990005 AND Last_Selected = 1", {"0"}},
  };
  for (const Change& c : changes) {
    const std::uint32_t before = FileChangeCounter();
    c.write();
    EXPECT_EQ(Rows(c.query), c.rows) << c.what;
    EXPECT_GT(FileChangeCounter(), before) << c.what << " was not written";
  }
}

// A start-up step stores a control's presets and its selection in one
// transaction of its own: the preset writers join it instead of refusing to
// nest (no SQL error), and a step given up half-way leaves none of them.
TEST_F(PresetsTest, PresetWritesCommitOrRollBackWithTheCallersTransaction) {
  constexpr int kMenu = 990006;
  {
    store::Transaction step;
    ASSERT_TRUE(step.Open());
    StoreLimitPreset(kMenu, 0, 2.0f);
    StoreTimerPreset(kMenu, 0, 20);
    RememberPreset(PresetTable::Limits, kMenu, 0);
    RememberPreset(PresetTable::Timers, kMenu, 0);
    EXPECT_TRUE(step.Open()) << "a preset writer ended the caller's transaction";
  }  // given up: rolled back
  EXPECT_EQ(One("SELECT COUNT(*) FROM StandardLimits WHERE MenuID = 990006"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM StandardTimers WHERE MenuID = 990006"), "0");

  {
    store::Transaction step;
    StoreLimitPreset(kMenu, 0, 2.0f);
    RememberPreset(PresetTable::Limits, kMenu, 0);
    EXPECT_TRUE(step.Commit());
  }
  EXPECT_EQ(Rows("SELECT LimitValue, Last_Selected FROM StandardLimits WHERE MenuID = 990006"),
            std::vector<std::string>{"2.0|1"});
}

// The stored statement names five values for six columns: each insert must
// reach SQLite and be refused for that, not merely leave the table empty
// (as one that never ran would).
TEST_F(PresetsTest, TheProtectedRowInsertIsRefusedByTheDatabaseAsStored) {
  sqlErrors_.Expect("table StandardLimits has 6 columns but 5 values were supplied", 4);
  for (int k = 0; k < 4; ++k) InsertProtectedStandardLimit(k, 4, 1000.0f * (k + 1));
  const std::vector<SqlError> errors = sqlErrors_.Errors();
  ASSERT_EQ(errors.size(), 4u) << "each of the four inserts ran and was refused";
  EXPECT_EQ(errors[0].sql, "INSERT INTO StandardLimits VALUES(NULL,1000.000000,4,0,1);");
  EXPECT_EQ(errors[3].sql, "INSERT INTO StandardLimits VALUES(NULL,4000.000000,4,3,1);");
  EXPECT_TRUE(Rows("SELECT * FROM StandardLimits").empty());
}

// Only a row marked Protected = 1 in the same menu and slot protects it.
TEST_F(PresetsTest, ProtectionIsByMenuSlotAndMark) {
  ExecNarrowSql(
      "INSERT INTO StandardLimits VALUES(NULL, 1.0, 4, 0, 0, 1);"
      "INSERT INTO StandardLimits VALUES(NULL, 2.0, 4, 1, 0, 0);");
  struct Case {
    int menu, slot;
    bool isProtected;
  };
  for (const Case& c : {Case{4, 0, true}, Case{4, 1, false}, Case{4, 2, false}, Case{5, 0, false}}) {
    EXPECT_EQ(IsLimitPresetProtected(c.menu, c.slot), c.isProtected) << "menu " << c.menu << " slot " << c.slot;
  }
}

}  // namespace

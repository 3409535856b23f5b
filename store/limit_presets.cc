#include "store/limit_presets.h"

#include <optional>
#include <string>

#include "platform/core/text.h"
#include "store/database.h"

namespace {

const char* TableName(PresetTable table) {
  return table == PresetTable::Limits ? "StandardLimits" : "StandardTimers";
}

const char* ValueColumn(PresetTable table) {
  return table == PresetTable::Limits ? "LimitValue" : "TimerValue";
}

// A limit is bound as its "%f" text, which the REAL column takes as the number
// the table has always held (six decimals); a timer as its whole seconds.
// A slot whose rows hold the value already is left alone: pages store their
// presets as they set their controls up, at every start.
void StorePreset(PresetTable table, int menuId, int slot, const SqlArg& value) {
  const int n = SelectInt(FormatStatement("SELECT COUNT(*) FROM  %s WHERE MenuID = ? AND ButtonID = ?;",
                                          TableName(table)),
                          {menuId, slot});
  if (n >= 1 && SelectInt(FormatStatement("SELECT COUNT(*) FROM %s WHERE MenuID = ? AND ButtonID = ? AND %s IS NOT ?",
                                          TableName(table), ValueColumn(table)),
                          {menuId, slot, value}) == 0) {
    return;
  }
  if (n < 1) {
    ExecNarrowSql(FormatStatement("INSERT INTO %s VALUES(NULL,?,?,?,0,0);", TableName(table)),
                  {value, menuId, slot});
  } else {
    ExecNarrowSql(FormatStatement("UPDATE %s SET %s = ? WHERE MenuID = ? AND ButtonID = ?;",
                                  TableName(table), ValueColumn(table)),
                  {value, menuId, slot});
  }
}

}  // namespace

void ReadPresets(PresetTable table, int menuId,
                 const std::function<void(int button, double value)>& take) {
  Statement st(ResultsDatabase(), FormatStatement("SELECT %s,ButtonID FROM %s WHERE MenuID = ?",
                                                  ValueColumn(table), TableName(table)));
  if (!st.Bind({menuId})) return;
  while (st.Step()) take(st.ColumnInt(1), st.ColumnDouble(0));
}

void StoreLimitPreset(int menuId, int slot, float value) {
  const std::string text = platform::Format("%f", static_cast<double>(value));
  StorePreset(PresetTable::Limits, menuId, slot, SqlArg(text));
}

void StoreTimerPreset(int menuId, int slot, int seconds) {
  StorePreset(PresetTable::Timers, menuId, slot, SqlArg(seconds));
}

int RememberedPreset(PresetTable table, int menuId) {
  return SelectInt(FormatStatement("SELECT ButtonID FROM %s WHERE MenuID = ? AND Last_Selected = 1",
                                   TableName(table)),
                   {menuId});
}

void RememberPreset(PresetTable table, int menuId, int slot) {
  // Nothing to do when the slot is already the one marked, and only it: the
  // two updates would change no row, and their commit would still wait for
  // the disk (every limit and timer control remembers its preset as it is
  // set up).
  const int changing = SelectInt(
      FormatStatement("SELECT COUNT(*) FROM %s WHERE MenuID = ? AND ((Last_Selected = 1 AND "
                      "ButtonID IS NOT ?) OR (ButtonID = ? AND Last_Selected IS NOT 1))",
                      TableName(table)),
      {menuId, slot, slot});
  if (changing == 0) return;
  // Inside a caller's transaction (a whole start-up step) the two updates
  // commit with it.
  store::JoinedTransaction transaction;
  ExecNarrowSql(
      FormatStatement("UPDATE %s SET Last_Selected = 0 WHERE MenuID = ? AND Last_Selected = 1",
                      TableName(table)),
      {menuId});
  ExecNarrowSql(FormatStatement("UPDATE %s SET Last_Selected = 1 WHERE MenuID = ? AND ButtonID = ?",
                                TableName(table)),
                {menuId, slot});
  transaction.Commit();
}

int StoredPresetCount(PresetTable table, int menuId) {
  return SelectInt(FormatStatement("SELECT COUNT(*) FROM %s WHERE MenuID = ?", TableName(table)),
                   {menuId});
}

bool IsLimitPresetProtected(int menuId, int slot) {
  return SelectInt("SELECT Count(*) FROM StandardLimits WHERE MenuID = ? AND ButtonID = ? AND Protected = 1;",
                   {menuId, slot}) >= 1;
}

void InsertProtectedStandardLimit(int buttonId, int menuId, float value) {
  // As stored: five values for the table's six columns.
  ExecNarrowSql(FormatStatement("INSERT INTO StandardLimits VALUES(NULL,%f,%d,%d,1);", value,
                                menuId, buttonId));
}

/*
 * Reads and writes the preset values of a menu's buttons, for limits and timers alike. The two
 * tables differ only in their name and value column, so PresetTable picks both and the same
 * statements serve either. A row is addressed by MenuID and ButtonID, and Last_Selected marks the
 * remembered one.
 */
#include "controls/presets.h"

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

// valueText is the value as its column takes it ("%f" for limits, "%d" for
// timers); the statements keep the texts the table has always been written with.
void StorePreset(PresetTable table, int menuId, int slot, const std::string& valueText) {
  const int n =
      SelectInt(FormatStatement("SELECT COUNT(*) FROM  %s WHERE MenuID = %d AND ButtonID = %d;",
                                TableName(table), menuId, slot));
  if (n < 1) {
    // Values go in by position, so this depends on the column order of both tables. Timer slot 2
    // of menu 7 at 30 seconds gives VALUES(NULL,30,7,2,0,0).
    ExecNarrowSql(FormatStatement("INSERT INTO %s VALUES(NULL,%s,%d,%d,0,0);", TableName(table),
                                  valueText.c_str(), menuId, slot));
  } else {
    // Only the value column changes, so a remembered slot stays remembered.
    ExecNarrowSql(FormatStatement("UPDATE %s SET %s = %s WHERE MenuID = %d AND ButtonID = %d;",
                                  TableName(table), ValueColumn(table), valueText.c_str(), menuId,
                                  slot));
  }
}

}  // namespace

void ReadPresets(PresetTable table, int menuId,
                 const std::function<void(int button, double value)>& take) {
  // There is no ORDER BY, so take must not rely on the order of the buttons.
  Statement st(ResultsDatabase(), FormatStatement("SELECT %s,ButtonID FROM %s WHERE MenuID = %d",
                                                  ValueColumn(table), TableName(table), menuId));
  while (st.Step()) take(st.ColumnInt(1), st.ColumnDouble(0));
}

void StoreLimitPreset(int menuId, int slot, float value) {
  // %f writes six decimals: 0.5 is sent as 0.500000, and finer digits are lost.
  StorePreset(PresetTable::Limits, menuId, slot,
              platform::Format("%f", static_cast<double>(value)));
}

void StoreTimerPreset(int menuId, int slot, int seconds) {
  StorePreset(PresetTable::Timers, menuId, slot, platform::Format("%d", seconds));
}

int RememberedPreset(PresetTable table, int menuId) {
  return SelectInt(FormatStatement(
      "SELECT ButtonID FROM %s WHERE MenuID = %d AND Last_Selected = 1", TableName(table), menuId));
}

void RememberPreset(PresetTable table, int menuId, int slot) {
  // Groups both updates, so that the old mark is not removed without the new one being set.
  store::Transaction transaction;
  ExecNarrowSql(
      FormatStatement("UPDATE %s SET Last_Selected = 0 WHERE MenuID = %d AND Last_Selected = 1",
                      TableName(table), menuId));
  // If the slot has no row this matches nothing, and the menu is left without a remembered preset.
  ExecNarrowSql(
      FormatStatement("UPDATE %s SET Last_Selected = 1 WHERE MenuID = %d AND ButtonID = %d",
                      TableName(table), menuId, slot));
  transaction.Commit();
}

int StoredPresetCount(PresetTable table, int menuId) {
  return SelectInt(
      FormatStatement("SELECT COUNT(*) FROM %s WHERE MenuID = %d", TableName(table), menuId));
}

// The stored presets of the limit and timer menus: up to four rows a MenuID
// (ButtonID 0..3) in StandardLimits or StandardTimers, the one chosen last
// marked Last_Selected = 1. Plain statements on the program-wide connection,
// with the menu, the slot and the value bound; safe from any thread; failures
// leave the table as it was. Callers skip them while an auto test is built
// or run (AutoTestMode).
#pragma once

#include <functional>

enum class PresetTable { Limits, Timers };

// Calls take(button, value) for each stored row of the menu, in table order.
void ReadPresets(PresetTable table, int menuId,
                 const std::function<void(int button, double value)>& take);
// Stores a slot's value, adding its row when the menu has none for the slot;
// rows that hold the value already are not written.
void StoreLimitPreset(int menuId, int slot, float value);
void StoreTimerPreset(int menuId, int slot, int seconds);
// The slot chosen last, -1 when none is marked.
int RememberedPreset(PresetTable table, int menuId);
// Marks the slot as the one chosen last, in one transaction (the caller's when
// this thread has one open); writes nothing when it is marked, and alone.
void RememberPreset(PresetTable table, int menuId, int slot);
// Rows the menu has stored.
int StoredPresetCount(PresetTable table, int menuId);
// The limit slot holds a protected row (Protected = 1): holding its button
// does not overwrite it.
bool IsLimitPresetProtected(int menuId, int slot);
// Asks for one StandardLimits row (value, MenuID, ButtonID) meant as
// protected, with the statement the device stores; its result is not
// examined. The statement names five values for six columns, so SQLite
// refuses it and no row is added.
void InsertProtectedStandardLimit(int buttonId, int menuId, float value);

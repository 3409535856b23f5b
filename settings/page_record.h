// What every settings page with a record does alike: it installs its
// PageControlState row, so the controls and the measurement pages read the
// record through Controls().PageSetting(pageId, settingId), and removes it
// when it goes.
#pragma once

#include "settings/live_setting.h"

// Installs the row of pageId answering the record's value for its SettingID
// (-1 for any other). The record must outlive the row (RemovePageRecord).
void InstallPageRecord(int pageId, const LiveSetting& record);
// Removes the row when it is still the one this record installed.
void RemovePageRecord(int pageId, const LiveSetting& record);
// The page's answer for a SettingID: the record's value, -1 for another id.
int RecordValue(const LiveSetting& record, int settingId);
// Sets and stores the record for its SettingID; false for another id.
bool StoreRecord(LiveSetting& record, int settingId, int value);

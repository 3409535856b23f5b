// What every settings page with a record does alike: it answers the record
// as its SettingValue, so the shell, the controls and the measurement pages
// read it through the page (PageSettingValue, Controls().PageSetting), and
// stores a change as its StoreSettingValue.
#pragma once

#include "settings/live_setting.h"

// The page's answer for a SettingID: the record's value, -1 for another id.
int RecordValue(const LiveSetting& record, int settingId);
// Sets and stores the record for its SettingID; false for another id.
bool StoreRecord(LiveSetting& record, int settingId, int value);

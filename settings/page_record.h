// What every settings page with a record does alike: it installs its
// PageControlState row, so the controls and the measurement pages read the
// record through Controls().PageSetting(pageId, settingId); the row goes with
// the page's holder.
#pragma once

#include "controls/page_helpers.h"
#include "settings/live_setting.h"

// Installs into row the row of pageId answering the record's value for its
// SettingID (-1 for any other). The record must outlive the holder.
void InstallPageRecord(PageControlRow& row, PageId pageId, const LiveSetting& record);
// The page's answer for a SettingID: the record's value, -1 for another id.
int RecordValue(const LiveSetting& record, int settingId);
// Sets and stores the record for its SettingID; false for another id.
bool StoreRecord(LiveSetting& record, int settingId, int value);

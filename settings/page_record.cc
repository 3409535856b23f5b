/*
 * Ties a record to its own SettingID, so a request for another id neither reads nor changes it.
 */
#include "settings/page_record.h"

int RecordValue(const LiveSetting& record, int settingId) {
  return settingId == record.Id() ? record.Value() : -1;
}

bool StoreRecord(LiveSetting& record, int settingId, int value) {
  if (settingId != record.Id()) return false;
  record.SetAndStore(value);
  return true;
}

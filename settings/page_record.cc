#include "settings/page_record.h"

void InstallPageRecord(PageControlRow& row, PageId pageId, const LiveSetting& record) {
  PageControlState state;
  state.setting = [&record](int settingId) { return RecordValue(record, settingId); };
  row.Install(pageId, std::move(state));
}

int RecordValue(const LiveSetting& record, int settingId) {
  return settingId == record.Id() ? record.Value() : -1;
}

bool StoreRecord(LiveSetting& record, int settingId, int value) {
  if (settingId != record.Id()) return false;
  record.SetAndStore(value);
  return true;
}

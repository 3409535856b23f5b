#include "settings/page_record.h"

#include <map>
#include <mutex>

#include "controls/page_helpers.h"

namespace {
std::mutex gOwnersMutex;
std::map<int, const LiveSetting*> gOwners;  // guarded by gOwnersMutex
}  // namespace

void InstallPageRecord(int pageId, const LiveSetting& record) {
  std::lock_guard<std::mutex> lock(gOwnersMutex);
  gOwners[pageId] = &record;
  PageControlState state;
  state.setting = [&record](int settingId) { return RecordValue(record, settingId); };
  SetPageControlState(pageId, std::move(state));
}

void RemovePageRecord(int pageId, const LiveSetting& record) {
  std::lock_guard<std::mutex> lock(gOwnersMutex);
  auto it = gOwners.find(pageId);
  if (it == gOwners.end() || it->second != &record) return;
  gOwners.erase(it);
  SetPageControlState(pageId, {});
}

int RecordValue(const LiveSetting& record, int settingId) {
  return settingId == record.Id() ? record.Value() : -1;
}

bool StoreRecord(LiveSetting& record, int settingId, int value) {
  if (settingId != record.Id()) return false;
  record.SetAndStore(value);
  return true;
}
